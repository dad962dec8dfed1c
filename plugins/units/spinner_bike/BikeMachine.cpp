// Deliverable W7175: the spinner bike. A crew member presses one of its plungers; the bike
// plays the press, spins with smoke and drives its belt ("BeltSpeed" 1) until Reset.
//
// SpinnerBikeMachine
//   MainState                 (history stateHistory)
//     BikeStartState          -- first poll: to the set-up choice
//     BikeNoObjectsState      -- a plunger or the belt node is missing
//     BikeNeutralState        -- waits for a press (contact, sphere, stepping on)
//     BikeRunningState        -- drives the belt until Reset
//     BikePressState          -- the press animation
//     BikeResetPort           -> BikeSetupChoice
//     BikeSetupChoice         "ToNoObjects" -> BikeNoObjectsState, "ToOff" -> BikeNeutralState
//   DormantState              -- after shutdown
#include "BikeRecord.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;
using namespace bike;
using Row = frame::Rows<Record>;

// clang-format off
const frame::Layout<Record> kBikeLayout{
    "SpinnerBikeMachine",
    "BikeStartState",
    {
        //              node                  parent        history / initial                        entry          exit
        Row::composite("MainState",           frame::Top,   &Record::stateHistory, "BikeStartState"),
        Row::state    ("BikeStartState",      "MainState"),
        Row::state    ("BikeNoObjectsState",  "MainState"),
        Row::state    ("BikeNeutralState",    "MainState",                                            enterNeutral,  exitNeutral),
        Row::state    ("BikeRunningState",    "MainState",                                            enterRunning,  exitRunning),
        Row::state    ("BikePressState",      "MainState",                                            enterPress,    exitPress),
        Row::entryPort("BikeResetPort",       "MainState"),
        Row::choice   ("BikeSetupChoice",     "MainState",  chooseSetup),
        Row::state    ("DormantState",        frame::Top),
    },
    {
        // source                triggers                 guard              action            target                kind
        {"BikeStartState",       {EV_TICK},               nullptr,           nullptr,          "BikeSetupChoice"},
        {"BikeNeutralState",     {EV_CONTACT},            pressByContact,    nullptr,          "BikePressState"},
        {"BikeNeutralState",     {EV_SPHERE_HIT},         pressBySphere,     nullptr,          "BikePressState"},
        {"BikeNeutralState",     {EV_STEP_ON},            pressBySteppingOn, nullptr,          "BikePressState"},
        {"BikePressState",       {EV_ACTIVITY_DONE},      nullptr,           nullptr,          "BikeRunningState"},
        {"MainState",            {EV_PLACED},             nullptr,           relayToBelt,      "MainState",          frame::Internal},
        {"MainState",            {EV_ROTATED},            nullptr,           relayToBelt,      "MainState",          frame::Internal},
        {"MainState",            {EV_MOVED},              nullptr,           relayToBelt,      "MainState",          frame::Internal},
        {"MainState",            {EV_BELT_ATTACHED},      nullptr,           keepBelt,         "MainState",          frame::Internal},
        {"MainState",            {EV_BELT_DETACHED},      nullptr,           forgetBelt,       "MainState",          frame::Internal},
        {"MainState",            {EV_SPHERE_HIT},         nullptr,           pushWithoutPress, "MainState",          frame::Internal},
        {"MainState",            {EV_CONTACT},            nullptr,           pushWithoutPress, "MainState",          frame::Internal},
        {"MainState",            {EV_GO},                 nullptr,           go,               "MainState",          frame::Internal},
        {"MainState",            {EV_RESET},              nullptr,           reset,            "BikeResetPort",      frame::Reentry},
        {"MainState",            {EV_SHUTDOWN},           nullptr,           shutdown,         "DormantState"},
        // taken when passed
        {"BikeResetPort",        {},                      nullptr,           nullptr,          "BikeSetupChoice"},
        {"BikeSetupChoice",      {},                      nullptr,           nullptr,          "BikeNoObjectsState", frame::External, units::kToNoObjects},
        {"BikeSetupChoice",      {},                      nullptr,           nullptr,          "BikeNeutralState",   frame::External, units::kToOff},
    },
    initBike,
};
// clang-format on

class SpinnerBikeMachine final : public frame::Machine<Record> {
public:
    SpinnerBikeMachine() : Machine(kBikeLayout) {}
};

class SpinnerBikeBehavior final : public frame::Behavior<SpinnerBikeMachine> {
public:
    static constexpr const char* kName = "spinner_bike";
    SpinnerBikeBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(SpinnerBikeBehavior)
