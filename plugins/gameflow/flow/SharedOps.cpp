/*
 * Provides shared operations on actors: finding and picking them, sending them events, moving and
 * turning the selection, and placing the camera. A mouse pick turns the pointer position into a
 * ray and then climbs the node tree from the object hit to the actor that owns it. moveSelection
 * and rotateSelection work in world space, convert the result into the parent's frame, update the
 * unit and then notify it and its sub-actors. They depend on the shared selectionManager, and the
 * lookups by name or attribute on currentSpace; when these are null, nothing is changed or found.
 */
#include "flow/SharedOps.h"

#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

#include "Heading.h"
#include "flow/GameFlow.h"
#include "flow/SpaceLoading.h"
#include "flow/Tools.h"
#include "ni/NiPick.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "rootcore/KxEvent.h"
#include "statecore/Statecore.h"
#include "training/Training.h"
#include "interface/ControlPanel.h"
#include "stagecore/KxUI.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxSpace.h"

namespace gameflow {

NiPoint3 gridStep = kGridStepDefault;

namespace {
bool isUnitType(const char* type) { return type[0] == 'W'; }
}  // namespace

// Null, connection actors and types beginning with CN count as free. A type beginning with W is
// locked only by its Locked attribute, and anything else is locked.
bool isActorLocked(const KxActor* actor) {
    if (!actor || isConnectionActor(actor)) return false;
    if (std::strncmp(actor->GetTypeName(), "CN", 2) == 0) return false;
    if (isUnitType(actor->GetTypeName())) return actor->HasAttribute("Locked");
    return true;
}

KxActor* findActorWithAttribute(const std::string& attribute, const std::string& other) {
    if (!currentSpace) return nullptr;
    int it = 0;
    while (KxActor* a = currentSpace->GetNextActor(nullptr, it))
        if (a->HasAttribute(attribute.c_str()) || (!other.empty() && a->HasAttribute(other.c_str()))) return a;
    return nullptr;
}

KxActor* findActorByName(const std::string& name) {
    return currentSpace ? currentSpace->GetActor(name.c_str(), "") : nullptr;
}

void sendEventToSubActors(KxActor* actor, int code) {
    if (!actor) return;
    // A failed allocation drops the event for this actor alone; the recursion still reaches its
    // sub-actors.
    if (KxEvent* e = new (std::nothrow) KxEvent(code)) KxEventManager::SendEvent(actor, e);
    int it = 0;
    while (KxActor* sub = actor->GetNextSubActor(it)) sendEventToSubActors(sub, code);
}

float asinClamped(float x) {
    // Rounding can carry a computed sine slightly past 1, where std::asin returns NaN; 1.00001
    // gives pi / 2 here.
    if (x <= -1.0f) return -NI_PI / 2.0f;
    if (x >= 1.0f) return NI_PI / 2.0f;
    return std::asin(x);
}

float getActorHeading(const KxActor* actor) { return actor ? headingOfRotation(actor->GetRotate()) : 0.0f; }

void placeCamera(const NiPoint3* position, const NiMatrix3* rotation, bool jump) {
    KxDirector* d = KxDirector::instance();
    if (position) {
        const NiPoint3 old = d->cameraPosition;
        d->cameraPosition = *position;
        // Velocity is the displacement over the frame: 2 units in 0.05 s give 40 per second. A
        // jump, or a frame time of 0, gives zero. A call with a rotation alone leaves the velocity
        // as it was.
        d->cameraVelocity = !jump && d->frameTime > 0.0f ? (*position - old) / d->frameTime : NiPoint3::ZERO;
    } else if (!rotation) {
        d->cameraVelocity = NiPoint3::ZERO;
    }
    if (rotation) d->cameraRotation = *rotation;
}

KxActor* pickActorOnRay(NiPick* pick, NiAVObject* root, const NiPoint3& origin, const NiPoint3& direction,
                        NiPoint3* hit) {
    if (!pick || !root) return nullptr;
    pick->SetTarget(root);
    if (!pick->PickObjects(origin, direction)) return nullptr;
    const NiPick::Results& results = pick->GetResults();
    for (unsigned i = 0; i < results.GetSize(); ++i) {
        const NiPick::Record* r = results.GetAt(i);
        if (!r->object || std::strncmp(r->object->GetName(), "*DEBUG*", 7) == 0) continue;
        KxActor* owner = nullptr;
        // Climbs to the nearest actor. A *DEBUG* or nonsolid name on the way, the actor's own
        // included, ends the climb without an owner, and the next record is tried.
        for (NiAVObject* n = r->object; n; n = n->GetParent()) {
            if (std::strncmp(n->GetName(), "*DEBUG*", 7) == 0 || strncasecmp(n->GetName(), "nonsolid", 8) == 0) break;
            if (KxActor* a = NiDynamicCast<KxActor>(n)) {
                owner = a;
                break;
            }
        }
        if (!owner) continue;
        if (hit) *hit = r->point;
        return owner;
    }
    return nullptr;
}

KxActor* pickActorUnderMouse(NiAVObject* root, NiPoint3* hit) {
    NiPoint3 origin, direction;
    if (!KxDirector::instance()->ScreenPointToRay(KxMouse::xPositionNDC, KxMouse::yPositionNDC, origin, direction))
        return nullptr;
    return pickActorOnRay(mousePick, root, origin, direction, hit);
}

namespace {

// A world pose into the frame of the unit's parent node.
NiPoint3 intoParent(const KxActor* unit, const NiPoint3& world) {
    const NiNode* p = unit->GetParent();
    // The transpose of a rotation matrix is its inverse, so this undoes the parent's rotation once
    // its position is taken off. Without a parent the world position is already local.
    return p ? p->GetWorldRotate().Transpose() * (world - p->GetWorldTranslate()) : world;
}
NiMatrix3 intoParent(const KxActor* unit, const NiMatrix3& world) {
    const NiNode* p = unit->GetParent();
    return p ? p->GetWorldRotate().Transpose() * world : world;
}
bool topLevel(const KxActor* a) {
    const ActorSnapshotData* d = snapshotOf(a);
    return d && !d->nestedSelected;
}

}  // namespace

void moveSelection(const NiPoint3& newPoint, const NiPoint3& oldPoint) {
    if (!selectionManager) return;
    int at = 0;
    while (KxActor* unit = selectionManager->nextSelected(at)) {
        if (!topLevel(unit)) continue;
        // The offset is added to the unit's present position, so repeated calls need the movement
        // since the last call, not since the first. z is then rounded in world space, before the
        // conversion.
        NiPoint3 target = unit->GetWorldTranslate() + newPoint - oldPoint;
        target.z = std::round(target.z);
        unit->SetTranslate(intoParent(unit, target));
        unit->Update();
        sendEventToSubActors(unit, 47);
    }
}

void rotateSelection(float& remaining, float snap) {
    if (!selectionManager || !selectedActor) return;
    const float h = getActorHeading(selectedActor);
    // remaining is in degrees, headings are in radians. The turn runs at 180 degrees per second:
    // with remaining -30 and a frame of 0.1 s, step is -18 and -12 is left for later calls.
    float step = KxDirector::instance()->frameTime * 180.0f;
    if (remaining < 0.0f) step = -step;
    if (std::fabs(step) >= std::fabs(remaining)) {
        step = remaining;
        remaining = 0.0f;
    } else {
        remaining -= step;
    }
    float heading = h + step * NI_PI / 180.0f;
    if (snap > 0.0f && remaining < 90.0f) {
        auto degrees = [](float radians) {
            const float d = radians * 180.0f / NI_PI;
            return d < 0.0f ? d + 360.0f : d;
        };
        const float d1 = degrees(h), d2 = degrees(heading);
        // The half degree counts a heading just short of a multiple of snap as on it. Turning up
        // with snap 45 from 40 to 50 degrees gives i = 0 and j = 1, so the heading becomes 45,
        // step 5 and remaining 0.
        const int i = static_cast<int>((d1 + 0.5f) / snap), j = static_cast<int>((d2 + 0.5f) / snap);
        if (std::fabs(d1 - static_cast<float>(i) * snap) > 1.0f && j != i) {
            remaining = 0.0f;
            heading = static_cast<float>(j) * snap * NI_PI / 180.0f;
            step = (heading - h) * 180.0f / NI_PI;
        }
    }
    if (selectionManager->count() <= 1) {
        selectedActor->SetRotate(intoParent(selectedActor, NiMatrix3(5, heading)));
        selectedActor->Update();
        sendEventToSubActors(selectedActor, 48);
        return;
    }
    NiPoint3 centre;
    int at = 0, n = 0;
    while (KxActor* unit = selectionManager->nextSelected(at)) {
        centre += unit->GetWorldTranslate();
        ++n;
    }
    centre = centre / static_cast<float>(n);
    const NiMatrix3 turn(5, step * NI_PI / 180.0f);
    at = 0;
    while (KxActor* unit = selectionManager->nextSelected(at)) {
        if (!topLevel(unit)) continue;
        const NiPoint3 world = centre + turn * (unit->GetWorldTranslate() - centre);
        // The selected actor takes heading itself, so that a snapped angle is kept; the others
        // turn by the same step, which was recomputed after snapping.
        const float own = unit == selectedActor ? heading : getActorHeading(unit) + step * NI_PI / 180.0f;
        unit->SetTranslate(intoParent(unit, world));
        unit->SetRotate(intoParent(unit, NiMatrix3(5, own)));
        unit->Update();
        sendEventToSubActors(unit, 48);
    }
}

}  // namespace gameflow

namespace gameflow {

NiPoint3 getProjectionCenter() {
    const KxDirector* d = KxDirector::instance();
    return {d->projCenterX, d->projCenterY, 0.0f};
}

void centerMouse() {
    const NiPoint3 c = getProjectionCenter();
    KxMouse::SetPosition(c.x, c.y);
}

void setDialogTextStyle(UITextWin* window, float size) {
    if (!window) return;
    window->SetFont("Dom Casual Bold Italic", size, 1.0f);
    window->SetSpacing(size / 3.0f);
    window->SetTagBrackets('[', ']');
}

}  // namespace gameflow

namespace gameflow {

void sendEvent(KxActor* actor, int code) {
    // A null receiver is what broadcastEvent passes, so this test keeps a missing actor from
    // turning a single event into a broadcast.
    if (!actor) return;
    if (KxEvent* e = new (std::nothrow) KxEvent(code)) KxEventManager::SendEvent(actor, e);
}

void broadcastEvent(int code) {
    if (KxEvent* e = new (std::nothrow) KxEvent(code)) KxEventManager::SendEvent(nullptr, e);
}

void sendToSelf(KxBehavior* b, int code) { sendEvent(b ? b->getActor() : nullptr, code); }

void trainingNotice(KxBehavior* b, int code) {
    if (isTrainingActive()) sendToSelf(b, code);
}

int keyOf(KxBehavior* b) {
    // A null behavior and an event that is not a key event both end as -1.
    const KxKeyEvent* k = b ? KxEventCast<KxKeyEvent>(b->getEvent()) : nullptr;
    return k ? k->GetKey() : -1;
}

bool panelIdle() { return controlPanel && controlPanel->group() && !controlPanel->isAnimating() && !controlPanel->isClosing(); }

}  // namespace gameflow
