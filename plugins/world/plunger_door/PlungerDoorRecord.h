#pragma once
// The plunger door's record (its machine is in PlungerDoor.cpp); tests read it through the
// machine's record map.
#include "ni/NiRefObject.h"
#include "stagecore/KxSkill.h"
#include "statecore/Statecore.h"

namespace plunger_door {

struct PlungerDoorRecord {
    NiPointer<KxSkill> rolloverActivity;
    NiPointer<KxSkill> neutralActivity;
    NiPointer<KxSkill> doorActivity;  // "opening", later "open"
    NiPointer<KxSkill> selectedActivity;
    KxState* stateHistory = nullptr;
    bool tagSeen = false;     // a text "Tagname" was announced
    int activationCount = 0;  // 38 counted since ReadyState was entered
    float openDelay = 0.0f;   // seconds spent unlocked
};

}  // namespace plunger_door
