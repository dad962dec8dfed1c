// Deliverable H2001: the villain, behaviour "evil_murk". He stands in the level at the pose
// stored in his "load" attributes, speaks while the game flow plays his lines (76 on and off),
// paces, gloats when a crew member is lost, is defeated by the goal in an "E4070" level, and
// in an "E3100" level sits in a flying seat instead.
//
// VillainMachine
//   MainState            (history stateHistory)
//     ResetPoseState     -- after Stop: back to the stored pose, then ResetChoice
//     StartPoseState     -- after load or a drop: to the stored pose, then StartChoice
//     SeatedStartState   -- the seated villain's intro lines
//     LoseState          -- defeated: speaks, plays "lose", activates the "mk0061" units
//     NormalStartState   -- the standing villain's intro lines
//     PacingState        -- the rest, fidget and pacing cycle
//     WinState           -- gloating over a lost crew member
//     RotatedState       -- turned in the editor
//     SeatedFlyingState  -- seated: rest, fidget, lines, the flight after the goal
//     DraggedState       -- moved in the editor: "neutral" until dropped
//     RotatedPort, MovedPort, ResetPort   (entry ports)
//     ResetChoice        "ToM3100" -> SeatedFlyingState, "ToPace" -> PacingState
//     StartChoice        "ToM3100Start" -> SeatedStartState, "ToNormalStart" -> NormalStartState
#include "VillainRecord.h"
#include "frame/Frame.h"

namespace villain {
namespace {

using namespace kx;
using Row = frame::Rows<R>;
constexpr auto Int = frame::Internal;
constexpr auto Re = frame::Reentry;
constexpr auto Ext = frame::External;

// clang-format off
const frame::Layout<R> kVillainLayout{
    "VillainMachine",
    "StartPoseState",
    {
        //              node                  parent       history / choose       entry              exit
        Row::composite("MainState",           frame::Top,  &R::stateHistory),
        Row::state    ("ResetPoseState",      "MainState"),
        Row::state    ("StartPoseState",      "MainState"),
        Row::state    ("SeatedStartState",    "MainState",                        enterSeatedStart,  endSpeech),
        Row::state    ("LoseState",           "MainState",                        enterLose,         endLose),
        Row::state    ("NormalStartState",    "MainState",                        enterNormalStart,  endSpeech),
        Row::state    ("PacingState",         "MainState",                        enterPacing,       endPacing),
        Row::state    ("WinState",            "MainState",                        enterWin,          endSpeech),
        Row::state    ("RotatedState",        "MainState"),
        Row::state    ("SeatedFlyingState",   "MainState",                        enterSeatedFlying, endSeatedFlying),
        Row::state    ("DraggedState",        "MainState",                        enterDragged,      exitDragged),
        Row::entryPort("RotatedPort",         "MainState"),
        Row::entryPort("MovedPort",           "MainState"),
        Row::entryPort("ResetPort",           "MainState"),
        Row::choice   ("ResetChoice",         "MainState", chooseReset),
        Row::choice   ("StartChoice",         "MainState", chooseStart),
    },
    {
        // source               triggers             guard            action              target               kind
        {"ResetPoseState",      {EV_TICK},           restorePose,     nullptr,            "ResetChoice"},
        {"StartPoseState",      {EV_TICK},           restorePose,     nullptr,            "StartChoice"},
        {"SeatedStartState",    {EV_GO},             nullptr,         nullptr,            "SeatedFlyingState"},
        {"SeatedStartState",    {EV_ACTIVITY_DONE},  seatedRestEnded, nullptr,            "SeatedFlyingState"},
        {"SeatedStartState",    {EV_SWITCH},         nullptr,         seatedStartSpeech,  "SeatedStartState",  Int},
        {"LoseState",           {EV_TICK},           nullptr,         loseTimer,          "LoseState",         Int},
        {"LoseState",           {EV_SWITCH},         nullptr,         loseSpeech,         "LoseState",         Int},
        {"NormalStartState",    {EV_GO},             nullptr,         nullptr,            "PacingState"},
        {"NormalStartState",    {EV_ACTIVITY_DONE},  normalRestEnded, nullptr,            "PacingState"},
        {"NormalStartState",    {EV_SWITCH},         nullptr,         normalStartSpeech,  "NormalStartState",  Int},
        {"PacingState",         {EV_CREW_LOST},      nullptr,         faceStoredHeading,  "WinState"},
        {"PacingState",         {EV_GOAL},           inLosingLevel,   nullptr,            "LoseState"},
        {"PacingState",         {EV_ACTIVITY_DONE},  nullptr,         pacingStep,         "PacingState",       Int},
        {"WinState",            {EV_ACTIVITY_DONE},  winRestEnded,    nullptr,            "PacingState"},
        {"WinState",            {EV_SWITCH},         nullptr,         winSpeech,          "WinState",          Int},
        {"SeatedFlyingState",   {EV_SWITCH},         nullptr,         seatedFlyingSpeech, "SeatedFlyingState", Int},
        {"SeatedFlyingState",   {EV_TICK},           hasSpace,        seatedIdle,         "SeatedFlyingState", Int},
        {"SeatedFlyingState",   {EV_CREW_LOST},      nullptr,         markCrewLost,       "SeatedFlyingState", Int},
        {"SeatedFlyingState",   {EV_GOAL},           nullptr,         markGoal,           "SeatedFlyingState", Int},
        {"SeatedFlyingState",   {EV_RESET},          nullptr,         endSeatedFlying,    "SeatedFlyingState", Re},
        {"SeatedFlyingState",   {EV_ACTIVITY_DONE},  nullptr,         endSeatedFidget,    "SeatedFlyingState", Int},
        {"DraggedState",        {EV_PLACED},         nullptr,         storePose,          "StartPoseState"},
        {"MainState",           {EV_ROTATED},        nullptr,         storePose,          "RotatedPort",       Re},
        {"MainState",           {EV_MOVED},          nullptr,         nullptr,            "MovedPort",         Re},
        {"MainState",           {EV_RESET},          nullptr,         nullptr,            "ResetPort",         Re},
        // taken when passed
        {"RotatedPort",         {},                  nullptr,         nullptr,            "RotatedState"},
        {"MovedPort",           {},                  nullptr,         nullptr,            "DraggedState"},
        {"ResetPort",           {},                  nullptr,         nullptr,            "ResetPoseState"},
        {"ResetChoice",         {},                  nullptr,         nullptr,            "SeatedFlyingState", Ext, "ToM3100"},
        {"ResetChoice",         {},                  nullptr,         nullptr,            "PacingState",       Ext, "ToPace"},
        {"StartChoice",         {},                  nullptr,         nullptr,            "SeatedStartState",  Ext, "ToM3100Start"},
        {"StartChoice",         {},                  nullptr,         nullptr,            "NormalStartState",  Ext, "ToNormalStart"},
    },
    initVillain,
};
// clang-format on

class VillainMachine final : public frame::Machine<R> {
public:
    VillainMachine() : Machine(kVillainLayout) {}
};

class VillainBehavior final : public frame::Behavior<VillainMachine> {
public:
    static constexpr const char* kName = "evil_murk";
    VillainBehavior() : Behavior(kName) {}
};

}  // namespace
}  // namespace villain

KX_BEHAVIOR_PLUGIN(villain::VillainBehavior)
