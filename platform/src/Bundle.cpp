/*
 * Loads a text stream whole into memory and hands it out line by line. The file on disk is tried
 * first; only if it cannot be read, and the caller allows it, are the registered packs searched,
 * in the order they were added. A pack is itself read from a data file whose lines each hold one
 * named file with its contents.
 */
#include "bundlestore/KxIStream.h"

#include <fstream>
#include <new>
#include <strings.h>

#include "data/DataFile.h"
#include "win32/FileFind.h"

namespace {
// A static inside the function is built on first use, so packs can be registered whatever the
// order of static initialisation.
std::vector<NiPointer<KxDirectory>>& packs() {
    static std::vector<NiPointer<KxDirectory>> all;
    return all;
}
// A stream's file is never larger than this: a stray name cannot swallow memory.
constexpr std::size_t kMaxStreamBytes = 16u << 20;
}  // namespace

const KxDirectory::FileData* KxDirectory::GetFirstFileData(int& iterator) const {
    iterator = 0;
    return GetNextFileData(iterator);
}
const KxDirectory::FileData* KxDirectory::GetNextFileData(int& iterator) const {
    if (iterator < 0 || iterator >= static_cast<int>(files_.size())) return nullptr;
    return &files_[iterator++];
}
// Names match without regard to case; of two files with the same name, the first added is found.
const KxDirectory::FileData* KxDirectory::Find(const char* name) const {
    if (!name) return nullptr;
    for (const FileData& f : files_)
        if (strcasecmp(f.name.c_str(), name) == 0) return &f;
    return nullptr;
}
void KxDirectory::AddFile(const std::string& name, const std::string& contents) { files_.push_back({name, contents}); }

KxDirectory* KxDirectory::Load(const std::string& path, std::string& error) {
    kxdata::Document doc;
    if (!doc.Load(path, error)) return nullptr;
    auto* pack = new (std::nothrow) KxDirectory();
    if (!pack) return nullptr;
    for (const kxdata::Line& l : doc.Lines()) {
        if (l.key() != "file" || l.size() < 2) {
            error = doc.Error(l, "file NAME [LINE ...]");
            // The pointer takes the half-filled pack and releases it on return.
            NiPointer<KxDirectory> drop = pack;
            return nullptr;
        }
        std::string contents;
        // Fields 0 and 1 are the key and the name. Each further field becomes a line with its
        // newline, which GetLine needs to find the line's end.
        for (std::size_t i = 2; i < l.size(); ++i) contents += l.fields[i] + "\n";
        pack->AddFile(l.fields[1], contents);
    }
    return pack;
}

KxIStream::KxIStream(const char* name, int, int packed) {
    if (!name || !*name) return;
    const std::string path = kxwin::ResolvePath(name);
    std::ifstream in(path, std::ios::binary);
    if (in) {
        char buf[65536];
        // The last block is usually short, which makes read fail, so the byte count decides
        // whether it still holds data.
        while (in.read(buf, sizeof buf) || in.gcount() > 0) {
            text_.append(buf, static_cast<std::size_t>(in.gcount()));
            // Returns with open_ still false, so an oversized file gives no lines and no pack is
            // tried.
            if (text_.size() > kMaxStreamBytes) return;
        }
        // A folder opens like a file and then fails to read.
        if (!in.bad()) {
            open_ = true;
            source_ = path;
            return;
        }
        text_.clear();
    }
    if (!packed) return;
    for (const NiPointer<KxDirectory>& p : packs()) {
        if (const KxDirectory::FileData* f = p->Find(name)) {
            text_ = f->contents;
            source_ = std::string("pack:") + f->name;
            open_ = true;
            return;
        }
    }
}

bool KxIStream::GetLine(std::string& line, std::size_t maxChars) {
    if (!open_ || failed_) return false;
    const std::size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) return false;
    // An overlong line sets failed_ for good: later calls return false too, while line_ has
    // counted the line that failed.
    if (end - pos_ > maxChars) {
        failed_ = true;
        ++line_;
        return false;
    }
    line.assign(text_, pos_, end - pos_);
    pos_ = end + 1;
    ++line_;
    return true;
}

KxDirectory* KxIStream::GetPackedDirFile(int index) {
    return index >= 0 && index < static_cast<int>(packs().size()) ? packs()[index].get() : nullptr;
}
void KxIStream::AddPackedDirFile(KxDirectory* pack) {
    if (pack) packs().emplace_back(pack);
}
void KxIStream::ClearPackedDirFiles() { packs().clear(); }
