// Deliverable w7188: the anti-gravity device. Powered through the electric cord in its
// "Outlet", it warms up for a second, lights its blue light and 0.4 s later switches on a
// field that lifts what stands above it: a body once, with twice its weight, when it enters;
// a crew member without a body is propelled (85) on every poll while it is low enough. A body
// that leaves the field, or every body when the field goes off, is pushed down again.
//
// AntigravMachine
//   MainState              (history stateHistory)  -- relays, cord events, reset
//     SetupState           -- first poll: to the set-up choice
//     NoObjectsState       -- the model lacks "Dummy" or "Outlet"
//     OffState             -- "neutral"; no power
//     WarmUpState          -- one second
//     BlueLightState       -- "Blue Light on", 0.4 s
//     LevitatingState      -- "on", the field
//     SetupEntry           -> SetupChoice
//     PowerEntry           -> PowerChoice
//     SetupChoice          "ToNoObjects" -> NoObjectsState, "ToOff" -> OffState
//     PowerChoice          "ToLights" -> WarmUpState, "ToOff2" -> OffState
#include <algorithm>
#include <cstring>
#include <new>

#include "AntigravRecord.h"
#include "frame/Frame.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "units/PassShow.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;
using Record = antigrav::AntigravRecord;
using Lifted = std::vector<NiPointer<KxActor>>;

constexpr const char* kDummyNode = "Dummy";
constexpr const char* kOutletNode = "Outlet";
constexpr const char* kBlueLightSkill = "Blue Light on";
constexpr int kBlueLightMode = 4;
constexpr const char* kToLights = "ToLights";
constexpr const char* kToOff2 = "ToOff2";
constexpr float kWarmUpSeconds = 1.0f;
constexpr float kLightSeconds = 0.4f;
constexpr float kFieldHeight = 3000.0f;
// A shorter distance to "Dummy" gives no field.
constexpr float kNoRadius = 0.000001f;
// Multiples of a body's weight (mass times gravity) added to its applied force.
constexpr float kLiftWeights = -2.0f;    // entering the field: up
constexpr float kLeaveWeights = 3.5f;    // leaving it: down
constexpr float kSetDownWeights = 2.0f;  // the field going off
// A crew member without a body is propelled while it is lower than this above the device,
// with this upward velocity.
constexpr float kPropelHeight = 80.0f;
constexpr float kPropelSpeed = 30.0f;

Lifted::iterator findLifted(Lifted& list, const KxActor* a) {
    return std::find_if(list.begin(), list.end(), [a](const NiPointer<KxActor>& held) { return held.get() == a; });
}

void push(KxDynBody* body, const NiPoint3& gravity, float weights) {
    if (body) body->appliedForce += gravity * (weights * body->mass);
}

// A body, or a crew member without one, inside the field (a cylinder over the device).
void lift(KxActor* device, KxActor* a, Lifted& list, const NiPoint3& gravity, float up) {
    if (findLifted(list, a) != list.end()) return;
    if (KxDynBody* body = a->GetDynBody(false)) {
        push(body, gravity, kLiftWeights);
        list.emplace_back(a);
        return;
    }
    // Not listed: it is propelled again on every poll while it stays this low.
    if (up < kPropelHeight)
        if (KxEvent* e = new (std::nothrow) KxHitEvent(device, NiPoint3::UNIT_Z * kPropelSpeed, nullptr, EV_PROPEL))
            KxEventManager::SendEvent(a, e);
}

// The levitation pass over the units of the device's space, with the field on or going off.
void applyLevitation(KxActor* device, Lifted& list, float radius, float height, bool on) {
    KxSpace* space = device ? device->space : nullptr;
    KxDynWorld* world = device ? device->GetDynWorld(true) : nullptr;
    if (!space || !world) return;
    const NiPoint3 p = device->GetWorldTranslate();
    int it = 0;
    while (KxActor* a = space->GetNextActor(&KxUnit::m_RTTI, it)) {
        if (a == device || !units::isPropelledObject(a)) continue;
        if (!on) {
            auto listed = findLifted(list, a);
            if (listed == list.end()) continue;
            list.erase(listed);
            push(a->GetDynBody(false), world->gravity, kSetDownWeights);
            continue;
        }
        const NiPoint3 d = a->GetWorldBound().center - p;
        const float up = d * NiPoint3::UNIT_Z;
        const NiPoint3 side = d - NiPoint3::UNIT_Z * up;
        if (up > 0.0f && up < height && side * side < radius * radius) {
            lift(device, a, list, world->gravity, up);
        } else if (auto listed = findLifted(list, a); listed != list.end()) {
            list.erase(listed);
            push(a->GetDynBody(false), world->gravity, kLeaveWeights);
        }
    }
}

// ---------------------------------------------------------------- set-up
void initDevice(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    r.dummyNode = self ? self->GetObjectByName(kDummyNode) : nullptr;
    r.outletNode = self ? self->GetObjectByName(kOutletNode) : nullptr;
    units::declareRoles(self, {{units::kElectricSink, kOutletNode}});
    r.fieldRadius = 0.0f;
    if (self && r.dummyNode) {
        const float distance = (r.dummyNode->GetWorldTranslate() - self->GetWorldTranslate()).Length();
        if (distance > kNoRadius) r.fieldRadius = distance;
    }
    r.cord = nullptr;
}

const char* chooseSetup(Record& r, KxBehavior*) {
    return r.dummyNode && r.outletNode ? units::kToOff : units::kToNoObjects;
}

// A cord without "On" counts as unpowered.
const char* choosePower(Record& r, KxBehavior*) {
    long on = 0;
    if (!r.cord || !r.cord->GetAttribute(units::kCordPowerKey, on)) return kToOff2;
    return on != 0 ? kToLights : kToOff2;
}

// ---------------------------------------------------------------- states
void enterOff(Record& r, KxBehavior* b) { units::startNeutral(r, b); }
void exitOff(Record& r, KxBehavior* b) { units::stopNeutral(r, b); }

void enterWarmUp(Record& r, KxBehavior*) { r.warmUpTime = 0.0f; }

void enterBlueLight(Record& r, KxBehavior* b) {
    units::startSkillInto(b->getActor(), r.blueLightActivity, kBlueLightSkill, kBlueLightMode);
    r.lightTime = 0.0f;
}

void enterLevitating(Record& r, KxBehavior* b) {
    units::startSkillInto(b->getActor(), r.onActivity, units::kOnSkill, units::kOnMode);
    r.fieldHeight = kFieldHeight;
}

void levitate(Record& r, KxBehavior* b) {
    applyLevitation(b->getActor(), r.levitated, r.fieldRadius, r.fieldHeight, true);
}

// Every lifted body is put down. What the pass does not meet has left the space: it is
// forgotten too, so that the list is empty whenever the field is off.
void exitLevitating(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    applyLevitation(self, r.levitated, r.fieldRadius, 0.0f, false);
    r.levitated.clear();
    units::stopSkillIn(self, r.onActivity);
    units::stopSkillIn(self, r.blueLightActivity);
}

// ---------------------------------------------------------------- guards
bool warmedUp(Record& r, KxBehavior* b, int code) {
    if (code != EV_TICK) return true;
    const KxActor* self = b->getActor();
    if (!self || !self->space) return true;
    r.warmUpTime += self->space->frameTime;
    return r.warmUpTime > kWarmUpSeconds;
}

bool lightShown(Record& r, KxBehavior* b, int code) {
    if (code != EV_TICK) return true;
    const KxActor* self = b->getActor();
    if (!self || !self->space) return false;
    r.lightTime += self->space->frameTime;
    return r.lightTime > kLightSeconds;
}

bool liftedRemoved(Record& r, KxBehavior* b, int code) {
    if (code != EV_ACTOR_REMOVED) return true;
    const KxActor* removed = units::eventActor(b->getEvent());
    return removed && findLifted(r.levitated, removed) != r.levitated.end();
}

// ---------------------------------------------------------------- MainState's actions
// 48, 47 and 63 go on to the cord as 84, 82 and 83. A cord that has left its space is being
// removed and is not told.
void relayToCord(Record& r, KxBehavior* b) {
    if (KxEvent* e = b->getEvent()) units::connectionRelay(b->getActor(), e->GetCode(), {units::presentActor(r.cord)});
}

void keepCord(Record& r, KxBehavior* b) {
    r.cord = units::eventActor(b->getEvent());
    if (r.cord)
        if (KxActor* self = b->getActor()) self->IgnoreCollWith(r.cord, true);
}

void forgetCord(Record& r, KxBehavior* b) {
    KxActor* from = units::eventActor(b->getEvent());
    if (!from || from != r.cord) return;
    if (KxActor* self = b->getActor()) self->IgnoreCollWith(r.cord, false);
    r.cord = nullptr;
}

void reset(Record& r, KxBehavior* b) { units::stopSkillIn(b->getActor(), r.blueLightActivity); }

// The device itself removed while its field is on: every lifted body is put down, as when
// the field goes off, so that none keeps its force.
bool selfRemoved(Record&, KxBehavior* b, int code) {
    if (code != EV_ACTOR_REMOVED) return true;
    return b->getActor() && units::eventActor(b->getEvent()) == b->getActor();
}

// The device has left its space by now: each body is reached through its own.
void setDownAll(Record& r, KxBehavior*) {
    for (const NiPointer<KxActor>& a : r.levitated)
        if (KxDynWorld* world = a && a->space ? a->GetDynWorld(true) : nullptr)
            push(a->GetDynBody(false), world->gravity, kSetDownWeights);
    r.levitated.clear();
}

// Not in the device's own protocol: a lifted actor that is removed leaves the list at once.
void forgetLifted(Record& r, KxBehavior* b) {
    if (auto listed = findLifted(r.levitated, units::eventActor(b->getEvent())); listed != r.levitated.end())
        r.levitated.erase(listed);
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kDeviceLayout{
    "AntigravMachine",
    "SetupState",
    {
        //              node               parent       history / initial                       entry            exit
        Row::composite("MainState",        frame::Top,  &Record::stateHistory, "SetupState"),
        Row::state    ("SetupState",       "MainState"),
        Row::state    ("NoObjectsState",   "MainState"),
        Row::state    ("OffState",         "MainState",                                          enterOff,        exitOff),
        Row::state    ("WarmUpState",      "MainState",                                          enterWarmUp),
        Row::state    ("BlueLightState",   "MainState",                                          enterBlueLight),
        Row::state    ("LevitatingState",  "MainState",                                          enterLevitating, exitLevitating),
        Row::entryPort("SetupEntry",       "MainState"),
        Row::entryPort("PowerEntry",       "MainState"),
        Row::choice   ("SetupChoice",      "MainState", chooseSetup),
        Row::choice   ("PowerChoice",      "MainState", choosePower),
    },
    {
        // source             triggers               guard          action        target             kind
        {"SetupState",        {EV_TICK},             nullptr,       nullptr,      "SetupChoice"},
        {"WarmUpState",       {EV_TICK},             warmedUp,      nullptr,      "BlueLightState"},
        {"BlueLightState",    {EV_TICK},             lightShown,    nullptr,      "LevitatingState"},
        {"LevitatingState",   {EV_TICK},             nullptr,       levitate,     "LevitatingState", frame::Internal},
        {"MainState",         {EV_ROTATED},          nullptr,       relayToCord,  "MainState",       frame::Internal},
        {"MainState",         {EV_MOVED},            nullptr,       relayToCord,  "MainState",       frame::Internal},
        {"MainState",         {EV_PLACED},           nullptr,       relayToCord,  "MainState",       frame::Internal},
        {"MainState",         {EV_CORD_ATTACHED},    nullptr,       keepCord,     "PowerEntry",      frame::Reentry},
        {"MainState",         {EV_CORD_DETACHED},    nullptr,       forgetCord,   "PowerEntry",      frame::Reentry},
        {"MainState",         {EV_CORD_POWER},       nullptr,       nullptr,      "PowerEntry",      frame::Reentry},
        {"MainState",         {EV_RESET},            nullptr,       reset,        "SetupEntry",      frame::Reentry},
        {"MainState",         {EV_ACTOR_REMOVED},    selfRemoved,   setDownAll,   "MainState",       frame::Internal},
        {"MainState",         {EV_ACTOR_REMOVED},    liftedRemoved, forgetLifted, "MainState",       frame::Internal},
        // taken when passed
        {"SetupEntry",        {},                    nullptr,       nullptr,      "SetupChoice"},
        {"PowerEntry",        {},                    nullptr,       nullptr,      "PowerChoice"},
        {"SetupChoice",       {},                    nullptr,       nullptr,      "NoObjectsState",  frame::External, units::kToNoObjects},
        {"SetupChoice",       {},                    nullptr,       nullptr,      "OffState",        frame::External, units::kToOff},
        {"PowerChoice",       {},                    nullptr,       nullptr,      "WarmUpState",     frame::External, kToLights},
        {"PowerChoice",       {},                    nullptr,       nullptr,      "OffState",        frame::External, kToOff2},
    },
    initDevice,
};
// clang-format on

class AntigravMachine final : public frame::Machine<Record> {
public:
    AntigravMachine() : Machine(kDeviceLayout) {}
};

class AntigravBehavior final : public frame::Behavior<AntigravMachine> {
public:
    static constexpr const char* kName = "antigrav_device";
    AntigravBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(AntigravBehavior)
