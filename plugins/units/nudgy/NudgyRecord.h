#pragma once
// The nudgy's record and node code: set-up, seat, plunger presses, states, explosion and
// blast in NudgyNodes.cpp; the rolling (settling on the ground, the ahead probe and the
// collision test) in NudgyRolling.cpp. The layout is in NudgyMachine.cpp.
#include <array>
#include <memory>

#include "frame/Frame.h"
#include "ni/NiAVObject.h"
#include "ni/NiPick.h"
#include "ni/NiPoint3.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxSkill.h"

namespace nudgy {

using TireNodes = std::array<NiAVObject*, 4>;

struct NudgyRecord {
    NiPointer<KxSkill> explosionSkill;
    NiPointer<KxSkill> lightSkill;
    NiPointer<KxSkill> neutralSkill;
    NiAVObject* translationNode = nullptr;
    NiAVObject* plungerNode = nullptr;
    NiPointer<KxSkill> plungerSkill;
    NiPointer<KxSkill> rollingSkill;
    NiAVObject* seatNode = nullptr;
    KxCollSphere* plungerSphere = nullptr;  // the actor's
    KxState* stateHistory = nullptr;
    bool running = false;
    std::unique_ptr<NiPick> groundPick;
    // Counted, so that a rider removed before its 24 arrives leaves no dangling pointer; it
    // is only ever sent to while it is still in a space.
    NiPointer<KxActor> rider;
    std::unique_ptr<TireNodes> tireNodes;  // "Tire1" to "Tire4"; a slot is null when missing

    NudgyRecord() = default;
    NudgyRecord(const NudgyRecord&) = delete;
    NudgyRecord& operator=(const NudgyRecord&) = delete;
    // The skills go in this order; the picker and the tyre array go with the record on every
    // path, not only on the own removal.
    ~NudgyRecord() {
        rollingSkill = nullptr;
        plungerSkill = nullptr;
        neutralSkill = nullptr;
        lightSkill = nullptr;
        explosionSkill = nullptr;
    }
};

using Record = NudgyRecord;
using B = KxBehavior;

// ---------------------------------------------------------------- shared by both files
// An object's world axis: its world rotation applied to the unit axis (the axis itself when
// that rotation carries the identity mark).
NiPoint3 worldAxis(const NiAVObject* o, const NiPoint3& axis);
// v over its length; zero for the zero vector.
NiPoint3 unitOf(const NiPoint3& v);
// The rider while it is still in a space; null otherwise.
KxActor* presentRider(const Record& r);

// ---------------------------------------------------------------- NudgyNodes.cpp
void initNudgy(Record& r, B* b);
bool seatGuard(Record& r, B* b, int code);
void boardAction(Record& r, B* b);
bool unseatGuard(Record& r, B* b, int code);
void dismountAction(Record& r, B* b);
void go(Record& r, B* b);
void resetAction(Record& r, B* b);
bool removalGuard(Record& r, B* b, int code);
void removalAction(Record& r, B* b);
bool riderRemovedGuard(Record& r, B* b, int code);
void forgetRider(Record& r, B* b);

bool sphereTest(Record& r, B* b, int code);
void spherePush(Record& r, B* b);
bool contactTest(Record& r, B* b, int code);
void contactPush(Record& r, B* b);
bool stepOnTest(Record& r, B* b, int code);

bool riderExplodes(Record& r, B* b, int code);
bool explosionEnded(Record& r, B* b, int code);
void explosionBlast(Record& r, B* b);
void moveAway(Record& r, B* b);

void enterNeutral(Record& r, B* b);
void exitNeutral(Record& r, B* b);
void enterPlungerIn(Record& r, B* b);
void exitPlungerIn(Record& r, B* b);
void enterRolling(Record& r, B* b);
void exitRolling(Record& r, B* b);
void enterExploding(Record& r, B* b);
void exitExploding(Record& r, B* b);
void enterExploded(Record& r, B* b);
void exitExploded(Record& r, B* b);

// ---------------------------------------------------------------- NudgyRolling.cpp
// The first pick result on geometry of an actor other than actor, with no hidden or marker
// node between; null when there is none (or no picker). Valid until the picker's next pick.
const NiPick::Record* pickIgnoringMarkers(NiPick* pick, KxActor* actor, const NiPoint3& origin,
                                          const NiPoint3& direction);
// Turns the actor onto the plane under tyres 1, 3 and 4 and puts tyre 1 one radius above its
// ground point; leaves the pose when a tyre finds no ground (or is missing).
void settleOnGround(NiPick* pick, KxActor* actor, const TireNodes* tires, float radius34, float radius12);
bool isPlaceableType(const KxActor* actor);
bool groundProbe(Record& r, B* b, int code);
bool collisionTest(Record& r, B* b, int code);

}  // namespace nudgy
