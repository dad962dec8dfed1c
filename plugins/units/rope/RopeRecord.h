#pragma once
// The rope's record and node code (RopeNodes.cpp); the layout is in RopeMachine.cpp. Tests
// read the record through the machine's record map.
#include "frame/Frame.h"
#include "gadgetcore/KxRopeLogic.h"
#include "ni/NiPoint3.h"
#include "stagecore/KxActor.h"

namespace rope {

struct RopeRecord {
    // The units in course order: actor 0 the first end, the through points, the last end.
    KxRopeLogic ropeLogic;
    // Set by each pull just before use, never read after it: plain.
    KxActor* pullingEnd = nullptr;
    KxActor* pulledEnd = nullptr;
    KxState* stateHistory = nullptr;
    NiPoint3 pullVector;
    bool slackShown = false;
    float spanLength0 = 0.0f;  // rest length of the first span
    float spanLength1 = 0.0f;  // of the last span; the first again without through points
    float pullLength = 0.0f;
    // The units have been told of the rope (35) and not yet of its going (36): every path
    // that ends or breaks the rope tells each of them once, and a Reset that mends a cut
    // rope tells them again.
    bool unitsTold = false;
};

using Record = RopeRecord;
using B = KxBehavior;

// --- record set-up and state entry
void initRope(Record& r, B* b);
void showRope(Record& r, B* b);
void enterDetached(Record& r, B* b);

// --- UnconnectedState
bool attachUnits(Record& r, B* b, int code);

// --- AttachedState
bool fromHeldUnit(Record& r, B* b, int code);
void slackOrTaut(Record& r, B* b);
bool isHitPull(Record& r, B* b, int code);
void passPull(Record& r, B* b);

// --- DetachedState
bool relayTest(Record& r, B* b, int code);
void measureSpans(Record& r, B* b);
bool unitsValid(Record& r, B* b, int code);
void followUnits(Record& r, B* b);

// --- MainState
void shutdown(Record& r, B* b);
bool turnCheck(Record& r, B* b, int code);
void deleteTurned(Record& r, B* b);
bool cutTest(Record& r, B* b, int code);
void breakCut(Record& r, B* b);
void measureIfComplete(Record& r, B* b);
bool isComplete(Record& r, B* b, int code);
void rebuild(Record& r, B* b);
bool heldOrSelfRemoved(Record& r, B* b, int code);
void removal(Record& r, B* b);

}  // namespace rope
