#pragma once
// The winch's record (its machine is in WinchMachine.cpp); tests read it through the
// machine's record map.
#include "ni/NiAVObject.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"
#include "statecore/Statecore.h"

namespace winch {

struct WinchRecord {
    NiPointer<KxActor> belt;
    NiPointer<KxSkill> lightOnActivity;
    NiPointer<KxSkill> neutralActivity;
    NiPointer<KxSkill> onActivity;
    // The rope and the unit at its other end are counted although the winch owns neither:
    // the winch goes dormant on shutdown before the rope's goodbye (36) reaches it, and must
    // not be left holding the address of a rope or partner that is then removed.
    NiPointer<KxActor> ropePartner;
    NiPointer<NiAVObject> ropePartnerNode;
    NiPointer<KxActor> rope;
    NiAVObject* ropeConnNode = nullptr;  // our own "RopeConn1"
    NiPointer<KxSkill> pullActivity;     // "rope_start" or "rope_end"
    KxState* stateHistory = nullptr;
    float waitTime = 0.0f;
    bool ropeEndPhase = false;  // kept across leaving and entering PullingState
};

}  // namespace winch
