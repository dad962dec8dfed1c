// Play and the lock machine.
// Bodies not filled in yet: actions do nothing, guards answer false, choices name no branch.
#include "flow/GameFlow.h"
#include "flow/GameFlowNodes.h"
#include "stagecore/KxActor.h"

namespace gameflow {

void playEntry(R&, B*) {}
void playExit(R&, B*) {}
bool orientationGuard(R&, B*, int) { return false; }
void setOrientation(R&, B*) {}
void toggleToolBox(R&, B*) {}
void startConnection(R&, B*) {}
void deleteSelected(R&, B*) {}
bool toolBoxDragGuard(R&, B*, int) { return false; }
void switchMode(R&, B*) {}
bool restorePendingPoses(R&, B*, int) { return false; }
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
bool idleGuard(R&, B*, int) { return false; }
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
