/*
 * Takes the control panel's buttons off the screen and brings back those that fit the present
 * mode. The set to show is worked out afresh from the game flow's flags at each call, not
 * remembered; only whether the buttons were showing is kept, for setPanelHidden. That function
 * wraps hidePanelButtons and showPanelButtons, and both finish the crew buttons through
 * setCrewButtons. Buttons are looked up by name each time, so no button pointer is held between
 * calls.
 */
#include "interface/PanelButtons.h"

#include "flow/GameFlow.h"
#include "interface/ControlPanel.h"
#include "stagecore/KxUI.h"

namespace gameflow {

bool panelButtonsShown = false;
bool panelButtonsWereShown = false;
std::string savedPanelCursor;
std::vector<std::string> crewTypeList;

namespace {

// How hidePanelButtons takes each control button away, in its order.
enum class Away { Hidden, Unclickable };
// SmartCam is the entry that stays visible and merely stops taking clicks; setPanelHidden hides it
// separately.
struct ControlButton {
    const char* name;
    Away away;
};
const ControlButton kControlButtons[] = {
    {"LockButton", Away::Hidden}, {"ModeButton", Away::Hidden}, {"SmartCam", Away::Unclickable},
    {"GoStop", Away::Hidden},     {"ICam", Away::Hidden},       {"Menu", Away::Hidden},
    {"PrevCam", Away::Hidden},    {"Nav_InOut", Away::Hidden},  {"Nav_Pivot", Away::Hidden},
    {"NextCam", Away::Hidden},
};
const char* const kCameraButtons[] = {"PrevCam", "Nav_InOut", "Nav_Pivot", "NextCam"};
const char* const kCrewButtons[] = {"R4411", "R4412", "R4413", "R4414", "R4415", "R4416"};

void enable(const char* name) {
    if (KxUIButton* b = KxUIManager::GetButton(name)) b->Enable();
}
void disable(const char* name) {
    if (KxUIButton* b = KxUIManager::GetButton(name)) b->Disable();
}
// Disabled, and its image and the text of its current state off the screen.
void hide(const char* name) {
    KxUIButton* b = KxUIManager::GetButton(name);
    if (!b) return;
    b->Disable();
    b->Hide();
    if (UITextWin* t = b->GetStateElement()) t->Hide();
}
void clickable(const char* name, bool on) {
    if (KxUIButton* b = KxUIManager::GetButton(name)) b->SetClickable(on);
}

}  // namespace

void hidePanelButtons() {
    panelButtonsShown = false;
    for (const ControlButton& c : kControlButtons) c.away == Away::Hidden ? hide(c.name) : clickable(c.name, false);
    setCrewButtons(false);
    if (controlPanel) {
        controlPanel->setMenuLight(0);
        controlPanel->setGoStopLight(0);
    }
}

// Apart from the crew buttons this only enables, so a change of mode needs hidePanelButtons first;
// otherwise ICam, for example, would remain after smartCamOn went false.
void showPanelButtons() {
    panelButtonsShown = true;
    if (puzzleEditorEnabled && !puzzleRunning) {
        if (editorMode && selectedActor) enable("LockButton");
        enable("ModeButton");
    }
    clickable("SmartCam", true);
    enable("GoStop");
    if (!puzzleRunning) {
        enable("Menu");
        for (const char* c : kCameraButtons) enable(c);
    } else if (smartCamOn) {
        enable("ICam");
    } else {
        for (const char* c : kCameraButtons) enable(c);
    }
    setCrewButtons(puzzleRunning && smartCamOn);
    if (controlPanel) {
        controlPanel->setMenuLight(puzzleRunning ? 0 : 1);
        controlPanel->setGoStopLight(puzzleRunning ? 2 : 1);
    }
}

void setPanelHidden(bool hidden) {
    if (hidden) {
        // Must come before hidePanelButtons, which clears panelButtonsShown. Hiding and showing
        // should alternate, as a second hide in a row would record false here.
        panelButtonsWereShown = panelButtonsShown;
        hidePanelButtons();
        hide("SmartCam");
        if (controlPanel) controlPanel->Hide();
        savedPanelCursor = KxUIManager::GetCursorName();
        KxUIManager::RemoveCursor();
        return;
    }
    if (panelButtonsWereShown) showPanelButtons();
    if (controlPanel) controlPanel->show();
    // Undoes the separate hide above. If the buttons were not showing before, SmartCam returns
    // unclickable, because only showPanelButtons makes it clickable again.
    enable("SmartCam");
    if (!savedPanelCursor.empty()) KxUIManager::EnableCursor(savedPanelCursor.c_str());
}

void setCrewButtons(bool on) {
    if (!on) {
        for (const char* c : kCrewButtons) hide(c);
        return;
    }
    // Disabling all six first clears crew types that are no longer listed: with only R4412 in
    // crewTypeList, the other five end up disabled.
    for (const char* c : kCrewButtons) disable(c);
    for (int i = 0; i < static_cast<int>(crewTypeList.size()); ++i) enable(stringListAt(crewTypeList, i).c_str());
}

void clearCrewButtons() {
    crewTypeList.clear();
    setCrewButtons(false);
}

std::string stringListAt(const std::vector<std::string>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return {};
    return list[index];
}

}  // namespace gameflow
