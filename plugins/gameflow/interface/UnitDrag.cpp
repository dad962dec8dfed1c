/*
 * Moves the selected unit, and the selection with it, along the mouse from begin through repeated
 * update calls to end. A step away from the toolbox turns the mouse position into a ray, finds the
 * surface under it with pickDropSurface, tries grid points around the target and colours the
 * selection by the outcome. What the last step found stays in the object, and end reads it to
 * remove the unit, return it or attach it. begin has to come first because it saves the places end
 * may restore, and end has to follow because it switches UI input on again.
 */
#include "interface/UnitDrag.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "flow/GameFlow.h"
#include "flow/SharedOps.h"
#include "flow/SpaceLoading.h"
#include "flow/Tools.h"
#include "gadgetcore/KxCompoundLogic.h"
#include "interface/ControlPanel.h"
#include "interface/ToolBox.h"
#include "ni/NiPick.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"

using namespace gameflow;

namespace {

// A unit this far down came straight out of the toolbox and stands nowhere yet.
constexpr float kToolboxDepth = -50000.0f;
// The least upward part of a surface normal a unit may stand on (about 8 degrees of tilt).
constexpr float kFlatEnough = 0.99f;
// How far a surface may lie off the height grid and still take a unit.
constexpr float kHeightSlack = 1.0f;
// A step that moves the unit less than this (squared) did not move it.
constexpr float kMovedSquared = 1.0f;
constexpr int kPlacedEvent = 63;

bool isDebugName(const char* name) { return std::strncmp(name, "*DEBUG*", 7) == 0; }
bool isSkippedName(const char* name) { return isDebugName(name) || strncasecmp(name, "nonsolid", 8) == 0; }

// The mark is for a unit carried along by another selected one: tellPlaced and the way back in end
// pass over it. A unit without snapshot data counts as not nested.
void markNested(KxActor* unit, bool nested) {
    if (ActorSnapshotData* d = snapshotOf(unit)) d->nestedSelected = nested;
}
bool isNested(const KxActor* unit) {
    const ActorSnapshotData* d = snapshotOf(unit);
    return d && d->nestedSelected;
}

// Each top-level selected unit (and its sub-actors) hears that it was placed.
void tellPlaced() {
    if (!selectionManager) return;
    int at = 0;
    while (KxActor* a = selectionManager->nextSelected(at))
        if (!isNested(a)) sendEventToSubActors(a, kPlacedEvent);
}

// The near grid value and the other neighbour along one axis.
void gridPair(float value, float step, float& nearValue, float& otherValue) {
    // Truncation goes toward zero, so f has the sign of value and the negative side needs its own
    // cases. With a step of 100, 130 gives near 100 and other 200, 170 gives near 200 and other
    // 100, and -30 gives near 0 and other -100.
    const float q = value / step;
    const float i = std::trunc(q);
    const float f = q - i;
    if (f >= -0.5f && f < 0.5f)
        nearValue = i * step;
    else if (f < -0.5f)
        nearValue = (i - 1.0f) * step;
    else
        nearValue = (i + 1.0f) * step;
    if (f >= -0.5f && f < 0.0f)
        otherValue = (i - 1.0f) * step;
    else if (f >= 0.0f && f < 0.5f)
        otherValue = (i + 1.0f) * step;
    else
        otherValue = i * step;
}

}  // namespace

namespace gameflow {
// With steps of 100 the point (130, 170) gives (100, 200), (100, 100), (200, 200) and (200, 100);
// the nearest comes first because update tries them in this order.
void gridCandidates(const NiPoint3& point, NiPoint3 out[4]) {
    float nx = 0.0f, ox = 0.0f, ny = 0.0f, oy = 0.0f;
    gridPair(point.x, gridStep.x, nx, ox);
    gridPair(point.y, gridStep.y, ny, oy);
    out[0] = NiPoint3(nx, ny, point.z);
    out[1] = NiPoint3(nx, oy, point.z);
    out[2] = NiPoint3(ox, ny, point.z);
    out[3] = NiPoint3(ox, oy, point.z);
}
}  // namespace gameflow

UnitDrag::UnitDrag() = default;

void UnitDrag::begin(KxSpace* space, const NiPoint3& offset) {
    unit = selectedActor;
    // Read while the unit still hangs on its carrier; end attaches it there again before it sets
    // any translation back.
    if (selectionManager) {
        int at = 0;
        while (KxActor* a = selectionManager->nextSelected(at))
            if (ActorSnapshotData* d = snapshotOf(a)) d->savedTranslation = a->GetTranslate();
    }
    // Has to be decided before the first step lifts the unit into the level, since end removes
    // such a unit when it finds no valid place.
    fromToolbox = unit && unit->GetTranslate().z < kToolboxDepth;
    KxUIManager::m_UIEnabled = false;
    carrierActor = unit ? unit->attachedTo : nullptr;
    carrierNode = nullptr;
    if (carrierActor) {
        carrierNode = unit->GetParent();
        carrierActor->DetachActor(unit);
        markNested(unit, false);
    }
    dropActor = nullptr;
    dropNode = nullptr;
    overToolbox = false;
    placedValid = false;
    seatedValid = false;
    dragSpace = space;
    grabOffset = offset;
}

bool UnitDrag::pickDropSurface(const NiPoint3& origin, const NiPoint3& direction, NiPoint3& target, bool& hasTarget) {
    dropActor = nullptr;
    dropNode = nullptr;
    hasTarget = false;
    NiPick* pick = mousePick;
    bool hitAnything = false;
    if (pick && dragSpace) {
        pick->SetTarget(dragSpace);
        hitAnything = pick->PickObjects(origin, direction);
    }
    // With nothing hit the ray is cut with the plane z = 0: from z 500 with direction z -0.5, t is
    // 1000. A ray going up gives a negative t, and update tests for a target behind the camera.
    if (!hitAnything) {
        if (direction.z == 0.0f) return false;
        const float t = -origin.z / direction.z;
        target = origin + direction * t;
        hasTarget = true;
        return true;
    }
    const NiPick::Results& results = pick->GetResults();
    const NiPick::Record* chosen = nullptr;
    KxActor* owner = nullptr;
    NiNode* node = nullptr;
    // The first hit that qualifies wins. Selected actors are passed over, so the selection does
    // not block its own ray.
    for (unsigned i = 0; i < results.GetSize() && !chosen; ++i) {
        const NiPick::Record* r = results.GetAt(i);
        if (!r->object || isSkippedName(r->object->GetName())) continue;
        // Our volumes sit on nodes: the node hit is the picked object itself when it is one.
        owner = NiDynamicCast<KxActor>(r->object);
        bool skipped = false;
        for (NiAVObject* up = r->object->GetParent(); up && !owner; up = up->GetParent()) {
            if (isSkippedName(up->GetName())) {
                skipped = true;
                break;
            }
            owner = NiDynamicCast<KxActor>(up);
        }
        if (skipped || !owner || isConnectionActor(owner)) continue;
        if (selectionManager && selectionManager->containsActor(owner)) continue;
        node = NiDynamicCast<NiNode>(r->object);
        if (!node) node = r->object->GetParent();
        chosen = r;
    }
    // Something was hit but nothing qualifies: there is no fall-back to the z = 0 plane, and
    // without a target update leaves the unit where it is.
    if (!chosen) return false;
    dropActor = owner;
    dropNode = node;
    target = chosen->point;
    hasTarget = true;
    if (chosen->normal.Dot(NiPoint3::UNIT_Z) < kFlatEnough) return false;
    const float heightStep = gridStep.z;
    // With a height step of 50, z 99.4 leaves 49.4 and passes as just under 100, while 75 leaves
    // 25 and fails. fmod keeps the sign of a negative height, hence fabs.
    const float r = std::fabs(std::fmod(target.z, heightStep));
    return r <= kHeightSlack || r >= heightStep - kHeightSlack;
}

bool UnitDrag::update(bool overlapCheck) {
    const float x = KxMouse::xPositionNDC;
    float y = KxMouse::yPositionNDC;
    // The step stops before it touches the unit or the last result; end removes the unit on
    // overToolbox whatever placedValid holds.
    if (toolBox && toolBox->isShown() && toolBox->isInToolBoxArea(x, y)) {
        overToolbox = true;
        return false;
    }
    overToolbox = false;
    if (y < panelHeight) y = panelHeight;
    NiPoint3 origin, direction;
    if (!unit || !KxDirector::instance()->ScreenPointToRay(x, y, origin, direction)) return false;
    const NiPoint3 start = unit->GetWorldTranslate();
    // Shifts the ray from the grabbed point to the unit's origin, so the unit does not jump to the
    // mouse.
    origin += grabOffset;

    // A step that ends behind the camera changes nothing, not even what the last one found.
    const NiPointer<KxActor> lastActor = dropActor;
    const NiPointer<NiNode> lastNode = dropNode;
    const bool lastValid = placedValid;
    NiPoint3 target;
    bool hasTarget = false;
    placedValid = pickDropSurface(origin, direction, target, hasTarget);
    KxDirector* director = KxDirector::instance();
    if (hasTarget && director->cameraRotation.GetCol(0).Dot(target - director->cameraPosition) <= 0.0f) {
        dropActor = lastActor;
        dropNode = lastNode;
        placedValid = lastValid;
        return false;
    }

    NiPoint3 finish = start;
    if (hasTarget && placedValid) {
        NiPoint3 candidates[4];
        gridCandidates(target, candidates);
        // moveSelection gets the new place and the one the unit was last moved to, so previous has
        // to follow each failed attempt.
        NiPoint3 previous = start;
        bool accepted = false;
        for (const NiPoint3& q : candidates) {
            moveSelection(q, previous);
            KxActor* blocker = nullptr;
            if (!overlapCheck || (selectionManager && selectionManager->isPlacementFree(&blocker))) {
                finish = q;
                accepted = true;
                break;
            }
            placedValid = false;
            previous = q;
        }
        if (!accepted) {
            moveSelection(target, previous);
            finish = target;
        }
    } else if (hasTarget) {
        moveSelection(target, start);
        finish = target;
    }

    seatedValid = false;
    if (!placedValid) {
        // A place refused so far, such as a steep surface, still counts when the unit may be
        // seated on what the ray hit.
        placedValid = seatedValid = KxCompoundLogic::CanAttach(unit, dropActor);
    }
    if (selectionManager) selectionManager->setHighlightState(!placedValid ? 1 : seatedValid ? 2 : 0);
    return (finish - start).SqrLength() > kMovedSquared;
}

bool UnitDrag::end() {
    if (selectionManager) selectionManager->setHighlightState(0);
    // Stands before the early return, so UI input comes back even when no unit was dragged.
    KxUIManager::m_UIEnabled = true;
    if (!unit) return placedValid;
    NiPointer<KxActor> dragged = unit;
    unit = nullptr;

    // Outside editor mode the level view gets back the one that taking the unit out had cost it.
    if (overToolbox || (!placedValid && fromToolbox)) {
        if (!editorMode && toolBox) toolBox->addUnitsToToolBox(dragged->GetTypeName(), 1);
        removeActor(dragged, dragSpace, false);
        return placedValid;
    }
    if (!placedValid) {
        // The carrier comes first, then the translations. A unit nested again is left out of the
        // loop below, because it goes back with its carrier.
        if (carrierActor) {
            carrierActor->AttachActor(dragged, carrierNode, true);
            if (selectionManager && selectionManager->holds(carrierActor)) markNested(dragged, true);
        }
        if (selectionManager) {
            int at = 0;
            while (KxActor* a = selectionManager->nextSelected(at)) {
                const ActorSnapshotData* d = snapshotOf(a);
                if (!d || d->nestedSelected) continue;
                a->SetTranslate(d->savedTranslation);
                a->Update();
            }
        }
        tellPlaced();
        return false;
    }
    if (dropActor && !dropActor->IsKindOf(KxEnv::m_RTTI)) {
        dropActor->AttachActor(dragged, dropNode, true);
        if (selectionManager && selectionManager->holds(dropActor)) markNested(dragged, true);
    }
    // Has to run after the nested marks are set, since they decide who hears the event.
    tellPlaced();
    // The comparison is exact: a unit put down with the translation it had at begin keeps the mark
    // that UnitHint::placeAtSolution sets.
    if (ActorSnapshotData* d = snapshotOf(dragged); d && d->atSolutionPose && !(dragged->GetTranslate() == d->savedTranslation))
        d->atSolutionPose = false;
    return true;
}
