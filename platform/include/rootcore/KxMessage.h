#pragma once
// A platform message (a broken layout, a looping queue, a bad data file): to the trace when a
// sink listens, else to stderr. Plug-ins report nothing to their host; only the frame uses it.
void KxPlatformMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
