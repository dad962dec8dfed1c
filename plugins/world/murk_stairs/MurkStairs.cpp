// Deliverable mk0042: the villain's stairs. A crew member in a stair sphere that faces along
// the stairs and stands close to their axis hears 14: with UNIT_X and the stair node when it
// stands on the step (it climbs), with ZERO and no node when it does not yet.
//
// MurkStairsMachine
//   MainState              -- 39 from a crew member: the stairs' answer (internal)
#include <cmath>
#include <new>

#include "DummySpheres.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxEventManager.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;
using Record = climb::MurkStairsRecord;

constexpr const char* const kStairDummies[2] = {"stairs_dummy1", "stairs_dummy2"};
constexpr float kStairSphereRadius = 30.0f;
// Thresholds are compared in double precision, as they are written.
constexpr double kFacingStairs = 0.95;     // cosine between its back axis and the stairs' Y
constexpr double kOffAxisSq = 410.0;       // squared offset along its own X axis
constexpr double kHeightBand = 25.0;       // height from the stair node, either way
constexpr double kStepBehind = -18.0;      // along the stairs' Y: on the step between these
constexpr double kStepAhead = 5.0;

void initStairs(Record& r, KxBehavior* b) {
    climb::placeDummySpheres(r.stairs, b->getActor(), kStairDummies, kStairSphereRadius);
}

bool crewGuard(Record&, KxBehavior* b, int code) {
    if (code != EV_SPHERE_HIT) return true;
    const auto* e = KxEventCast<KxSphereHitEvent>(b->getEvent());
    return e && units::isCrewMember(e->GetActor());
}

void sendStairsHit(Record& r, KxBehavior* b) {
    const auto* e = KxEventCast<KxSphereHitEvent>(b->getEvent());
    KxActor* self = b->getActor();
    KxActor* crew = e ? e->GetActor() : nullptr;
    NiAVObject* stair = climb::enteredDummy(r.stairs, e);
    if (!self || !crew || !stair) return;
    const NiPoint3 offset = crew->GetWorldTranslate() - stair->GetWorldTranslate();
    const NiPoint3 back = crew->GetWorldRotate() * NiPoint3::UNIT_Y;
    const NiPoint3 side = crew->GetWorldRotate() * NiPoint3::UNIT_X;
    const NiPoint3 axis = stair->GetWorldRotate() * NiPoint3::UNIT_Y;
    const NiPoint3 offAxis = side * (offset * side);
    const double height = std::fabs(static_cast<double>(offset * NiPoint3::UNIT_Z));
    const double along = offset * axis;
    if (!(static_cast<double>(back * axis) > kFacingStairs && static_cast<double>(offAxis.SqrLength()) < kOffAxisSq &&
          height < kHeightBand))
        return;
    const bool onStep = along > kStepBehind && along < kStepAhead;
    if (KxEvent* hit = new (std::nothrow)
            KxHitEvent(self, onStep ? NiPoint3::UNIT_X : NiPoint3::ZERO, onStep ? stair : nullptr, EV_CLIMB_STAIRS))
        KxEventManager::SendEvent(crew, hit);
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kStairsLayout{
    "MurkStairsMachine",
    "MainState",
    {
        Row::state("MainState", frame::Top),
    },
    {
        // source       triggers          guard      action         target       kind
        {"MainState",   {EV_SPHERE_HIT},  crewGuard, sendStairsHit, "MainState", frame::Internal},
    },
    initStairs,
};
// clang-format on

class MurkStairsMachine final : public frame::Machine<Record> {
public:
    MurkStairsMachine() : Machine(kStairsLayout) {}
};

class MurkStairsBehavior final : public frame::Behavior<MurkStairsMachine> {
public:
    static constexpr const char* kName = "murk_stairs";
    MurkStairsBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(MurkStairsBehavior)
