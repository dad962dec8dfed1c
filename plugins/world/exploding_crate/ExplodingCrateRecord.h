#pragma once
// The exploding crate's record (its machine is in ExplodingCrate.cpp); tests read it through
// the machine's record map.
#include "ni/NiPoint3.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxSkill.h"
#include "statecore/Statecore.h"

namespace exploding_crate {

struct ExplodingCrateRecord {
    NiPointer<KxSkill> explosionActivity;  // "exploding1", later "exploding2"
    NiPointer<KxSkill> neutralActivity;
    KxState* stateHistory = nullptr;
    NiPoint3 savedTranslation;  // the local translation it had before it was moved away
    // Set when it is moved away, cleared when it is put back: only a crate that was moved
    // goes back, and a second move never overwrites the place it came from.
    bool movedAway = false;
};

}  // namespace exploding_crate
