#pragma once
// The one text format of every platform data file (levels and saved puzzles, models,
// settings, stores, texts): line oriented, so a file can be read, diffed and written back.
//
//   # a comment, to the end of the line (outside quotes)
//   key field field "a field with spaces" ...
//
// Fields are separated by blanks; a field in double quotes may hold blanks, \" and \\.
// Blank lines and comments are skipped. What the keys mean is the reader's business; every
// error names the file and the line: "file:line: what was expected".
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kxdata {

struct Line {
    int number = 0;  // 1-based line in the file
    std::vector<std::string> fields;  // never empty: fields[0] is the key

    const std::string& key() const { return fields[0]; }
    std::size_t size() const { return fields.size(); }
};

class Document {
public:
    // False with a message for a file that cannot be read or does not parse.
    bool Load(const std::string& path, std::string& error);
    bool Parse(std::string_view text, const std::string& name, std::string& error);
    // Reads the file a line at a time without keeping its lines (a large level would hold
    // hundreds of thousands): each line, valid only during the call, goes to fn, which returns
    // false with its message in error to stop. Lines() stays empty; Error() names the file.
    bool Stream(const std::string& path, std::string& error, const std::function<bool(const Line&)>& fn);

    const std::vector<Line>& Lines() const { return lines_; }
    const std::string& Name() const { return name_; }
    // "file:line: what" for a line of this document.
    std::string Error(const Line& line, const std::string& what) const;

private:
    bool read(const std::string& path, std::string& text, std::string& error);
    bool parse(std::string_view text, std::string& error, const std::function<bool(const Line&)>& fn);

    std::string name_;
    std::vector<Line> lines_;
};

// Messages quote data as printable text: control bytes and bytes that are not UTF-8 show as
// \xNN, and a text longer than maxBytes is cut (at a character) and ends in "...". A quoted
// field is an excerpt of at most kMaxExcerptBytes; a whole message at most kMaxMessageBytes.
constexpr std::size_t kMaxExcerptBytes = 48;
constexpr std::size_t kMaxMessageBytes = 400;
std::string Printable(std::string_view text, std::size_t maxBytes);
std::string Excerpt(std::string_view field);
// The length of the valid UTF-8 character at text[i]; 0 when the bytes there are not one.
std::size_t Utf8Length(std::string_view text, std::size_t i);

// Typed fields: false for text that is not wholly a decimal number of the type, or out of range.
// Floats must be finite.
bool ReadFloat(const std::string& field, float& out);
bool ReadDouble(const std::string& field, double& out);
bool ReadInt(const std::string& field, long min, long max, long& out);

// Builds a file: each call adds one line, fields quoted where they need it.
class Writer {
public:
    void Add(const std::vector<std::string>& fields);
    void Comment(const std::string& text);
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// A field as it must be written so that it reads back unchanged.
std::string Quote(const std::string& field);
// A float as text that reads back to the same value.
std::string FormatFloat(float v);

// Writes text to a temporary file beside path, then renames it over path: a failed save
// leaves the existing file as it was. The temporary files that killed runs left beside path
// are removed first. False with a message.
bool SaveAtomically(const std::string& path, const std::string& text, std::string& error);

}  // namespace kxdata
