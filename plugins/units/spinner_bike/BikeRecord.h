#pragma once
// The spinner bike's record and node code (BikeNodes.cpp); the layout is in BikeMachine.cpp.
#include "frame/Frame.h"
#include "ni/NiAVObject.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxSkill.h"

namespace bike {

struct SpinnerBikeRecord {
    // Counted although the bike needs no ownership: a belt that goes without telling the
    // bike (shut down, then removed) must not leave it a dangling pointer.
    NiPointer<KxActor> belt;
    NiAVObject* beltNode = nullptr;
    NiPointer<KxSkill> beltNodeSkill;
    NiPointer<KxSkill> neutralSkill;
    NiAVObject* plunger1 = nullptr;
    NiAVObject* plunger2 = nullptr;
    NiAVObject* plunger3 = nullptr;
    NiAVObject* plunger4 = nullptr;
    NiPointer<KxSkill> plungerSkill;
    NiPointer<KxSkill> smokeSkill;
    KxCollSphere* plunger2Sphere = nullptr;
    KxState* stateHistory = nullptr;
    bool isRunning = false;
    int pressedPlunger = 1;
};

using Record = SpinnerBikeRecord;

// --- record set-up and the set-up choice
void initBike(Record& r, KxBehavior* b);
const char* chooseSetup(Record& r, KxBehavior* b);

// --- the three presses (guards of BikeNeutralState)
bool pressByContact(Record& r, KxBehavior* b, int code);
bool pressBySphere(Record& r, KxBehavior* b, int code);
bool pressBySteppingOn(Record& r, KxBehavior* b, int code);

// --- entry and exit code
void enterNeutral(Record& r, KxBehavior* b);
void exitNeutral(Record& r, KxBehavior* b);
void enterPress(Record& r, KxBehavior* b);
void exitPress(Record& r, KxBehavior* b);
void enterRunning(Record& r, KxBehavior* b);
void exitRunning(Record& r, KxBehavior* b);

// --- MainState's actions
void relayToBelt(Record& r, KxBehavior* b);
void keepBelt(Record& r, KxBehavior* b);
void forgetBelt(Record& r, KxBehavior* b);
void pushWithoutPress(Record& r, KxBehavior* b);
void go(Record& r, KxBehavior* b);
void reset(Record& r, KxBehavior* b);
void shutdown(Record& r, KxBehavior* b);

}  // namespace bike
