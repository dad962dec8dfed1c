#pragma once
// The trampoline's record (its machine is in Trampoline.cpp); tests read it through the
// machine's record map.
#include "ni/NiAVObject.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxSkill.h"
#include "statecore/Statecore.h"

namespace trampoline {

struct TrampolineRecord {
    NiAVObject* netCenter = nullptr;  // the model's own node: lives as long as the actor
    NiPointer<KxSkill> lightOnActivity;
    NiPointer<KxSkill> neutralActivity;
    NiPointer<KxSkill> onActivity;
    KxState* stateHistory = nullptr;
    float lightTime = 0.0f;
};

}  // namespace trampoline
