// Deliverable mk0019a: the villain's plunger door. Once its "Tagname" is announced it counts
// the 38 that activators and panels send it up to its "Number"; then it announces the goal
// when it carries "Goal", waits a second, opens and stays open. The pointer over it shows
// "rollover" while it waits and once open; a selection of the open door shows "selected".
// Stop closes it and the count starts again.
//
// PlungerDoorMachine
//   MainState          (history stateHistory)  -- 59 reset: re-entered through MainEntry
//     UntaggedState    -- 25 "Tagname" announced -> ReadyState
//     ReadyState       -- 38 counted -> UnlockedState; 77, 78 pointer: internal
//     UnlockedState    -- 0 after a second -> OpeningState
//     OpeningState     -- 19 -> OpenState
//     OpenState        -- 78, 77 pointer, 27 selected: internal
//     MainEntry        -> ReadyState
#include <cstring>
#include <new>
#include <string>

#include "PlungerDoorRecord.h"
#include "frame/Frame.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSpace.h"
#include "units/PassShow.h"
#include "world/Activation.h"

namespace {
using namespace kx;
using units::startSkillInto;
using units::stopSkillIn;

using Record = plunger_door::PlungerDoorRecord;

constexpr const char* kGoalKey = "Goal";
constexpr const char* kNeutralSkill = "neutral";
constexpr const char* kRolloverSkill = "rollover";
constexpr const char* kSelectedSkill = "selected";
constexpr const char* kOpeningSkill = "opening";
constexpr const char* kOpenSkill = "open";
constexpr int kHeld = 0;
constexpr int kPlayedOnce = 4;
constexpr int kDoorMove = 20;
// The wait between unlocking and opening, ended on the first poll past it.
constexpr float kOpenDelaySeconds = 1.0f;
// The camera's look at the door as it opens.
constexpr int kOpenCameraAction = 230;
constexpr int kOpenCameraType = 1;
constexpr float kOpenCameraSeconds = 0.0f;

// ---------------------------------------------------------------- state code
void initDoor(Record& r, KxBehavior*) { r.tagSeen = false; }

void enterReady(Record& r, KxBehavior* b) {
    r.activationCount = 0;
    startSkillInto(b->getActor(), r.neutralActivity, kNeutralSkill, kPlayedOnce);
}
void exitReady(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.neutralActivity = nullptr;
    r.rolloverActivity = nullptr;
}

void enterUnlocked(Record& r, KxBehavior* b) {
    r.openDelay = 0.0f;
    std::string goal;
    if (!world::textAttribute(b->getActor(), kGoalKey, goal)) return;
    if (KxEvent* e = new (std::nothrow) KxEvent(EV_GOAL)) KxActorManager::SendEvent(e);
}

void enterOpening(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    startSkillInto(self, r.doorActivity, kOpeningSkill, kDoorMove);
    KxIcam::AddAction(self, kOpenCameraAction, NiPoint3::ZERO, kOpenCameraType, kOpenCameraSeconds);
}
void exitOpening(Record& r, KxBehavior* b) { stopSkillIn(b->getActor(), r.doorActivity); }

void enterOpen(Record& r, KxBehavior* b) { startSkillInto(b->getActor(), r.doorActivity, kOpenSkill, kDoorMove); }
void exitOpen(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.selectedActivity = nullptr;
    r.doorActivity = nullptr;
    r.neutralActivity = nullptr;
}

// ---------------------------------------------------------------- guards and actions
// Any text "Tagname", empty or not, tags the door.
bool tagAnnounced(Record& r, KxBehavior* b, int code) {
    if (code != EV_ATTRIBUTE_CHANGED) return true;
    const char* name = world::announcedAttribute(b);
    std::string tag;
    if (name && std::strcmp(name, world::kTagnameKey) == 0 && world::textAttribute(b->getActor(), name, tag))
        r.tagSeen = true;
    return r.tagSeen;
}

// Every 38 counts, whoever sent it.
bool countActivation(Record& r, KxBehavior* b, int code) {
    return code != EV_ACTIVATE || world::countActivation(b->getActor(), r.activationCount);
}

bool unlockDelay(Record& r, KxBehavior* b, int code) {
    if (code != EV_TICK) return true;
    KxActor* self = b->getActor();
    if (!self || !self->space) return false;
    r.openDelay += self->space->frameTime;
    return r.openDelay > kOpenDelaySeconds;
}

void pointerEnters(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    stopSkillIn(self, r.neutralActivity);
    startSkillInto(self, r.rolloverActivity, kRolloverSkill, kPlayedOnce);
}
void pointerLeaves(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    stopSkillIn(self, r.rolloverActivity);
    startSkillInto(self, r.neutralActivity, kNeutralSkill, kPlayedOnce);
}

bool notYetSelected(Record& r, KxBehavior*, int code) { return code != EV_SELECTED || !r.selectedActivity; }
void showSelected(Record& r, KxBehavior* b) { startSkillInto(b->getActor(), r.selectedActivity, kSelectedSkill, kHeld); }

// Only a tagged door is closed by Stop: one without "Tagname" stays untagged and deaf to 38.
bool tagged(Record& r, KxBehavior*, int code) { return code != EV_RESET || r.tagSeen; }
void closeDoor(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.neutralActivity = nullptr;
    r.doorActivity = nullptr;
    r.rolloverActivity = nullptr;
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kDoorLayout{
    "PlungerDoorMachine",
    "UntaggedState",
    {
        //              node             parent       history / initial                         entry          exit
        Row::composite("MainState",      frame::Top,  &Record::stateHistory, "UntaggedState"),
        Row::state    ("UntaggedState",  "MainState"),
        Row::state    ("ReadyState",     "MainState",                                           enterReady,    exitReady),
        Row::state    ("UnlockedState",  "MainState",                                           enterUnlocked),
        Row::state    ("OpeningState",   "MainState",                                           enterOpening,  exitOpening),
        Row::state    ("OpenState",      "MainState",                                           enterOpen,     exitOpen),
        Row::entryPort("MainEntry",      "MainState"),
    },
    {
        // source           triggers                 guard            action          target           kind
        {"UntaggedState",   {EV_ATTRIBUTE_CHANGED},  tagAnnounced,    nullptr,        "ReadyState"},
        {"ReadyState",      {EV_ACTIVATE},           countActivation, nullptr,        "UnlockedState"},
        {"ReadyState",      {EV_MOUSE_ENTER},        nullptr,         pointerEnters,  "ReadyState",    frame::Internal},
        {"ReadyState",      {EV_MOUSE_LEAVE},        nullptr,         pointerLeaves,  "ReadyState",    frame::Internal},
        {"UnlockedState",   {EV_TICK},               unlockDelay,     nullptr,        "OpeningState"},
        {"OpeningState",    {EV_ACTIVITY_DONE},      nullptr,         nullptr,        "OpenState"},
        {"OpenState",       {EV_MOUSE_LEAVE},        nullptr,         pointerLeaves,  "OpenState",     frame::Internal},
        {"OpenState",       {EV_MOUSE_ENTER},        nullptr,         pointerEnters,  "OpenState",     frame::Internal},
        {"OpenState",       {EV_SELECTED},           notYetSelected,  showSelected,   "OpenState",     frame::Internal},
        {"MainState",       {EV_RESET},              tagged,          closeDoor,      "MainEntry",     frame::Reentry},
        // taken when passed
        {"MainEntry",       {},                      nullptr,         nullptr,        "ReadyState"},
    },
    initDoor,
};
// clang-format on

class PlungerDoorMachine final : public frame::Machine<Record> {
public:
    PlungerDoorMachine() : Machine(kDoorLayout) {}
};

class PlungerDoorBehavior final : public frame::Behavior<PlungerDoorMachine> {
public:
    static constexpr const char* kName = "plunger_door";
    PlungerDoorBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(PlungerDoorBehavior)
