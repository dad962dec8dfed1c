// Deliverable w7078: the winch, a belt-driven rope unit. When its belt runs it lights up,
// waits a moment and winds: on every poll of the "rope_start" phase it sends its rope a pull
// (37), which the rope passes on to the unit at its other end. It relays its own placing,
// turning and moving to its belt and its rope.
//
// WinchMachine
//   MainState              (history stateHistory)
//     LightOnState         -- the belt runs: light on, then wind after kLightOnSeconds
//     PullingState         -- winds: pulls during "rope_start", rests during "rope_end"
//     NeutralState         -- at rest
//     NeutralEntry         -> NeutralState
//   DormantState           -- after shutdown
#include <new>
#include <string>

#include "WinchRecord.h"
#include "frame/Frame.h"
#include "gadgetcore/KxBeltLogic.h"
#include "gadgetcore/KxRopeLogic.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSkill.h"
#include "stagecore/KxSpace.h"
#include "units/PassShow.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;
using Record = winch::WinchRecord;
using B = KxBehavior;

constexpr const char* kRopeNodeName = "RopeConn1";
constexpr const char* kBeltNodeName = "BeltNode";

constexpr const char* kNeutralSkill = "neutral";
constexpr const char* kLightOnSkill = "light on";
constexpr const char* kOnSkill = "on";
constexpr const char* kRopeStartSkill = "rope_start";
constexpr const char* kRopeEndSkill = "rope_end";
constexpr int kPlayedOnce = 4;
constexpr int kOnMode = 16;
constexpr int kFirstRopeStartMode = 20;
// The light shows for longer than this before the winch winds (frame time summed per poll).
constexpr float kLightOnSeconds = 1.5f;
// The camera's look at a winch that lights up.
constexpr int kCameraAction = 40;
constexpr int kCameraActionType = 0;
constexpr float kCameraSeconds = 2.0f;

using units::startSkillInto;
using units::stopSkillIn;

// ---------------------------------------------------------------- set-up
void initWinch(Record& r, B* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    units::declareRoles(self, {{KxRopeLogic::SOURCE_NAME, kRopeNodeName}});
    r.ropeConnNode = self->GetObjectByName(kRopeNodeName);
    units::declareRoles(self, {{KxBeltLogic::SINK_NAME, kBeltNodeName}});
    r.ropePartner = nullptr;
    r.ropePartnerNode = nullptr;
    r.rope = nullptr;
}

// ---------------------------------------------------------------- states
void enterNeutral(Record& r, B* b) { startSkillInto(b->getActor(), r.neutralActivity, kNeutralSkill, kPlayedOnce); }
void exitNeutral(Record& r, B* b) { stopSkillIn(b->getActor(), r.neutralActivity); }

void enterLightOn(Record& r, B* b) {
    KxActor* self = b->getActor();
    startSkillInto(self, r.lightOnActivity, kLightOnSkill, kPlayedOnce);
    r.waitTime = 0.0f;
    KxIcam::AddAction(self, kCameraAction, NiPoint3::ZERO, kCameraActionType, kCameraSeconds);
}

void enterPulling(Record& r, B* b) {
    KxActor* self = b->getActor();
    startSkillInto(self, r.onActivity, kOnSkill, kOnMode);
    startSkillInto(self, r.pullActivity, kRopeStartSkill, kFirstRopeStartMode);
}

void exitPulling(Record& r, B* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.onActivity = nullptr;
    r.pullActivity = nullptr;
    r.lightOnActivity = nullptr;
}

// ---------------------------------------------------------------- belt
bool beltRuns(Record&, B* b, int code) { return code != EV_BELT_SPEED || units::readBeltSpeed(b->getEvent()) != 0; }
bool beltStopped(Record&, B* b, int code) { return code != EV_BELT_SPEED || units::readBeltSpeed(b->getEvent()) == 0; }

void keepBelt(Record& r, B* b) { r.belt = units::eventActor(b->getEvent()); }
void forgetBelt(Record& r, B*) { r.belt = nullptr; }

bool lightOnTimer(Record& r, B* b, int code) {
    if (code != EV_TICK) return true;
    KxActor* self = b->getActor();
    if (!self || !self->space) return true;
    r.waitTime += self->space->frameTime;
    return r.waitTime > kLightOnSeconds;
}

// ---------------------------------------------------------------- pulls
// A pull goes out on every poll of the "rope_start" phase, once the rope, its far unit and
// our own rope node are known.
bool pullGuard(Record& r, B*, int code) {
    if (code != EV_TICK) return true;
    if (r.ropeEndPhase) return false;
    return r.ropePartner && r.ropePartnerNode && r.rope && r.ropeConnNode;
}

void sendPull(Record& r, B* b) {
    KxActor* rope = units::presentActor(r.rope);
    if (!rope || !r.ropeConnNode) return;
    if (KxEvent* e = new (std::nothrow) KxHitEvent(b->getActor(), r.ropeConnNode->GetWorldTranslate(), nullptr, EV_ROPE_PULL))
        KxEventManager::SendEvent(rope, e);
}

// Whatever comes back along the rope while we light up or wind is answered "no" to the far
// unit.
void switchOffPartner(Record& r, B* b) {
    KxActor* partner = units::presentActor(r.ropePartner);
    if (!partner) return;
    if (KxEvent* e = new (std::nothrow) KxLogicalEvent(b->getActor(), false, EV_SWITCH)) KxEventManager::SendEvent(partner, e);
}

const KxSkill* finishedActivity(B* b) {
    const auto* e = KxEventCast<KxActivityEvent>(b->getEvent());
    return e ? e->GetActivity() : nullptr;
}

// "rope_start" ended: "rope_end" plays, without pulls (the guard answers false). "rope_end"
// ended: the guard answers true and the action starts "rope_start" again.
bool pullPhaseGuard(Record& r, B* b, int code) {
    if (code != EV_ACTIVITY_DONE) return true;
    const KxSkill* finished = finishedActivity(b);
    if (!finished || finished != r.pullActivity.get()) return false;
    if (r.ropeEndPhase) return true;
    KxActor* self = b->getActor();
    r.ropeEndPhase = true;
    stopSkillIn(self, r.pullActivity);
    startSkillInto(self, r.pullActivity, kRopeEndSkill, kPlayedOnce);
    return false;
}

void pullPhaseSwitch(Record& r, B* b) {
    KxActor* self = b->getActor();
    r.ropeEndPhase = false;
    stopSkillIn(self, r.pullActivity);
    startSkillInto(self, r.pullActivity, kRopeStartSkill, kPlayedOnce);
}

// ---------------------------------------------------------------- MainState
void relay(Record& r, B* b) {
    if (KxEvent* e = b->getEvent()) units::connectionRelay(b->getActor(), e->GetCode(), {r.belt.get(), r.rope.get()});
}

void reset(Record& r, B* b) { stopSkillIn(b->getActor(), r.lightOnActivity); }

// Keeps the first rope that announces itself; the partner and its node come from the
// announcing rope's published ends. The transition has no action: the answer only stops
// the event.
bool learnRopePartner(Record& r, B* b, int code) {
    if (code != EV_ROPE_ATTACHED) return true;
    KxActor* rope = units::eventActor(b->getEvent());
    if (!r.rope) r.rope = rope;
    KxActor* self = b->getActor();
    if (!self || !self->space || !rope) return true;
    std::string name;
    if (!rope->GetAttribute(units::kRopeFirstKey, name)) return true;
    KxActor* first = self->space->GetActorByInstanceName(name.c_str());
    if (!first || !rope->GetAttribute(units::kRopeFirstNodeKey, name)) return true;
    NiAVObject* firstNode = first->GetObjectByName(name.c_str());
    if (!firstNode || !rope->GetAttribute(units::kRopeLastKey, name)) return true;
    KxActor* last = self->space->GetActorByInstanceName(name.c_str());
    if (!last || !rope->GetAttribute(units::kRopeLastNodeKey, name)) return true;
    NiAVObject* lastNode = last->GetObjectByName(name.c_str());
    if (!lastNode) return true;
    const bool weAreFirst = first == self;
    r.ropePartner = weAreFirst ? last : first;
    r.ropePartnerNode = weAreFirst ? lastNode : firstNode;
    return false;
}

void forgetRope(Record& r, B*) {
    r.ropePartner = nullptr;
    r.ropePartnerNode = nullptr;
    r.rope = nullptr;
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kWinchLayout{
    "WinchMachine",
    "NeutralState",
    {
        //              node              parent        history / initial                      entry          exit
        Row::composite("MainState",       frame::Top,   &Record::stateHistory, "NeutralState"),
        Row::state    ("LightOnState",    "MainState",                                          enterLightOn),
        Row::state    ("PullingState",    "MainState",                                          enterPulling,  exitPulling),
        Row::state    ("NeutralState",    "MainState",                                          enterNeutral,  exitNeutral),
        Row::entryPort("NeutralEntry",    "MainState"),
        Row::state    ("DormantState",    frame::Top),
    },
    {
        // source            triggers               guard             action            target           kind
        {"LightOnState",     {EV_TICK},             lightOnTimer,     nullptr,          "PullingState"},
        {"LightOnState",     {EV_ROPE_PULL},        nullptr,          switchOffPartner, "LightOnState",  frame::Internal},
        {"PullingState",     {EV_BELT_SPEED},       beltStopped,      nullptr,          "NeutralState"},
        {"PullingState",     {EV_TICK},             pullGuard,        sendPull,         "PullingState",  frame::Internal},
        {"PullingState",     {EV_ROPE_PULL},        nullptr,          switchOffPartner, "PullingState",  frame::Internal},
        {"PullingState",     {EV_ACTIVITY_DONE},    pullPhaseGuard,   pullPhaseSwitch,  "PullingState",  frame::Internal},
        {"NeutralState",     {EV_BELT_SPEED},       beltRuns,         nullptr,          "LightOnState"},
        {"MainState",        {EV_PLACED},           nullptr,          relay,            "MainState",     frame::Internal},
        {"MainState",        {EV_ROTATED},          nullptr,          relay,            "MainState",     frame::Internal},
        {"MainState",        {EV_MOVED},            nullptr,          relay,            "MainState",     frame::Internal},
        {"MainState",        {EV_BELT_ATTACHED},    nullptr,          keepBelt,         "MainState",     frame::Internal},
        {"MainState",        {EV_BELT_DETACHED},    nullptr,          forgetBelt,       "NeutralEntry",  frame::Reentry},
        {"MainState",        {EV_RESET},            nullptr,          reset,            "NeutralEntry",  frame::Reentry},
        {"MainState",        {EV_ROPE_ATTACHED},    learnRopePartner, nullptr,          "MainState",     frame::Internal},
        {"MainState",        {EV_ROPE_DETACHED},    nullptr,          forgetRope,       "MainState",     frame::Internal},
        {"MainState",        {EV_SHUTDOWN},         nullptr,          nullptr,          "DormantState"},
        // taken when passed
        {"NeutralEntry",     {},                    nullptr,          nullptr,          "NeutralState"},
    },
    initWinch,
};
// clang-format on

class WinchMachine final : public frame::Machine<Record> {
public:
    WinchMachine() : Machine(kWinchLayout) {}
};

class WinchBehavior final : public frame::Behavior<WinchMachine> {
public:
    static constexpr const char* kName = "winch";
    WinchBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(WinchBehavior)
