// Deliverable w7067: the spinner barrel turns a rope pull into belt power. A pull that
// arrives along its rope and runs along its rope node's axis is acknowledged to the unit at
// the rope's other end; the barrel plays its pull for a second, starts up and runs its belt,
// then spins until Reset. It relays its own placing, turning and moving to its belt and rope.
//
// SpinnerBarrelMachine
//   MainState              (history stateHistory)
//     SetupState           -- first poll: to the set-up choice
//     ErrorState           -- the model lacks "BeltNode" or "RopeConn1"
//     NeutralState         -- waits for a pull along the rope node's axis
//     RopePullState        -- the pull plays for kRopePullSeconds
//     StartingState        -- "starting" and smoke; the belt runs
//     SpinningState        -- spins until Reset
//     SetupEntry           -> SetupChoice
//     SetupChoice          "ToError" -> ErrorState, "ToOff" -> NeutralState
//   DormantState           -- after shutdown
#include <new>
#include <string>

#include "BarrelRecord.h"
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
using Record = spinner_barrel::SpinnerBarrelRecord;
using B = KxBehavior;

constexpr const char* kRopeNodeName = "RopeConn1";
constexpr const char* kBeltNodeName = "BeltNode";

constexpr const char* kNeutralSkill = "neutral";
constexpr const char* kRopePullSkill = "rope pull";
constexpr const char* kStartingSkill = "starting";
constexpr const char* kSmokeSkill = "Smoke";
constexpr const char* kBeltNodeOnSkill = "Belt Node on";
constexpr const char* kShakeSkill = "Shake";
constexpr int kPlayedOnce = 4;
constexpr int kLoop = 0;
constexpr int kBeltNodeOnMode = 16;

// The pull plays for longer than this before the barrel starts (frame time summed per poll).
constexpr float kRopePullSeconds = 1.0f;
// Pulls in the first polls at rest are ignored without an answer.
constexpr int kSettlingPolls = 3;
// A pull is accepted when its direction along the rope node's X axis is above this.
constexpr float kPullAlongAxis = 0.2f;
// The camera's look at a barrel that is pulled.
constexpr int kCameraAction = 40;
constexpr int kCameraActionType = 0;
constexpr float kCameraSeconds = 2.2f;

constexpr const char* kToError = "ToError";
constexpr const char* kToOff = "ToOff";

using units::startSkillInto;
using units::stopSkillIn;

// What goes to the rope partner: a logical event, only while a partner is known and present.
void tellPartner(Record& r, B* b, EventEnum code, bool flag) {
    KxActor* partner = units::presentActor(r.ropePartner);
    if (!partner) return;
    if (KxEvent* e = new (std::nothrow) KxLogicalEvent(b->getActor(), flag, code)) KxEventManager::SendEvent(partner, e);
}

// "BeltSpeed" on the held belt, while it is still in its space.
void driveBelt(Record& r, long speed) { units::writeBeltSpeed(units::presentActor(r.belt), speed); }

// ---------------------------------------------------------------- set-up
void initBarrel(Record& r, B* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    units::declareRoles(self, {{KxRopeLogic::SINK_NAME, kRopeNodeName}});
    r.ropeConnNode = self->GetObjectByName(kRopeNodeName);
    units::declareRoles(self, {{KxBeltLogic::SOURCE_NAME, kBeltNodeName}});
    r.beltNode = self->GetObjectByName(kBeltNodeName);
    r.belt = nullptr;
    r.ropePartner = nullptr;
    r.rope = nullptr;
}

const char* chooseSetup(Record& r, B*) {
    if (!r.beltNode) return kToError;
    return r.ropeConnNode ? kToOff : kToError;
}

// ---------------------------------------------------------------- states
void enterNeutral(Record& r, B* b) {
    startSkillInto(b->getActor(), r.neutralActivity, kNeutralSkill, kPlayedOnce);
    r.pollCount = 0;
}
void exitNeutral(Record& r, B* b) { stopSkillIn(b->getActor(), r.neutralActivity); }

void enterRopePull(Record& r, B* b) {
    KxActor* self = b->getActor();
    startSkillInto(self, r.ropePullActivity, kRopePullSkill, kPlayedOnce);
    if (self) KxIcam::AddAction(self, kCameraAction, NiPoint3::ZERO, kCameraActionType, kCameraSeconds);
    r.waitTime = 0.0f;
}
void exitRopePull(Record& r, B* b) { stopSkillIn(b->getActor(), r.ropePullActivity); }

void enterStarting(Record& r, B* b) {
    KxActor* self = b->getActor();
    startSkillInto(self, r.startingActivity, kStartingSkill, kPlayedOnce);
    startSkillInto(self, r.smokeActivity, kSmokeSkill, kLoop);
    driveBelt(r, 1);
}
void exitStarting(Record& r, B* b) { stopSkillIn(b->getActor(), r.startingActivity); }

void enterSpinning(Record& r, B* b) {
    KxActor* self = b->getActor();
    startSkillInto(self, r.beltNodeOnActivity, kBeltNodeOnSkill, kBeltNodeOnMode);
    startSkillInto(self, r.shakeActivity, kShakeSkill, kLoop);
}
void exitSpinning(Record& r, B* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.smokeActivity = nullptr;
    r.shakeActivity = nullptr;
    r.beltNodeOnActivity = nullptr;
    driveBelt(r, 0);
}

// ---------------------------------------------------------------- guards
bool ropePullTimer(Record& r, B* b, int code) {
    if (code != EV_TICK) return true;
    KxActor* self = b->getActor();
    if (!self || !self->space) return true;
    r.waitTime += self->space->frameTime;
    return r.waitTime > kRopePullSeconds;
}

// A pull along the rope is a hit event whose point is the pull's direction; it is accepted
// (and acknowledged) when it runs along the rope node's X axis. A partner's logical 37 is no
// pull and gets no answer.
bool pullDirectionGuard(Record& r, B* b, int code) {
    if (code != EV_ROPE_PULL) return true;
    if (r.pollCount < kSettlingPolls) return false;
    const auto* pull = KxEventCast<KxHitEvent>(b->getEvent());
    if (!pull || !r.ropeConnNode) return false;
    const NiMatrix3& rotation = r.ropeConnNode->GetWorldRotate();
    const NiPoint3 axis = rotation.IsIdentity() ? NiPoint3::UNIT_X : rotation * NiPoint3::UNIT_X;
    const bool along = pull->GetPoint().Dot(axis) > kPullAlongAxis;
    tellPartner(r, b, EV_SWITCH, along);
    return along;
}

bool startingEnded(Record& r, B* b, int code) {
    if (code != EV_ACTIVITY_DONE) return true;
    const auto* e = KxEventCast<KxActivityEvent>(b->getEvent());
    return e && r.startingActivity && e->GetActivity() == r.startingActivity.get();
}

bool inSpace(Record&, B* b, int code) {
    if (code != EV_ROPE_ATTACHED) return true;
    KxActor* self = b->getActor();
    return self && self->space;
}

// Not in the barrel's own protocol: a removed connection or partner is forgotten at once.
bool heldActorRemoved(Record& r, B* b, int code) {
    if (code != EV_ACTOR_REMOVED) return true;
    KxActor* gone = units::eventActor(b->getEvent());
    return gone && (gone == r.belt || gone == r.rope || gone == r.ropePartner);
}

// ---------------------------------------------------------------- actions
void countPoll(Record& r, B*) { ++r.pollCount; }
void refusePull(Record& r, B* b) { tellPartner(r, b, EV_ROPE_PULL, false); }
void passSpin(Record& r, B* b) { tellPartner(r, b, EV_ROPE_PULL, true); }
void switchOnPartner(Record& r, B* b) { tellPartner(r, b, EV_SWITCH, true); }

void relay(Record& r, B* b) {
    if (KxEvent* e = b->getEvent()) units::connectionRelay(b->getActor(), e->GetCode(), {r.belt.get(), r.rope.get()});
}

void keepBelt(Record& r, B* b) { r.belt = units::eventActor(b->getEvent()); }
void forgetBelt(Record& r, B* b) {
    KxActor* from = units::eventActor(b->getEvent());
    if (from && from == r.belt) r.belt = nullptr;
}

void releaseRunActivities(Record& r) {
    r.smokeActivity = nullptr;
    r.beltNodeOnActivity = nullptr;
    r.ropePullActivity = nullptr;
    r.shakeActivity = nullptr;
    r.startingActivity = nullptr;
}

void reset(Record& r, B* b) {
    driveBelt(r, 0);
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    releaseRunActivities(r);
}

void shutdown(Record& r, B* b) {
    r.belt = nullptr;
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    releaseRunActivities(r);
    r.neutralActivity = nullptr;
}

// The partner is the rope's end that is not this barrel: "Actor0" unless that is us, else
// "Actor1" (a rope without "Actor1" names "Actor0" twice). The barrel is never its own
// partner.
void learnPartner(Record& r, B* b) {
    KxActor* self = b->getActor();
    KxActor* rope = units::eventActor(b->getEvent());
    if (!self || !self->space || !rope) return;
    r.rope = rope;
    std::string name;
    rope->GetAttribute(units::kRopeFirstKey, name);
    KxActor* first = self->space->GetActorByInstanceName(name.c_str());
    rope->GetAttribute(units::kRopeLastKey, name);
    KxActor* last = self->space->GetActorByInstanceName(name.c_str());
    KxActor* partner = first != self ? first : last;
    r.ropePartner = partner != self ? partner : nullptr;
}

void forgetRope(Record& r, B*) {
    r.ropePartner = nullptr;
    r.rope = nullptr;
}

void forgetRemoved(Record& r, B* b) {
    KxActor* gone = units::eventActor(b->getEvent());
    if (gone == r.belt) r.belt = nullptr;
    if (gone == r.rope || gone == r.ropePartner) forgetRope(r, b);
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kBarrelLayout{
    "SpinnerBarrelMachine",
    "SetupState",
    {
        //              node              parent        history / initial                    entry          exit
        Row::composite("MainState",       frame::Top,   &Record::stateHistory, "SetupState"),
        Row::state    ("RopePullState",   "MainState",                                       enterRopePull, exitRopePull),
        Row::state    ("ErrorState",      "MainState"),
        Row::state    ("SetupState",      "MainState"),
        Row::state    ("NeutralState",    "MainState",                                       enterNeutral,  exitNeutral),
        Row::state    ("SpinningState",   "MainState",                                       enterSpinning, exitSpinning),
        Row::state    ("StartingState",   "MainState",                                       enterStarting, exitStarting),
        Row::entryPort("SetupEntry",      "MainState"),
        Row::choice   ("SetupChoice",     "MainState",  chooseSetup),
        Row::state    ("DormantState",    frame::Top),
    },
    {
        // source            triggers               guard               action           target           kind
        {"RopePullState",    {EV_TICK},             ropePullTimer,      nullptr,         "StartingState"},
        {"RopePullState",    {EV_ROPE_PULL},        nullptr,            refusePull,      "RopePullState",  frame::Internal},
        {"SetupState",       {EV_TICK},             nullptr,            nullptr,         "SetupChoice"},
        {"NeutralState",     {EV_TICK},             nullptr,            countPoll,       "NeutralState",   frame::Internal},
        {"NeutralState",     {EV_ROPE_PULL},        pullDirectionGuard, nullptr,         "RopePullState"},
        {"SpinningState",    {EV_ROPE_PULL},        nullptr,            passSpin,        "SpinningState",  frame::Internal},
        {"StartingState",    {EV_ROPE_PULL},        nullptr,            switchOnPartner, "StartingState",  frame::Internal},
        {"StartingState",    {EV_ACTIVITY_DONE},    startingEnded,      nullptr,         "SpinningState"},
        {"MainState",        {EV_ROTATED},          nullptr,            relay,           "MainState",      frame::Internal},
        {"MainState",        {EV_PLACED},           nullptr,            relay,           "MainState",      frame::Internal},
        {"MainState",        {EV_MOVED},            nullptr,            relay,           "MainState",      frame::Internal},
        {"MainState",        {EV_BELT_ATTACHED},    nullptr,            keepBelt,        "MainState",      frame::Internal},
        {"MainState",        {EV_BELT_DETACHED},    nullptr,            forgetBelt,      "MainState",      frame::Internal},
        {"MainState",        {EV_RESET},            nullptr,            reset,           "SetupEntry",     frame::Reentry},
        {"MainState",        {EV_ROPE_ATTACHED},    inSpace,            learnPartner,    "MainState",      frame::Internal},
        {"MainState",        {EV_ROPE_DETACHED},    nullptr,            forgetRope,      "MainState",      frame::Internal},
        {"MainState",        {EV_SHUTDOWN},         nullptr,            shutdown,        "DormantState"},
        // Not in the barrel's own protocol: nothing removed stays behind as a connection.
        {"MainState",        {EV_ACTOR_REMOVED},    heldActorRemoved,   forgetRemoved,   "MainState",      frame::Internal},
        // taken when passed
        {"SetupEntry",       {},                    nullptr,            nullptr,         "SetupChoice"},
        {"SetupChoice",      {},                    nullptr,            nullptr,         "ErrorState",     frame::External, kToError},
        {"SetupChoice",      {},                    nullptr,            nullptr,         "NeutralState",   frame::External, kToOff},
    },
    initBarrel,
};
// clang-format on

class SpinnerBarrelMachine final : public frame::Machine<Record> {
public:
    SpinnerBarrelMachine() : Machine(kBarrelLayout) {}
};

class SpinnerBarrelBehavior final : public frame::Behavior<SpinnerBarrelMachine> {
public:
    static constexpr const char* kName = "spinner_barrel";
    SpinnerBarrelBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(SpinnerBarrelBehavior)
