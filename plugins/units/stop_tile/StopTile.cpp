// Deliverable W7208: the stop tile, the goal of a puzzle. During a run the first crew member
// that walks into its sphere makes it announce 90 to every actor; from that moment it stays
// silent until the next Go (so does any other 90 that reaches it).
//
// StopTileMachine
//   MainState          (history stateHistory)
//     WatchState       -- 39 announce (never fires), 43 go, 90 solved, 59 reset: all internal
#include <new>

#include "frame/Frame.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;

struct StopTileRecord {
    KxState* stateHistory = nullptr;
    bool running = false;
    bool solved = false;
};
using Record = StopTileRecord;

constexpr float kGoalSphereRadius = 20.0f;

void initTile(Record& r, KxBehavior* b) {
    // Centred on the tile itself; the handle is not needed: every 39 the tile gets is its own.
    if (KxActor* self = b->getActor()) self->AddCollSphere(nullptr, kGoalSphereRadius);
    r.running = false;
}

// The tile's whole reaction to a crew member: it announces the goal and answers false, so
// that the transition itself never fires. It falls silent as it announces, not when its own
// 90 comes back: two crew members entering in one update queue two 39 before that 90.
bool stopTileHitGuard(Record& r, KxBehavior* b, int code) {
    if (code != EV_SPHERE_HIT) return true;
    if (!r.running || r.solved) return false;
    const auto* e = KxEventCast<KxSphereHitEvent>(b->getEvent());
    KxActor* a = e ? e->GetActor() : nullptr;
    if (!a) return false;
    if (!units::isCrewMember(a) || a->GetDynBody(false)) return false;
    if (KxEvent* goal = new (std::nothrow) KxEvent(EV_GOAL)) {
        KxActorManager::SendEvent(goal);
        r.solved = true;
    }
    return false;
}

void go(Record& r, KxBehavior*) {
    r.running = true;
    r.solved = false;
}
void solved(Record& r, KxBehavior*) { r.solved = true; }
void reset(Record& r, KxBehavior*) {
    r.running = false;
    r.solved = false;
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kTileLayout{
    "StopTileMachine",
    "WatchState",
    {
        //              node           parent       history / initial
        Row::composite("MainState",    frame::Top,  &Record::stateHistory, "WatchState"),
        Row::state    ("WatchState",   "MainState"),
    },
    {
        // source         triggers          guard              action   target        kind
        {"WatchState",    {EV_SPHERE_HIT},  stopTileHitGuard,  nullptr, "WatchState", frame::Internal},
        {"WatchState",    {EV_GO},          nullptr,           go,      "WatchState", frame::Internal},
        {"WatchState",    {EV_GOAL},        nullptr,           solved,  "WatchState", frame::Internal},
        {"WatchState",    {EV_RESET},       nullptr,           reset,   "WatchState", frame::Internal},
    },
    initTile,
};
// clang-format on

class StopTileMachine final : public frame::Machine<Record> {
public:
    StopTileMachine() : Machine(kTileLayout) {}
};

class StopTileBehavior final : public frame::Behavior<StopTileMachine> {
public:
    static constexpr const char* kName = "stop_tile";
    StopTileBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(StopTileBehavior)
