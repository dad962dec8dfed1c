#pragma once
// The mind-control orb's record and node code; the layout is in MindControlOrb.cpp.
#include "frame/Frame.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"

namespace orb {

struct MindControlOrbRecord {
    NiPointer<KxSkill> restActivity;
    NiPointer<KxSkill> rewardActivity;
    KxState* stateHistory = nullptr;
    bool running = false;
    float pollCount = 0.0f;  // polls since SpinningState was entered
};
using Record = MindControlOrbRecord;

void initOrb(Record& r, KxBehavior* b);
// A crew member: the code begins with "R44".
bool isCrewActor(const KxActor* a);
bool takeOrbGuard(Record& r, KxBehavior* b, int code);
bool countPollGuard(Record& r, KxBehavior* b, int code);
void enterSpinning(Record& r, KxBehavior* b);
void exitSpinning(Record& r, KxBehavior* b);
void enterReward(Record& r, KxBehavior* b);
void exitReward(Record& r, KxBehavior* b);
void orbSpin(Record& r, KxBehavior* b);
// 88 from the orb to every unit of its space whose type code begins with "H"; answers how
// many were told (none without a space).
int sendOrbTaken(KxActor* self);
void go(Record& r, KxBehavior* b);
void reset(Record& r, KxBehavior* b);

}  // namespace orb
