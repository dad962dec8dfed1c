#pragma once
// The Windows file search and current folder as the plug-ins call them, over the POSIX file
// system. Paths may use "\" or "/". A relative path starts at the current folder: the
// process's own until SetCurrentDirectoryA names another (the stand-in keeps that folder
// itself and leaves the process's alone). Everything here runs on the behaviours' thread.
#include <string>

#include "win32/Windows.h"

inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 16;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 128;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes = 0;
    char cFileName[MAX_PATH] = {};
};

// The first entry of the folder whose last path part matches the pattern ("*" and "?"
// wildcards; "." and ".." are entries too), entries in byte order of their names. An
// unreadable folder or no match: INVALID_HANDLE_VALUE. A handle lives until FindClose.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
// The next entry; false after the last (or for a bad handle).
bool FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
// Ends a search; INVALID_HANDLE_VALUE and null are ignored (false).
bool FindClose(HANDLE search);
// Names the current folder (relative to the current one); false when it is no folder.
bool SetCurrentDirectoryA(const char* path);

namespace kxwin {
// The POSIX path a Windows path names: separators turned, relative paths from the current
// folder.
std::string ResolvePath(const char* path);
// Back to the process's own current folder (between host runs and tests).
void ResetCurrentDirectory();
}  // namespace kxwin
