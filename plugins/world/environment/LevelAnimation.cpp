// The level model's own animations: five loops and five "shutoff" loops from the level's
// start, the shutoffs ended and "goo disappear" played once at the goal, and the credits
// animation on the credits level. Stop restarts the loops.
//
// LevelAnimationMachine
//   MainState   -- 19 ends the credits, 90 the shutoffs, 59 restarts, 94 starts the credits
#include "EnvironmentRecords.h"
#include "stagecore/KxSpace.h"

namespace environment {
namespace {
using namespace kx;
using Record = LevelAnimationRecord;

constexpr const char* kAnimSkills[kLevelAnimCount] = {"anim1", "anim2", "anim3", "anim4", "anim5"};
constexpr const char* kShutoffSkills[kLevelAnimCount] = {"shutoff1", "shutoff2", "shutoff3", "shutoff4",
                                                         "shutoff5"};
constexpr const char* kCreditsSkill = "credits";
constexpr const char* kGooDisappearSkill = "goo disappear";
constexpr const char* kCreditsOption = "Credits";
// Loops that nothing waits for, and moves played once whose end comes as 19.
constexpr int kLoopMode = 0;
constexpr int kOnceMode = 4;

void startLevelAnims(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    for (int i = 0; i < kLevelAnimCount; ++i)
        if (!r.anims[i]) r.anims[i] = self->AddSkill(kAnimSkills[i], kLoopMode);
    for (int i = 0; i < kLevelAnimCount; ++i)
        if (!r.shutoffs[i]) r.shutoffs[i] = self->AddSkill(kShutoffSkills[i], kLoopMode);
}

// Ends every activity of the environment actor, the other machines' included.
void stopLevelAnims(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.credits = nullptr;
    for (auto& a : r.anims) a = nullptr;
    for (auto& s : r.shutoffs) s = nullptr;
    r.gooDisappear = nullptr;
}

void endCredits(Record& r, KxBehavior* b) {
    const auto* done = KxEventCast<KxActivityEvent>(b->getEvent());
    if (!done || !r.credits || done->GetActivity() != r.credits.get()) return;
    if (KxActor* self = b->getActor()) self->RemoveActivity(r.credits);
    r.credits = nullptr;
}

void goalAnims(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    for (auto& s : r.shutoffs) {
        self->RemoveActivity(s);
        s = nullptr;
    }
    if (!r.gooDisappear) r.gooDisappear = self->AddSkill(kGooDisappearSkill, kOnceMode);
}

void startCredits(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self || r.credits || !self->space || !self->space->IsOption(kCreditsOption)) return;
    r.credits = self->AddSkill(kCreditsSkill, kOnceMode);
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kLevelAnimLayout{
    "LevelAnimationMachine",
    "MainState",
    {
        //         node         parent      entry            exit
        Row::state("MainState", frame::Top, startLevelAnims, stopLevelAnims),
    },
    {
        // source     triggers              guard    action        target       kind
        {"MainState", {EV_ACTIVITY_DONE},   nullptr, endCredits,   "MainState", frame::Internal},
        {"MainState", {EV_GOAL},            nullptr, goalAnims,    "MainState", frame::Internal},
        {"MainState", {EV_RESET},           nullptr, nullptr,      "MainState", frame::Reentry},
        {"MainState", {EV_SPACE_LOADED},    nullptr, startCredits, "MainState", frame::Internal},
    },
};
// clang-format on

}  // namespace

LevelAnimationMachine::LevelAnimationMachine() : Machine(kLevelAnimLayout) {}

}  // namespace environment
