#pragma once
// The turbo tube's record (its machine is in TurboTube.cpp); tests read it through the
// machine's record map.
#include <vector>

#include "ni/NiAVObject.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"
#include "statecore/Statecore.h"

namespace turbo_tube {

struct TurboTubeRecord {
    // Who entered the sphere in this timer period and in the one before, in order of arrival,
    // repeats allowed. Only compared with later arrivals, but counted: an actor removed from
    // the game must not leave an address that a new actor could take and pass for it.
    std::vector<NiPointer<KxActor>> currentHits;
    std::vector<NiPointer<KxActor>> previousHits;
    NiPointer<KxSkill> onActivity;
    NiPointer<KxSkill> activatedActivity;
    KxState* stateHistory = nullptr;
    NiAVObject* tubeCenterNode = nullptr;  // a node of the tube's own model
    bool running = false;
    float activatedTime = 0.0f;
};

}  // namespace turbo_tube
