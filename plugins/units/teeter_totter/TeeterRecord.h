#pragma once
// The teeter-totter's record and node code: set-up, seats, ropes, relay, orientation, Go,
// Reset and removal in TeeterNodes.cpp; the tilt (contacts, step-ons, pulls, switches and
// the board's motion) in TeeterTilt.cpp. The layout is in TeeterMachine.cpp.
#include <vector>

#include "frame/Frame.h"
#include "ni/NiA3dSound.h"
#include "ni/NiAVObject.h"
#include "ni/NiPoint3.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"

namespace teeter {

// A torque that a contact, step-on or pull put on the board during the current poll.
struct TorqueEntry {
    NiPointer<KxActor> actor;  // the body or crew member; null for a rope pull
    NiPoint3 torque;
};

// One rope slot: the rope, the unit at its other end with that unit's node, and our own
// node the rope is tied to.
struct RopeSlot {
    // Counted: a rope or partner that goes without telling us must not leave a dangling
    // pointer behind.
    NiPointer<KxActor> rope;
    NiPointer<KxActor> partnerActor;
    NiAVObject* partnerNode = nullptr;
    NiAVObject* ownEndNode = nullptr;
};

struct TeeterRecord {
    NiPointer<NiA3dSource> teeterSound;
    std::vector<TorqueEntry> torquesNeg, torquesPos;
    int lastSide = 0;
    bool pulledThisPoll = false;
    RopeSlot ropes[2];
    KxState* stateHistory = nullptr;
    NiPointer<NiAVObject> topNode;
    NiPointer<KxActor> rider;
    NiAVObject* seatNode1 = nullptr;
    NiAVObject* seatNode2 = nullptr;
    bool touchedThisPoll = false;
    NiAVObject* ropeConn1Node = nullptr;
    NiAVObject* ropeConn2Node = nullptr;
    bool tilting = false;
    float angle = 27.0f;    // degrees; +27 or -27 at rest
    float motionDir = 1.0f;  // +1 or -1: the board's current or last motion
    int pollsRunning = 0;
    bool running = false;
    int switchCount = 0;
    int pullCount = 0;
    int switchOnCount = 0;
    float wantDir = 1.0f;  // the side the latest torque asks for
    bool ropePending = false;
};

using Record = TeeterRecord;
using B = KxBehavior;

// The accepted-type lists of the seat.
inline constexpr const char* kSeatTypesFull =
    "R4411,R4412,R4413,R4414,R4415,R4416,R4420,W7124,W7123,W7148,W7196,W7194";
inline constexpr const char* kSeatTypesAfterDismount = "R4411,R4412,R4413,R4414,R4415,R4416,R4420,W7124,W7123,W7148,W7196";
inline constexpr const char* kSeatTaken = "";
inline constexpr float kRestAngle = 27.0f;  // degrees

// ---------------------------------------------------------------- shared by both files
// The board's local rotation for an angle in degrees (the engine's X rotation by minus the
// angle in radians), then the board is updated.
void setTiltRotation(NiAVObject* node, float degrees);
// -1 when x < y or unordered, +1 when x > y, 0 when equal.
int threeWayCompare(float x, float y);
// The lower of the two seat nodes (seat 2 when level); null without both.
NiAVObject* lowerSeat(const Record& r);
// Forgets the rope (and its partner) of that slot; slot 1 moves down when slot 0 empties.
void forgetRopeSlot(Record& r, int slot);
void emptyTorqueLists(Record& r);
// The contact claim shared by every teeter of the plug-in: cleared by every running poll
// and every Reset.
void clearContactClaim();

// ---------------------------------------------------------------- TeeterNodes.cpp
void initTeeter(Record& r, B* b);
void placedEntry(Record& r, B* b);
bool seatGuard(Record& r, B* b, int code);
void boardAction(Record& r, B* b);
bool unseatGuard(Record& r, B* b, int code);
void dismountAction(Record& r, B* b);
bool keepSeat(Record& r, B* b, int code);
bool orientationGuard(Record& r, B* b, int code);
void orientationAction(Record& r, B* b);
void relayToRopes(Record& r, B* b);
bool ropeGuard(Record& r, B* b, int code);
void forgetRope(Record& r, B* b);
bool removalGuard(Record& r, B* b, int code);
void go(Record& r, B* b);
void resetAction(Record& r, B* b);

// ---------------------------------------------------------------- TeeterTilt.cpp
bool contactGuard(Record& r, B* b, int code);
void contactAction(Record& r, B* b);
bool stepOnGuard(Record& r, B* b, int code);
void stepOnAction(Record& r, B* b);
bool pullGuard(Record& r, B* b, int code);
void pullAction(Record& r, B* b);
bool switchGuard(Record& r, B* b, int code);
void switchAction(Record& r, B* b);
void tiltStep(Record& r, B* b);

}  // namespace teeter
