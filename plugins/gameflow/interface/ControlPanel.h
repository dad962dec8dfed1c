#pragma once
// The control panel: the screen frame around the 3D view (a band at the bottom, thin
// borders at the sides and top, all cut from one texture), the Menu and Go/Stop lights, a
// crosshair on the projection centre, its own black fade over the view, the information
// text, and the presenter of the menus: UI groups that fade or fly in and out with twelve
// frame lines around them, and a keyboard walk through their buttons.
//
// Positions are screen fractions (x from the left, y from the bottom); times are the
// director's clock.
#include <string>
#include <vector>

#include "ni/NiRefObject.h"
#include "stagecore/KxUI.h"

class KxActor;

namespace gameflow {

// The band's height (92 of 480 rows) while the panel is shown.
inline constexpr float kPanelBand = 92.0f / 480.0f;
// kPanelBand while the panel is shown, 0 while it is hidden; dragging, hover and the camera
// read it.
extern float panelHeight;

// Where a flying menu enters from, in turn: below, the left, above, the right. It leaves
// towards the opposite side, and the next menu takes the next entry.
struct MenuOffset {
    float x, y;
};
extern const MenuOffset menuEntryOffsets[4];
extern int menuEntryIndex;

// The fade-out's length, seconds.
float fadeOutDuration();

}  // namespace gameflow

class ControlPanel {
public:
    static constexpr int kFramePieces = 11;
    static constexpr int kFrameLines = 12;

    // Builds the frame, the overlay, the lines and the crosshair; the panel starts hidden.
    ControlPanel();
    ~ControlPanel();

    // --- the frame
    void show();
    void Hide();
    bool isShown() const { return shown; }
    // 0 off, 1 first look, 2 second look (the Menu light); 0 first look, 1 off, 2 second
    // look (the Go/Stop light). Kept always; the pieces change only while the panel shows.
    void setMenuLight(int state);
    void setGoStopLight(int state);
    // Every poll: the fade and the information window's wipe.
    void update();

    // --- fades: over the view inside the frame while the panel shows, else the director's
    void fadeOut();
    void fadeIn();
    bool isFadeDone() const;
    void UpdateFade();

    // --- menus
    // The layout's group of that name; an unknown name shows nothing.
    void showMenu(const char* groupName, float fadeTime, float flyTime);
    // Replaces the current group (without closing it); times of 0 show it at once.
    void showGroup(KxUIGroup* group, float fadeTime, float flyTime);
    // One step of the show or close animation; the menu states call it every poll.
    void animateMenu();
    // Starts or continues closing the current group: true once it is gone (at once without
    // a group). Callers call it every poll until it answers true.
    bool closeMenu();
    // Enter, Up and Down walk through the current group's buttons; true when the key was used.
    bool handleMenuKey(KxActor* actor, int key);
    KxUIGroup* group() const { return currentGroup; }
    bool isAnimating() const { return animating; }
    bool isClosing() const { return closing; }

    // --- the information text: wiped in under the view, centred in its band
    void showInfoText(const std::string& text);
    void hideInfoText();
    UITextWin* infoText() const { return infoWindow; }

    // For tests: the frame's parts.
    UIRectangle* piece(int row) const { return row >= 0 && row < kFramePieces ? framePieces[row].get() : nullptr; }
    UILine* line(int i) const { return i >= 0 && i < kFrameLines ? frameLines[i].get() : nullptr; }
    UIRectangle* overlay() const { return fadeOverlay; }
    int menuLight() const { return menuLightState; }
    int goStopLight() const { return goStopLightState; }

private:
    void layoutFrameLines();
    void moveFrameLines(float dx, float dy);
    void setFrameLinesAlpha(float alpha);
    void moveGroup(float x, float y);
    void placeButtons(float x, float y);
    void setMenuAlpha(float alpha);
    void setButtonsAlpha(float alpha);
    void lockButtons();
    void unlockButtons();
    void finishClosing();
    void showPiece(int row, bool on);

    float aspectRatio = 4.0f / 3.0f;
    NiPointer<UIRectangle> framePieces[kFramePieces];
    bool shown = false;
    int menuLightState = 0;
    int goStopLightState = 0;
    NiPointer<UIRectangle> fadeOverlay;
    bool fadingIn = false, fadingOut = false;
    float fadeStart = 0.0f;
    NiPointer<UILine> frameLines[kFrameLines];
    // Each line's place relative to the group's own position, set by layoutFrameLines.
    float lineFrom[kFrameLines][2] = {}, lineTo[kFrameLines][2] = {};
    NiPointer<KxUIGroup> currentGroup;
    float fadeTime = 0.0f;
    float flyTime = 0.0f;
    float flyFrom[2] = {0.0f, 0.0f}, flyTo[2] = {0.0f, 0.0f};
    float animStart = 0.0f;
    float lineWidth = 0.003125f;
    bool animating = false;
    bool closing = false;
    std::vector<NiPointer<KxUIButton>> lockedButtons;
    NiPointer<UIRectangle> crosshair;
    std::string lastInfoText;
    float infoTextTime = -1.0f;
    NiPointer<UITextWin> infoWindow;
};
