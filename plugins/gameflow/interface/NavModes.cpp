// The navigation drags: dolly, orbit, pivot and slide.
#include "interface/NavModes.h"

#include <cmath>

#include "flow/GameFlow.h"
#include "flow/SharedOps.h"
#include "flow/Voice.h"
#include "ni/NiMatrix3.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxModel.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"

using namespace gameflow;

namespace {

// Speeds per second of frame time, for the signed square of a pointer offset.
constexpr float kInOutSpeed = 10000.0f;
// The angle turned in a frame is frame time times this times the signed square of the offset, and
// goes to KxAxisAngleRotation as it is.
constexpr float kPivotSpeed = 10.0f;  // also the dolly's optional turn
constexpr float kSlideSpeed = 5000.0f;
constexpr float kOrbitSpeed = 10.0f;
constexpr float kLevelAxis = 1e-5f;  // a shorter side axis means the view is vertical

// Indexed by the sector number that the pivot's update works out, so the order must stay: 0 is a
// still pointer, then clockwise from North.
const char* const kCompassStates[] = {"None",  "North",     "NorthEast", "East",     "SouthEast",
                                      "South", "SouthWest", "West",      "NorthWest"};

// Squares v but keeps its sign, so a small offset gives fine control and the direction survives:
// 0.5 gives 0.25, -0.5 gives -0.25 and 0.1 only 0.01.
float signedSquare(float v) { return v * std::fabs(v); }

NiPoint3 mousePoint() { return {KxMouse::xPositionNDC, KxMouse::yPositionNDC, 0.0f}; }


// The pointer's offset from where the drag centred it.
float offsetX(const NiPoint3& centre) { return KxMouse::xPositionNDC - centre.x; }
// A positive result counts as "In" for the dolly and as North for the pivot.
float offsetY(const NiPoint3& centre) { return KxMouse::yPositionNDC - centre.y; }

// The drag's button taken out of play: unclickable, in a state and a view of the drag's.
void lockButton(const char* name, const char* state, int view) {
    KxUIButton* button = KxUIManager::GetButton(name);
    if (!button) return;
    button->SetClickable(false);
    if (state) button->SetState(state);
    button->SetView(view);
}

// Undoes lockButton. Buttons locked with a state were put in view 0 already, so they only need
// their new state; those locked without one were put in view 1, so a null state means going back
// to view 0.
void unlockButton(const char* name, const char* state) {
    KxUIButton* button = KxUIManager::GetButton(name);
    if (!button) return;
    button->SetClickable(true);
    if (state) button->SetState(state);
    else button->SetView(0);
}

void setButtonState(const char* name, const char* state) {
    if (KxUIButton* button = KxUIManager::GetButton(name)) button->SetState(state);
}

void startNavSound(const char* name) { navSound = playUiSound(name, true); }

// Clearing navSound makes a second call harmless, and the null test covers a sound that did not
// start.
void stopNavSound() {
    if (navSound) navSound->Stop();
    navSound = nullptr;
}

// The camera's pose rebuilt looking along view with a level side axis; false, and nothing
// changed, when view is (nearly) vertical.
bool levelLookingAlong(NiPoint3 view, NiMatrix3& rotation) {
    // The cross product with the world's up axis is horizontal, which is what keeps the horizon
    // level. For view (1, 0, 0) side is (0, -1, 0), and side cross view gives the up axis (0, 0,
    // 1). The length is tested before anything is normalised or written, so a refusal leaves
    // rotation as it was.
    NiPoint3 side = view.Cross(NiPoint3::UNIT_Z);
    if (!(side.Length() > kLevelAxis)) return false;
    view.Unitize();
    side.Unitize();
    rotation.SetCol(0, view);
    rotation.SetCol(1, side.Cross(view));
    rotation.SetCol(2, side);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- Nav_InOut

void NavInOutMode::begin(KxSpace* s) {
    lockButton("Nav_InOut", "Neither", 0);
    startNavSound("InOutDownSound");
    // The name must be read before the cursor is removed, because end restores it from
    // savedNavCursor. The pivot and slide drags use that same variable, so it holds one drag's
    // cursor at a time.
    savedNavCursor = KxUIManager::GetCursorName();
    KxUIManager::RemoveCursor();
    space = s;
    // Taken before the centring so that end can put the pointer back; centrePoint is read after it
    // and is the zero from which update measures offsets.
    startPoint = mousePoint();
    gameflow::centerMouse();
    centrePoint = mousePoint();
    movingIn = movingOut = yawAllowed = false;
    // Without the setting yawAllowed stays false and the dolly moves straight.
    bool yaw = false;
    if (KxInfo::Get(ConfigState, "Nav_InOut_Yaw", yaw)) yawAllowed = yaw;
}

void NavInOutMode::update() {
    KxDirector* d = KxDirector::instance();
    const float dx = offsetX(centrePoint), dy = offsetY(centrePoint);
    // The distance for this frame, negative when backing out. With a frame time of 0.02 and dy of
    // 0.1 it is 0.02 * 10000 * 0.01 = 2 units.
    const float k = d->frameTime * kInOutSpeed * signedSquare(dy);
    if (dy > 0.0f) {
        // The flags remember what the button shows, so its state is set only when the direction
        // changes and not on each poll.
        if (!movingIn) setButtonState("Nav_InOut", "In");
        movingIn = true;
        movingOut = false;
    } else if (dy < 0.0f) {
        if (!movingOut) setButtonState("Nav_InOut", "Out");
        movingIn = false;
        movingOut = true;
    } else if (movingIn || movingOut) {
        setButtonState("Nav_InOut", "Neither");
        movingIn = movingOut = false;
    }
    NiPoint3 position = d->cameraPosition + d->cameraRotation.GetCol(0) * k;
    if (!yawAllowed) {
        if (clampCameraMove(space, d, position, true)) placeCamera(&position, nullptr, false);
        return;
    }
    const float angle = d->frameTime * kPivotSpeed * signedSquare(dx);
    // Column 1 is the camera's own up axis, and multiplying from the left turns the whole pose
    // about it.
    NiMatrix3 rotation = KxAxisAngleRotation(d->cameraRotation.GetCol(1), angle) * d->cameraRotation;
    d->AutoLevel(rotation);  // a refused levelling keeps the turned rotation as it is
    // A refused move gives up only the travel: the position falls back to the camera's present one
    // and the turn is still applied.
    if (!clampCameraMove(space, d, position, true)) position = d->cameraPosition;
    placeCamera(&position, &rotation, false);
}

void NavInOutMode::end() {
    KxUIManager::EnableCursor(savedNavCursor.c_str());
    unlockButton("Nav_InOut", "Off");
    stopNavSound();
    KxMouse::SetPosition(startPoint.x, startPoint.y);
}

// ---------------------------------------------------------------- Nav_Pivot

void NavPivotMode::begin(KxSpace* s) {
    lockButton("Nav_Pivot", "None", 0);
    startNavSound("PivotDownSound");
    savedNavCursor = KxUIManager::GetCursorName();
    KxUIManager::RemoveCursor();
    space = s;
    startPoint = mousePoint();
    gameflow::centerMouse();
    centrePoint = mousePoint();
    compass = 0;
}

void NavPivotMode::update() {
    KxDirector* d = KxDirector::instance();
    const float dx = offsetX(centrePoint), dy = offsetY(centrePoint);
    const float c = d->frameTime * kPivotSpeed;
    const float yaw = c * signedSquare(dx), pitch = c * signedSquare(dy);
    int sector = 0;
    if (dx != 0.0f || dy != 0.0f) {
        // Eight 45-degree sectors centred on the compass directions, clockwise from North.
        const int turn = static_cast<int>(std::floor(2.5f - 4.0f * std::atan2(dy, dx) / NI_PI));
        // The remainder of a negative turn is negative in C++, hence the added 8. Pointer straight
        // up: floor(2.5 - 2) = 0, sector 1, North. Straight left: floor(2.5 - 4) = -2, which
        // becomes 6, sector 7, West.
        sector = 1 + ((turn % 8) + 8) % 8;
    }
    if (sector != compass) {
        compass = sector;
        setButtonState("Nav_Pivot", kCompassStates[sector]);
    }
    const NiMatrix3& r = d->cameraRotation;
    const NiMatrix3 turned = KxAxisAngleRotation(r.GetCol(1), yaw) * r;
    // The tilt follows the turn but uses the side axis of the pose before it, since r still refers
    // to the director's rotation until placeCamera.
    NiMatrix3 tilted = KxAxisAngleRotation(r.GetCol(2), -pitch) * turned;
    // When AutoLevel returns true the camera keeps its old rotation for this poll, though the
    // button already shows the new compass direction.
    if (d->AutoLevel(tilted)) return;
    placeCamera(nullptr, &tilted, false);
}

void NavPivotMode::end() {
    KxUIManager::EnableCursor(savedNavCursor.c_str());
    unlockButton("Nav_Pivot", "Off");
    stopNavSound();
    KxMouse::SetPosition(startPoint.x, startPoint.y);
}

// ---------------------------------------------------------------- Nav_Slide

void NavSlideMode::begin(KxSpace* s) {
    lockButton("Nav_Slide", nullptr, 1);
    savedNavCursor = KxUIManager::GetCursorName();
    KxUIManager::EnableCursor("Cursor_Nav_Slide");
    space = s;
    startPoint = mousePoint();
    gameflow::centerMouse();
    centrePoint = mousePoint();
}

void NavSlideMode::update() {
    KxDirector* d = KxDirector::instance();
    const float c = d->frameTime * kSlideSpeed;
    // Sideways offset moves along the camera's side axis and vertical offset along its up axis.
    // Both are summed before the clamp, so a refusal drops the whole move. A frame time of 0.02
    // and an offset of 0.1 give 0.02 * 5000 * 0.01 = 1 unit.
    NiPoint3 position = d->cameraPosition + d->cameraRotation.GetCol(2) * (c * signedSquare(offsetX(centrePoint))) +
                        d->cameraRotation.GetCol(1) * (c * signedSquare(offsetY(centrePoint)));
    if (clampCameraMove(space, d, position, true)) placeCamera(&position, nullptr, false);
}

void NavSlideMode::end() {
    KxUIManager::EnableCursor(savedNavCursor.c_str());
    unlockButton("Nav_Slide", nullptr);
    KxMouse::SetPosition(startPoint.x, startPoint.y);
}

// ---------------------------------------------------------------- Nav_Orbit

void NavOrbitMode::begin(KxSpace* s) {
    lockButton("Nav_Orbit", nullptr, 1);
    // This drag keeps its cursor name in its own member, not in savedNavCursor.
    savedCursor = KxUIManager::GetCursorName();
    KxUIManager::EnableCursor("Cursor_Nav_Orbit");
    space = s;
    startPoint = mousePoint();
    gameflow::centerMouse();
    // Marks the drag as having no centre until the pick succeeds, so one left from an earlier drag
    // cannot be used.
    centrePoint = NiPoint3(-1.0f, -1.0f, 0.0f);
    NiPoint3 hit;
    // The pick comes after the centring, so it tests the centred pointer and not startPoint.
    if (s && pickActorUnderMouse(s, &hit)) {
        orbitCentre = hit;
        centrePoint = mousePoint();
        orbitDistance = (KxDirector::instance()->cameraPosition - hit).Length();
    }
}

void NavOrbitMode::update() {
    // Without a centre the camera stays still, but the drag keeps its button and cursor until end
    // gives them back.
    if (!hasCentre()) return;
    KxDirector* d = KxDirector::instance();
    const float c = d->frameTime * kOrbitSpeed;
    const NiMatrix3& r = d->cameraRotation;
    // Turning about the world's vertical axis, not the camera's up axis, keeps the horizon level
    // while circling.
    const NiMatrix3 turned = KxAxisAngleRotation(NiPoint3::UNIT_Z, -c * signedSquare(offsetX(centrePoint))) * r;
    const NiMatrix3 tilted = KxAxisAngleRotation(r.GetCol(2), c * signedSquare(offsetY(centrePoint))) * turned;
    // A pitch that would tip the camera's up axis level or over is dropped; the turn stays.
    NiMatrix3 rotation = tilted.GetCol(1).z > 0.0f ? tilted : turned;
    levelLookingAlong(rotation.GetCol(0), rotation);
    // Puts the camera back on the sphere around the centre: with the centre at the origin, view
    // (1, 0, 0) and distance 50 it stands at (-50, 0, 0). orbitDistance stays as begin measured
    // it, so a clamped move does not shrink later orbits.
    NiPoint3 position = orbitCentre - rotation.GetCol(0) * orbitDistance;
    if (!clampCameraMove(space, d, position, false)) return;
    // The clamp may have altered position, so the view is aimed at the centre again from where the
    // camera really ends up.
    levelLookingAlong((orbitCentre - position).UnitVector(), rotation);
    placeCamera(&position, &rotation, false);
}

void NavOrbitMode::end() {
    KxUIManager::EnableCursor(savedCursor.c_str());
    unlockButton("Nav_Orbit", nullptr);
    KxMouse::SetPosition(startPoint.x, startPoint.y);
}
