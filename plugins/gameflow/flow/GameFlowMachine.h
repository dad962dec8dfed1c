#pragma once
// The game-flow machine: the skeleton of the whole game (start-up, menus, play, camera drags,
// cut-scenes, goal and abort, the editor's file commands) and the record of its actor.
#include <memory>
#include <string>

#include "flow/Hover.h"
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
    // The cut-scenes and transitional states (times on the director's clock, seconds): the
    // abort cut's wait, the villain's station (-1: none or already used) and his line; the
    // credits' camera shot (index, stations, length, start), page (length, start; a length of
    // 0 skips), the next page, the robot guide's outro line (ended and 90 sent; its wait, not
    // 0 while the line is still to come); the villain's outro phase 1..5; the loading screen's
    // last camera change and entry; the villain intro's station, wait start and length; the
    // station move's direction and step timer (-1 at entry, 0 after a step, else the time of
    // the step sound); the rotation's added steps, heading at entry (radians), degrees still
    // to turn, stop after this step, and the time of the step sound.
    float abortWait = 0.0f;
    int abortCamIndex = -1;
    float abortStart = 0.0f;
    bool abortLineSpoken = false;
    int creditsCameraIndex = 0;
    int creditsCameraCount = 0;
    float creditsCameraHold = 5.0f;
    float creditsCameraStart = 0.0f;
    float creditsPageTime = 5.0f;
    float creditsPageStart = 0.0f;
    int creditsPage = 1;
    bool creditsOutroDone = false;
    float creditsVoiceStart = 0.0f;
    float creditsVoiceWait = 0.0f;
    int outroPhase = 0;
    float outroTime = 0.0f;
    float loadScreenCameraTime = 0.0f;
    float loadScreenStart = 0.0f;
    int introCamIndex = -1;
    float introStart = 0.0f;
    float introWait = 2.0f;
    bool camMovePrevious = false;
    float camMoveTimer = -1.0f;
    int rotateCount = 0;
    float rotateStartHeading = 0.0f;
    float rotateRemaining = 0.0f;
    bool rotateOneStep = true;
    float rotateSoundTime = 0.0f;
    KxState* menusHistory = nullptr;
    // Menus: the next menu or exit a command chose (null: stay), the menu on show.
    const char* wantedBranch = nullptr;
    const char* currentMenu = nullptr;
    bool menuBuildPending = false;
    // The menu cycle and the main and reward menus: the group on show has begun to close;
    // what the exit ports do (door camera, Go/Stop); the main menu's group, its training
    // notice and the headquarters greeting (played once per record); the reward menu's
    // automatic commands and voice (director's clock, seconds) and its training notice.
    // The yes/no question, yesNoPurpose, is with the adventure menus' fields below.
    bool menuClosing = false;
    bool doorCamOnExit = false;
    bool goStopOnExit = false;
    const char* mainMenuGroup = nullptr;
    bool menuOpenedNoticeSent = false;
    bool hqVoiceDone = false;
    bool hqVoiceStarted = false;
    bool hqVoicePlayed = false;
    bool hqVoicePending = false;
    float rewardContinueTime = 0.0f;
    float rewardReplayTime = 0.0f;
    bool rewardNoticeSent = false;
    float rewardStartTime = 0.0f;
    float rewardVoiceDelay = 0.0f;
    int briefingPage = 1;
    int missionChapter = 1;
    // The adventure, single-missions and briefing menus: the card last clicked (slot 0..5),
    // erase mode, the briefing line's progress, show-all of the editor, the highest playable
    // mission code (compared as text), and the yes/no menu's question (0 exit the game,
    // 1 quit the adventure, 2 erase the slot of adventureCard).
    int adventureCard = 0;
    bool eraseMode = false;
    bool briefingVoiceStarted = false;
    bool briefingVoiceDone = false;
    bool showAllMissions = false;
    std::string highestMission;
    int yesNoPurpose = 0;
    // The camera-navigation drags: the releases a zoom or pivot drag has seen (it ends at
    // the second; with "ClickAndRelease" the first only starts the motion) and the four
    // drag modes.
    int inOutReleaseCount = 0;
    NavInOutMode navInOut;
    NavOrbitMode navOrbit;
    int pivotReleaseCount = 0;
    NavPivotMode navPivot;
    NavSlideMode navSlide;
    // The options menus. The advanced menu's working copy of the visual settings (texture
    // detail 0 high, 1 medium, 2 low), applied only on its OK. The options menu's working
    // values, each in effect at once, and the values on entry that Cancel puts back; video
    // modes are engine indices (-1: the screen's own mode, or none), set only on OK.
    bool envAnimationSetting = false;
    bool envBackdropSetting = false;
    bool lightMapsSetting = false;
    bool shadowsSetting = false;
    int textureDegSetting = 0;
    int defaultVideoMode = -1;
    float brightness = 0.0f;
    float gamma = 1.0f;
    float mouseSpeed = 0.5f;
    float musicVolume = 0.3f;
    float soundVolume = 0.5f;
    int videoMode = -1;
    float voiceVolume = 0.4f;
    float savedBrightness = 0.0f;
    float savedGamma = 1.0f;
    float savedMouseSpeed = 0.5f;
    float savedMusicVolume = 0.3f;
    float savedSoundVolume = 0.5f;
    int currentVideoMode = -1;
    float savedVoiceVolume = 0.4f;
    // The slider bars are shaped again once the options group has flown in.
    bool optionBarsPending = false;
    KxState* startHistory = nullptr;
    // Start-up: the demo loop's camera shot and demo space (director's clock, seconds; -1
    // none) and the shot's length, the demo numbers (currentDemo and firstDemo -1: none), the
    // space read and waiting for the next poll or being loaded, the polls since the loop
    // began, the title card still to start with the first demo space, and the timer events
    // counted while the logos show.
    float demoCameraTimer = -1.0f;
    int currentDemo = -1;
    bool demoLoading = false;
    bool demoLoadPending = false;
    int firstDemo = -1;
    int demoPollCount = 0;
    float demoStartTime = -1.0f;
    float demoCameraHold = 4.0f;
    bool titleCardPending = false;
    int logoTicks = 0;
    KxState* editorFileHistory = nullptr;
    // The editor's file dialogs (the browsers' lists, unitChooser and spaceChooser, are at
    // the end): the Save As line and frame (while the dialog is open), the name typed (at
    // most 16 characters), the wait for Y or N before overwriting, a result shown (the next
    // key closes), and the mouse buttons held when the message box opened.
    NiPointer<UITextWin> saveAsText;
    std::string typedName;
    bool askingOverwrite = false;
    bool saveFinished = false;
    NiPointer<UIRectangle> saveAsFrame;
    bool leftHeldAtOpen = false;
    bool rightHeldAtOpen = false;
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
    // The keyboard camera: when the current grid-step press first moved the selection
    // (director's clock; 0 none), whether the keys moved the camera on the previous poll, and
    // the cursor put aside while the mouse steers a keyboard flight (empty: none).
    float gridMoveStartTime = 0.0f;
    bool keyTranslatedLastPoll = false;
    std::string steeringCursorName;
    KxState* playHistory = nullptr;
    HoverTracker hover;
    KxState* lockHistory = nullptr;
    UnitDrag unitDrag;
    // The editor's unit and puzzle browsers (their windows null while closed).
    UnitChooser unitChooser;
    SpaceChooser spaceChooser;
};

class GameFlowMachine final : public frame::Machine<GameFlowRecord> {
public:
    GameFlowMachine();
};

// The set-up of the game-flow actor (initActor) and the teardown on 23.
void setUpGame(GameFlowRecord& r, KxBehavior* b);
void shutdownGame(GameFlowRecord& r, KxBehavior* b);

}  // namespace gameflow
