#pragma once
// The motor laser's record (its machine is in MotorLaser.cpp); tests read it through the
// machine's record map.
#include <memory>

#include "gadgetcore/KxBeamLogic.h"
#include "ni/NiAVObject.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"
#include "statecore/Statecore.h"

namespace motor_laser {

// Declared so that the destructor lets go of neutralActivity, then the beam (which takes its
// drawn beam off the laser), then onActivity and the belt.
struct MotorLaserRecord {
    // Counted although the laser needs no ownership: a belt that goes without telling the
    // laser (shut down, then removed) must not leave it a dangling pointer.
    NiPointer<KxActor> belt;
    NiPointer<KxSkill> onActivity;
    NiAVObject* barrelNode = nullptr;  // a node of the laser's own model
    // Owned: the removal transition frees it; on any other way out the record does.
    std::unique_ptr<KxBeamLogic> beamLogic;
    NiPointer<KxSkill> neutralActivity;
    KxState* stateHistory = nullptr;
    float idleFlipTime = 0.0f;  // time not yet turned into texture steps of the idle beam
    float powerUpTime = 0.0f;
    float fireFlipTime = 0.0f;  // the same for the firing beam
};

}  // namespace motor_laser
