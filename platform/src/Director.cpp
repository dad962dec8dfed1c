// The director's view and fades, and the display settings.
#include <cmath>
#include <string>

#include "Internal.h"
#include "data/DataFile.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxVisualParams.h"

int KxVisualParams::sm_width = 640;
int KxVisualParams::sm_height = 480;
int KxVisualParams::sm_bpp = 16;
NiPointer<NiRenderer> KxVisualParams::sm_spRenderer;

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
