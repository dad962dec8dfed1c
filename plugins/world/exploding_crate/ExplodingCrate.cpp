// Deliverable mk0032: the villain's exploding crate. An explosion (60) sets it off at any
// time: it plays "exploding1" with its collision volumes off, then "exploding2" while it
// sends 60 to every unit close to it, so that neighbouring crates go off in a chain; when an
// animation of the blast ends it is moved far out of the way. Stop puts it back.
//
// ExplodingCrateMachine
//   MainState          (history stateHistory)  -- 59 reset: re-entered through MainEntry
//     NeutralState     -- 60 -> ExplodingState
//     ExplodingState   -- 19 of "exploding1" -> ExplodedState
//     ExplodedState    -- 19 moved away: internal
//     MainEntry        -> NeutralState
#include <new>

#include "ExplodingCrateRecord.h"
#include "frame/Frame.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "units/PassShow.h"

namespace {
using namespace kx;
using units::startSkillInto;
using units::stopSkillIn;

using Record = exploding_crate::ExplodingCrateRecord;

constexpr const char* kNeutralSkill = "neutral";
constexpr const char* kFirstBlastSkill = "exploding1";
constexpr const char* kSecondBlastSkill = "exploding2";
constexpr int kPlayedOnce = 4;
// Units closer than this (squared distance) are reached by the blast; the blast's direction
// is lifted by kBlastLift before it is made a unit vector.
constexpr float kBlastReachSq = 3200.0f;
constexpr float kBlastLift = 30.0f;
constexpr float kShortestBlast = 1e-6f;
// Where a crate that has gone off waits for Stop: far above the level.
constexpr float kOutOfTheWay = 10000.0f;

// ---------------------------------------------------------------- the blast
// 60 to every unit of the space within reach, the crate itself included (it ignores its own).
void explodeNearbyUnits(KxActor* self) {
    if (!self || !self->space) return;
    const NiPoint3 at = self->GetWorldTranslate();
    int it = 0;
    while (KxActor* unit = self->space->GetNextActor(&KxUnit::m_RTTI, it)) {
        const NiPoint3 d = unit->GetWorldTranslate() - at;
        if (!(d.SqrLength() < kBlastReachSq)) continue;
        NiPoint3 v = d + NiPoint3::UNIT_Z * kBlastLift;
        v = v.Length() > kShortestBlast ? v.UnitVector() : NiPoint3::ZERO;
        if (KxEvent* e = new (std::nothrow) KxHitEvent(self, v, nullptr, EV_EXPLODE, nullptr))
            KxEventManager::SendEvent(unit, e);
    }
}

// ---------------------------------------------------------------- state code
void enterNeutral(Record& r, KxBehavior* b) { startSkillInto(b->getActor(), r.neutralActivity, kNeutralSkill, kPlayedOnce); }
void exitNeutral(Record& r, KxBehavior* b) { stopSkillIn(b->getActor(), r.neutralActivity); }

void enterExploding(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    startSkillInto(self, r.explosionActivity, kFirstBlastSkill, kPlayedOnce);
    if (self) self->SetSubTreeBVsEnabled(false);
}
void exitExploding(Record& r, KxBehavior* b) { stopSkillIn(b->getActor(), r.explosionActivity); }

void enterExploded(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    startSkillInto(self, r.explosionActivity, kSecondBlastSkill, kPlayedOnce);
    explodeNearbyUnits(self);
}

// Back where it stood before it was moved away, solid and shown.
void putBack(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    stopSkillIn(self, r.explosionActivity);
    if (!self) return;
    self->SetAppCulled(false);
    self->SetSubTreeBVsEnabled(true);
    if (r.movedAway) self->SetTranslate(r.savedTranslation);
    r.movedAway = false;
    self->Update();
}

// ---------------------------------------------------------------- guards and actions
bool firstBlastEnded(Record& r, KxBehavior* b, int code) {
    if (code != EV_ACTIVITY_DONE) return true;
    const auto* e = KxEventCast<KxActivityEvent>(b->getEvent());
    return e && r.explosionActivity && e->GetActivity() == r.explosionActivity.get();
}

// The place it came from is kept from the first move only: a further ending activity finds
// it out of the way already.
void moveAway(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    if (!r.movedAway) r.savedTranslation = self->GetTranslate();
    r.movedAway = true;
    self->SetTranslate(NiPoint3::UNIT_Z * kOutOfTheWay);
    self->Update();
}

void volumesOn(Record&, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->SetSubTreeBVsEnabled(true);
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kCrateLayout{
    "ExplodingCrateMachine",
    "NeutralState",
    {
        //              node              parent       history / initial                        entry           exit
        Row::composite("MainState",       frame::Top,  &Record::stateHistory, "NeutralState"),
        Row::state    ("NeutralState",    "MainState",                                          enterNeutral,   exitNeutral),
        Row::state    ("ExplodingState",  "MainState",                                          enterExploding, exitExploding),
        Row::state    ("ExplodedState",   "MainState",                                          enterExploded,  putBack),
        Row::entryPort("MainEntry",       "MainState"),
    },
    {
        // source            triggers             guard            action     target            kind
        {"NeutralState",     {EV_EXPLODE},        nullptr,         nullptr,   "ExplodingState"},
        {"ExplodingState",   {EV_ACTIVITY_DONE},  firstBlastEnded, nullptr,   "ExplodedState"},
        {"ExplodedState",    {EV_ACTIVITY_DONE},  nullptr,         moveAway,  "ExplodedState",  frame::Internal},
        {"MainState",        {EV_RESET},          nullptr,         volumesOn, "MainEntry",      frame::Reentry},
        // taken when passed
        {"MainEntry",        {},                  nullptr,         nullptr,   "NeutralState"},
    },
    nullptr,
};
// clang-format on

class ExplodingCrateMachine final : public frame::Machine<Record> {
public:
    ExplodingCrateMachine() : Machine(kCrateLayout) {}
};

class ExplodingCrateBehavior final : public frame::Behavior<ExplodingCrateMachine> {
public:
    static constexpr const char* kName = "exploding_crate";
    ExplodingCrateBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(ExplodingCrateBehavior)
