#pragma once
// What lies under the mouse pointer in play: the actor the pointer came onto hears 77 and the
// one it left hears 78, and the pointer's look follows what it is over.
#include "ni/NiPoint3.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"

class KxSpace;

namespace gameflow {

// The cursor the hover chose last; kept from poll to poll.
extern const char* lastHoverCursor;

}  // namespace gameflow

// One per game-flow record; play resets it on entry and updates it on every poll.
class HoverTracker {
public:
    // Takes the space to pick in and forgets both actors, telling neither.
    void reset(KxSpace* pickSpace);
    // One poll: the pick, the enter and leave notices, and the cursor play should show,
    // which also becomes lastHoverCursor. Never null.
    const char* update();
    // Play is left; the actors stay remembered until the next reset.
    void leave() {}

    KxSpace* space = nullptr;
    NiPointer<KxActor> actorUnderMouse;
    NiPointer<KxActor> lastActor;
    NiPoint3 hitPoint;
};
