#pragma once
// The pogo generator's record and node code (PogoNodes.cpp); the layout is in PogoMachine.cpp.
#include "frame/Frame.h"
#include "ni/NiAVObject.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxSkill.h"

namespace pogo {

struct PogoGenRecord {
    NiPointer<KxSkill> neutralSkill;
    NiPointer<KxSkill> runSkill;
    // Nodes of the generator's own model; null when the model lacks them.
    NiAVObject* plunger1 = nullptr;
    NiAVObject* plunger1a = nullptr;
    NiAVObject* plunger2 = nullptr;
    NiAVObject* plunger2a = nullptr;
    NiAVObject* plunger3 = nullptr;
    NiAVObject* plunger3a = nullptr;
    int pressedPlunger = 1;
    NiPointer<KxSkill> plungerSkill;
    // The cord plugged into "Outlet", from its 32 to its 33.
    NiPointer<KxActor> cord;
    NiPointer<KxSkill> baseLightSkill;
    KxCollSphere* sphere1 = nullptr;
    KxCollSphere* sphere2 = nullptr;
    KxCollSphere* sphere3 = nullptr;
    NiPointer<KxSkill> startingSkill;
    KxState* stateHistory = nullptr;
    NiPointer<KxSkill> topLightSkill;
    bool isRunning = false;
    float releaseTime = 0.0f;
};

using Record = PogoGenRecord;

// --- record set-up and the set-up choice
void initPogo(Record& r, KxBehavior* b);
const char* chooseSetup(Record& r, KxBehavior* b);

// --- the three presses (guards of PogoNeutralState; an accepted press starts its animation)
bool pressBySphere(Record& r, KxBehavior* b, int code);
bool pressByContact(Record& r, KxBehavior* b, int code);
bool pressBySteppingOn(Record& r, KxBehavior* b, int code);

// --- the other guards
bool releaseOver(Record& r, KxBehavior* b, int code);
bool startingDone(Record& r, KxBehavior* b, int code);

// --- entry and exit code
void enterNeutral(Record& r, KxBehavior* b);
void exitNeutral(Record& r, KxBehavior* b);
void exitPress(Record& r, KxBehavior* b);
void enterRelease(Record& r, KxBehavior* b);
void exitRelease(Record& r, KxBehavior* b);
void enterStarting(Record& r, KxBehavior* b);
void exitStarting(Record& r, KxBehavior* b);
void enterRunning(Record& r, KxBehavior* b);
void exitRunning(Record& r, KxBehavior* b);

// --- MainState's actions
void relayToCord(Record& r, KxBehavior* b);
void pushWithoutPress(Record& r, KxBehavior* b);
void keepCord(Record& r, KxBehavior* b);
void forgetCord(Record& r, KxBehavior* b);
void go(Record& r, KxBehavior* b);
void reset(Record& r, KxBehavior* b);

}  // namespace pogo
