// Deliverable cn6901: the belt connection. It attaches to the two units its "Actor1" and
// "Actor2" name, passes every change of its "BeltSpeed" to both as 31, moves its nodes while
// it runs, follows a dragged end, and deletes itself when an end is turned, dropped where the
// belt cannot lie, or removed.
//
// BeltMachine
//   MainState              (history stateHistory)
//     UnconnectedState     -- waits for both ends
//     AttachedState        -- relays speed, moves the belt
//     DetachedState        -- an end unit is being dragged
//     DeletedState         -- deleted itself, or an end was removed
//     MainEntry            -> DeletedState
//   DormantState           -- after shutdown
#include <string>

#include "frame/Frame.h"
#include "gadgetcore/KxBeltLogic.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;

struct BeltRecord {
    KxBeltLogic logic;  // end 0 is the first end attached, end 1 the second
    KxState* stateHistory = nullptr;
};
using Record = BeltRecord;

constexpr long kStopped = 0;
// MoveNodes' direction: driven from end 0, or from end 1.
constexpr int kFromEnd0 = 0;
constexpr int kFromEnd1 = 1;


long beltSpeed(const KxActor* self) {
    long speed = 0;
    if (self) self->GetAttribute(units::kBeltSpeedKey, speed);
    return speed;
}

// One event object to end 0, then end 1. An end that has left its space is not told: it is
// being removed, and an event queued for it would outlive it.
void tellEnds(Record& r, KxBehavior* b, EventEnum code) {
    units::sendToEach(b->getActor(), code, {units::presentActor(r.logic.GetActor(0)), units::presentActor(r.logic.GetActor(1))});
}

// The first two steps of every deletion: stopped, and both ends told. The belt's own 25
// is queued only while it is in a space: once removed it may be gone before delivery.
void stopAndDetach(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->SetAttribute(units::kBeltSpeedKey, kStopped, self->space != nullptr);
    tellEnds(r, b, EV_BELT_DETACHED);
}

void markDeleted(KxActor* self) {
    if (self && self->space) self->space->SetDeleted(self);
}

void layGeometry(Record& r, KxBehavior* b) { r.logic.BuildGeom(b->getActor(), true); }

// ---------------------------------------------------------------- attaching
// Attaches the end the changed attribute names, if any; lays the belt and chooses its driver
// once both ends hold. Answers whether both ends are valid, whatever the attribute was.
bool attachStep(Record& r, KxBehavior* b, int code) {
    if (code != EV_ATTRIBUTE_CHANGED) return true;
    if (units::attachNamedEnd(r.logic, b, EV_BELT_ATTACHED)) {
        layGeometry(r, b);
        units::chooseSourceDriver(r.logic, b->getActor());
    }
    return r.logic.ActorsValid();
}

// ---------------------------------------------------------------- attached
bool endsValid(Record& r, KxBehavior*, int) { return r.logic.ActorsValid(); }

void relaySpeed(Record& r, KxBehavior* b) {
    if (std::string(units::changedAttributeName(b)) == units::kBeltSpeedKey) tellEnds(r, b, EV_BELT_SPEED);
}

bool runningAndValid(Record& r, KxBehavior* b, int code) {
    if (code != EV_TICK) return true;
    return beltSpeed(b->getActor()) != 0 && r.logic.ActorsValid();
}

void moveBelt(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    std::string driver;
    if (!self || !self->GetAttribute(units::kDriveActorKey, driver)) return;
    KxActor* end0 = r.logic.GetActor(0);
    r.logic.MoveNodes(end0 && driver == end0->GetInstanceName() ? kFromEnd0 : kFromEnd1);
}

void deleteRotated(Record& r, KxBehavior* b) {
    stopAndDetach(r, b);
    r.logic.Clear();
    markDeleted(b->getActor());
}

bool fromAnEnd(Record& r, KxBehavior* b, int code) {
    if (code != EV_CONN_END_MOVED) return true;
    return r.logic.IsAttached(units::eventActor(b->getEvent()));
}

// ---------------------------------------------------------------- detached
// Lays the belt again where it may lie; otherwise deletes it and stays until it is removed.
bool relayTest(Record& r, KxBehavior* b, int code) {
    if (code != EV_CONN_END_PLACED) return true;
    if (r.logic.ActorsValid() && r.logic.ConnectionValid(b->getActor())) return true;
    stopAndDetach(r, b);
    markDeleted(b->getActor());
    r.logic.Clear();
    return false;
}

// ---------------------------------------------------------------- MainState
bool endOrSelfRemoved(Record& r, KxBehavior* b, int code) {
    if (code != EV_ACTOR_REMOVED) return true;
    KxActor* removed = units::eventActor(b->getEvent());
    return removed && (removed == b->getActor() || r.logic.IsAttached(removed));
}

void deleteRemoved(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    stopAndDetach(r, b);
    if (units::eventActor(b->getEvent()) != self) markDeleted(self);
    r.logic.Clear();
    r.logic.ClearGeom(self);
}

void shutdown(Record& r, KxBehavior* b) {
    r.logic.Clear();
    r.logic.ClearGeom(b->getActor());
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kBeltLayout{
    "BeltMachine",
    "UnconnectedState",
    {
        //              node                parent        history / initial
        Row::composite("MainState",         frame::Top,   &Record::stateHistory, "UnconnectedState"),
        Row::state    ("UnconnectedState",  "MainState"),
        Row::state    ("AttachedState",     "MainState"),
        Row::state    ("DetachedState",     "MainState"),
        Row::state    ("DeletedState",      "MainState"),
        Row::entryPort("MainEntry",         "MainState"),
        Row::state    ("DormantState",      frame::Top),
    },
    {
        // source              triggers                 guard              action         target              kind
        {"UnconnectedState",   {EV_ATTRIBUTE_CHANGED},  attachStep,        nullptr,       "AttachedState"},
        {"AttachedState",      {EV_ATTRIBUTE_CHANGED},  endsValid,         relaySpeed,    "AttachedState",    frame::Internal},
        {"AttachedState",      {EV_CONN_END_ROTATED},   nullptr,           deleteRotated, "DeletedState"},
        {"AttachedState",      {EV_CONN_END_MOVED},     fromAnEnd,         nullptr,       "DetachedState"},
        {"AttachedState",      {EV_TICK},               runningAndValid,   moveBelt,      "AttachedState",    frame::Internal},
        {"DetachedState",      {EV_CONN_END_PLACED},    relayTest,         layGeometry,   "AttachedState"},
        {"DetachedState",      {EV_TICK},               endsValid,         layGeometry,   "DetachedState",    frame::Internal},
        {"MainState",          {EV_ACTOR_REMOVED},      endOrSelfRemoved,  deleteRemoved, "MainEntry",        frame::Reentry},
        {"MainState",          {EV_SHUTDOWN},           nullptr,           shutdown,      "DormantState"},
        // taken when passed
        {"MainEntry",          {},                      nullptr,           nullptr,       "DeletedState"},
    },
};
// clang-format on

class BeltMachine final : public frame::Machine<Record> {
public:
    BeltMachine() : Machine(kBeltLayout) {}
};

class BeltBehavior final : public frame::Behavior<BeltMachine> {
public:
    static constexpr const char* kName = "Belt";
    BeltBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(BeltBehavior)
