#pragma once
// The spinner barrel's record (its machine is in BarrelMachine.cpp); tests read it through
// the machine's record map.
#include "ni/NiAVObject.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"
#include "statecore/Statecore.h"

namespace spinner_barrel {

struct SpinnerBarrelRecord {
    // The belt, the rope and the unit at the rope's other end are counted although the barrel
    // owns none of them: a removed connection or partner must never leave the barrel holding
    // a freed address (it goes dormant on shutdown before the rope's goodbye reaches it).
    NiPointer<KxActor> belt;
    NiAVObject* beltNode = nullptr;  // our own "BeltNode"
    NiPointer<KxSkill> beltNodeOnActivity;
    NiPointer<KxSkill> neutralActivity;
    NiPointer<KxActor> ropePartner;
    NiPointer<KxSkill> ropePullActivity;
    NiPointer<KxActor> rope;
    NiAVObject* ropeConnNode = nullptr;  // our own "RopeConn1"
    NiPointer<KxSkill> shakeActivity;
    NiPointer<KxSkill> smokeActivity;
    NiPointer<KxSkill> startingActivity;
    KxState* stateHistory = nullptr;
    float waitTime = 0.0f;  // in RopePullState
    int pollCount = 0;      // in NeutralState
};

}  // namespace spinner_barrel
