// The pogo generator's guards, actions, entry and exit code.
#include <cstring>

#include "PogoRecord.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSpace.h"
#include "units/PassShow.h"
#include "units/UnitProtocol.h"

namespace pogo {

namespace {
using namespace kx;

constexpr const char* kOutletNode = "Outlet";
constexpr float kPlungerSphereRadius = 20.0f;
// A crew member slower than this (squared speed) stands on a plunger.
constexpr float kStandingSpeedSq = 5.0f;
// How far above a plunger, along its axis, a crew member in its sphere must be.
constexpr float kSphereHeight = 8.0f;
// A contact counts above this height along the plunger's axis...
constexpr float kContactHeight = 2.0f;
// ...from a toucher whose unit velocity against the axis is below this.
constexpr float kApproachDot = -0.3f;
// Axes this close count as upright to each other.
constexpr float kUprightDot = 0.707f;
// A plunger node's name: "Plunger" and at most this many characters.
constexpr std::size_t kPlungerNameMax = 9;
// The camera action queued when a plunger is stepped on.
constexpr int kPressCameraAction = 40;
constexpr int kPressCameraType = 0;
constexpr float kPressCameraSeconds = 1.8f;
constexpr int kPressMode = 4;
constexpr int kOnceMode = 4;
constexpr int kLoopMode = 0;
// The release lasts until more than this has passed in PogoReleaseState.
constexpr float kReleaseSeconds = 0.5f;
constexpr long kPowered = 1;
constexpr long kUnpowered = 0;

constexpr const char* kPressSkills[] = {"plunger1_in", "plunger2_in", "plunger3_in"};

const char* releaseSkill(int pressed) {
    return pressed == 1 ? "plunger1_out" : pressed == 2 ? "plunger2_out" : "plunger3_out";
}

// An object's world Y axis (the bare axis when its rotation is marked identity).
NiPoint3 worldY(const NiAVObject* o) {
    const NiMatrix3& r = o->GetWorldRotate();
    return r.IsIdentity() ? NiPoint3::UNIT_Y : r * NiPoint3::UNIT_Y;
}

// The generator's own test: a node counts when its name begins with "Plunger" and has at most
// nine characters (so the "a" nodes count); otherwise its nearest ancestor that does.
NiAVObject* plungerOf(NiAVObject* node) {
    for (NiAVObject* n = node; n; n = n->GetParent()) {
        const char* name = n->GetName();
        if (std::strncmp(name, "Plunger", 7) == 0 && std::strlen(name) <= kPlungerNameMax) return n;
    }
    return nullptr;
}

// The cord while it is in a space: one that has left it is being removed, and an attribute
// event or a relay queued for it now would outlive it.
KxActor* liveCord(const Record& r) { return units::presentActor(r.cord.get()); }

void push(KxActor* self, KxActor* crew) { units::sendActorEvent(crew, self, EV_PUSH); }

void startPress(Record& r, KxActor* self, int pressed) {
    r.pressedPlunger = pressed;
    units::startSkillInto(self, r.plungerSkill, kPressSkills[pressed - 1], kPressMode);
}

// The plunger whose sphere the event names: 1 to 3, with its node; 0 for none.
int plungerOfSphere(const Record& r, const KxSphereHitEvent* e, NiAVObject*& node) {
    const KxCollSphere* s = e->GetSphere();
    if (!s) return 0;
    if (s == r.sphere1) { node = r.plunger1; return 1; }
    if (s == r.sphere2) { node = r.plunger2; return 2; }
    if (s == r.sphere3) { node = r.plunger3; return 3; }
    return 0;
}

// The sphere test, shared by the press and the push: a crew member without a body, standing
// still, above the plunger and upright along its axis. The plunger pressed, or 0.
int crewStandsOnPlunger(const Record& r, const KxSphereHitEvent* e) {
    NiAVObject* plunger = nullptr;
    const int pressed = e ? plungerOfSphere(r, e, plunger) : 0;
    KxActor* a = e ? e->GetActor() : nullptr;
    if (!pressed || !plunger || !a) return 0;
    if (!units::isCrewMember(a) || a->GetDynBody(false) || !(a->worldVelocity.SqrLength() < kStandingSpeedSq)) return 0;
    const NiPoint3 axis = worldY(plunger);
    if (!((a->GetWorldTranslate() - plunger->GetWorldTranslate()) * axis > kSphereHeight)) return 0;
    return worldY(a) * axis > kUprightDot ? pressed : 0;
}

// The plunger a contact touched (its exact node: no parent search, no "a" nodes), or 0.
int plungerOfContact(const Record& r, const KxContactEvent* e) {
    const NiAVObject* n = e->GetNode();
    if (!n) return 0;
    if (n == r.plunger1) return 1;
    if (n == r.plunger2) return 2;
    if (n == r.plunger3) return 3;
    return 0;
}

// A body or a crew member coming down onto the plunger from above its contact height.
bool comesDownOnto(const NiAVObject* plunger, const KxContactEvent* e, KxActor* a) {
    const KxDynBody* body = a->GetDynBody(false);
    const NiPoint3 v = (body ? body->velocity : a->worldVelocity).UnitVector();
    const NiPoint3 axis = worldY(plunger);
    return (e->GetPoint() - plunger->GetWorldTranslate()) * axis > kContactHeight && v * axis < kApproachDot;
}

bool upright(KxActor* a, const NiAVObject* plunger) { return worldY(a) * worldY(plunger) > kUprightDot; }

NiAVObject* plungerNode(const Record& r, int pressed) {
    return pressed == 1 ? r.plunger1 : pressed == 2 ? r.plunger2 : r.plunger3;
}
}  // namespace

// ---------------------------------------------------------------- set-up
void initPogo(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    self->unitFlag = 1;
    r.plunger1 = self->GetObjectByName("Plunger1");
    r.plunger2 = self->GetObjectByName("Plunger2");
    r.plunger3 = self->GetObjectByName("Plunger3");
    if (r.plunger1 && r.plunger2 && r.plunger3) {
        r.sphere1 = self->AddCollSphere(r.plunger1, kPlungerSphereRadius);
        r.sphere2 = self->AddCollSphere(r.plunger2, kPlungerSphereRadius);
        r.sphere3 = self->AddCollSphere(r.plunger3, kPlungerSphereRadius);
    }
    r.plunger1a = self->GetObjectByName("Plunger1a");
    r.plunger2a = self->GetObjectByName("Plunger2a");
    r.plunger3a = self->GetObjectByName("Plunger3a");
    r.cord = nullptr;
    units::declareRoles(self, {{units::kElectricSource, kOutletNode}});
    r.isRunning = false;
}

const char* chooseSetup(Record& r, KxBehavior*) {
    if (!r.plunger1 || !r.plunger2) return units::kToNoObjects;
    return r.plunger3 ? units::kToOff : units::kToNoObjects;
}

// ---------------------------------------------------------------- presses
bool pressBySphere(Record& r, KxBehavior* b, int code) {
    if (code != EV_SPHERE_HIT) return true;
    if (!r.isRunning) return false;
    const auto* e = KxEventCast<KxSphereHitEvent>(b->getEvent());
    const int pressed = crewStandsOnPlunger(r, e);
    if (!pressed) return false;
    push(b->getActor(), e->GetActor());
    startPress(r, b->getActor(), pressed);
    return true;
}

bool pressByContact(Record& r, KxBehavior* b, int code) {
    if (code != EV_CONTACT) return true;
    if (!r.isRunning) return false;
    const auto* e = KxEventCast<KxContactEvent>(b->getEvent());
    const int pressed = e ? plungerOfContact(r, e) : 0;
    KxActor* a = pressed ? e->GetActor() : nullptr;
    if (!a) return false;
    const bool crew = units::isCrewMember(a);
    if (!crew && !a->GetDynBody(false)) return false;
    NiAVObject* plunger = plungerNode(r, pressed);
    if (!comesDownOnto(plunger, e, a)) return false;
    if (crew) {
        if (!upright(a, plunger)) return false;
        push(b->getActor(), a);
    }
    startPress(r, b->getActor(), pressed);
    return true;
}

bool pressBySteppingOn(Record& r, KxBehavior* b, int code) {
    if (code != EV_STEP_ON) return true;
    const auto* e = KxEventCast<KxHitEvent>(b->getEvent());
    NiAVObject* plunger = e ? plungerOf(e->GetObject()) : nullptr;
    if (!plunger) return false;
    int pressed;
    if (plunger == r.plunger1 || plunger == r.plunger1a) pressed = 1;
    else if (plunger == r.plunger2 || plunger == r.plunger2a) pressed = 2;
    else if (plunger == r.plunger3 || plunger == r.plunger3a) pressed = 3;
    else return false;
    // The step comes down onto the plunger: against its axis.
    if (!(e->GetPoint() * -worldY(plunger) > 0.0f)) return false;
    KxActor* self = b->getActor();
    startPress(r, self, pressed);
    KxIcam::AddAction(self, kPressCameraAction, NiPoint3::ZERO, kPressCameraType, kPressCameraSeconds);
    return true;
}

// ---------------------------------------------------------------- the other guards
bool releaseOver(Record& r, KxBehavior* b, int code) {
    if (code != EV_TICK) return true;
    KxActor* self = b->getActor();
    if (self && self->space) r.releaseTime += self->space->frameTime;
    return r.releaseTime > kReleaseSeconds;
}

bool startingDone(Record& r, KxBehavior* b, int code) {
    if (code != EV_ACTIVITY_DONE) return true;
    const auto* e = KxEventCast<KxActivityEvent>(b->getEvent());
    if (!e || !r.startingSkill || e->GetActivity() != r.startingSkill.get()) return false;
    units::stopSkillIn(b->getActor(), r.startingSkill);
    return true;
}

// ---------------------------------------------------------------- states
void enterNeutral(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    if (r.neutralSkill) {
        self->AddActivity(r.neutralSkill);
        r.neutralSkill->Restart();
    } else {
        r.neutralSkill = self->AddSkill(units::kNeutralSkill, kOnceMode);
    }
    units::writeCordPower(liveCord(r), kUnpowered);
}

void exitNeutral(Record& r, KxBehavior* b) { units::stopSkillIn(b->getActor(), r.neutralSkill); }

void exitPress(Record& r, KxBehavior* b) { units::stopSkillIn(b->getActor(), r.plungerSkill); }

void enterRelease(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    r.releaseTime = 0.0f;
    units::startSkillInto(self, r.plungerSkill, releaseSkill(r.pressedPlunger), kOnceMode);
    units::startSkillInto(self, r.topLightSkill, "Blue lights Top on", kOnceMode);
}

void exitRelease(Record& r, KxBehavior* b) { units::stopSkillIn(b->getActor(), r.plungerSkill); }

void enterStarting(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    units::startSkillInto(self, r.startingSkill, "starting", kOnceMode);
    units::startSkillInto(self, r.baseLightSkill, "Blue lights Base on", kOnceMode);
    units::writeCordPower(liveCord(r), kPowered);
}

void exitStarting(Record& r, KxBehavior* b) { units::stopSkillIn(b->getActor(), r.startingSkill); }

void enterRunning(Record& r, KxBehavior* b) {
    units::startSkillInto(b->getActor(), r.runSkill, units::kOnSkill, kLoopMode);
}

void exitRunning(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.runSkill = nullptr;
    r.baseLightSkill = nullptr;
    r.topLightSkill = nullptr;
    r.plungerSkill = nullptr;
}

// ---------------------------------------------------------------- MainState
void relayToCord(Record& r, KxBehavior* b) {
    if (KxEvent* e = b->getEvent()) units::connectionRelay(b->getActor(), e->GetCode(), {liveCord(r)});
}

void pushWithoutPress(Record& r, KxBehavior* b) {
    KxEvent* event = b->getEvent();
    KxActor* self = b->getActor();
    if (!r.isRunning || !event || !self) return;
    if (const auto* e = KxEventCast<KxSphereHitEvent>(event)) {
        if (crewStandsOnPlunger(r, e)) push(self, e->GetActor());
        return;
    }
    const auto* e = KxEventCast<KxContactEvent>(event);
    const int pressed = e ? plungerOfContact(r, e) : 0;
    KxActor* a = pressed ? e->GetActor() : nullptr;
    if (!a || !units::isCrewMember(a)) return;
    NiAVObject* plunger = plungerNode(r, pressed);
    if (comesDownOnto(plunger, e, a) && upright(a, plunger)) push(self, a);
}

void keepCord(Record& r, KxBehavior* b) {
    KxActor* cord = units::eventActor(b->getEvent());
    KxActor* self = b->getActor();
    if (!cord || !self) return;
    r.cord = cord;
    self->IgnoreCollWith(cord, true);
}

void forgetCord(Record& r, KxBehavior* b) {
    KxActor* from = units::eventActor(b->getEvent());
    if (!from || from != r.cord) return;
    if (KxActor* self = b->getActor()) self->IgnoreCollWith(r.cord, false);
    r.cord = nullptr;
}

void go(Record& r, KxBehavior*) { r.isRunning = true; }

void reset(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.runSkill = nullptr;
    r.plungerSkill = nullptr;
    r.baseLightSkill = nullptr;
    r.topLightSkill = nullptr;
    units::writeCordPower(liveCord(r), kUnpowered);
    r.isRunning = false;
}

}  // namespace pogo
