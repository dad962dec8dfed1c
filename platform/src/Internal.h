#pragma once
// Platform-private helpers.
class KxActor;

namespace kxinternal {
// The actor whose behaviours are processing an event, for the trace's "from".
extern KxActor* currentActor;
// A platform message: to the trace when a sink listens, else to stderr.
void Message(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace kxinternal
