#pragma once
// The two diagnostic lines at the end of the play help: the installed version from the
// registry and the time of the newest module loaded into the game's process.
#include <string>

namespace gameflow {

// The registry key whose default value names the installed version.
inline constexpr const char* kVersionKey = "Software\\Vanto Media\\Vanto Korvaxa\\Version";

// "Version " + the installed version + "\n", or "Unknown Version\n" (no key, no value, not
// text, or more than 15 characters).
std::string versionText();
// "Latest module: " + the newest module's time as ctime writes it (with its line end), or
// "Module Times Unavailable under Windows NT" / "Module Times Unavailable".
std::string latestModuleText();
// The whole help text the play state shows: the localised "Play Help", both lines, "\n".
std::string playHelpText();

}  // namespace gameflow
