// The root of the machine: Go/Stop, the interactive camera, the crew buttons, the goal and
// mishap paths, the root choice points and the right-button wait.
#include <charconv>
#include <new>
#include <string>
#include <string_view>

#include "flow/CameraStations.h"
#include "flow/GameFlow.h"
#include "flow/GameFlowNodes.h"
#include "interface/ActorInfo.h"
#include "flow/InputMachine.h"
#include "flow/Music.h"
#include "flow/Progress.h"
#include "flow/RunSnapshot.h"
#include "flow/SharedOps.h"
#include "flow/SpaceLoading.h"
#include "flow/Tools.h"
#include "flow/Voice.h"
#include "interface/ControlPanel.h"
#include "interface/EditorKeys.h"
#include "ni/NiA3dSound.h"
#include "interface/PanelButtons.h"
#include "interface/UnitMenu.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "training/Training.h"

namespace gameflow {

namespace {

// Music slots of a stopped and of a running contraption.
constexpr int kStoppedMusic = 3;
constexpr int kRunningMusic = 4;

// Without a current space, or when the allocation fails, the event is silently dropped.
void sendToSpace(int code) {
    if (!currentSpace) return;
    if (KxEvent* e = new (std::nothrow) KxEvent(code)) currentSpace->SendEvent(e);
}
void enable(const char* name) {
    if (KxUIButton* b = KxUIManager::GetButton(name)) b->Enable();
}
void disableAndHide(KxUIButton* b) {
    if (!b) return;
    b->Disable();
    b->Hide();
}
void disableAndHide(const char* name) { disableAndHide(KxUIManager::GetButton(name)); }
void setLights(int menu, int goStop) {
    if (!controlPanel) return;
    controlPanel->setMenuLight(menu);
    controlPanel->setGoStopLight(goStop);
}
void setReplayMarks(bool ended) {
    if (!currentSpace) return;
    currentSpace->replayEnded = ended;
    currentSpace->replayWord = 0;
}

const char* const kCameraButtons[] = {"PrevCam", "Nav_InOut", "Nav_Pivot", "NextCam"};

// Ends a run. A replay leaves at once: puzzleRunning and replayMode stay set and no button, pose
// or camera is touched, only the replay marks and the event. An ordinary stop takes back what
// startRun set up.
void stopRun(R& r, B* b) {
    if (r.replayMode) {
        // The replay ends in the reward menu, which the root opens on 50094.
        setReplayMarks(true);
        sendEvent(b->getActor(), 50094);
        return;
    }
    sendToSpace(59);
    trainingNotice(b, 60016);
    if (puzzleEditorEnabled) {
        if (editorMode && selectedActor && r.lockButton) r.lockButton->Enable();
        if (r.modeButton) r.modeButton->Enable();
    }
    puzzleRunning = false;
    // With a replay requested, the panel stays as the run left it; the next startRun consumes the
    // request and sets the buttons itself.
    if (!r.replayRequested) {
        enable("GoStop");
        enable("Menu");
        for (const char* name : kCameraButtons) enable(name);
        disableAndHide("ICam");
        setCrewButtons(false);
        setLights(1, 1);
    }
    // keepPosesOnStop counts for one stop only and is cleared below. A requested replay still asks
    // for the poses to be restored, but not for the camera.
    if (!keepPosesOnStop) {
        r.poseRestorePending = true;
        if (!r.replayRequested) r.cameraRestorePending = true;
    }
    keepPosesOnStop = false;
    setReplayMarks(false);
    KxDirector::instance()->smartCamFollow = false;
    KxIcam::CleanUp();
    if (currentSpace) currentSpace->running = false;
    playMusic(kStoppedMusic);
}

// Starts a run from the stopped state. The unit menu closes first, and the space's running flag
// goes up last, after the poses are saved and the camera state is settled.
void startRun(R& r, B* b) {
    if (r.unitMenu && r.unitMenu->isOpen()) {
        r.unitMenu->close();
        hideActorInfo();
    }
    disableAndHide(r.lockButton.get());
    disableAndHide(r.modeButton.get());
    puzzleRunning = true;
    goalKeySent = false;
    enable("GoStop");
    disableAndHide("Menu");
    // The ICam button and the manual camera buttons exclude each other: with the smart camera on,
    // ICam is enabled and the four manual ones are hidden.
    if (smartCamOn) {
        enable("ICam");
        for (const char* name : kCameraButtons) disableAndHide(name);
    }
    setCrewButtons(smartCamOn);
    setLights(0, 2);
    sendToSpace(43);
    trainingNotice(b, 60012);
    SaveUnitPoses(currentSpace);
    playMusic(kRunningMusic);
    KxDirector* d = KxDirector::instance();
    // The request turns into replayMode here, which stopRun later reads. Only an ordinary run
    // saves the camera, so a replay keeps the view saved by the run before it.
    if (r.replayRequested) {
        r.replayMode = true;
        r.replayRequested = false;
    } else {
        r.replayMode = false;
        r.savedCameraPosition = d->cameraPosition;
        r.savedCameraRotation = d->cameraRotation;
        r.replayCameraIndex = findNearestCameraBase(true);
    }
    d->smartCamFollow = smartCamOn;
    if (currentSpace) currentSpace->running = true;
}

// The level's hint count: a decimal number from 0 to 999; anything else gives the default.
int parseHintCount(const std::string& text) {
    // from_chars must consume the whole text: "12" gives 12, while "12a", "1000", "-1" and an
    // empty text give 3.
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 0 || n > 999) return 3;
    return n;
}

// 90 and 91 count only in an ordinary run of the player's.
bool runAccepts() { return puzzleRunning && !demoRunning && !editorMode && !sequenceActive; }

}  // namespace

void switchGoStop(R& r, B* b) {
    playUiSound("GoStopSound");
    if (puzzleRunning)
        stopRun(r, b);
    else
        startRun(r, b);
}

// Lets every code through; it is a guard only so that 50001 can give its training notice on the
// way.
bool icamGuard(R&, B* b, int code) {
    if (code == 50001) trainingNotice(b, 60014);
    return true;
}
void icamFixedPan(R&, B*) { KxIcam::ChangeManeuver(KxIcam::FIXED_PAN); }

// Only code 91 is held to runAccepts, as 90 is in acceptsGoal; other codes pass in any state.
bool acceptsMishap(R&, B*, int code) { return code != 91 || runAccepts(); }
bool acceptsGoal(R&, B*, int code) { return code != 90 || runAccepts(); }

void recordGoalProgress(R& r, B*) {
    r.replayMode = false;
    // The door is looked up before portalRecord is read. Without one, null is passed and the slot
    // keeps its space, though "HighSpace" can still rise.
    const bool door = FindPortalDoor(currentSpace);
    RecordMissionProgress(currentSpaceName, door ? portalRecord.targetSpace.c_str() : nullptr);
}

bool crewButtonGuard(R& r, B* b, int code) {
    if (code < 50002 || code > 50007) return true;
    // Builds the actor name that followCrewMember looks up, so this guard has to run before it:
    // 50002 gives "R4411" and 50007 gives "R4416".
    r.orientationValue = "R441" + std::to_string(code - 50002 + 1);
    if (code == 50002) trainingNotice(b, 60013);
    return true;
}
void followCrewMember(R& r, B*) {
    if (!currentSpace) return;
    if (KxActor* crew = currentSpace->GetActor(r.orientationValue.c_str(), "")) attachICamToActor(crew);
}

const char* chooseGameOver(R&, B*) { return heldKeys[HELD_SHIFT] ? "ToGameOver" : "ToYesNoMenu"; }

namespace {
// While the connection tool runs it takes the click, and says when it has ended.
void connectionToolTakesClick(R& r, B* b, KxActor* actor, const NiPoint3& hit) {
    if (r.connectionToolActive && !connectionToolClick(b->getActor(), currentSpace, actor, hit))
        r.connectionToolActive = false;
}
}  // namespace

// A left press in play: the actor under the mouse becomes the selection, with the offset a
// drag keeps; a unit answers with its sound, or with the info text when it is locked.
const char* chooseSelect(R& r, B* b) {
    // Cleared on each press so that chooseDrop can tell a click from a drag.
    r.dragMoved = false;
    if (toolBox && toolBox->highlightedIndex() >= 0) toolBox->clearHighlight();
    NiPoint3 hit;
    KxActor* actor = currentSpace ? pickActorUnderMouse(currentSpace, &hit) : nullptr;
    if (selectionManager) selectionManager->clear();
    // During a training, an actor of a type that is not pickable counts as a miss, unless
    // pickAnyActor is set. The old selection is already cleared by then.
    if (actor && isTrainingActive() && !pickAnyActor && !trainingPickableTypes.contains(actor->GetTypeName()))
        actor = nullptr;
    if (!actor) {
        r.reopenUnitMenu = false;
        connectionToolTakesClick(r, b, nullptr, hit);
        return "DoSelect";
    }
    // Actor position minus hit point: an actor at x 10 hit at x 8 gives 2, so adding the offset to
    // a new hit point keeps the actor from jumping to the mouse.
    r.grabOffset = actor->GetWorldTranslate() - hit;
    if (selectionManager) selectionManager->select(actor);
    const bool locked = !editorMode && isActorLocked(actor);
    if (!puzzleRunning && !r.connectionToolActive && actor->IsKindOf(KxUnit::m_RTTI)) {
        if (locked)
            sendEvent(b->getActor(),
                   isTrainingActive() && std::string_view(actor->GetTypeName()) == "R4401" ? 60001 : 50016);
        else
            playUiSound("MouseSelectSound");
    }
    // Decides for chooseDrop whether a plain click opens the menu; the unit in menuUnit does not
    // reopen it. This must come before the tool takes the click, since that can clear
    // connectionToolActive and the click that ends the tool would then open a menu.
    r.reopenUnitMenu = actor != r.menuUnit && !r.connectionToolActive && !locked;
    connectionToolTakesClick(r, b, actor, hit);
    return "DoSelect";
}
// The release after a press on a unit: a drag ends with its notice and sound; a plain click
// opens the unit's menu with its info text.
const char* chooseDrop(R& r, B* b) {
    // With nothing selected, an environment actor selected or a run going on, the release has no
    // side effects.
    if (!selectedActor || selectedActor->IsKindOf(KxEnv::m_RTTI) || puzzleRunning) return "ToUnitSelected";
    if (r.dragMoved) {
        trainingNotice(b, 60017);
        sendEvent(b->getActor(), 50019);
        playUiSound(r.dragPlacedValid ? "DragValidSound" : "DragInvalidSound");
    } else if (r.reopenUnitMenu && !r.connectionToolActive && r.unitMenu && r.unitMenu->open(selectedActor, false)) {
        trainingNotice(b, kx::TRN_UNIT_MENU);
        showActorInfo(true, false);
        playUiSound("UnitMenuAppearSound");
    }
    return "ToUnitSelected";
}

const char* chooseSpaceLoaded(R& r, B*) {
    // Kept before the reset, because the smart camera is cleaned up below only when a run was
    // going on and the new space does not start running.
    const bool wasRunning = puzzleRunning;
    puzzleRunning = false;
    smartCamOn = true;
    if (KxUIButton* smart = KxUIManager::GetButton("SmartCam")) smart->SetState("On");
    smartCamToggle(true, true);
    KxSpace* space = currentSpace;
    auto option = [space](const char* name) { return space && space->IsOption(name); };
    // A "GoMode" space starts out running without startRun, so event 43, the pose save and the
    // camera follow flag are handled here.
    if (!editorMode && option("GoMode")) puzzleRunning = true;
    hidePanelButtons();
    KxDirector* d = KxDirector::instance();
    if (puzzleRunning) {
        sendToSpace(43);
        SaveUnitPoses(space);
        d->smartCamFollow = smartCamOn;
    } else if (wasRunning) {
        d->smartCamFollow = false;
        KxIcam::CleanUp();
    }
    selectCamera(kCameraFirst, 0.0f, true);
    // Must come before the isTrainingActive check below, which depends on the training set up for
    // this space.
    initTrainingForSpace();
    if (isTrainingActive()) setVoiceAudible(true);
    if (option("HQ")) {
        // Arriving at "HQ" ends the adventure: after this no slot is current, so goals record
        // nothing until one is set again.
        StampCurrentSlot();
        if (r.selectMissionOnLoad) {
            // The request counts for one load. In the editor without it, an "HQ" space goes on
            // like any other.
            r.selectMissionOnLoad = false;
            return "SM_MenuUp";
        }
        if (!editorMode) return "GameMenuUp";
    }
    r.showButtonsPending = true;
    if (!editorMode && option("Credits")) {
        loadMissionMusic();
        return "ToCredits";
    }
    hintsLeft = 3;
    std::string count;
    if (space && space->GetOptionValue("HintCount", count)) hintsLeft = parseHintCount(count);
    int episode = 0, number = 0;
    // Only the result matters here: a name such as "M1010" gets the fly-through, and other names
    // go to "ToJustLoaded".
    if (ParseMissionCode(currentSpaceName, episode, number)) {
        loadMissionMusic();
        return "ToFlyThrough";
    }
    return "ToJustLoaded";
}

const char* chooseAfterGoal(R&, B*) {
    const bool slotInUse = getCurrentSlot() >= 0;
    if (isTrainingActive()) {
        // The condition groups as (autoPlayMode || slotInUse): either one leads from the training
        // to the first mission, otherwise the target is "MM".
        portalRecord.targetSpace = autoPlayMode || slotInUse ? "M1010" : "MM";
        portalRecord.portalExitPending = false;
        return "PortalExit";
    }
    // The "EndGame" option counts only with a slot in use or in auto play; otherwise the goal
    // leads to the reward menu.
    if (currentSpace && currentSpace->IsOption("EndGame") && (slotInUse || autoPlayMode)) return "EndGame";
    return "RewardMenu";
}

bool dragFlagsGuard(R&, B*, int code) {
    // Only code 0 waits for all three drag flags; other codes pass at once.
    if (code != 0) return true;
    const bool* f = KxDirector::instance()->dragFlags;
    return f[0] && f[1] && f[2];
}

}  // namespace gameflow
