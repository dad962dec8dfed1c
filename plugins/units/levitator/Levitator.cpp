// Deliverable w7177: the levitator. During a run a moving crew member that has just run over
// its centre is thrown up and forward (85); the launch itself is the crew member's. Like the
// direction tile it shows "neutral" for a little over a second after each launch, and a goal
// silences it until the next Go.
//
// LevitatorMachine
//   MainState          (history stateHistory)
//     LevitateState    -- 39 launch, 0 neutral timer, 43 go, 90 solved, 59 reset: all internal
#include <cmath>
#include <new>

#include "LevitatorRecord.h"
#include "frame/Frame.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "units/PassShow.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;

using Record = levitator::LevitatorRecord;

// Centred on the levitator's own origin.
constexpr float kSphereRadius = 40.0f;
// The launch box: closer than this sideways, and just past the centre along the facing.
constexpr float kLaunchHalfWidth = 18.0f;
constexpr float kLaunchReach = 25.0f;
// The launch velocity: forward along the crew member's facing, and up.
constexpr float kLaunchForward = 100.0f;
constexpr float kLaunchUp = 325.0f;

// ---------------------------------------------------------------- set-up and state code
void initLevitator(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->AddCollSphere(self, kSphereRadius);
    r.neutralShown = false;
    r.running = false;
}

void enterLevitate(Record& r, KxBehavior* b) {
    units::startOnShow(r, b);
    r.solved = false;
}

// ---------------------------------------------------------------- the launch
// Measures a crew member in the sphere on every hit; launches it at the first hit after it
// has crossed the centre, when it is then inside the launch box.
bool levitateHitGuard(Record& r, KxBehavior* b, int code) {
    if (code != EV_SPHERE_HIT) return true;
    if (!r.running || r.solved) return false;
    const auto* e = KxEventCast<KxSphereHitEvent>(b->getEvent());
    KxActor* a = e ? e->GetActor() : nullptr;
    KxActor* self = b->getActor();
    if (!a || !self) return false;
    const NiPoint3 facing = a->GetWorldRotate() * -NiPoint3::UNIT_Y;
    if (!units::isCrewMember(a) || a->motionVector == NiPoint3::ZERO) return false;
    const NiPoint3 offset = a->GetWorldTranslate() - self->GetWorldTranslate();
    const float sideways = (a->GetWorldRotate().Transpose() * offset).x;
    const float ahead = facing * offset;
    // Still on the same side of the centre as at its last measurement.
    if (ahead * r.lastAlong > 0.0f && a == r.lastActor) return false;
    r.lastActor = a;
    r.lastAlong = ahead;
    if (!(std::fabs(sideways) < kLaunchHalfWidth)) return false;
    if (!(offset * NiPoint3::UNIT_Z > 0.0f)) return false;
    if (!(ahead > 0.0f) || !(ahead < kLaunchReach)) return false;
    const NiPoint3 launch = facing * kLaunchForward + NiPoint3::UNIT_Z * kLaunchUp;
    if (KxEvent* propel = new (std::nothrow) KxHitEvent(self, launch, nullptr, EV_PROPEL))
        KxEventManager::SendEvent(a, propel);
    return true;
}

// ---------------------------------------------------------------- Go, goal, Reset
void go(Record& r, KxBehavior*) {
    r.running = true;
    r.lastAlong = 0.0f;
    r.lastActor = nullptr;
}
void solved(Record& r, KxBehavior*) { r.solved = true; }
// The last crew member measured is kept until the next Go.
void resetLevitator(Record& r, KxBehavior* b) {
    units::restartShow(r, b);
    r.running = false;
    r.solved = false;
}

void showNeutral(Record& r, KxBehavior* b) { units::showNeutral(r, b); }
bool neutralTimer(Record& r, KxBehavior* b, int code) { return units::neutralTimer(r, b, code); }
void endNeutralShow(Record& r, KxBehavior* b) { units::endNeutralShow(r, b); }
void endShow(Record& r, KxBehavior* b) { units::endShow(r, b); }

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kLevitatorLayout{
    "LevitatorMachine",
    "LevitateState",
    {
        //              node              parent       history / initial                        entry          exit
        Row::composite("MainState",       frame::Top,  &Record::stateHistory, "LevitateState"),
        Row::state    ("LevitateState",   "MainState",                                          enterLevitate, endShow),
    },
    {
        // source            triggers          guard             action          target           kind
        {"LevitateState",    {EV_SPHERE_HIT},  levitateHitGuard, showNeutral,    "LevitateState", frame::Internal},
        {"LevitateState",    {EV_TICK},        neutralTimer,     endNeutralShow, "LevitateState", frame::Internal},
        {"LevitateState",    {EV_GO},          nullptr,          go,             "LevitateState", frame::Internal},
        {"LevitateState",    {EV_GOAL},        nullptr,          solved,         "LevitateState", frame::Internal},
        {"LevitateState",    {EV_RESET},       nullptr,          resetLevitator, "LevitateState", frame::Internal},
    },
    initLevitator,
};
// clang-format on

class LevitatorMachine final : public frame::Machine<Record> {
public:
    LevitatorMachine() : Machine(kLevitatorLayout) {}
};

class LevitatorBehavior final : public frame::Behavior<LevitatorMachine> {
public:
    static constexpr const char* kName = "velmor_levitator";
    LevitatorBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(LevitatorBehavior)
