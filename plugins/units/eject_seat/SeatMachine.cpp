// Deliverable w7201: the eject seat. A crew member put on the seat is taken aboard; when
// the seat's belt starts to run the seat lights up, waits a second, launches and activates
// its rider, then stays in its finished pose until Reset.
//
// EjectSeatMachine
//   MainState              (history stateHistory)
//     SetupState           -- first poll: to the set-up choice
//     NoObjectsState       -- the model lacks "place_tilt_here"
//     OffState             -- waits for a running belt
//     ArmingState          -- lights on, one second
//     LaunchingState       -- the launch; the rider is activated
//     DoneState            -- finished until Reset
//     SetupEntry           -> SetupChoice
//     SetupChoice          "ToNoObjects" -> NoObjectsState, "ToOff" -> OffState
#include <new>

#include "frame/Frame.h"
#include "gadgetcore/KxCompoundLogic.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSkill.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;

// Declared so that the destructor lets go of actionActivity, neutralActivity,
// lightsActivity and then belt.
struct EjectSeatRecord {
    NiPointer<KxActor> belt;
    NiAVObject* tiltNode = nullptr;
    NiPointer<KxSkill> lightsActivity;
    NiPointer<KxSkill> neutralActivity;
    NiPointer<KxSkill> actionActivity;
    KxState* stateHistory = nullptr;
    KxActor* rider = nullptr;
    float armTime = 0.0f;
};
using Record = EjectSeatRecord;

// Who may be put on the free seat.
constexpr const char* kSeatTypes = "R4403,R4404,R4405,R4406,R4407,R4408,R4411,R4412,R4413,R4414,R4415,R4416";
constexpr const char* kSeatTaken = "";
constexpr float kArmingSeconds = 1.0f;
// The camera action queued for the rider when the seat arms.
constexpr int kArmCameraAction = 30;
constexpr int kArmCameraType = 1;
constexpr float kArmCameraSeconds = 0.0f;
const NiPoint3 kArmCameraOffset(0.0f, -1.0f, 0.0f);

void setSeatTypes(KxBehavior* b, const char* list) {
    if (KxActor* self = b->getActor()) self->SetAttribute(KxCompoundLogic::COMPOUND_NAME, list, true);
}

void startSkill(KxBehavior* b, NiPointer<KxSkill>& field, const char* name, int mode) {
    if (!field)
        if (KxActor* self = b->getActor()) field = self->AddSkill(name, mode);
}

void stopSkill(KxBehavior* b, NiPointer<KxSkill>& field) {
    if (KxActor* self = b->getActor()) self->RemoveActivity(field);
    field = nullptr;
}

// ---------------------------------------------------------------- set-up
void initSeat(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    r.tiltNode = self->GetObjectByName("place_tilt_here");
    units::declareRoles(self, {{units::kBeltSink, "BeltNode"}});
    r.belt = nullptr;
    // The machine does not take it; the set-up choice sends the seat to NoObjectsState.
    if (!r.tiltNode)
        if (KxEvent* e = new (std::nothrow) KxEvent(EV_SHUTDOWN)) KxEventManager::SendEvent(self, e);
    setSeatTypes(b, kSeatTypes);
    r.rider = nullptr;
}

const char* chooseSetup(Record& r, KxBehavior*) { return r.tiltNode ? units::kToOff : units::kToNoObjects; }

// ---------------------------------------------------------------- states
// A belt that comes or goes re-enters the top state: a seat with a rider stays closed, or a
// second crew member could be put in over the first.
void enterOff(Record& r, KxBehavior* b) {
    startSkill(b, r.neutralActivity, "neutral", 4);
    setSeatTypes(b, r.rider ? kSeatTaken : kSeatTypes);
}
void exitOff(Record& r, KxBehavior* b) { stopSkill(b, r.neutralActivity); }

void enterArming(Record& r, KxBehavior* b) {
    r.armTime = 0.0f;
    if (r.rider) KxIcam::AddAction(r.rider, kArmCameraAction, kArmCameraOffset, kArmCameraType, kArmCameraSeconds);
    startSkill(b, r.lightsActivity, "lights on", 4);
}

void enterLaunching(Record& r, KxBehavior* b) {
    startSkill(b, r.actionActivity, "launching", 4);
    units::sendActorEvent(r.rider, b->getActor(), EV_ACTIVATE);
}
void exitLaunching(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.actionActivity = nullptr;
}

void enterDone(Record& r, KxBehavior* b) { startSkill(b, r.actionActivity, "done", 20); }
void exitDone(Record& r, KxBehavior* b) { stopSkill(b, r.actionActivity); }

// ---------------------------------------------------------------- guards
bool beltRuns(Record&, KxBehavior* b, int code) {
    if (code != EV_BELT_SPEED) return true;
    return units::readBeltSpeed(b->getEvent()) != 0;
}

bool armingWaited(Record& r, KxBehavior* b, int code) {
    if (code != EV_TICK) return true;
    if (KxActor* self = b->getActor(); self && self->space) r.armTime += self->space->frameTime;
    return r.armTime > kArmingSeconds;
}

bool launchEnded(Record& r, KxBehavior* b, int code) {
    if (code != EV_ACTIVITY_DONE) return true;
    const auto* e = KxEventCast<KxActivityEvent>(b->getEvent());
    return e && r.actionActivity && e->GetActivity() == r.actionActivity.get();
}

bool isCrew(Record&, KxBehavior* b, int code) {
    if (code != EV_COMPOUND_ATTACH && code != EV_COMPOUND_DETACH) return true;
    return units::isCrewMember(units::eventActor(b->getEvent()));
}

bool riderRemoved(Record& r, KxBehavior* b, int code) {
    if (code != EV_ACTOR_REMOVED) return true;
    return r.rider && units::eventActor(b->getEvent()) == r.rider;
}

// ---------------------------------------------------------------- MainState's actions
void board(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (r.tiltNode && self) {
        r.rider = units::eventActor(b->getEvent());
        if (r.rider)
            if (KxEvent* e = new (std::nothrow) KxHitEvent(self, units::seatFacing(self), r.tiltNode, EV_BOARD))
                KxEventManager::SendEvent(r.rider, e);
    }
    setSeatTypes(b, kSeatTaken);
}

void leave(Record& r, KxBehavior* b) {
    setSeatTypes(b, kSeatTypes);
    units::sendActorEvent(r.rider, b->getActor(), EV_DISMOUNT);
    r.rider = nullptr;
}

void forgetRider(Record& r, KxBehavior*) { r.rider = nullptr; }

void relayToBelt(Record& r, KxBehavior* b) {
    if (KxEvent* e = b->getEvent()) units::connectionRelay(b->getActor(), e->GetCode(), {r.belt});
}

void keepBelt(Record& r, KxBehavior* b) {
    r.belt = units::eventActor(b->getEvent());
    if (r.belt)
        if (KxActor* self = b->getActor()) self->IgnoreCollWith(r.belt, true);
}

void forgetBelt(Record& r, KxBehavior* b) {
    KxActor* from = units::eventActor(b->getEvent());
    if (!from || from != r.belt) return;
    if (KxActor* self = b->getActor()) self->IgnoreCollWith(r.belt, false);
    r.belt = nullptr;
}

void reset(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (self) self->RemoveAllActivities();
    r.actionActivity = nullptr;
    r.lightsActivity = nullptr;
    if (r.rider && self) self->DetachActor(r.rider);
    setSeatTypes(b, kSeatTypes);
    r.rider = nullptr;
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kSeatLayout{
    "EjectSeatMachine",
    "SetupState",
    {
        //              node               parent       history / initial                    entry           exit
        Row::composite("MainState",        frame::Top,  &Record::stateHistory, "SetupState"),
        Row::state    ("SetupState",       "MainState"),
        Row::state    ("NoObjectsState",   "MainState"),
        Row::state    ("OffState",         "MainState",                                       enterOff,       exitOff),
        Row::state    ("ArmingState",      "MainState",                                       enterArming),
        Row::state    ("LaunchingState",   "MainState",                                       enterLaunching, exitLaunching),
        Row::state    ("DoneState",        "MainState",                                       enterDone,      exitDone),
        Row::entryPort("SetupEntry",       "MainState"),
        Row::choice   ("SetupChoice",      "MainState", chooseSetup),
    },
    {
        // source            triggers                 guard         action       target            kind
        {"SetupState",       {EV_TICK},               nullptr,      nullptr,     "SetupChoice"},
        {"OffState",         {EV_BELT_SPEED},         beltRuns,     nullptr,     "ArmingState"},
        {"ArmingState",      {EV_TICK},               armingWaited, nullptr,     "LaunchingState"},
        {"LaunchingState",   {EV_ACTIVITY_DONE},      launchEnded,  nullptr,     "DoneState"},
        {"MainState",        {EV_COMPOUND_ATTACH},    isCrew,       board,       "MainState",      frame::Internal},
        {"MainState",        {EV_COMPOUND_DETACH},    isCrew,       leave,       "MainState",      frame::Internal},
        {"MainState",        {EV_ROTATED},            nullptr,      relayToBelt, "MainState",      frame::Internal},
        {"MainState",        {EV_MOVED},              nullptr,      relayToBelt, "MainState",      frame::Internal},
        {"MainState",        {EV_PLACED},             nullptr,      relayToBelt, "MainState",      frame::Internal},
        {"MainState",        {EV_BELT_ATTACHED},      nullptr,      keepBelt,    "MainState",      frame::Reentry},
        {"MainState",        {EV_BELT_DETACHED},      nullptr,      forgetBelt,  "MainState",      frame::Reentry},
        {"MainState",        {EV_RESET},              nullptr,      reset,       "SetupEntry",     frame::Reentry},
        // Not in the seat's own protocol: a removed rider must not stay behind as a pointer.
        {"MainState",        {EV_ACTOR_REMOVED},      riderRemoved, forgetRider, "MainState",      frame::Internal},
        // taken when passed
        {"SetupEntry",       {},                      nullptr,      nullptr,     "SetupChoice"},
        {"SetupChoice",      {},                      nullptr,      nullptr,     "NoObjectsState", frame::External, units::kToNoObjects},
        {"SetupChoice",      {},                      nullptr,      nullptr,     "OffState",       frame::External, units::kToOff},
    },
    initSeat,
};
// clang-format on

class EjectSeatMachine final : public frame::Machine<Record> {
public:
    EjectSeatMachine() : Machine(kSeatLayout) {}
};

class EjectSeatBehavior final : public frame::Behavior<EjectSeatMachine> {
public:
    static constexpr const char* kName = "eject_seat";
    EjectSeatBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(EjectSeatBehavior)
