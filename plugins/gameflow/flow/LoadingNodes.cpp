// Puzzle loading and the goal sequence.
#include <cstdlib>
#include <new>

#include "flow/CameraStations.h"
#include "flow/GameFlow.h"
#include "flow/GameFlowNodes.h"
#include "flow/Music.h"
#include "flow/Progress.h"
#include "flow/SpaceLoading.h"
#include "flow/Voice.h"
#include "interface/ControlPanel.h"
#include "interface/PanelButtons.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "training/Training.h"

namespace gameflow {

namespace {

constexpr EventEnum kTrainingAbort = 60029;
constexpr int kThemeSlot = 0, kRewardSlot = 1, kTransitionSlot = 5;
// The villain's line follows its camera by this much.
constexpr float kRantDelay = 2.0f;
// The wait before the fade-out: after the camera's flight to a portal door, or without one.
constexpr float kFadeAfterDoor = 1.0f, kFadeWithoutDoor = 0.2f;

float now() { return KxDirector::instance()->clock; }

int episodeOf(const std::string& name) {
    int episode = 0, number = 0;
    return ParseMissionCode(name, episode, number) ? episode : 0;
}

// The portal phase: after the exit delay the music turns and the camera flies to the door.
void leaveOldSpace(R& r) {
    r.nextEpisode > 0 ? playMusic(kTransitionSlot, r.nextEpisode) : playMusic(kThemeSlot);
    KxDirector* d = KxDirector::instance();
    if (portalRecord.portalExitPending) {
        r.loadFadeTime = kFadeAfterDoor;
        const NiMatrix3 rotation = portalRecord.startRotation ? d->StartRotation : portalRecord.doorRotation * d->StartRotation;
        d->SetupAlign(portalRecord.doorPosition, rotation, fadeOutDuration() + r.loadFadeTime);
    } else {
        r.loadFadeTime = kFadeWithoutDoor;
    }
    r.portalExitWait = false;
    r.loadStateTime = now();
}

// The stages behind the fade: the loading screen and its line, two frames, the fade-in,
// the layout read. True when the state is to be left (the layout could not be read).
bool stepLoadStage(R& r) {
    switch (r.loadStage) {
    case 0:
        if (controlPanel && !controlPanel->isFadeDone()) return false;
        r.loadStage = 1;
        ShowLoadingScreen(portalRecord.targetSpace, "");
        if (getCurrentSlot() >= 0 && r.nextEpisode > r.currentEpisode) playVoice(portalRecord.targetSpace + "load", "");
        return false;
    case 1:
    case 2:
        ++r.loadStage;
        return false;
    case 3:
        r.loadStage = 4;
        if (controlPanel) controlPanel->fadeIn();
        return false;
    case 4:
        r.loadStage = 5;
        if (!ReadSpacePuzInfo(portalRecord.targetSpace)) return true;
        r.spaceLoadPending = true;
        return false;
    default:
        return false;
    }
}

// A time of the goal sequence: the level's option (read as far as it reads as a number),
// else the installation's key, else the default.
float sequenceTime(const char* name, float fallback) {
    std::string text;
    if (currentSpace && currentSpace->GetOptionValue(name, text)) return std::strtof(text.c_str(), nullptr);
    float configured = fallback;
    KxInfo::Get(ConfigState, name, configured);
    return configured;
}

bool hasLevelOption(const char* name) { return currentSpace && currentSpace->IsOption(name); }

// The reward camera: the station made for it, else the camera's own reward manoeuvre.
void startRewardCamera() {
    KxDirector* d = KxDirector::instance();
    if (findCameraBaseByAttribute("REWARD_CAM") >= 0) {
        KxIcam::CleanUp();
        d->smartCamFollow = true;
        KxIcam::DefaultCam = "REWARD_CAM";
    } else {
        d->smartCamFollow = true;
        KxIcam::ChangeManeuver(KxIcam::REWARD_CAM);
    }
}

}  // namespace

void puzzleLoadingEntry(R& r, B* b) {
    r.portalExitWait = true;
    r.spaceLoadPending = false;
    r.spaceLoaded = false;
    r.loadStage = 0;
    r.loadStateTime = now();
    if (isTrainingActive()) {
        if (KxEvent* e = new (std::nothrow) KxEvent(kTrainingAbort)) KxEventManager::SendEvent(b->getActor(), e);
        stopVoice();
        setVoiceAudible(false);
        sequenceActive = false;
    }
    r.currentEpisode = episodeOf(currentSpaceName);
    r.nextEpisode = episodeOf(portalRecord.targetSpace);
    hidePanelButtons();
    KxUIManager::RemoveCursor();
    if (selectionManager) selectionManager->clear();
}

bool stagedLoadGuard(R& r, B*, int) {
    if (r.portalExitWait) {
        if (now() - r.loadStateTime >= r.portalExitDelay) leaveOldSpace(r);
        return false;
    }
    if (r.loadStateTime > 0.0f) {
        if (now() - r.loadStateTime >= r.loadFadeTime) {
            r.loadStateTime = 0.0f;
            if (controlPanel) controlPanel->fadeOut();
        }
        return false;
    }
    if (r.spaceLoadPending && LoadSpace()) {
        r.spaceLoadPending = false;
        r.spaceLoaded = true;
    }
    if (r.spaceLoaded) {
        if (isVoicePlaying()) return false;
        stopVoice();
        return true;
    }
    if (!KxDirector::instance()->frameRendered) return false;
    return stepLoadStage(r);
}

void puzzleLoadingExit(R& r, B*) {
    if (r.spaceLoaded) LoadSpaceMisc();
    stopVoice();
    CloseLoadingScreen();
    KxUIManager::EnableCursor("Cursor_Arrow");
    if (controlPanel) controlPanel->show();
    if (KxUIButton* smartCam = KxUIManager::GetButton("SmartCam")) smartCam->Enable();
    showPanelButtons();
}

void startGoalSequence(R& r, B*) {
    r.goalAnimTime = sequenceTime("GoalAnimTime", 5.0f);
    r.rewardAnimTime = sequenceTime("RewardAnimTime", 3.0f);
    r.goalCamIndex = hasLevelOption("MurkRant") ? findCameraBaseByAttribute("MURK_CAM") : -1;
    sequenceActive = true;
    hidePanelButtons();
    KxUIManager::RemoveCursor();
    playMusic(kRewardSlot);
    r.goalPhase = 1;
    r.goalPhaseStart = now();
}

// The hold, the villain's rant when the space has one, the reward camera; true once all
// have run. Every change of phase waits for the next poll.
bool stepGoalSequence(R& r, B*, int) {
    const float elapsed = now() - r.goalPhaseStart;
    switch (r.goalPhase) {
    case 1:
        if (elapsed < r.goalAnimTime) return false;
        if (r.goalCamIndex < 0) {
            r.goalPhase = 3;
            return false;
        }
        KxDirector::instance()->smartCamFollow = false;
        selectCamera(r.goalCamIndex, 1.0f, true);
        r.goalPhaseStart = now();
        r.goalPhase = 2;
        return false;
    case 2:
        if (elapsed < kRantDelay) return false;
        playVoice(currentSpaceName + "murk2", "H2001");
        r.goalPhase = 3;
        return false;
    case 3:
        if (isVoicePlaying()) return false;
        stopVoice();
        if (isTrainingActive() || hasLevelOption("EndGame")) return true;
        startRewardCamera();
        r.goalPhaseStart = now();
        r.goalPhase = 4;
        return false;
    case 4:
        if (elapsed < r.rewardAnimTime) return false;
        KxIcam::CleanUp();
        KxDirector::instance()->smartCamFollow = false;
        r.goalPhase = 5;
        return false;
    default:
        return true;
    }
}

}  // namespace gameflow
