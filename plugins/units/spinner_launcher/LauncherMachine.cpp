// Deliverable w7022: the spinner launcher, a seat fired by a laser. A crew member put on it
// is taken aboard at "place_tilt_here"; a laser on its hidden "LaserCollObj" burns the fuse,
// activates the rider (who launches itself), plays the launch and rests until Reset.
//
// SpinnerLauncherMachine
//   MainState              (history stateHistory)
//     FuseState            -- the fuse burns; the rider is activated
//     SetupState           -- first poll: to the set-up choice
//     LaunchingState       -- the launch plays
//     DoneState            -- finished, or the model lacks a node, until Reset
//     NeutralState         -- ready: waits for the laser
//     SetupEntry           -> SetupChoice
//     SetupChoice          "ToOff" -> DoneState, "ToReady" -> NeutralState
//   DormantState           -- after shutdown (also a model without "place_tilt_here")
#include <new>
#include <strings.h>

#include "LauncherRecord.h"
#include "frame/Frame.h"
#include "gadgetcore/KxCompoundLogic.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSkill.h"
#include "stagecore/KxSpace.h"
#include "units/PassShow.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;
using Record = spinner_launcher::SpinnerLauncherRecord;
using B = KxBehavior;

constexpr const char* kLaserNodeName = "LaserCollObj";
// The collision object's name between firing and the next rest, so that the beam that lit
// the fuse is not taken again.
constexpr const char* kSpentLaserNodeName = "WasLaserCollObj";
constexpr const char* kSeatNodeName = "place_tilt_here";

// Who may be put on the free seat.
constexpr const char* kSeatTypes = "R4403,R4404,R4405,R4406,R4407,R4408,R4411,R4412,R4413,R4414,R4415,R4416,R4420";
constexpr const char* kSeatTaken = "";

constexpr const char* kNeutralSkill = "neutral";
constexpr const char* kFuseSkill = "fuse burn";
constexpr const char* kLaunchingSkill = "launching";
constexpr const char* kDoneSkill = "done";
constexpr int kPlayedOnce = 4;
constexpr int kLaunchingMode = 20;

// The camera follows the rider when the fuse is lit.
constexpr int kFuseCameraAction = 30;
constexpr int kFuseCameraType = 1;
constexpr float kFuseCameraSeconds = 0.0f;

constexpr const char* kToOff = "ToOff";
constexpr const char* kToReady = "ToReady";

using units::startSkillInto;
using units::stopSkillIn;

void setSeatTypes(B* b, const char* list) {
    if (KxActor* self = b->getActor()) self->SetAttribute(KxCompoundLogic::COMPOUND_NAME, list, true);
}

// ---------------------------------------------------------------- set-up
void initLauncher(Record& r, B* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    r.laserNode = self->GetObjectByName(kLaserNodeName);
    if (r.laserNode) {
        r.laserNode->SetAppCulled(true);
    } else if ((r.laserNode = self->GetObjectByName(kSpentLaserNodeName))) {
        r.laserNode->SetName(kLaserNodeName);
    }
    r.seatNode = self->GetObjectByName(kSeatNodeName);
    // A launcher without a seat takes nobody: it shuts itself down.
    if (!r.seatNode)
        if (KxEvent* e = new (std::nothrow) KxEvent(EV_SHUTDOWN)) KxEventManager::SendEvent(self, e);
    setSeatTypes(b, kSeatTypes);
    r.rider = nullptr;
}

const char* chooseSetup(Record& r, B*) {
    if (!r.laserNode) return kToOff;
    return r.seatNode ? kToReady : kToOff;
}

// ---------------------------------------------------------------- states
void enterNeutral(Record& r, B* b) {
    startSkillInto(b->getActor(), r.neutralActivity, kNeutralSkill, kPlayedOnce);
    if (r.laserNode) r.laserNode->SetName(kLaserNodeName);
    setSeatTypes(b, kSeatTypes);
}
void exitNeutral(Record& r, B* b) { stopSkillIn(b->getActor(), r.neutralActivity); }

void enterFuse(Record& r, B* b) {
    KxActor* self = b->getActor();
    startSkillInto(self, r.fuseActivity, kFuseSkill, kPlayedOnce);
    if (r.rider) {
        units::sendActorEvent(r.rider, self, EV_ACTIVATE);
        KxIcam::AddAction(r.rider, kFuseCameraAction, NiPoint3::ZERO, kFuseCameraType, kFuseCameraSeconds);
    }
}
void exitFuse(Record& r, B* b) {
    stopSkillIn(b->getActor(), r.fuseActivity);
    if (r.laserNode) r.laserNode->SetName(kSpentLaserNodeName);
}

void enterLaunching(Record& r, B* b) { startSkillInto(b->getActor(), r.launchingActivity, kLaunchingSkill, kLaunchingMode); }
void exitLaunching(Record& r, B* b) { stopSkillIn(b->getActor(), r.launchingActivity); }

void enterDone(Record& r, B* b) { startSkillInto(b->getActor(), r.doneActivity, kDoneSkill, kPlayedOnce); }
void exitDone(Record& r, B* b) { stopSkillIn(b->getActor(), r.doneActivity); }

// ---------------------------------------------------------------- guards
// The beam must strike the collision object or something below it; the name's case does not
// matter.
bool laserHitGuard(Record&, B* b, int code) {
    if (code != EV_LASER_HIT && code != EV_BEAM_HIT) return true;
    const auto* hit = KxEventCast<KxHitEvent>(b->getEvent());
    for (const NiAVObject* o = hit ? hit->GetObject() : nullptr; o; o = o->GetParent())
        if (strcasecmp(o->GetName(), kLaserNodeName) == 0) return true;
    return false;
}

bool isCrew(Record&, B* b, int code) {
    if (code != EV_COMPOUND_ATTACH && code != EV_COMPOUND_DETACH) return true;
    return units::isCrewMember(units::eventActor(b->getEvent()));
}

// Not in the launcher's own protocol: a removed rider must not stay behind as a pointer.
bool riderRemoved(Record& r, B* b, int code) {
    if (code != EV_ACTOR_REMOVED) return true;
    return r.rider && units::eventActor(b->getEvent()) == r.rider;
}

// ---------------------------------------------------------------- MainState's actions
void seatRider(Record& r, B* b) {
    KxActor* self = b->getActor();
    r.rider = units::eventActor(b->getEvent());
    if (self && r.rider && r.seatNode)
        if (KxEvent* e = new (std::nothrow) KxHitEvent(self, units::seatFacing(self), r.seatNode, EV_BOARD))
            KxEventManager::SendEvent(r.rider, e);
    setSeatTypes(b, kSeatTaken);
}

void releaseRider(Record& r, B* b) {
    units::sendActorEvent(r.rider, b->getActor(), EV_DISMOUNT);
    r.rider = nullptr;
    setSeatTypes(b, kSeatTypes);
}

void reset(Record& r, B* b) {
    if (r.rider)
        if (KxActor* self = b->getActor()) self->DetachActor(r.rider);
    r.rider = nullptr;
}

void shutdown(Record& r, B*) {
    r.launchingActivity = nullptr;
    r.seatNode = nullptr;
}

void forgetRider(Record& r, B*) { r.rider = nullptr; }

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kLauncherLayout{
    "SpinnerLauncherMachine",
    "SetupState",
    {
        //              node               parent       history / initial                    entry           exit
        Row::composite("MainState",        frame::Top,  &Record::stateHistory, "SetupState"),
        Row::state    ("FuseState",        "MainState",                                       enterFuse,      exitFuse),
        Row::state    ("SetupState",       "MainState"),
        Row::state    ("LaunchingState",   "MainState",                                       enterLaunching, exitLaunching),
        Row::state    ("DoneState",        "MainState",                                       enterDone,      exitDone),
        Row::state    ("NeutralState",     "MainState",                                       enterNeutral,   exitNeutral),
        Row::entryPort("SetupEntry",       "MainState"),
        Row::choice   ("SetupChoice",      "MainState", chooseSetup),
        Row::state    ("DormantState",     frame::Top),
    },
    {
        // source            triggers                        guard          action        target            kind
        {"FuseState",        {EV_ACTIVITY_DONE},             nullptr,       nullptr,      "LaunchingState"},
        {"SetupState",       {EV_TICK},                      nullptr,       nullptr,      "SetupChoice"},
        {"LaunchingState",   {EV_ACTIVITY_DONE},             nullptr,       nullptr,      "DoneState"},
        {"NeutralState",     {EV_BEAM_HIT, EV_LASER_HIT},    laserHitGuard, nullptr,      "FuseState"},
        {"MainState",        {EV_COMPOUND_ATTACH},           isCrew,        seatRider,    "MainState",      frame::Internal},
        {"MainState",        {EV_COMPOUND_DETACH},           isCrew,        releaseRider, "MainState",      frame::Internal},
        {"MainState",        {EV_RESET},                     nullptr,       reset,        "SetupEntry",     frame::Reentry},
        {"MainState",        {EV_SHUTDOWN},                  nullptr,       shutdown,     "DormantState"},
        // Not in the launcher's own protocol: see riderRemoved.
        {"MainState",        {EV_ACTOR_REMOVED},             riderRemoved,  forgetRider,  "MainState",      frame::Internal},
        // taken when passed
        {"SetupEntry",       {},                             nullptr,       nullptr,      "SetupChoice"},
        {"SetupChoice",      {},                             nullptr,       nullptr,      "DoneState",      frame::External, kToOff},
        {"SetupChoice",      {},                             nullptr,       nullptr,      "NeutralState",   frame::External, kToReady},
    },
    initLauncher,
};
// clang-format on

class SpinnerLauncherMachine final : public frame::Machine<Record> {
public:
    SpinnerLauncherMachine() : Machine(kLauncherLayout) {}
};

class SpinnerLauncherBehavior final : public frame::Behavior<SpinnerLauncherMachine> {
public:
    static constexpr const char* kName = "spinner_launcher";
    SpinnerLauncherBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(SpinnerLauncherBehavior)
