#include <cstdint>

#include <sys/stat.h>

#include "crt/KxRand.h"
#include "stagecore/KxUtil.h"

std::string ToUpper(const char* text) {
    std::string out = text ? text : "";
    // By hand rather than toupper: no locale, and bytes above 127 stay as they are.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

namespace {
int g_platform = kPlatformDesktop;
}  // namespace
int GetPlatform() { return g_platform; }
void SetPlatform(int type) { g_platform = type; }

long GetModTime(const char* path) {
    struct stat st;
    if (!path || ::stat(path, &st) != 0) return 0;
    return static_cast<long>(st.st_mtime);
}

namespace kxcrt {

namespace {
// Unsigned 32 bits, so the recurrence wraps the same way everywhere.
std::uint32_t randState = 1;
}  // namespace

int rand() {
    randState = randState * 214013u + 2531011u;
    return static_cast<int>((randState >> 16) & 0x7fffu);
}

void srand(unsigned seed) { randState = seed; }

}  // namespace kxcrt
