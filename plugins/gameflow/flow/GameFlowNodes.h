/*
 * Declares the functions that drive the game flow, so that the transition table and the bodies can
 * sit apart while the compiler checks how they fit. The signature tells the role: bool with a
 * trailing int is a guard, const char* a choice whose text names a branch, and void an action,
 * entry or exit code. They all take the record and the behaviour, so whatever has to outlast one
 * call is kept in GameFlowRecord or in the plug-in's globals. A new function has to keep to the
 * signature of its role. The short names R and B are seen by every file that includes this one.
 */
#pragma once
// The node code of the game-flow machine: every guard, action, entry and exit code and
// choice its table names, grouped by the part of the game they belong to. A body that its
// part of the game has not filled in yet does nothing, a guard of it answers false (its
// transition waits), and a choice of it answers no branch.
#include "flow/GameFlowMachine.h"

namespace gameflow {

using R = GameFlowRecord;
using B = KxBehavior;

// --- the root: Go/Stop, the interactive camera, crew buttons, goal and mishap; the root
// choice points and the right-button wait
void switchGoStop(R&, B*);
// The int is the code of the event being tried, as keyDownGuard of the input machine shows with
// its test for 1, so one guard can serve several triggers.
bool icamGuard(R&, B*, int);
void icamFixedPan(R&, B*);
bool acceptsMishap(R&, B*, int);
bool acceptsGoal(R&, B*, int);
void recordGoalProgress(R&, B*);
bool crewButtonGuard(R&, B*, int);
void followCrewMember(R&, B*);
// A choice hands back a bare pointer, so the text has to outlive the call: a string literal does,
// the c_str() of a local string does not.
const char* chooseGameOver(R&, B*);
const char* chooseSelect(R&, B*);
const char* chooseDrop(R&, B*);
const char* chooseSpaceLoaded(R&, B*);
const char* chooseAfterGoal(R&, B*);
bool dragFlagsGuard(R&, B*, int);

// --- start-up: logos, demo loop, first space
void logosPortEntry(R&, B*);
void logosEntry(R&, B*);
void logosExit(R&, B*);
bool logosGuard(R&, B*, int);
void demoLoopEntry(R&, B*);
void demoLoopExit(R&, B*);
void nextDemoSpace(R&, B*);
void takeNextSpace(R&, B*);
const char* chooseAfterLogos(R&, B*);
const char* chooseStart(R&, B*);

// --- cut-scenes and transitional states
void abortCutEntry(R&, B*);
// The record has a float of the same name: r.abortWait is the field, the bare name is this guard.
// The same goes for inOutReleaseCount, pivotReleaseCount and adventureCard.
bool abortWait(R&, B*, int);
void hintEntry(R&, B*);
void hintExit(R&, B*);
bool hintUpdate(R&, B*, int);
bool hintDone(R&, B*, int);
void actorInfoEntry(R&, B*);
void actorInfoExit(R&, B*);
void voiceCheck(R&, B*);
void blockMouseDrag(R&, B*);
void creditsEntry(R&, B*);
void creditsExit(R&, B*);
bool creditsGuard(R&, B*, int);
void nextSpaceMM(R&, B*);
void outroEntry(R&, B*);
bool outroGuard(R&, B*, int);
void nextSpaceCredits(R&, B*);
void loadingScreenEntry(R&, B*);
void loadingScreenExit(R&, B*);
bool loadingScreenGuard(R&, B*, int);
void introEntry(R&, B*);
void introExit(R&, B*);
bool introGuard(R&, B*, int);
void exitGameEntry(R&, B*);
void exitGameExit(R&, B*);
bool fadeEnded(R&, B*, int);
void cameraMoveEntry(R&, B*);
bool cameraMoveGuard(R&, B*, int);
void rotateEntry(R&, B*);
void rotateExit(R&, B*);
bool rotateGuard(R&, B*, int);

// --- puzzle loading and the goal sequence
void puzzleLoadingEntry(R&, B*);
void puzzleLoadingExit(R&, B*);
bool stagedLoadGuard(R&, B*, int);
void startGoalSequence(R&, B*);
// A guard by its signature, although its name is that of an action. The arguments carry no
// progress of their own, so the phase 1..5 and its start time lie in r.goalPhase and
// r.goalPhaseStart between calls.
bool stepGoalSequence(R&, B*, int);

// --- play and the lock machine
void playEntry(R&, B*);
void playExit(R&, B*);
bool orientationGuard(R&, B*, int);
void setOrientation(R&, B*);
void toggleToolBox(R&, B*);
void startConnection(R&, B*);
void deleteSelected(R&, B*);
bool toolBoxDragGuard(R&, B*, int);
void switchMode(R&, B*);
bool restorePendingPoses(R&, B*, int);
void keyCameraStep(R&, B*);
void toggleSnap(R&, B*);
bool hintGuard(R&, B*, int);
bool infoGuard(R&, B*, int);
void showPlayHelp(R&, B*);
bool smartCamGuard(R&, B*, int);
bool leftDownGuard(R&, B*, int);
bool leftUpGuard(R&, B*, int);
bool rightDownGuard(R&, B*, int);
void lookAtPoint(R&, B*);
bool rightUpGuard(R&, B*, int);
bool mouseMoveGuard(R&, B*, int);
void mouseMove(R&, B*);
bool spaceLoadedGuard(R&, B*, int);
bool cameraGuard(R&, B*, int);
bool rotateStartGuard(R&, B*, int);
void playKey(R&, B*);
bool smartCamSwitch(R&, B*, int);
void nextUnit(R&, B*);
bool idleGuard(R&, B*, int);
void lockEntry(R&, B*);
void lockExit(R&, B*);
void lockUnit(R&, B*);
void unlockUnit(R&, B*);
void unitDragEntry(R&, B*);
void unitDragExit(R&, B*);
bool leftButtonHeldGuard(R&, B*, int);
void dragUpdate(R&, B*);
bool dragStartGuard(R&, B*, int);
const char* choosePlaySelect(R&, B*);

// --- camera-navigation drags
void navInOutEntry(R&, B*);
void navInOutExit(R&, B*);
bool inOutReleaseCount(R&, B*, int);
void navInOutUpdate(R&, B*);
void navOrbitEntry(R&, B*);
void navOrbitExit(R&, B*);
void navOrbitUpdate(R&, B*);
void navPivotEntry(R&, B*);
void navPivotExit(R&, B*);
bool pivotReleaseCount(R&, B*, int);
void navPivotUpdate(R&, B*);
void navSlideEntry(R&, B*);
void navSlideExit(R&, B*);
void navSlideUpdate(R&, B*);

// --- menus
void menusEntry(R&, B*);
void menusExit(R&, B*);
void openMenuPort(R&, B*);
void openYesNoPort(R&, B*);
void exitToLoadingPort(R&, B*);
void exitToPlayPort(R&, B*);
const char* chooseMenu(R&, B*);
bool menuKeyGuard(R&, B*, int);
void menuVoiceRelease(R&, B*);
void goToHeadquarters(R&, B*);
void restartMission(R&, B*);
void skipTraining(R&, B*);
void abortMenuEntry(R&, B*);
void abortTryAgain(R&, B*);
void mainMenuEntry(R&, B*);
void mainMenuContinue(R&, B*);
void mainMenuEscape(R&, B*);
void mainMenuExit(R&, B*);
void mainMenuPoll(R&, B*);
void mainMenuSingleMissions(R&, B*);
void mainMenuOptions(R&, B*);
void mainMenuAdventure(R&, B*);
void yesNoEntry(R&, B*);
void yesNoKey(R&, B*);
void yesNoNo(R&, B*);
void yesNoPoll(R&, B*);
void yesNoYes(R&, B*);
void rewardEntry(R&, B*);
void rewardContinue(R&, B*);
void rewardKey(R&, B*);
bool rewardReplayGuard(R&, B*, int);
void rewardReplay(R&, B*);
void rewardPoll(R&, B*);
void rewardSelectMission(R&, B*);
void menuFadeExitEntry(R&, B*);
bool menuFadeDone(R&, B*, int);
void adventureEntry(R&, B*);
void adventureBack(R&, B*);
// The slots 0..5 run in step with the buttons AdvCard0 to AdvCard5, which the input machine turns
// into the commands 50042 to 50047.
void adventureCard(R&, B*);
void adventureErase(R&, B*);
void singleMissionsEntry(R&, B*);
bool singleMissionsKeyGuard(R&, B*, int);
void chooseChapter(R&, B*);
void chooseMission(R&, B*);
void briefingEntry(R&, B*);
void briefingBack(R&, B*);
void briefingNext(R&, B*);
void briefingPoll(R&, B*);
bool briefingQuitGuard(R&, B*, int);
void briefingQuit(R&, B*);
void optionsEntry(R&, B*);
void optionsAdvanced(R&, B*);
// Option values act at once, so undoing them depends on the saved fields, which have to be filled
// on entry before any value changes. The advanced menu works on a copy instead.
void optionsCancel(R&, B*);
bool optionsValueGuard(R&, B*, int);
void optionsDefaults(R&, B*);
void optionsOk(R&, B*);
void advOptionsEntry(R&, B*);
void advOptionsCancel(R&, B*);
bool advOptionsToggle(R&, B*, int);
void advOptionsOk(R&, B*);
void advOptionsRecommend(R&, B*);

// --- the editor's file dialogs
void actorBrowserEntry(R&, B*);
void actorBrowserExit(R&, B*);
bool unitBrowserInput(R&, B*, int);
void saveAsEntry(R&, B*);
// The record outlives the dialog, and its counted pointers saveAsText and saveAsFrame keep the
// windows alive until they are cleared.
void saveAsExit(R&, B*);
bool saveAsKeyInput(R&, B*, int);
void editorMessageEntry(R&, B*);
bool messageInput(R&, B*, int);
void closeMessageWindow(R&, B*);
void puzzleBrowserEntry(R&, B*);
void puzzleBrowserExit(R&, B*);
bool spaceChooserKey(R&, B*, int);
bool puzzleChosen(R&, B*, int);
const char* chooseEditorFile(R&, B*);

}  // namespace gameflow
