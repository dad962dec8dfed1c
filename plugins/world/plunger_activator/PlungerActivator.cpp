// Deliverable mk0019b: the villain's plunger activator. During a run a crew member or the
// villain who walks into its plunger, or a body that comes against it from the front,
// presses it; a step onto it from the front presses it at any time. When the press has
// played out it sends 38 to every unit whose "Tagname" is its "Activate", once, until Stop
// arms it again. Crew members and the villain in front of the plunger are pushed back (87).
//
// PlungerActivatorMachine
//   MainState          (history stateHistory)  -- 39, 53 push; 43 go: internal
//                                               -- 59 reset: re-entered through MainEntry
//     UnarmedState     -- 25 "Activate" announced -> FlashState
//     FlashState       -- 53 contact, 39 sphere, 64 step-on -> PlungerInState
//     PlungerInState   -- 19 -> KeyOnState
//     KeyOnState
//     MainEntry        -> FlashState
#include <strings.h>

#include <cstring>
#include <string>

#include "PlungerActivatorRecord.h"
#include "frame/Frame.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSpace.h"
#include "units/PassShow.h"
#include "units/UnitProtocol.h"
#include "world/Activation.h"

namespace {
using namespace kx;
using units::startSkillInto;
using units::stopSkillIn;

using Record = plunger_activator::PlungerActivatorRecord;

constexpr const char* kPlungerNodeName = "Plunger";
constexpr const char* kActivatorType = "Mk0019b";
constexpr const char* kVillainType = "H2001";
constexpr const char* kTurnedOnKey = "TurnedOn";
constexpr float kPlungerSphereRadius = 20.0f;

constexpr const char* kFlashSkill = "flash";
constexpr const char* kPlungerInSkill = "plunger_in";
constexpr const char* kPlungerOutSkill = "plunger_out";
constexpr const char* kKeyOnSkill = "key on";
constexpr int kHeld = 0;
constexpr int kPlayedOnce = 4;

// Someone in the sphere is pushed when it stands (squared speed below this), more than
// kSphereAhead in front of the plunger along its axis, and faces it.
constexpr float kStandingSpeedSq = 5.0f;
constexpr float kSphereAhead = 8.0f;
// Axes this close count as facing each other.
constexpr float kFacingDot = 0.707f;
// A contact counts more than kContactAhead in front of the plunger, by something moving
// onto it (its unit velocity along the axis below kApproachDot).
constexpr float kContactAhead = 2.0f;
constexpr float kApproachDot = -0.3f;

// The camera's look at a press while the partner activator is on.
constexpr int kPressCameraAction = 220;
constexpr int kPressCameraType = 0;
constexpr float kPressCameraSeconds = 2.0f;

// ---------------------------------------------------------------- tests
NiPoint3 worldY(const NiAVObject* o) { return o->GetWorldRotate() * NiPoint3::UNIT_Y; }

bool isCrewOrVillain(const KxActor* a) {
    const char* type = a ? a->GetTypeName() : "";
    return *type && (units::isCrewType(type) || strcasecmp(type, kVillainType) == 0);
}

// The pushed one may have left its space since the event was raised: then no one is told.
void push(KxActor* self, KxActor* who) { units::sendActorEvent(units::presentActor(who), self, EV_PUSH); }

// A crew member or the villain standing in front of the plunger, facing it, on foot: pushed.
// True when it was.
bool spherePush(Record& r, KxBehavior* b) {
    const auto* e = KxEventCast<KxSphereHitEvent>(b->getEvent());
    KxActor* a = e ? e->GetActor() : nullptr;
    if (!r.running || !a || !r.plungerNode || !isCrewOrVillain(a) || a->GetDynBody(false)) return false;
    if (!(a->worldVelocity.SqrLength() < kStandingSpeedSq)) return false;
    const NiPoint3 axis = worldY(r.plungerNode);
    if (!((a->GetWorldTranslate() - r.plungerNode->GetWorldTranslate()) * axis > kSphereAhead)) return false;
    if (!(worldY(a) * axis > kFacingDot)) return false;
    push(b->getActor(), a);
    return true;
}

// Something moving onto the plunger from the front: true when it presses. A crew member or
// the villain must face the plunger and is pushed; any other body presses without a push.
bool contactPress(Record& r, KxBehavior* b) {
    const auto* e = KxEventCast<KxContactEvent>(b->getEvent());
    if (!r.running || !e || !r.plungerNode || e->GetNode() != r.plungerNode) return false;
    KxActor* a = e->GetActor();
    if (!a) return false;
    const KxDynBody* body = a->GetDynBody(false);
    const bool crewOrVillain = isCrewOrVillain(a);
    if (!body && !crewOrVillain) return false;
    const NiPoint3 axis = worldY(r.plungerNode);
    const NiPoint3 toward = (body ? body->velocity : a->worldVelocity).UnitVector();
    if (!((e->GetPoint() - r.plungerNode->GetWorldTranslate()) * axis > kContactAhead)) return false;
    if (!(toward * axis < kApproachDot)) return false;
    if (!crewOrVillain) return true;
    if (!(worldY(a) * axis > kFacingDot)) return false;
    push(b->getActor(), a);
    return true;
}

// ---------------------------------------------------------------- set-up and state code
void initActivator(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    self->frameworkFlag = 1;
    r.plungerNode = self->GetObjectByName(kPlungerNodeName);
    if (r.plungerNode) self->AddCollSphere(r.plungerNode, kPlungerSphereRadius);
    r.running = false;
}

void enterFlash(Record& r, KxBehavior* b) { startSkillInto(b->getActor(), r.flashActivity, kFlashSkill, kHeld); }
void exitFlash(Record& r, KxBehavior* b) { stopSkillIn(b->getActor(), r.flashActivity); }

// The first other activator of the space decides whether a press is worth the camera: it
// is when that one is on, or when there is none.
bool partnerIsOn(KxActor* self) {
    if (!self || !self->space) return true;
    int it = 0;
    while (KxActor* unit = self->space->GetNextActor(&KxUnit::m_RTTI, it)) {
        if (unit == self || strcasecmp(unit->GetTypeName(), kActivatorType) != 0) continue;
        long on = 0;
        return unit->GetAttribute(kTurnedOnKey, on) && on != 0;
    }
    return true;
}

void enterPlungerIn(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    startSkillInto(self, r.plungerActivity, kPlungerInSkill, kPlayedOnce);
    self->SetAttribute(kTurnedOnKey, 1L, true);
    if (partnerIsOn(self))
        KxIcam::AddAction(self, kPressCameraAction, NiPoint3::ZERO, kPressCameraType, kPressCameraSeconds);
}
void exitPlungerIn(Record& r, KxBehavior* b) { stopSkillIn(b->getActor(), r.plungerActivity); }

void enterKeyOn(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    const std::string tag = r.activationTag;
    if (!tag.empty()) world::activateTaggedUnits(self, tag);
    startSkillInto(self, r.plungerActivity, kPlungerOutSkill, kPlayedOnce);
    startSkillInto(self, r.keyOnActivity, kKeyOnSkill, kPlayedOnce);
}
void exitKeyOn(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.plungerActivity = nullptr;
    r.keyOnActivity = nullptr;
}

// ---------------------------------------------------------------- guards and actions
// "Activate" is taken once, from its announcement; an empty value keeps the activator
// unarmed.
bool activateAnnounced(Record& r, KxBehavior* b, int code) {
    if (code != EV_ATTRIBUTE_CHANGED) return true;
    const char* name = world::announcedAttribute(b);
    if (name && std::strcmp(name, world::kActivateKey) == 0)
        world::textAttribute(b->getActor(), world::kActivateKey, r.activationTag);
    return !r.activationTag.empty();
}

bool pressedByContact(Record& r, KxBehavior* b, int code) { return code != EV_CONTACT || contactPress(r, b); }
bool pressedInSphere(Record& r, KxBehavior* b, int code) { return code != EV_SPHERE_HIT || spherePush(r, b); }

// A step that comes down onto the plunger against its axis presses it, run or not, and
// pushes no one.
bool pressedBySteppingOn(Record& r, KxBehavior* b, int code) {
    if (code != EV_STEP_ON) return true;
    const auto* e = KxEventCast<KxHitEvent>(b->getEvent());
    // The model's nodes are not shared between actors here, so the struck node's world data
    // are already its own: the event's instance needs no selecting.
    if (!e || !r.plungerNode || units::isPlungerNode(e->GetObject()) != r.plungerNode) return false;
    if (!(e->GetPoint() * -worldY(r.plungerNode) > 0.0f)) return false;
    startSkillInto(b->getActor(), r.plungerActivity, kPlungerInSkill, kPlayedOnce);
    return true;
}

void sphereHitPush(Record& r, KxBehavior* b) { spherePush(r, b); }
void contactPush(Record& r, KxBehavior* b) { contactPress(r, b); }

void go(Record& r, KxBehavior* b) {
    r.running = true;
    if (KxActor* self = b->getActor()) self->SetAttribute(kTurnedOnKey, 0L, true);
}

// Stop always ends the run; it re-arms only an activator that has an "Activate".
bool resetArms(Record& r, KxBehavior* b, int code) {
    if (code != EV_RESET) return true;
    r.running = false;
    std::string tag;
    return world::textAttribute(b->getActor(), world::kActivateKey, tag);
}
void reset(Record&, KxBehavior* b) {
    KxActor* self = b->getActor();
    KxIcam::SetActionPriority(self, 0);
    if (self) self->RemoveIntAttribute(kTurnedOnKey);
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kActivatorLayout{
    "PlungerActivatorMachine",
    "UnarmedState",
    {
        //              node              parent       history / initial                        entry           exit
        Row::composite("MainState",       frame::Top,  &Record::stateHistory, "UnarmedState"),
        Row::state    ("UnarmedState",    "MainState"),
        Row::state    ("FlashState",      "MainState",                                          enterFlash,     exitFlash),
        Row::state    ("PlungerInState",  "MainState",                                          enterPlungerIn, exitPlungerIn),
        Row::state    ("KeyOnState",      "MainState",                                          enterKeyOn,     exitKeyOn),
        Row::entryPort("MainEntry",       "MainState"),
    },
    {
        // source            triggers                 guard                 action         target            kind
        {"UnarmedState",     {EV_ATTRIBUTE_CHANGED},  activateAnnounced,    nullptr,       "FlashState"},
        {"FlashState",       {EV_CONTACT},            pressedByContact,     nullptr,       "PlungerInState"},
        {"FlashState",       {EV_SPHERE_HIT},         pressedInSphere,      nullptr,       "PlungerInState"},
        {"FlashState",       {EV_STEP_ON},            pressedBySteppingOn,  nullptr,       "PlungerInState"},
        {"PlungerInState",   {EV_ACTIVITY_DONE},      nullptr,              nullptr,       "KeyOnState"},
        {"MainState",        {EV_SPHERE_HIT},         nullptr,              sphereHitPush, "MainState",      frame::Internal},
        {"MainState",        {EV_CONTACT},            nullptr,              contactPush,   "MainState",      frame::Internal},
        {"MainState",        {EV_GO},                 nullptr,              go,            "MainState",      frame::Internal},
        {"MainState",        {EV_RESET},              resetArms,            reset,         "MainEntry",      frame::Reentry},
        // taken when passed
        {"MainEntry",        {},                      nullptr,              nullptr,       "FlashState"},
    },
    initActivator,
};
// clang-format on

class PlungerActivatorMachine final : public frame::Machine<Record> {
public:
    PlungerActivatorMachine() : Machine(kActivatorLayout) {}
};

class PlungerActivatorBehavior final : public frame::Behavior<PlungerActivatorMachine> {
public:
    static constexpr const char* kName = "murk_plunger_activator";
    PlungerActivatorBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(PlungerActivatorBehavior)
