// The menu cycle and the main, yes/no, abort, reward and fade-exit menus.
//
// Every menu state builds its group once (the entry that finds menuBuildPending), its
// commands only choose wantedBranch, and every poll leaves it for MenuChoice, which keeps
// the menu, or closes the group and then branches to the chosen menu or exit.
#include <cfloat>
#include <cstring>
#include <new>
#include <string>

#include "data/DataFile.h"
#include "flow/CameraStations.h"
#include "flow/SharedOps.h"
#include "flow/GameFlow.h"
#include "flow/GameFlowNodes.h"
#include "flow/InputMachine.h"
#include "flow/Menus.h"
#include "flow/Music.h"
#include "flow/Progress.h"
#include "flow/SpaceLoading.h"
#include "flow/Tools.h"
#include "flow/Voice.h"
#include "interface/ControlPanel.h"
#include "interface/PanelButtons.h"
#include "ni/NiA3dSound.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "stagecore/Localize.h"
#include "training/Training.h"

namespace gameflow {

namespace {

// The reward menu's automatic commands and the wait before its voice line, seconds after
// the menu was built.
constexpr float kRewardContinueTime = 5.0f;
constexpr float kRewardReplayTime = 15.0f;
constexpr float kRewardVoiceDelay = 1.0f;
// The music while the reward menu shows: the mission's build track.
constexpr int kBuildMusicSlot = 3;

// The yes/no menu's questions by yesNoPurpose.
const char* const kYesNoPrompts[] = {"EXIT PROMPT", "QUIT ADVENTURE PROMPT", "ERASE PROMPT"};
constexpr int kYesNoPurposes = sizeof kYesNoPrompts / sizeof kYesNoPrompts[0];

float now() { return KxDirector::instance()->clock; }

bool inHeadquarters() { return currentSpace && currentSpace->IsOption("HQ"); }

// A group on show that neither comes in nor goes out.
void enableButton(const char* name) {
    if (KxUIButton* button = KxUIManager::GetButton(name)) button->Enable();
}

void leaveVia(R& r, const char* target) {
    portalRecord.targetSpace = target;
    portalRecord.portalExitPending = false;
    r.wantedBranch = "ExitViaPortal";
}

// The mission menu names the space by its localised name, or by the space's own name.
void labelMission() {
    const std::string nameKey = currentSpaceName + " name";
    if (Localize::GetText(nameKey.c_str()).empty())
        SetOptionLabel("MenuMissionName", currentSpaceName.c_str(), false);
    else
        SetOptionLabel("MenuMissionName", nameKey.c_str(), true);
    const std::string goalKey = currentSpaceName + " goal";
    SetOptionLabel("MenuMissionGoal", goalKey.c_str(), true);
}

// The portal's delay after Continue: the level's, else the installation's, else none.
float portalDelay() {
    float delay = 0.0f;
    std::string text;
    if (currentSpace && currentSpace->GetOptionValue("PortalExitDelay", text)) {
        if (!kxdata::ReadFloat(text, delay)) delay = 0.0f;
        return delay;
    }
    KxInfo::Get(ConfigState, "PortalExitDelay", delay);
    return delay;
}

}  // namespace

// ---------------------------------------------------------------- the composite and its ports

void menusEntry(R& r, B*) {
    if (selectionManager) selectionManager->clear();
    r.menuClosing = false;
    r.doorCamOnExit = false;
    r.goStopOnExit = false;
    KxUIManager::EnableCursor("Cursor_Arrow");
}
void menusExit(R&, B*) { sequenceActive = false; }

void openMenuPort(R& r, B*) { r.menuBuildPending = true; }
void openYesNoPort(R& r, B*) {
    r.menuBuildPending = true;
    r.yesNoPurpose = 0;
}

void exitToLoadingPort(R& r, B*) {
    if (!r.doorCamOnExit) return;
    const int door = findCameraBaseByAttribute("DOOR_CAM");
    if (door >= 0) selectCamera(door, 0.0f, true);
}

void exitToPlayPort(R& r, B* b) {
    if (r.goStopOnExit && puzzleRunning) sendToSelf(b, 50000);
    if (r.replayMode && currentSpace) {
        currentSpace->elapsedTime = 0.0f;
        currentSpace->holdFlag = false;
    }
    showPanelButtons();
}

// ---------------------------------------------------------------- the cycle

const char* chooseMenu(R& r, B* b) {
    if (!r.wantedBranch) {
        if (controlPanel) controlPanel->animateMenu();
        return r.currentMenu;
    }
    if (!r.menuClosing) {
        r.menuClosing = true;
        playUiSound("MenuDisappearSound");
    }
    if (controlPanel && !controlPanel->closeMenu()) {
        controlPanel->animateMenu();
        return r.currentMenu;
    }
    if (r.currentMenu && std::strcmp(r.currentMenu, "MainMenu") == 0) trainingNotice(b, 60003);
    r.menuClosing = false;
    r.menuBuildPending = true;
    return r.wantedBranch;
}

// Keys walk through the group's buttons first; only Escape takes the transition.
bool menuKeyGuard(R&, B* b, int code) {
    if (code != 1) return true;
    const int key = keyOf(b);
    if (controlPanel) controlPanel->handleMenuKey(b->getActor(), key);
    return key == boundKey(KEY_ESCAPE);
}

// A voice from before the menu plays to its end, unless a command has chosen where to go.
void menuVoiceRelease(R& r, B*) {
    if (!r.wantedBranch && isVoicePlaying()) return;
    stopVoice();
}

void goToHeadquarters(R& r, B*) { leaveVia(r, "MM"); }
void restartMission(R& r, B*) { leaveVia(r, currentSpaceName.c_str()); }

// The adventure goes on where the training would have led; without one, back to the
// headquarters.
void skipTraining(R& r, B*) {
    const int slot = getCurrentSlot();
    if (slot < 0) {
        portalRecord.targetSpace = "MM";
    } else {
        switch (getTrainingNumber()) {
        case 1: portalRecord.targetSpace = DefaultMissionCode(); break;
        case 2: portalRecord.targetSpace = "M2100"; break;
        case 3: portalRecord.targetSpace = "M3010"; break;
        case 4: portalRecord.targetSpace = "M3060"; break;
        default: break;
        }
        WriteProgressSlot(slot, portalRecord.targetSpace);
    }
    portalRecord.portalExitPending = false;
    r.wantedBranch = "ExitViaPortal";
}

// ---------------------------------------------------------------- the abort menu

void abortMenuEntry(R& r, B*) {
    if (!beginMenuBuild(r, "AbortMenu")) return;
    labelButton("MenuAbortTitle");
    labelButton("MenuAbortTryAgainButton");
    labelButton("MenuAbortReturnHQButton");
    showBuiltMenu("MenuAbortGroup");
}

// Out through the fade; the Go/Stop on the way stops the run and the play state puts the
// camera back.
void abortTryAgain(R& r, B*) {
    r.goStopOnExit = true;
    r.cameraRestorePending = true;
    r.wantedBranch = "FadeAndExitMenus";
}

// ---------------------------------------------------------------- the main menu

void mainMenuEntry(R& r, B*) {
    if (!beginMenuBuild(r, "MainMenu")) return;
    r.hqVoiceDone = false;
    r.hqVoiceStarted = false;
    labelButton("MenuContButton");
    labelButton("MenuQuitAdvButton");
    labelButton("MenuOptionsButton");
    labelButton("MenuExitButton");
    const bool hq = inHeadquarters();
    if (editorMode) {
        SetOptionLabel("MenuPuzEditTitle", "Puzzle Editor Menu", false);
        SetOptionLabel("MenuRestartMissionButton", "Reload Current Space", false);
        r.mainMenuGroup = "MenuPuzEditGroup";
    } else if (hq) {
        labelButton("MenuAdventureButton");
        labelButton("MenuBriefingButton");
        labelButton("MenuTrainingButton");
        labelButton("MenuSingleMissionsButton");
        r.mainMenuGroup = "MenuHQGroup";
    } else if (isTrainingActive()) {
        labelButton("MenuRestartMissionButton");
        labelButton("MenuSkipTutButton");
        r.mainMenuGroup = "MenuTrainingGroup";
    } else {
        labelButton("MenuRestartMissionButton");
        labelMission();
        r.mainMenuGroup = "MenuMissionGroup";
    }
    const bool atHeadquarters = !editorMode && hq;
    if (atHeadquarters && !r.hqVoicePlayed) {
        r.hqVoicePending = true;
        r.hqVoicePlayed = true;
    } else {
        r.hqVoicePending = false;
    }
    showBuiltMenu(r.mainMenuGroup);
    if (!atHeadquarters) {
        enableButton("Menu");
        if (controlPanel) controlPanel->setMenuLight(2);
    }
    r.menuOpenedNoticeSent = false;
}

void mainMenuContinue(R& r, B*) { r.wantedBranch = "ExitFromMenus"; }

void mainMenuEscape(R& r, B*) {
    if (inHeadquarters()) {
        r.yesNoPurpose = 0;
        r.wantedBranch = "YesNoMenu";
    } else {
        r.wantedBranch = "ExitFromMenus";
    }
}

void mainMenuExit(R& r, B*) {
    r.yesNoPurpose = 0;
    r.wantedBranch = "YesNoMenu";
}

// The training hears once that the menu is up; the headquarters greeting starts once the
// group has come in and stops as soon as a command chooses where to go.
void mainMenuPoll(R& r, B* b) {
    if (isTrainingActive() && panelIdle() && !r.menuOpenedNoticeSent) {
        sendToSelf(b, 60002);
        r.menuOpenedNoticeSent = true;
        return;
    }
    if (!r.hqVoicePending) return;
    if (r.wantedBranch || r.hqVoiceDone) {
        stopVoice();
        r.hqVoicePending = false;
    } else if (r.hqVoiceStarted) {
        if (!isVoicePlaying()) r.hqVoiceDone = true;
    } else if (panelIdle()) {
        playVoice("MM", "R4401");
        r.hqVoiceStarted = true;
    }
}

void mainMenuSingleMissions(R& r, B*) {
    r.missionChapter = 1;
    r.showAllMissions = false;
    r.wantedBranch = "SingleMissionsMenu";
}

// The main menu's buttons for the options and the adventures open those menus.
void mainMenuOptions(R& r, B*) { r.wantedBranch = "OptionsMenu"; }
void mainMenuAdventure(R& r, B*) { r.wantedBranch = "AdventureMenu"; }

// ---------------------------------------------------------------- the yes/no menu

void yesNoEntry(R& r, B*) {
    if (!beginMenuBuild(r, "YesNoMenu")) return;
    modalDialogOpen = true;
    if (r.yesNoPurpose >= 0 && r.yesNoPurpose < kYesNoPurposes)
        SetOptionLabel("MenuRUSureTitle", kYesNoPrompts[r.yesNoPurpose], true);
    SetOptionLabel("MenuYesButton", "YES", true);
    SetOptionLabel("MenuNoButton", "NO", true);
    showBuiltMenu("MenuRUSureGroup");
}

// Every key but Y answers no.
void yesNoKey(R&, B* b) { sendToSelf(b, keyOf(b) == boundKey(KEY_Y) ? 50029 : 50030); }

void yesNoNo(R& r, B*) {
    switch (r.yesNoPurpose) {
    case 0: r.wantedBranch = inHeadquarters() && !editorMode ? "MainMenu" : "ExitFromMenus"; break;
    case 1: r.wantedBranch = "ExitFromMenus"; break;
    case 2: r.wantedBranch = "AdventureMenu"; break;
    default: break;
    }
}

void yesNoPoll(R& r, B*) {
    if (r.wantedBranch) modalDialogOpen = false;
}

void yesNoYes(R& r, B* b) {
    switch (r.yesNoPurpose) {
    case 0: r.wantedBranch = "ExitGame"; break;
    case 1: goToHeadquarters(r, b); break;
    case 2:
        ClearProgressSlot(r.adventureCard);
        r.wantedBranch = "AdventureMenu";
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- the reward menu

void rewardEntry(R& r, B*) {
    if (!beginMenuBuild(r, "RewardMenu")) return;
    r.rewardStartTime = now();
    r.rewardReplayTime = kRewardReplayTime;
    r.rewardContinueTime = kRewardContinueTime;
    r.rewardVoiceDelay = kRewardVoiceDelay;
    if (r.replayMode) {
        SetOptionLabel("MenuRewardTitle", "MenuRewardStopTitle", true);
        SetOptionLabel("MenuRewardInstantReplayButton", "MenuRewardContinueReplayButton", true);
    } else {
        labelButton("MenuRewardTitle");
        labelButton("MenuRewardInstantReplayButton");
    }
    const char* group = nullptr;
    if (getCurrentSlot() < 0) {
        labelButton("MenuRewardSelectMissionButton");
        labelButton("MenuRewardReturnHQButton");
        group = "MenuRewardSingleMissionsGroup";
    } else {
        labelButton("MenuRewardContinueButton");
        labelButton("MenuRewardReturnHQButton");
        group = "MenuRewardAdventureGroup";
    }
    showBuiltMenu(group);
    if (r.replayMode) {
        enableButton("GoStop");
        if (controlPanel) controlPanel->setGoStopLight(1);
    }
    r.rewardNoticeSent = false;
}

// On through the exit portal; the space hears it first. After a solved run the door camera
// takes over and the portal may wait; after a replay no portal is pending.
void rewardContinue(R& r, B*) {
    if (r.wantedBranch) return;
    FindPortalDoor(currentSpace);
    if (currentSpace)
        if (KxEvent* e = new (std::nothrow) KxEvent(93)) currentSpace->SendEvent(e);
    if (!r.replayMode) {
        r.portalExitDelay = portalDelay();
        r.doorCamOnExit = true;
    } else {
        portalRecord.portalExitPending = false;
    }
    r.wantedBranch = "ExitViaPortal";
}

void rewardKey(R&, B* b) { sendToSelf(b, getCurrentSlot() < 0 ? 50034 : 50032); }

// Go/Stop counts only while a replay is stopped in the menu.
bool rewardReplayGuard(R& r, B*, int code) { return code != 50000 || r.replayMode; }

// A stopped replay simply goes on; otherwise the menus fade out, the Go/Stop on the way
// stops the run and the play state starts it again as a replay.
void rewardReplay(R& r, B*) {
    if (r.replayMode) {
        r.wantedBranch = "ExitFromMenus";
        return;
    }
    r.goStopOnExit = true;
    r.replayRequested = true;
    r.wantedBranch = "FadeAndExitMenus";
}

void rewardPoll(R& r, B* b) {
    if (isTrainingActive() && panelIdle() && !r.rewardNoticeSent) {
        sendToSelf(b, 60022);
        r.rewardNoticeSent = true;
    }
    if (r.wantedBranch || r.replayMode) {
        stopVoice();
        return;
    }
    if (!isMusicPlaying()) playMusic(kBuildMusicSlot, 0);
    if (isTrainingActive()) return;
    const float elapsed = now() - r.rewardStartTime;
    if (elapsed > r.rewardVoiceDelay) {
        playVoice("Reward", "R4401");
        r.rewardVoiceDelay = FLT_MAX;
    } else if (!isVoicePlaying()) {
        stopVoice();
    }
    // The command's action chooses a branch, so each is sent once.
    if (autoPlayMode) {
        if (elapsed > r.rewardContinueTime) sendToSelf(b, 50032);
    } else if (elapsed > r.rewardReplayTime) {
        sendToSelf(b, 50033);
    }
}

void rewardSelectMission(R& r, B* b) {
    goToHeadquarters(r, b);
    r.selectMissionOnLoad = true;
}

// ---------------------------------------------------------------- the fade out of the menus

void menuFadeExitEntry(R& r, B*) {
    if (controlPanel) controlPanel->fadeOut();
    r.fadeInPending = true;
}
bool menuFadeDone(R&, B*, int) { return !controlPanel || controlPanel->isFadeDone(); }

}  // namespace gameflow
