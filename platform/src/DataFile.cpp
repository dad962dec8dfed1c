/*
 * Reads text files made of lines of blank-separated fields, turns fields into checked numbers and
 * writes the same format back. Load, Stream and Parse all end in the private parse, which splits
 * the text line by line into one reused Line and hands it to a callback: Parse keeps copies,
 * Stream passes it straight to its caller. name_ has to be set before parse runs, since error
 * texts start with it. Quote undoes the splitting for a single field and Writer builds on it;
 * SaveAtomically puts finished text in place of a file.
 */
#include "data/DataFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <signal.h>
#include <unistd.h>

namespace kxdata {

namespace {
// A file larger than this is not one of ours; refusing it keeps a stray path from
// swallowing memory.
constexpr std::size_t kMaxFileBytes = 64u << 20;
}  // namespace

bool Document::read(const std::string& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    char buf[65536];
    // The last read usually comes up short and fails the stream, yet its bytes still count, hence
    // the gcount test: 70000 bytes arrive as 65536 and then 4464, and the next round gets none and
    // ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxFileBytes) {
            error = path + ": larger than any data file can be";
            return false;
        }
    }
    // A directory opens like a file and then fails to read: without this it loads as empty.
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    return true;
}

bool Document::Load(const std::string& path, std::string& error) {
    std::string text;
    lines_.clear();
    name_ = path;
    return read(path, text, error) && Parse(text, path, error);
}

// The Line given to fn is overwritten by the next one, so fn must copy what it wants to keep. When
// fn returns false the walk stops and Stream returns false, with error as fn left it.
bool Document::Stream(const std::string& path, std::string& error, const std::function<bool(const Line&)>& fn) {
    std::string text;
    lines_.clear();
    name_ = path;
    return read(path, text, error) && parse(text, error, fn);
}

bool Document::Parse(std::string_view text, const std::string& name, std::string& error) {
    name_ = name;
    lines_.clear();
    lines_.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    const bool ok = parse(text, error, [this](const Line& l) {
        Line& kept = lines_.emplace_back();
        kept.number = l.number;
        kept.fields.assign(l.fields.begin(), l.fields.end());  // exactly as many as it has
        return true;
    });
    // All or nothing: the good lines before a bad one are dropped too.
    if (!ok) lines_.clear();
    return ok;
}

bool Document::parse(std::string_view text, std::string& error, const std::function<bool(const Line&)>& fn) {
    Line line;  // reused: its fields keep their buffers from one line to the next
    std::size_t count = 0;
    int number = 0;
    std::size_t pos = 0;
    // The test is <= because text ending in a line break gets one more, empty round: "a\n" comes
    // back with pos 2, finds no field and leaves by the break at the bottom.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        count = 0;
        std::size_t i = 0;
        while (i < raw.size()) {
            char c = raw[i];
            if (c == ' ' || c == '\t') {
                ++i;
                continue;
            }
            // Only at the start of a field: a#b is one field, while a #b is the field a and a
            // comment.
            if (c == '#') break;
            if (count == line.fields.size()) line.fields.emplace_back();
            std::string& field = line.fields[count++];
            field.clear();
            if (c == '"') {
                ++i;
                bool closed = false;
                while (i < raw.size()) {
                    char d = raw[i++];
                    if (d == '"') {
                        closed = true;
                        break;
                    }
                    if (d == '\\' && i < raw.size() && (raw[i] == '"' || raw[i] == '\\')) d = raw[i++];
                    field += d;
                }
                if (!closed) {
                    error = name_ + ":" + std::to_string(number) + ": a closing quote";
                    return false;
                }
            } else {
                const std::size_t start = i;
                while (i < raw.size() && raw[i] != ' ' && raw[i] != '\t') {
                    if (raw[i] == '"') {
                        error = name_ + ":" + std::to_string(number) + ": a blank before the quote";
                        return false;
                    }
                    ++i;
                }
                field.assign(raw.substr(start, i - start));
            }
        }
        if (count > 0) {
            // Drops what a longer line left behind: after five fields, a line of two would
            // otherwise show fn three old ones.
            line.fields.resize(count);
            line.number = number;
            if (!fn(line)) return false;
        }
        if (end == text.size()) break;
    }
    return true;
}

std::string Document::Error(const Line& line, const std::string& what) const {
    return name_ + ":" + std::to_string(line.number) + ": " + Printable(what, kMaxMessageBytes);
}

namespace {
// Length of the valid UTF-8 sequence at text[i], 0 when the bytes there are not one
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so they are no
    // lead bytes here.
    std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // The second byte settles the rest: after E0 or F0 a low one is overlong, after ED a high one
    // is a surrogate, after F4 a high one is past U+10FFFF.
    const unsigned char d = byte(i + 1);
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F))
        return 0;
    return n;
}

// Plain decimal text only: strtod and strtol would also take leading blanks, hex, "inf" and
// stop at a NUL inside the field.
bool decimalText(const std::string& field, const char* allowed) {
    return !field.empty() && field.find_first_not_of(allowed) == std::string::npos;
}
}  // namespace

std::size_t Utf8Length(std::string_view text, std::size_t i) { return i < text.size() ? utf8Length(text, i) : 0; }

// Bytes that are not valid UTF-8 and ASCII control characters come out as \x and two hex digits,
// one byte at a time.
std::string Printable(std::string_view text, std::size_t maxBytes) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = utf8Length(text, i);
        std::string piece;
        if (n == 1 && c >= 0x20 && c != 0x7F) {
            piece.assign(1, static_cast<char>(c));
        } else if (n > 1) {
            piece.assign(text.substr(i, n));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            piece = buf;
            n = 1;
        }
        // Pieces go in whole, so neither a character nor an escape is cut. The dots come on top of
        // maxBytes: "abc\n" with a limit of 5 gives "abc...", since the escape needs four more.
        if (out.size() + piece.size() > maxBytes) return out + "...";
        out += piece;
        i += n;
    }
    return out;
}

std::string Excerpt(std::string_view field) { return Printable(field, kMaxExcerptBytes); }

// Takes the whole field or nothing, and leaves out alone on failure: "1e" is refused because
// strtod stops before the e.
bool ReadDouble(const std::string& field, double& out) {
    if (field.size() > 64 || !decimalText(field, "0123456789+-.eE")) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    double v = std::strtod(field.c_str(), &end);
    if (end != field.c_str() + field.size() || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool ReadFloat(const std::string& field, float& out) {
    double v;
    // Up to the largest float and what rounds to it: FormatFloat writes that one as
    // 3.40282347e+38, which is a little above it as a double.
    const double limit = std::ldexp(2.0 - std::ldexp(1.0, -24), 127);
    // limit lies halfway between the largest float and 2^128. Anything below it rounds to a finite
    // float; limit itself would round to infinity, hence >=.
    if (!ReadDouble(field, v) || std::fabs(v) >= limit) return false;
    out = static_cast<float>(v);
    return true;
}

bool ReadInt(const std::string& field, long min, long max, long& out) {
    if (field.size() > 24 || !decimalText(field, "0123456789+-")) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(field.c_str(), &end, 10);
    if (end != field.c_str() + field.size() || errno == ERANGE || v < min || v > max) return false;
    out = v;
    return true;
}

// Writes a field so that parse reads it back the same, line breaks aside. An empty one must become
// "" or it would vanish from the line and shift those after it.
std::string Quote(const std::string& field) {
    bool plain = !field.empty();
    for (char c : field)
        if (c == ' ' || c == '\t' || c == '"' || c == '#' || c == '\\' || c == '\n' || c == '\r') plain = false;
    if (plain) return field;
    std::string out = "\"";
    for (char c : field) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n' || c == '\r') c = ' ';  // a line break cannot be written in a line
        out += c;
    }
    return out + "\"";
}

// Nine significant digits bring any finite float back exactly: 0.1f is written as 0.100000001.
std::string FormatFloat(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

void Writer::Add(const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) text_ += ' ';
        text_ += Quote(fields[i]);
    }
    text_ += '\n';
}

void Writer::Comment(const std::string& text) {
    std::string clean = text;
    for (char& c : clean)
        if (c == '\n' || c == '\r') c = ' ';
    text_ += "# " + clean + "\n";
}

namespace {
// Removes the temporary files of earlier saves of path ("path.tmp<pid>") whose process is
// gone: a run killed during its save leaves one behind. A living process's file is its
// save in progress and stays.
void removeStaleTemporaries(const std::string& path) {
    const std::filesystem::path target(path);
    const std::string prefix = target.filename().string() + ".tmp";
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        long pid = 0;
        // ReadInt accepts a sign, which no process id written by SaveAtomically has, so signed
        // names are left alone.
        if (digits.size() > 9 || !ReadInt(digits, 1, 999999999, pid) || digits[0] == '+' || digits[0] == '-') continue;
        // Signal 0 sends nothing and only asks whether the process exists; a failure other than
        // ESRCH, such as a lack of permission, keeps the file. One with this process's own number
        // is a leftover, as the coming save has not opened its file yet.
        if (pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}
}  // namespace

bool SaveAtomically(const std::string& path, const std::string& text, std::string& error) {
    removeStaleTemporaries(path);
    // In the same directory as path, so the rename stays within one file system and replaces the
    // old file in a single step.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = path + ": cannot be written";
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Each step runs even after an earlier one failed, so the file is closed on every path. The
    // order matters: fsync sees only what fflush has handed over, and the data should be on disk
    // before the rename gives it the real name.
    ok = (std::fflush(f) == 0) && ok;
    ok = (::fsync(::fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        error = path + ": the save failed; the file is unchanged";
        return false;
    }
    return true;
}

}  // namespace kxdata
