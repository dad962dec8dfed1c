#include "flow/GameFlow.h"

#include "stagecore/KxSpace.h"

namespace gameflow {

bool puzzleEditorEnabled = false;
bool hintsEnabled = true;
bool useEnvLights = false;
int hintsLeft = 0;
bool backdropEnabled = true;

bool editorMode = false;
bool puzzleRunning = false;
bool smartCamOn = true;
bool toolBoxShown = false;
bool autoPlayMode = false;
bool sequenceActive = false;
bool demoRunning = false;
bool modalDialogOpen = false;
bool keepPosesOnStop = false;
float rotateStep = 90.0f;
bool overlapCheck = true;

NiPointer<KxSpace> currentSpace;
std::string currentSpaceName;
KxActor* selectedActor = nullptr;
int stagedLoadState = 0;
int currentCameraBase = 0;

MessageWindow* messageWindow = nullptr;
NiPick* mousePick = nullptr;
ControlPanel* controlPanel = nullptr;
SelectionManager* selectionManager = nullptr;
ToolBox* toolBox = nullptr;
DebugWindow* debugWindow = nullptr;

}  // namespace gameflow

#include "flow/Tools.h"
#include "interface/Interface.h"
#include "ni/NiPick.h"

namespace gameflow {
namespace {
// When the plug-in unloads, whatever a game-flow actor left because no 23 came before it went
// (a host that ends without a shutdown) goes with it.
struct LeftAtUnload {
    ~LeftAtUnload() {
        delete messageWindow;
        delete mousePick;
        delete controlPanel;
        delete selectionManager;
        delete toolBox;
        delete debugWindow;
        messageWindow = nullptr;
        mousePick = nullptr;
        controlPanel = nullptr;
        selectionManager = nullptr;
        toolBox = nullptr;
        debugWindow = nullptr;
        currentSpace = nullptr;
    }
} leftAtUnload;
}  // namespace
}  // namespace gameflow
