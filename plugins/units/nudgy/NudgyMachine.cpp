// Deliverable w7057: the nudgy. A cart with one seat and a plunger at its back: while the
// puzzle runs, a press on the plunger sets it rolling forward; it keeps to the ground and
// explodes at a drop, at something ahead, or when its rider bumps into something. The blast
// tells every unit nearby, and the wreck is put far away until Reset.
//
// NudgyMachine
//   MainState                 (history stateHistory)
//     NudgyNeutralState       -- waits for a press (step-on, sphere, contact)
//     NudgyPlungerInState     -- the plunger goes in
//     NudgyRollingState       -- rolls until a drop, a bump ahead or the rider's 60
//     NudgyExplodingState     -- the explosion; its end sends the blast
//     NudgyExplodedState      -- the wreck, put away when "explodingb" ends
//     NudgyResetPort          -> NudgyNeutralState
//   DormantState              -- after its own removal
#include "NudgyRecord.h"

namespace {
using namespace kx;
using namespace nudgy;
using Row = frame::Rows<Record>;

// clang-format off
const frame::Layout<Record> kNudgyLayout{
    "NudgyMachine",
    "NudgyNeutralState",
    {
        //              node                    parent        history / initial                           entry            exit
        Row::composite("MainState",             frame::Top,   &Record::stateHistory, "NudgyNeutralState"),
        Row::state    ("NudgyNeutralState",     "MainState",                                               enterNeutral,    exitNeutral),
        Row::state    ("NudgyPlungerInState",   "MainState",                                               enterPlungerIn,  exitPlungerIn),
        Row::state    ("NudgyRollingState",     "MainState",                                               enterRolling,    exitRolling),
        Row::state    ("NudgyExplodingState",   "MainState",                                               enterExploding,  exitExploding),
        Row::state    ("NudgyExplodedState",    "MainState",                                               enterExploded,   exitExploded),
        Row::entryPort("NudgyResetPort",        "MainState"),
        Row::state    ("DormantState",          frame::Top),
    },
    {
        // source                 triggers                      guard              action          target                 kind
        {"NudgyNeutralState",     {EV_STEP_ON},                 stepOnTest,        nullptr,        "NudgyPlungerInState"},
        {"NudgyNeutralState",     {EV_SPHERE_HIT},              sphereTest,        nullptr,        "NudgyPlungerInState"},
        {"NudgyNeutralState",     {EV_CONTACT},                 contactTest,       nullptr,        "NudgyPlungerInState"},
        {"NudgyPlungerInState",   {EV_ACTIVITY_DONE},           nullptr,           nullptr,        "NudgyRollingState"},
        {"NudgyRollingState",     {EV_TICK},                    groundProbe,       nullptr,        "NudgyExplodingState"},
        {"NudgyRollingState",     {EV_EXPLODE},                 riderExplodes,     nullptr,        "NudgyExplodingState"},
        {"NudgyRollingState",     {EV_COLLISION, EV_CONTACT},   collisionTest,     nullptr,        "NudgyExplodingState"},
        {"NudgyExplodingState",   {EV_ACTIVITY_DONE},           explosionEnded,    explosionBlast, "NudgyExplodedState"},
        {"NudgyExplodedState",    {EV_ACTIVITY_DONE},           explosionEnded,    moveAway,       "NudgyExplodedState",  frame::Internal},
        {"MainState",             {EV_COMPOUND_ATTACH},         seatGuard,         boardAction,    "MainState",           frame::Internal},
        {"MainState",             {EV_SPHERE_HIT},              nullptr,           spherePush,     "MainState",           frame::Internal},
        {"MainState",             {EV_CONTACT},                 nullptr,           contactPush,    "MainState",           frame::Internal},
        {"MainState",             {EV_COMPOUND_DETACH},         unseatGuard,       dismountAction, "MainState",           frame::Internal},
        {"MainState",             {EV_GO},                      nullptr,           go,             "MainState",           frame::Internal},
        {"MainState",             {EV_RESET},                   nullptr,           resetAction,    "NudgyResetPort",      frame::Reentry},
        {"MainState",             {EV_ACTOR_REMOVED},           removalGuard,      removalAction,  "DormantState"},
        // A rider that leaves the space is forgotten, so nothing is sent to it or done with it.
        {"MainState",             {EV_ACTOR_REMOVED},           riderRemovedGuard, forgetRider,    "MainState",           frame::Internal},
        // taken when passed
        {"NudgyResetPort",        {},                           nullptr,           nullptr,        "NudgyNeutralState"},
    },
    initNudgy,
};
// clang-format on

class NudgyMachine final : public frame::Machine<Record> {
public:
    NudgyMachine() : Machine(kNudgyLayout) {}
};

class NudgyBehavior final : public frame::Behavior<NudgyMachine> {
public:
    static constexpr const char* kName = "nudgy";
    NudgyBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(NudgyBehavior)
