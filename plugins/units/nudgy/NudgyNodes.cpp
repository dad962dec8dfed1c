// The nudgy's set-up, seat, plunger presses, states, explosion and blast.
#include <new>

#include "NudgyRecord.h"
#include "gadgetcore/KxCompoundLogic.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"

namespace nudgy {

namespace {
using namespace kx;

constexpr const char* kSeatTypes = "R4403,R4404,R4405,R4406,R4407,R4408,R4411,R4412,R4413,R4414,R4415,R4416,R4420";
constexpr const char* kSeatTaken = "";
constexpr const char* kTireNames[4] = {"Tire1", "Tire2", "Tire3", "Tire4"};

constexpr float kPlungerSphereRadius = 20.0f;
// A crew member in the sphere must stand still (squared speed), stand this far out along
// the plunger's axis, and face along it at least this closely.
constexpr float kStandingSpeedSq = 5.0f;
constexpr float kSphereDistance = 8.0f;
constexpr float kFacingDot = 0.707f;
// A contact counts this far out along the plunger's axis, from something moving onto it.
constexpr float kContactDistance = 2.0f;
constexpr float kApproachDot = -0.3f;
// The blast: units within 140 are reached, pushed away and a little up.
constexpr float kBlastRadiusSq = 19600.0f;
constexpr float kBlastLift = 30.0f;
constexpr float kBlastLeastLength = 0.000001f;
constexpr float kPutAwayDistance = 100000.0f;
constexpr float kRollingRate = 4.0f;
// The camera follows the rider as it sets off.
constexpr int kRollCameraAction = 30;
constexpr int kRollCameraType = 1;
constexpr float kRollCameraSeconds = 0.0f;

constexpr int kOnce = 4;
constexpr int kHeldOnce = 20;
constexpr int kRolling = 18;

NiAVObject* node(KxActor* self, const char* name) { return self ? self->GetObjectByName(name) : nullptr; }

void setSeatTypes(KxActor* self, const char* list) {
    if (self) self->SetAttribute(KxCompoundLogic::COMPOUND_NAME, list, true);
}

// Adds the skill into an empty field only.
void startSkill(KxActor* self, NiPointer<KxSkill>& field, const char* name, int mode) {
    if (self && !field) field = self->AddSkill(name, mode);
}

// The plunger's axis: the way it sticks out of the cart.
NiPoint3 plungerAxis(const Record& r) { return worldAxis(r.plungerNode, NiPoint3::UNIT_Y); }

// What an actor moves with: its body's velocity at its latest contact, else its node's.
NiPoint3 speedOf(KxActor* a) {
    const KxDynBody* body = a->GetDynBody(false);
    return body ? body->impactVelocity : a->worldVelocity;
}

void push(KxActor* self, KxActor* crew) { units::sendActorEvent(crew, self, EV_PUSH); }

// The sphere test: a crew member on foot, standing still behind the plunger and facing it,
// is pushed (87). Shared by the press and the push alone; the outcome is the same for both.
bool pushBySphere(Record& r, B* b) {
    const auto* e = KxEventCast<KxSphereHitEvent>(b->getEvent());
    KxActor* a = e ? e->GetActor() : nullptr;
    if (!r.running || !a || !r.plungerNode || !units::isCrewMember(a) || a->GetDynBody(false)) return false;
    if (!(a->worldVelocity.SqrLength() < kStandingSpeedSq)) return false;
    const NiPoint3 axis = plungerAxis(r);
    if (!((a->GetWorldTranslate() - r.plungerNode->GetWorldTranslate()) * axis > kSphereDistance)) return false;
    if (!(worldAxis(a, NiPoint3::UNIT_Y) * axis > kFacingDot)) return false;
    push(b->getActor(), a);
    return true;
}

// The contact test. As the press, a body that is not crew presses without a push; as the
// push alone, only a crew member is considered.
bool pressByContact(Record& r, B* b, bool asPress) {
    const auto* e = KxEventCast<KxContactEvent>(b->getEvent());
    if (!r.running || !e || !r.plungerNode || e->GetNode() != r.plungerNode) return false;
    KxActor* a = e->GetActor();
    if (!a) return false;
    const NiPoint3 v = speedOf(a);
    const bool crew = units::isCrewMember(a);
    if (asPress ? (!a->GetDynBody(false) && !crew) : !crew) return false;
    const NiPoint3 axis = plungerAxis(r);
    if (!((e->GetPoint() - r.plungerNode->GetWorldTranslate()) * axis > kContactDistance)) return false;
    if (!(unitOf(v) * axis < kApproachDot)) return false;
    if (crew) {
        if (!(worldAxis(a, NiPoint3::UNIT_Y) * axis > kFacingDot)) return false;
        push(b->getActor(), a);
    }
    return true;
}
}  // namespace

// ---------------------------------------------------------------- shared
NiPoint3 worldAxis(const NiAVObject* o, const NiPoint3& axis) {
    if (!o) return axis;
    const NiMatrix3& rot = o->GetWorldRotate();
    return rot.IsIdentity() ? axis : rot * axis;
}

NiPoint3 unitOf(const NiPoint3& v) { return v == NiPoint3::ZERO ? NiPoint3::ZERO : v.UnitVector(); }

KxActor* presentRider(const Record& r) { return units::presentActor(r.rider); }

// ---------------------------------------------------------------- set-up
void initNudgy(Record& r, B* b) {
    KxActor* self = b->getActor();
    r.running = false;
    if (!self) return;
    r.translationNode = node(self, "Translation node");
    r.plungerNode = node(self, "Plunger1");
    if (r.plungerNode) r.plungerSphere = self->AddCollSphere(r.plungerNode, kPlungerSphereRadius);
    r.tireNodes.reset(new (std::nothrow) TireNodes{});
    if (r.tireNodes)
        for (int i = 0; i < 4; ++i) (*r.tireNodes)[i] = node(self, kTireNames[i]);
    self->unitFlag = 1;
    r.seatNode = node(self, "place_tilt_here");
    if (!r.seatNode)
        if (KxEvent* e = new (std::nothrow) KxEvent(EV_SHUTDOWN)) KxEventManager::SendEvent(self, e);
    setSeatTypes(self, kSeatTypes);
    r.rider = nullptr;
    r.groundPick.reset(units::makeDownPick());
}

// ---------------------------------------------------------------- seat
bool seatGuard(Record&, B* b, int code) {
    if (code != EV_COMPOUND_ATTACH) return true;
    return units::isCrewMember(units::eventActor(b->getEvent()));
}

void boardAction(Record& r, B* b) {
    KxActor* self = b->getActor();
    r.rider = units::eventActor(b->getEvent());
    if (self && presentRider(r) && r.seatNode) {
        self->IgnoreCollWith(r.rider, true);
        if (KxEvent* e = new (std::nothrow) KxHitEvent(self, units::seatFacing(self), r.seatNode, EV_BOARD))
            KxEventManager::SendEvent(r.rider, e);
    }
    setSeatTypes(self, kSeatTaken);
}

bool unseatGuard(Record&, B* b, int code) {
    if (code != EV_COMPOUND_DETACH) return true;
    return units::isCrewMember(units::eventActor(b->getEvent()));
}

void dismountAction(Record& r, B* b) {
    KxActor* self = b->getActor();
    if (KxActor* rider = presentRider(r); rider && self) {
        self->IgnoreCollWith(rider, false);
        units::sendActorEvent(rider, self, EV_DISMOUNT);
    }
    r.rider = nullptr;
    setSeatTypes(self, kSeatTypes);
}

// ---------------------------------------------------------------- Go, Reset, removal
void go(Record& r, B*) { r.running = true; }

// Runs after the left state's exit code, so the "neutral" added here lasts.
void resetAction(Record& r, B* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    self->RemoveAllActivities();
    r.lightSkill = nullptr;
    r.plungerSkill = nullptr;
    r.neutralSkill = nullptr;
    r.neutralSkill = self->AddSkill("neutral", kHeldOnce);
    r.running = false;
    if (KxActor* rider = presentRider(r)) {  // it stays the rider
        self->DetachActor(rider);
        self->IgnoreCollWith(rider, false);
    }
    self->SetSubTreeBVsEnabled(true);
}

bool removalGuard(Record&, B* b, int code) {
    if (code != EV_ACTOR_REMOVED) return true;
    KxActor* gone = units::eventActor(b->getEvent());
    return gone && gone == b->getActor();
}

void removalAction(Record& r, B*) {
    r.groundPick.reset();
    r.tireNodes.reset();
}

bool riderRemovedGuard(Record& r, B* b, int code) {
    if (code != EV_ACTOR_REMOVED) return true;
    return r.rider && units::eventActor(b->getEvent()) == r.rider;
}

void forgetRider(Record& r, B*) { r.rider = nullptr; }

// ---------------------------------------------------------------- presses
bool sphereTest(Record& r, B* b, int code) { return code != EV_SPHERE_HIT || pushBySphere(r, b); }
void spherePush(Record& r, B* b) { pushBySphere(r, b); }
bool contactTest(Record& r, B* b, int code) { return code != EV_CONTACT || pressByContact(r, b, true); }
void contactPush(Record& r, B* b) { pressByContact(r, b, false); }

// Stepping onto the plunger itself, coming down against its axis; no push.
bool stepOnTest(Record& r, B* b, int code) {
    if (code != EV_STEP_ON) return true;
    const auto* e = KxEventCast<KxHitEvent>(b->getEvent());
    if (!r.running || !e || !r.plungerNode) return false;
    NiAVObject* plunger = units::isPlungerNode(e->GetObject());
    if (!plunger || plunger != r.plungerNode) return false;
    return plungerAxis(r) * e->GetPoint() < 0.0f;
}

// ---------------------------------------------------------------- explosion
bool riderExplodes(Record& r, B* b, int code) {
    if (code != EV_EXPLODE) return true;
    return r.rider && units::eventActor(b->getEvent()) == r.rider;
}

bool explosionEnded(Record& r, B* b, int code) {
    if (code != EV_ACTIVITY_DONE) return true;
    const auto* e = KxEventCast<KxActivityEvent>(b->getEvent());
    return e && r.explosionSkill && e->GetActivity() == r.explosionSkill;
}

// Every unit within reach, the nudgy included, is sent 60 with the direction away from the
// blast, lifted a little.
void explosionBlast(Record&, B* b) {
    KxActor* self = b->getActor();
    KxSpace* space = self ? self->space : nullptr;
    if (!space) return;
    const NiPoint3 origin = self->GetWorldTranslate();
    int it = 0;
    while (KxActor* unit = space->GetNextActor(&KxUnit::m_RTTI, it)) {
        const NiPoint3 d = unit->GetWorldTranslate() - origin;
        if (d * d >= kBlastRadiusSq) continue;
        const NiPoint3 lifted = d + NiPoint3::UNIT_Z * kBlastLift;
        const NiPoint3 dir = lifted.Length() > kBlastLeastLength ? lifted.UnitVector() : NiPoint3::ZERO;
        if (KxEvent* e = new (std::nothrow) KxHitEvent(self, dir, nullptr, EV_EXPLODE)) KxEventManager::SendEvent(unit, e);
    }
}

void moveAway(Record&, B* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    self->SetTranslate(NiPoint3::UNIT_X * kPutAwayDistance);
    self->Update();
}

// ---------------------------------------------------------------- states
void enterNeutral(Record&, B* b) {
    if (KxActor* self = b->getActor()) self->SetAppCulled(false);
}

void exitNeutral(Record& r, B* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.neutralSkill = nullptr;
    r.lightSkill = nullptr;
    r.plungerSkill = nullptr;
}

void enterPlungerIn(Record& r, B* b) { startSkill(b->getActor(), r.plungerSkill, "plunger_in", kOnce); }

void exitPlungerIn(Record& r, B* b) {
    if (KxActor* self = b->getActor()) self->RemoveActivity(r.plungerSkill);
    r.plungerSkill = nullptr;
}

void enterRolling(Record& r, B* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    KxActor* rider = presentRider(r);
    if (rider) {
        self->IgnoreCollWith(rider, true);
        KxIcam::AddAction(rider, kRollCameraAction, NiPoint3::UNIT_Y, kRollCameraType, kRollCameraSeconds);
    }
    if (KxActor* carrier = self->attachedTo) carrier->DetachActor(self);
    // Without its translation node the cart's own origin stands in for it.
    const NiAVObject* translation = r.translationNode ? r.translationNode : self;
    const NiPoint3 start = translation->GetWorldTranslate();
    if (!r.rollingSkill) {
        r.rollingSkill = self->AddSkill("rolling", kRolling);
        if (r.rollingSkill) r.rollingSkill->skillFactor = kRollingRate;
    }
    startSkill(self, r.lightSkill, "light on", kOnce);
    startSkill(self, r.plungerSkill, "plunger_out", kOnce);
    self->SetTranslate(self->GetWorldTranslate() + (start - translation->GetWorldTranslate()));
    self->Update();
    if (rider) units::sendActorEvent(rider, self, EV_ACTIVATE);
}

void exitRolling(Record& r, B* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.rollingSkill = nullptr;
    r.lightSkill = nullptr;
    r.plungerSkill = nullptr;
}

void enterExploding(Record& r, B* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    startSkill(self, r.explosionSkill, "exploding", kOnce);
    if (KxActor* rider = presentRider(r)) {
        units::sendActorEvent(rider, self, EV_ACTIVATE);
        self->DetachActor(rider);
    }
    r.rider = nullptr;
    self->SetSubTreeBVsEnabled(false);
}

void exitExploding(Record& r, B* b) {
    if (KxActor* self = b->getActor()) self->RemoveActivity(r.explosionSkill);
    r.explosionSkill = nullptr;
}

void enterExploded(Record& r, B* b) { startSkill(b->getActor(), r.explosionSkill, "explodingb", kHeldOnce); }

void exitExploded(Record& r, B* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.explosionSkill = nullptr;
    r.neutralSkill = nullptr;
    r.lightSkill = nullptr;
    r.plungerSkill = nullptr;
}

}  // namespace nudgy
