/*
 * Offers the Win32 folder search calls on top of std::filesystem and fnmatch. FindFirstFileA reads
 * the whole folder into a heap-allocated Search whose address is the handle, FindNextFileA steps
 * through that snapshot, and FindClose frees it. Relative paths are joined to a folder kept here
 * by SetCurrentDirectoryA, while the working directory of the process stays as it is.
 */
#include "win32/FileFind.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <new>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::string currentFolder;  // empty: the process's own

struct Search {
    std::vector<std::pair<std::string, bool>> entries;  // name, is a folder
    std::size_t next = 0;
};

void fill(const std::pair<std::string, bool>& e, WIN32_FIND_DATAA* data) {
    if (!data) return;
    data->dwFileAttributes = e.second ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // Longer names are cut to MAX_PATH - 1 bytes, which leaves room for the terminating zero.
    const std::size_t n = std::min(e.first.size(), static_cast<std::size_t>(MAX_PATH - 1));
    std::memcpy(data->cFileName, e.first.data(), n);
    data->cFileName[n] = '\0';
}
}  // namespace

namespace kxwin {
// With "data" as the current folder, "a\b.txt" becomes "data/a/b.txt", while "/a/b.txt" is
// returned unchanged.
std::string ResolvePath(const char* path) {
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.empty() || p.front() == '/' || currentFolder.empty()) return p;
    return currentFolder + "/" + p;
}
void ResetCurrentDirectory() { currentFolder.clear(); }
}  // namespace kxwin

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
    const std::string full = kxwin::ResolvePath(pattern);
    const std::size_t slash = full.rfind('/');
    // "/a/b*.txt" searches "/a" with the mask "b*.txt", "/x" searches the root, and a pattern
    // without a slash searches ".".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : full.substr(0, slash));
    const std::string mask = slash == std::string::npos ? full : full.substr(slash + 1);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return INVALID_HANDLE_VALUE;
    auto* s = new (std::nothrow) Search();
    if (!s) return INVALID_HANDLE_VALUE;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (fnmatch(mask.c_str(), name.c_str(), 0) != 0) continue;
        s->entries.emplace_back(name, it->is_directory(ec));
    }
    // The iterator's order is unspecified, so sorting makes results repeatable.
    std::sort(s->entries.begin(), s->entries.end());
    // As on Windows, a folder lists itself and its parent first.
    for (const char* dot : {"..", "."})
        if (mask == "*" || fnmatch(mask.c_str(), dot, 0) == 0) s->entries.insert(s->entries.begin(), {dot, true});
    if (s->entries.empty()) {
        delete s;
        return INVALID_HANDLE_VALUE;
    }
    fill(s->entries[0], data);
    // Entry 0 has already been handed out.
    s->next = 1;
    return s;
}

bool FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data) {
    if (!search || search == INVALID_HANDLE_VALUE) return false;
    auto* s = static_cast<Search*>(search);
    if (s->next >= s->entries.size()) return false;
    fill(s->entries[s->next++], data);
    return true;
}

bool FindClose(HANDLE search) {
    if (!search || search == INVALID_HANDLE_VALUE) return false;
    delete static_cast<Search*>(search);
    return true;
}

bool SetCurrentDirectoryA(const char* path) {
    const std::string full = kxwin::ResolvePath(path);
    std::error_code ec;
    if (full.empty() || !fs::is_directory(full, ec)) return false;
    // The stored path is already resolved, so relative changes add up: "data" and then "maps"
    // gives "data/maps". A failed call keeps the old folder.
    currentFolder = full;
    return true;
}
