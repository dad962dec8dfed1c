// The teeter-totter's set-up, seats, ropes, relay, orientation, Go, Reset and removal.
#include <cstring>
#include <new>
#include <string>

#include "TeeterRecord.h"
#include "gadgetcore/KxCompoundLogic.h"
#include "gadgetcore/KxRopeLogic.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSound.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"

namespace teeter {

namespace {
using namespace kx;

constexpr const char* kSoundName = "w7027";
constexpr const char* kSoundFile = "audio/w7027.kxs";
constexpr const char* kOrientation = "Orientation";
constexpr const char* kPos = "pos";
constexpr const char* kNeg = "neg";
constexpr const char* kOrientationChoices = "pos,neg";
// The board's rest rotations set by "Orientation" (the tilt step builds its own from degrees).
constexpr float kOrientationRadians = 0.471f;
constexpr const char* kRopeEnds = "RopeConn1,RopeConn2";

// Whole codes a seat takes besides the crew (tested after the crew prefix, in this order).
constexpr const char* kSeatUnitTypes[] = {"W7124", "W7196", "W7148", "W7123", "W7199", "W7194"};

bool isSeatType(const KxActor* a) {
    if (!a) return false;
    if (units::isCrewMember(a)) return true;
    for (const char* type : kSeatUnitTypes)
        if (std::strcmp(a->GetTypeName(), type) == 0) return true;
    return false;
}

NiAVObject* node(KxActor* self, const char* name) { return self ? self->GetObjectByName(name) : nullptr; }

void setSeatTypes(KxActor* self, const char* list) {
    if (self) self->SetAttribute(KxCompoundLogic::COMPOUND_NAME, list, true);
}

// The rider moves to the seat with its local pose kept, as it sat on the other one.
void putOnSeat(KxActor* self, KxActor* rider, NiAVObject* seat, bool attach) {
    const NiPoint3 translate = rider->GetTranslate();
    const NiMatrix3 rotate = rider->GetRotate();  // its identity mark travels with it
    if (attach)
        if (NiNode* seatNode = NiDynamicCast<NiNode>(seat)) self->AttachActor(rider, seatNode, true);
    rider->SetTranslate(translate);
    rider->SetRotate(rotate);
    rider->Update();
}

// A 3D source under the actor; silent while its file is missing.
NiA3dSource* attachSound(KxActor* self) {
    NiA3dSource* source = new (std::nothrow) NiA3dSource();
    if (!source) return nullptr;
    source->SetName(kSoundName);
    source->SetFilename(kSoundFile, false);
    source->Load();
    source->looping = 0;
    Sound_Attach(self, source);
    return source;
}

int slotOf(const Record& r, const KxActor* rope) {
    if (!rope) return -1;
    for (int i = 0; i < 2; ++i)
        if (r.ropes[i].rope == rope) return i;
    return -1;
}
}  // namespace

// ---------------------------------------------------------------- shared
NiAVObject* lowerSeat(const Record& r) {
    if (!r.seatNode1 || !r.seatNode2) return nullptr;
    const float below = (r.seatNode1->GetWorldTranslate() - r.seatNode2->GetWorldTranslate()) * NiPoint3::UNIT_Z;
    return below < 0.0f ? r.seatNode1 : r.seatNode2;
}

void forgetRopeSlot(Record& r, int slot) {
    if (slot == 0 && r.ropes[1].rope) {
        r.ropes[0] = r.ropes[1];
        r.ropes[1] = RopeSlot();
        return;
    }
    if (slot == 0 || slot == 1) r.ropes[slot] = RopeSlot();
}

void emptyTorqueLists(Record& r) {
    r.torquesNeg.clear();
    r.torquesPos.clear();
}

// ---------------------------------------------------------------- set-up
void initTeeter(Record& r, B* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    r.teeterSound = attachSound(self);
    r.topNode = node(self, "top");
    r.ropes[0] = RopeSlot();
    r.ropes[1] = RopeSlot();
    r.seatNode1 = node(self, "place_unit_here1");
    r.seatNode2 = node(self, "place_unit_here2");
    // The unit menu's attribute button turns it.
    self->AddUIAttribute(kOrientation, kOrientationChoices);
    if (!self->HasAttribute(kOrientation)) self->SetAttribute(kOrientation, kPos, true);
    r.rider = nullptr;
    r.ropeConn1Node = node(self, "RopeConn1");
    r.ropeConn2Node = node(self, "RopeConn2");
    self->unitFlag = 1;
    r.running = false;
    if (r.ropeConn1Node && r.ropeConn2Node) units::declareRoles(self, {{KxRopeLogic::END_NAME, kRopeEnds}});
}

void placedEntry(Record& r, B* b) {
    setSeatTypes(b->getActor(), kSeatTypesFull);
    r.rider = nullptr;
    r.touchedThisPoll = r.pulledThisPoll = r.tilting = r.ropePending = false;
    r.angle = kRestAngle;
    r.motionDir = 1.0f;
    r.switchCount = r.switchOnCount = r.pullCount = r.pollsRunning = 0;
}

// ---------------------------------------------------------------- seats
bool seatGuard(Record& r, B* b, int code) {
    if (code != EV_COMPOUND_ATTACH) return true;
    return r.seatNode1 && r.seatNode2 && isSeatType(units::eventActor(b->getEvent()));
}

void boardAction(Record& r, B* b) {
    KxActor* self = b->getActor();
    NiAVObject* seat = lowerSeat(r);
    r.rider = units::eventActor(b->getEvent());
    if (self && r.rider)
        if (KxEvent* e = new (std::nothrow) KxHitEvent(self, units::seatFacing(self), seat, EV_BOARD))
            KxEventManager::SendEvent(r.rider, e);
    setSeatTypes(self, kSeatTaken);
}

bool unseatGuard(Record&, B* b, int code) {
    if (code != EV_COMPOUND_DETACH) return true;
    return isSeatType(units::eventActor(b->getEvent()));
}

// The rider stays named until the next set-up, a launch or its removal.
void dismountAction(Record& r, B* b) {
    setSeatTypes(b->getActor(), kSeatTypesAfterDismount);
    units::sendActorEvent(r.rider, b->getActor(), EV_DISMOUNT);
}

// On every poll a resting board keeps its rider on the lower seat; the tilt step runs only
// while the unit runs.
bool keepSeat(Record& r, B* b, int code) {
    if (code != EV_TICK) return true;
    KxActor* self = b->getActor();
    if (self && r.topNode && r.rider && r.seatNode1 && r.seatNode2 && !r.tilting) {
        const NiPoint3 d1 = r.seatNode1->GetWorldTranslate() - self->GetWorldTranslate();
        const NiPoint3 d2 = r.seatNode2->GetWorldTranslate() - self->GetWorldTranslate();
        const float a1 = d1 * NiPoint3::UNIT_Z, a2 = d2 * NiPoint3::UNIT_Z;
        if (a2 > a1) putOnSeat(self, r.rider, r.seatNode1, d1.SqrLength() > d2.SqrLength());
        else putOnSeat(self, r.rider, r.seatNode2, d1.SqrLength() <= d2.SqrLength());
    }
    return r.running;
}

// ---------------------------------------------------------------- orientation
bool orientationGuard(Record& r, B* b, int code) {
    if (code != EV_ATTRIBUTE_CHANGED) return true;
    return r.topNode && !r.tilting && std::strcmp(units::changedAttributeName(b), kOrientation) == 0;
}

// The board turns to the side the attribute names, the rider follows to the lower seat, and
// the ropes are detached and laid again around the turned board.
void orientationAction(Record& r, B* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    std::string value;
    if (self->GetAttribute(kOrientation, value)) {
        if (value == kPos) {
            r.topNode->SetRotate(NiMatrix3(3, -kOrientationRadians));
            r.angle = kRestAngle;
            r.motionDir = 1.0f;
        } else if (value == kNeg) {
            r.topNode->SetRotate(NiMatrix3(3, kOrientationRadians));
            r.angle = -kRestAngle;
            r.motionDir = -1.0f;
        }
    }
    r.topNode->Update();
    if (r.rider && r.seatNode1 && r.seatNode2) putOnSeat(self, r.rider, lowerSeat(r), true);
    for (EventEnum code : {EV_CONN_END_MOVED, EV_CONN_END_PLACED})
        for (const RopeSlot& slot : r.ropes) units::sendActorEvent(slot.rope, self, code);
}

// ---------------------------------------------------------------- ropes
void relayToRopes(Record& r, B* b) {
    if (KxEvent* e = b->getEvent()) units::connectionRelay(b->getActor(), e->GetCode(), {r.ropes[0].rope, r.ropes[1].rope});
}

// Keeps the rope and finds the unit at its other end; a rope that cannot be resolved ends
// the teeter's part in the run (the transition to DormantState).
bool ropeGuard(Record& r, B* b, int code) {
    if (code != EV_ROPE_ATTACHED) return true;
    KxActor* self = b->getActor();
    KxActor* rope = units::eventActor(b->getEvent());
    // A rope we hold already keeps its slot: held twice, it would outlive its own goodbye.
    int slot = slotOf(r, rope);
    const bool again = slot >= 0;
    if (!again) {
        slot = r.ropes[0].rope ? 1 : 0;
        r.ropes[slot].rope = rope;
    }
    if (!self || !self->space || !rope) return true;
    std::string firstName, firstNode, lastName, lastNode;
    if (!rope->GetAttribute(units::kRopeFirstKey, firstName)) return true;
    KxActor* first = self->space->GetActorByInstanceName(firstName.c_str());
    if (!first || !rope->GetAttribute(units::kRopeFirstNodeKey, firstNode)) return true;
    NiAVObject* firstEnd = first->GetObjectByName(firstNode.c_str());
    if (!firstEnd || !rope->GetAttribute(units::kRopeLastKey, lastName)) return true;
    KxActor* last = self->space->GetActorByInstanceName(lastName.c_str());
    if (!last || !rope->GetAttribute(units::kRopeLastNodeKey, lastNode)) return true;
    NiAVObject* lastEnd = last->GetObjectByName(lastNode.c_str());
    if (!lastEnd) return true;
    RopeSlot& partner = r.ropes[again ? slot : (r.ropes[0].partnerActor ? 1 : 0)];
    if (first != self) {
        partner.partnerActor = first;
        partner.partnerNode = firstEnd;
        partner.ownEndNode = lastEnd;
    } else {
        partner.partnerActor = last;
        partner.partnerNode = lastEnd;
        partner.ownEndNode = firstEnd;
    }
    return false;
}

void forgetRope(Record& r, B* b) { forgetRopeSlot(r, slotOf(r, units::eventActor(b->getEvent()))); }

// ---------------------------------------------------------------- removal
bool removalGuard(Record& r, B* b, int code) {
    if (code != EV_ACTOR_REMOVED) return true;
    KxActor* self = b->getActor();
    KxActor* gone = units::eventActor(b->getEvent());
    if (!gone) return false;
    if (const int slot = slotOf(r, gone); slot >= 0) forgetRopeSlot(r, slot);
    else if (gone == r.rider) r.rider = nullptr;
    // Nothing may be sent to an actor that is gone: a partner takes its slot with it (its
    // rope goes too), and a torque keeps its size but no longer names its actor.
    for (int slot = 1; slot >= 0; --slot)
        if (r.ropes[slot].partnerActor == gone) forgetRopeSlot(r, slot);
    for (auto* list : {&r.torquesNeg, &r.torquesPos})
        for (TorqueEntry& t : *list)
            if (t.actor == gone) t.actor = nullptr;
    if (gone != self) return false;
    r.ropes[0] = RopeSlot();
    r.ropes[1] = RopeSlot();
    emptyTorqueLists(r);
    return true;
}

// ---------------------------------------------------------------- Go and Reset
void go(Record& r, B*) { r.running = true; }

void resetAction(Record& r, B* b) {
    KxActor* self = b->getActor();
    if (r.rider && self) self->DetachActor(r.rider);
    r.rider = nullptr;
    if (r.teeterSound) r.teeterSound->Stop();
    r.running = r.tilting = r.touchedThisPoll = r.pulledThisPoll = false;
    r.angle = kRestAngle;
    r.switchCount = r.switchOnCount = r.pullCount = r.pollsRunning = 0;
    r.motionDir = 1.0f;
    clearContactClaim();
}

}  // namespace teeter
