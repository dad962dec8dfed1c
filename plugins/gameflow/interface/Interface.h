#pragma once
// The play interface as the game flow's set-up makes it: the control panel and its button
// sets (their own headers), the unit menu, hint and drag, the navigation modes, the toolbox
// and the render modes. Each tool below is the shell its own work fills in; the set-up and
// the teardown make and free them.
#include <string>

#include "interface/ControlPanel.h"
#include "interface/PanelButtons.h"

class KxActor;
class KxButtonEvent;
class KxSpace;

// The menu of the selected unit.
class UnitMenu {
public:
    bool isOpen() const { return open; }
    bool open = false;
};

// A solution hint on the selected unit.
class UnitHint {
public:
    // Starts a hint for the selected actor.
    void show() {}
    // One poll step; true when nothing is left to do.
    bool update() { return true; }
    // True when the hint ended in a message (a key or button then ends it).
    bool isDone() const { return false; }
    // Ends the hint; true when a unit was moved to its place (a hint counted).
    bool finish() { return false; }
};

// The drag of the selected unit.
class UnitDrag {};

// The camera's four drag modes.
class NavInOutMode {};
class NavOrbitMode {};
class NavPivotMode {};
class NavSlideMode {};

// The editor's toolbox.
class ToolBox {
public:
    // A click on one of its buttons ("TB...").
    void handleClick(KxButtonEvent*) {}
    // Off the screen with all it shows.
    void hide() {}
};

namespace gameflow {
// The editor's key handling, offered every key press before the key counts as held.
void handleEditorKey(KxActor* actor, int key);
// The info text of the selected actor: shown when asked and its type was not the last one
// shown, spoken by the robot guide when asked; the panel buttons go meanwhile.
void showActorInfo(bool show, bool speak);
// The info text and its line end, and the panel buttons come back.
void hideActorInfo();
// The editor's screenshot of the frame, under a file name.
void saveScreenshot(const std::string& name);
// The render-mode properties of the space.
void createRenderModes();
void releaseRenderModes();
// Plays the intro movie; returns when the renderer's playback returns.
void playIntroMovie();
}  // namespace gameflow
