// Deliverable w7045: the pogo generator. A crew member presses one of its three plungers
// (stepping on one at any time; landing on one or standing on one during a run); the
// generator plays the press and release, starts up and powers the cord in its "Outlet"
// ("On" 1) until Reset. A crew member that lands or stands upright on a plunger during a run
// is pushed away (87).
//
// PogoGenMachine
//   MainState                 (history stateHistory)  -- relays, cord, pushes, Go, Reset
//     PogoReleaseState        -- the release animation; half a second
//     PogoStartState          -- first poll: to the set-up choice
//     PogoNoObjectsState      -- a plunger is missing
//     PogoNeutralState        -- waits for a press (sphere, contact, stepping on)
//     PogoRunningState        -- powers the cord until Reset
//     PogoPressState          -- the press animation
//     PogoStartingState       -- "starting"; the cord is switched on
//     PogoResetPort           -> PogoSetupChoice
//     PogoSetupChoice         "ToNoObjects" -> PogoNoObjectsState, "ToOff" -> PogoNeutralState
#include "PogoRecord.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;
using namespace pogo;
using Row = frame::Rows<Record>;

// clang-format off
const frame::Layout<Record> kPogoLayout{
    "PogoGenMachine",
    "PogoStartState",
    {
        //              node                   parent        history / initial                        entry          exit
        Row::composite("MainState",            frame::Top,   &Record::stateHistory, "PogoStartState"),
        Row::state    ("PogoReleaseState",     "MainState",                                            enterRelease,  exitRelease),
        Row::state    ("PogoStartState",       "MainState"),
        Row::state    ("PogoNoObjectsState",   "MainState"),
        Row::state    ("PogoNeutralState",     "MainState",                                            enterNeutral,  exitNeutral),
        Row::state    ("PogoRunningState",     "MainState",                                            enterRunning,  exitRunning),
        Row::state    ("PogoPressState",       "MainState",                                            nullptr,       exitPress),
        Row::state    ("PogoStartingState",    "MainState",                                            enterStarting, exitStarting),
        Row::entryPort("PogoResetPort",        "MainState"),
        Row::choice   ("PogoSetupChoice",      "MainState",  chooseSetup),
    },
    {
        // source                triggers                guard              action            target                 kind
        {"PogoReleaseState",     {EV_TICK},              releaseOver,       nullptr,          "PogoStartingState"},
        {"PogoStartState",       {EV_TICK},              nullptr,           nullptr,          "PogoSetupChoice"},
        {"PogoNeutralState",     {EV_SPHERE_HIT},        pressBySphere,     nullptr,          "PogoPressState"},
        {"PogoNeutralState",     {EV_CONTACT},           pressByContact,    nullptr,          "PogoPressState"},
        {"PogoNeutralState",     {EV_STEP_ON},           pressBySteppingOn, nullptr,          "PogoPressState"},
        {"PogoPressState",       {EV_ACTIVITY_DONE},     nullptr,           nullptr,          "PogoReleaseState"},
        {"PogoStartingState",    {EV_ACTIVITY_DONE},     startingDone,      nullptr,          "PogoRunningState"},
        {"MainState",            {EV_ROTATED},           nullptr,           relayToCord,      "MainState",           frame::Internal},
        {"MainState",            {EV_MOVED},             nullptr,           relayToCord,      "MainState",           frame::Internal},
        {"MainState",            {EV_PLACED},            nullptr,           relayToCord,      "MainState",           frame::Internal},
        {"MainState",            {EV_SPHERE_HIT},        nullptr,           pushWithoutPress, "MainState",           frame::Internal},
        {"MainState",            {EV_CONTACT},           nullptr,           pushWithoutPress, "MainState",           frame::Internal},
        {"MainState",            {EV_CORD_ATTACHED},     nullptr,           keepCord,         "MainState",           frame::Internal},
        {"MainState",            {EV_CORD_DETACHED},     nullptr,           forgetCord,       "MainState",           frame::Internal},
        {"MainState",            {EV_GO},                nullptr,           go,               "MainState",           frame::Internal},
        {"MainState",            {EV_RESET},             nullptr,           reset,            "PogoResetPort",       frame::Reentry},
        // taken when passed
        {"PogoResetPort",        {},                     nullptr,           nullptr,          "PogoSetupChoice"},
        {"PogoSetupChoice",      {},                     nullptr,           nullptr,          "PogoNoObjectsState",  frame::External, units::kToNoObjects},
        {"PogoSetupChoice",      {},                     nullptr,           nullptr,          "PogoNeutralState",    frame::External, units::kToOff},
    },
    initPogo,
};
// clang-format on

class PogoGenMachine final : public frame::Machine<Record> {
public:
    PogoGenMachine() : Machine(kPogoLayout) {}
};

class PogoGenBehavior final : public frame::Behavior<PogoGenMachine> {
public:
    static constexpr const char* kName = "pogo_gen";
    PogoGenBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(PogoGenBehavior)
