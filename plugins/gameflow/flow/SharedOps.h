#pragma once
// Small operations many states share: tests on actors, lookups in the current space, the
// placement grid, the director camera's placement, the heading of an actor and the pick
// along a ray. Every lookup answers null when nothing fits.
#include <string>

#include "ni/NiMatrix3.h"
#include "ni/NiPoint3.h"

class KxActor;
class NiAVObject;
class NiPick;

namespace gameflow {

// The placement grid: steps along x and y and the height of one unit step; the snap switch
// sets it to (1, 1, 1) and back to kGridStepDefault.
inline const NiPoint3 kGridStepDefault{10.0f, 10.0f, 36.0f};
extern NiPoint3 gridStep;

// False for null and for connections; a unit is locked when it has "Locked" (whatever its
// value); every other actor (crew, characters, the level) is locked.
bool isActorLocked(const KxActor* actor);
// The first actor of the current space, in its order, with the attribute or (when other is
// not empty) the other one.
KxActor* findActorWithAttribute(const std::string& attribute, const std::string& other);
// The first actor of the current space of that type code.
KxActor* findActorByName(const std::string& name);
// The code to the actor and then, depth first, to every sub-actor of it.
void sendEventToSubActors(KxActor* actor, int code);
// In [-pi, pi]: the actor's turn about the vertical axis; 0 for null.
float getActorHeading(const KxActor* actor);
float asinClamped(float x);
// Moves the director camera: a position (a jump stops it, otherwise its velocity follows the
// move over the frame time), a rotation, or neither (it stops).
void placeCamera(const NiPoint3* position, const NiMatrix3* rotation, bool jump);
// The actor owning the nearest hit of the ray below root, skipping hits under a node named
// "*DEBUG*..." or "nonsolid..." (any case); the hit point when asked. Null without a picker.
KxActor* pickActorOnRay(NiPick* pick, NiAVObject* root, const NiPoint3& origin, const NiPoint3& direction,
                        NiPoint3* hit);
// As pickActorOnRay with the shared picker along the director camera's ray through the
// mouse pointer; null when the pointer lies outside the view.
KxActor* pickActorUnderMouse(NiAVObject* root, NiPoint3* hit);

}  // namespace gameflow

namespace gameflow {
// Every top-level selected unit moves by newPoint - oldPoint, its height rounded to a whole
// number; it and its sub-actors hear 47.
void moveSelection(const NiPoint3& newPoint, const NiPoint3& oldPoint);
// One frame of the selection's turn (half a turn a second) toward remaining degrees, which
// it counts down; with snap above 0 a turn that crosses the grid ends on it. The selection
// and its sub-actors hear 48.
void rotateSelection(float& remaining, float snap);
}  // namespace gameflow

class UITextWin;

namespace gameflow {
// The view's projection centre as a screen point (x, y, 0), and the pointer put there.
NiPoint3 getProjectionCenter();
void centerMouse();
// The editor's dialog look on a text window: its font at size, lines a third of the size
// apart, tags in '[' and ']'; null is ignored.
void setDialogTextStyle(UITextWin* window, float size);
}  // namespace gameflow

class KxBehavior;

namespace gameflow {
// A new plain event to the actor; nothing for a null actor (never a broadcast) or when the
// event cannot be made.
void sendEvent(KxActor* actor, int code);
// A new plain event to every actor.
void broadcastEvent(int code);
// The same to the behaviour's own actor, and only while a training runs.
void sendToSelf(KxBehavior* b, int code);
void trainingNotice(KxBehavior* b, int code);
// The key of the key event being delivered; -1 for any other event.
int keyOf(KxBehavior* b);
// The control panel shows a group and neither shows nor closes it any more.
bool panelIdle();
}  // namespace gameflow
