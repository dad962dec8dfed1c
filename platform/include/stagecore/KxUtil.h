#pragma once
// Small free functions of the stage framework.
#include <string>

// The platform type GetPlatform answers: the desktop system the plug-ins were written for.
constexpr int kPlatformDesktop = 3;

// An upper-cased copy: ASCII letters only, every other byte kept; empty for null.
std::string ToUpper(const char* text);
// kPlatformDesktop unless the framework side set another type.
int GetPlatform();
// --- framework side --- the type GetPlatform answers from now on.
void SetPlatform(int type);
// The file's last modification, in seconds since 1970; 0 when path is null or names nothing.
long GetModTime(const char* path);
