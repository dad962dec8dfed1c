#pragma once
// The levitator's record (its machine is in Levitator.cpp); tests read it through the
// machine's record map.
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"
#include "statecore/Statecore.h"

namespace levitator {

struct LevitatorRecord {
    bool neutralShown = false;
    NiPointer<KxSkill> onActivity;
    NiPointer<KxSkill> neutralActivity;
    KxState* stateHistory = nullptr;
    // Only compared with the actor of later hits, but counted: a crew member removed from
    // the game must not leave an address that a new actor could take and pass for it.
    NiPointer<KxActor> lastActor;
    bool running = false;
    bool solved = false;
    float neutralTime = 0.0f;
    float lastAlong = 0.0f;
};

}  // namespace levitator
