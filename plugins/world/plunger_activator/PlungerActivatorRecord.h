#pragma once
// The plunger activator's record (its machine is in PlungerActivator.cpp); tests read it
// through the machine's record map.
#include <string>

#include "ni/NiAVObject.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxSkill.h"
#include "statecore/Statecore.h"

namespace plunger_activator {

struct PlungerActivatorRecord {
    NiPointer<KxSkill> keyOnActivity;
    NiAVObject* plungerNode = nullptr;  // the model's own node: lives as long as the actor
    NiPointer<KxSkill> plungerActivity;  // "plunger_in", later "plunger_out"
    KxState* stateHistory = nullptr;
    std::string activationTag;  // the "Tagname" of the units a press activates
    bool running = false;
    NiPointer<KxSkill> flashActivity;
};

}  // namespace plunger_activator
