#pragma once
// The direction tile's record (its machine is in TiltTile.cpp); tests read it through the
// machine's record map.
#include "ni/NiPoint3.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"
#include "statecore/Statecore.h"

namespace tilt_tile {

struct TiltTileRecord {
    bool neutralShown = false;
    NiPointer<KxSkill> onActivity;
    NiPointer<KxSkill> neutralActivity;
    KxState* stateHistory = nullptr;
    // Only compared with the actor of later hits, but counted: a crew member removed from
    // the game must not leave an address that a new actor could take and pass for it.
    NiPointer<KxActor> lastActor;
    NiPoint3 lastPos;
    bool running = false;
    bool solved = false;
    float neutralTime = 0.0f;
    float lastAlong = 100.0f;
};

}  // namespace tilt_tile
