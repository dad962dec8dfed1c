#pragma once
// The C library's clock as the plug-ins read it: seconds since 1970. The host owns it, so a
// run can be played again exactly: unless the host asks for the machine's clock, it counts
// from a fixed start, advanced by the seconds the host has simulated. One clock for the
// whole process.
#include <ctime>

namespace kxcrt {

// The start of a run's clock when the host names none (2027-01-15 08:00:00 UTC).
constexpr std::time_t kDefaultClockStart = 1800000000;

// The current time, also stored through out when it is not null.
std::time_t time(std::time_t* out);

// --- framework side ---
// From now on time answers start plus the simulated seconds (the default, from
// kDefaultClockStart).
void UseFixedClock(std::time_t start);
// From now on time answers the machine's clock.
void UseRealClock();
// The seconds the host has simulated since its run began (whole seconds count).
void SetSimulatedSeconds(double seconds);
// True while the machine's clock is in use.
bool UsesRealClock();

}  // namespace kxcrt
