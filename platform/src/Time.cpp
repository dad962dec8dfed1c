#include <cmath>

#include "crt/KxTime.h"

namespace kxcrt {

namespace {
bool realClock = false;
std::time_t clockStart = kDefaultClockStart;
double simulated = 0.0;
}  // namespace

std::time_t time(std::time_t* out) {
    // A run's seconds are sums of frame times: a hair under a whole second still counts as it.
    const std::time_t now = realClock ? std::time(nullptr)
                                      : clockStart + static_cast<std::time_t>(std::floor(simulated + 1e-6));
    if (out) *out = now;
    return now;
}

void UseFixedClock(std::time_t start) {
    realClock = false;
    clockStart = start;
}

void UseRealClock() { realClock = true; }

void SetSimulatedSeconds(double seconds) { simulated = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0; }

bool UsesRealClock() { return realClock; }

}  // namespace kxcrt
