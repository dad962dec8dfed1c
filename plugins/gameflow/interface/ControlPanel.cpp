/*
 * Builds the screen frame, lights, overlay and menu lines as UI objects, then moves and fades them
 * by comparing the director's clock with a stored start time. Nothing here waits: show and fade
 * calls only record a start, and the polled update, animateMenu and closeMenu carry the work on.
 * The menu methods share currentGroup, animating and closing; showGroup sets them up, animateMenu
 * draws each step, and closeMenu decides when the group may go. Buttons made unclickable for an
 * animation are kept in lockedButtons until they are given back. While the panel is hidden, fades
 * go to the director instead of the overlay.
 */
#include "interface/ControlPanel.h"

#include <algorithm>
#include <new>
#include <strings.h>

#include "flow/InputMachine.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxVisualParams.h"

namespace gameflow {

// A global because code outside the class needs it: BuildCreditsPage, for one, centres its text
// between this height and the top of the screen.
float panelHeight = 0.0f;
const MenuOffset menuEntryOffsets[4] = {{0.0f, -1.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}};
// Moves on by one, modulo 4, when a flying menu starts to close; menus that fade or vanish at once
// leave it alone.
int menuEntryIndex = 0;

float fadeOutDuration() { return 2.0f; }

}  // namespace gameflow

using gameflow::kPanelBand;
using gameflow::menuEntryIndex;
using gameflow::menuEntryOffsets;
using gameflow::panelHeight;

namespace {

constexpr float kProjCenterX = 0.5f;
// The view spans rows 92 to 480, so its middle is (92 + 480) / 2 = 286.
constexpr float kProjCenterY = 286.0f / 480.0f;  // 0.5958333: the middle of the view above the band
constexpr float kFadeInSeconds = 0.02f;
constexpr float kCrosshairHalfWidth = 0.015f, kCrosshairHalfHeight = 0.02f;
constexpr float kLineCornerStroke = 0.0125f;
// Centred across the screen, as 0.225 + 0.55 / 2 = 0.5, and ending at 0.025 + 0.145 = 0.17, below
// the band's upper edge at about 0.192.
constexpr float kInfoX = 0.225f, kInfoY = 0.025f, kInfoWidth = 0.55f, kInfoHeight = 0.145f;
// Marks a finished wipe in infoTextTime. A negative value there means a wipe still to be started,
// and anything between is the clock time at which it began.
constexpr float kInfoWipeDone = 1e10f;
const NiColorA kLineColour{0.0f, 0.906f, 1.0f, 0.8f};
const NiColorA kCrosshairColour{1.0f, 1.0f, 0.0f, 1.0f};

// The frame cut from one 256 x 256 texture onto a 640 x 480 screen: screen corner (px0, py0)
// shows texel (tx0, ty0) and (px1, py1) shows (tx1, ty1); rows 1 and 2 turn the texture a
// quarter turn.
struct FrameRow {
    float px0, py0, tx0, ty0, px1, py1, tx1, ty1;
};
// clang-format off
constexpr FrameRow kFrame[ControlPanel::kFramePieces] = {
    //  px0   py0  tx0  ty0   px1  py1  tx1  ty1
    {   0,    0, 114, 159,  140,  92, 253,  68},  // panel band, left part
    { 140,   92,  95,  75,  320,   0,   4, 253},  // panel band, second part
    { 320,   92,  95, 253,  500,   0,   4,  75},  // panel band, third part
    { 500,    0, 114, 253,  640,  92, 253, 162},  // panel band, right part
    {   0,  471,   2,  10,  640, 480,   4,   2},  // top border
    {   0,   92,   2,  37,    4, 471,   5,  13},  // left border
    { 636,   92,   5,  13,  640, 471,   2,  37},  // right border
    {  35,   15,   8,  61,   95,  75,  67,   2},  // Menu light, first look
    { 545,   15,  70,  61,  605,  75, 129,   2},  // Go/Stop light, first look
    { 544,   16, 132,  61,  604,  76, 191,   2},  // Go/Stop light, second look
    {  35,   15, 194,  61,   95,  75, 253,   2},  // Menu light, second look
};
// clang-format on
constexpr int kBandPieces = 7;  // rows 0 to 6 show whenever the panel does
// Row numbers in kFrame; they must follow the table if its rows are moved. The two lights' rows
// are interleaved: Menu has 7 and 10, Go/Stop has 8 and 9.
constexpr int kMenuLightFirst = 7, kGoStopLightFirst = 8, kGoStopLightSecond = 9, kMenuLightSecond = 10;

// Texel offsets (tx0, ty0, tx1, ty1) per row: the renderer that ConfigState
// "InsetTexelRenderer" names (case ignored) needs its pieces cut inwards; every other
// renderer takes them one texel in.
struct TexelOffsets {
    float tx0, ty0, tx1, ty1;
};
// Added to a row's texel corners before the division by 256. Without inset, row 0 goes from (114,
// 159) and (253, 68) to (115, 160) and (254, 69). Rows 1 and 2 need values of their own when
// inset, because their texture is turned.
TexelOffsets texelOffsets(bool inset, int row) {
    if (!inset) return {1, 1, 1, 1};
    if (row == 1) return {0, 1, -2, -1};
    if (row == 2) return {0, -1, -2, 1};
    return {1, 1, -1, -1};
}

float now() { return KxDirector::instance()->clock; }

std::string textureFolder() {
    std::string folder;
    // The slash is added only when the setting is found; otherwise a bare file name would become a
    // path from the root.
    if (KxInfo::Get(ConfigState, "TextureDir", folder)) folder += "/";
    return folder;
}

bool insetRenderer() {
    const NiRenderer* r = KxVisualParams::sm_spRenderer;
    std::string name;
    // The tests run in order, so a missing renderer answers false before its name is asked for,
    // and an empty setting matches no renderer.
    return r && KxInfo::Get(ConfigState, "InsetTexelRenderer", name) && !name.empty() &&
           strcasecmp(r->GetName(), name.c_str()) == 0;
}

}  // namespace

// ---------------------------------------------------------------- construction

ControlPanel::ControlPanel() {
    KxDirector* director = KxDirector::instance();
    director->SetProjCenter(kProjCenterX, kProjCenterY);
    panelHeight = 0.0f;
    // A height of 0 would divide by zero, so the 4:3 default stays in that case. The casts keep
    // the fraction: 800 x 600 gives 1.333, not 1.
    if (KxVisualParams::sm_height > 0)
        aspectRatio = static_cast<float>(KxVisualParams::sm_width) / static_cast<float>(KxVisualParams::sm_height);

    const std::string folder = textureFolder();
    const bool inset = insetRenderer();
    const std::string frameTexture = folder + "GUI.tga";
    for (int row = 0; row < kFramePieces; ++row) {
        const FrameRow& f = kFrame[row];
        const TexelOffsets o = texelOffsets(inset, row);
        // Table pixels become screen fractions: row 0 ends at 140 / 640 = 0.21875 and 92 / 480,
        // which equals kPanelBand. If the allocation fails the slot stays null, and showPiece
        // passes over it.
        framePieces[row] = new (std::nothrow)
            UIRectangle(nullptr, f.px0 / 640.0f, f.py0 / 480.0f, f.px1 / 640.0f, f.py1 / 480.0f, frameTexture.c_str(),
                        NiColorA::WHITE, true);
        if (!framePieces[row]) continue;
        framePieces[row]->SetName(("Frame" + std::to_string(row)).c_str());
        framePieces[row]->SetTextureCoords((f.tx0 + o.tx0) / 256.0f, (f.ty0 + o.ty0) / 256.0f, (f.tx1 + o.tx1) / 256.0f,
                                           (f.ty1 + o.ty1) / 256.0f);
    }

    // Fills exactly the hole the frame leaves: the side borders end at 4 and 636, the band at 92,
    // and the top border begins at 471. A change to those rows of kFrame needs the same change
    // here.
    fadeOverlay = new (std::nothrow) UIRectangle(nullptr, 4.0f / 640.0f, 92.0f / 480.0f, 636.0f / 640.0f,
                                                 471.0f / 480.0f, nullptr, NiColorA::BLACK, true);
    if (fadeOverlay) fadeOverlay->SetName("FadeOverlay");

    for (int i = 0; i < kFrameLines; ++i) {
        // The place given here is a placeholder; layoutFrameLines reshapes each line around the
        // menu before showing it.
        frameLines[i] = new (std::nothrow) UILine(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, lineWidth, nullptr, kLineColour);
        if (frameLines[i]) frameLines[i]->SetName(("FrameLine" + std::to_string(i)).c_str());
    }

    const std::string crossTexture = folder + "CrossHair.tga";
    crosshair = new (std::nothrow) UIRectangle(nullptr, kProjCenterX - kCrosshairHalfWidth,
                                               kProjCenterY - kCrosshairHalfHeight, kProjCenterX + kCrosshairHalfWidth,
                                               kProjCenterY + kCrosshairHalfHeight, crossTexture.c_str(),
                                               kCrosshairColour, true);
    if (crosshair) crosshair->SetName("CrossHair");
}

ControlPanel::~ControlPanel() {
    // The buttons can outlive the panel, so they must get their clickability back before the list
    // of locked ones is lost.
    unlockButtons();
    currentGroup = nullptr;
    panelHeight = 0.0f;
}

// ---------------------------------------------------------------- the frame

void ControlPanel::showPiece(int row, bool on) {
    UIRectangle* p = piece(row);
    if (!p) return;
    on ? p->Show() : p->Hide();
}

void ControlPanel::show() {
    // Repeated calls do nothing, so callers needn't track whether the panel is already shown.
    if (shown) return;
    shown = true;
    panelHeight = kPanelBand;
    // Lifts the bottom edge of the 3D view to the top of the band; Hide puts it back to 0.
    KxDirector::instance()->SetViewPort(0.0f, 1.0f, 1.0f, kPanelBand);
    for (int row = 0; row < kBandPieces; ++row) showPiece(row, true);
    // The lights may have been set while the panel was hidden, when only their state was stored,
    // so the matching pieces are brought up now.
    if (goStopLightState == 0) showPiece(kGoStopLightFirst, true);
    if (goStopLightState == 2) showPiece(kGoStopLightSecond, true);
    if (menuLightState == 1) showPiece(kMenuLightFirst, true);
    if (menuLightState == 2) showPiece(kMenuLightSecond, true);
}

void ControlPanel::Hide() {
    if (!shown) return;
    shown = false;
    panelHeight = 0.0f;
    KxDirector::instance()->SetViewPort(0.0f, 1.0f, 1.0f, 0.0f);
    // Goes through all eleven rows, lights included, but leaves the light states alone so that
    // show can restore them.
    for (int row = 0; row < kFramePieces; ++row) showPiece(row, false);
}

void ControlPanel::setMenuLight(int state) {
    menuLightState = state;
    if (!shown) return;
    // Each look follows its own test, so 0 or any other value switches both pieces off.
    showPiece(kMenuLightFirst, state == 1);
    showPiece(kMenuLightSecond, state == 2);
}

void ControlPanel::setGoStopLight(int state) {
    goStopLightState = state;
    if (!shown) return;
    showPiece(kGoStopLightFirst, state == 0);
    showPiece(kGoStopLightSecond, state == 2);
}

void ControlPanel::update() {
    UpdateFade();
    if (!infoWindow) return;
    // A negative time is the request left by showInfoText. The wipe starts here, at the first poll
    // after it, and is advanced from the next poll until Update answers false.
    if (infoTextTime < 0.0f) {
        infoTextTime = now();
        infoWindow->AlphaWipe(infoTextTime, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);
    } else if (infoTextTime < kInfoWipeDone && !infoWindow->Update(now())) {
        infoTextTime = kInfoWipeDone;
    }
}

// ---------------------------------------------------------------- fades

// A new fade replaces the other one, so that a fade-in never waits for a fade-out's end.
void ControlPanel::fadeOut() {
    if (!shown) {
        KxDirector::instance()->FadeOut(gameflow::fadeOutDuration(), NiColor(0.0f, 0.0f, 0.0f));
        return;
    }
    // The flags and start time are set even without an overlay, so UpdateFade still runs the time
    // out and isFadeDone can become true.
    fadingOut = true;
    fadingIn = false;
    fadeStart = now();
    if (!fadeOverlay) return;
    fadeOverlay->SetAlpha(0.0f);
    fadeOverlay->Show();
}

void ControlPanel::fadeIn() {
    if (!shown) {
        KxDirector::instance()->FadeIn(kFadeInSeconds, NiColor(0.0f, 0.0f, 0.0f));
        return;
    }
    fadingIn = true;
    fadingOut = false;
    fadeStart = now();
    if (!fadeOverlay) return;
    // Starts from full black whatever the overlay showed before, even if a fade-out was cut short
    // halfway.
    fadeOverlay->SetAlpha(1.0f);
    fadeOverlay->Show();
}

bool ControlPanel::isFadeDone() const {
    // Asks whichever side fadeOut and fadeIn would use in the panel's present state.
    if (!shown) return !KxDirector::instance()->IsFading();
    return !fadingIn && !fadingOut;
}

void ControlPanel::UpdateFade() {
    if (!shown) return;
    const float t = now() - fadeStart;
    if (fadingIn) {
        if (t >= kFadeInSeconds) {
            if (fadeOverlay) fadeOverlay->Hide();
            fadingIn = false;
        } else if (fadeOverlay) {
            // Falls from 1 to 0: 0.005 seconds into the 0.02 second fade-in the overlay stands at
            // 0.75.
            fadeOverlay->SetAlpha(1.0f - t / kFadeInSeconds);
        }
    } else if (fadingOut) {
        const float length = gameflow::fadeOutDuration();
        if (t < length) {
            // Rises from 0 to 1: half a second into the 2 second fade-out gives 0.25.
            if (fadeOverlay) fadeOverlay->SetAlpha(t / length);
        } else {
            if (fadeOverlay) fadeOverlay->SetAlpha(1.0f);
            fadingOut = false;  // the overlay stays, black
        }
    }
}

// ---------------------------------------------------------------- menus

void ControlPanel::showMenu(const char* groupName, float fade, float fly) {
    if (KxUIGroup* g = KxUIManager::GetGroup(groupName)) showGroup(g, fade, fly);
}

void ControlPanel::showGroup(KxUIGroup* group, float fade, float fly) {
    if (!group) return;
    // The buttons the previous group's animation locked are given back before it is forgotten.
    unlockButtons();
    currentGroup = group;
    fadeTime = fade;
    flyTime = fly;
    closing = false;
    // Must be false before the setMenuAlpha calls for the instant and flying cases, since
    // setButtonsAlpha skips some buttons while it is set and could leave them faded.
    animating = false;
    group->Enable();
    layoutFrameLines();

    if (flyTime <= 0.0f && fadeTime <= 0.0f) {
        placeButtons(group->GetX(), group->GetY());
        setMenuAlpha(1.0f);
        return;
    }
    if (flyTime <= 0.0f) {
        placeButtons(group->GetX(), group->GetY());
        // Set before setMenuAlpha here, unlike in the flying case, so that buttons with a fade of
        // their own aren't forced to 0.
        animating = true;
        animStart = now();
        setMenuAlpha(0.0f);
        lockButtons();
        return;
    }
    // A group that faded out last time flies in seen.
    setMenuAlpha(1.0f);
    // A fly time above 0 wins: the fade time is then ignored, both here and when the menu closes.
    animating = true;
    animStart = now();
    // The start is a position for the whole group, not a shift from its place. With entry 0 and a
    // group at (0.1, 0.3) it travels from (0, -1) to (0.1, 0.3), and halfway it stands at (0.05,
    // -0.35).
    flyFrom[0] = menuEntryOffsets[menuEntryIndex].x;
    flyFrom[1] = menuEntryOffsets[menuEntryIndex].y;
    flyTo[0] = group->GetX();
    flyTo[1] = group->GetY();
    moveGroup(flyFrom[0], flyFrom[1]);
    lockButtons();
}

void ControlPanel::animateMenu() {
    if (!currentGroup) return;
    const float t = now() - animStart;
    if (flyTime > 0.0f) {
        if (t < flyTime) {
            const float k = t / flyTime;
            moveGroup(flyFrom[0] + (flyTo[0] - flyFrom[0]) * k, flyFrom[1] + (flyTo[1] - flyFrom[1]) * k);
            return;
        }
        // The last step lands exactly on the target, since a poll rarely falls on the end time.
        // During a close animating is false, so the buttons stay locked until closeMenu gives them
        // back.
        if (animating) {
            moveGroup(flyTo[0], flyTo[1]);
            unlockButtons();
        }
        animating = false;
        return;
    }
    if (fadeTime <= 0.0f) return;
    if (t >= fadeTime) {
        if (animating) {
            setMenuAlpha(1.0f);
            unlockButtons();
        }
        animating = false;
    } else if (animating) {
        setMenuAlpha(t / fadeTime);
    } else {
        // Reached while a menu fades out: closeMenu has cleared animating and restarted animStart,
        // so the opacity falls from 1 to 0.
        setMenuAlpha(1.0f - t / fadeTime);
    }
}

// Only starts the closing and judges its time; the visible movement comes from animateMenu, so
// both have to be polled. With an animation the first call answers false, and a later one finishes
// once the time is up.
bool ControlPanel::closeMenu() {
    if (!currentGroup) return true;
    if (!closing) {
        animating = false;
        if (flyTime > 0.0f) {
            closing = true;
            animStart = now();
            flyFrom[0] = currentGroup->GetX();
            flyFrom[1] = currentGroup->GetY();
            // The entry negated is the opposite side: a menu that came from (0, -1) below leaves
            // to (0, 1) above. Both values must be read before the index moves on.
            flyTo[0] = -menuEntryOffsets[menuEntryIndex].x;
            flyTo[1] = -menuEntryOffsets[menuEntryIndex].y;
            menuEntryIndex = (menuEntryIndex + 1) % 4;
            lockButtons();
            return false;
        }
        if (fadeTime > 0.0f) {
            closing = true;
            animStart = now();
            lockButtons();
            return false;
        }
        // With both times at 0 showGroup locked nothing, so there is nothing to give back here.
        finishClosing();
        return true;
    }
    const float t = now() - animStart;
    if ((flyTime > 0.0f && t < flyTime) || (flyTime <= 0.0f && fadeTime > 0.0f && t < fadeTime)) return false;
    unlockButtons();
    finishClosing();
    return true;
}

void ControlPanel::finishClosing() {
    closing = false;
    for (auto& l : frameLines)
        if (l) l->Hide();
    // The group must be taken down while the pointer still holds it.
    if (currentGroup) currentGroup->Remove();
    currentGroup = nullptr;
}

// The mouse pointer itself marks the chosen button: Up and Down move it to a button's centre, and
// the next key looks for the button that reports being under it. No separate selection has to be
// kept in step with the mouse.
bool ControlPanel::handleMenuKey(KxActor* actor, int key) {
    using gameflow::boundKey;
    const bool enter = key == boundKey(gameflow::KEY_ENTER);
    const bool up = key == boundKey(gameflow::KEY_UP);
    const bool down = key == boundKey(gameflow::KEY_DOWN);
    if (!enter && !up && !down) return false;
    KxUIGroup* g = currentGroup;
    // Without a group the count is 0, so the loops below never touch the null pointer.
    const int count = g ? g->GetNumButtons() : 0;
    auto usable = [](const KxUIButton* b) { return b && b->IsEnabled() && b->IsClickable(); };
    auto pointAt = [](const KxUIButton* b) {
        KxMouse::SetPosition(b->GetX() + 0.5f * b->GetWidth(), b->GetY() + 0.5f * b->GetHeight());
    };
    int under = -1;
    for (int i = 0; i < count && under < 0; ++i)
        if (g->GetButton(i)->GetViewState() == KxUIButton::kViewUnderPointer) under = i;

    if (under < 0) {
        // With no button under the pointer Enter is left for others to handle, while Up and Down
        // both jump to the first usable button.
        if (enter) return false;
        for (int i = 0; i < count; ++i) {
            if (!usable(g->GetButton(i))) continue;
            pointAt(g->GetButton(i));
            return true;
        }
        return false;
    }
    if (enter) {
        KxUIButton* b = g->GetButton(under);
        if (usable(b)) {
            // The event goes out before the click, so it carries the button's state name from
            // before the click. Without an actor the button is still clicked.
            if (actor)
                KxEventManager::SendEvent(actor, new (std::nothrow) KxButtonEvent(54, 0.0f, 0.0f, b->GetName(),
                                                                                   b->GetStateName()));
            b->Clicked();
        }
        // Enter on an unusable button counts as used although nothing was clicked.
        return true;
    }
    const int step = up ? -1 : 1;
    // Skips unusable buttons and doesn't wrap. From button 1 with button 2 disabled, Down goes to
    // 3; with nothing usable further on, the pointer stays and the key still counts as used.
    for (int i = under + step; i >= 0 && i < count; i += step) {
        if (!usable(g->GetButton(i))) continue;
        pointAt(g->GetButton(i));
        break;
    }
    return true;
}

// The lines' places are kept relative to the group's own position, so that moving the
// group moves them with it; the rectangle is its first button's place in the group.
void ControlPanel::layoutFrameLines() {
    KxUIGroup* g = currentGroup;
    KxUIButton* first = g ? g->GetButton(0) : nullptr;
    if (!first) return;
    float x0 = 0.0f, y0 = 0.0f;
    g->GetButtonOffset(first, x0, y0);
    const float x1 = x0 + first->GetWidth(), y1 = y0 + first->GetHeight();
    // Half a line's thickness, across and upwards. The aspect ratio keeps both equal in pixels: at
    // 640 x 480, h is 1 / 640 and v is 1 / 480. The first four segments are the edges, the other
    // eight the short strokes, two at each corner.
    const float h = lineWidth / 2.0f, v = h * aspectRatio;
    const float c = kLineCornerStroke, cv = kLineCornerStroke * aspectRatio;
    // clang-format off
    const float seg[kFrameLines][4] = {
        {x0 - h,     y0,          x1 - h,     y0},
        {x1,         y0 - v,      x1,         y1 - v},
        {x1 + h,     y1,          x0 + h,     y1},
        {x0,         y1 + v,      x0,         y0 + v},
        {x0 - c,     y0 + cv - v, x0 - c,     y0 - cv + v},
        {x0 - c - h, y0 - cv,     x0 + c - h, y0 - cv},
        {x1 - c + h, y0 - cv,     x1 + c - h, y0 - cv},
        {x1 + c,     y0 - cv - v, x1 + c,     y0 + cv - v},
        {x1 + c,     y1 - cv + v, x1 + c,     y1 + cv - v},
        {x1 + c + h, y1 + cv,     x1 - c + h, y1 + cv},
        {x0 + c - h, y1 + cv,     x0 - c + h, y1 + cv},
        {x0 - c,     y1 + cv + v, x0 - c,     y1 - cv + v},
    };
    // clang-format on
    for (int i = 0; i < kFrameLines; ++i) {
        lineFrom[i][0] = seg[i][0];
        lineFrom[i][1] = seg[i][1];
        lineTo[i][0] = seg[i][2];
        lineTo[i][1] = seg[i][3];
    }
    // Has to follow the loop, because it reads the places just stored.
    moveFrameLines(g->GetX(), g->GetY());
    for (auto& l : frameLines)
        if (l) l->Show();
}

// Reshape gets a start and an extent, not two ends. Extents may be negative: the third line runs
// from right to left, so its width is x0 - x1.
void ControlPanel::moveFrameLines(float dx, float dy) {
    for (int i = 0; i < kFrameLines; ++i)
        if (frameLines[i])
            frameLines[i]->Reshape(dx + lineFrom[i][0], dy + lineFrom[i][1], lineTo[i][0] - lineFrom[i][0],
                                   lineTo[i][1] - lineFrom[i][1]);
}

void ControlPanel::setFrameLinesAlpha(float alpha) {
    for (auto& l : frameLines)
        if (l) l->SetAlpha(alpha);
}

// A group may come back where its last fly left it: shown without a fly, its buttons go to
// their places in the group first.
void ControlPanel::placeButtons(float x, float y) {
    KxUIGroup* g = currentGroup;
    for (int i = 0; g && i < g->GetNumButtons(); ++i) {
        KxUIButton* b = g->GetButton(i);
        float ox = 0.0f, oy = 0.0f;
        g->GetButtonOffset(b, ox, oy);
        b->Move(x + ox, y + oy);
    }
}

void ControlPanel::moveGroup(float x, float y) {
    placeButtons(x, y);
    moveFrameLines(x, y);
}

// While a show animation runs, a button the framework fades itself keeps its opacity.
void ControlPanel::setButtonsAlpha(float alpha) {
    KxUIGroup* g = currentGroup;
    for (int i = 0; g && i < g->GetNumButtons(); ++i) {
        KxUIButton* b = g->GetButton(i);
        // When a menu fades out animating is false, so these buttons fade with the rest.
        if (animating && (b->frameworkFade[0] != 0.0f || b->frameworkFade[1] != 0.0f)) continue;
        b->SetAlpha(alpha);
    }
}

void ControlPanel::setMenuAlpha(float alpha) {
    setButtonsAlpha(alpha);
    setFrameLinesAlpha(alpha);
}

void ControlPanel::lockButtons() {
    KxUIGroup* g = currentGroup;
    for (int i = 0; g && i < g->GetNumButtons(); ++i) {
        KxUIButton* b = g->GetButton(i);
        // Buttons already unclickable aren't recorded, so unlockButtons won't enable one that was
        // off beforehand. It also makes a second call harmless: closing a menu in mid-show adds no
        // button twice.
        if (!b->IsClickable()) continue;
        // The list holds a counted reference, so a button can still be given back after its group
        // has been replaced.
        lockedButtons.emplace_back(b);
        b->SetClickable(false);
    }
}

void ControlPanel::unlockButtons() {
    for (auto& b : lockedButtons) b->SetClickable(true);
    lockedButtons.clear();
}

// ---------------------------------------------------------------- the information text

void ControlPanel::showInfoText(const std::string& text) {
    if (!infoWindow) {
        infoTextTime = -1.0f;
        infoWindow = new (std::nothrow) UITextWin(nullptr, kInfoX, kInfoY, kInfoWidth, kInfoHeight);
        if (!infoWindow) return;
        infoWindow->SetName("InfoWindow");
    } else if (text == lastInfoText) {
        return;
    }
    // Stored only once a window exists, so a failed allocation doesn't make the next call with
    // this text look like a repeat.
    lastInfoText = text;
    const std::string styled = std::string(KxUIManager::GetTextStyle("InfoBody")) + text;
    float width = 0.0f, height = 0.0f;
    // Measured with the style in front, since the style affects the size of the text.
    UITextWin::TextExtent(styled.c_str(), width, height);
    // Centres the text in the info area: a height of 0.045 leaves a margin of 0.05 on each side.
    // Text taller than the area would give a negative margin, so 0.001 is the least.
    const float margin = std::max((kInfoHeight - height) / 2.0f, 0.001f);
    infoWindow->Reshape(kInfoX, kInfoY + margin, kInfoWidth, height + 0.01f);
    infoWindow->SetText(styled.c_str());
    // Invisible until update starts the wipe, so the text doesn't flash up for a moment first.
    infoWindow->SetAlpha(0.0f);
    infoWindow->Show();
    infoTextTime = -1.0f;
}

void ControlPanel::hideInfoText() {
    if (!infoWindow) return;
    infoWindow->Hide();
    // Dropping the window also makes the next showInfoText lay out its text again, even if it is
    // the same as the last one.
    infoWindow = nullptr;
    infoTextTime = -1.0f;
}
