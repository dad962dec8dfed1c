// Deliverable mk0004: the villain's door panel, a relay. Once both its "Tagname" and its
// "Activate" are announced it flashes and counts the 38 it gets up to its "Number"; then its
// key light goes on and it sends 38 to every unit whose "Tagname" is its "Activate" (a
// plunger door, a further panel). It counts at any time, run or not; Stop brings it back to
// neutral until the next attribute announcement.
//
// DoorPanelMachine
//   MainState          (history stateHistory)  -- 59 reset: re-entered through MainEntry
//     NeutralState     -- 25 both announced -> FlashState
//     FlashState       -- 38 counted -> KeyOnState
//     KeyOnState
//     MainEntry        -> NeutralState
#include <cstring>
#include <string>

#include "DoorPanelRecord.h"
#include "frame/Frame.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "units/PassShow.h"
#include "world/Activation.h"

namespace {
using namespace kx;
using units::startSkillInto;
using units::stopSkillIn;

using Record = door_panel::DoorPanelRecord;

constexpr const char* kNeutralSkill = "neutral";
constexpr const char* kFlashSkill = "flash";
constexpr const char* kKeyOnSkill = "key1_on";
constexpr int kHeld = 0;
constexpr int kPlayedOnce = 4;

// ---------------------------------------------------------------- state code
void initPanel(Record& r, KxBehavior*) {
    r.activationTag.reset();
    r.tagSeen = false;
}

void enterNeutral(Record& r, KxBehavior* b) { startSkillInto(b->getActor(), r.neutralActivity, kNeutralSkill, kPlayedOnce); }
void exitNeutral(Record& r, KxBehavior* b) { stopSkillIn(b->getActor(), r.neutralActivity); }

void enterFlash(Record& r, KxBehavior* b) {
    r.activationCount = 0;
    startSkillInto(b->getActor(), r.flashActivity, kFlashSkill, kHeld);
}
void exitFlash(Record& r, KxBehavior* b) { stopSkillIn(b->getActor(), r.flashActivity); }

void enterKeyOn(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    startSkillInto(self, r.keyOnActivity, kKeyOnSkill, kPlayedOnce);
    if (r.activationTag) world::activateTaggedUnits(self, *r.activationTag);
}
void exitKeyOn(Record& r, KxBehavior* b) { stopSkillIn(b->getActor(), r.keyOnActivity); }

// ---------------------------------------------------------------- guards
// Each announcement of "Tagname" or "Activate" as text is noted; the panel starts flashing
// once both have been, whichever attribute the current event names.
bool bothAnnounced(Record& r, KxBehavior* b, int code) {
    if (code != EV_ATTRIBUTE_CHANGED) return true;
    const char* name = world::announcedAttribute(b);
    std::string value;
    if (name && world::textAttribute(b->getActor(), name, value)) {
        if (std::strcmp(name, world::kTagnameKey) == 0) r.tagSeen = true;
        else if (std::strcmp(name, world::kActivateKey) == 0) r.activationTag = value;
    }
    return r.tagSeen && r.activationTag.has_value();
}

// Every 38 counts, whoever sent it.
bool countActivation(Record& r, KxBehavior* b, int code) {
    return code != EV_ACTIVATE || world::countActivation(b->getActor(), r.activationCount);
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kPanelLayout{
    "DoorPanelMachine",
    "NeutralState",
    {
        //              node            parent       history / initial                        entry         exit
        Row::composite("MainState",     frame::Top,  &Record::stateHistory, "NeutralState"),
        Row::state    ("NeutralState",  "MainState",                                          enterNeutral, exitNeutral),
        Row::state    ("FlashState",    "MainState",                                          enterFlash,   exitFlash),
        Row::state    ("KeyOnState",    "MainState",                                          enterKeyOn,   exitKeyOn),
        Row::entryPort("MainEntry",     "MainState"),
    },
    {
        // source          triggers                 guard            action   target          kind
        {"NeutralState",   {EV_ATTRIBUTE_CHANGED},  bothAnnounced,   nullptr, "FlashState"},
        {"FlashState",     {EV_ACTIVATE},           countActivation, nullptr, "KeyOnState"},
        {"MainState",      {EV_RESET},              nullptr,         nullptr, "MainEntry",    frame::Reentry},
        // taken when passed
        {"MainEntry",      {},                      nullptr,         nullptr, "NeutralState"},
    },
    initPanel,
};
// clang-format on

class DoorPanelMachine final : public frame::Machine<Record> {
public:
    DoorPanelMachine() : Machine(kPanelLayout) {}
};

class DoorPanelBehavior final : public frame::Behavior<DoorPanelMachine> {
public:
    static constexpr const char* kName = "door_panel";
    DoorPanelBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(DoorPanelBehavior)
