#pragma once
// A platform message (a broken layout, a looping queue, a bad data file): to the trace when a
// sink listens, else to stderr. Plug-ins report nothing to their host; only the frame uses it.
void KxPlatformMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A platform message for work that failed and must not pass as success (a save that did not
// happen, a level that did not load during play): reported like KxPlatformMessage, and kept
// so that the host can end the run with a failure status.
void KxPlatformFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

#include <string>
#include <vector>
namespace kxfault {
// The failures reported since the last Clear, oldest first (at most a few hundred are kept).
const std::vector<std::string>& Failures();
long Count();
void Clear();
}  // namespace kxfault
