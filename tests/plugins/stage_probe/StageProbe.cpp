// A plug-in for the stage: it walks, waves, counts timers and notes what the framework
// raises, so that the update loop's order shows in the trace.
//
// ProbeMachine
//   MainState (no history)
//     Idle       -- 43 (Go): start "walk" (loops) and "wave" (mode 4), write "Waving"
//     Moving     -- 19: note the ended activity; 56: count timers; 25: note the attribute;
//                   76: stop the wave (an action's stop)
#include <string>

#include "frame/Frame.h"
#include "rootcore/KxTrace.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSkill.h"

namespace {
using namespace kx;

struct ProbeRecord {
    NiPointer<KxSkill> walk;
    NiPointer<KxSkill> wave;
    int timers = 0;
};

void note(KxBehavior* b, const std::string& text) {
    if (!kxtrace::On()) return;
    KxTraceRecord r{KxTraceKind::Message};
    r.actor = b->GetInstanceName();
    r.text = text.c_str();
    kxtrace::Emit(r);
}

void startMoving(ProbeRecord& r, KxBehavior* b) {
    KxActor* a = b->getActor();
    if (!a) return;
    if (!r.walk) r.walk = a->AddSkill("walk", 0);
    if (!r.wave) r.wave = a->AddSkill("wave", 4);
    a->SetAttribute("Waving", 1, true);
}
void activityDone(ProbeRecord& r, KxBehavior* b) {
    auto* e = KxEventCast<KxActivityEvent>(b->getEvent());
    if (!e) return;
    note(b, std::string("done ") + e->GetActivity()->GetName() + (e->GetActivity() == r.wave.get() ? " (wave)" : ""));
    if (e->GetActivity() == r.wave.get()) r.wave = nullptr;
}
void timer(ProbeRecord& r, KxBehavior* b) {
    if (++r.timers % 5 == 0) note(b, "timers " + std::to_string(r.timers));
}
void attribute(ProbeRecord&, KxBehavior* b) {
    if (auto* e = KxEventCast<KxAttributeEvent>(b->getEvent())) note(b, std::string("attr ") + e->GetAttributeName());
}
void removed(ProbeRecord&, KxBehavior* b) {
    if (auto* e = KxEventCast<KxActorNoticeEvent>(b->getEvent()))
        note(b, std::string("removed ") + (e->GetActor() ? e->GetActor()->GetInstanceName() : "?"));
}
void stopWave(ProbeRecord& r, KxBehavior* b) {
    if (KxActor* a = b->getActor()) a->RemoveActivity(r.wave);
}
void stopMoving(ProbeRecord& r, KxBehavior* b) {
    if (KxActor* a = b->getActor()) a->RemoveAllActivities();
    r.walk = nullptr;
    r.wave = nullptr;
}

using Row = frame::Rows<ProbeRecord>;
const frame::Layout<ProbeRecord> kProbeLayout{
    "ProbeMachine",
    "Idle",
    {
        //           node        parent       history / initial       entry   exit
        Row::composite("MainState", frame::Top, nullptr),
        Row::state("Idle",       "MainState"),
        Row::state("Moving",     "MainState",                         startMoving, stopMoving),
    },
    {
        // source       triggers          guard    action        target     kind
        {"Idle",        {EV_GO},          nullptr, nullptr,      "Moving"},
        {"Moving",      {EV_RESET},       nullptr, nullptr,      "Idle"},
        {"Moving",      {EV_ACTIVITY_DONE}, nullptr, activityDone, "Moving", frame::Internal},
        {"Moving",      {EV_SWITCH},      nullptr, stopWave,     "Moving",  frame::Internal},
        {"MainState",   {EV_TIMER},       nullptr, timer,        "MainState", frame::Internal},
        {"MainState",   {EV_ATTRIBUTE_CHANGED}, nullptr, attribute, "MainState", frame::Internal},
        {"MainState",   {EV_ACTOR_REMOVED}, nullptr, removed,    "MainState", frame::Internal},
    },
};

class ProbeMachine final : public frame::Machine<ProbeRecord> {
public:
    ProbeMachine() : Machine(kProbeLayout) {}
};
class ProbeBehavior final : public frame::Behavior<ProbeMachine> {
public:
    static constexpr const char* kName = "stage_probe";
    ProbeBehavior() : Behavior(kName) {}
};
}  // namespace

KX_BEHAVIOR_PLUGIN(ProbeBehavior)
