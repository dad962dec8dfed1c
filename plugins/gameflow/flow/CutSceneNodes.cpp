// The cut-scenes and transitional states between play, menus and loading: the abort cut after
// a crew member is lost, the hint and actor-info displays, the credits, the villain's outro and
// intro, the loading screen of a mission, the game's exit, the camera-station move and the
// unit rotation. Each runs on the poll and the director's clock.
#include <cmath>
#include <new>
#include <string>

#include "EventCodes.h"
#include "flow/CameraStations.h"
#include "flow/GameFlow.h"
#include "flow/GameFlowNodes.h"
#include "flow/InputMachine.h"
#include "flow/Music.h"
#include "flow/Progress.h"
#include "flow/SharedOps.h"
#include "flow/SpaceLoading.h"
#include "flow/Tools.h"
#include "flow/Voice.h"
#include "interface/ControlPanel.h"
#include "interface/CreditsPage.h"
#include "interface/PanelButtons.h"
#include "ni/NiColor.h"
#include "ni/NiMatrix3.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSound.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "stagecore/Localize.h"
#include "training/Training.h"

namespace gameflow {

namespace {

constexpr int kThemeMusic = 0, kVillainMusic = 2, kBuildMusic = 3;
constexpr const char* kVillain = "H2001";
constexpr const char* kRobotGuide = "R4401";
constexpr const char* kVillainStation = "MURK_CAM";
constexpr const char* kGuideStation = "TINKER_CAM";
// The key that never skips a sequence besides the Shift binding (the F6 virtual key).
constexpr int kKeyF6 = 0x75;

// The abort cut: the wait before the villain's station, and after his line starts.
constexpr float kAbortFirstWait = 3.0f, kAbortLineWait = 1.0f;
constexpr int kAbortLines = 4;
// The credits: the first shot (and the wait before the outro line), the following shots, the
// first page's delay after the line and each later page.
constexpr float kCreditsFirstShot = 5.0f, kCreditsShot = 10.5f;
constexpr float kCreditsFirstPage = 5.0f, kCreditsPage = 10.0f;
constexpr float kCreditsCameraMove = 1.0f;
// The first two credits shots are not repeated when the stations run out.
constexpr int kCreditsRepeatFrom = 2;
// The villain's outro: before his line, and before the robot guide's.
constexpr float kOutroLineDelay = 0.5f, kOutroGuideDelay = 1.0f;
// The loading screen changes its camera this often; the villain intro waits this long.
constexpr float kLoadScreenShot = 3.0f, kIntroWait = 2.0f, kIntroCameraMove = 1.0f;
// Every message window is 0.8 of the screen wide at most.
constexpr float kMessageWidth = 0.8f;
// The game's exit fades out over this.
constexpr float kExitFade = 2.0f;
// A station step of the camera move, and the repeat while a mouse button is held.
constexpr float kStationStepSeconds = 0.5f, kStationRepeat = 0.25f;
// The rotation: a step's degrees, the repeat of a held key, and the heading change that
// moves a unit off its solution pose (radians).
constexpr float kRotateStepDefault = 90.0f, kRotateRepeat = 0.25f, kHeadingTolerance = 0.01f;

float now() { return KxDirector::instance()->clock; }

// F6 and the Shift binding never skip the credits or the loading screen.
bool isQuietKey(int key) { return key == kKeyF6 || key == boundKey(KEY_SHIFT); }

bool mouseButtonHeld() { return leftButtonHeld || rightButtonHeld; }

void nextSpace(const char* name) {
    portalRecord.targetSpace = name;
    portalRecord.portalExitPending = false;
}

std::string localised(const std::string& key) { return Localize::GetText(key.c_str()); }

bool selectionOverlaps() {
    KxActor* blocker = nullptr;
    return overlapCheck && selectionManager && !selectionManager->isPlacementFree(&blocker);
}

// The difference of two headings, wrapped into [-pi, pi].
float headingChange(float from, float to) {
    float d = to - from;
    while (d > NI_PI) d -= 2.0f * NI_PI;
    while (d < -NI_PI) d += 2.0f * NI_PI;
    return d;
}

}  // namespace

// ---------------------------------------------------------------- the abort cut

// The villain's theme plays at once; after 3 seconds his station takes over, his line starts
// at once after that, and the abort menu opens a second after the line began.
void abortCutEntry(R& r, B*) {
    sequenceActive = true;
    r.abortCamIndex = findCameraBaseByAttribute(kVillainStation);
    r.abortLineSpoken = false;
    r.abortWait = kAbortFirstWait;
    r.abortStart = now();
    KxIcam::ChangeManeuver(KxIcam::ABORT_CAM);
    playMusic(kVillainMusic);
    hidePanelButtons();
    KxUIManager::RemoveCursor();
}

bool abortWait(R& r, B*, int) {
    if (now() - r.abortStart < r.abortWait) return false;
    if (r.abortLineSpoken) return true;
    if (r.abortCamIndex >= 0) {
        KxIcam::CleanUp();
        KxIcam::DefaultCam = kVillainStation;
        r.abortCamIndex = -1;
        return false;
    }
    playVoice("abort" + std::to_string(RandomInRange(1, kAbortLines)), kVillain);
    r.abortLineSpoken = true;
    r.abortWait = kAbortLineWait;
    r.abortStart = now();
    return false;
}

// ---------------------------------------------------------------- the hint and the actor info

void hintEntry(R& r, B*) { r.hint.show(); }

// Only a hint that moved the unit counts against the space's hints.
void hintExit(R& r, B*) {
    if (r.hint.finish()) --hintsLeft;
    r.reopenUnitMenu = false;
    r.menuUnit = nullptr;
}

bool hintUpdate(R& r, B*, int) { return r.hint.update(); }
bool hintDone(R& r, B*, int) { return r.hint.isDone(); }

void actorInfoEntry(R&, B*) {
    showActorInfo(true, !editorMode);
    smartCamToggle(true, false);
    KxUIManager::EnableCursor("Cursor_Arrow");
}

// A locked actor's info goes with the display; an unlocked unit's menu opens again on release.
void actorInfoExit(R& r, B*) {
    smartCamToggle(false, false);
    if (isActorLocked(selectedActor)) {
        r.reopenUnitMenu = false;
        r.menuUnit = nullptr;
        hideActorInfo();
        playUiSound("InfoHideSound");
    } else {
        r.reopenUnitMenu = true;
    }
}

// The info line that has ended is released; nothing is sent.
void voiceCheck(R&, B*) {
    if (!isVoicePlaying()) stopVoice();
}

void blockMouseDrag(R& r, B*) { r.mouseDragBlocked = true; }

// ---------------------------------------------------------------- the credits

void creditsEntry(R& r, B*) {
    r.creditsVoiceStart = now();
    r.creditsPage = 1;
    hidePanelButtons();
    KxUIManager::RemoveCursor();
    if (controlPanel) controlPanel->showInfoText(localised("Credits name"));
    if (selectionManager) selectionManager->clear();
    r.creditsCameraStart = 0.0f;
    r.creditsPageStart = 0.0f;
    r.creditsCameraHold = kCreditsFirstShot;
    r.creditsPageTime = kCreditsFirstPage;
    r.creditsCameraIndex = 0;
    r.creditsCameraCount = KxDirector::instance()->GetNumCameraBases();
    selectCamera(0, 0.0f, true);
    r.creditsOutroDone = false;
    r.creditsVoiceWait = 1.0f;
}

void creditsExit(R&, B*) {
    stopVoice();
    ReleaseCreditsPage();
    if (controlPanel) controlPanel->hideInfoText();
    showPanelButtons();
    KxUIManager::EnableCursor("Cursor_Arrow");
}

namespace {

// The next shot: after the last station the shots run again from the third (or the first
// when there are only two).
void nextCreditsShot(R& r) {
    ++r.creditsCameraIndex;
    r.creditsCameraStart = now();
    r.creditsCameraHold = kCreditsShot;
    if (r.creditsCameraIndex >= r.creditsCameraCount)
        r.creditsCameraIndex = r.creditsCameraCount > kCreditsRepeatFrom ? kCreditsRepeatFrom : 0;
    selectCamera(r.creditsCameraIndex, kCreditsCameraMove, true);
}

// The pages after the outro line: the old page closes before the next is built; a skip or
// a missing page ends the credits once the old page is gone.
bool stepCreditsPages(R& r) {
    const float t = now();
    if (t - r.creditsPageStart > r.creditsPageTime && (!controlPanel || controlPanel->closeMenu())) {
        if (r.creditsPageTime == 0.0f) return true;
        r.creditsPageStart = t;
        r.creditsPageTime = kCreditsPage;
        if (!BuildCreditsPage(r.creditsPage)) return true;
        ++r.creditsPage;
        return false;
    }
    if (controlPanel) controlPanel->animateMenu();
    return false;
}

}  // namespace

// A key (but F6 and Shift) or a button press skips; the poll runs the shots, the robot
// guide's line and the pages.
bool creditsGuard(R& r, B* b, int code) {
    if (code != kx::EV_TICK) {
        if (code != kx::EV_KEY_DOWN || !isQuietKey(keyOf(b))) r.creditsPageTime = 0.0f;
        return false;
    }
    const float t = now();
    if (r.creditsVoiceWait != 0.0f) {
        if (t - r.creditsVoiceStart > r.creditsCameraHold) {
            r.creditsVoiceWait = 0.0f;
            ++r.creditsCameraIndex;
            selectCamera(r.creditsCameraIndex, kCreditsCameraMove, true);
            playVoice("MMOutro1", kRobotGuide);
        }
        return false;
    }
    // A skip during the line ends the credits at once.
    if (isVoicePlaying()) return r.creditsPageTime == 0.0f;
    if (!r.creditsOutroDone) {
        r.creditsOutroDone = true;
        stopVoice();
        if (currentSpace)
            if (KxEvent* e = new (std::nothrow) KxEvent(kx::EV_GOAL)) currentSpace->SendEvent(e);
        r.creditsCameraStart = t;
        r.creditsPageStart = t;
        return false;
    }
    if (t - r.creditsCameraStart > r.creditsCameraHold) nextCreditsShot(r);
    return stepCreditsPages(r);
}

void nextSpaceMM(R&, B*) { nextSpace("MM"); }

// ---------------------------------------------------------------- the villain's outro

void outroEntry(R& r, B*) {
    sequenceActive = true;
    r.outroPhase = 1;
    r.outroTime = now();
}

// The villain's line, a pause, the robot guide's line from his station (when the space has
// one) over the theme; every change of phase waits for the next poll.
bool outroGuard(R& r, B*, int) {
    const float elapsed = now() - r.outroTime;
    KxDirector* d = KxDirector::instance();
    switch (r.outroPhase) {
    case 1:
        if (elapsed < kOutroLineDelay) return false;
        playVoice(currentSpaceName + "murk3", kVillain);
        r.outroPhase = 2;
        return false;
    case 2:
        if (isVoicePlaying()) return false;
        stopVoice();
        r.outroTime = now();
        r.outroPhase = 3;
        return false;
    case 3:
        if (elapsed < kOutroGuideDelay) return false;
        if (findCameraBaseByAttribute(kGuideStation) >= 0) {
            KxIcam::CleanUp();
            d->smartCamFollow = true;
            KxIcam::DefaultCam = kGuideStation;
            playVoice(currentSpaceName + "outro", kRobotGuide);
            playMusic(kThemeMusic);
        }
        r.outroTime = now();
        r.outroPhase = 4;
        return false;
    case 4:
        if (isVoicePlaying()) return false;
        stopVoice();
        KxIcam::CleanUp();
        d->smartCamFollow = false;
        r.outroPhase = 5;
        return false;
    default:
        return true;
    }
}

void nextSpaceCredits(R&, B*) { nextSpace("Credits"); }

// ---------------------------------------------------------------- the loading screen

// The mission's name and goal over its stations while the robot guide reads it.
void loadingScreenEntry(R& r, B*) {
    r.loadScreenStart = now();
    hidePanelButtons();
    KxUIManager::RemoveCursor();
    std::string name = localised(currentSpaceName + " name");
    if (name.empty()) name = currentSpaceName;
    const std::string text = std::string(KxUIManager::GetTextStyle("LoadPrefix")) + localised("Loading Prefix") +
                             KxUIManager::GetTextStyle("LoadName") + name;
    if (messageWindow) messageWindow->show(kMessageWidth, text.c_str());
    if (controlPanel) controlPanel->showInfoText(localised(currentSpaceName + " goal"));
    if (selectionManager) selectionManager->clear();
    r.loadScreenCameraTime = r.loadScreenStart;
    selectCamera(kCameraFirst, 0.0f, true);
    playVoice(currentSpaceName, kRobotGuide);
}

void loadingScreenExit(R&, B*) {
    stopVoice();
    if (controlPanel) controlPanel->hideInfoText();
    if (messageWindow) messageWindow->close();
    showPanelButtons();
    KxUIManager::EnableCursor("Cursor_Arrow");
}

// Any key but F6 and Shift, or a button press, leaves at once; by itself the screen ends
// only in auto-play, once the line has ended.
bool loadingScreenGuard(R& r, B* b, int code) {
    if (code == kx::EV_KEY_DOWN) return !isQuietKey(keyOf(b));
    if (code != kx::EV_TICK) return true;
    if (now() - r.loadScreenCameraTime > kLoadScreenShot) {
        r.loadScreenCameraTime = now();
        selectCamera(kCameraNext, 1.0f, true);
    }
    if (isVoicePlaying()) return false;
    stopVoice();
    return autoPlayMode;
}

// ---------------------------------------------------------------- the villain's intro

void introEntry(R& r, B*) {
    r.introCamIndex = findCameraBaseByAttribute(kVillainStation);
    if (r.introCamIndex < 0) return;
    r.introStart = now();
    r.introWait = kIntroWait;
    selectCamera(r.introCamIndex, kIntroCameraMove, true);
    playMusic(kVillainMusic);
}

// Escape or a button press leaves; otherwise the villain speaks from his station after the
// wait and play begins when he is done. A space without his station skips him.
bool introGuard(R& r, B* b, int code) {
    if (code == kx::EV_KEY_DOWN) return keyOf(b) == boundKey(KEY_ESCAPE);
    if (code != kx::EV_TICK) return true;
    if (r.introCamIndex < 0) return true;
    if (r.introStart > 0.0f) {
        if (now() - r.introStart < r.introWait) return false;
        r.introStart = 0.0f;
        playVoice(currentSpaceName + "murk1", kVillain);
        return false;
    }
    return !isVoicePlaying();
}

void introExit(R&, B* b) {
    selectCamera(kCameraFirst, 1.0f, true);
    stopVoice();
    // The villain sits down; a space without him hears nothing.
    if (KxActor* villain = currentSpace ? currentSpace->GetActor(kVillain, "") : nullptr)
        if (KxEvent* e = new (std::nothrow) KxLogicalEvent(nullptr, false, kx::EV_SWITCH))
            KxEventManager::SendEvent(villain, e);
    playMusic(kBuildMusic);
    if (autoPlayMode) loadSolutionStep(b->getActor());
    trainingNotice(b, kx::TRN_START);
}

// ---------------------------------------------------------------- the game's exit

void exitGameEntry(R&, B*) {
    StampCurrentSlot();
    Sound_SetMasterGain(0.0f);
    setMusicGain(0.0f);
    if (selectionManager) selectionManager->clear();
    KxDirector::instance()->FadeOut(kExitFade, NiColor(0.0f, 0.0f, 0.0f));
}

bool fadeEnded(R&, B*, int) { return !KxDirector::instance()->IsFading(); }

// The screen is black: the host is asked to end, and the space goes.
void exitGameExit(R&, B*) {
    KxDirector* d = KxDirector::instance();
    d->exitRequested = true;
    if (toolBox) toolBox->hide();
    UnloadSpaceActors(false);
    d->DetachSpace(currentSpace);
}

// ---------------------------------------------------------------- the camera-station move

void cameraMoveEntry(R& r, B* b) {
    const KxEvent* e = b->getEvent();
    r.camMovePrevious = e && e->GetCode() == kx::CMD_PREV_CAM;
    r.camMoveTimer = -1.0f;
}

// One station per click, with its sound once the camera is there; a held mouse button keeps
// stepping every quarter second.
bool cameraMoveGuard(R& r, B*, int) {
    const bool* settled = KxDirector::instance()->dragFlags;
    if (!(settled[0] && settled[1] && settled[2])) return false;
    if (!mouseButtonHeld() && r.camMoveTimer >= 0.0f) {
        if (r.camMoveTimer == 0.0f) playUiSound("CameraMovedSound");
        return true;
    }
    if (r.camMoveTimer == 0.0f) {
        playUiSound("CameraMovedSound");
        r.camMoveTimer = now();
        return false;
    }
    if (now() - r.camMoveTimer >= kStationRepeat) {
        r.camMoveTimer = 0.0f;
        selectCamera(r.camMovePrevious ? kCameraClockwise : kCameraCounterClockwise, kStationStepSeconds, true);
    }
    return false;
}

// ---------------------------------------------------------------- the unit rotation

void rotateEntry(R& r, B* b) {
    r.rotateCount = 0;
    r.rotateSoundTime = 0.0f;
    r.rotateStartHeading = getActorHeading(selectedActor);
    const KxEvent* e = b->getEvent();
    switch (e ? e->GetCode() : kx::CMD_ROTATE_HOLD) {
    case kx::CMD_ROTATE_CW:
        rotateStep = kRotateStepDefault;
        r.rotateOneStep = true;
        r.rotateRemaining = kRotateStepDefault;
        break;
    case kx::CMD_ROTATE_CCW:
        rotateStep = -kRotateStepDefault;
        r.rotateOneStep = true;
        r.rotateRemaining = -kRotateStepDefault;
        break;
    default:
        r.rotateOneStep = false;
        r.rotateRemaining = rotateStep;
        break;
    }
}

namespace {

// The poll's turn: a step at a time, the next step of a held key a quarter second after the
// last, and with the overlap check a unit that ends in another turns on, one full turn at most.
bool stepRotation(R& r) {
    const bool released = r.rotateOneStep && !mouseButtonHeld();
    if (r.rotateRemaining == 0.0f) {
        if (released) {
            if (r.rotateSoundTime == 0.0f) playUiSound("UnitRotateSound");
            return true;
        }
        if (r.rotateSoundTime == 0.0f) {
            playUiSound("UnitRotateSound");
            r.rotateSoundTime = now();
            return false;
        }
        if (now() - r.rotateSoundTime > kRotateRepeat) {
            r.rotateSoundTime = 0.0f;
            r.rotateRemaining = rotateStep;
        }
    }
    // A unit between steps stands still: no turn and no 48 for it.
    if (r.rotateRemaining != 0.0f) rotateSelection(r.rotateRemaining, r.snapToGrid ? rotateStep : 0.0f);
    if (selectionOverlaps()) {
        selectionManager->setHighlightState(1);
        const int stepsPerTurn = static_cast<int>(360.0f / std::fabs(rotateStep));
        if (r.rotateRemaining == 0.0f && r.rotateCount < stepsPerTurn - 1) {
            r.rotateRemaining = rotateStep;
            ++r.rotateCount;
        }
    } else if (selectionManager) {
        selectionManager->setHighlightState(0);
    }
    return false;
}

}  // namespace

// The rotate key's release ends the turn, after the current step with the grid on; a unit
// left overlapping another keeps turning.
bool rotateGuard(R& r, B*, int code) {
    if (code == kx::CMD_ROTATE_RELEASE) {
        if (r.snapToGrid) {
            r.rotateOneStep = true;
            return false;
        }
        return !selectionOverlaps();
    }
    return stepRotation(r);
}

// A turned unit is no longer where the solution puts it, so its hint is offered again.
void rotateExit(R& r, B* b) {
    ActorSnapshotData* snapshot = snapshotOf(selectedActor);
    if (snapshot && snapshot->atSolutionPose &&
        std::fabs(headingChange(r.rotateStartHeading, getActorHeading(selectedActor))) >= kHeadingTolerance) {
        snapshot->atSolutionPose = false;
        if (hintsEnabled && r.unitMenu && r.unitMenu->isOpen())
            if (KxUIButton* hint = KxUIManager::GetButton("Hint")) hint->Enable();
    }
    rotateStep = kRotateStepDefault;
    trainingNotice(b, kx::TRN_UNIT_ROTATED);
}

}  // namespace gameflow
