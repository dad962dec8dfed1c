// A crew stand-in for the unit tests, until the crew plug-in drives the road: during a run
// it steps on what lies below it (attribute "Mode" "pick") or walks forward ("walk"), and it
// notes every unit event a crew member takes, naming the sender.
//
// StandInMachine
//   MainState
//     Waiting       -- Go: to Running
//     Running       -- every timer: step on what is below ("pick"); Reset: to Waiting
#include <cstdio>
#include <new>
#include <string>

#include "frame/Frame.h"
#include "ni/NiPick.h"
#include "rootcore/KxEvent.h"
#include "rootcore/KxTrace.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSkill.h"
#include "stagecore/KxSpace.h"

namespace {
using namespace kx;

struct StandInRecord {
    std::string mode;
    NiPointer<KxSkill> walk;
};
using Record = StandInRecord;

void note(KxBehavior* b, const std::string& text) {
    if (!kxtrace::On()) return;
    KxTraceRecord r{KxTraceKind::Message};
    r.actor = b->GetInstanceName();
    r.text = text.c_str();
    kxtrace::Emit(r);
}

KxActor* ownerOf(NiAVObject* o) {
    for (; o; o = o->GetParent())
        if (o->IsKindOf(KxActor::m_RTTI)) return static_cast<KxActor*>(o);
    return nullptr;
}

const char* nameOf(const KxActor* a) { return a ? a->GetInstanceName() : "nobody"; }

void init(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->GetAttribute("Mode", r.mode);
}

void startRun(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (self && r.mode == "walk" && !r.walk) r.walk = self->AddSkill("walk", 0);
}

void endRun(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.walk = nullptr;
}

// As the crew member does on each timer: the offset from the pick origin to what lies below,
// with the picked node, to the actor it belongs to.
void stepOn(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (r.mode != "pick" || !self || !self->space) return;
    NiPick pick;
    pick.SetTarget(self->space);
    const NiPoint3 origin = self->GetWorldTranslate();
    if (!pick.PickObjects(origin, -NiPoint3::UNIT_Z)) return;
    for (unsigned i = 0; i < pick.GetResults().GetSize(); ++i) {
        const NiPick::Record* hit = pick.GetResults().GetAt(i);
        KxActor* under = ownerOf(hit->object);
        if (!under || under == self) continue;
        if (KxEvent* e = new (std::nothrow) KxHitEvent(self, hit->point - origin, hit->object, EV_STEP_ON, hit->instance))
            KxEventManager::SendEvent(under, e);
        return;
    }
}

void noteEvent(Record&, KxBehavior* b) {
    KxEvent* e = b->getEvent();
    if (!e) return;
    const KxActor* from = nullptr;
    std::string extra;
    if (const auto* hit = KxEventCast<KxHitEvent>(e)) {
        from = hit->GetActor();
        char point[64];
        std::snprintf(point, sizeof point, " (%.2f %.2f %.2f)", hit->GetPoint().x, hit->GetPoint().y, hit->GetPoint().z);
        extra = std::string(" at ") + (hit->GetObject() ? hit->GetObject()->GetName() : "-") + point;
    } else if (const auto* ae = KxEventCast<KxActorEvent>(e)) {
        from = ae->GetActor();
    }
    note(b, "got " + std::to_string(e->GetCode()) + (e->GetCode() == EV_GOAL ? "" : std::string(" from ") + nameOf(from)) +
                extra);
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kStandInLayout{
    "StandInMachine",
    "Waiting",
    {
        Row::composite("MainState", frame::Top, nullptr, "Waiting"),
        Row::state    ("Waiting",   "MainState"),
        Row::state    ("Running",   "MainState", startRun, endRun),
    },
    {
        // source        triggers                                           guard    action     target     kind
        {"Waiting",      {EV_GO},                                           nullptr, nullptr,   "Running"},
        {"Running",      {EV_TIMER},                                        nullptr, stepOn,    "Running", frame::Internal},
        {"Running",      {EV_RESET},                                        nullptr, nullptr,   "Waiting"},
        {"MainState",    {EV_BOARD, EV_ACTIVATE, EV_DISMOUNT, EV_PUSH, EV_GOAL}, nullptr, noteEvent, "MainState", frame::Internal},
    },
    init,
};
// clang-format on

class StandInMachine final : public frame::Machine<Record> {
public:
    StandInMachine() : Machine(kStandInLayout) {}
};

class StandInBehavior final : public frame::Behavior<StandInMachine> {
public:
    static constexpr const char* kName = "crew_standin";
    StandInBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(StandInBehavior)
