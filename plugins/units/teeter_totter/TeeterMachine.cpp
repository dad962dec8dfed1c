// Deliverable w7027: the teeter-totter. A board on a pivot rests at +27 or -27 degrees; it
// carries one rider on its lower seat, takes two ropes, and tilts to its other side when a
// body lands on its raised end, a crew member steps across it or a rope pulls an end. The
// tilt launches the rider and propels what landed on the rising side.
//
// TeeterMachine
//   MainState             (history stateHistory)
//     TeeterPlacedState   -- set up, then running from Go until Reset (re-entered on Reset)
//   DormantState          -- removed, or a rope that cannot be resolved
#include "TeeterRecord.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;
using namespace teeter;
using Row = frame::Rows<Record>;

// clang-format off
const frame::Layout<Record> kTeeterLayout{
    "TeeterMachine",
    "TeeterPlacedState",
    {
        //              node                  parent        history / initial                          entry
        Row::composite("MainState",           frame::Top,   &Record::stateHistory, "TeeterPlacedState"),
        Row::state    ("TeeterPlacedState",   "MainState",                                              placedEntry),
        Row::state    ("DormantState",        frame::Top),
    },
    {
        // source               triggers                 guard             action              target               kind
        {"TeeterPlacedState",   {EV_SWITCH},             switchGuard,      switchAction,       "TeeterPlacedState", frame::Internal},
        {"TeeterPlacedState",   {EV_ATTRIBUTE_CHANGED},  orientationGuard, orientationAction,  "TeeterPlacedState", frame::Internal},
        {"TeeterPlacedState",   {EV_CONTACT},            contactGuard,     contactAction,      "TeeterPlacedState", frame::Internal},
        {"TeeterPlacedState",   {EV_TICK},               keepSeat,         tiltStep,           "TeeterPlacedState", frame::Internal},
        {"TeeterPlacedState",   {EV_STEP_ON},            stepOnGuard,      stepOnAction,       "TeeterPlacedState", frame::Internal},
        {"TeeterPlacedState",   {EV_GO},                 nullptr,          go,                 "TeeterPlacedState", frame::Internal},
        {"TeeterPlacedState",   {EV_RESET},              nullptr,          resetAction,        "TeeterPlacedState", frame::Reentry},
        {"TeeterPlacedState",   {EV_ROPE_PULL},          pullGuard,        pullAction,         "TeeterPlacedState", frame::Internal},
        {"MainState",           {EV_COMPOUND_ATTACH},    seatGuard,        boardAction,        "MainState",         frame::Internal},
        {"MainState",           {EV_COMPOUND_DETACH},    unseatGuard,      dismountAction,     "MainState",         frame::Internal},
        {"MainState",           {EV_ACTOR_REMOVED},      removalGuard,     nullptr,            "DormantState"},
        {"MainState",           {EV_ROTATED},            nullptr,          relayToRopes,       "MainState",         frame::Internal},
        {"MainState",           {EV_MOVED},              nullptr,          relayToRopes,       "MainState",         frame::Internal},
        {"MainState",           {EV_PLACED},             nullptr,          relayToRopes,       "MainState",         frame::Internal},
        {"MainState",           {EV_ROPE_ATTACHED},      ropeGuard,        nullptr,            "DormantState"},
        {"MainState",           {EV_ROPE_DETACHED},      nullptr,          forgetRope,         "MainState",         frame::Internal},
    },
    initTeeter,
};
// clang-format on

class TeeterMachine final : public frame::Machine<Record> {
public:
    TeeterMachine() : Machine(kTeeterLayout) {}
};

class TeeterBehavior final : public frame::Behavior<TeeterMachine> {
public:
    static constexpr const char* kName = "teeter_totter";
    TeeterBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(TeeterBehavior)
