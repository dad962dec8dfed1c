#pragma once
// The game flow's module-level objects: the switches and the tools that the set-up of the
// game-flow actor makes and its teardown frees, shared by every state of the plug-in.
#include <string>

#include "ni/NiRefObject.h"

class KxActor;
class KxSpace;
class NiPick;
class ControlPanel;
class DebugWindow;
class MessageWindow;
class SelectionManager;
class ToolBox;

namespace gameflow {

// Settings read at set-up.
extern bool puzzleEditorEnabled;  // ConfigState "PuzzleEditor"
extern bool hintsEnabled;         // ConfigState "Hints"
extern bool useEnvLights;         // ConfigState "UseEnvLights"
extern int hintsLeft;
// The player's environment backdrop setting: a space load hides the space's backdrop unless
// it is set. Starts as the director recommends; the advanced options change it.
extern bool backdropEnabled;

// Switches of the running game.
extern bool editorMode;      // the puzzle editor is on (only while puzzleEditorEnabled)
extern bool puzzleRunning;   // Go is on
extern bool smartCamOn;
// In editor mode the toolbox stands in for the panel's control buttons (an editor key and
// the play commands 50009 and 50010 switch it).
extern bool toolBoxShown;
extern bool autoPlayMode;    // an editor key switches it
extern bool sequenceActive;  // a cut-scene, loading or goal sequence plays
extern bool demoRunning;
extern bool modalDialogOpen;
// The editor's file keys stop a run this way: the next Stop leaves the units where they are.
extern bool keepPosesOnStop;
// Degrees of one step of the unit rotation (an editor key makes it finer; each rotation
// puts it back to 90), and whether placing and turning units refuse overlapping poses.
extern float rotateStep;
extern bool overlapCheck;

// The one space of the game, "MainSpace", and the name of the space last read.
extern NiPointer<KxSpace> currentSpace;
extern std::string currentSpaceName;
// The selected actor; written only by the selection set.
extern KxActor* selectedActor;
// Solution playback: 0 idle, 1 old actors removed, 2 solved layout in place.
extern int stagedLoadState;
// The camera station the camera was last sent to; a space load puts it back to 0.
extern int currentCameraBase;

// Tools made by the set-up and deleted by the teardown; null outside that span.
extern MessageWindow* messageWindow;
extern NiPick* mousePick;
extern ControlPanel* controlPanel;
extern SelectionManager* selectionManager;
extern ToolBox* toolBox;          // only when the editor is allowed
extern DebugWindow* debugWindow;  // only when the editor is allowed

// Polls that reported a rendered frame, and a screenshot the next poll takes.
extern long frameCounter;
extern std::string pendingScreenshotName;
extern bool showPanelAfterScreenshot;


}  // namespace gameflow
