// Clamped camera moves and edge scrolling.
#include "interface/CameraMove.h"

#include <algorithm>
#include <cmath>

#include "EventCodes.h"
#include "flow/GameFlow.h"
#include "flow/SharedOps.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "training/Training.h"

namespace gameflow {

float edgeScrollSpeedX = kEdgeScrollStartSpeed;
float edgeScrollSpeedY = kEdgeScrollStartSpeed;
std::string savedNavCursor;
NiPointer<NiA3dSource> navSound;

namespace {

constexpr float kShortestMove = 0.01f;     // a wanted move below this is not made
constexpr float kTiny = 1e-6f;             // a length below this has no direction
constexpr float kTouching = 0.01f;         // closer than this the sphere already touches
constexpr float kNoSlide = 1e-15f;         // a slide this short leaves the camera in place
constexpr float kRadiusMargin = 1.1f;      // the sphere is a tenth wider than the near plane's corners
constexpr float kShortestViewSq = 0.01f;   // the squared view direction counts at least this
constexpr float kEdge = 0.025f;            // the pointer this close to a screen edge scrolls
constexpr float kEdgeScrollMaxSpeed = 1.0f;
constexpr float kEdgeScrollDistance = 250.0f;  // world units a second at full speed

// The length of v and its direction; a length of at most kTiny gives zero for both.
float directionOf(const NiPoint3& v, NiPoint3& e) {
    const float length = v.Length();
    if (length > kTiny) {
        e = v / length;
        return length;
    }
    e = NiPoint3::ZERO;
    return 0.0f;
}

// The fraction of the way from start to wanted at which the camera's height leaves
// [lo, hi]; 1 when it stays inside or the limits leave no room.
float heightFraction(const NiPoint3& start, const NiPoint3& wanted, float lo, float hi) {
    if (!(lo < hi) || wanted.z == start.z) return 1.0f;
    if (wanted.z < lo) return (lo - start.z) / (wanted.z - start.z);
    if (wanted.z > hi) return (hi - start.z) / (wanted.z - start.z);
    return 1.0f;
}

// A sweep of the camera's sphere; without a space nothing is hit. A miss counts as the
// whole way (fraction 1).
bool sweep(KxSpace* space, const NiPoint3& from, const NiPoint3& to, float radius, float& fraction, NiPoint3& normal) {
    fraction = 1.0f;
    if (!space) return false;
    NiPoint3 point;
    KxActor* actorHit = nullptr;
    if (space->CollideSegment(from, to, radius, fraction, normal, point, actorHit, nullptr)) return true;
    fraction = 1.0f;
    return false;
}

// How far past its start a sweep of length `length` may go before the sphere touches:
// above kTouching it gets clear, below 0 it is blocked at once.
float clearance(float fraction, float radius, float length) {
    return (fraction - radius / length) * (length - radius);
}

void notify(KxActor* actor, EventEnum code) {
    if (actor) KxEventManager::SendEvent(actor, new KxEvent(code));
}

// One axis of edge scrolling: the move (the speed before it doubles) toward the low or the
// high edge, 0 and the starting speed away from both.
float edgeAxis(float position, float& speed) {
    float move = 0.0f;
    if (position < kEdge) move = -speed;
    else if (position > 1.0f - kEdge) move = speed;
    speed = move != 0.0f ? std::min(speed * 2.0f, kEdgeScrollMaxSpeed) : kEdgeScrollStartSpeed;
    return move;
}

const char* edgeCursor(float ax, float ay) {
    if (ay < 0.0f) return ax < 0.0f ? "Cursor_LeftDown" : ax > 0.0f ? "Cursor_RightDown" : "Cursor_Down";
    if (ay > 0.0f) return ax < 0.0f ? "Cursor_LeftUp" : ax > 0.0f ? "Cursor_RightUp" : "Cursor_Up";
    return ax < 0.0f ? "Cursor_Left" : "Cursor_Right";
}

}  // namespace

float cameraRadius(const KxDirector* camera) {
    const float w = camera->FrustumRight(), h = camera->FrustumTop();
    const float k = std::max(camera->cameraRotation.GetCol(0).SqrLength(), kShortestViewSq);
    return kRadiusMargin * camera->nearDistance * std::sqrt((w * w + h * h + k) / k);
}

bool clampCameraMove(KxSpace* space, KxDirector* camera, NiPoint3& wanted, bool slide) {
    if (!camera) return false;
    const NiPoint3 p = camera->cameraPosition;
    NiPoint3 e;
    const float length = directionOf(wanted - p, e);
    if (length < kShortestMove) {
        wanted = p;
        return false;
    }
    const float r = cameraRadius(camera);
    // The sphere starts one radius behind the camera, so that a surface just ahead of it
    // is found too.
    const NiPoint3 s = p - e * r;
    NiPoint3 e2;
    const float length2 = directionOf(wanted - s, e2);
    const float lo = camera->floorHeight + r, hi = camera->ceilingHeight - r;
    const float t = heightFraction(s, wanted, lo, hi);
    float f = 1.0f;
    NiPoint3 normal;
    const bool hit = sweep(space, s, wanted, r, f, normal);
    if (!hit && t == 1.0f) return true;
    if (t < f) {
        f = t;
        normal = wanted.z < lo ? NiPoint3::UNIT_Z : -NiPoint3::UNIT_Z;
    }
    if (!slide) return false;
    const float m = clearance(f, r, length2);
    if (m > kTouching) {
        wanted = s + e2 * (f * length2);
        return true;
    }
    if (m < 0.0f) return false;

    // Already touching: slide along the surface by the part of the move across it.
    NiPoint3 along;
    directionOf(normal.Cross(e2.Cross(normal)), along);
    const float k = along.Dot(e2) * length2;
    wanted = p + along * k;
    if (k < kNoSlide) return true;
    float f2 = 1.0f;
    NiPoint3 normal2;
    const float t2 = heightFraction(p, wanted, lo, hi);
    if (!sweep(space, p, wanted, r, f2, normal2) && t2 == 1.0f) return true;
    if (t2 < f2) f2 = t2;
    NiPoint3 e3;
    const float length3 = directionOf(wanted - p, e3);
    if (clearance(f2, r, length3) > kTouching) {
        wanted = p + e3 * (f2 * length3);
        return true;
    }
    return false;
}

bool edgeScroll(KxActor* actor, bool enabled, bool notifyMove, const char*& cursorName) {
    if (puzzleRunning && smartCamOn) return false;
    if (!enabled || KxUIManager::m_OverButton) {
        edgeScrollSpeedX = edgeScrollSpeedY = kEdgeScrollStartSpeed;
        return false;
    }
    const float ax = edgeAxis(KxMouse::xPositionNDC, edgeScrollSpeedX);
    const float ay = edgeAxis(KxMouse::yPositionNDC, edgeScrollSpeedY);
    if (ax == 0.0f && ay == 0.0f) return false;
    cursorName = edgeCursor(ax, ay);
    if (isTrainingActive()) {
        if (edgeScrollSpeedX == kEdgeScrollMaxSpeed && ax < 0.0f) notify(actor, kx::TRN_SCROLL_LEFT);
        else if (edgeScrollSpeedX == kEdgeScrollMaxSpeed && ax > 0.0f) notify(actor, kx::TRN_SCROLL_RIGHT);
        else if (edgeScrollSpeedY == kEdgeScrollMaxSpeed && ay < 0.0f) notify(actor, kx::TRN_SCROLL_DOWN);
        else if (edgeScrollSpeedY == kEdgeScrollMaxSpeed && ay > 0.0f) notify(actor, kx::TRN_SCROLL_UP);
    }
    KxDirector* d = KxDirector::instance();
    const float step = d->frameTime * kEdgeScrollDistance;
    NiPoint3 wanted = d->cameraPosition + d->cameraRotation.GetCol(2) * (step * ax) + d->cameraRotation.GetCol(1) * (step * ay);
    if (!clampCameraMove(currentSpace, d, wanted, true)) return false;
    placeCamera(&wanted, nullptr, false);
    if (notifyMove) notify(actor, kx::CMD_DRAG_UNIT);
    return true;
}

}  // namespace gameflow
