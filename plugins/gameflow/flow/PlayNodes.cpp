// Play and the lock machine.
// Bodies not filled in yet: actions do nothing, guards answer false, choices name no branch.
// Filled in: the load request's guard, the poll's pose restore and the selection choice.
#include "flow/GameFlow.h"
#include "flow/GameFlowNodes.h"
#include "flow/RunSnapshot.h"
#include "flow/Tools.h"
#include "interface/ControlPanel.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"

namespace gameflow {

namespace {
// The poll that fades the panel in: frames counted from 1.
constexpr int kPanelFadeFrames = 3;
}  // namespace

void playEntry(R&, B*) {}
void playExit(R&, B*) {}
bool orientationGuard(R&, B*, int) { return false; }
void setOrientation(R&, B*) {}
void toggleToolBox(R&, B*) {}
void startConnection(R&, B*) {}
void deleteSelected(R&, B*) {}
bool toolBoxDragGuard(R&, B*, int) { return false; }
void switchMode(R&, B*) {}
// The poll's first duty: the poses after Stop, and the panel's fade-in a few frames after
// the menus were left through the fade. The replayed Go and the camera at Go come back with
// the camera stations; the keyboard camera has no keys yet, so the poll's action never runs.
bool restorePendingPoses(R& r, B*, int code) {
    if (code != 0) return true;
    if (r.poseRestorePending) {
        RestoreUnitPoses(currentSpace);
        r.poseRestorePending = false;
        if (r.fadeInPending) {
            r.fadeInPending = false;
            r.panelFadeCounter = 1;
        }
    } else if (r.panelFadeCounter != 0 && KxDirector::instance()->frameRendered && ++r.panelFadeCounter >= kPanelFadeFrames) {
        if (controlPanel) controlPanel->fadeIn();
        r.panelFadeCounter = 0;
    }
    return false;
}
void keyCameraStep(R&, B*) {}
void toggleSnap(R&, B*) {}
bool hintGuard(R&, B*, int) { return false; }
bool infoGuard(R&, B*, int) { return false; }
void showPlayHelp(R&, B*) {}
bool smartCamGuard(R&, B*, int) { return false; }
bool leftDownGuard(R&, B*, int) { return false; }
bool leftUpGuard(R&, B*, int) { return false; }
bool rightDownGuard(R&, B*, int) { return false; }
void lookAtPoint(R&, B*) {}
bool rightUpGuard(R&, B*, int) { return false; }
bool mouseMoveGuard(R&, B*, int) { return false; }
void mouseMove(R&, B*) {}
bool spaceLoadedGuard(R&, B*, int) { return false; }
bool cameraGuard(R&, B*, int) { return false; }
bool rotateStartGuard(R&, B*, int) { return false; }
void playKey(R&, B*) {}
bool smartCamSwitch(R&, B*, int) { return false; }
void nextUnit(R&, B*) {}
// The load request starts the game unless a message is on the screen.
bool idleGuard(R&, B*, int) { return !(messageWindow && messageWindow->shown); }
void lockEntry(R&, B*) {}
void lockExit(R&, B*) {}
void lockUnit(R&, B*) {}
void unlockUnit(R&, B*) {}
void unitDragEntry(R&, B*) {}
void unitDragExit(R&, B*) {}
bool leftButtonHeldGuard(R&, B*, int) { return false; }
void dragUpdate(R&, B*) {}
bool dragStartGuard(R&, B*, int) { return false; }
// Every return to play: the idle state, or the lock machine when a unit is selected.
const char* choosePlaySelect(R& r, B*) {
    if (r.showButtonsPending) {
        r.showButtonsPending = false;
        showPanelButtons();
    }
    if (!selectedActor || selectedActor->IsKindOf(KxEnv::m_RTTI)) return "NoUnitIsSelected";
    return "UnitIsSelected";
}

}  // namespace gameflow
