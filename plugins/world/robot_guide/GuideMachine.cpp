// Deliverable R4401: the robot guide, behaviour "tinker". He idles and fidgets while the
// puzzle is built, flashes while the game flow plays his lines (76 on and off), runs his "go"
// loop while the simulation runs (not in a training level), cheers at the goal, and can be
// flattened by a heavy object or zapped by a laser until Stop. His screen steps through the
// frames of a four-frame texture every fourth poll.
//
// GuideMachine
//   MainState        (history stateHistory)
//     FlattenedState -- "flattened", then "seated at rest", until Stop
//     GoState        -- "go" with an occasional "go fidget"
//     IdleState      -- "at_rest" with an occasional "fidget"; "flashing" during a line
//     VictoryState   -- "victory"
//     ZappedState    -- "zap", until Stop
#include <strings.h>

#include "GuideRecord.h"
#include "frame/Frame.h"
#include "ni/NiNode.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxSpace.h"
#include "units/PassShow.h"
#include "world/Character.h"

namespace guide {

NiTextureProperty* findTextureProperty(NiAVObject* node) {
    auto* parent = NiDynamicCast<NiNode>(node);
    if (!parent) return nullptr;
    for (unsigned i = 0; i < parent->GetArrayCount(); ++i) {
        NiAVObject* child = parent->GetAt(i);
        if (!child) continue;
        auto* texture = NiDynamicCast<NiTextureProperty>(child->GetProperty(NiTextureProperty::ms_iType));
        if (texture && texture->frameCount == kScreenFrames) return texture;
        // Every branch is searched, not only the first child's.
        if (NiTextureProperty* below = findTextureProperty(child)) return below;
    }
    return nullptr;
}

namespace {

using namespace kx;
using R = GuideRecord;
using B = KxBehavior;
using units::startSkillInto;
using units::stopSkillIn;

constexpr int kLoop = 0;
constexpr int kOnce = 4;
constexpr const char* kTrainingOption = "Training";
// What is heavy enough to flatten him (any case).
constexpr const char* kHeavyTypes[] = {"MK0036", "W7199", "W7075"};

KxActor* self(B* b) { return b ? b->getActor() : nullptr; }
void removeAll(B* b) {
    if (KxActor* guide = self(b)) guide->RemoveAllActivities();
}

// ---------------------------------------------------------------- record operations

void initGuide(R& r, B* b) {
    r.stateHistory = nullptr;
    r.textureProperty = findTextureProperty(self(b));
}

// ---------------------------------------------------------------- states

void enterFlattened(R& r, B* b) { startSkillInto(self(b), r.flattened, "flattened", kOnce); }
void exitFlattened(R& r, B* b) {
    removeAll(b);
    r.flattened = nullptr;
    r.seatedAtRest = nullptr;
}

void enterGo(R& r, B* b) {
    startSkillInto(self(b), r.go, "go", kLoop);
    r.goIdleRunning = true;
    world::reseed(self(b));
    r.goLimit = world::randomUnit() * kIdleRange;
    r.goTime = 0.0f;
    r.goFlashCount = 0;
}
void exitGo(R& r, B* b) {
    removeAll(b);
    r.go = nullptr;
    r.goFidget = nullptr;
}

void enterIdle(R& r, B* b) {
    startSkillInto(self(b), r.rest, "at_rest", kLoop);
    r.idleRunning = true;
    world::reseed(self(b));
    r.idleLimit = world::randomUnit() * kIdleRange;
    r.idleTime = 0.0f;
    r.idleFlashCount = 0;
}
void exitIdle(R& r, B* b) {
    removeAll(b);
    r.rest = nullptr;
    r.fidget = nullptr;
    r.flashing = nullptr;
}

void enterVictory(R& r, B* b) { world::restartSkillIn(self(b), r.victory, "victory", kLoop); }
void exitVictory(R& r, B* b) {
    removeAll(b);
    r.victory = nullptr;
}

void enterZapped(R& r, B* b) { startSkillInto(self(b), r.zap, "zap", kLoop); }
void exitZapped(R& r, B* b) {
    removeAll(b);
    r.zap = nullptr;
}

// ---------------------------------------------------------------- the screen

// Counts the poll and steps the screen every kPollsPerFrame polls, wrapping to frame 0;
// answers whether the guide has a space. The count wraps with or without a screen.
bool stepScreen(R& r, B* b, int& count) {
    if (++count >= kPollsPerFrame) {
        count = 0;
        if (NiTextureProperty* screen = r.textureProperty.get()) {
            const int next = screen->currentFrame + 1;
            screen->currentFrame = next >= screen->frameCount ? 0 : next;
        }
    }
    return self(b) && self(b)->space;
}
bool idleScreen(R& r, B* b, int code) { return code != EV_TICK || stepScreen(r, b, r.idleFlashCount); }
bool goScreen(R& r, B* b, int code) { return code != EV_TICK || stepScreen(r, b, r.goFlashCount); }

// ---------------------------------------------------------------- idle

void idleTimer(R& r, B* b) {
    if (!r.idleRunning || r.flashing) return;
    r.idleTime += world::frameTimeOf(self(b));
    if (r.idleTime <= r.idleLimit) return;
    stopSkillIn(self(b), r.rest);
    r.idleLimit = world::randomUnit() * kIdleRange;
    r.idleRunning = false;
    r.idleTime = 0.0f;
    startSkillInto(self(b), r.fidget, "fidget", kOnce);
}

void endFidget(R& r, B* b) {
    if (!world::finished(b, r.fidget)) return;
    r.idleRunning = true;
    stopSkillIn(self(b), r.fidget);
    startSkillInto(self(b), r.rest, "at_rest", kLoop);
}

// On starts "flashing" over the rest; off, or on while flashing, ends it.
void flashSwitch(R& r, B* b) {
    KxActor* guide = self(b);
    const bool startFlashing = world::voiceSignal(b->getEvent()) == world::Signal::On && !r.flashing;
    removeAll(b);
    r.rest = nullptr;
    r.fidget = nullptr;
    r.flashing = nullptr;
    startSkillInto(guide, r.rest, "at_rest", kLoop);
    if (startFlashing) startSkillInto(guide, r.flashing, "flashing", kLoop);
}

bool notTraining(R&, B* b, int code) {
    if (code != EV_GO) return true;
    KxActor* guide = self(b);
    std::string value;
    return !(guide && guide->space && guide->space->GetOptionValue(kTrainingOption, value));
}

// ---------------------------------------------------------------- go

void goIdle(R& r, B* b) {
    if (!r.goIdleRunning) return;
    r.goTime += world::frameTimeOf(self(b));
    if (r.goTime <= r.goLimit) return;
    stopSkillIn(self(b), r.go);
    r.goIdleRunning = false;
    r.goTime = 0.0f;
    r.goLimit = world::randomUnit() * kIdleRange;
    startSkillInto(self(b), r.goFidget, "go fidget", kOnce);
}

void endGoFidget(R& r, B* b) {
    if (!world::finished(b, r.goFidget)) return;
    r.goIdleRunning = true;
    stopSkillIn(self(b), r.goFidget);
    startSkillInto(self(b), r.go, "go", kLoop);
}

// A heavy object with a body, touching him well above his origin.
bool flattenGuard(R&, B* b, int code) {
    if (code != EV_CONTACT) return true;
    const auto* contact = KxEventCast<KxContactEvent>(b->getEvent());
    KxActor* guide = self(b);
    KxActor* other = contact ? contact->GetActor() : nullptr;
    if (!guide || !other) return false;
    bool heavy = false;
    for (const char* type : kHeavyTypes) heavy = heavy || strcasecmp(other->GetTypeName(), type) == 0;
    if (!heavy || !other->GetDynBody(false)) return false;
    return (contact->GetPoint() - guide->GetWorldTranslate()) * NiPoint3::UNIT_Z > kFlattenHeight;
}

// ---------------------------------------------------------------- flattened

bool flattenedEnded(R& r, B* b, int code) { return code != EV_ACTIVITY_DONE || world::finished(b, r.flattened); }
void sitFlattened(R& r, B* b) {
    stopSkillIn(self(b), r.flattened);
    startSkillInto(self(b), r.seatedAtRest, "seated at rest", kLoop);
}

using Row = frame::Rows<R>;
constexpr auto Int = frame::Internal;

// clang-format off
const frame::Layout<R> kGuideLayout{
    "GuideMachine",
    "IdleState",
    {
        //              node              parent       history            entry           exit
        Row::composite("MainState",       frame::Top,  &R::stateHistory),
        Row::state    ("FlattenedState",  "MainState",                    enterFlattened, exitFlattened),
        Row::state    ("GoState",         "MainState",                    enterGo,        exitGo),
        Row::state    ("IdleState",       "MainState",                    enterIdle,      exitIdle),
        Row::state    ("VictoryState",    "MainState",                    enterVictory,   exitVictory),
        Row::state    ("ZappedState",     "MainState",                    enterZapped,    exitZapped),
    },
    {
        // source           triggers                    guard           action        target            kind
        {"FlattenedState",  {EV_RESET},                 nullptr,        nullptr,      "IdleState"},
        {"FlattenedState",  {EV_ACTIVITY_DONE},         flattenedEnded, sitFlattened, "FlattenedState", Int},
        {"GoState",         {EV_CONTACT},               flattenGuard,   nullptr,      "FlattenedState"},
        {"GoState",         {EV_TICK},                  goScreen,       goIdle,       "GoState",        Int},
        {"GoState",         {EV_LASER_HIT},             nullptr,        nullptr,      "ZappedState"},
        {"GoState",         {EV_CREW_LOST, EV_RESET},   nullptr,        nullptr,      "IdleState"},
        {"GoState",         {EV_GOAL},                  nullptr,        nullptr,      "VictoryState"},
        {"GoState",         {EV_ACTIVITY_DONE},         nullptr,        endGoFidget,  "GoState",        Int},
        {"IdleState",       {EV_TICK},                  idleScreen,     idleTimer,    "IdleState",      Int},
        {"IdleState",       {EV_SWITCH},                nullptr,        flashSwitch,  "IdleState",      Int},
        {"IdleState",       {EV_GO},                    notTraining,    nullptr,      "GoState"},
        {"IdleState",       {EV_GOAL},                  nullptr,        nullptr,      "VictoryState"},
        {"IdleState",       {EV_ACTIVITY_DONE},         nullptr,        endFidget,    "IdleState",      Int},
        {"VictoryState",    {EV_RESET, EV_CREW_LOST},   nullptr,        nullptr,      "IdleState"},
        {"VictoryState",    {EV_GO},                    nullptr,        nullptr,      "GoState"},
        {"ZappedState",     {EV_RESET},                 nullptr,        nullptr,      "IdleState"},
        // The guide holds no other actor: a removal changes nothing.
        {"MainState",       {EV_ACTOR_REMOVED},         nullptr,        nullptr,      "MainState",      Int},
    },
    initGuide,
};
// clang-format on

class GuideMachine final : public frame::Machine<R> {
public:
    GuideMachine() : Machine(kGuideLayout) {}
};

class GuideBehavior final : public frame::Behavior<GuideMachine> {
public:
    static constexpr const char* kName = "tinker";
    GuideBehavior() : Behavior(kName) {}
};

}  // namespace
}  // namespace guide

KX_BEHAVIOR_PLUGIN(guide::GuideBehavior)
