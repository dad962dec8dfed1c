// Deliverables h2002 and h2006: the villain's guards. A guard rests, now and then plays its
// idle variation, grabs a crew member of the R441 family that comes close (it turns to it
// and sends 81) and holds it while it hangs at the guard; enough taken orbs transform it and
// it vanishes until Stop. The two differ only in the row of kGuardKinds they build.
//
// GuardMachine / OrbGuardMachine
//   MainState              (history stateHistory)   -- 88 transform, 91, 90, 59 reset, 24
//     AtRestState          -- 19 idle variation over, 39 grab, 0 rest poll
//     GrabbingState        -- 0: the crew member no longer hangs here
//     TransformState       -- 19: hidden
//     ResetPort            -> AtRestState
//     TransformPort        -> TransformState
#include "GuardRecord.h"

namespace {
using namespace kx;
using namespace guard;
using Row = frame::Rows<Record>;

// 90: "baddie_gaurd" only notes the goal; "h2006" also drops back to rest at once.
constexpr const char* kGoalTarget = kKind.goalRestsAtOnce ? "ResetPort" : "MainState";
constexpr frame::Kind kGoalKind = kKind.goalRestsAtOnce ? frame::Reentry : frame::Internal;

// clang-format off
const frame::Layout<Record> kGuardLayout{
    kKind.machineName,
    "AtRestState",
    {
        //              node               parent        history / initial                     entry           exit
        Row::composite("MainState",        frame::Top,   &Record::stateHistory, "AtRestState"),
        Row::state    ("AtRestState",      "MainState",                                        enterAtRest,    exitAtRest),
        Row::state    ("GrabbingState",    "MainState",                                        enterGrabbing,  exitGrabbing),
        Row::state    ("TransformState",   "MainState",                                        enterTransform, exitTransform),
        Row::entryPort("ResetPort",        "MainState"),
        Row::entryPort("TransformPort",    "MainState"),
    },
    {
        // source            triggers              guard             action           target             kind
        {"AtRestState",      {EV_ACTIVITY_DONE},   fidgetDoneGuard,  fidgetOver,      "AtRestState",     frame::Internal},
        {"AtRestState",      {EV_SPHERE_HIT},      grabGuard,        nullptr,         "GrabbingState"},
        {"AtRestState",      {EV_TICK},            hasSpaceGuard,    restPoll,        "AtRestState",     frame::Internal},
        {"GrabbingState",    {EV_TICK},            letGoGuard,       nullptr,         "AtRestState"},
        {"TransformState",   {EV_ACTIVITY_DONE},   nullptr,          hideTransformed, "TransformState",  frame::Internal},
        {"MainState",        {EV_ORB_TAKEN},       transformGuard,   markTransformed, "TransformPort",   frame::Reentry},
        {"MainState",        {EV_CREW_LOST},       nullptr,          noteCrewLost,    "MainState",       frame::Internal},
        {"MainState",        {EV_GOAL},            goalGuard,        noteGoal,        kGoalTarget,       kGoalKind},
        {"MainState",        {EV_RESET},           nullptr,          guardReset,      "ResetPort",       frame::Reentry},
        // A crew member that is removed is forgotten: the guard keeps no pointer to it.
        {"MainState",        {EV_ACTOR_REMOVED},   nullptr,          forgetRemoved,   "MainState",       frame::Internal},
        // taken when passed
        {"ResetPort",        {},                   nullptr,          nullptr,         "AtRestState"},
        {"TransformPort",    {},                   nullptr,          nullptr,         "TransformState"},
    },
    initGuard,
};
// clang-format on

// "GuardMachine" in h2002, "OrbGuardMachine" in h2006.
class GuardMachine final : public frame::Machine<Record> {
public:
    GuardMachine() : Machine(kGuardLayout) {}
};

// "baddie_gaurd" in h2002, "h2006" in h2006.
class GuardBehavior final : public frame::Behavior<GuardMachine> {
public:
    static constexpr const char* kName = kKind.behaviourName;
    GuardBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(GuardBehavior)
