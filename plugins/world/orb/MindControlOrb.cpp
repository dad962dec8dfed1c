// Deliverable mk0014: the mind-control orb. It spins in place until a crew member takes it
// during a run; then it plays "reward" and tells every baddie of the space (88), and the
// guards count these against their "num_orbs". Stop sets it spinning again.
//
// MindControlOrbMachine
//   MainState              (history stateHistory)   -- 43 go, 59 reset
//     SpinningState        -- 39 taken, 0 spin
//     RewardState          -- until Stop
//     ResetPort            -> SpinningState
#include <cstring>

#include "MindControlOrbRecord.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"

namespace orb {

namespace {
using namespace kx;

constexpr float kSphereRadius = 50.0f;
constexpr float kPollsBeforeTaking = 3.0f;
constexpr float kSpinPerSecond = 1.5f;  // radians about the vertical axis
constexpr int kHeld = 0;
constexpr int kOnce = 4;
constexpr char kBaddieMark = 'H';
}  // namespace

// ---------------------------------------------------------------- set-up
void initOrb(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    if (NiAVObject* centre = self->GetObjectByName("DummyCenter")) self->AddCollSphere(centre, kSphereRadius);
    r.running = false;
}

// ---------------------------------------------------------------- guards
bool isCrewActor(const KxActor* a) { return a && units::isCrewMember(a); }

bool takeOrbGuard(Record& r, KxBehavior* b, int code) {
    if (code != EV_SPHERE_HIT) return true;
    const auto* e = KxEventCast<KxSphereHitEvent>(b->getEvent());
    KxActor* a = e ? e->GetActor() : nullptr;
    return r.pollCount >= kPollsBeforeTaking && r.running && isCrewActor(a) && !a->attachedTo;
}

// Every poll counts; only an orb in a space spins.
bool countPollGuard(Record& r, KxBehavior* b, int code) {
    if (code != EV_TICK) return true;
    r.pollCount += 1.0f;
    return b->getActor() && b->getActor()->space;
}

// ---------------------------------------------------------------- states
void enterSpinning(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor(); self && !r.restActivity) r.restActivity = self->AddSkill("at_rest", kHeld);
    r.pollCount = 0.0f;
}

void exitSpinning(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveActivity(r.restActivity);
    r.restActivity = nullptr;
}

void enterReward(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    if (!r.rewardActivity) r.rewardActivity = self->AddSkill("reward", kOnce);
    sendOrbTaken(self);
    if (self->space) self->space->SetActorShadow(self, false);
}

void exitReward(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (self) self->RemoveActivity(r.rewardActivity);
    r.rewardActivity = nullptr;
    if (self && self->space) self->space->SetActorShadow(self, true);
}

// ---------------------------------------------------------------- actions
void orbSpin(Record&, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self || !self->space) return;
    self->SetRotate(self->GetRotate() * NiMatrix3(5, self->space->frameTime * kSpinPerSecond));
    self->Update();
}

int sendOrbTaken(KxActor* self) {
    if (!self || !self->space) return 0;
    int told = 0;
    int it = 0;
    while (KxActor* unit = self->space->GetNextActor(&KxUnit::m_RTTI, it))
        if (unit->GetTypeName()[0] == kBaddieMark) told += units::sendActorEvent(unit, self, EV_ORB_TAKEN);
    return told;
}

void go(Record& r, KxBehavior*) { r.running = true; }
void reset(Record& r, KxBehavior*) { r.running = false; }

}  // namespace orb

namespace {
using namespace kx;
using namespace orb;
using Row = frame::Rows<Record>;

// clang-format off
const frame::Layout<Record> kOrbLayout{
    "MindControlOrbMachine",
    "SpinningState",
    {
        //              node              parent        history / initial                      entry           exit
        Row::composite("MainState",       frame::Top,   &Record::stateHistory, "SpinningState"),
        Row::state    ("SpinningState",   "MainState",                                         enterSpinning,  exitSpinning),
        Row::state    ("RewardState",     "MainState",                                         enterReward,    exitReward),
        Row::entryPort("ResetPort",       "MainState"),
    },
    {
        // source           triggers          guard            action    target            kind
        {"SpinningState",   {EV_SPHERE_HIT},  takeOrbGuard,    nullptr,  "RewardState"},
        {"SpinningState",   {EV_TICK},        countPollGuard,  orbSpin,  "SpinningState",  frame::Internal},
        {"MainState",       {EV_GO},          nullptr,         go,       "MainState",      frame::Internal},
        {"MainState",       {EV_RESET},       nullptr,         reset,    "ResetPort",      frame::Reentry},
        // taken when passed
        {"ResetPort",       {},               nullptr,         nullptr,  "SpinningState"},
    },
    initOrb,
};
// clang-format on

class MindControlOrbMachine final : public frame::Machine<Record> {
public:
    MindControlOrbMachine() : Machine(kOrbLayout) {}
};

class MindControlOrbBehavior final : public frame::Behavior<MindControlOrbMachine> {
public:
    static constexpr const char* kName = "mind_control_orb";
    MindControlOrbBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(MindControlOrbBehavior)
