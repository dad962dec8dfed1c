// The play help's diagnostics.
#include "interface/PlayHelp.h"

#include <ctime>

#include "stagecore/KxUtil.h"
#include "stagecore/Localize.h"
#include "win32/Windows.h"

namespace gameflow {

namespace {
// The platform type that keeps module times to itself.
constexpr int kPlatformWindowsNT = 3;
constexpr DWORD kVersionBufferSize = 16;
}  // namespace

std::string versionText() {
    HKEY key = nullptr;
    // A key that cannot be opened, for whatever reason, reads as an unknown version.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVersionKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "Unknown Version\n";
    // One byte longer than the size given to the registry, so a value filling all 16 bytes still
    // leaves room for the terminator.
    char buffer[kVersionBufferSize + 1] = {};
    DWORD size = kVersionBufferSize;
    DWORD type = 0;
    // The empty name selects the key's default value. One that does not fit makes the call fail,
    // so a long version is reported as unknown and not cut short.
    const LONG result = RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ || size > kVersionBufferSize) return "Unknown Version\n";
    // A value stored without its terminator still ends inside the buffer.
    buffer[size < kVersionBufferSize ? size : kVersionBufferSize] = '\0';
    return std::string("Version ") + buffer + "\n";
}

std::string latestModuleText() {
    if (GetPlatform() == kPlatformWindowsNT) return "Module Times Unavailable under Windows NT";
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    // Looked up at run time, so the program can start on a system whose kernel32 lacks these
    // functions.
    auto snapshotProc = reinterpret_cast<CreateToolhelp32SnapshotProc>(GetProcAddress(kernel, "CreateToolhelp32Snapshot"));
    auto firstProc = reinterpret_cast<Module32Proc>(GetProcAddress(kernel, "Module32First"));
    auto nextProc = reinterpret_cast<Module32Proc>(GetProcAddress(kernel, "Module32Next"));
    if (!kernel || !snapshotProc || !firstProc || !nextProc) {
        if (kernel) FreeLibrary(kernel);
        return "Module Times Unavailable";
    }
    // Process 0 stands for the calling process.
    HANDLE snapshot = snapshotProc(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        FreeLibrary(kernel);
        return "Module Times Unavailable";
    }
    std::time_t newest = 0;
    MODULEENTRY32 entry;
    // Module32First fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof(MODULEENTRY32);
    for (bool more = firstProc(snapshot, &entry); more; more = nextProc(snapshot, &entry)) {
        entry.szExePath[MAX_PATH - 1] = '\0';
        const std::time_t t = GetModTime(entry.szExePath);
        if (t > newest) newest = t;
    }
    CloseHandle(snapshot);
    FreeLibrary(kernel);
    // The text from ctime ends with a line feed, so the fallback for a null result is a bare one.
    const char* when = std::ctime(&newest);
    return std::string("Latest module: ") + (when ? when : "\n");
}

// The added line feed ends the line after an "Unavailable" text; after a module time, which has
// its own, it leaves a blank line.
std::string playHelpText() { return Localize::GetText("Play Help") + versionText() + latestModuleText() + "\n"; }

}  // namespace gameflow
