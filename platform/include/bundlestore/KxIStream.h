#pragma once
// Bundlestore: input streams over files on disk or inside packed directory files, and the
// packed directory files themselves. A packed directory file here is a data file
// (data/DataFile.h) of lines
//
//   file NAME [LINE ...]     a file of the pack; each further field is one line of it
//
// Names inside a pack are compared without case. Everything here runs on the behaviours'
// thread.
#include <cstddef>
#include <string>
#include <vector>

#include "ni/NiRefObject.h"

// One packed directory file: a table of files by name.
class KxDirectory : public NiRefObject {
public:
    struct FileData {
        std::string name;
        std::string contents;
    };
    // The entries of the file table in the order the pack lists them; iterator starts at 0.
    // Null at the end.
    const FileData* GetFirstFileData(int& iterator) const;
    const FileData* GetNextFileData(int& iterator) const;
    // The entry of that name (case ignored); null when the pack has none.
    const FileData* Find(const char* name) const;

    // --- framework side ---
    // Reads a pack; null with "file:line: what was expected" for a bad file.
    static KxDirectory* Load(const std::string& path, std::string& error);
    // A later entry of the same name hides nothing: Find answers the first.
    void AddFile(const std::string& name, const std::string& contents);

private:
    std::vector<FileData> files_;
};

class KxIStream {
public:
    // Opens the named file: on disk (a relative name from the current folder, win32/FileFind.h)
    // or, when that fails and packed is not 0, the first file of that name in the packed
    // directory files, in their order. mode is the framework's (the plug-ins pass 1).
    KxIStream(const char* name, int mode, int packed);
    bool IsOpen() const { return open_; }
    // The next line without its line feed (a carriage return before it is kept). False at
    // the end of the stream: a last line without a line feed is never handed out. A line of
    // more than maxChars characters fails the stream: false from then on, Failed() true.
    bool GetLine(std::string& line, std::size_t maxChars);
    bool Failed() const { return failed_; }
    // The number of the line GetLine handed out last (1 for the first).
    int LineNumber() const { return line_; }
    // Where the stream was read from: the disk path, or "pack:name".
    const std::string& Source() const { return source_; }

    // The packed directory file of that index; null past the last.
    static KxDirectory* GetPackedDirFile(int index);

    // --- framework side ---
    static void AddPackedDirFile(KxDirectory* pack);
    static void ClearPackedDirFiles();

private:
    std::string text_, source_;
    std::size_t pos_ = 0;
    int line_ = 0;
    bool open_ = false, failed_ = false;
};
