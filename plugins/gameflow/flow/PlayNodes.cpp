// Play and the lock machine: mouse, keys and the panel's play commands become selection,
// dragging, locking, turning, deleting, camera moves, hints, info and menus; each poll
// restores poses after Stop, tracks the hover, scrolls at the edges, picks the cursor and
// flies the keyboard camera.
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "EventCodes.h"
#include "flow/CameraStations.h"
#include "flow/GameFlow.h"
#include "flow/GameFlowNodes.h"
#include "flow/InputMachine.h"
#include "flow/RunSnapshot.h"
#include "flow/SharedOps.h"
#include "flow/SpaceLoading.h"
#include "flow/Tools.h"
#include "flow/Voice.h"
#include "interface/CameraMove.h"
#include "interface/ConnectionTool.h"
#include "interface/ControlPanel.h"
#include "interface/PanelButtons.h"
#include "interface/PlayHelp.h"
#include "interface/ToolBox.h"
#include "interface/UnitDrag.h"
#include "interface/UnitMenu.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "training/Training.h"

namespace gameflow {

namespace {

// The poll that fades the panel in: frames counted from 1.
constexpr int kPanelFadeFrames = 3;
// The right button turns the view onto the point under the mouse over this time.
constexpr float kLookAtSeconds = 0.166f;
// The drag buttons of the toolbox: "TBDragBut" and the cell number.
constexpr const char* kToolBoxDragPrefix = "TBDrag";
constexpr std::size_t kToolBoxCellOffset = 9;
// A unit taken from the toolbox waits out of sight until the drag places it.
constexpr float kOutOfSight = -100000.0f;
// The snap switch's fine grid.
const NiPoint3 kFineGrid{1.0f, 1.0f, 1.0f};

// The keyboard camera: full speed after holding for the ramp time, in units and radians a
// second; the orbit turns faster and the other way round; mouse steering grows with the
// square of the pointer's offset; grid steps repeat after a hold.
constexpr float kKeyMoveSpeed = 300.0f;
constexpr float kKeyTurnSpeed = 1.5f;
constexpr float kKeyOrbitSpeed = -3.0f;
constexpr float kSteerGain = 2.5f;
constexpr float kGridRepeatDelay = 0.5f;
constexpr float kFlatAxisMin = 0.000001f;

const char* const kCameraButtons[] = {"PrevCam", "Nav_InOut", "Nav_Pivot", "NextCam"};

int eventCode(B* b) {
    const KxEvent* e = b->getEvent();
    return e ? e->GetCode() : -1;
}
bool startsWith(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}
bool uiButtonClicked() { return KxUIManager::m_ClickedButton != nullptr; }
bool overPanelBand() { return KxMouse::yPositionNDC < panelHeight; }
bool isLevel(const KxActor* actor) { return actor && actor->IsKindOf(KxEnv::m_RTTI); }
bool held(HeldKey key) { return heldKeys[key]; }
float keyValue(HeldKey key) { return heldKeys[key] ? 1.0f : 0.0f; }

void enable(const char* name) {
    if (KxUIButton* button = KxUIManager::GetButton(name)) button->Enable();
}
void disableAndHide(const char* name) {
    if (KxUIButton* button = KxUIManager::GetButton(name)) {
        button->Disable();
        button->Hide();
    }
}


// The turn by angle about a unit axis, with the engine's handedness (the sense of
// NiMatrix3::MakeZRotation: a positive turn about the up axis swings the view to the right).
NiMatrix3 turnAbout(const NiPoint3& axis, float angle) {
    const float c = std::cos(angle), s = -std::sin(angle), t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    return NiMatrix3(t * x * x + c, t * x * y - s * z, t * x * z + s * y,
                     t * x * y + s * z, t * y * y + c, t * y * z - s * x,
                     t * x * z - s * y, t * y * z + s * x, t * z * z + c);
}

// The unit menu goes with its info text and sound.
void closeUnitMenu(R& r) {
    if (r.unitMenu) r.unitMenu->close();
    hideActorInfo();
    playUiSound("UnitMenuDisappearSound");
}
bool unitMenuOpen(const R& r) { return r.unitMenu && r.unitMenu->isOpen(); }

// --- the keyboard camera

// The mark shown while the mouse steers a keyboard flight: a layout element, skipped when the
// layout has none.
KxUIButton* steeringMark() { return KxUIManager::GetButton("SteeringMark"); }
bool steeringMarkShown() {
    const KxUIButton* mark = steeringMark();
    return mark && mark->IsShown();
}
// The mark goes and the cursor put aside comes back.
void endSteering(R& r) {
    if (KxUIButton* mark = steeringMark()) mark->Hide();
    if (r.steeringCursorName.empty()) return;
    centerMouse();
    KxUIManager::EnableCursor(r.steeringCursorName.c_str());
    r.steeringCursorName.clear();
}

bool anyHeld(std::initializer_list<HeldKey> keys) {
    for (HeldKey k : keys)
        if (held(k)) return true;
    return false;
}
bool gridKeysHeld() {
    return held(HELD_SHIFT) && held(HELD_CONTROL) &&
           anyHeld({HELD_RIGHT, HELD_LEFT, HELD_UP, HELD_DOWN, HELD_PAGE_UP, HELD_PAGE_DOWN});
}

// True when a movement key is held; without one the camera's keyboard state starts over.
bool keyCameraCheck(R& r) {
    if (gridKeysHeld()) return true;
    r.gridMoveStartTime = 0.0f;
    if (anyHeld({HELD_RIGHT, HELD_LEFT, HELD_UP, HELD_DOWN, HELD_PAGE_UP, HELD_PAGE_DOWN, HELD_A, HELD_Z, HELD_S,
                 HELD_X, HELD_Q, HELD_W}))
        return true;
    r.keyRampElapsed = 0.0f;
    placeCamera(nullptr, nullptr, false);
    r.keyTranslatedLastPoll = false;
    if (steeringMarkShown()) endSteering(r);
    return false;
}

// Shift and Ctrl in the editor: the selection moves by whole grid steps along the axis of the
// ground the camera faces most, at once and then on every poll after a hold.
void gridStepSelection(R& r) {
    KxDirector* d = KxDirector::instance();
    if (!selectedActor || puzzleRunning || !editorMode) return;
    if (r.gridMoveStartTime != 0.0f && d->clock - r.gridMoveStartTime <= kGridRepeatDelay) return;
    NiPoint3 side = d->cameraRotation.GetCol(2);
    side.z = 0.0f;
    if (side.Length() <= kFlatAxisMin) side = NiPoint3::ZERO;
    else side.Unitize();
    const float gx = gridStep.x, gy = gridStep.y, gz = gridStep.z;
    NiPoint3 forward, sideways;
    if (std::fabs(side.x) >= std::fabs(side.y)) {
        forward = side.x > 0.0f ? NiPoint3(0.0f, gy, 0.0f) : NiPoint3(0.0f, -gy, 0.0f);
        sideways = side.x > 0.0f ? NiPoint3(-gx, 0.0f, 0.0f) : NiPoint3(gx, 0.0f, 0.0f);
    } else {
        forward = side.y > 0.0f ? NiPoint3(-gx, 0.0f, 0.0f) : NiPoint3(gx, 0.0f, 0.0f);
        sideways = side.y > 0.0f ? NiPoint3(0.0f, -gy, 0.0f) : NiPoint3(0.0f, gy, 0.0f);
    }
    const NiPoint3 move = forward * (keyValue(HELD_UP) - keyValue(HELD_DOWN)) +
                          sideways * (keyValue(HELD_LEFT) - keyValue(HELD_RIGHT)) +
                          NiPoint3(0.0f, 0.0f, gz) * (keyValue(HELD_PAGE_UP) - keyValue(HELD_PAGE_DOWN));
    if (move == NiPoint3::ZERO) return;
    if (r.gridMoveStartTime == 0.0f) r.gridMoveStartTime = d->clock;
    moveSelection(move, NiPoint3::ZERO);
}

}  // namespace

// --- play

void playEntry(R& r, B*) {
    if (puzzleEditorEnabled && !puzzleRunning && editorMode && toolBox && toolBoxShown) toolBox->show();
    r.hover.reset(currentSpace);
}

// Leaving play closes the unit menu unless a turn keeps it; the unit comes back to it later.
void playExit(R& r, B* b) {
    if (toolBox) toolBox->hide();
    if (!unitMenuOpen(r) || r.keepUnitMenu) {
        r.keepUnitMenu = false;
        r.menuUnit = nullptr;
    } else {
        r.menuUnit = selectedActor;
        r.unitMenu->close();
        trainingNotice(b, kx::TRN_UNIT_MENU_CLOSED);
        if (!r.infoRequested) {
            hideActorInfo();
            // The panel's buttons came back with the selection still set, but the lock machine
            // has been left already: its button stays away until it is entered again.
            lockExit(r, b);
        }
        playUiSound("UnitMenuDisappearSound");
    }
    r.infoRequested = false;
    r.hover.leave();
}

// The unit menu's orientation buttons: the button in state "pos" asks for "neg" and back.
bool orientationGuard(R& r, B*, int code) {
    r.orientationValue = (code - 50085) % 2 == 0 ? "neg" : "pos";
    return true;
}
void setOrientation(R& r, B*) {
    if (!selectedActor) return;
    int it = 0;
    if (const char* name = selectedActor->GetNextUIAttribute(it))
        selectedActor->SetAttribute(name, r.orientationValue.c_str(), true);
}

void toggleToolBox(R&, B*) {
    if (!editorMode || puzzleRunning) return;
    toolBoxShown = !toolBoxShown;
    if (toolBoxShown) hidePanelButtons();
    else showPanelButtons();
}

// The training hears which kind of point was chosen, by the first letter of the button.
void startConnection(R& r, B* b) {
    const char* name = KxUIManager::m_ClickedButton ? KxUIManager::m_ClickedButton->GetName() : "";
    startConnectionTool(name);
    r.connectionToolActive = true;
    switch (name[0]) {
    case 'B': trainingNotice(b, kx::TRN_BELT_POINT); break;
    case 'E': trainingNotice(b, kx::TRN_CORD_POINT); break;
    case 'R': trainingNotice(b, kx::TRN_ROPE_POINT); break;
    default: break;
    }
}

void deleteSelected(R&, B*) {
    if (selectedActor) DeleteActor(selectedActor, currentSpace);
}

// A drag out of a toolbox cell brings a new unit of the cell's entry into the space, selected
// and out of sight until the drag places it. The dragged cell chooses the entry: a drag
// needs no click before it.
bool toolBoxDragGuard(R& r, B* b, int code) {
    if (code != 55 || !toolBox || !selectionManager || !currentSpace) return false;
    const auto* e = KxEventCast<KxButtonEvent>(b->getEvent());
    if (!e || !startsWith(e->GetName(), kToolBoxDragPrefix)) return false;
    const std::string_view name = e->GetName();
    if (name.size() <= kToolBoxCellOffset) return false;
    int cell = -1;
    const char* first = name.data() + kToolBoxCellOffset;
    const char* last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, cell);
    if (ec != std::errc() || end != last || cell < 0) return false;
    if (!toolBox->chooseCell(cell)) return false;
    KxActor* unit = toolBox->takeUnit(currentSpace);
    if (!unit) return false;
    prepareActor(unit, currentSpace);
    selectionManager->clear();
    selectionManager->select(unit);
    r.grabOffset = NiPoint3::ZERO;
    unit->SetTranslate(NiPoint3(kOutOfSight, kOutOfSight, kOutOfSight));
    unit->Update();
    return true;
}

// The mode button shows the mode in force; a click on it switches to the other one ("GameMode"
// clicked turns the editor on). The stand-in's buttons do not switch their look by themselves.
void switchMode(R& r, B* b) {
    editorMode = eventCode(b) == kx::CMD_MODE_GAME;
    if (r.modeButton) r.modeButton->SetState(editorMode ? "PEMode" : "GameMode");
    if (toolBox) toolBox->setEditorMode(editorMode);
    showPanelButtons();
}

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

// After Stop: the poses (with the requested replay's Go and the camera at Go); the panel's
// fade-in a few frames after the menus were left through the fade.
void restorePoses(R& r, B* b) {
    if (r.poseRestorePending) {
        RestoreUnitPoses(currentSpace);
        r.poseRestorePending = false;
        if (r.fadeInPending) {
            r.fadeInPending = false;
            r.panelFadeCounter = 1;
        }
        if (r.replayRequested) {
            sendEvent(b->getActor(), kx::CMD_GO_STOP);
            r.replayCameraIndex = nextReplayStation(r.replayCameraIndex);
            selectCamera(r.replayCameraIndex, 0.0f, true);
        }
        if (r.cameraRestorePending) {
            placeCamera(&r.savedCameraPosition, &r.savedCameraRotation, true);
            r.cameraRestorePending = false;
        }
    } else if (r.panelFadeCounter != 0 && KxDirector::instance()->frameRendered &&
               ++r.panelFadeCounter >= kPanelFadeFrames) {
        if (controlPanel) controlPanel->fadeIn();
        r.panelFadeCounter = 0;
    }
}
}  // namespace

// The poll's duties; true only when the keyboard camera must run. Other codes pass.
bool restorePendingPoses(R& r, B* b, int code) {
    if (code != 0) return true;
    restorePoses(r, b);
    const char* cursor = r.hover.update();
    const bool keysHeld = keyCameraCheck(r);
    if (unitMenuOpen(r) && !isVoicePlaying()) stopVoice();
    if (!isTrainingActive() || edgeScrollAllowed) {
        if (edgeScroll(b->getActor(), !keysHeld, r.draggingUnit, cursor) && unitMenuOpen(r)) closeUnitMenu(r);
    }
    if (r.draggingUnit) cursor = "Cursor_Drag";
    if (!r.connectionToolActive && cursor && std::strcmp(cursor, KxUIManager::GetCursorName()) != 0)
        KxUIManager::EnableCursor(cursor);
    return keysHeld;
}

namespace {

// What one poll of the keyboard camera asks of the director's camera.
struct KeyMove {
    NiMatrix3 turn;          // the new rotation, when turned
    NiPoint3 wanted;         // the new position, when moves
    bool turned = false;
    bool moves = false;
    bool translated = false;  // a flight key moved the camera
    bool steering = false;    // the pointer steered and the mark shows
    bool refreshOnly = false;
};

// Ctrl: the camera swings about the selected unit; without one it only stops.
void orbitStep(KeyMove& m, float dt, float right, float down) {
    KxDirector* d = KxDirector::instance();
    const NiMatrix3& rotation = d->cameraRotation;
    const float angle = dt * kKeyOrbitSpeed;
    const NiMatrix3 orbit =
        turnAbout(rotation.GetCol(1), right * angle) * turnAbout(rotation.GetCol(2), down * angle) * rotation;
    if (d->DoOrbit(selectedActor, orbit, rotation, m.wanted)) {
        m.refreshOnly = true;
        return;
    }
    m.turn = orbit;
    m.turned = m.moves = true;
}

// A turn of the camera, taken only when the director can level it.
void turnIfLevel(KeyMove& m, const NiMatrix3& turned) {
    NiMatrix3 next = turned;
    if (KxDirector::instance()->AutoLevel(next)) return;
    m.turn = next;
    m.turned = true;
}

// Neither Shift nor Ctrl: the arrows turn, the letter pairs move along the camera's axes,
// and while it moves the pointer's offset from the centre steers.
void flyStep(R& r, KeyMove& m, float dt, float right, float down) {
    KxDirector* d = KxDirector::instance();
    const NiMatrix3 rotation = d->cameraRotation;
    if (right != 0.0f) turnIfLevel(m, turnAbout(m.turn.GetCol(1), right * dt * kKeyTurnSpeed) * m.turn);
    if (down != 0.0f) turnIfLevel(m, turnAbout(m.turn.GetCol(2), down * dt * kKeyTurnSpeed) * m.turn);
    const float step = dt * kKeyMoveSpeed;
    m.wanted = d->cameraPosition + rotation.GetCol(0) * ((keyValue(HELD_A) - keyValue(HELD_Z)) * step) +
               rotation.GetCol(1) * ((keyValue(HELD_S) - keyValue(HELD_X)) * step) +
               rotation.GetCol(2) * ((keyValue(HELD_W) - keyValue(HELD_Q)) * step);
    m.translated = m.moves = anyHeld({HELD_A, HELD_Z, HELD_S, HELD_X, HELD_Q, HELD_W});
    if (m.turned || (m.translated && !r.keyTranslatedLastPoll)) centerMouse();
    r.keyTranslatedLastPoll = m.translated;
    if (!m.translated) return;
    float sx = 0.0f, sy = 0.0f;
    if (!m.turned) {
        const NiPoint3 o =
            (NiPoint3(KxMouse::xPositionNDC, KxMouse::yPositionNDC, 0.0f) - getProjectionCenter()) * kSteerGain;
        sx = std::copysign(o.x * o.x, o.x);
        sy = std::copysign(o.y * o.y, o.y);
    }
    // The pointer steers: the cursor gives way to the mark at the centre. A cursor already
    // put aside is kept.
    if (const char* name = KxUIManager::GetCursorName(); *name) r.steeringCursorName = name;
    KxUIManager::RemoveCursor();
    if (KxUIButton* mark = steeringMark()) mark->Show();
    m.steering = true;
    const NiMatrix3 yawed = turnAbout(m.turn.GetCol(1), d->frameTime * sx) * m.turn;
    turnIfLevel(m, turnAbout(yawed.GetCol(2), -(d->frameTime * sy)) * yawed);
}

// Shift: the arrows move the camera in its own plane.
void panStep(KeyMove& m, float dt, float right, float down) {
    const KxDirector* d = KxDirector::instance();
    const float step = dt * kKeyMoveSpeed;
    m.wanted = d->cameraPosition + d->cameraRotation.GetCol(1) * (-down * step) +
               d->cameraRotation.GetCol(2) * (right * step);
    m.moves = true;
}

}  // namespace

// One poll of the keyboard camera: Ctrl orbits the selected unit, Shift pans, neither flies,
// both step the selection on the grid. The speed ramps up over the first keyRampTime held.
void keyCameraStep(R& r, B*) {
    KxDirector* d = KxDirector::instance();
    r.keyRampElapsed = std::fmin(r.keyRampElapsed + d->frameTime, r.keyRampTime);
    const float dt = r.keyRampTime > 0.0f ? r.keyRampElapsed / r.keyRampTime * d->frameTime : d->frameTime;
    const bool shift = held(HELD_SHIFT), ctrl = held(HELD_CONTROL);
    const float right = keyValue(HELD_RIGHT) - keyValue(HELD_LEFT);
    const float down = keyValue(HELD_DOWN) - keyValue(HELD_UP);
    KeyMove m{d->cameraRotation, d->cameraPosition};
    if (shift && ctrl) {
        gridStepSelection(r);
        m.refreshOnly = true;
    } else if (ctrl) {
        orbitStep(m, dt, right, down);
    } else if (shift) {
        panStep(m, dt, right, down);
    } else {
        flyStep(r, m, dt, right, down);
    }

    if (m.refreshOnly) {
        placeCamera(nullptr, nullptr, false);
    } else {
        const NiMatrix3* newRotation = m.turned ? &m.turn : nullptr;
        if (m.moves && clampCameraMove(currentSpace, d, m.wanted, true)) placeCamera(&m.wanted, newRotation, false);
        else placeCamera(nullptr, newRotation, false);
        if (shift || ctrl) centerMouse();
    }
    if (!m.translated) r.keyTranslatedLastPoll = false;
    if (!m.steering) endSteering(r);
}

void toggleSnap(R& r, B*) {
    r.snapToGrid = !r.snapToGrid;
    gridStep = r.snapToGrid ? kGridStepDefault : kFineGrid;
}

bool hintGuard(R&, B*, int) { return hintsEnabled && hintsLeft != 0; }

bool infoGuard(R& r, B* b, int) {
    trainingNotice(b, kx::TRN_INFO);
    r.infoRequested = true;
    return true;
}

void showPlayHelp(R&, B*) {
    if (editorMode) showCameraInfo();
    else if (messageWindow) messageWindow->show(0.8f, playHelpText().c_str());
}

// A double click in the view swings the smart camera onto the selected unit (left) or back.
bool smartCamGuard(R&, B*, int code) {
    if (uiButtonClicked()) return false;
    smartCamToggle(code == kx::EV_LEFT_DOUBLE_CLICK, false);
    return true;
}

// A press over the panel band deselects; one in the view selects (unless it hit a button).
bool leftDownGuard(R& r, B*, int) {
    r.menuUnit = nullptr;
    if (overPanelBand()) {
        if (selectionManager) selectionManager->clear();
        return false;
    }
    return !uiButtonClicked();
}

bool leftUpGuard(R& r, B*, int) {
    r.mouseDragBlocked = false;
    return !uiButtonClicked();
}

bool rightDownGuard(R& r, B*, int) {
    if (r.draggingUnit || uiButtonClicked()) return false;
    return !overPanelBand();
}

void lookAtPoint(R&, B*) {
    NiPoint3 hit;
    if (!currentSpace || !pickActorUnderMouse(currentSpace, &hit)) return;
    centerMouse();
    KxDirector::instance()->LookAtWorldPoint(hit, NiPoint3::UNIT_Z, kLookAtSeconds);
}

// Every right release lifts the block a closing info display put on dragging.
bool rightUpGuard(R& r, B*, int) {
    r.mouseDragBlocked = false;
    return false;
}

bool mouseMoveGuard(R& r, B*, int) { return !puzzleRunning && !r.mouseDragBlocked; }

// Without the left button the connection tool follows the pointer; with it the selected
// unit is dragged (also straight out of a toolbox cell).
void mouseMove(R& r, B* b) {
    if (!leftButtonHeld) {
        if (rightButtonHeld || !r.connectionToolActive) return;
        connectionHoverHint(currentSpace, r.hover.actorUnderMouse, &r.hover.hitPoint);
        return;
    }
    if (r.connectionToolActive || !selectedActor || isLevel(selectedActor) || isConnectionActor(selectedActor)) return;
    const KxUIButton* clicked = KxUIManager::m_ClickedButton;
    if (clicked && !startsWith(clicked->GetName(), kToolBoxDragPrefix)) return;
    sendEvent(b->getActor(), kx::CMD_DRAG_UNIT);
}

// 94 of a solution playback is not a new space: it only ends the playback.
bool spaceLoadedGuard(R&, B*, int code) {
    if (code != 94) return true;
    if (stagedLoadState == 0) return true;
    stagedLoadState = 0;
    return false;
}

bool cameraGuard(R&, B* b, int code) {
    if (code == kx::CMD_PREV_CAM) trainingNotice(b, kx::TRN_PREV_CAM);
    else if (code == kx::CMD_NEXT_CAM) trainingNotice(b, kx::TRN_NEXT_CAM);
    return true;
}

// A turn keeps the unit menu; outside the editor a locked unit does not turn, and a
// connection never turns on the held button.
bool rotateStartGuard(R& r, B*, int code) {
    r.keepUnitMenu = true;
    if (!selectedActor || puzzleRunning) return false;
    if (!editorMode && isActorLocked(selectedActor)) return false;
    return code != kx::CMD_ROTATE_HOLD || !isConnectionActor(selectedActor);
}

// Escape leaves play for the editor's exit question or the main menu; a training keeps it.
void playKey(R&, B* b) {
    const auto* k = KxEventCast<KxKeyEvent>(b->getEvent());
    if (!k || k->GetKey() != boundKey(KEY_ESCAPE) || isTrainingActive()) return;
    if (puzzleEditorEnabled) sendEvent(b->getActor(), kx::CMD_MENU_EXIT);
    else if (!puzzleRunning) sendEvent(b->getActor(), kx::CMD_MENU);
}

// The smart camera on or off (the button in state "Off" switches it on); while running the
// panel swaps its camera buttons for the interactive camera and the crew buttons.
bool smartCamSwitch(R&, B* b, int code) {
    KxDirector* d = KxDirector::instance();
    const bool on = code == kx::CMD_SMARTCAM_OFF;
    if (KxUIButton* button = KxUIManager::GetButton("SmartCam")) button->SetState(on ? "On" : "Off");
    if (!on) trainingNotice(b, kx::TRN_SMARTCAM);
    if (puzzleRunning) {
        d->smartCamFollow = on;
        if (on) enable("ICam");
        else disableAndHide("ICam");
        for (const char* name : kCameraButtons) {
            if (on) disableAndHide(name);
            else enable(name);
        }
        setCrewButtons(on);
    }
    smartCamOn = on;
    return false;
}

void nextUnit(R&, B*) {
    KxActor* unit = NextUnit(!held(HELD_SHIFT), currentSpace);
    if (!selectionManager) return;
    selectionManager->clear();
    if (unit) selectionManager->select(unit);
}

// The load request starts the game unless a message is on the screen.
bool idleGuard(R&, B*, int) { return !(messageWindow && messageWindow->shown); }

// --- the lock machine

void lockEntry(R& r, B*) {
    if (puzzleRunning || !editorMode || !selectedActor || !r.lockButton) return;
    r.lockButton->Enable();
    r.lockButton->SetState(isActorLocked(selectedActor) ? "Locked" : "UnLocked");
}

void lockExit(R& r, B*) {
    if (!r.lockButton) return;
    r.lockButton->Disable();
    r.lockButton->Hide();
    if (UITextWin* look = r.lockButton->GetStateElement()) look->Hide();
}

// The button shows the unit's new state; the stand-in's buttons do not switch by themselves.
void lockUnit(R& r, B*) {
    if (!selectedActor) return;
    selectedActor->SetAttribute("Locked", 1, true);
    if (r.lockButton) r.lockButton->SetState("Locked");
}
void unlockUnit(R& r, B*) {
    if (!selectedActor) return;
    selectedActor->RemoveIntAttribute("Locked");
    if (r.lockButton) r.lockButton->SetState("UnLocked");
}

void unitDragEntry(R& r, B*) {
    r.unitDrag.begin(currentSpace, r.grabOffset);
    r.draggingUnit = true;
    r.dragMoved = false;
}
void unitDragExit(R& r, B*) {
    r.dragPlacedValid = r.unitDrag.end();
    r.draggingUnit = false;
}
bool leftButtonHeldGuard(R&, B*, int) { return leftButtonHeld; }
void dragUpdate(R& r, B*) {
    if (r.unitDrag.update(overlapCheck)) r.dragMoved = true;
}
bool dragStartGuard(R&, B*, int) {
    if (!leftButtonHeld || puzzleRunning || !selectedActor || isLevel(selectedActor) || !unitDragAllowed) return false;
    return editorMode || !isActorLocked(selectedActor);
}

// Every return to play: the idle state, or the lock machine when a unit is selected.
const char* choosePlaySelect(R& r, B*) {
    if (r.showButtonsPending) {
        r.showButtonsPending = false;
        showPanelButtons();
    }
    if (!selectedActor || isLevel(selectedActor)) return "NoUnitIsSelected";
    return "UnitIsSelected";
}

}  // namespace gameflow
