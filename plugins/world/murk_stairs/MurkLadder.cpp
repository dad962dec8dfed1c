// Deliverable mk0040: the villain's ladder. Any actor in a ladder sphere that faces the
// ladder node and stands in front of it, close to its axis, hears 15 with UNIT_X and the node;
// the node's height tells the crew member to climb up or down.
//
// MurkLadderMachine
//   MainState              -- 39: the ladder's answer (internal)
#include <cmath>
#include <new>

#include "DummySpheres.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxEventManager.h"

namespace {
using namespace kx;
using Record = climb::MurkLadderRecord;

constexpr const char* const kLadderDummies[4] = {"ladder_dummy1", "ladder_dummy2", "ladder_dummy3", "ladder_dummy4"};
constexpr float kLadderSphereRadius = 20.0f;
// Thresholds are compared in double precision, as they are written.
// Cosine between its facing and the node's Y, more than: the crew member's own ladder test, so
// that a climber is told only what it takes (the looser half sent hits it always refused).
constexpr double kFacingLadder = 0.707;
constexpr double kSideways = 20.0;     // |x| in the node's frame, less than
constexpr double kInFront = -5.0;      // y in the node's frame, more than

void initLadder(Record& r, KxBehavior* b) {
    climb::placeDummySpheres(r.ladder, b->getActor(), kLadderDummies, kLadderSphereRadius);
}

void sendClimbHit(Record& r, KxBehavior* b) {
    const auto* e = KxEventCast<KxSphereHitEvent>(b->getEvent());
    KxActor* self = b->getActor();
    KxActor* climber = e ? e->GetActor() : nullptr;
    NiAVObject* rung = climb::enteredDummy(r.ladder, e);
    if (!self || !climber || !rung) return;
    const NiPoint3 facing = climber->GetWorldRotate() * -NiPoint3::UNIT_Y;
    const NiPoint3 ladderY = rung->GetWorldRotate() * NiPoint3::UNIT_Y;
    if (!(static_cast<double>(ladderY * facing) > kFacingLadder)) return;
    const NiPoint3 toRung = rung->GetWorldRotate().Transpose() * (rung->GetWorldTranslate() - climber->GetWorldTranslate());
    if (!(std::fabs(static_cast<double>(toRung.x)) < kSideways && static_cast<double>(toRung.y) > kInFront)) return;
    if (KxEvent* hit = new (std::nothrow) KxHitEvent(self, NiPoint3::UNIT_X, rung, EV_CLIMB_LADDER))
        KxEventManager::SendEvent(climber, hit);
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kLadderLayout{
    "MurkLadderMachine",
    "MainState",
    {
        Row::state("MainState", frame::Top),
    },
    {
        // source       triggers          guard    action        target       kind
        {"MainState",   {EV_SPHERE_HIT},  nullptr, sendClimbHit, "MainState", frame::Internal},
    },
    initLadder,
};
// clang-format on

class MurkLadderMachine final : public frame::Machine<Record> {
public:
    MurkLadderMachine() : Machine(kLadderLayout) {}
};

class MurkLadderBehavior final : public frame::Behavior<MurkLadderMachine> {
public:
    static constexpr const char* kName = "murk_ladder";
    MurkLadderBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(MurkLadderBehavior)
