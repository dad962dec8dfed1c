// GameFlowMachine
//   MainState                                  (history)
//     AbortCutState, HintState, ActorInfoState, CreditsState, VillainOutroState,
//     LoadingScreenState, ExitGameState
//     MenusState                               (history; entered through its ports)
//       AbortMenu, AdvOptionsMenu, AdventureMenu, Briefing, MenuFadeExit, MainMenu,
//       OptionsMenu, RewardMenu, SingleMissionsMenu, YesNoMenu
//       5 entry ports, 3 exit ports, MenuChoice
//     NavInOutDragState, NavOrbitDragState, NavPivotDragState, NavSlideDragState
//     StartState                               (history; entered through its ports)
//       DemoLoopState
//       EditorFileMachine                      (history; entered through its ports)
//         ActorBrowserState, SaveAsState, EditorMessageState, PuzzleBrowserState
//         2 entry ports, 2 exit ports, EditorFileChoice
//       LogosState, LogosEntryPort
//       4 entry ports, 2 exit ports, AfterLogosChoice, StartChoice
//     VillainIntroState, PuzzleLoadingState, CameraMoveState, GoalState, RotateUnitState
//     PlayState                                (history)
//       PlayIdleState                          <- the machine starts here
//       LockMachine                            (history)
//         UnitDragState, LockReadyState, LockEntryPort, LockExitPort
//       PlayEntryPort, 3 exit ports, PlaySelectChoice
//     RightButtonWaitState
//     AbortCutEntryPort, GoalEntryPort
//     GameOverChoice, SelectChoice, DropChoice, SpaceLoadedChoice, AfterGoalChoice
//   DormantState
//
// LogosEntryPort: the frame builds ports only on composites and with one transition, so the
// port that plays the intro movie and then enters LogosState is a port of StartState whose
// one transition enters LogosState; passing it does what the plain state's port would.
#include "flow/GameFlowMachine.h"

#include "crt/KxRand.h"
#include "crt/KxTime.h"
#include "flow/GameFlow.h"
#include "flow/GameFlowNodes.h"
#include "flow/Music.h"
#include "flow/RunSnapshot.h"
#include "flow/Settings.h"
#include "flow/SpaceLoading.h"
#include "flow/Voice.h"
#include "interface/ConnectionTool.h"
#include "interface/CreditsPage.h"
#include "interface/TitleCard.h"
#include "ni/NiA3dSound.h"
#include "ni/NiPick.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxSpace.h"
#include "training/Training.h"

namespace gameflow {

namespace {

using Row = frame::Rows<GameFlowRecord>;
using frame::External;
using frame::Internal;
using frame::Reentry;
using frame::Top;

// clang-format off
const frame::Layout<GameFlowRecord> kGameFlowLayout{
    "GameFlowMachine",
    "PlayIdleState",
    {
        //           node                          parent               history / initial                 entry                 exit
        Row::composite("MainState",                Top,                 &R::mainHistory),
        Row::state("AbortCutState",                "MainState",                                           abortCutEntry),
        Row::state("HintState",                    "MainState",                                           hintEntry,            hintExit),
        Row::state("ActorInfoState",               "MainState",                                           actorInfoEntry,       actorInfoExit),
        Row::state("CreditsState",                 "MainState",                                           creditsEntry,         creditsExit),
        Row::state("VillainOutroState",            "MainState",                                           outroEntry),
        Row::state("LoadingScreenState",           "MainState",                                           loadingScreenEntry,   loadingScreenExit),
        Row::state("ExitGameState",                "MainState",                                           exitGameEntry,        exitGameExit),
        Row::composite("MenusState",               "MainState",         &R::menusHistory, nullptr,         menusEntry,           menusExit),
        Row::state("AbortMenuState",               "MenusState",                                          abortMenuEntry),
        Row::state("AdvOptionsMenuState",          "MenusState",                                          advOptionsEntry),
        Row::state("AdventureMenuState",           "MenusState",                                          adventureEntry),
        Row::state("BriefingState",                "MenusState",                                          briefingEntry),
        Row::state("MenuFadeExitState",            "MenusState",                                          menuFadeExitEntry),
        Row::state("MainMenuState",                "MenusState",                                          mainMenuEntry),
        Row::state("OptionsMenuState",             "MenusState",                                          optionsEntry),
        Row::state("RewardMenuState",              "MenusState",                                          rewardEntry),
        Row::state("SingleMissionsMenuState",      "MenusState",                                          singleMissionsEntry),
        Row::state("YesNoMenuState",               "MenusState",                                          yesNoEntry),
        Row::entryPort("AbortMenuEntryPort",       "MenusState",                                          openMenuPort),
        Row::entryPort("YesNoMenuEntryPort",       "MenusState",                                          openYesNoPort),
        Row::entryPort("MainMenuEntryPort",        "MenusState",                                          openMenuPort),
        Row::entryPort("RewardMenuEntryPort",      "MenusState",                                          openMenuPort),
        Row::entryPort("SingleMissionsMenuEntryPort", "MenusState",                                       openMenuPort),
        Row::exitPort("MenusExitGamePort",         "MenusState"),
        Row::exitPort("MenusExitToLoadingPort",    "MenusState",                                          exitToLoadingPort),
        Row::exitPort("MenusExitToPlayPort",       "MenusState",                                          exitToPlayPort),
        Row::choice("MenuChoice",                  "MenusState",        chooseMenu),
        Row::state("NavInOutDragState",            "MainState",                                           navInOutEntry,        navInOutExit),
        Row::state("NavOrbitDragState",            "MainState",                                           navOrbitEntry,        navOrbitExit),
        Row::state("NavPivotDragState",            "MainState",                                           navPivotEntry,        navPivotExit),
        Row::state("NavSlideDragState",            "MainState",                                           navSlideEntry,        navSlideExit),
        Row::composite("StartState",               "MainState",         &R::startHistory),
        Row::state("DemoLoopState",                "StartState",                                          demoLoopEntry,        demoLoopExit),
        Row::composite("EditorFileMachine",        "StartState",        &R::editorFileHistory),
        Row::state("ActorBrowserState",            "EditorFileMachine",                                   actorBrowserEntry,    actorBrowserExit),
        Row::state("SaveAsState",                  "EditorFileMachine",                                   saveAsEntry,          saveAsExit),
        Row::state("EditorMessageState",           "EditorFileMachine",                                   editorMessageEntry),
        Row::state("PuzzleBrowserState",           "EditorFileMachine",                                   puzzleBrowserEntry,   puzzleBrowserExit),
        Row::entryPort("EditorFileEntryPort",      "EditorFileMachine"),
        Row::entryPort("EditorMessageEntryPort",   "EditorFileMachine"),
        Row::exitPort("EditorFileExitToLoadingPort", "EditorFileMachine"),
        Row::exitPort("EditorFileExitToPlayPort",  "EditorFileMachine"),
        Row::choice("EditorFileChoice",            "EditorFileMachine", chooseEditorFile),
        Row::state("LogosState",                   "StartState",                                          logosEntry,           logosExit),
        Row::entryPort("LogosEntryPort",           "StartState",                                          logosPortEntry),
        Row::entryPort("StartEditorFileEntryPort", "StartState"),
        Row::entryPort("StartChoiceEntryPort",     "StartState"),
        Row::entryPort("DemoLoopEntryPort",        "StartState"),
        Row::entryPort("StartMessageEntryPort",    "StartState"),
        Row::exitPort("StartExitToLoadingPort",    "StartState"),
        Row::exitPort("StartExitToPlayPort",       "StartState"),
        Row::choice("AfterLogosChoice",            "StartState",        chooseAfterLogos),
        Row::choice("StartChoice",                 "StartState",        chooseStart),
        Row::state("VillainIntroState",            "MainState",                                           introEntry,           introExit),
        Row::state("PuzzleLoadingState",           "MainState",                                           puzzleLoadingEntry,   puzzleLoadingExit),
        Row::state("CameraMoveState",              "MainState",                                           cameraMoveEntry),
        Row::state("GoalState",                    "MainState",                                           startGoalSequence),
        Row::state("RotateUnitState",              "MainState",                                           rotateEntry,          rotateExit),
        Row::composite("PlayState",                "MainState",         &R::playHistory, nullptr,          playEntry,            playExit),
        Row::state("PlayIdleState",                "PlayState"),
        Row::composite("LockMachine",              "PlayState",         &R::lockHistory, nullptr,          lockEntry,            lockExit),
        Row::state("UnitDragState",                "LockMachine",                                         unitDragEntry,        unitDragExit),
        Row::state("LockReadyState",               "LockMachine"),
        Row::entryPort("LockEntryPort",            "LockMachine"),
        Row::exitPort("LockExitPort",              "LockMachine"),
        Row::entryPort("PlayEntryPort",            "PlayState"),
        Row::exitPort("PlayExitToEditorFilePort",  "PlayState"),
        Row::exitPort("PlayExitToHelpPort",        "PlayState"),
        Row::exitPort("PlayExitToStartPort",       "PlayState"),
        Row::choice("PlaySelectChoice",            "PlayState",         choosePlaySelect),
        Row::state("RightButtonWaitState",         "MainState"),
        Row::entryPort("AbortCutEntryPort",        "MainState"),
        Row::entryPort("GoalEntryPort",            "MainState"),
        Row::choice("GameOverChoice",              "MainState",         chooseGameOver),
        Row::choice("SelectChoice",                "MainState",         chooseSelect),
        Row::choice("DropChoice",                  "MainState",         chooseDrop),
        Row::choice("SpaceLoadedChoice",           "MainState",         chooseSpaceLoaded),
        Row::choice("AfterGoalChoice",             "MainState",         chooseAfterGoal),
        Row::state("DormantState",                 Top),
    },
    {
        // source                  triggers                                  guard                 action               target                        kind      branch
        {"MainState",              {23},                                     nullptr,              shutdownGame,        "DormantState"},
        {"MainState",              {50000},                                  nullptr,              switchGoStop,        "MainState",                  Internal},
        {"MainState",              {50001},                                  icamGuard,            icamFixedPan,        "MainState",                  Internal},
        {"MainState",              {91},                                     acceptsMishap,        nullptr,             "AbortCutEntryPort",          Reentry},
        {"MainState",              {90},                                     acceptsGoal,          recordGoalProgress,  "GoalEntryPort",              Reentry},
        {"MainState",              {50094},                                  nullptr,              nullptr,             "RewardMenuEntryPort",        Reentry},
        {"MainState",              {50093},                                  nullptr,              nullptr,             "DemoLoopEntryPort",          Reentry},
        {"MainState",              {50002, 50003, 50004, 50005, 50006, 50007}, crewButtonGuard,    followCrewMember,    "MainState",                  Internal},

        {"AbortCutState",          {0},                                      abortWait,            nullptr,             "AbortMenuEntryPort"},
        {"HintState",              {0},                                      hintUpdate,           nullptr,             "PlayEntryPort"},
        {"HintState",              {7, 12, 1},                               hintDone,             nullptr,             "PlayEntryPort"},
        {"ActorInfoState",         {0},                                      nullptr,              voiceCheck,          "ActorInfoState",             Internal},
        {"ActorInfoState",         {1},                                      nullptr,              nullptr,             "PlayEntryPort"},
        {"ActorInfoState",         {7},                                      nullptr,              blockMouseDrag,      "PlayEntryPort"},
        {"CreditsState",           {1, 12, 7, 0},                            creditsGuard,         nextSpaceMM,         "PuzzleLoadingState"},
        {"VillainOutroState",      {0},                                      outroGuard,           nextSpaceCredits,    "PuzzleLoadingState"},
        {"LoadingScreenState",     {0, 7, 12, 1},                            loadingScreenGuard,   nullptr,             "VillainIntroState"},
        {"ExitGameState",          {0},                                      fadeEnded,            nullptr,             "PlayEntryPort"},

        {"AbortMenuState",         {0},                                      nullptr,              menuVoiceRelease,    "MenuChoice"},
        {"AbortMenuState",         {50037},                                  nullptr,              goToHeadquarters,    "AbortMenuState",             Internal},
        {"AbortMenuState",         {1, 50036},                               menuKeyGuard,         abortTryAgain,       "AbortMenuState",             Internal},
        {"AdvOptionsMenuState",    {1, 50008, 50102},                        menuKeyGuard,         advOptionsCancel,    "AdvOptionsMenuState",        Internal},
        {"AdvOptionsMenuState",    {50095, 50096, 50097, 50098, 50099, 50100, 50101}, advOptionsToggle, nullptr,     "AdvOptionsMenuState",        Internal},
        {"AdvOptionsMenuState",    {50104},                                  nullptr,              advOptionsOk,        "AdvOptionsMenuState",        Internal},
        {"AdvOptionsMenuState",    {0},                                      nullptr,              nullptr,             "MenuChoice"},
        {"AdvOptionsMenuState",    {50103},                                  nullptr,              advOptionsRecommend, "AdvOptionsMenuState",        Internal},
        {"AdventureMenuState",     {50041, 1},                               menuKeyGuard,         adventureBack,       "AdventureMenuState",         Internal},
        {"AdventureMenuState",     {50042, 50043, 50044, 50045, 50046, 50047}, nullptr,            adventureCard,       "AdventureMenuState",         Internal},
        {"AdventureMenuState",     {50040},                                  nullptr,              adventureErase,      "AdventureMenuState",         Internal},
        {"AdventureMenuState",     {0},                                      nullptr,              nullptr,             "MenuChoice"},
        {"BriefingState",          {50051},                                  nullptr,              briefingBack,        "BriefingState",              Internal},
        {"BriefingState",          {50053},                                  nullptr,              briefingNext,        "BriefingState",              Internal},
        {"BriefingState",          {0},                                      nullptr,              briefingPoll,        "MenuChoice"},
        {"BriefingState",          {50052, 1},                               briefingQuitGuard,    briefingQuit,        "BriefingState",              Internal},
        {"MenuFadeExitState",      {0},                                      menuFadeDone,         nullptr,             "MenusExitToPlayPort"},
        {"MainMenuState",          {50008, 50025},                           nullptr,              mainMenuContinue,    "MainMenuState",              Internal},
        {"MainMenuState",          {1},                                      menuKeyGuard,         mainMenuEscape,      "MainMenuState",              Internal},
        {"MainMenuState",          {50024},                                  nullptr,              mainMenuExit,        "MainMenuState",              Internal},
        {"MainMenuState",          {0},                                      nullptr,              mainMenuPoll,        "MenuChoice"},
        {"MainMenuState",          {50027},                                  nullptr,              mainMenuOptions,     "MainMenuState",              Internal},
        {"MainMenuState",          {50028},                                  nullptr,              goToHeadquarters,    "MainMenuState",              Internal},
        {"MainMenuState",          {50031},                                  nullptr,              skipTraining,        "MainMenuState",              Internal},
        {"MainMenuState",          {50026},                                  nullptr,              restartMission,      "MainMenuState",              Internal},
        {"MainMenuState",          {50038},                                  nullptr,              mainMenuAdventure,   "MainMenuState",              Internal},
        {"MainMenuState",          {50039},                                  nullptr,              mainMenuSingleMissions, "MainMenuState",           Internal},
        {"OptionsMenuState",       {50083},                                  nullptr,              optionsAdvanced,     "OptionsMenuState",           Internal},
        {"OptionsMenuState",       {50008, 50081, 1},                        menuKeyGuard,         optionsCancel,       "OptionsMenuState",           Internal},
        {"OptionsMenuState",       {50066, 50067, 50068, 50069, 50070, 50071, 50072, 50073, 50074, 50075, 50076, 50077, 50078, 50079},
                                                                             optionsValueGuard,    nullptr,             "OptionsMenuState",           Internal},
        {"OptionsMenuState",       {50082},                                  nullptr,              optionsDefaults,     "OptionsMenuState",           Internal},
        {"OptionsMenuState",       {50080},                                  nullptr,              optionsOk,           "OptionsMenuState",           Internal},
        {"OptionsMenuState",       {0},                                      nullptr,              menuVoiceRelease,    "MenuChoice"},
        {"RewardMenuState",        {50032},                                  nullptr,              rewardContinue,      "RewardMenuState",            Internal},
        {"RewardMenuState",        {1},                                      menuKeyGuard,         rewardKey,           "RewardMenuState",            Internal},
        {"RewardMenuState",        {50033, 50000},                           rewardReplayGuard,    rewardReplay,        "RewardMenuState",            Internal},
        {"RewardMenuState",        {0},                                      nullptr,              rewardPoll,          "MenuChoice"},
        {"RewardMenuState",        {50035},                                  nullptr,              goToHeadquarters,    "RewardMenuState",            Internal},
        {"RewardMenuState",        {50034},                                  nullptr,              rewardSelectMission, "RewardMenuState",            Internal},
        {"SingleMissionsMenuState", {1, 50048},                              singleMissionsKeyGuard, nullptr,           "SingleMissionsMenuState",    Internal},
        {"SingleMissionsMenuState", {50049},                                 nullptr,              chooseChapter,       "SingleMissionsMenuState",    Internal},
        {"SingleMissionsMenuState", {50050},                                 nullptr,              chooseMission,       "SingleMissionsMenuState",    Internal},
        {"SingleMissionsMenuState", {0},                                     nullptr,              nullptr,             "MenuChoice"},
        {"YesNoMenuState",         {1},                                      nullptr,              yesNoKey,            "YesNoMenuState",             Internal},
        {"YesNoMenuState",         {50030},                                  nullptr,              yesNoNo,             "YesNoMenuState",             Internal},
        {"YesNoMenuState",         {0},                                      nullptr,              yesNoPoll,           "MenuChoice"},
        {"YesNoMenuState",         {50029},                                  nullptr,              yesNoYes,            "YesNoMenuState",             Internal},
        {"AbortMenuEntryPort",     {},                                       nullptr,              nullptr,             "AbortMenuState"},
        {"YesNoMenuEntryPort",     {},                                       nullptr,              nullptr,             "YesNoMenuState"},
        {"MainMenuEntryPort",      {},                                       nullptr,              nullptr,             "MainMenuState"},
        {"RewardMenuEntryPort",    {},                                       nullptr,              nullptr,             "RewardMenuState"},
        {"SingleMissionsMenuEntryPort", {},                                  nullptr,              nullptr,             "SingleMissionsMenuState"},
        {"MenusExitGamePort",      {},                                       nullptr,              nullptr,             "ExitGameState"},
        {"MenusExitToLoadingPort", {},                                       nullptr,              nullptr,             "PuzzleLoadingState"},
        {"MenusExitToPlayPort",    {},                                       nullptr,              nullptr,             "PlayEntryPort"},
        {"MenuChoice",             {},                                       nullptr,              nullptr,             "AbortMenuState",             External, "AbortMenu"},
        {"MenuChoice",             {},                                       nullptr,              nullptr,             "AdvOptionsMenuState",        External, "AdvOptionsMenu"},
        {"MenuChoice",             {},                                       nullptr,              nullptr,             "AdventureMenuState",         External, "AdventureMenu"},
        {"MenuChoice",             {},                                       nullptr,              nullptr,             "BriefingState",              External, "Briefing"},
        {"MenuChoice",             {},                                       nullptr,              nullptr,             "MenusExitToPlayPort",        External, "ExitFromMenus"},
        {"MenuChoice",             {},                                       nullptr,              nullptr,             "MenusExitGamePort",          External, "ExitGame"},
        {"MenuChoice",             {},                                       nullptr,              nullptr,             "MenusExitToLoadingPort",     External, "ExitViaPortal"},
        {"MenuChoice",             {},                                       nullptr,              nullptr,             "MenuFadeExitState",          External, "FadeAndExitMenus"},
        {"MenuChoice",             {},                                       nullptr,              nullptr,             "MainMenuState",              External, "MainMenu"},
        {"MenuChoice",             {},                                       nullptr,              nullptr,             "OptionsMenuState",           External, "OptionsMenu"},
        {"MenuChoice",             {},                                       nullptr,              nullptr,             "RewardMenuState",            External, "RewardMenu"},
        {"MenuChoice",             {},                                       nullptr,              nullptr,             "SingleMissionsMenuState",    External, "SingleMissionsMenu"},
        {"MenuChoice",             {},                                       nullptr,              nullptr,             "YesNoMenuState",             External, "YesNoMenu"},

        {"NavInOutDragState",      {8, 13},                                  inOutReleaseCount,    nullptr,             "PlayState"},
        {"NavInOutDragState",      {0},                                      nullptr,              navInOutUpdate,      "NavInOutDragState",          Internal},
        {"NavOrbitDragState",      {8, 13},                                  nullptr,              nullptr,             "PlayState"},
        {"NavOrbitDragState",      {0},                                      nullptr,              navOrbitUpdate,      "NavOrbitDragState",          Internal},
        {"NavPivotDragState",      {13, 8},                                  pivotReleaseCount,    nullptr,             "PlayState"},
        {"NavPivotDragState",      {0},                                      nullptr,              navPivotUpdate,      "NavPivotDragState",          Internal},
        {"NavSlideDragState",      {8, 13},                                  nullptr,              nullptr,             "PlayState"},
        {"NavSlideDragState",      {0},                                      nullptr,              navSlideUpdate,      "NavSlideDragState",          Internal},

        {"DemoLoopState",          {0},                                      nullptr,              nextDemoSpace,       "DemoLoopState",              Internal},
        {"DemoLoopState",          {12, 1, 7},                               nullptr,              takeNextSpace,       "StartExitToLoadingPort"},
        {"ActorBrowserState",      {1, 0},                                   unitBrowserInput,     nullptr,             "EditorFileExitToPlayPort"},
        {"SaveAsState",            {1},                                      saveAsKeyInput,       nullptr,             "EditorFileExitToPlayPort"},
        {"EditorMessageState",     {13, 8, 1},                               messageInput,         closeMessageWindow,  "EditorFileExitToPlayPort"},
        {"PuzzleBrowserState",     {1},                                      spaceChooserKey,      nullptr,             "EditorFileExitToPlayPort"},
        {"PuzzleBrowserState",     {0},                                      puzzleChosen,         nullptr,             "EditorFileExitToLoadingPort"},
        {"EditorFileEntryPort",    {},                                       nullptr,              nullptr,             "EditorFileChoice"},
        {"EditorMessageEntryPort", {},                                       nullptr,              nullptr,             "EditorMessageState"},
        {"EditorFileExitToLoadingPort", {},                                  nullptr,              nullptr,             "StartExitToLoadingPort"},
        {"EditorFileExitToPlayPort", {},                                     nullptr,              nullptr,             "StartExitToPlayPort"},
        {"EditorFileChoice",       {},                                       nullptr,              nullptr,             "ActorBrowserState",          External, "GoActor"},
        {"EditorFileChoice",       {},                                       nullptr,              nullptr,             "PuzzleBrowserState",         External, "GoPuz"},
        {"EditorFileChoice",       {},                                       nullptr,              nullptr,             "SaveAsState",                External, "GoSave"},
        {"EditorFileChoice",       {},                                       nullptr,              nullptr,             "EditorFileExitToPlayPort",   External, "GoStart"},
        {"LogosState",             {0, 56, 1},                               logosGuard,           nullptr,             "AfterLogosChoice"},
        {"LogosEntryPort",         {},                                       nullptr,              nullptr,             "LogosState"},
        {"StartEditorFileEntryPort", {},                                     nullptr,              nullptr,             "EditorFileEntryPort"},
        {"StartChoiceEntryPort",   {},                                       nullptr,              nullptr,             "StartChoice"},
        {"DemoLoopEntryPort",      {},                                       nullptr,              nullptr,             "DemoLoopState"},
        {"StartMessageEntryPort",  {},                                       nullptr,              nullptr,             "EditorMessageEntryPort"},
        {"StartExitToLoadingPort", {},                                       nullptr,              nullptr,             "PuzzleLoadingState"},
        {"StartExitToPlayPort",    {},                                       nullptr,              nullptr,             "PlayEntryPort"},
        {"AfterLogosChoice",       {},                                       nullptr,              nullptr,             "DemoLoopState",              External, "To_DemoLoop"},
        {"AfterLogosChoice",       {},                                       nullptr,              takeNextSpace,       "StartExitToLoadingPort",     External, "To_FirstSpace"},
        {"AfterLogosChoice",       {},                                       nullptr,              nullptr,             "LogosState",                 External, "To_ShowLogos"},
        {"StartChoice",            {},                                       nullptr,              takeNextSpace,       "StartExitToLoadingPort",     External, "To_FirstSpace"},
        {"StartChoice",            {},                                       nullptr,              nullptr,             "LogosEntryPort",             External, "To_ShowLogos"},

        {"VillainIntroState",      {0, 1, 12, 7},                            introGuard,           nullptr,             "PlayEntryPort"},
        {"PuzzleLoadingState",     {0},                                      stagedLoadGuard,      nullptr,             "PlayEntryPort"},
        {"CameraMoveState",        {0},                                      cameraMoveGuard,      nullptr,             "PlayEntryPort"},
        {"GoalState",              {0},                                      stepGoalSequence,     nullptr,             "AfterGoalChoice"},
        {"RotateUnitState",        {0, 50014},                               rotateGuard,          nullptr,             "PlayEntryPort"},

        {"PlayState",              {50085, 50086, 50087, 50088, 50089, 50090, 50091, 50092}, orientationGuard, setOrientation, "PlayState",       Internal},
        {"PlayState",              {50009, 50010},                           nullptr,              toggleToolBox,       "PlayEntryPort",              Reentry},
        {"PlayState",              {50084},                                  nullptr,              startConnection,     "PlayEntryPort",              Reentry},
        {"PlayState",              {50015},                                  nullptr,              deleteSelected,      "PlayEntryPort",              Reentry},
        {"PlayState",              {55},                                     toolBoxDragGuard,     nullptr,             "PlayEntryPort",              Reentry},
        {"PlayState",              {50022, 50023},                           nullptr,              switchMode,          "PlayEntryPort",              Reentry},
        {"PlayState",              {0},                                      restorePendingPoses,  keyCameraStep,       "PlayState",                  Internal},
        {"PlayState",              {50008},                                  nullptr,              nullptr,             "MainMenuEntryPort"},
        {"PlayState",              {50105},                                  nullptr,              nullptr,             "PuzzleLoadingState"},
        {"PlayState",              {50055},                                  nullptr,              toggleSnap,          "PlayState",                  Internal},
        {"PlayState",              {50017},                                  hintGuard,            nullptr,             "HintState"},
        {"PlayState",              {50016},                                  infoGuard,            nullptr,             "ActorInfoState"},
        {"PlayState",              {50057},                                  nullptr,              showPlayHelp,        "PlayExitToHelpPort"},
        {"PlayState",              {11, 6},                                  smartCamGuard,        nullptr,             "PlayState",                  Reentry},
        {"PlayState",              {7},                                      leftDownGuard,        nullptr,             "SelectChoice"},
        {"PlayState",              {8},                                      leftUpGuard,          nullptr,             "DropChoice"},
        {"PlayState",              {12},                                     rightDownGuard,       lookAtPoint,         "RightButtonWaitState"},
        {"PlayState",              {13},                                     rightUpGuard,         nullptr,             "PlayState",                  Internal},
        {"PlayState",              {9},                                      mouseMoveGuard,       mouseMove,           "PlayState",                  Internal},
        {"PlayState",              {50058},                                  nullptr,              nullptr,             "NavInOutDragState"},
        {"PlayState",              {50061},                                  nullptr,              nullptr,             "NavOrbitDragState"},
        {"PlayState",              {50059},                                  nullptr,              nullptr,             "NavPivotDragState"},
        {"PlayState",              {50060},                                  nullptr,              nullptr,             "NavSlideDragState"},
        {"PlayState",              {94},                                     spaceLoadedGuard,     nullptr,             "SpaceLoadedChoice"},
        {"PlayState",              {50024},                                  nullptr,              nullptr,             "GameOverChoice"},
        {"PlayState",              {50062, 50063},                           cameraGuard,          nullptr,             "CameraMoveState"},
        {"PlayState",              {50013, 50012, 50011},                    rotateStartGuard,     nullptr,             "RotateUnitState"},
        {"PlayState",              {50056},                                  nullptr,              nullptr,             "PlayExitToEditorFilePort"},
        {"PlayState",              {1},                                      nullptr,              playKey,             "PlayEntryPort",              Reentry},
        {"PlayState",              {50064, 50065},                           smartCamSwitch,       nullptr,             "PlayState",                  Internal},
        {"PlayState",              {50054},                                  nullptr,              nextUnit,            "PlayEntryPort",              Reentry},
        {"PlayIdleState",          {18},                                     idleGuard,            nullptr,             "PlayExitToStartPort"},
        {"LockMachine",            {50020},                                  nullptr,              lockUnit,            "LockMachine",                Internal},
        {"LockMachine",            {50019},                                  nullptr,              nullptr,             "LockEntryPort",              Reentry},
        {"LockMachine",            {50021},                                  nullptr,              unlockUnit,          "LockMachine",                Internal},
        {"UnitDragState",          {50018},                                  leftButtonHeldGuard,  dragUpdate,          "UnitDragState",              Internal},
        {"LockReadyState",         {50018},                                  dragStartGuard,       nullptr,             "UnitDragState"},
        {"LockEntryPort",          {},                                       nullptr,              nullptr,             "LockReadyState"},
        {"LockExitPort",           {},                                       nullptr,              nullptr,             "PlayIdleState"},
        {"PlayEntryPort",          {},                                       nullptr,              nullptr,             "PlaySelectChoice"},
        {"PlayExitToEditorFilePort", {},                                     nullptr,              nullptr,             "StartEditorFileEntryPort"},
        {"PlayExitToHelpPort",     {},                                       nullptr,              nullptr,             "StartMessageEntryPort"},
        {"PlayExitToStartPort",    {},                                       nullptr,              nullptr,             "StartChoiceEntryPort"},
        {"PlaySelectChoice",       {},                                       nullptr,              nullptr,             "PlayIdleState",              External, "NoUnitIsSelected"},
        {"PlaySelectChoice",       {},                                       nullptr,              nullptr,             "LockEntryPort",              External, "UnitIsSelected"},

        {"RightButtonWaitState",   {13, 8},                                  nullptr,              nullptr,             "PlayEntryPort"},
        {"RightButtonWaitState",   {0},                                      dragFlagsGuard,       nullptr,             "NavOrbitDragState"},
        {"AbortCutEntryPort",      {},                                       nullptr,              nullptr,             "AbortCutState"},
        {"GoalEntryPort",          {},                                       nullptr,              nullptr,             "GoalState"},
        {"GameOverChoice",         {},                                       nullptr,              nullptr,             "ExitGameState",              External, "ToGameOver"},
        {"GameOverChoice",         {},                                       nullptr,              nullptr,             "YesNoMenuEntryPort",         External, "ToYesNoMenu"},
        {"SelectChoice",           {},                                       nullptr,              nullptr,             "PlayEntryPort",              External, "DoSelect"},
        {"DropChoice",             {},                                       nullptr,              nullptr,             "PuzzleLoadingState",         External, "PickedAPortal"},
        {"DropChoice",             {},                                       nullptr,              nullptr,             "PlayEntryPort",              External, "ToUnitSelected"},
        {"SpaceLoadedChoice",      {},                                       nullptr,              nullptr,             "MainMenuEntryPort",          External, "GameMenuUp"},
        {"SpaceLoadedChoice",      {},                                       nullptr,              nullptr,             "SingleMissionsMenuEntryPort", External, "SM_MenuUp"},
        {"SpaceLoadedChoice",      {},                                       nullptr,              nullptr,             "CreditsState",               External, "ToCredits"},
        {"SpaceLoadedChoice",      {},                                       nullptr,              nullptr,             "LoadingScreenState",         External, "ToFlyThrough"},
        {"SpaceLoadedChoice",      {},                                       nullptr,              nullptr,             "PlayEntryPort",              External, "ToJustLoaded"},
        {"AfterGoalChoice",        {},                                       nullptr,              nullptr,             "VillainOutroState",          External, "EndGame"},
        {"AfterGoalChoice",        {},                                       nullptr,              nullptr,             "PuzzleLoadingState",         External, "PortalExit"},
        {"AfterGoalChoice",        {},                                       nullptr,              nullptr,             "RewardMenuEntryPort",        External, "RewardMenu"},
    },
    setUpGame,
};
// clang-format on

}  // namespace

// The machine has no code of its own beyond this: it hands the base class the table above, which
// holds the start node, the node rows, the transition rows and, as last entry, setUpGame. Nodes
// and transitions find each other by name, so a renamed state must be changed in its own row, in
// the parent column of its children and in every transition that leaves or enters it. The branch
// text of a choice row, such as "UnitIsSelected", belongs to the same agreement with the choose
// function named in that choice's node row.
GameFlowMachine::GameFlowMachine() : Machine(kGameFlowLayout) {}

namespace {
// Set while a game is set up and not yet torn down: a game-flow actor removed without its
// 23 leaves its game set up, and the next one's set-up tears that down first.
bool gameSetUp = false;

// What a game holds beyond its actor's record, routes and crew buttons.
void releaseGame() {
    // Each tool is deleted and its pointer set to null at once. Deleting null does nothing, so
    // this function also works after a set-up in which an allocation failed, and a later set-up
    // can delete the same pointer again without freeing anything twice.
    delete mousePick;
    // The null keeps the rule that the tools are null outside a game, so code that runs between
    // two games can tell by a test that there is nothing to use.
    mousePick = nullptr;
    // The panel goes before KxUIManager::Shutdown at the end of this function, so its destructor
    // still runs with the interface in place. Moving the shutdown up would take that away from it.
    delete controlPanel;
    controlPanel = nullptr;
    // The toolbox exists only when the editor is allowed. No test of puzzleEditorEnabled is
    // needed, since the pointer is null in the other case and the delete then has no effect.
    delete toolBox;
    toolBox = nullptr;
    // As with the toolbox, this pointer is null in a game without the editor. Going by the pointer
    // rather than by the setting keeps the teardown right even if the setting has changed since
    // the window was made.
    delete debugWindow;
    debugWindow = nullptr;
    // The message window is freed whether or not a message is open. The 23 that leads here is
    // handled on MainState, so it can also arrive while EditorMessageState, a descendant of
    // MainState, is active.
    delete messageWindow;
    messageWindow = nullptr;
    // The selection manager was built with the game's space. It is deleted while currentSpace
    // still holds its reference, so its destructor does not run after the space has gone; keep
    // this above the line that clears currentSpace.
    delete selectionManager;
    selectionManager = nullptr;
    // Training is a machine of its own in the same behaviour, but its helper belongs to the game
    // and is released with the game's tools. Leaving it out would carry the helper over into the
    // next game.
    releaseTrainingHelper();
    // Counterpart of initMusic in setUpGame. The next set-up calls initMusic again without a test
    // of its own, so the music of this game has to be gone by then.
    releaseMusic();
    // A voice may still be playing when the game ends, because 23 is accepted from the menus, the
    // briefing and the info page as well as from play.
    releaseVoice();
    // setUpGame makes the render modes only when the space could be allocated, while this call has
    // no such condition. The release therefore has to accept that nothing was made.
    releaseRenderModes();
    // A game ended in the demo loop or the credits leaves no card or page on the screen.
    demoTitleCard.stop(true);
    // CreditsState has an exit action of its own, but a game-flow actor that was removed without
    // its 23 never gets to it. This call covers that case when the next set-up clears up after it.
    ReleaseCreditsPage();
    // The connection tool is started from play by 50084 and is not one of the pointers deleted
    // above, so it needs a release of its own. It goes before currentSpace is cleared, as a
    // connection concerns units in that space.
    releaseConnectionTool();
    // What the space loading holds and the default lights go too, so that a finished game
    // leaves nothing behind while the plug-in stays loaded.
    releaseSpaceLoading();
    // The default lights were created with the space as their argument, so they are released
    // before the game's reference to that space is dropped.
    releaseDefaultLights();
    // This drops one reference, not necessarily the space itself: a NiPointer deletes its object
    // only when the last reference goes, and the scene root the space was attached to counts as a
    // holder too. It comes after the releases above because they may still reach the space through
    // this pointer.
    currentSpace = nullptr;
    // The receiver is cleared before the interface is shut down, so an event raised during
    // Shutdown has no actor to go to. When this runs from the next game's set-up, the pointer
    // still names the earlier game's actor, which has already been removed.
    KxUIManager::UIEventRcvr = nullptr;
    // The interface must be emptied before another layout is loaded, since a button whose name is
    // already present is skipped. A set-up that follows without this would go on with the old
    // buttons instead of the ones in its own layout file.
    KxUIManager::Shutdown();
    // Cleared last, when nothing is left to release. After a normal end by 23 the next set-up
    // finds false and goes straight on; after an actor that went without its 23 it finds true and
    // comes through here first, exactly once.
    gameSetUp = false;
}
}  // namespace

// The set-up of the game: settings, interface, input routes, the space "MainSpace" and the
// tools every state uses. History slots are already clear (the frame clears them first).
void setUpGame(GameFlowRecord& r, KxBehavior* b) {
    // This actor gets the interface events, the key route and the mouse routes below. shutdownGame
    // takes the actor from its behaviour in the same way, so the route it removes is the one made
    // here.
    KxActor* actor = b->getActor();
    // An earlier game-flow actor that went without ending left its game: interface, music,
    // lights and windows; loading a second over it would pile up its sounds and skip every
    // button as taken.
    if (gameSetUp) {
        // The crew buttons are cleared first, as in shutdownGame, because releaseGame ends by
        // shutting down the interface. In the other order this call would work on buttons that the
        // interface has already given up.
        clearCrewButtons();
        // This frees the module-level objects of the earlier game. That game's unit menu is not
        // among them: it is owned by the record of the earlier actor, while r is already the
        // record of the new one.
        releaseGame();
    }
    // Set after the block above, because releaseGame clears the flag, and before the first object
    // is made. A set-up that gets only part of its objects thus still counts as a game to be
    // released.
    gameSetUp = true;
    // The default is written before the read because the switch is a module-level variable and
    // could still hold the value of an earlier game. It stands wherever Get does not write its
    // argument.
    puzzleEditorEnabled = false;
    // This has to come early: the start value of editorMode, the editor helpers and the state of
    // the mode button further down all follow from this setting.
    KxInfo::Get(ConfigState, "PuzzleEditor", puzzleEditorEnabled);
    // Hints are on by default while the editor is off by default, so a configuration that names
    // neither gives a plain game with hints.
    hintsEnabled = true;
    KxInfo::Get(ConfigState, "Hints", hintsEnabled);
    // The number of hints is not a setting. It is put to 0 here so that hints left over from an
    // earlier game do not carry on into this one.
    hintsLeft = 0;
    // The default and the read come before the space and the lights are made, so whatever asks for
    // this setting during the rest of the set-up sees the value of this game.
    useEnvLights = false;
    KxInfo::Get(ConfigState, "UseEnvLights", useEnvLights);

    // Seeding from the clock makes random picks differ from one game to the next. The cast may
    // drop the high bits of a wider time value, which does not matter for a seed, as the low bits
    // are the ones that change. Each set-up seeds again, so a new game does not continue the
    // sequence of the previous one.
    kxcrt::srand(static_cast<unsigned>(kxcrt::time(nullptr)));

    // A game starts with no run or sequence of an earlier game-flow actor still marked.
    puzzleRunning = sequenceActive = demoRunning = modalDialogOpen = keepPosesOnStop = toolBoxShown = false;
    // This must stay above every other write to r in this function: the buttons, the unit menu,
    // the page and chapter and the key ramp would be wiped by a later reset. The fresh record also
    // has no unit menu, so a menu the old one still owned is freed by the assignment.
    r = GameFlowRecord();  // every flag and word as at creation
    // The smart camera starts switched on, unlike the switches cleared just above. It is a
    // module-level variable and not part of the record, so the reset of r does not touch it and it
    // needs its own line.
    smartCamOn = true;

    // Tells the sound system how large the scene is: 25 units count as one metre, so a source 100
    // units from the listener is heard as if it were 4 metres away. Models or spaces built to
    // another scale would need another value here.
    NiA3dSoundSystem::SetUnitsPerMeter(25.0f);
    // Scales how strongly distance lowers the volume; 0.5 gives a gentler falloff than 1. Both
    // factors are set before initMusic and before any space is read, so that no sound of this game
    // starts under other values.
    NiA3dSoundSystem::SetDistanceModelScale(0.5f);

    // The file name used when the configuration gives none. The string is a local variable, and
    // its text is needed only until LoadUIFile below returns.
    std::string uiFile = "UILayout.txt";
    KxInfo::Get(ConfigState, "UIFile", uiFile);
    // The receiver is set before the layout is loaded, so the interface has somewhere to send
    // events from its first button on. It also has to come after the clean-up at the top, because
    // releaseGame sets it to null.
    KxUIManager::UIEventRcvr = actor;
    // Everything below that looks up a button by name depends on this call. The pointer from c_str
    // stays valid for the call because uiFile is not changed in the meantime.
    KxUIManager::LoadUIFile(uiFile.c_str());

    // The layout file can be exchanged through "UIFile", so a named button may be missing from it.
    // The test of modeButton further down allows for that, and code that uses lockButton needs the
    // same test.
    r.lockButton = KxUIManager::GetButton("LockButton");
    // Kept in the record so that the button can be changed later without another search by name.
    // Its state is not set here, because editorMode has no value for this game yet.
    r.modeButton = KxUIManager::GetButton("ModeButton");

    // The argument is a ratio of width to height, about 1.333, as in 1024 x 768; 1280 x 1024 would
    // give 1.25. The operands must stay floating point, since 4 / 3 in integers is 1. The list is
    // built before LoadUserSettings runs, so the settings read there find it ready.
    BuildVideoModeList(4.0f / 3.0f);
    // The music is made ready before LoadUserSettings below, so that it already exists when the
    // player's settings are read. Each call needs a releaseMusic before the next one; releaseGame
    // sees to that.
    initMusic();

    // A game in which the editor is allowed also starts in it, and one without it starts in play.
    // This keeps the rule that editorMode is never true while puzzleEditorEnabled is false. With
    // "PuzzleEditor" set to true, both become true and the mode button shows "PEMode" below; with
    // no such setting, both stay false and it shows "GameMode".
    editorMode = puzzleEditorEnabled;

    // The pointer is normally null here, and the delete then does nothing. If a window was made
    // outside a set-up, this frees it before the pointer is overwritten, so that it does not leak.
    delete messageWindow;
    // With std::nothrow a failed allocation gives null instead of an exception, and the set-up
    // goes on without the window. Code that uses messageWindow must therefore test it even during
    // a game. An exception thrown by the constructor itself would still get out.
    messageWindow = new (std::nothrow) MessageWindow();

    // The new record does not reach what is kept at module level, such as the rotation step and
    // the overlap check that the editor changes, so the state of the editor keys has a reset of
    // its own. Without it a new game could start with the keys as the last one left them.
    resetEditorKeys();
    // Must come after "PuzzleEditor" has been read, because the toolbox and the debug window exist
    // only when the editor is allowed. In a game without it both pointers stay null, and
    // releaseGame deletes them without harm.
    createEditorHelpers();

    // From here the tools follow the same pattern as the message window: free what the pointer may
    // still hold, then allocate without exceptions. Leaving out the delete would lose the old
    // object whenever the pointer was not null.
    delete mousePick;
    mousePick = new (std::nothrow) NiPick();
    delete controlPanel;
    // The panel is made after the layout is loaded and after editorMode has its value, so its
    // constructor can rely on both. Moving it above LoadUIFile would leave it without any buttons
    // to find.
    controlPanel = new (std::nothrow) ControlPanel();
    // Unlike the tools around it, the unit menu is owned by the record and not by a module-level
    // pointer. It therefore ends with the record or with the reset in shutdownGame, and
    // releaseGame does not touch it. The pointer is empty if the allocation failed.
    r.unitMenu.reset(new (std::nothrow) UnitMenu());

    // The briefing page starts at 1, not at 0, so code that uses it as an index into an array has
    // to subtract 1. It is written here because the reset of the record further up would undo an
    // earlier value.
    r.briefingPage = 1;
    // The mission chapter starts at 1 as well. The player's choice arrives later as the integer of
    // a 50049, handled in SingleMissionsMenuState; until then this value stands.
    r.missionChapter = 1;

    // The game starts without a cursor on the screen. The call comes after the layout has been
    // loaded, so a cursor that came with the interface is taken off too.
    KxUIManager::RemoveCursor();
    // Shows on the button the mode chosen above. The button is null when the layout has none of
    // that name, and the game then runs without the display. The two texts are state names that
    // the layout has to define for this button.
    if (r.modeButton) r.modeButton->SetState(editorMode ? "PEMode" : "GameMode");

    // The ramp starts with nothing elapsed, so a key that was held down when an earlier game ended
    // has no influence on this one.
    r.keyRampElapsed = 0.0f;
    // The length of the ramp is kept above zero, so the share already passed, elapsed over length,
    // starts at 0 / 1 = 0. With a length of 0 that ratio would have no defined value.
    r.keyRampTime = 1.0f;

    // The routes are made after the record is reset and the tools are allocated, so an input event
    // does not meet a half-filled record. RemoveKeyRoute in shutdownGame has to name the same
    // first argument and the same actor; if the 0 changes here, it must change there too.
    KxKeyboard::SetKeyRoute(0, actor, 10);
    // Mouse moves have a route of their own, separate from the buttons. PlayState needs them for
    // its transition on 9, which is where mouseMoveGuard and mouseMove work.
    KxMouse::SetMoveRoute(actor, 10);
    // The two button routes go with the left and right button transitions of the table, for
    // example leftDownGuard and rightDownGuard in PlayState. A button without a route would leave
    // its transitions without events.
    KxMouse::SetButtonRoute(1, actor, 10);
    KxMouse::SetButtonRoute(4, actor, 10);
    // A double click is routed separately from single presses, so both calls are needed for each
    // button. The pair of button values must match the pair in SetButtonRoute, or one button would
    // report presses but no double clicks.
    KxMouse::SetDblClkRoute(1, actor, 10);
    KxMouse::SetDblClkRoute(4, actor, 10);

    // The local NiPointer takes the first reference to the new space, which keeps it alive until
    // currentSpace and the scene hold it as well. If the allocation fails the pointer is null and
    // the block below is skipped.
    NiPointer<KxSpace> space = new (std::nothrow) KxSpace();
    // Set before the block below, so that the lights, the render modes and the settings made there
    // can already find the space through currentSpace. After this function ends, this pointer
    // keeps the reference that the local one gives up, until releaseGame clears it. On a failed
    // allocation it is set to null, which replaces any older value.
    currentSpace = space;
    // Without a space there is nothing to attach lights or settings to, so this part is left out
    // as a whole. The player's settings are then not loaded either, while the routes, the tools
    // and the selection manager still exist.
    if (space) {
        // The space must hang in the scene to be drawn and updated. The second argument lets it
        // take the first free slot among the root's children instead of being added at the end, so
        // repeated games do not make that array grow.
        KxDirector::instance()->GetSceneRoot()->AttachChild(space, true);
        // This is the name of the scene object and stays the same for the whole game.
        // currentSpaceName is something else: it names the space that was last read into the game.
        space->SetName("MainSpace");
        // The render modes come before the visual settings are loaded, so a setting that concerns
        // them finds them in place. releaseGame is their counterpart.
        createRenderModes();
        // The lights are made for this one space, and only after it is attached. They are released
        // in releaseGame before the reference to the space goes.
        CreateDefaultLights(space);
        // Creating the lights and switching them on are separate steps. They are on from the start
        // because no space file has been read yet that could bring lights of its own.
        SwitchDefaultLights(true);
        // The player's settings are read late in the set-up on purpose of order: the interface,
        // the list of video modes, the music and the lights all exist by now, so a value can be
        // applied as soon as it is read.
        LoadUserSettings();
        // Comes after the render modes and the default lights, which are what visual settings can
        // act on. Loading them earlier would leave later steps free to overwrite what the player
        // chose.
        LoadVisualSettings();
        // The update is the last step of the block, so that the positions and bounds computed for
        // the space include the lights and whatever the settings changed. An update before them
        // would leave the first frame with old values.
        space->Update();
    }

    // Normally null here, like the other tools. The delete covers the case of a manager left from
    // elsewhere, which must not outlive the space it was made with.
    delete selectionManager;
    // This stands outside the block above, so the manager is made even when the space could not be
    // allocated, and it then receives null. It has to come after the space is made, because it
    // gets the space in its constructor and is not given another one here.
    selectionManager = new (std::nothrow) SelectionManager(space);
    // This is the history slot of LockMachine in the layout; null means that no child state is
    // remembered. The first selected unit therefore takes the ordinary way: PlayEntryPort leads to
    // PlaySelectChoice, its branch "UnitIsSelected" to LockEntryPort, and that to LockReadyState.
    r.lockHistory = nullptr;
}

// The teardown on 23, from whatever state is active.
void shutdownGame(GameFlowRecord& r, KxBehavior* b) {
    // The key route goes first, so no key reaches the actor while its tools are being freed. The
    // arguments match those of SetKeyRoute in setUpGame. After this action the machine enters
    // DormantState, which has no transitions, so later events change nothing.
    KxKeyboard::RemoveKeyRoute(0, b->getActor());
    // Has to run before releaseGame, which shuts down the interface. The set-up keeps the same
    // order when it clears away an earlier game.
    clearCrewButtons();
    // The record lives on after the teardown, so the menu would stay allocated until the next
    // set-up or the end of the actor if it were not freed here. Like the control panel, it goes
    // while the interface still exists.
    r.unitMenu.reset();
    // Runs last, because the steps above still need the interface. It also clears gameSetUp, which
    // tells the next set-up that this game ended properly and leaves nothing to clear away.
    releaseGame();
}

}  // namespace gameflow
