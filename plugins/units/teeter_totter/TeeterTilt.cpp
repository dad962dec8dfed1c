// The teeter-totter's tilt: contacts, step-ons and rope pulls become torques on the board;
// a torque towards the other side flips the board, or hands the decision to the ropes and
// their far units, which answer with switch events; each poll moves a tilting board.
#include <cmath>
#include <initializer_list>
#include <new>
#include <string>
#include <strings.h>

#include "TeeterRecord.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSound.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"

namespace teeter {

namespace {
using namespace kx;

constexpr float kBoardSpeed = 150.0f;           // degrees per second
constexpr float kSwingRadians = 0.942f;         // a rope node's swing in a flip, predicted
constexpr float kFaceAlignment = 0.99f;         // |n . up| a contact needs
constexpr float kContactAbovePivot = 5.0f;      // along up
constexpr float kBounceHeightSq = 2800.0f;      // squared height from the unit's origin
constexpr float kStepOnScale = 300.0f;
constexpr float kPullTorque = 800.0f;
constexpr float kLaunchFactor = 1.2f;
constexpr float kPropelFactor = 360.0f;
constexpr int kSettlingPolls = 2;               // running polls before anything counts
constexpr int kSwitchesPerPoll = 2;
constexpr float kZeroLength = 0.000001f;
// The camera action that goes with every launch of a rider.
constexpr int kLaunchCameraAction = 40;
constexpr int kLaunchCameraType = 0;
constexpr float kLaunchCameraSeconds = 1.2f;

// One teeter takes the contacts and step-ons of a poll: the first that accepts one.
struct ContactClaim {
    bool taken = false;
    std::string owner;
};
ContactClaim contactClaim;

// The claim answers for this teeter: free (and then named for it), or already its own.
bool claimFor(KxActor* self) {
    if (!contactClaim.taken) {
        contactClaim.owner = self->GetInstanceName();
        return true;
    }
    return contactClaim.owner == self->GetInstanceName();
}

// The crew test of the contact path, without regard to case.
bool isCrewTypeNoCase(const KxActor* a) { return a && strncasecmp(a->GetTypeName(), "R44", 3) == 0; }

NiPoint3 worldX(const KxActor* self) { return self->GetWorldRotate() * NiPoint3::UNIT_X; }
NiPoint3 boardUp(const Record& r) { return r.topNode->GetWorldRotate() * NiPoint3::UNIT_Z; }
NiPoint3 pivotOf(const Record& r) { return r.topNode->GetWorldTranslate(); }

NiPoint3 unitOrZero(const NiPoint3& v) { return v.Length() <= kZeroLength ? NiPoint3::ZERO : v.UnitVector(); }

NiPoint3 sumTorques(const Record& r) {
    NiPoint3 sum;
    for (const auto* list : {&r.torquesNeg, &r.torquesPos})
        for (const TorqueEntry& t : *list) sum += t.torque;
    return sum;
}

void append(Record& r, KxActor* self, KxActor* actor, const NiPoint3& torque) {
    (torque * worldX(self) <= 0.0f ? r.torquesNeg : r.torquesPos).push_back({actor, torque});
}

void playSound(Record& r) {
    if (r.teeterSound && !Sound_IsPlaying(r.teeterSound)) r.teeterSound->Play();
}

void sendSwitch(KxActor* self, bool on, std::initializer_list<KxActor*> receivers) {
    KxEvent* e = nullptr;
    for (KxActor* to : receivers) {
        if (!to) continue;
        if (!e && !(e = new (std::nothrow) KxLogicalEvent(self, on, EV_SWITCH))) return;
        KxEventManager::SendEvent(to, e);
    }
}

void sendHit(KxActor* to, KxActor* self, const NiPoint3& point, EventEnum code) {
    if (!to) return;
    if (KxEvent* e = new (std::nothrow) KxHitEvent(self, point, nullptr, code)) KxEventManager::SendEvent(to, e);
}

// The rider is thrown along the board's up axis, and what landed on the rising side is
// propelled the same way, harder.
void launchAndPropel(Record& r, KxActor* self, float size, const NiPoint3& cause) {
    const NiPoint3 launch = boardUp(r) * kLaunchFactor * size;
    if (r.rider) {
        sendHit(r.rider, self, launch, EV_ACTIVATE);
        KxIcam::AddAction(self, kLaunchCameraAction, NiPoint3::ZERO, kLaunchCameraType, kLaunchCameraSeconds);
        r.rider = nullptr;
    }
    for (const TorqueEntry& t : cause * worldX(self) <= 0.0f ? r.torquesPos : r.torquesNeg)
        if (t.actor) sendHit(t.actor, self, launch * kPropelFactor, EV_PROPEL);
}

// Tells a rope where our end of it will be once the board has turned by the swing (side c).
void sendSwingPull(Record& r, KxActor* self, KxActor* rope, int c) {
    if (!rope || !self->space) return;
    std::string name, nodeName;
    if (!rope->GetAttribute(units::kRopeFirstKey, name)) return;
    if (self->space->GetActorByInstanceName(name.c_str()) != self) {
        if (!rope->GetAttribute(units::kRopeLastKey, name)) return;
        if (self->space->GetActorByInstanceName(name.c_str()) != self) return;
        if (!rope->GetAttribute(units::kRopeLastNodeKey, nodeName)) return;
    } else if (!rope->GetAttribute(units::kRopeFirstNodeKey, nodeName)) {
        return;
    }
    NiAVObject* end = self->GetObjectByName(nodeName.c_str());
    if (!end) return;
    const NiMatrix3 swing(3, static_cast<float>(c) * -kSwingRadians);
    const NiMatrix3& board = r.topNode->GetWorldRotate();
    const NiPoint3 pivot = pivotOf(r);
    const NiPoint3 predicted = pivot + board * (swing * (board.Transpose() * (end->GetWorldTranslate() - pivot)));
    sendHit(rope, self, predicted, EV_ROPE_PULL);
}

// A new torque: kept on its side; when it asks for the other side the board flips, or, with
// a rope, the ropes and their far units are asked first.
void flipStep(Record& r, KxActor* self, KxActor* actor, const NiPoint3& torque) {
    const float side = torque * worldX(self);
    append(r, self, actor, torque);
    r.wantDir = side <= 0.0f ? -1.0f : 1.0f;
    const int c = threeWayCompare(r.wantDir * kRestAngle, r.angle);
    r.lastSide = c;
    if (c != 0 && static_cast<float>(c) * r.motionDir < 0.0f) {
        if (!r.ropes[0].rope) {
            r.motionDir = r.wantDir;
            r.tilting = true;
            playSound(r);
        } else {
            r.ropePending = true;
        }
        for (const RopeSlot& slot : r.ropes) sendSwingPull(r, self, slot.rope, c);
        if (r.tilting) launchAndPropel(r, self, torque.Length(), torque);
    }
    contactClaim.taken = true;
    r.touchedThisPoll = true;
}
}  // namespace

// ---------------------------------------------------------------- shared
void setTiltRotation(NiAVObject* node, float degrees) {
    if (!node) return;
    node->SetRotate(NiMatrix3(3, -(degrees * NI_PI / 180.0f)));
    node->Update();
}

int threeWayCompare(float x, float y) {
    if (x > y) return 1;
    if (x == y) return 0;
    return -1;  // below, or unordered
}

void clearContactClaim() {
    contactClaim.taken = false;
    contactClaim.owner.clear();
}

// ---------------------------------------------------------------- contacts
bool contactGuard(Record& r, B* b, int code) {
    if (code != EV_CONTACT) return true;
    KxActor* self = b->getActor();
    const auto* e = KxEventCast<KxContactEvent>(b->getEvent());
    if (!self || !e || !r.topNode || r.pollsRunning < kSettlingPolls) return false;
    KxActor* toucher = e->GetActor();
    if (r.rider && toucher == r.rider) return false;
    const NiPoint3 up = boardUp(r);
    const NiPoint3& p = e->GetPoint();
    if (std::fabs(e->GetNormal() * up) < kFaceAlignment) return false;
    if ((p - pivotOf(r)) * up < kContactAbovePivot) return false;
    // A body striking high above or below the unit's origin bounces off, whichever teeter
    // takes the contact.
    KxDynBody* body = toucher ? toucher->GetDynBody(false) : nullptr;
    const float height = p.z - self->GetWorldTranslate().z;
    if (body && !isCrewTypeNoCase(toucher) && height * height > kBounceHeightSq) {
        const NiPoint3 dir = body->impactVelocity.UnitVector();
        const NiPoint3 vertical = NiPoint3::UNIT_Z * (up * NiPoint3::UNIT_Z);
        const NiPoint3 mirror = vertical - (up - vertical);  // up with its level part reversed
        body->SetVelocity((dir - mirror * (2.0f * (dir * mirror))) * body->bodyVelocity.Length());
    }
    return claimFor(self);
}

void contactAction(Record& r, B* b) {
    KxActor* self = b->getActor();
    const auto* e = KxEventCast<KxContactEvent>(b->getEvent());
    if (!self || !e) return;
    const NiPoint3& n = e->GetNormal();
    if (std::fabs(boardUp(r) * n) <= kFaceAlignment) return;
    const NiPoint3 turn = ((e->GetPoint() - pivotOf(r)).Cross(n)).UnitVector();
    KxActor* toucher = e->GetActor();
    // A touch that names no actor pushes as a body without mass would: size 1, no one to
    // propel.
    float size = 1.0f;
    if (const KxDynBody* body = toucher ? toucher->GetDynBody(false) : nullptr) {
        size = isCrewTypeNoCase(toucher) ? (body->impactVelocity * body->bodyMass).Length()
                                         : std::fabs(n * body->impactVelocity) * body->bodyMass;
    } else if (isCrewTypeNoCase(toucher)) {
        float momentum = 0.0f;
        if (toucher->GetAttribute("Momentum", momentum) && momentum != 0.0f) size = momentum;
    }
    flipStep(r, self, toucher, turn * size);
}

// ---------------------------------------------------------------- step-ons
bool stepOnGuard(Record& r, B* b, int code) {
    if (code != EV_STEP_ON) return true;
    KxActor* self = b->getActor();
    if (!self || !r.topNode || r.pollsRunning < kSettlingPolls) return false;
    return claimFor(self);
}

// Only the step of the poll (no node) counts; the timer's probe names what it picked.
void stepOnAction(Record& r, B* b) {
    KxActor* self = b->getActor();
    const auto* e = KxEventCast<KxHitEvent>(b->getEvent());
    if (!self || !e || e->GetObject()) return;
    const NiPoint3 torque = ((e->GetPoint() - pivotOf(r)).Cross(NiPoint3(0.0f, 0.0f, -1.0f))) * kStepOnScale;
    flipStep(r, self, e->GetActor(), torque);
}

// ---------------------------------------------------------------- rope pulls
// A pull is a hit event from a rope; a partner's logical 37 carries no direction and is
// not taken.
bool pullGuard(Record& r, B* b, int code) {
    if (code != EV_ROPE_PULL) return true;
    KxActor* self = b->getActor();
    if (!self || !KxEventCast<KxHitEvent>(b->getEvent())) return false;
    if (!r.topNode || !r.ropeConn1Node || !r.ropeConn2Node || r.pollsRunning < kSettlingPolls) return false;
    if (++r.pullCount == 2) {
        sendSwitch(self, false, {r.ropes[0].partnerActor});
        sendSwitch(self, false, {r.ropes[1].partnerActor});
    }
    return !r.pulledThisPoll;
}

void pullAction(Record& r, B* b) {
    KxActor* self = b->getActor();
    const auto* e = KxEventCast<KxHitEvent>(b->getEvent());
    if (!self || !e) return;
    const bool fromSlot0 = e->GetActor() && e->GetActor() == r.ropes[0].rope;
    KxActor* otherRope = fromSlot0 ? r.ropes[1].rope : r.ropes[0].rope;
    KxActor* answer = fromSlot0 ? r.ropes[0].partnerActor : r.ropes[1].partnerActor;
    const NiPoint3 c1 = r.ropeConn1Node->GetWorldTranslate(), c2 = r.ropeConn2Node->GetWorldTranslate();
    const NiPoint3 arm = unitOrZero(e->GetObject() == r.ropeConn1Node ? c1 - c2 : c2 - c1);
    const NiPoint3 turn = unitOrZero(arm.Cross(unitOrZero(e->GetPoint())));
    r.wantDir = turn * worldX(self) <= 0.0f ? -1.0f : 1.0f;
    const int c = threeWayCompare(r.wantDir * kRestAngle, r.angle);
    r.lastSide = c;
    if (c == 0) {
        sendSwitch(self, false, {answer});  // it rests on that side already
    } else if (otherRope && static_cast<float>(c) * r.motionDir < 0.0f) {
        r.ropePending = true;  // the other rope's far unit decides
        sendSwingPull(r, self, otherRope, c);
    } else {
        r.motionDir = r.wantDir;
        sendSwitch(self, true, {answer});
        r.tilting = true;
        const NiPoint3 torque = worldX(self) * (r.wantDir > 0.0f ? kPullTorque : -kPullTorque);
        append(r, self, nullptr, torque);
        launchAndPropel(r, self, torque.Length(), torque);
        playSound(r);
    }
    r.pulledThisPoll = true;
}

// ---------------------------------------------------------------- switches
bool switchGuard(Record& r, B*, int code) {
    if (code != EV_SWITCH) return true;
    if (!r.topNode || r.switchCount >= kSwitchesPerPoll) return false;
    return r.touchedThisPoll || r.pulledThisPoll;
}

// The answers of the ropes and rope partners to a flip we asked about, by the table of
// who holds ropes and how many said yes.
void switchAction(Record& r, B* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    const auto* e = KxEventCast<KxLogicalEvent>(b->getEvent());
    const bool on = e && e->GetFlag();
    KxActor* sender = units::eventActor(b->getEvent());
    ++r.switchCount;
    if (on) ++r.switchOnCount;
    const bool touched = r.touchedThisPoll;
    KxActor* p0 = r.ropes[0].partnerActor;
    KxActor* p1 = r.ropes[1].partnerActor;
    KxActor* otherPartner = p0 != sender ? p0 : p1;
    const int yes = r.switchOnCount, seen = r.switchCount;
    auto start = [&] {
        r.tilting = true;
        r.motionDir = r.wantDir;
    };
    if (touched && p1 && yes >= 2) {
        sendSwitch(self, true, {p0, p1});
        start();
    } else if (touched && p1 && seen == 2) {
        sendSwitch(self, false, {p0, p1});
    } else if (touched && p0 && !p1 && yes == 1) {
        sendSwitch(self, true, {sender});
        start();
    } else if (touched && p0 && !p1) {
        sendSwitch(self, false, {sender});
    } else if (!touched && p1 && yes == 1) {
        sendSwitch(self, true, {otherPartner});
        start();
    } else if (!touched && p1) {
        sendSwitch(self, false, {otherPartner});
    }
    if (!r.tilting) return;
    playSound(r);
    r.ropePending = false;
    const NiPoint3 sum = sumTorques(r);
    r.wantDir = sum * worldX(self) <= 0.0f ? -1.0f : 1.0f;
    launchAndPropel(r, self, sum.Length(), sum);
}

// ---------------------------------------------------------------- the running poll
void tiltStep(Record& r, B* b) {
    ++r.pollsRunning;
    r.pulledThisPoll = r.touchedThisPoll = false;
    clearContactClaim();
    r.pullCount = r.switchCount = r.switchOnCount = 0;
    KxActor* self = b->getActor();
    if (!self || !self->space) return;
    if (r.tilting && r.topNode) {
        const float step = self->space->frameTime * r.motionDir * kBoardSpeed;
        if (r.motionDir > 0.0f && r.angle < kRestAngle) {
            r.angle += step;
            if (r.angle > kRestAngle) {
                r.angle = kRestAngle;
                r.tilting = false;
            }
        } else if (r.motionDir < 0.0f && r.angle > -kRestAngle) {
            r.angle += step;
            if (r.angle < -kRestAngle) {
                r.angle = -kRestAngle;
                r.tilting = false;
            }
        }
        // A board standing at the end it moves to stays tilting until a later flip.
        setTiltRotation(r.topNode, r.angle);
    }
    if (!r.ropePending) emptyTorqueLists(r);
}

}  // namespace teeter
