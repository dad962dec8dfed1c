// The editor's developer keys and the access code.
#include "interface/EditorKeys.h"
#include "flow/SharedOps.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "flow/CameraStations.h"
#include "flow/GameFlow.h"
#include "flow/InputMachine.h"
#include "flow/Music.h"
#include "flow/RunSnapshot.h"
#include "flow/SpaceLoading.h"
#include "flow/Tools.h"
#include "flow/Voice.h"
#include "gadgetcore/KxGlowEffect.h"
#include "interface/Interface.h"
#include "interface/PanelButtons.h"
#include "interface/RenderModes.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSound.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "stagecore/KxUtil.h"
#include "stagecore/KxVisualParams.h"
#include "stagecore/Localize.h"
#include "training/Training.h"

namespace gameflow {

// While true, handleEditorKey passes keys to typeAccessCode and none reaches the key table.
bool accessCodeTyping = false;
std::string typedCode;
// The first digit of a two-digit skill number, or -1 when the next digit starts a new number.
int pendingSkillDigit = -1;
// Whether the next skill test first removes the activities added by earlier ones.
// keepTestActivities turns it off for one test; skillDigit turns it back on.
bool skillClearAdded = true;
// The key code that asked for a file dialog; chooseEditorFile picks the dialog from it, so it must
// be set before the command is sent.
int editorFileKey = 0;
// Limits the goal key to one goal event per run. Set by goalOrLoss and cleared by resetEditorKeys.
bool goalKeySent = false;
const char* const iCamCrewOrder[kCrewOrderSize] = {"R4416", "R4414", "R4412", "R4415", "R4413", "R4411"};

namespace {

// The setting that holds the access code; without it no typed code matches.
constexpr const char* kAccessCodeSetting = "EditorCode";
constexpr float kLookAtSeconds = 0.125f;
constexpr float kStationSeconds = 0.5f;
constexpr float kFineRotateStep = 15.0f;
constexpr float kRotateStep = 90.0f;
constexpr float kBrightnessStep = 0.1f;
constexpr float kBrightnessLimit = 1.0f;
// Doubling can never lift a gain off zero, so steppedGain restarts from this value.
constexpr float kGainFloor = 0.1f;
constexpr int kScreenshotNames = 1000;
const NiColor kWireframeBackground{0.2f, 0.5f, 0.5f};

constexpr int kCmdGoStop = 50000;
constexpr int kCmdRotateHold = 50013;
constexpr int kCmdSelectNextUnit = 50054;
constexpr int kCmdToggleSnap = 50055;
constexpr int kCmdEditorFile = 50056;
constexpr int kCmdDemo = 50093;
constexpr int kEvGoal = 90;
constexpr int kEvCrewLost = 91;

bool shiftHeld() { return heldKeys[HELD_SHIFT]; }
bool controlHeld() { return heldKeys[HELD_CONTROL]; }

// --- the access code

bool accessCodeMatches() {
    // The setting must be exactly kAccessCodeLength long. Of the typed keys only the first
    // kAccessCodeLength count, and too few never match. The typed bytes are key codes, so letters
    // in the setting have to be capitals.
    std::string code;
    if (!KxInfo::Get(ConfigState, kAccessCodeSetting, code) || code.size() != kAccessCodeLength) return false;
    if (typedCode.size() < kAccessCodeLength) return false;
    for (std::size_t i = 0; i < kAccessCodeLength; ++i)
        if (static_cast<unsigned char>(typedCode[i]) != static_cast<unsigned char>(code[i])) return false;
    return true;
}

// The flag flips first because createEditorHelpers returns at once while the editor is off.
// Switching off hides the helpers without deleting them, so switching on again reuses them. The
// panel buttons are redone last, after all the flags have their new values.
void toggleEditor() {
    puzzleEditorEnabled = !puzzleEditorEnabled;
    if (puzzleEditorEnabled) {
        createEditorHelpers();
    } else {
        if (debugWindow) debugWindow->setVisible(false, false);
        if (toolBox) toolBox->hide();
        toolBoxShown = false;
        editorMode = false;
    }
    hidePanelButtons();
    showPanelButtons();
}

// Escape gives up, Enter checks and ends the typing whether or not the code matched, and the
// access key itself starts the code over. Other keys are added until kTypedCodeMax is reached and
// ignored after that.
void typeAccessCode(int key) {
    if (key == boundKey(KEY_ESCAPE)) {
        accessCodeTyping = false;
    } else if (key == boundKey(KEY_ENTER)) {
        if (accessCodeMatches()) toggleEditor();
        accessCodeTyping = false;
    } else if (key == kAccessCodeKey) {
        typedCode.clear();
    } else if (typedCode.size() < kTypedCodeMax) {
        // Only the low byte of the key code is kept. Codes above 127 may become negative chars,
        // which is why accessCodeMatches compares unsigned.
        typedCode += static_cast<char>(key & 0xff);
    }
}

// --- the keys' effects

// After a station changed: the camera information in the message window, when it is up.
void refreshCameraInfo() {
    if (editorMode && messageWindow && messageWindow->shown) showCameraInfo();
}

void lookAtSelected(KxActor*, int) {
    if (!selectedActor) return;
    KxDirector* d = KxDirector::instance();
    d->LookAtWorldPoint(selectedActor->GetWorldBound().center, d->upDir, kLookAtSeconds);
}

void smartCamOnKey(KxActor*, int) { smartCamToggle(true, false); }
void smartCamOffKey(KxActor*, int) { smartCamToggle(false, false); }

void stationCapture(KxActor*, int) {
    KxDirector* d = KxDirector::instance();
    if (!shiftHeld()) {
        d->CaptureCameraBase(currentSpace);
        // The station just captured is the last in the list, so it becomes the current one.
        currentCameraBase = d->GetNumCameraBases() - 1;
    } else {
        if (currentCameraBase < 0 || currentCameraBase >= d->GetNumCameraBases()) return;
        d->RemoveCameraBase(d->GetCameraBase(currentCameraBase));
        // Removing the last of several stations wraps to the first: with 4 stations and number 3
        // current, 3 remain, 3 is out of range, and station 0 is selected.
        if (currentCameraBase >= d->GetNumCameraBases()) currentCameraBase = 0;
        d->SelectCameraBase(currentCameraBase, kStationSeconds);
    }
    refreshCameraInfo();
}

void toggleDither(KxActor*, int) {
    if (ditherProperty) ditherProperty->on = !ditherProperty->on;
}

void toggleOverlapCheck(KxActor*, int) { overlapCheck = !overlapCheck; }

void fineRotate(KxActor* actor, int) {
    // Both rotation keys send the same command, so rotateStep alone tells them apart and has to be
    // set before the event goes out.
    rotateStep = kFineRotateStep;
    sendEvent(actor, kCmdRotateHold);
}

void rotate(KxActor* actor, int) {
    rotateStep = kRotateStep;
    sendEvent(actor, kCmdRotateHold);
}

void toggleSnap(KxActor* actor, int) { sendEvent(actor, kCmdToggleSnap); }
void solutionStep(KxActor* actor, int) { loadSolutionStep(actor); }
void toggleDeveloperSwitch(KxActor*, int) {
    KxDirector::instance()->developerSwitch = !KxDirector::instance()->developerSwitch;
}

// Shift halves; otherwise the gain doubles up to 1, and a silent channel comes back at 0.1.
float steppedGain(float g) {
    if (shiftHeld()) return g * 0.5f;
    // From 0.3 the steps are 0.6 and then 1.0, since 1.2 is capped; from 0 the result is 0.1. With
    // Shift, 0.5 becomes 0.25.
    const float t = 2.0f * g;
    return t <= 0.0f ? kGainFloor : std::min(t, 1.0f);
}
void musicGainStep(KxActor*, int) { setMusicGain(steppedGain(getMusicGain())); }
void masterGainStep(KxActor*, int) { Sound_SetMasterGain(steppedGain(Sound_GetMasterGain())); }

void toggleAutoPlay(KxActor* actor, int) {
    autoPlayMode = !autoPlayMode;
    // Switching on loads a solution step at once; switching off only clears the flag.
    if (autoPlayMode) loadSolutionStep(actor);
}

// Outside a run the goal goes out on every press (the game refuses it there).
void goalOrLoss(KxActor* actor, int) {
    // The loss event is sent on every press: the once-a-run limit below applies to the goal alone.
    if (shiftHeld()) return sendEvent(actor, kEvCrewLost);
    if (puzzleRunning) {
        if (goalKeySent) return;
        goalKeySent = true;
    }
    sendEvent(actor, kEvGoal);
}

void glowSelected(KxActor*, int) {
    if (!selectedActor) return;
    KxGlowEffect glow;
    glow.Apply(selectedActor);
}

void demo(KxActor* actor, int) { sendEvent(actor, kCmdDemo); }

// With the editor enabled the key swaps the tool box and the panel buttons, and only in editor
// mode with no run going. Otherwise it stands in for the GoStop button and obeys that button's
// enabled state.
void spaceBinding(KxActor* actor, int) {
    if (puzzleEditorEnabled) {
        if (!editorMode || puzzleRunning) return;
        toolBoxShown = !toolBoxShown;
        if (toolBoxShown) hidePanelButtons();
        else showPanelButtons();
        return;
    }
    KxUIButton* goStop = KxUIManager::GetButton("GoStop");
    if (goStop && goStop->IsEnabled()) sendEvent(actor, kCmdGoStop);
}

void deleteSelected(KxActor*, int) {
    if (!editorMode || !selectedActor || puzzleRunning || !currentSpace) return;
    // The counted pointer keeps the unit alive and fixed for the calls below, even if deselecting
    // changes selectedActor. The unit leaves the selection before the space is told to delete it.
    NiPointer<KxActor> doomed = selectedActor;
    if (selectionManager && selectionManager->holds(doomed)) selectionManager->deselect(doomed);
    currentSpace->SetDeleted(doomed);
}

bool crewMemberExists(const char* code, KxActor** found) {
    *found = currentSpace ? currentSpace->GetActor(code, "") : nullptr;
    return *found != nullptr;
}

// The interactive camera from the fixed view through the crew members present, in the
// order of iCamCrewOrder, and back to the fixed view.
void crewCameraStep() {
    KxActor* crew = nullptr;
    // From the fixed view the first crew member present is taken; with none present the camera
    // stays as it is.
    if (KxIcam::maneuver == KxIcam::FIXED_PAN) {
        for (const char* code : iCamCrewOrder)
            if (crewMemberExists(code, &crew)) return attachICamToActor(crew);
        return;
    }
    // The search starts just after the member now followed. For R4412, at index 2, start is 3 and
    // R4415, R4413 and R4411 are tried. For R4411 start is 6, past the end, which leads back to
    // the fixed view. A type not in the list starts at 0.
    int start = 0;
    for (int i = 0; i < kCrewOrderSize; ++i)
        if (iCamActorType == iCamCrewOrder[i]) start = i + 1;
    if (!iCamActorType.empty() && start < kCrewOrderSize)
        for (int i = start; i < kCrewOrderSize; ++i)
            if (crewMemberExists(iCamCrewOrder[i], &crew)) return attachICamToActor(crew);
    KxIcam::ChangeManeuver(KxIcam::FIXED_PAN);
}

// With the editor enabled Tab steps through the camera stations. In play it turns the view one
// way, or the other with Shift, except during a run with the smart camera on, when it steps
// through the crew and ignores Shift.
void tabBinding(KxActor*, int) {
    if (puzzleEditorEnabled) {
        selectCamera(shiftHeld() ? kCameraPrevious : kCameraNext, kStationSeconds, false);
        refreshCameraInfo();
        return;
    }
    playUiSound("CameraDownSound", false);
    if (puzzleRunning && smartCamOn) crewCameraStep();
    else selectCamera(shiftHeld() ? kCameraClockwise : kCameraCounterClockwise, kStationSeconds, true);
}

void nothing(KxActor*, int) {}

void editorFileKeyPressed(KxActor* actor, int key) {
    if (puzzleRunning) {
        // The run stops first, its units left where they are.
        keepPosesOnStop = true;
        sendEvent(actor, kCmdGoStop);
    }
    editorFileKey = key;
    sendEvent(actor, kCmdEditorFile);
}

void brightnessStep() {
    NiRenderer* renderer = KxVisualParams::sm_spRenderer;
    if (!renderer) return;
    // Channel 0 is read and the result written to all three, so channels that differed become
    // equal. A step from 0.95 ends at 1.0, not 1.05.
    float v = renderer->GetBrightness(0) + (controlHeld() ? -kBrightnessStep : kBrightnessStep);
    v = std::clamp(v, -kBrightnessLimit, kBrightnessLimit);
    for (int channel = 0; channel < 3; ++channel) renderer->SetBrightness(channel, v);
}

void f5(KxActor* actor, int) {
    // Shift is tested first, so Shift with Control lowers the brightness and does not play the
    // movie.
    if (shiftHeld()) brightnessStep();
    else if (controlHeld()) playIntroMovie();
    else sendEvent(actor, kCmdGoStop);
}

// Only records the request: the name waits in pendingScreenshotName. The panel is hidden for the
// picture and marked to come back, or left alone with Shift. Without a usable name nothing
// changes.
void screenshotRequest(KxActor*, int) {
    std::string base = currentSpaceName;
    if (base.empty()) base = Localize::GetText("Vanto Korvaxa");
    const std::string name = nextScreenshotName(base);
    if (name.empty()) return;
    pendingScreenshotName = name;
    showPanelAfterScreenshot = !shiftHeld();
    if (showPanelAfterScreenshot) setPanelHidden(true);
}

void f7(KxActor* actor, int) {
    if (!shiftHeld()) return sendEvent(actor, kCmdSelectNextUnit);
    const int modes = KxVisualParams::GetNumVidModes();
    // Steps to the next mode and wraps: with 4 modes and mode 3 current, (3 + 1 + 4) % 4 is 0.
    // Adding modes also keeps a current mode of -1 in range, and the test above avoids a modulo by
    // zero.
    if (modes > 0) KxVisualParams::SetVidMode((KxVisualParams::sm_CurrentVidMode + 1 + modes) % modes);
}

void f9(KxActor*, int) {
    if (shiftHeld() && controlHeld()) {
        if (!currentSpace) return;
        // The space's own property list is the switch's state: a specular property found there is
        // removed, otherwise the shared one is attached.
        if (currentSpace->GetProperty(NiSpecularProperty::ms_iType)) currentSpace->RemoveProperty(NiSpecularProperty::ms_iType);
        else if (specularProperty) currentSpace->AttachProperty(specularProperty);
        return;
    }
    if (!wireframeProperty) return;
    wireframeProperty->on = !wireframeProperty->on;
    // The background changes along with wireframe, and switching off takes the colour back from
    // the current space, or a default colour when there is none.
    KxDirector::instance()->setBackgroundColor(
        wireframeProperty->on ? kWireframeBackground : (currentSpace ? currentSpace->backgroundColor : NiColor()));
}

void f10(KxActor*, int) {
    if (!currentSpace) return;
    KxSpace* s = currentSpace;
    // The two-key case must come before the single keys, as either of those tests would also be
    // true for it.
    if (shiftHeld() && controlHeld()) return s->SetEnvUseTextures(!s->GetEnvUseTextures());
    if (shiftHeld()) return s->SetEnvUseLightmaps(!s->GetEnvUseLightmaps());
    if (controlHeld()) return s->SetEnvUseShadows(!s->GetEnvUseShadows());
    // The selected unit's lights are switched, or those of the space's envActor when nothing is
    // selected.
    KxActor* lit = selectedActor ? selectedActor : s->envActor;
    if (lit) lit->SetLightSwitches(!lit->GetLightSwitch());
}

void toggleCulled(NiAVObject* object) {
    if (object) object->SetAppCulled(!object->GetAppCulled());
}

void f11(KxActor*, int) {
    // With no space a null goes to toggleCulled, which ignores it. Shift wins over Control when
    // both are held.
    if (shiftHeld()) return toggleCulled(currentSpace ? currentSpace->backdrop.get() : nullptr);
    if (controlHeld()) return toggleCulled(currentSpace ? currentSpace->scenery.get() : nullptr);
    for (const NiPointer<NiLight>& light : defaultLights)
        if (light) light->SetSwitch(!light->GetSwitch());
}

void f12(KxActor*, int) {
    if (!debugWindow) return;
    // This only flips the flag; DebugWindow::update draws or hides the bars later, whether or not
    // the rest of the overlay is visible. Shift alone opens the overlay in its short form, with
    // the frame rate only.
    if (shiftHeld() && controlHeld()) debugWindow->barsShown = !debugWindow->barsShown;
    else debugWindow->setVisible(!debugWindow->isVisible(), !shiftHeld());
}

void keepTestActivities(KxActor*, int) { skillClearAdded = false; }

void skillDigit(KxActor*, int key) {
    // Two presses make one number: 0 then 7 runs skill 7, 1 then 2 runs skill 12, and 0 then 0
    // gives 0, which puts the actor back to normal.
    const int digit = key - '0';
    if (pendingSkillDigit < 0) {
        pendingSkillDigit = digit;
        return;
    }
    runSelectedActorSkill(10 * pendingSkillDigit + digit, skillClearAdded);
    pendingSkillDigit = -1;
    skillClearAdded = true;
}

// --- the key table: the first entry whose key matches decides; its condition failing means
// nothing happens. A key is a range of fixed codes or a binding of the key binding table.

enum class Needs { Nothing, Editor };
// act receives the key code as well, so one entry can serve a whole range, as the digits and the
// file keys do.
struct EditorKeyEntry {
    int low, high;    // fixed codes, or -1
    int binding;      // a KeyEntry, or -1
    Needs needs;
    void (*act)(KxActor* actor, int key);
};

constexpr int kNoBinding = -1;
constexpr int kBindingOnly = -1;

// clang-format off
const EditorKeyEntry kEditorKeys[] = {
    // codes                 binding         condition       effect
    {17,  17,                kNoBinding,     Needs::Editor,  lookAtSelected},
    {188, 188,               kNoBinding,     Needs::Editor,  smartCamOnKey},
    {190, 190,               kNoBinding,     Needs::Editor,  smartCamOffKey},
    {'C', 'C',               kNoBinding,     Needs::Editor,  stationCapture},
    {'D', 'D',               kNoBinding,     Needs::Editor,  toggleDither},
    {'E', 'E',               kNoBinding,     Needs::Editor,  toggleOverlapCheck},
    {'F', 'F',               kNoBinding,     Needs::Editor,  fineRotate},
    {'G', 'G',               kNoBinding,     Needs::Editor,  toggleSnap},
    {'H', 'H',               kNoBinding,     Needs::Editor,  solutionStep},
    {'L', 'L',               kNoBinding,     Needs::Editor,  toggleDeveloperSwitch},
    {'M', 'M',               kNoBinding,     Needs::Editor,  musicGainStep},
    {'N', 'N',               kNoBinding,     Needs::Editor,  masterGainStep},
    {'O', 'O',               kNoBinding,     Needs::Editor,  toggleAutoPlay},
    {'P', 'P',               kNoBinding,     Needs::Editor,  goalOrLoss},
    {kBindingOnly, kBindingOnly, KEY_R,      Needs::Nothing, rotate},
    {'U', 'U',               kNoBinding,     Needs::Editor,  glowSelected},
    {'V', 'V',               kNoBinding,     Needs::Editor,  demo},
    {kBindingOnly, kBindingOnly, KEY_SPACE,  Needs::Nothing, spaceBinding},
    {46,  46,                kNoBinding,     Needs::Editor,  deleteSelected},
    {kBindingOnly, kBindingOnly, KEY_TAB,    Needs::Nothing, tabBinding},
    {112, 112,               kNoBinding,     Needs::Nothing, nothing},
    {113, 115,               kNoBinding,     Needs::Editor,  editorFileKeyPressed},
    {116, 116,               kNoBinding,     Needs::Editor,  f5},
    {117, 117,               kNoBinding,     Needs::Editor,  screenshotRequest},
    {118, 118,               kNoBinding,     Needs::Editor,  f7},
    {119, 119,               kNoBinding,     Needs::Nothing, nothing},
    {120, 120,               kNoBinding,     Needs::Editor,  f9},
    {121, 121,               kNoBinding,     Needs::Editor,  f10},
    {122, 122,               kNoBinding,     Needs::Editor,  f11},
    {123, 123,               kNoBinding,     Needs::Editor,  f12},
    {187, 187,               kNoBinding,     Needs::Editor,  keepTestActivities},
    {'0', '9',               kNoBinding,     Needs::Editor,  skillDigit},
};
// clang-format on

bool matches(const EditorKeyEntry& e, int key) {
    // A binding takes precedence over the codes and is looked up at each press, so a changed
    // binding works without touching the table.
    if (e.binding != kNoBinding) return key == boundKey(static_cast<KeyEntry>(e.binding));
    return key >= e.low && key <= e.high;
}

}  // namespace

// Drops half-typed input and the one-shot flags. Whether the editor is enabled, and its helpers,
// are left alone.
void resetEditorKeys() {
    accessCodeTyping = false;
    typedCode.clear();
    pendingSkillDigit = -1;
    skillClearAdded = true;
    autoPlayMode = false;
    editorFileKey = 0;
    goalKeySent = false;
}

// Can be called repeatedly: only a missing helper is made, so one whose allocation failed is tried
// again next time. The tool box is built for the current mode and starts hidden.
void createEditorHelpers() {
    if (!puzzleEditorEnabled) return;
    if (!debugWindow) debugWindow = new (std::nothrow) DebugWindow(false);
    if (!toolBox) {
        toolBox = new (std::nothrow) ToolBox();
        if (toolBox) {
            toolBox->buildToolBox(nullptr);  // on the director's camera
            toolBox->setEditorMode(editorMode);
            toolBox->hide();
        }
    }
}

// The order of the tests matters: an open dialog blocks everything, including the access code,
// while the code can still be typed during training, which blocks only the table.
void handleEditorKey(KxActor* actor, int keyCode) {
    if (modalDialogOpen) return;
    if (accessCodeTyping) return typeAccessCode(keyCode);
    if (keyCode == kAccessCodeKey) {
        typedCode.clear();
        accessCodeTyping = true;
        return;
    }
    if (isTrainingActive()) return;
    for (const EditorKeyEntry& e : kEditorKeys) {
        if (!matches(e, keyCode)) continue;
        // Returning here, not going on, means a disabled entry still claims its key: a binding set
        // to 'C' is never reached, because the fixed entry for 'C' comes first.
        if (e.needs == Needs::Editor && !puzzleEditorEnabled) return;
        e.act(actor, keyCode);
        return;
    }
}

void runSelectedActorSkill(int skillNumber, bool clearAdded) {
    KxActor* actor = selectedActor;
    ActorSnapshotData* data = snapshotOf(actor);
    if (!data) return;
    // The removal comes before the number is looked up, so a number beyond the actor's skills
    // still ends the earlier tests but changes nothing else.
    if (clearAdded) {
        for (const NiPointer<KxSkill>& a : data->addedActivities) actor->RemoveActivity(a);
        data->addedActivities.clear();
    }
    if (skillNumber > 0) {
        int iterator = 0;
        const KxSkillInfo* skill = nullptr;
        // GetNextSkill is called skillNumber times, so the last skill it returns is the one with
        // that number in the debug window's list.
        for (int n = 0; n < skillNumber; ++n)
            if (!(skill = actor->GetNextSkill(iterator))) return;
        actor->EnableBehaviors(false);
        // Everything is switched off before the kept tests are enabled again; in the other order
        // this call would stop them too.
        actor->EnableAllActivities(false);
        // The earlier tests' activities keep running beside the new one.
        for (const NiPointer<KxSkill>& a : data->addedActivities) a->Enable(true);
        // Only a skill that really started is recorded, so that a later clearing can remove it.
        if (NiPointer<KxSkill> started = actor->AddSkill(skill->name.c_str(), 0)) data->addedActivities.push_back(started);
    } else if (clearAdded) {
        actor->EnableBehaviors(true);
        actor->EnableAllActivities(true);
    }
}

std::string nextScreenshotName(const std::string& base) {
    // The name comes from level data: only a plain file name, saved in the current folder.
    if (base.empty() || base.find_first_of("/\\:") != std::string::npos || base.find("..") != std::string::npos)
        return "";
    // Takes the lowest free number, starting with " (000).bmp"; a modification time of 0 is taken
    // to mean there is no such file, so existing pictures are not overwritten.
    for (int n = 0; n < kScreenshotNames; ++n) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, " (%03d).bmp", n);
        const std::string name = base + suffix;
        if (GetModTime(name.c_str()) == 0) return name;
    }
    // All the numbers are taken; the empty name makes screenshotRequest drop the request.
    return "";
}

}  // namespace gameflow
