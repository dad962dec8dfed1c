// The spinner bike's guards, actions, entry and exit code.
#include <new>

#include "BikeRecord.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"

namespace bike {

namespace {
using namespace kx;

constexpr float kPlunger2SphereRadius = 20.0f;
// A crew member slower than this (squared speed) stands on the plunger.
constexpr float kStandingSpeedSq = 5.0f;
// How far above plunger 2, along its axis, a crew member in its sphere must be.
constexpr float kSphereHeight = 8.0f;
// A contact counts above this height along the plunger's axis.
constexpr float kPlunger1ContactHeight = 0.0f;
constexpr float kPlunger2ContactHeight = 2.0f;
// Moving onto the plunger: the unit velocity against its axis is below this.
constexpr float kApproachDot = -0.3f;
// Axes this close count as upright to each other.
constexpr float kUprightDot = 0.707f;
// The camera action queued when a press starts.
constexpr int kPressCameraAction = 40;
constexpr int kPressCameraType = 0;
constexpr float kPressCameraSeconds = 2.0f;
constexpr long kDriving = 1;
constexpr long kStopped = 0;

// An object's world Y axis (the bare axis when its rotation is marked identity).
NiPoint3 worldY(const NiAVObject* o) { return o->GetWorldRotate() * NiPoint3::UNIT_Y; }

NiAVObject* node(KxActor* self, const char* name) { return self ? self->GetObjectByName(name) : nullptr; }

// The crew member's own speed: its scene node's velocity (it has no body when this is asked).
bool standsStill(const KxActor* a) { return a->worldVelocity.SqrLength() < kStandingSpeedSq; }

// The velocity a toucher moves with, as a unit vector (zero when it stands).
NiPoint3 approachOf(KxActor* a) {
    const KxDynBody* body = a->GetDynBody(false);
    return (body ? body->velocity : a->worldVelocity).UnitVector();
}

void push(KxActor* self, KxActor* crew) { units::sendActorEvent(crew, self, EV_PUSH); }

// The sphere test of plunger 2, shared by the press and the push: a crew member without a
// body, standing still, above the plunger and upright along its axis.
bool crewStandsOnPlunger2(const Record& r, const KxSphereHitEvent* e) {
    if (!e || !r.plunger2Sphere || e->GetSphere() != r.plunger2Sphere || !r.plunger2) return false;
    KxActor* a = e->GetActor();
    if (!a || !units::isCrewMember(a) || a->GetDynBody(false) || !standsStill(a)) return false;
    const NiPoint3 axis = worldY(r.plunger2);
    if ((a->GetWorldTranslate() - r.plunger2->GetWorldTranslate()) * axis <= kSphereHeight) return false;
    return worldY(a) * axis > kUprightDot;
}

// The contact test of plunger 2 for a crew member: above the limit and moving onto it.
bool landsOnPlunger(const NiAVObject* plunger, float height, const KxContactEvent* e, KxActor* a) {
    const NiPoint3 axis = worldY(plunger);
    return (e->GetPoint() - plunger->GetWorldTranslate()) * axis > height && approachOf(a) * axis < kApproachDot;
}
}  // namespace

// ---------------------------------------------------------------- set-up
void initBike(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    self->unitFlag = 1;
    r.plunger1 = node(self, "Plunger1");
    r.plunger2 = node(self, "Plunger2");
    if (r.plunger2) r.plunger2Sphere = self->AddCollSphere(r.plunger2, kPlunger2SphereRadius);
    r.plunger3 = node(self, "Plunger3");
    r.plunger4 = node(self, "Plunger4");
    r.belt = nullptr;
    r.beltNode = node(self, "BeltNode");
    units::declareRoles(self, {{units::kBeltSource, "BeltNode"}});
}

const char* chooseSetup(Record& r, KxBehavior*) {
    if (!r.plunger1 || !r.plunger2) return units::kToNoObjects;
    return r.beltNode ? units::kToOff : units::kToNoObjects;
}

// ---------------------------------------------------------------- presses
bool pressByContact(Record& r, KxBehavior* b, int code) {
    if (code != EV_CONTACT) return true;
    const auto* e = KxEventCast<KxContactEvent>(b->getEvent());
    if (!r.isRunning || !e || !e->GetNode()) return false;
    int pressed;
    float height;
    if (e->GetNode() == r.plunger1) {
        pressed = 1;
        height = kPlunger1ContactHeight;
    } else if (e->GetNode() == r.plunger2) {
        pressed = 2;
        height = kPlunger2ContactHeight;
    } else {
        return false;
    }
    KxActor* a = e->GetActor();
    if (!a) return false;
    const bool crew = units::isCrewMember(a);
    if (!a->GetDynBody(false) && !crew) return false;
    if (!landsOnPlunger(e->GetNode(), height, e, a)) return false;
    if (crew && pressed == 2) {
        // The bike's own axis, not the crew member's, decides the push here.
        if (worldY(b->getActor()) * worldY(r.plunger2) <= kUprightDot) return false;
        push(b->getActor(), a);
    }
    r.pressedPlunger = pressed;
    return true;
}

bool pressBySphere(Record& r, KxBehavior* b, int code) {
    if (code != EV_SPHERE_HIT) return true;
    const auto* e = KxEventCast<KxSphereHitEvent>(b->getEvent());
    if (!r.isRunning || !crewStandsOnPlunger2(r, e)) return false;
    r.pressedPlunger = 2;
    push(b->getActor(), e->GetActor());
    return true;
}

bool pressBySteppingOn(Record& r, KxBehavior* b, int code) {
    if (code != EV_STEP_ON) return true;
    const auto* e = KxEventCast<KxHitEvent>(b->getEvent());
    NiAVObject* plunger = e ? units::isPlungerNode(e->GetObject()) : nullptr;
    if (!plunger) return false;
    // The step comes down onto the plunger: against its axis.
    if (e->GetPoint() * -worldY(plunger) <= 0.0f) return false;
    if (plunger == r.plunger1 || plunger == r.plunger3) r.pressedPlunger = 1;
    else if (plunger == r.plunger2 || plunger == r.plunger4) r.pressedPlunger = 2;
    else return false;
    return true;
}

// ---------------------------------------------------------------- states
void enterNeutral(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    // The belt logic took the entry out when a belt attached: offer the node again.
    units::declareRoles(self, {{units::kBeltSource, "BeltNode"}});
    if (!r.neutralSkill) r.neutralSkill = self->AddSkill("neutral", 4);
}

void exitNeutral(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveActivity(r.neutralSkill);
    r.neutralSkill = nullptr;
}

void enterPress(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    if (!r.plungerSkill) r.plungerSkill = self->AddSkill(r.pressedPlunger == 1 ? "plunger1_in" : "plunger2_in", 4);
    KxIcam::AddAction(self, kPressCameraAction, NiPoint3::ZERO, kPressCameraType, kPressCameraSeconds);
}

void exitPress(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveActivity(r.plungerSkill);
    r.plungerSkill = nullptr;
}

void enterRunning(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    if (!r.smokeSkill) r.smokeSkill = self->AddSkill("smoke", 0);
    if (!r.beltNodeSkill) r.beltNodeSkill = self->AddSkill("belt node", 16);
    if (!r.plungerSkill) r.plungerSkill = self->AddSkill(r.pressedPlunger == 1 ? "plunger1_out" : "plunger2_out", 4);
    units::writeBeltSpeed(r.belt, kDriving);
}

void exitRunning(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.beltNodeSkill = nullptr;
    r.smokeSkill = nullptr;
    r.plungerSkill = nullptr;
}

// ---------------------------------------------------------------- MainState
void relayToBelt(Record& r, KxBehavior* b) {
    if (KxEvent* e = b->getEvent()) units::connectionRelay(b->getActor(), e->GetCode(), {r.belt});
}

void keepBelt(Record& r, KxBehavior* b) { r.belt = units::eventActor(b->getEvent()); }

void forgetBelt(Record& r, KxBehavior* b) {
    KxActor* from = units::eventActor(b->getEvent());
    if (!from || from != r.belt) return;
    // A belt that has left its space is being removed: a 25 queued for it would outlive it.
    if (r.belt->space) units::writeBeltSpeed(r.belt, kStopped);
    r.belt = nullptr;
}

void pushWithoutPress(Record& r, KxBehavior* b) {
    KxEvent* event = b->getEvent();
    if (!r.isRunning || !event) return;
    if (const auto* e = KxEventCast<KxSphereHitEvent>(event)) {
        if (crewStandsOnPlunger2(r, e)) push(b->getActor(), e->GetActor());
        return;
    }
    const auto* e = KxEventCast<KxContactEvent>(event);
    if (!e || !r.plunger2 || e->GetNode() != r.plunger2) return;
    KxActor* a = e->GetActor();
    if (!a || !units::isCrewMember(a) || !landsOnPlunger(r.plunger2, kPlunger2ContactHeight, e, a)) return;
    if (worldY(a) * worldY(r.plunger2) > kUprightDot) push(b->getActor(), a);
}

void go(Record& r, KxBehavior*) { r.isRunning = true; }

void reset(Record& r, KxBehavior*) {
    units::writeBeltSpeed(r.belt, kStopped);
    r.isRunning = false;
}

void shutdown(Record& r, KxBehavior*) {
    r.belt = nullptr;
    r.plungerSkill = nullptr;
    r.smokeSkill = nullptr;
    r.beltNodeSkill = nullptr;
}

}  // namespace bike
