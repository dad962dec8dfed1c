#pragma once
// The spinner launcher's record (its machine is in LauncherMachine.cpp); tests read it
// through the machine's record map.
#include "ni/NiAVObject.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"
#include "statecore/Statecore.h"

namespace spinner_launcher {

struct SpinnerLauncherRecord {
    NiPointer<KxSkill> fuseActivity;
    // Our own "LaserCollObj", named "WasLaserCollObj" from firing to the next rest.
    NiAVObject* laserNode = nullptr;
    NiPointer<KxSkill> launchingActivity;
    NiPointer<KxSkill> neutralActivity;
    NiAVObject* seatNode = nullptr;  // our own "place_tilt_here"
    KxState* stateHistory = nullptr;
    KxActor* rider = nullptr;  // forgotten when it is removed
    NiPointer<KxSkill> doneActivity;
};

}  // namespace spinner_launcher
