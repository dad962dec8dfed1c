#pragma once
// The anti-gravity device's record (its machine is in Antigrav.cpp); tests read it through
// the machine's record map.
#include <vector>

#include "ni/NiAVObject.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"
#include "statecore/Statecore.h"

namespace antigrav {

struct AntigravRecord {
    // The bodies lifted, in the order they entered. Only compared with the actors of the
    // space, but counted: an actor removed from the game must not leave an address that a
    // new actor could take and pass for a lifted one.
    std::vector<NiPointer<KxActor>> levitated;
    NiAVObject* dummyNode = nullptr;  // nodes of the device's own model
    NiPointer<KxSkill> blueLightActivity;
    NiPointer<KxSkill> neutralActivity;
    NiPointer<KxSkill> onActivity;
    NiAVObject* outletNode = nullptr;
    // Counted although the device needs no ownership: a cord that goes without telling the
    // device must not leave it a dangling pointer.
    NiPointer<KxActor> cord;
    KxState* stateHistory = nullptr;
    float fieldRadius = 0.0f;
    float warmUpTime = 0.0f;
    float lightTime = 0.0f;
    float fieldHeight = 0.0f;  // how far above the device the field reaches
};

}  // namespace antigrav
