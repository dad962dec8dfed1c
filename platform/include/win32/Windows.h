#pragma once
// The few Windows calls the plug-ins make beyond the file search (win32/FileFind.h): the
// registry, read only, as an in-memory table that the framework side fills; and the module
// list of the own process through the tool-help functions of "kernel32.dll", the process's
// loaded shared objects unless the framework side sets a list. Everything here runs on the
// behaviours' thread.
#include <cstdint>
#include <string>
#include <vector>

using DWORD = unsigned long;
using LONG = long;
using BYTE = unsigned char;
using REGSAM = DWORD;
using HANDLE = void*;
using HKEY = struct KxRegKey*;
using HMODULE = struct KxModule*;
using FARPROC = void (*)();

inline constexpr int MAX_PATH = 260;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(0x80000002));
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr DWORD REG_SZ = 1;

// ERROR_SUCCESS with *result set when the key exists under root; ERROR_FILE_NOT_FOUND else.
LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD options, REGSAM access, HKEY* result);
// The key's value (null or "" name: the default value) as text with its terminator: size in
// is the buffer's bytes, out the bytes the value needs; ERROR_MORE_DATA when it does not fit
// (the buffer untouched), ERROR_FILE_NOT_FOUND when the value is missing.
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegCloseKey(HKEY key);

namespace kxwin32 {
// --- framework side ---
// Sets (or, with a null value, removes) the default value of a key path such as
// "Software\\Company\\Product\\Version" under HKEY_LOCAL_MACHINE; paths compare without case.
void SetRegistryValue(const std::string& keyPath, const char* value);
void ClearRegistry();
// Keys opened and not yet closed.
int OpenKeys();
}  // namespace kxwin32

inline constexpr DWORD TH32CS_SNAPMODULE = 8;

struct MODULEENTRY32 {
    DWORD dwSize = 0;
    char szModule[256] = {};
    char szExePath[MAX_PATH] = {};
};

// Only "kernel32.dll" loads (case ignored); null for any other name.
HMODULE LoadLibraryA(const char* name);
// The tool-help entries "CreateToolhelp32Snapshot", "Module32First" and "Module32Next" of
// kernel32; null for any other name, a null module, or a name the framework side withheld.
FARPROC GetProcAddress(HMODULE module, const char* name);
bool FreeLibrary(HMODULE module);
// A snapshot of the process's modules (flags TH32CS_SNAPMODULE, process 0: the own process);
// INVALID_HANDLE_VALUE otherwise or when the framework side refuses snapshots.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// The first and the next module of a snapshot; false at the end or for an entry whose dwSize is
// not sizeof(MODULEENTRY32).
bool Module32First(HANDLE snapshot, MODULEENTRY32* entry);
bool Module32Next(HANDLE snapshot, MODULEENTRY32* entry);
// Closes a snapshot; false for anything else.
bool CloseHandle(HANDLE handle);
// The pointer types of the three entries, for callers that look them up.
using CreateToolhelp32SnapshotProc = HANDLE (*)(DWORD, DWORD);
using Module32Proc = bool (*)(HANDLE, MODULEENTRY32*);

namespace kxwin32 {
// --- framework side ---
// Replaces the module list snapshots report (paths); UseProcessModules goes back to the
// process's own.
void SetModules(const std::vector<std::string>& paths);
void UseProcessModules();
// Withholds one entry (GetProcAddress answers null for it), or refuses snapshots.
void WithholdProc(const char* name);
void RefuseSnapshots(bool refuse);
// Registry and module list back as at start.
void Reset();
// Libraries loaded and snapshots open, not yet freed or closed.
int OpenLibraries();
int OpenSnapshots();
}  // namespace kxwin32
