#pragma once
// The villain's guards: the record, the two kinds and the node code (GuardNodes.cpp); the
// layout is in GuardMachine.cpp. Both deliverables build these same sources; each picks its
// kind with KX_GUARD_KIND.
#include <vector>

#include "frame/Frame.h"
#include "ni/NiAVObject.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"

namespace guard {

// What tells the two guards apart.
struct GuardKind {
    const char* behaviourName;
    const char* machineName;
    float sphereRadius;     // around the "translation" node
    const char* idleSkill;  // the variation played now and then at rest
    bool goalRestsAtOnce;   // 90 also drops it back to rest (through the reset port)
};

// clang-format off
inline constexpr GuardKind kGuardKinds[] = {
    //  behaviour        machine            radius  idle variation  goal rests at once
    {"baddie_gaurd",    "GuardMachine",    65.0f,  "fidget_a",     false},
    {"h2006",           "OrbGuardMachine", 40.0f,  "monitoring",   true},
};
// clang-format on

#ifdef KX_GUARD_KIND
// The kind this deliverable builds (its CMakeLists.txt sets the index).
inline constexpr const GuardKind& kKind = kGuardKinds[KX_GUARD_KIND];
#endif

// One per guard; h2006 calls it OrbGuardRecord (the same fields in the same order).
struct GuardRecord {
    NiPointer<KxSkill> fidgetActivity;
    NiPointer<KxSkill> grabbingActivity;
    NiAVObject* translationNode = nullptr;
    NiPointer<KxSkill> restActivity;
    KxState* stateHistory = nullptr;
    // Not owned: both are forgotten when 24 names the crew member (see forgetRemoved).
    KxActor* heldActor = nullptr;
    std::vector<KxActor*> grabbedActors;  // since the last Reset; compared, never followed
    NiAVObject* placeUnitNode = nullptr;
    NiPointer<KxSkill> transformActivity;
    bool crewLost = false;
    bool transformed = false;
    int orbCount = 0;
    bool goalReached = false;
    float restTimer = 0.0f;
    float restWait = 0.0f;
    int restPolls = 0;
    bool resting = false;
};
using OrbGuardRecord = GuardRecord;
using Record = GuardRecord;

// --- set-up
void initGuard(Record& r, KxBehavior* b);

// --- guards
bool isGuardedCrew(const KxActor* a);
bool grabGuard(Record& r, KxBehavior* b, int code);
bool fidgetDoneGuard(Record& r, KxBehavior* b, int code);
bool hasSpaceGuard(Record& r, KxBehavior* b, int code);
bool letGoGuard(Record& r, KxBehavior* b, int code);
bool transformGuard(Record& r, KxBehavior* b, int code);
bool goalGuard(Record& r, KxBehavior* b, int code);

// --- entry and exit code
void enterAtRest(Record& r, KxBehavior* b);
void exitAtRest(Record& r, KxBehavior* b);
void enterGrabbing(Record& r, KxBehavior* b);
void exitGrabbing(Record& r, KxBehavior* b);
void enterTransform(Record& r, KxBehavior* b);
void exitTransform(Record& r, KxBehavior* b);

// --- actions
void fidgetOver(Record& r, KxBehavior* b);
void restPoll(Record& r, KxBehavior* b);
void hideTransformed(Record& r, KxBehavior* b);
void markTransformed(Record& r, KxBehavior* b);
void noteCrewLost(Record& r, KxBehavior* b);
void noteGoal(Record& r, KxBehavior* b);
void guardReset(Record& r, KxBehavior* b);
void forgetRemoved(Record& r, KxBehavior* b);

}  // namespace guard
