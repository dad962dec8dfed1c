// The rope's node code: attaching, measuring, slack and taut, pulls, drags, turns, cuts,
// Reset, removal and shutdown.
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "RopeRecord.h"
#include "ni/NiNode.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"

namespace rope {

namespace {
using namespace kx;

// A span shorter than its rest length by more than this shows the rope slack.
constexpr float kSlackMargin = 1.0f;
// A pull must stretch the puller's span by more than this to reach the far end.
constexpr float kPullStretch = 0.1f;
// A cutter whose line passes this far or farther from a span's line misses it.
constexpr float kCutReach = 10.0f;

NiPoint3 at(const NiAVObject* node) { return node ? node->GetWorldTranslate() : NiPoint3::ZERO; }
float distance(const NiAVObject* a, const NiAVObject* b) { return (at(a) - at(b)).Length(); }

int lastIndex(const Record& r) { return r.ropeLogic.GetNumActors() - 1; }

// The rope's actor without its scene children: no geometry stays drawn.
void detachChildren(KxActor* self) {
    if (!self) return;
    // The count is read again after each slot: a detach leaves its slot empty.
    for (unsigned i = 0; i < self->GetArrayCount(); ++i)
        if (NiAVObject* child = self->GetAt(i)) self->DetachChild(child);
}

void deleteSelf(KxActor* self) {
    if (self && self->space) self->space->SetDeleted(self);
}

// 35 to the first end, the last end and each through point, one event object for all.
void tellAttached(Record& r, KxActor* self) {
    const int last = lastIndex(r);
    std::vector<KxActor*> units{units::presentActor(r.ropeLogic.GetActor(0)), units::presentActor(r.ropeLogic.GetActor(last))};
    for (const KxRopeLogic::ThroughPoint& p : r.ropeLogic.GetThroughPoints()) units.push_back(units::presentActor(p.actor));
    units::sendToEach(self, EV_ROPE_ATTACHED, units);
    r.unitsTold = true;
}

// 36 to every unit that was told of the rope, each once, in course order or backward; a
// unit that has left its space (the one being removed) is not told.
void tellGone(Record& r, KxActor* self, bool backward) {
    if (!r.unitsTold) return;
    r.unitsTold = false;
    std::vector<KxActor*> units;
    const int n = r.ropeLogic.GetNumActors();
    for (int i = 0; i < n; ++i) units.push_back(units::presentActor(r.ropeLogic.GetActor(backward ? n - 1 - i : i)));
    units::sendToEach(self, EV_ROPE_DETACHED, units);
}

// "Actor0", "Conn0", "Actor1", "Conn1": the two ends, for the units to find their partner.
void publishEnds(const Record& r, KxActor* self) {
    const int last = lastIndex(r);
    const NiAVObject* firstNode = r.ropeLogic.GetConnNode(0);
    const NiAVObject* lastNode = r.ropeLogic.GetConnNode(last);
    self->SetAttribute(units::kRopeFirstKey, r.ropeLogic.GetActor(0)->GetInstanceName(), true);
    self->SetAttribute(units::kRopeFirstNodeKey, firstNode ? firstNode->GetName() : "", true);
    self->SetAttribute(units::kRopeLastKey, r.ropeLogic.GetActor(last)->GetInstanceName(), true);
    self->SetAttribute(units::kRopeLastNodeKey, lastNode ? lastNode->GetName() : "", true);
}

void measure(Record& r) {
    const KxRopeLogic& logic = r.ropeLogic;
    if (logic.GetNumActors() < 2) return;
    const std::vector<KxRopeLogic::ThroughPoint> through = logic.GetThroughPoints();
    if (through.empty()) {
        r.spanLength0 = r.spanLength1 = distance(logic.GetConnNode(0), logic.GetConnNode(1));
        return;
    }
    r.spanLength0 = distance(logic.GetConnNode(0), through.front().node);
    r.spanLength1 = distance(through.back().node, logic.GetConnNode(lastIndex(r)));
}

// The span from E1 to E2 is crossed by a cutter at C sweeping along P: the cutter's line
// passes within kCutReach of the span's line, and C and C + P lie on either side of it.
bool crosses(const NiPoint3& e1, const NiPoint3& e2, const NiPoint3& c, const NiPoint3& p) {
    const NiPoint3 d = e1 - e2;
    NiPoint3 n = d.Cross(p);
    const float length = n.Length();
    n = length > 0.0f ? n / length : NiPoint3::ZERO;
    if (std::fabs((e2 - c).Dot(n)) >= kCutReach) return false;
    return (c + p - e2).Cross(d).Dot((c - e2).Cross(d)) < 0.0f;
}

bool spansCrossed(const Record& r, const NiPoint3& c, const NiPoint3& p) {
    for (int i = 0; i < lastIndex(r); ++i)
        if (crosses(at(r.ropeLogic.GetConnNode(i)), at(r.ropeLogic.GetConnNode(i + 1)), c, p)) return true;
    return false;
}

// The ways the rope goes from the space: its units told, the space asked to delete it, the
// logic emptied.
void deleteAndForget(Record& r, KxActor* self) {
    tellGone(r, self, false);
    deleteSelf(self);
    r.ropeLogic.Clear();
}
}  // namespace

// ---------------------------------------------------------------- set-up and entry
void initRope(Record& r, B* b) {
    r.slackShown = false;
    r.unitsTold = false;
    // A rope loaded with a puzzle starts without the geometry it was saved with.
    detachChildren(b->getActor());
}

void showRope(Record&, B* b) {
    if (KxActor* self = b->getActor()) self->SetAppCulled(false);
}

void enterDetached(Record& r, B* b) {
    r.ropeLogic.SwapTexturesTaut(b->getActor());
    r.slackShown = false;
}

// ---------------------------------------------------------------- attaching
// Attaches every unit "Act" lists ("instance-node", in course order); fires once the rope
// is complete, after measuring it, telling its units and publishing its ends.
bool attachUnits(Record& r, B* b, int code) {
    if (code != EV_ATTRIBUTE_CHANGED) return true;
    KxActor* self = b->getActor();
    if (!self || std::strcmp(units::changedAttributeName(b), units::kRopeUnitsKey) != 0) return false;
    std::string element;
    for (int i = 0; self->GetAttribute(units::kRopeUnitsKey, i, element); ++i) {
        std::string node;
        if (KxActor* unit = units::findConnectionEnd(self->space, element.c_str(), node))
            r.ropeLogic.Attach(unit, node.c_str(), self->space);
    }
    if (!r.ropeLogic.Complete()) return false;
    measure(r);
    tellAttached(r, self);
    r.ropeLogic.OrientPulleys();
    r.slackShown = false;
    r.ropeLogic.BuildGeom(self, true);
    publishEnds(r, self);
    return true;
}

// ---------------------------------------------------------------- attached
bool fromHeldUnit(Record& r, B* b, int code) {
    if (code != EV_CONN_END_MOVED) return true;
    return r.ropeLogic.IsAttached(units::eventActor(b->getEvent()));
}

// The rope looks slack once its spans are shorter than at rest by more than kSlackMargin;
// the textures change only when the look does.
void slackOrTaut(Record& r, B* b) {
    KxActor* self = b->getActor();
    KxRopeLogic& logic = r.ropeLogic;
    logic.BuildGeom(self, false);
    if (logic.GetNumActors() < 2) return;
    const std::vector<KxRopeLogic::ThroughPoint> through = logic.GetThroughPoints();
    float now = 0.0f;
    float limit = 0.0f;
    if (through.empty()) {
        now = distance(logic.GetConnNode(0), logic.GetConnNode(1));
        limit = r.spanLength0 - kSlackMargin;
    } else {
        now = distance(logic.GetConnNode(0), through.front().node) +
              distance(through.back().node, logic.GetConnNode(lastIndex(r)));
        limit = r.spanLength0 + r.spanLength1 - kSlackMargin;
    }
    if (now < limit) {
        if (!r.slackShown) logic.SwapTexturesSlack(self);
        r.slackShown = true;
    } else {
        if (r.slackShown) logic.SwapTexturesTaut(self);
        r.slackShown = false;
    }
}

// A pull is a hit event naming the puller and where its rope node is; a unit's logical 37
// (a rope partner's answer) is not one.
bool isHitPull(Record& r, B* b, int code) {
    if (code != EV_ROPE_PULL) return true;
    return KxEventCast<KxHitEvent>(b->getEvent()) && r.ropeLogic.GetNumActors() >= 2;
}

// A pull that stretches the puller's span beyond its rest length goes on to the far end as
// 37 (the direction the far end is drawn, and the far end's node); a smaller one is
// answered to the puller with 76.
void passPull(Record& r, B* b) {
    KxActor* self = b->getActor();
    const auto* e = KxEventCast<KxHitEvent>(b->getEvent());
    if (!self || !e) return;
    const KxRopeLogic& logic = r.ropeLogic;
    const int last = lastIndex(r);
    const std::vector<KxRopeLogic::ThroughPoint> through = logic.GetThroughPoints();
    const NiPoint3& p = e->GetPoint();
    NiAVObject* farNode = nullptr;
    float rest = r.spanLength0;
    if (e->GetActor() == logic.GetActor(0)) {
        r.pulledEnd = logic.GetActor(last);
        r.pullingEnd = logic.GetActor(0);
        farNode = logic.GetConnNode(last);
        if (!through.empty()) {
            r.pullVector = at(through.back().node) - at(farNode);
            r.pullLength = (p - at(through.front().node)).Length();
        } else {
            r.pullVector = p - at(farNode);
            r.pullLength = r.pullVector.Length();
        }
    } else {
        r.pulledEnd = logic.GetActor(0);
        r.pullingEnd = logic.GetActor(last);
        farNode = logic.GetConnNode(0);
        if (!through.empty()) {
            rest = r.spanLength1;
            r.pullVector = at(through.front().node) - at(farNode);
            r.pullLength = (p - at(through.back().node)).Length();
        } else {
            r.pullVector = p - at(farNode);
            r.pullLength = r.pullVector.Length();
        }
    }
    if (r.pullLength > rest + kPullStretch) {
        // The pulled end is told the way it is drawn: its receivers compare the pull with their
        // axes as a direction (the barrel's 0.2), whatever the span's length.
        NiPoint3 drawn = r.pullVector;
        drawn.Unitize();
        if (KxActor* to = units::presentActor(r.pulledEnd))
            if (KxEvent* out = new (std::nothrow) KxHitEvent(self, drawn, farNode, EV_ROPE_PULL))
                KxEventManager::SendEvent(to, out);
    } else if (KxActor* to = units::presentActor(r.pullingEnd)) {
        if (KxEvent* out = new (std::nothrow) KxLogicalEvent(self, true, EV_SWITCH)) KxEventManager::SendEvent(to, out);
    }
}

// ---------------------------------------------------------------- detached
// Dropped: the rope lies again where it fits; otherwise it goes and stays where it is until
// the space removes it.
bool relayTest(Record& r, B* b, int code) {
    if (code != EV_CONN_END_PLACED) return true;
    KxActor* self = b->getActor();
    if (r.ropeLogic.ActorsValid() && r.ropeLogic.ConnectionValid(self)) return true;
    deleteAndForget(r, self);
    return false;
}

void measureSpans(Record& r, B*) { measure(r); }

bool unitsValid(Record& r, B*, int) { return r.ropeLogic.ActorsValid(); }

void followUnits(Record& r, B* b) { r.ropeLogic.BuildGeom(b->getActor(), false); }

// ---------------------------------------------------------------- MainState
void shutdown(Record& r, B* b) {
    KxActor* self = b->getActor();
    tellGone(r, self, false);
    r.ropeLogic.Clear();
    r.ropeLogic.ClearGeom(self);
}

// A unit turned: a rope that still fits is measured again and shown taut; one that does not
// fires, and goes.
bool turnCheck(Record& r, B* b, int code) {
    if (code != EV_CONN_END_ROTATED) return true;
    KxActor* self = b->getActor();
    if (!r.ropeLogic.ActorsValid() || !r.ropeLogic.ConnectionValid(self)) return true;
    if (r.ropeLogic.Complete()) {
        measure(r);
        r.ropeLogic.SwapTexturesTaut(self);
        r.slackShown = false;
    }
    return false;
}

void deleteTurned(Record& r, B* b) { deleteAndForget(r, b->getActor()); }

// A laser breaks any complete rope; a cut only from a cutter (W7120, W7122) whose sweep
// from its node along the event's point crosses one of the spans.
bool cutTest(Record& r, B* b, int code) {
    if (code == EV_LASER_HIT) return r.ropeLogic.Complete();
    if (code != EV_CUT) return true;
    if (!r.ropeLogic.Complete()) return false;
    const auto* e = KxEventCast<KxHitEvent>(b->getEvent());
    if (!e || !e->GetActor() || !units::isRopeCutterType(e->GetActor()->GetTypeName()) || !e->GetObject()) return false;
    return spansCrossed(r, at(e->GetObject()), e->GetPoint());
}

// The drawn rope goes; the logic keeps its units, so that Reset can lay it again.
void breakCut(Record& r, B* b) {
    KxActor* self = b->getActor();
    tellGone(r, self, false);
    detachChildren(self);
}

void measureIfComplete(Record& r, B*) {
    if (r.ropeLogic.Complete()) measure(r);
}

bool isComplete(Record& r, B*, int code) { return code != EV_RESET || r.ropeLogic.Complete(); }

void rebuild(Record& r, B* b) {
    KxActor* self = b->getActor();
    detachChildren(self);
    r.ropeLogic.BuildGeom(self, true);
    if (r.slackShown) r.ropeLogic.SwapTexturesTaut(self);
    r.slackShown = false;
    // A cut rope is whole again: its units learn of it as when it was first attached.
    if (!r.unitsTold && self) tellAttached(r, self);
}

bool heldOrSelfRemoved(Record& r, B* b, int code) {
    if (code != EV_ACTOR_REMOVED) return true;
    const KxActor* removed = units::eventActor(b->getEvent());
    return removed && (removed == b->getActor() || r.ropeLogic.IsAttached(removed));
}

// A unit removed: the rope goes from the space too. The rope itself removed: it only lets
// go of its units.
void removal(Record& r, B* b) {
    KxActor* self = b->getActor();
    tellGone(r, self, true);
    if (units::eventActor(b->getEvent()) != self) deleteSelf(self);
    r.ropeLogic.Clear();
    r.ropeLogic.ClearGeom(self);
}

}  // namespace rope
