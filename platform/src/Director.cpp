// The director's view and fades, and the display settings.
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
