// Deliverable w7179: the direction tile. During a run a crew member that crosses the tile
// close to its centre is turned into the tile's direction (62) once it has passed the centre,
// and set back to the point level with the centre unless it turns about on the spot. Each
// accepted pass shows "neutral" for a little over a second; a goal silences the tile until
// the next Go.
//
// TiltTileMachine
//   MainState          (history stateHistory)
//     TurnState        -- 39 turn, 0 neutral timer, 43 go, 90 solved, 59 reset: all internal
#include <cmath>
#include <new>

#include "TiltTileRecord.h"
#include "frame/Frame.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "units/PassShow.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;

using Record = tilt_tile::TiltTileRecord;

constexpr const char* kSphereNode = "DummyNode";
constexpr float kSphereRadius = 20.0f;
// A crew member is turned only when it passes closer than this to the centre, sideways.
constexpr float kPassHalfWidth = 15.0f;
// Found again this close (squared) to where it was last measured, it counts as standing.
constexpr float kStandingStillSq = 2.0f;
// Running along (or against) the tile's direction within about 18 degrees.
constexpr float kAlignedCos = 0.95f;
// Where nobody stands: the remembered position before the first measurement.
constexpr NiPoint3 kNowhereOnEntry{100000.0f, 0.0f, 0.0f};
constexpr NiPoint3 kNowhereOnGo{10000.0f, 0.0f, 0.0f};
constexpr float kAlongOnEntry = 100.0f;

// ---------------------------------------------------------------- set-up and state code
void initTile(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor())
        if (NiAVObject* node = self->GetObjectByName(kSphereNode)) self->AddCollSphere(node, kSphereRadius);
    r.neutralShown = false;
    r.running = false;
    r.lastActor = nullptr;
}

void enterTurn(Record& r, KxBehavior* b) {
    units::startOnShow(r, b);
    r.lastAlong = kAlongOnEntry;
    r.lastPos = kNowhereOnEntry;
    r.solved = false;
}

// ---------------------------------------------------------------- the turn
// The actor's own Y axis laid flat and scaled to unit length (zero when it stands on end).
NiPoint3 flatBackAxis(const KxActor* a) {
    const NiPoint3 y = a->GetWorldRotate() * NiPoint3::UNIT_Y;
    return (y - NiPoint3::UNIT_Z * (y * NiPoint3::UNIT_Z)).UnitVector();
}

void sendTurn(KxActor* tile, KxActor* crew, const NiPoint3& setBack) {
    if (KxEvent* e = new (std::nothrow) KxHitEvent(tile, setBack, nullptr, EV_TURN)) KxEventManager::SendEvent(crew, e);
}

// The tile's whole judgement of a crew member in its sphere; true accepts the pass (the
// neutral show), whether or not a turn was sent.
bool turnHitGuard(Record& r, KxBehavior* b, int code) {
    if (code != EV_SPHERE_HIT) return true;
    if (!r.running || r.solved) return false;
    const auto* e = KxEventCast<KxSphereHitEvent>(b->getEvent());
    KxActor* a = e ? e->GetActor() : nullptr;
    KxActor* tile = b->getActor();
    if (!a || !tile) return false;
    const NiPoint3 direction = tile->GetWorldRotate() * NiPoint3::UNIT_Y;
    if (!units::isCrewMember(a) || a->GetDynBody(false)) return false;

    const NiPoint3 p = a->GetWorldTranslate();
    const NiPoint3 offset = p - tile->GetWorldTranslate();
    // The crew member faces along its -Y: back points backward along its run.
    const NiPoint3 back = flatBackAxis(a);
    const float sideways = (a->GetWorldRotate().Transpose() * offset).x;
    const float along = offset * back;  // below 0 once it has passed the centre
    const NiPoint3 setBack = back * along;
    if (!(std::fabs(sideways) < kPassHalfWidth)) return false;
    if (!(offset * NiPoint3::UNIT_Z > 0.0f)) return false;

    const bool standing = a == r.lastActor && (p - r.lastPos).SqrLength() < kStandingStillSq;
    if (!standing) {
        // Still on the near side, as at its last measurement.
        if (along * r.lastAlong > 0.0f && a == r.lastActor && along > 0.0f) return false;
        r.lastAlong = along;
        r.lastPos = p;
        r.lastActor = a;
        if (!(along < 0.0f)) return false;
    }
    const float c = back * direction;
    if (c < -kAlignedCos)
        sendTurn(tile, a, NiPoint3::ZERO);  // running against the tile: it turns about where it is
    else if (c < kAlignedCos)
        sendTurn(tile, a, setBack);
    return true;
}

// ---------------------------------------------------------------- Go, goal, Reset
void go(Record& r, KxBehavior*) {
    r.running = true;
    r.lastActor = nullptr;
    r.lastPos = kNowhereOnGo;
}
void solved(Record& r, KxBehavior*) { r.solved = true; }
void resetTile(Record& r, KxBehavior* b) {
    r.running = false;
    units::restartShow(r, b);
    r.lastActor = nullptr;
    r.solved = false;
}

void showNeutral(Record& r, KxBehavior* b) { units::showNeutral(r, b); }
bool neutralTimer(Record& r, KxBehavior* b, int code) { return units::neutralTimer(r, b, code); }
void endNeutralShow(Record& r, KxBehavior* b) { units::endNeutralShow(r, b); }
void endShow(Record& r, KxBehavior* b) { units::endShow(r, b); }

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kTileLayout{
    "TiltTileMachine",
    "TurnState",
    {
        //              node          parent       history / initial                    entry      exit
        Row::composite("MainState",   frame::Top,  &Record::stateHistory, "TurnState"),
        Row::state    ("TurnState",   "MainState",                                      enterTurn, endShow),
    },
    {
        // source        triggers          guard           action          target       kind
        {"TurnState",    {EV_SPHERE_HIT},  turnHitGuard,   showNeutral,    "TurnState", frame::Internal},
        {"TurnState",    {EV_TICK},        neutralTimer,   endNeutralShow, "TurnState", frame::Internal},
        {"TurnState",    {EV_GO},          nullptr,        go,             "TurnState", frame::Internal},
        {"TurnState",    {EV_GOAL},        nullptr,        solved,         "TurnState", frame::Internal},
        {"TurnState",    {EV_RESET},       nullptr,        resetTile,      "TurnState", frame::Internal},
    },
    initTile,
};
// clang-format on

class TiltTileMachine final : public frame::Machine<Record> {
public:
    TiltTileMachine() : Machine(kTileLayout) {}
};

class TiltTileBehavior final : public frame::Behavior<TiltTileMachine> {
public:
    static constexpr const char* kName = "tilt_tile_dir";
    TiltTileBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(TiltTileBehavior)
