#pragma once
// The free camera between station jumps: every translation is clamped against the level's
// geometry and the director's floor and ceiling, and play scrolls the view at the screen's
// edges. The navigation drags (NavModes.h) and play's keys move the camera through these.
#include <string>

#include "ni/NiA3dSound.h"
#include "ni/NiPoint3.h"
#include "ni/NiRefObject.h"

class KxActor;
class KxDirector;
class KxSpace;

namespace gameflow {

// Edge-scroll speed factor per axis: it doubles on every poll at that edge, from
// kEdgeScrollStartSpeed up to 1, and falls back whenever the pointer leaves the edge.
inline constexpr float kEdgeScrollStartSpeed = 0.005f;
extern float edgeScrollSpeedX;
extern float edgeScrollSpeedY;
// The cursor the dolly, pivot and slide drags put back when they end.
extern std::string savedNavCursor;
// The looping button sound of the dolly and pivot drags while one runs; null otherwise.
extern NiPointer<NiA3dSource> navSound;

// True when the camera may go to wanted, which may have been shortened to where a sphere
// about the camera touches the geometry or the height limits or, with slide, slid along
// what it touched; false when it is to stay (wanted is then the camera's position only for
// a move too short to make). camera is the director.
bool clampCameraMove(KxSpace* space, KxDirector* camera, NiPoint3& wanted, bool slide);

// One poll of edge scrolling for actor (the game-flow actor, told of full-speed scrolls in a
// training and, with notifyMove, of every move so that a dragged unit follows). True when the
// camera moved; cursorName takes the edge's cursor while the pointer is at an edge.
bool edgeScroll(KxActor* actor, bool enabled, bool notifyMove, const char*& cursorName);

// The radius of the sphere kept about the camera: a little more than the distance to the
// corners of its near plane.
float cameraRadius(const KxDirector* camera);

}  // namespace gameflow
