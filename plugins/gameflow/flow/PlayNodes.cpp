// Play and the lock machine.
// Bodies not filled in yet: actions do nothing, guards answer false, choices name no branch.
// Filled in: the load request's guard, the poll's pose restore and the selection choice.
#include <new>

#include "flow/CameraStations.h"
#include "flow/GameFlow.h"
#include "flow/SharedOps.h"
#include "flow/GameFlowNodes.h"
#include "flow/RunSnapshot.h"
#include "flow/Tools.h"
#include "interface/ControlPanel.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"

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
namespace {
// The next unmarked station after the one of the last replay, wrapping once; 0 when none.
int nextReplayStation(int index) {
    KxDirector* d = KxDirector::instance();
    const int n = d->GetNumCameraBases();
    auto unmarkedFrom = [&](int i) {
        while (i < n && d->GetCameraBase(i)->GetNumAttributes() != 0) ++i;
        return i;
    };
    int i = unmarkedFrom(index + 1);
    if (i >= n) i = unmarkedFrom(0);
    return i >= n ? 0 : i;
}
}  // namespace

// The poll's first duty: the poses after Stop (with the requested replay's Go and the camera
// at Go), and the panel's fade-in a few frames after the menus were left through the fade.
// The keyboard camera has no keys yet, so the poll's action never runs.
bool restorePendingPoses(R& r, B* b, int code) {
    if (code != 0) return true;
    if (r.poseRestorePending) {
        RestoreUnitPoses(currentSpace);
        r.poseRestorePending = false;
        if (r.fadeInPending) {
            r.fadeInPending = false;
            r.panelFadeCounter = 1;
        }
        if (r.replayRequested) {
            if (KxEvent* e = new (std::nothrow) KxEvent(50000)) KxEventManager::SendEvent(b->getActor(), e);
            r.replayCameraIndex = nextReplayStation(r.replayCameraIndex);
            selectCamera(r.replayCameraIndex, 0.0f, true);
        }
        if (r.cameraRestorePending) {
            placeCamera(&r.savedCameraPosition, &r.savedCameraRotation, true);
            r.cameraRestorePending = false;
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
// 94 of a solution playback is not a new space: it only ends the playback.
bool spaceLoadedGuard(R&, B*, int code) {
    if (code != 94) return true;
    if (stagedLoadState == 0) return true;
    stagedLoadState = 0;
    return false;
}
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
