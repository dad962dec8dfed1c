#pragma once
// Platform-private helpers.
#include <cstdint>
#include <string>

#include "rootcore/KxEvent.h"

class KxActor;

namespace kxinternal {
// The actor whose behaviours are processing an event, for the trace's "from".
extern KxActor* currentActor;
// A platform message: to the trace when a sink listens, else to stderr.
void Message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The event queue's routing table: every live actor, in creation order.
std::uint64_t RegisterActor(KxActor* actor);
void UnregisterActor(std::uint64_t serial);
// Queues an event that waited for the actor's behaviours to start.
void QueueFor(KxActor* actor, KxEventRef e);
void CountDropped(long n);
// A removed actor leaves nothing queued for it: what was sent to it before its removal goes.
void ForgetQueuedFor(std::uint64_t serial);
// An actor that is gone holds no sound attachment: the sources attached to it go with it.
void ForgetSoundsOf(std::uint64_t serial);
// Queues e for actor (null: every actor) as the framework does, so the trace names no sender
// even when a behaviour's call led to it. A null e is ignored.
void SendAsFramework(KxActor* actor, KxEvent* e);
// The same for seating (74, 75): delivered ahead of what behaviours queued, together with what
// the receiver sends in answer.
void SendSeating(KxActor* actor, KxEvent* e);
// True while a state's exit code runs (statecore keeps the count).
bool InExitCode();
// One record of a recorded device ("ui", "sound"): machine the device, from the element, to
// the operation, and the whole line as the text, so a reader of messages sees "ui show GoStop".
void NoteDevice(const char* device, const char* name, const char* op, const std::string& value);
}  // namespace kxinternal
