#pragma once
// The update loop, one fixed step at a time (the host drives it):
//   1. the space's frame and elapsed time, the director's clock;
//   2. the poll (0) to every behaviour of every actor in the space's order, each drained;
//   3. activities advance (motion, ends queue 19);
//   4. dynamic bodies step and contacts are tested (52, 53), then trigger spheres (39);
//   5. every timer period, 56 to every actor (the phase starts with the first space given,
//      and again whenever another space comes first);
//   6. drain; bodies that struck a surface lose the inward part of their velocity; then
//      actors still marked deleted leave the space, and drain again.
#include <vector>

class KxSpace;

struct KxUpdateHooks {
    // Called after the activities advance; may queue events. Null: nothing.
    void (*afterActivities)(KxSpace* space, float dt) = nullptr;
};

// False when the event queue looped (KxEventManager::OverflowMessage says which codes).
bool KxUpdateSpace(KxSpace* space, float dt);
// One update of several spaces (the host's and those the plug-ins made): each step above
// runs over the spaces in the order given (nulls skipped), the clock advances once and the
// timer fires once. A held space (holdFlag) stands still: its time, polls, activities,
// bodies and spheres wait, while events still reach its actors.
bool KxUpdateSpaces(const std::vector<KxSpace*>& spaces, float dt);
void KxSetUpdateHooks(const KxUpdateHooks& hooks);
// Seconds between two timer events (56); 0.1 unless set.
void KxSetTimerPeriod(float seconds);
