// Deliverable cn6902: the electric cord. It attaches to the two units its "Actor1" and
// "Actor2" name, passes every change of its "On" to both as 34, shows the power as a spark
// that runs from the source's outlet to the sink's, follows a dragged end, lays itself again
// when an end is turned, and goes when it no longer fits between its ends or one is removed.
//
// CordMachine
//   MainState              (history stateHistory)
//     UnconnectedState     -- waits for both ends
//     AttachedState        -- relays power, runs the spark
//     DetachedState        -- an end unit is being dragged
//   DormantState           -- after a removal
#include <cctype>
#include <string>

#include "frame/Frame.h"
#include "gadgetcore/KxElectricCordLogic.h"
#include "ni/NiMatrix3.h"
#include "ni/NiNode.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;

// Declared so that the destructor lets go of neutralActivity, then the logic, then
// onActivity.
struct CordRecord {
    NiAVObject* animationNode = nullptr;  // the spark, a node of the cord's own model
    NiNode* animationParent = nullptr;
    NiPointer<KxSkill> onActivity;
    KxElectricCordLogic logic;  // end 0 is the first end attached, end 1 the second
    NiPointer<KxSkill> neutralActivity;
    // The ends' connection nodes, as the logic holds them: read only while it still does.
    NiAVObject* sinkNode = nullptr;
    NiAVObject* sourceNode = nullptr;
    KxState* stateHistory = nullptr;
    bool powered = false;
};
using Record = CordRecord;

constexpr const char* kSparkNodeName = "animation";  // compared without case
constexpr const char* kOnSkill = "On";
constexpr int kOnMode = 16;
constexpr const char* kNeutralSkill = "neutral";
constexpr int kNeutralMode = 4;
constexpr long kPowerOff = 0;
// The spark lives along each connection node's own Y axis: it appears 11 units out from the
// source node, runs between the points 10.9 units out from either node, and starts a run
// again half a unit beyond the source's point.
constexpr float kSparkAppears = 11.0f;
constexpr float kRunPoint = 10.9f;
constexpr float kRunRestart = 0.5f;
// The share of the stretch the spark covers per second.
constexpr float kSparkRate = 0.92f;
// Shorter directions count as none.
constexpr float kNoLength = 0.000001f;
// Below this squared length the stretch lies within about 18 degrees of Z, too close to take
// the spark's Z axis from it.
constexpr float kTooCloseToUp = 0.1f;


// An end that has left its space is not told: it is being removed, and an event queued for
// it would outlive it.
KxActor* presentEnd(const Record& r, int index) { return units::presentActor(r.logic.GetActor(index)); }

// The logic lets go of its ends, and with them of the nodes the spark ran between.
void forgetEnds(Record& r) {
    r.logic.Clear();
    r.sourceNode = nullptr;
    r.sinkNode = nullptr;
}

// The first two steps of every way the cord goes: no power, and both ends told. The cord's
// own 25 is queued only while it is in a space: once removed it may be gone before delivery.
void powerOffAndDetach(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (self) self->SetAttribute(units::kCordPowerKey, kPowerOff, self->space != nullptr);
    units::sendToEach(self, EV_CORD_DETACHED, {presentEnd(r, 0), presentEnd(r, 1)});
}

void layCord(Record& r, KxBehavior* b) { r.logic.BuildGeom(b->getActor(), true); }

// ---------------------------------------------------------------- the spark's geometry
NiPoint3 unitOrNone(const NiPoint3& v) {
    const float length = v.Length();
    return length > kNoLength ? v / length : NiPoint3::ZERO;
}

// A point distance out along a node's own Y axis.
NiPoint3 alongY(const NiAVObject* node, float distance) {
    return node->GetWorldTranslate() + node->GetWorldRotate() * NiPoint3(0.0f, distance, 0.0f);
}

// A world displacement in the spark's parent's coordinates.
NiPoint3 intoParent(const Record& r, const NiPoint3& v) { return r.animationParent->GetWorldRotate().Transpose() * v; }

void putSparkAt(Record& r, const NiPoint3& world) {
    if (!r.animationNode || !r.animationParent) return;
    r.animationNode->SetTranslate(intoParent(r, world - r.animationParent->GetWorldTranslate()));
    r.animationNode->Update();
}

// The spark at the source's end, its Y axis along the stretch (toward the source), its Z
// axis as near to up as the stretch allows.
void placeSpark(Record& r) {
    const NiPoint3 along = unitOrNone(r.sourceNode->GetWorldTranslate() - r.sinkNode->GetWorldTranslate());
    NiPoint3 up = NiPoint3::UNIT_Z - along * along.Dot(NiPoint3::UNIT_Z);
    if (up.SqrLength() < kTooCloseToUp) up = NiPoint3::UNIT_X - along * along.Dot(NiPoint3::UNIT_X);
    up = unitOrNone(up);
    const NiPoint3 side = along.Cross(up);
    // Columns: side, along, up.
    const NiMatrix3 world(side.x, along.x, up.x, side.y, along.y, up.y, side.z, along.z, up.z);
    r.animationNode->SetRotate(r.animationParent->GetWorldRotate().TransposeTimes(world));
    putSparkAt(r, alongY(r.sourceNode, kSparkAppears));
}

// ---------------------------------------------------------------- attaching
// Attaches the end the changed attribute names, if any; lays the cord and chooses its driver
// once both ends hold. Answers whether both ends are valid, whatever the attribute was.
bool attachStep(Record& r, KxBehavior* b, int code) {
    if (code != EV_ATTRIBUTE_CHANGED) return true;
    if (units::attachNamedEnd(r.logic, b, EV_CORD_ATTACHED)) {
        layCord(r, b);
        units::chooseSourceDriver(r.logic, b->getActor());
    }
    return r.logic.ActorsValid();
}

// ---------------------------------------------------------------- attached
bool endsValid(Record& r, KxBehavior*, int) { return r.logic.ActorsValid(); }

void powerOn(Record& r, KxActor* self) {
    r.powered = true;
    if (!r.animationNode) return;
    if (!r.onActivity) r.onActivity = self->AddSkill(kOnSkill, kOnMode);
    if (!r.animationParent) return;
    std::string driver;
    if (self->GetAttribute(units::kDriveActorKey, driver)) {
        const KxActor* end0 = r.logic.GetActor(0);
        const bool end0Drives = end0 && *end0->GetInstanceName() && driver == end0->GetInstanceName();
        r.sourceNode = r.logic.GetConnNode(end0Drives ? 0 : 1);
        r.sinkNode = r.logic.GetConnNode(end0Drives ? 1 : 0);
    }
    if (r.sourceNode && r.sinkNode) placeSpark(r);
}

void powerOff(Record& r, KxActor* self) {
    r.powered = false;
    if (r.onActivity) self->RemoveActivity(r.onActivity);
    r.onActivity = nullptr;
}

// Every change of "On", whatever its value, goes to end 1 and then end 0.
void powerChange(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self || std::string(units::changedAttributeName(b)) != units::kCordPowerKey) return;
    units::sendToEach(self, EV_CORD_POWER, {presentEnd(r, 1), presentEnd(r, 0)});
    long on = 0;
    if (self->GetAttribute(units::kCordPowerKey, on) && on != 0) powerOn(r, self);
    else powerOff(r, self);
}

bool fromAnEnd(Record& r, KxBehavior* b, int code) {
    if (code != EV_CONN_END_MOVED) return true;
    return r.logic.IsAttached(units::eventActor(b->getEvent()));
}

// The spark can be shown: the cord in a space between valid ends whose nodes it knows.
bool sparkShown(Record& r, KxBehavior* b) {
    const KxActor* self = b->getActor();
    return self && self->space && r.animationNode && r.logic.ActorsValid() && r.sourceNode && r.sinkNode;
}

bool sparkRuns(Record& r, KxBehavior* b, int code) {
    if (code != EV_TICK) return true;
    return r.powered && sparkShown(r, b);
}

bool sparkResets(Record& r, KxBehavior* b, int code) {
    if (code != EV_RESET) return true;
    return sparkShown(r, b);
}

// The spark moves toward the sink's point; once outside the stretch it starts again just
// beyond the source's point.
void runSpark(Record& r, KxBehavior* b) {
    if (!r.animationParent) return;
    const NiPoint3 from = alongY(r.sourceNode, kRunPoint);
    const NiPoint3 to = alongY(r.sinkNode, kRunPoint);
    const NiPoint3 now = r.animationNode->GetWorldTranslate();
    if ((now - from).Dot(now - to) > 0.0f)
        putSparkAt(r, from + r.sourceNode->GetWorldRotate() * NiPoint3(0.0f, kRunRestart, 0.0f));
    const NiPoint3 step = (to - from) * (kSparkRate * b->getActor()->space->frameTime);
    r.animationNode->SetTranslate(r.animationNode->GetTranslate() + intoParent(r, step));
    r.animationNode->Update();
}

void resetSpark(Record& r, KxBehavior*) { putSparkAt(r, alongY(r.sourceNode, kRunPoint)); }

// ---------------------------------------------------------------- re-laying
// Dropped (83, while detached) or turned (84, while attached): the cord lies again where it
// fits; otherwise it goes and stays where it is until the space removes it.
bool relayTest(Record& r, KxBehavior* b, int code) {
    if (code != EV_CONN_END_PLACED && code != EV_CONN_END_ROTATED) return true;
    KxActor* self = b->getActor();
    if (r.logic.ActorsValid() && r.logic.ConnectionValid(self)) return true;
    powerOffAndDetach(r, b);
    if (self && self->space) self->space->SetDeleted(self);
    forgetEnds(r);
    return false;
}

// ---------------------------------------------------------------- MainState
bool endOrSelfRemoved(Record& r, KxBehavior* b, int code) {
    if (code != EV_ACTOR_REMOVED) return true;
    const KxActor* removed = units::eventActor(b->getEvent());
    return removed && (removed == b->getActor() || r.logic.IsAttached(removed));
}

// An end removed: the cord goes from the space too. The cord itself removed (or in no
// space): it leaves the node it hangs under; the delivery holds it meanwhile.
void removal(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    powerOffAndDetach(r, b);
    if (self && self->space && units::eventActor(b->getEvent()) != self) {
        self->space->SetDeleted(self);
    } else if (self) {
        if (NiNode* parent = self->GetParent()) parent->DetachChild(self);
    }
    forgetEnds(r);
    r.logic.CleanGeom(self);
}

// ---------------------------------------------------------------- record set-up
bool isSparkName(const char* name) {
    const char* want = kSparkNodeName;
    for (; *name && *want; ++name, ++want)
        if (std::tolower(static_cast<unsigned char>(*name)) != *want) return false;
    return !*name && !*want;
}

// Depth first through the children, in slot order: the first node named "animation",
// whatever its case.
NiAVObject* findSparkNode(const NiNode* node) {
    for (unsigned i = 0; i < node->GetArrayCount(); ++i) {
        NiAVObject* child = node->GetAt(i);
        if (!child) continue;
        if (isSparkName(child->GetName())) return child;
        if (const NiNode* inner = NiDynamicCast<NiNode>(child))
            if (NiAVObject* found = findSparkNode(inner)) return found;
    }
    return nullptr;
}

void initCord(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    r.animationNode = self ? findSparkNode(self) : nullptr;
    r.animationParent = r.animationNode ? r.animationNode->GetParent() : nullptr;
    if (!r.neutralActivity && self) r.neutralActivity = self->AddSkill(kNeutralSkill, kNeutralMode);
    r.sourceNode = nullptr;
    r.sinkNode = nullptr;
    r.powered = false;
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kCordLayout{
    "CordMachine",
    "UnconnectedState",
    {
        //              node                parent        history / initial
        Row::composite("MainState",         frame::Top,   &Record::stateHistory, "UnconnectedState"),
        Row::state    ("UnconnectedState",  "MainState"),
        Row::state    ("AttachedState",     "MainState"),
        Row::state    ("DetachedState",     "MainState"),
        Row::state    ("DormantState",      frame::Top),
    },
    {
        // source              triggers                 guard              action        target              kind
        {"UnconnectedState",   {EV_ATTRIBUTE_CHANGED},  attachStep,        nullptr,      "AttachedState"},
        {"AttachedState",      {EV_ATTRIBUTE_CHANGED},  endsValid,         powerChange,  "AttachedState",    frame::Internal},
        {"AttachedState",      {EV_CONN_END_MOVED},     fromAnEnd,         nullptr,      "DetachedState"},
        {"AttachedState",      {EV_CONN_END_ROTATED},   relayTest,         layCord,      "AttachedState",    frame::Internal},
        {"AttachedState",      {EV_TICK},               sparkRuns,         runSpark,     "AttachedState",    frame::Internal},
        {"AttachedState",      {EV_RESET},              sparkResets,       resetSpark,   "AttachedState",    frame::Internal},
        {"DetachedState",      {EV_CONN_END_PLACED},    relayTest,         layCord,      "AttachedState"},
        {"DetachedState",      {EV_TICK},               endsValid,         layCord,      "DetachedState",    frame::Internal},
        {"MainState",          {EV_ACTOR_REMOVED},      endOrSelfRemoved,  removal,      "DormantState"},
    },
    initCord,
};
// clang-format on

class CordMachine final : public frame::Machine<Record> {
public:
    CordMachine() : Machine(kCordLayout) {}
};

class CordBehavior final : public frame::Behavior<CordMachine> {
public:
    static constexpr const char* kName = "Cord";
    CordBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(CordBehavior)
