// Deliverable cn6903: the rope connection. It attaches to the units its "Act" lists (a first
// end, the through points it passes, a last end), tells them it is there, passes pulls from
// one end to the other, looks slack or taut, follows a dragged unit, breaks when cut, and
// goes when a unit is turned out of shape, dropped where the rope cannot lie, or removed.
//
// RopeMachine
//   MainState              (history stateHistory)
//     DetachedState        -- a unit of the rope is being dragged
//     BrokenState          -- cut, or turned out of shape
//     AttachedState        -- passes pulls, slack or taut
//     UnconnectedState     -- waits for a complete "Act"
//     AttachedEntry        -> AttachedState
//     BrokenEntry          -> BrokenState
//   DormantState           -- after shutdown or a removal
#include "RopeRecord.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;
using namespace rope;
using Row = frame::Rows<Record>;

// clang-format off
const frame::Layout<Record> kRopeLayout{
    "RopeMachine",
    "UnconnectedState",
    {
        //              node                parent        history / initial                         entry          exit
        Row::composite("MainState",         frame::Top,   &Record::stateHistory, "UnconnectedState"),
        Row::state    ("DetachedState",     "MainState",                                             enterDetached),
        Row::state    ("BrokenState",       "MainState"),
        Row::state    ("AttachedState",     "MainState"),
        Row::state    ("UnconnectedState",  "MainState",                                             showRope),
        Row::entryPort("AttachedEntry",     "MainState"),
        Row::entryPort("BrokenEntry",       "MainState"),
        Row::state    ("DormantState",      frame::Top),
    },
    {
        // source              triggers                   guard              action             target              kind
        {"DetachedState",      {EV_CONN_END_PLACED},      relayTest,         measureSpans,      "AttachedState"},
        {"DetachedState",      {EV_TICK},                 unitsValid,        followUnits,       "DetachedState",    frame::Internal},
        {"AttachedState",      {EV_CONN_END_MOVED},       fromHeldUnit,      nullptr,           "DetachedState"},
        {"AttachedState",      {EV_TIMER},                nullptr,           slackOrTaut,       "AttachedState",    frame::Internal},
        {"AttachedState",      {EV_ROPE_PULL},            isHitPull,         passPull,          "AttachedState",    frame::Internal},
        {"UnconnectedState",   {EV_ATTRIBUTE_CHANGED},    attachUnits,       nullptr,           "AttachedState"},
        {"MainState",          {EV_SHUTDOWN},             nullptr,           shutdown,          "DormantState"},
        {"MainState",          {EV_CONN_END_ROTATED},     turnCheck,         deleteTurned,      "BrokenEntry",      frame::Reentry},
        {"MainState",          {EV_LASER_HIT, EV_CUT},    cutTest,           breakCut,          "BrokenEntry",      frame::Reentry},
        {"MainState",          {EV_GO},                   nullptr,           measureIfComplete, "MainState",        frame::Internal},
        {"MainState",          {EV_RESET},                isComplete,        rebuild,           "AttachedEntry",    frame::Reentry},
        {"MainState",          {EV_ACTOR_REMOVED},        heldOrSelfRemoved, removal,           "DormantState"},
        // taken when passed
        {"AttachedEntry",      {},                        nullptr,           nullptr,           "AttachedState"},
        {"BrokenEntry",        {},                        nullptr,           nullptr,           "BrokenState"},
    },
    initRope,
};
// clang-format on

class RopeMachine final : public frame::Machine<Record> {
public:
    RopeMachine() : Machine(kRopeLayout) {}
};

class RopeBehavior final : public frame::Behavior<RopeMachine> {
public:
    static constexpr const char* kName = "rope";
    RopeBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(RopeBehavior)
