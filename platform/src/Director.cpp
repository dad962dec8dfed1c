// The director's view and fades, and the display settings.
#include <cmath>
#include <string>
#include <vector>

#include "Internal.h"
#include "data/DataFile.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxVisualParams.h"

int KxVisualParams::sm_width = 640;
int KxVisualParams::sm_height = 480;
int KxVisualParams::sm_bpp = 16;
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

void KxVisualParams::SetVidModes(const std::vector<KxVidMode>& modes) {
    vidModes() = modes;
    sm_CurrentVidMode = modeOfScreen();
}

void KxVisualParams::Reset() {
    vidModes() = kStandInModes;
    sm_width = 640;
    sm_height = 480;
    sm_bpp = 16;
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

void KxDirector::FadeOut(float seconds, const NiColor& colour) {
    fading_ = true;
    fadeEnd_ = clock + (seconds > 0.0f ? seconds : 0.0f);
    kxinternal::NoteDevice("director", "screen", "fadeout", num(seconds) + " " + colourText(colour));
    EndFinishedFade();
}

void KxDirector::FadeIn(float seconds, const NiColor& colour) {
    fading_ = true;
    fadeEnd_ = clock + (seconds > 0.0f ? seconds : 0.0f);
    kxinternal::NoteDevice("director", "screen", "fadein", num(seconds) + " " + colourText(colour));
    EndFinishedFade();
}

void KxDirector::DetachSpace(NiNode* space) {
    if (!space || !sceneRoot_ || space->GetParent() != sceneRoot_) return;
    kxinternal::NoteDevice("director", "scene", "detach", space->GetName());
    sceneRoot_->DetachChild(space);
}

void KxDirector::SetupAlign(const NiPoint3& position, const NiMatrix3& rotation, float seconds) {
    cameraPosition = position;
    cameraRotation = rotation;
    cameraVelocity = NiPoint3::ZERO;
    kxinternal::NoteDevice("director", "camera", "align",
                           num(position.x) + " " + num(position.y) + " " + num(position.z) + " " + num(seconds));
}

void KxDirector::EndFinishedFade() {
    if (!fading_ || clock + kClockSlack < fadeEnd_) return;
    fading_ = false;
    kxinternal::NoteDevice("director", "screen", "faded", "");
}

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
    dragFlags[0] = dragFlags[1] = dragFlags[2] = false;
    exitRequested = false;
    recommendedShadows = textureAnimAllowed = recommendedEnvAnimation = true;
    recommendedBackdrop = recommendedLightMaps = true;
    recommendedTextureDeg = 0;
    fading_ = false;
    fadeEnd_ = 0.0f;
    StartRotation = NiMatrix3();
}

bool KxDirector::ScreenPointToRay(float x, float y, NiPoint3& origin, NiPoint3& direction) const {
    if (!(x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f)) return false;
    // The aspect is that of the viewport on the screen; a degenerate one counts as square.
    const float w = (viewRight - viewLeft) * static_cast<float>(KxVisualParams::sm_width);
    const float h = (viewTop - viewBottom) * static_cast<float>(KxVisualParams::sm_height);
    const float aspect = w > 0.0f && h > 0.0f ? h / w : 1.0f;
    const float halfWidth = std::tan(kHorizontalFov * 0.5f);
    const float right = (2.0f * x - 1.0f) * halfWidth;
    const float up = (2.0f * y - 1.0f) * halfWidth * aspect;
    NiPoint3 d = cameraRotation.GetCol(0) + cameraRotation.GetCol(1) * up + cameraRotation.GetCol(2) * right;
    const float len = d.Length();
    if (len > 0.0f) d = d * (1.0f / len);
    origin = cameraPosition;
    direction = d;
    return true;
}
