#pragma once
// The C library's random generator as the plug-ins expect it: 15-bit values from the
// classic linear congruential recurrence, so a seed gives the same sequence on every machine
// (the system's own rand differs between libraries). One generator for the whole process:
// the host and every plug-in draw from the same state.
namespace kxcrt {

constexpr int RAND_MAX_15 = 32767;

// The next value, 0 to RAND_MAX_15. Before any srand the sequence is that of srand(1).
int rand();
// Restarts the sequence: equal seeds give equal sequences.
void srand(unsigned seed);

}  // namespace kxcrt
