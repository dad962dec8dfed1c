#include "host/HugePages.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace host {

void UseHugePages(char** argv) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)argv;
#else
    if (!argv || !argv[0]) return;
    const char* given = std::getenv("GLIBC_TUNABLES");
    if (given && std::strstr(given, "glibc.malloc.hugetlb=")) return;
    // valgrind's tools would measure the program they started, not the one started again.
    if (const char* preload = std::getenv("LD_PRELOAD"); preload && std::strstr(preload, "vgpreload")) return;
    std::string tunables = given && *given ? std::string(given) + ":" : std::string();
    tunables += "glibc.malloc.hugetlb=1";
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
    execv("/proc/self/exe", argv);
    // Not started: this process goes on without the setting, and says nothing of it to a
    // program it starts.
    if (given) setenv("GLIBC_TUNABLES", given, 1);
    else unsetenv("GLIBC_TUNABLES");
#endif
}

}  // namespace host
