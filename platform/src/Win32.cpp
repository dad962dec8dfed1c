// The Windows registry stand-in (an in-memory table) and the tool-help module walk over the process's
// loaded shared objects.
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "win32/Windows.h"

// Serves registry reads from one map and module walks from snapshots of path lists. An open key
// holds only its lower-cased path, so each query looks the value up afresh. A walk takes a
// snapshot, calls Module32First and then Module32Next until one returns false, and ends with
// CloseHandle. The snapshot has its own copy of the paths, so a later SetModules does not change a
// walk under way. The kxwin32 functions set what these calls see and report how many handles are
// still open.
struct KxRegKey {
    std::string path;
};
struct KxModule {
    int unused = 0;
};

namespace {
std::map<std::string, std::string> g_registry;  // key path (lower case) -> default value
std::vector<std::string> g_modules;
bool g_ownModules = true;
std::set<std::string> g_withheld;
bool g_refuseSnapshots = false;
int g_openLibraries = 0;
int g_openKeys = 0;
std::set<void*> g_snapshots;  // live ones: CloseHandle takes nothing else
KxModule g_kernel32;

struct Snapshot {
    std::vector<std::string> paths;
    std::size_t next = 0;
};

// Folds ASCII letters only, whatever the locale, so a path is stored and looked up in the same
// form.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Returning 0 keeps dl_iterate_phdr going; objects with no name, as the main program usually is,
// are left out.
int collect(dl_phdr_info* info, size_t, void* out) {
    if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
    return 0;
}

// The caller must set dwSize first. A refused call leaves both the entry and the position as they
// were; long paths are cut to fit.
bool fill(Snapshot* s, MODULEENTRY32* entry) {
    if (!s || !entry || entry->dwSize != sizeof(MODULEENTRY32) || s->next >= s->paths.size()) return false;
    const std::string& path = s->paths[s->next++];
    std::snprintf(entry->szExePath, sizeof entry->szExePath, "%s", path.c_str());
    const std::size_t slash = path.find_last_of('/');
    // "/usr/lib/libm.so.6" has its last slash at 8, so the name starts at 9: "libm.so.6". Without
    // a slash the whole path is the name.
    std::snprintf(entry->szModule, sizeof entry->szModule, "%s", path.c_str() + (slash == std::string::npos ? 0 : slash + 1));
    return true;
}
}  // namespace

// Only an exact stored path opens: the parent of a stored key is not found. On failure *result is
// not written.
LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD, REGSAM, HKEY* result) {
    if (root != HKEY_LOCAL_MACHINE || !subKey || !result) return ERROR_FILE_NOT_FOUND;
    const std::string path = lower(subKey);
    if (g_registry.find(path) == g_registry.end()) return ERROR_FILE_NOT_FOUND;
    *result = new KxRegKey{path};
    ++g_openKeys;
    return ERROR_SUCCESS;
}

// Only the default value exists, asked for by a null or empty name. For "abc" needed is 4: with
// room for 3, *size becomes 4, data stays untouched and ERROR_MORE_DATA returns.
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    if (!key || key == HKEY_LOCAL_MACHINE || (valueName && *valueName)) return ERROR_FILE_NOT_FOUND;
    const auto it = g_registry.find(key->path);
    if (it == g_registry.end()) return ERROR_FILE_NOT_FOUND;
    const DWORD needed = static_cast<DWORD>(it->second.size() + 1);
    if (type) *type = REG_SZ;
    if (!size) return data ? ERROR_MORE_DATA : ERROR_SUCCESS;
    // size is both input and output, so the caller's room is read before needed overwrites it.
    const DWORD room = *size;
    *size = needed;
    if (!data) return ERROR_SUCCESS;
    if (room < needed) return ERROR_MORE_DATA;
    std::memcpy(data, it->second.c_str(), needed);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    // The root is a predefined handle, not one allocated by RegOpenKeyExA, so it must not reach
    // delete.
    if (!key || key == HKEY_LOCAL_MACHINE) return ERROR_FILE_NOT_FOUND;
    delete key;
    --g_openKeys;
    return ERROR_SUCCESS;
}

HMODULE LoadLibraryA(const char* name) {
    if (!name || lower(name) != "kernel32.dll") return nullptr;
    ++g_openLibraries;
    return &g_kernel32;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (module != &g_kernel32 || !name || g_withheld.count(name)) return nullptr;
    // The static_cast makes the compiler check the signature, which reinterpret_cast alone would
    // not.
    if (std::strcmp(name, "CreateToolhelp32Snapshot") == 0)
        return reinterpret_cast<FARPROC>(static_cast<CreateToolhelp32SnapshotProc>(&CreateToolhelp32Snapshot));
    if (std::strcmp(name, "Module32First") == 0) return reinterpret_cast<FARPROC>(static_cast<Module32Proc>(&Module32First));
    if (std::strcmp(name, "Module32Next") == 0) return reinterpret_cast<FARPROC>(static_cast<Module32Proc>(&Module32Next));
    return nullptr;
}

bool FreeLibrary(HMODULE module) {
    if (module != &g_kernel32 || g_openLibraries == 0) return false;
    --g_openLibraries;
    return true;
}

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId) {
    if (g_refuseSnapshots || !(flags & TH32CS_SNAPMODULE) || processId != 0) return INVALID_HANDLE_VALUE;
    auto* s = new Snapshot;
    if (g_ownModules) dl_iterate_phdr(collect, &s->paths);
    else s->paths = g_modules;
    g_snapshots.insert(s);
    return s;
}

bool Module32First(HANDLE snapshot, MODULEENTRY32* entry) {
    // The handle is looked up by address before it is cast, so a closed or invalid one is never
    // dereferenced.
    if (!g_snapshots.count(snapshot)) return false;
    static_cast<Snapshot*>(snapshot)->next = 0;
    return fill(static_cast<Snapshot*>(snapshot), entry);
}

bool Module32Next(HANDLE snapshot, MODULEENTRY32* entry) {
    if (!g_snapshots.count(snapshot)) return false;
    return fill(static_cast<Snapshot*>(snapshot), entry);
}

// Only snapshots are handles here; a registry key is closed with RegCloseKey.
bool CloseHandle(HANDLE handle) {
    // Erasing first makes a second close of the same handle return false instead of deleting
    // twice.
    if (!g_snapshots.erase(handle)) return false;
    delete static_cast<Snapshot*>(handle);
    return true;
}

namespace kxwin32 {
// Null removes the key; an empty string keeps it, with a value of size 1.
void SetRegistryValue(const std::string& keyPath, const char* value) {
    if (value) g_registry[lower(keyPath)] = value;
    else g_registry.erase(lower(keyPath));
}
void ClearRegistry() { g_registry.clear(); }
// An empty list still replaces the process's own modules: Module32First then returns false at
// once.
void SetModules(const std::vector<std::string>& paths) {
    g_modules = paths;
    g_ownModules = false;
}
void UseProcessModules() {
    g_modules.clear();
    g_ownModules = true;
}
void WithholdProc(const char* name) {
    if (name) g_withheld.insert(name);
}
void RefuseSnapshots(bool refuse) { g_refuseSnapshots = refuse; }
// Open handles and their counts are left alone, so they must still be closed by their holders.
void Reset() {
    ClearRegistry();
    UseProcessModules();
    g_withheld.clear();
    g_refuseSnapshots = false;
}
int OpenLibraries() { return g_openLibraries; }
int OpenSnapshots() { return static_cast<int>(g_snapshots.size()); }
int OpenKeys() { return g_openKeys; }
}  // namespace kxwin32
