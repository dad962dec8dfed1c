// The director's view and fades, and the display settings.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Internal.h"
#include "data/DataFile.h"
#include "rootcore/KxMessage.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxPicture.h"
#include "stagecore/KxVisualParams.h"

int KxVisualParams::sm_width = 640;
int KxVisualParams::sm_height = 480;
int KxVisualParams::sm_bpp = 16;
// Index 0 is 640x480 in 16 bits in kStandInModes, in step with the three values above.
int KxVisualParams::sm_CurrentVidMode = 0;
NiPointer<NiRenderer> KxVisualParams::sm_spRenderer;

namespace {
// What a typical display of the game's time offers: 4:3 sizes, one 5:4 and one wide size,
// each in 16 and 32 bits.
const std::vector<KxVidMode> kStandInModes{
    {640, 480, 16},   {640, 480, 32},   {800, 600, 16},   {800, 600, 32},   {1024, 768, 16},
    {1024, 768, 32},  {1152, 864, 16},  {1152, 864, 32},  {1280, 720, 16},  {1280, 720, 32},
    {1280, 960, 16},  {1280, 960, 32},  {1280, 1024, 16}, {1280, 1024, 32}, {1600, 1200, 16},
    {1600, 1200, 32},
};
std::vector<KxVidMode>& vidModes() {
    static std::vector<KxVidMode> modes = kStandInModes;
    return modes;
}
int modeOfScreen() {
    const std::vector<KxVidMode>& m = vidModes();
    for (std::size_t i = 0; i < m.size(); ++i)
        if (m[i].width == KxVisualParams::sm_width && m[i].height == KxVisualParams::sm_height &&
            m[i].bpp == KxVisualParams::sm_bpp)
            return static_cast<int>(i);
    return -1;
}
}  // namespace

int KxVisualParams::GetNumVidModes() { return static_cast<int>(vidModes().size()); }

bool KxVisualParams::GetVidModeInfo(int index, int& width, int& height, int& bpp) {
    if (index < 0 || index >= GetNumVidModes()) return false;
    const KxVidMode& m = vidModes()[index];
    width = m.width;
    height = m.height;
    bpp = m.bpp;
    return true;
}

// A bad index changes nothing and notes nothing. The renderer may be null here, as it is after
// Reset.
bool KxVisualParams::SetVidMode(int index) {
    if (index < 0 || index >= GetNumVidModes()) return false;
    const KxVidMode& m = vidModes()[index];
    sm_width = m.width;
    sm_height = m.height;
    sm_bpp = m.bpp;
    sm_CurrentVidMode = index;
    if (sm_spRenderer) sm_spRenderer->ResetColourCorrection();
    const std::string size = std::to_string(m.width) + " " + std::to_string(m.height) + " " + std::to_string(m.bpp);
    kxinternal::NoteDevice("display", "screen", "mode", size);
    return true;
}

// Changes the list but not the screen, so only the index is worked out again; it becomes -1 when
// the new list lacks the present size and depth.
void KxVisualParams::SetVidModes(const std::vector<KxVidMode>& modes) {
    vidModes() = modes;
    sm_CurrentVidMode = modeOfScreen();
}

void KxVisualParams::Reset() {
    vidModes() = kStandInModes;
    sm_width = 640;
    sm_height = 480;
    sm_bpp = 16;
    // Must follow the list and the three sizes, since modeOfScreen compares them.
    sm_CurrentVidMode = modeOfScreen();
    sm_spRenderer = nullptr;
}

namespace {
std::string num(float v) { return kxdata::FormatFloat(v); }
std::string colourText(const NiColor& c) { return num(c.r) + " " + num(c.g) + " " + num(c.b); }
// A fade ends on the update whose clock reaches its end, whatever the float sum of frame
// times rounds to.
constexpr float kClockSlack = 1e-4f;
}  // namespace

void KxDirector::SetProjCenter(float x, float y) {
    projCenterX = x;
    projCenterY = y;
    kxinternal::NoteDevice("director", "view", "projection", num(x) + " " + num(y));
}

// The values are kept as given, but viewFrame counts the viewport as shown only when right exceeds
// left and top exceeds bottom: y runs upwards, from 0 at the bottom of the screen to 1 at the top.
void KxDirector::SetViewPort(float left, float right, float top, float bottom) {
    viewLeft = left;
    viewRight = right;
    viewTop = top;
    viewBottom = bottom;
    kxinternal::NoteDevice("director", "view", "viewport", num(left) + " " + num(right) + " " + num(top) + " " + num(bottom));
}

void KxDirector::setBackgroundColor(const NiColor& colour) {
    backgroundColor = colour;
    kxinternal::NoteDevice("director", "view", "background", colourText(colour));
}

// The end is a time on the director's clock: 2 seconds begun at 12 end at 14. Zero, negative or
// NaN seconds end at once, so "fadeout" and "faded" are noted in the same call.
void KxDirector::FadeOut(float seconds, const NiColor& colour) {
    fading_ = true;
    fadeEnd_ = clock + (seconds > 0.0f ? seconds : 0.0f);
    kxinternal::NoteDevice("director", "screen", "fadeout", num(seconds) + " " + colourText(colour));
    EndFinishedFade();
}

// Shares fading_ and fadeEnd_ with FadeOut, so a fade begun during another replaces its end and
// only one "faded" follows.
void KxDirector::FadeIn(float seconds, const NiColor& colour) {
    fading_ = true;
    fadeEnd_ = clock + (seconds > 0.0f ? seconds : 0.0f);
    kxinternal::NoteDevice("director", "screen", "fadein", num(seconds) + " " + colourText(colour));
    EndFinishedFade();
}

void KxDirector::DetachSpace(NiNode* space) {
    if (!space || !sceneRoot_ || space->GetParent() != sceneRoot_) return;
    // The name is read while the root still holds the node; after DetachChild nothing here keeps
    // it alive.
    kxinternal::NoteDevice("director", "scene", "detach", space->GetName());
    sceneRoot_->DetachChild(space);
}

// The camera takes the new place at once; seconds is only noted.
void KxDirector::SetupAlign(const NiPoint3& position, const NiMatrix3& rotation, float seconds) {
    cameraPosition = position;
    cameraRotation = rotation;
    cameraVelocity = NiPoint3::ZERO;
    dragFlags[0] = dragFlags[1] = dragFlags[2] = true;
    kxinternal::NoteDevice("director", "camera", "align",
                           num(position.x) + " " + num(position.y) + " " + num(position.z) + " " + num(seconds));
}

void KxDirector::CaptureCameraBase(NiNode*) {
    KxCameraBase base;
    base.position = cameraPosition;
    base.rotation = cameraRotation;
    cameraBases.push_back(base);
    kxinternal::NoteDevice("director", "camera", "capture", std::to_string(cameraBases.size() - 1));
}

void KxDirector::RemoveCameraBase(const KxCameraBase* base) {
    for (std::size_t i = 0; i < cameraBases.size(); ++i) {
        // Found by address, not by content, so equal bases stay distinct and a foreign or null
        // pointer removes nothing. Those after the removed one move down a place, so the numbers
        // noted at their capture no longer fit.
        if (&cameraBases[i] != base) continue;
        cameraBases.erase(cameraBases.begin() + static_cast<long>(i));
        kxinternal::NoteDevice("director", "camera", "remove", std::to_string(i));
        return;
    }
}

void KxDirector::LookAtWorldPoint(const NiPoint3& point, const NiPoint3& up, float seconds) {
    kxinternal::NoteDevice("director", "camera", "lookat",
                           num(point.x) + " " + num(point.y) + " " + num(point.z) + " " + num(seconds));
    // The camera looks along its first column, up is the second and right the third.
    NiPoint3 forward = point - cameraPosition;
    // With the point at the camera, or below with the view along up, there is no direction to
    // build from and the rotation stays. The request has been noted by then all the same.
    if (forward.Unitize() == 0.0f) return;
    NiPoint3 right = forward.Cross(up);
    if (right.Unitize() == 0.0f) return;
    // up need not be at right angles to the view, so it is worked out again. From the origin
    // towards (10, 0, 0) with up (0, 0, 1), right is (0, -1, 0) and newUp is (0, 0, 1).
    const NiPoint3 newUp = right.Cross(forward);
    cameraRotation.SetCol(0, forward);
    cameraRotation.SetCol(1, newUp);
    cameraRotation.SetCol(2, right);
    dragFlags[0] = dragFlags[1] = dragFlags[2] = true;
}

bool KxDirector::SaveBuffer(const char* fileName, int imageType) {
    if (!fileName || !*fileName) return false;
    // Listed and noted before the write, so a save that fails is on record too. imageType does not
    // choose the format: WriteBmp is called whatever it is.
    savedBuffers.emplace_back(fileName);
    kxinternal::NoteDevice("director", "screen", "save", std::string(fileName) + " " + std::to_string(imageType));
    std::string error;
    if (KxPictures::WriteBmp(KxPictures::Draw(*this), fileName, error)) return true;
    KxPlatformMessage("%s", error.c_str());
    return false;
}

void KxDirector::EndFinishedFade() {
    // Clearing fading_ below makes this note each end once, however often it is called. With an
    // end at 14, a clock of 13.99995 already counts.
    if (!fading_ || clock + kClockSlack < fadeEnd_) return;
    fading_ = false;
    kxinternal::NoteDevice("director", "screen", "faded", "");
}

// Sets the fields directly, so no device note is made, and leaves the camera's position and
// rotation and the clock as they are. A fade still running is dropped without its "faded".
void KxDirector::ResetView() {
    projCenterX = 0.5f;
    projCenterY = 0.5f;
    viewLeft = 0.0f;
    viewRight = 1.0f;
    viewTop = 1.0f;
    viewBottom = 0.0f;
    backgroundColor = NiColor();
    frameRendered = true;
    smartCamFollow = false;
    cameraBases.clear();
    savedBuffers.clear();
    developerSwitch = false;
    upDir = NiPoint3::UNIT_Z;
    dragFlags[0] = dragFlags[1] = dragFlags[2] = true;
    ceilingHeight = 10000.0f;
    nearDistance = 5.0f;
    exitRequested = false;
    recommendedShadows = textureAnimAllowed = recommendedEnvAnimation = true;
    recommendedBackdrop = recommendedLightMaps = true;
    recommendedTextureDeg = 0;
    fading_ = false;
    fadeEnd_ = 0.0f;
    StartRotation = NiMatrix3();
}

namespace {
// The viewport's height over its width on the screen; a degenerate one counts as square.
float viewAspect(const KxDirector& d) {
    // Measured in pixels, so the full view at 640x480 gives 480 / 640 = 0.75. NaN fails the test
    // below and counts as square.
    const float w = (d.viewRight - d.viewLeft) * static_cast<float>(KxVisualParams::sm_width);
    const float h = (d.viewTop - d.viewBottom) * static_cast<float>(KxVisualParams::sm_height);
    return w > 0.0f && h > 0.0f ? h / w : 1.0f;
}
// Half the viewport's width and height in screen fractions; a viewport with no area shows
// nothing.
struct ViewFrame {
    float halfWidth, halfHeight;
    bool shown;
};
ViewFrame viewFrame(const KxDirector& d) {
    const float w = (d.viewRight - d.viewLeft) * 0.5f, h = (d.viewTop - d.viewBottom) * 0.5f;
    return {w, h, w > 0.0f && h > 0.0f};
}
}  // namespace

bool KxDirector::WorldPtToScreenPt(const NiPoint3& point, float& x, float& y) const {
    return WorldPtToScreenPt(cameraPosition, cameraRotation, point, x, y);
}

// On false, x and y are 0 when the point is not ahead or the viewport has no area; for a point
// outside the viewport they hold its place across it, beyond 1 either way, and not screen
// fractions.
bool KxDirector::WorldPtToScreenPt(const NiPoint3& position, const NiMatrix3& rotation, const NiPoint3& point,
                                   float& x, float& y) const {
    const ViewFrame f = viewFrame(*this);
    const NiPoint3 v = point - position;
    const float ahead = v.Dot(rotation.GetCol(0));
    x = y = 0.0f;
    // Comes before the divisions by ahead and the half sizes; the negated test also turns away
    // NaN.
    if (!f.shown || !(ahead > 0.0f) || !std::isfinite(ahead)) return false;
    // Screen fractions first (the view axis at the projection centre), then the same point
    // across the viewport, -1 to 1.
    const float sx = projCenterX + v.Dot(rotation.GetCol(2)) / ahead / FrustumRight() * f.halfWidth;
    // With the full view centred at 0.5, a point whose offset over ahead equals FrustumTop gives
    // sy = 0.5 + 1 * 0.5 = 1, the top edge, and y = 1 below.
    const float sy = projCenterY + v.Dot(rotation.GetCol(1)) / ahead / FrustumTop() * f.halfHeight;
    x = (sx - (viewLeft + viewRight) * 0.5f) / f.halfWidth;
    y = (sy - (viewBottom + viewTop) * 0.5f) / f.halfHeight;
    // A point on the viewport's edge, give or take rounding, is in the view.
    constexpr float kEdge = 1.0f + 1e-5f;
    if (x < -kEdge || x > kEdge || y < -kEdge || y > kEdge) return false;
    // The slack lets in points a hair outside; clamping keeps the answer within the viewport.
    x = std::clamp(sx, viewLeft, viewRight);
    y = std::clamp(sy, viewBottom, viewTop);
    return true;
}

float KxDirector::FrustumRight() const { return std::tan(kHorizontalFov * 0.5f); }
// The horizontal angle is fixed and the vertical follows the viewport's shape: at 0.75 the top is
// three quarters of the right.
float KxDirector::FrustumTop() const { return FrustumRight() * viewAspect(*this); }

// Takes the roll out of a rotation and keeps its view direction. Returns true when it left the
// rotation alone, because the view is zero or too near the vertical to give a steady right, and
// false once levelled.
bool KxDirector::AutoLevel(NiMatrix3& rotation) const {
    NiPoint3 view = rotation.GetCol(0);
    if (view.Unitize() == 0.0f || std::fabs(view.z) > std::cos(kLevelLimit)) return true;
    // Crossing with the vertical gives a right with no z, which is what level means: view (0.6, 0,
    // 0.8) gives right (0, -1, 0) and up (-0.8, 0, 0.6).
    NiPoint3 right = view.Cross(NiPoint3::UNIT_Z);
    right.Unitize();
    rotation.SetCol(0, view);
    rotation.SetCol(1, right.Cross(view));
    rotation.SetCol(2, right);
    return false;
}

// The way back from WorldPtToScreenPt for the director's own camera. On false, origin and
// direction are not touched.
bool KxDirector::ScreenPointToRay(float x, float y, NiPoint3& origin, NiPoint3& direction) const {
    const ViewFrame f = viewFrame(*this);
    if (!f.shown) return false;
    // Written as a negated range so that NaN is refused. The viewport has its own test because its
    // limits need not match the screen's.
    if (!(x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f)) return false;
    if (!(x >= viewLeft && x <= viewRight && y >= viewBottom && y <= viewTop)) return false;
    // The view axis runs through the projection centre; the frustum spans the viewport.
    const float right = (x - projCenterX) / f.halfWidth * FrustumRight();
    const float up = (y - projCenterY) / f.halfHeight * FrustumTop();
    // The view axis counts once, so right and up are offsets at distance 1: x = 1 in a full view
    // centred at 0.5 gives right = FrustumRight.
    NiPoint3 d = cameraRotation.GetCol(0) + cameraRotation.GetCol(1) * up + cameraRotation.GetCol(2) * right;
    const float len = d.Length();
    if (len > 0.0f) d = d * (1.0f / len);
    origin = cameraPosition;
    direction = d;
    return true;
}

// Returns true, with position untouched, when there is no actor to circle. Otherwise only position
// is written; the camera itself does not move.
bool KxDirector::DoOrbit(const NiAVObject* actor, const NiMatrix3& newRotation, const NiMatrix3& oldRotation,
                         NiPoint3& position) const {
    if (!actor) return true;
    const NiPoint3 centre = actor->GetWorldTranslate();
    // The transpose undoes oldRotation, and newRotation turns the offset again, keeping its
    // length. Round a centre at the origin, a camera at (-10, 0, 0) with no old rotation and a new
    // one that takes x to y ends at (0, -10, 0).
    position = centre + newRotation * (oldRotation.Transpose() * (cameraPosition - centre));
    return false;
}
