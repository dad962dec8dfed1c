#pragma once
// The game-flow machine: the skeleton of the whole game (start-up, menus, play, camera drags,
// cut-scenes, goal and abort, the editor's file commands) and the record of its actor.
#include <memory>
#include <string>

#include "flow/Tools.h"
#include "frame/Frame.h"
#include "interface/Interface.h"
#include "ni/NiMatrix3.h"
#include "ni/NiPoint3.h"
#include "stagecore/KxUI.h"

class KxActor;

namespace gameflow {

// One per game-flow actor. Fields in the order the game's states use them; the history
// slots of the six composites are plain fields, written when a composite is left.
struct GameFlowRecord {
    float keyRampTime = 1.0f;
    NiPointer<KxUIButton> lockButton;
    NiPointer<KxUIButton> modeButton;
    float keyRampElapsed = 0.0f;
    KxState* mainHistory = nullptr;
    bool connectionToolActive = false;
    bool fadeInPending = false;
    bool cameraRestorePending = false;
    bool replayRequested = false;
    bool draggingUnit = false;
    bool playFlag = false;
    std::string nextSpaceName;
    bool mouseDragBlocked = false;
    bool showButtonsPending = false;
    int replayCameraIndex = 0;
    NiPoint3 savedCameraPosition;
    NiMatrix3 savedCameraRotation;
    bool keepUnitMenu = false;
    std::unique_ptr<UnitMenu> unitMenu;
    NiPoint3 grabOffset;
    float portalExitDelay = 0.0f;
    KxActor* menuUnit = nullptr;
    bool replayMode = false;
    bool poseRestorePending = false;
    bool selectMissionOnLoad = false;
    bool reopenUnitMenu = false;
    bool infoRequested = false;
    bool snapToGrid = true;
    bool spareFlag = true;
    std::string orientationValue;
    bool dragPlacedValid = false;
    bool dragMoved = false;
    UnitHint hint;
    KxState* menusHistory = nullptr;
    // Menus: the next menu or exit a command chose (null: stay), the menu on show.
    const char* wantedBranch = nullptr;
    const char* currentMenu = nullptr;
    bool menuBuildPending = false;
    int briefingPage = 1;
    int missionChapter = 1;
    NavInOutMode navInOut;
    NavOrbitMode navOrbit;
    NavPivotMode navPivot;
    NavSlideMode navSlide;
    KxState* startHistory = nullptr;
    KxState* editorFileHistory = nullptr;
    // Puzzle loading: the portal phase still to run, the start of the current phase (0 once
    // the fade-out has begun), the wait before the fade-out, the stage 0..5, the layout read
    // and its steps running, the steps done, and the episodes of the current and the target
    // space (0 for a name that is no mission code).
    bool portalExitWait = false;
    float loadStateTime = 0.0f;
    float loadFadeTime = 0.0f;
    int loadStage = 0;
    bool spaceLoadPending = false;
    bool spaceLoaded = false;
    int currentEpisode = 0;
    int nextEpisode = 0;
    // The goal sequence: the hold after the goal and the reward camera's time (seconds), the
    // station of the villain's rant (-1: none), the phase 1..5 and when it began.
    float goalAnimTime = 5.0f;
    float rewardAnimTime = 3.0f;
    int goalCamIndex = -1;
    int goalPhase = 0;
    float goalPhaseStart = 0.0f;
    // Play: polls counted before the panel fades in again.
    int panelFadeCounter = 0;
    KxState* playHistory = nullptr;
    HoverTracker hover;
    KxState* lockHistory = nullptr;
    UnitDrag unitDrag;
};

class GameFlowMachine final : public frame::Machine<GameFlowRecord> {
public:
    GameFlowMachine();
};

// The set-up of the game-flow actor (initActor) and the teardown on 23.
void setUpGame(GameFlowRecord& r, KxBehavior* b);
void shutdownGame(GameFlowRecord& r, KxBehavior* b);

}  // namespace gameflow
