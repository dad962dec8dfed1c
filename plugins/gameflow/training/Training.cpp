// TrainingMachine
//   TrainingTopState
//     TrainingIdleState          (initial; clears the training number)
//     TrainingChoicePoint        ToIdle | ToTraining_1 .. ToTraining_4
//     Training1State (history)   entry port -> Training1Step01 .. Training1Step56
//     Training2State (history)   entry port -> Training2Step01 .. Training2Step21
//     Training3State (history)   entry port -> Training3Step01 .. Training3Step21
//     Training4State (history)   entry port -> Training4Step01 .. Training4Step22
//   Every training composite leaves to TrainingIdleState on TRN_ABORT, from any step.
//
// The steps are one table per training, read like the training's script: the cue the robot
// guide says, the aids set up after it, what the step waits for and where it goes, and what
// its exit code undoes. The machine's layout is built from those tables.
#include "training/Training.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "EventCodes.h"
#include "flow/CameraStations.h"
#include "flow/GameFlow.h"
#include "flow/InputMachine.h"
#include "flow/Progress.h"
#include "flow/SharedOps.h"
#include "flow/SpaceLoading.h"
#include "flow/Voice.h"
#include "interface/ControlPanel.h"
#include "interface/UnitHint.h"
#include "ni/NiMatrix3.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"

namespace gameflow {

// Free play is the default: this flag, the empty type set and the two flags below start at the
// values unlockTrainingButtons puts back, so a space without a training needs no setup. A change
// to one of these defaults has to be matched there.
bool pickAnyActor = true;
// Holds the types allowed by name. setTypePickable empties it whenever it is called with an empty
// type, so a type has to be added after such a call and not before it.
std::set<std::string> trainingPickableTypes;
bool edgeScrollAllowed = true;
bool lockAllowed = true;

namespace {

using R = TrainingRecord;
using B = KxBehavior;
using namespace kx;

// ---------------------------------------------------------------- the aids' state

// The robot guide, who speaks every cue.
constexpr const char* kGuideType = "R4401";
// One period of every pulse, light and mark; the light is lit for its first part.
constexpr float kBlinkLitTime = 0.5f;
// The lit part plus 0.3 seconds of dark gives 0.8 seconds. Pulses, lights and marks all divide by
// this one period in blinkUpdate, which keeps them in step with each other.
constexpr float kBlinkPeriod = kBlinkLitTime + 0.3f;
// A timed step waits strictly longer than this after its entry.
constexpr float kTrainingWaitTime = 2.0f;
// The first camera station, reached over half a second.
constexpr float kCameraMoveTime = 0.5f;

// Zero means no training. A negative number read from the space's option counts as none too,
// because isTrainingActive asks for a number above zero.
int trainingNumber = 0;
KxUIButton* blinkButton = nullptr;
// Keeps the caller's pointer and not a copy, so the name has to outlive the blinking; the step
// tables pass string literals. Null means no light blinks. Only the first letter is looked at: M,
// G or S.
const char* blinkPanelLight = nullptr;
// Compared and handed to the marker only while a step's own lookup finds the actor, so a
// removed actor is never reached through them.
KxActor* markedActors[2] = {nullptr, nullptr};
// Created by the first initTrainingForSpace, kept from space to space and deleted in
// releaseTrainingHelper. It can be null when that allocation failed, so each use tests it first.
UnitHint* trainingMarker = nullptr;
// The common zero point of the pulse. Only setButtonBlink sets it to the current clock; a light or
// a mark that starts later joins the phase already running.
float blinkStartTime = 0.0f;

float clockNow() { return KxDirector::instance()->clock; }

// Drops the pointers without touching what they point to: no alpha is restored and no ghost look
// is taken off. That suits a change of space or the end of the game, when the buttons and actors
// may be gone. To end an aid on something still on screen, use setButtonBlink, setPanelLightBlink
// or markActor with false.
void forgetAids() {
    blinkButton = nullptr;
    blinkPanelLight = nullptr;
    markedActors[0] = markedActors[1] = nullptr;
    blinkStartTime = 0.0f;
}

// Asks only whether the attribute can be read; its value is thrown away. A null actor or a null
// name gives false, so callers may pass selectedActor unchecked.
bool hasAttribute(const KxActor* actor, const char* name) {
    std::string value;
    return actor && name && actor->GetAttribute(name, value);
}

// The panel's Go/Stop light: its first look (the Go look), dark, its second look (the
// look of a running puzzle).
constexpr int kGoStopFirstLook = 0;
constexpr int kGoStopDark = 1;
constexpr int kGoStopSecondLook = 2;

// The blinking light's look by its first letter: lit, or dark for the end of the period.
void showLight(char letter, bool lit) {
    // Both light helpers do nothing without a control panel, so steps may switch lights whether or
    // not a panel has been built.
    if (!controlPanel) return;
    // The Menu light has its own dark look, 0, and lit look, 2. Go and Stop share one light and
    // one dark look, so the dark case below is settled before the letter picks between their lit
    // looks.
    if (letter == 'M') controlPanel->setMenuLight(lit ? 2 : 0);
    else if (!lit) controlPanel->setGoStopLight(kGoStopDark);
    else if (letter == 'G') controlPanel->setGoStopLight(kGoStopFirstLook);
    else if (letter == 'S') controlPanel->setGoStopLight(kGoStopSecondLook);
}

// The light's resting piece once it stops blinking: after Go the running look, after Stop
// the Go look.
void restLight(char letter) {
    if (!controlPanel) return;
    // The resting look differs from the blinking one. Menu rests at 1, which showLight does not
    // use. After Go the light rests on the second look, the same one that Stop blinks with, and
    // after Stop on the first, the one Go blinks with, so the light then shows the state the
    // player has just switched to.
    switch (letter) {
    case 'M': controlPanel->setMenuLight(1); break;
    case 'G': controlPanel->setGoStopLight(kGoStopSecondLook); break;
    case 'S': controlPanel->setGoStopLight(kGoStopFirstLook); break;
    default: break;
    }
}

}  // namespace

// ---------------------------------------------------------------- the aids

bool isTrainingActive() { return !editorMode && trainingNumber > 0; }
int getTrainingNumber() { return trainingNumber; }
void clearTrainingNumber() { trainingNumber = 0; }

// Run once for each space, before TRN_START is sent: the machine's idle state clears the number on
// entry, so a number read before the machine gets there would be lost. The old number and aids are
// dropped first, which leaves no training active when there is no space or it lacks the option.
void initTrainingForSpace() {
    trainingNumber = 0;
    forgetAids();
    if (!trainingMarker) trainingMarker = new (std::nothrow) UnitHint();
    std::string value;
    if (!currentSpace || !currentSpace->GetOptionValue("Training", value)) return;
    // A number at the start of the text counts; anything else is no training.
    const long n = std::strtol(value.c_str(), nullptr, 10);
    // strtol yields 0 when the text has no leading number and stops at the first character that is
    // not a digit, so "2b" gives 2. The clamp keeps a huge number from wrapping into a valid
    // training number where long is wider than int.
    trainingNumber = static_cast<int>(std::clamp<long>(n, INT_MIN, INT_MAX));
}

void releaseTrainingHelper() {
    delete trainingMarker;
    trainingMarker = nullptr;
    // The button and the actors go with the game; nothing may reach them after it.
    forgetAids();
    trainingNumber = 0;
}

// To be called regularly while aids may be active, since nothing else moves the pulse. Time since
// blinkStartTime is folded into one period, and the same t drives the button's fade, the panel
// light and the ghost look.
void blinkUpdate() {
    if (!blinkButton && !blinkPanelLight && !markedActors[0] && !markedActors[1]) return;
    const float t = std::fmod(clockNow() - blinkStartTime, kBlinkPeriod);
    // A cosine moved into the range 0 to 1: full at the start of the period, 0.5 at 0.2 seconds,
    // invisible at 0.4 and full again at 0.8. Each period therefore begins and ends at full alpha,
    // with no jump between periods.
    const float alpha = (std::cos(2.0f * NI_PI * t / kBlinkPeriod) + 1.0f) * 0.5f;
    if (blinkButton) blinkButton->SetAlpha(alpha);
    // The light is switched and not faded: lit while t is below 0.5, dark for the remaining 0.3
    // seconds. The look is set again on every call, which also overrides a look given to the light
    // from elsewhere in the meantime.
    if (blinkPanelLight) showLight(blinkPanelLight[0], t < kBlinkLitTime);
    if ((markedActors[0] || markedActors[1]) && trainingMarker) trainingMarker->setGhostAlpha(alpha);
}

// One button pulses at a time. When switching off, the name is ignored and whichever button is
// pulsing is stopped, which is why the pulseOff aid carries no name.
void setButtonBlink(const char* name, bool on) {
    if (on) {
        // The button that pulsed before is left whole, not faded where the pulse stopped.
        if (blinkButton) blinkButton->SetAlpha(1.0f);
        // A null name, or a name for which no button comes back, leaves nothing pulsing. The clock
        // is restarted all the same, and a light or mark that is already blinking restarts its
        // phase with it.
        blinkButton = name ? KxUIManager::GetButton(name) : nullptr;
        blinkStartTime = clockNow();
        return;
    }
    if (!blinkButton) return;
    blinkButton->SetAlpha(1.0f);
    blinkButton = nullptr;
}

// Switching off clears whichever light is blinking but gives the resting look to the light named
// in the call, so a step's exit has to name the same light as its entry. Switching off with null
// stops the blinking and leaves the light in its last look.
void setPanelLightBlink(const char* light, bool on) {
    blinkPanelLight = on ? light : nullptr;
    if (!on && light) restLight(light[0]);
}

// Keeps the slots and the ghost look in agreement: an actor gets the look only when it gets a
// slot, and loses it only when it is found in one. Without an actor or a marker the call changes
// nothing, so a step whose lookup finds nobody still runs.
void markActor(KxActor* actor, bool on) {
    if (!actor || !trainingMarker) return;
    if (on) {
        // The first free slot is taken. Two slots are enough for the steps that mark both ends of
        // a connection, such as "ElectricSink" and "ElectricSource". With both taken, a further
        // actor is left unmarked and does not push out an earlier one.
        KxActor** slot = !markedActors[0] ? &markedActors[0] : !markedActors[1] ? &markedActors[1] : nullptr;
        if (!slot) return;
        *slot = actor;
        trainingMarker->applyGhostLook(actor);
        return;
    }
    // Actors are matched by pointer, so the exit of a step has to look up the same actor its entry
    // marked. The look is removed only from an actor that was marked here; calling this for
    // another one is harmless.
    if (markedActors[0] == actor) markedActors[0] = nullptr;
    else if (markedActors[1] == actor) markedActors[1] = nullptr;
    else return;
    trainingMarker->removeGhostLook(actor);
}

// With a name, changes that one button; with null, every button listed in buttonCommandTable.
// Names that the current layout has no button for are skipped, so one list serves layouts with
// different buttons.
void setButtonsClickable(const char* name, bool clickable) {
    if (name) {
        if (KxUIButton* button = KxUIManager::GetButton(name)) button->SetClickable(clickable);
        return;
    }
    for (const ButtonCommand& row : buttonCommandTable)
        if (KxUIButton* button = KxUIManager::GetButton(row.element)) button->SetClickable(clickable);
}

// An empty type is the master switch: it forgets the single types and sets pickAnyActor. Other
// types change only the set and leave pickAnyActor alone. For example, "" with false followed by
// "R4401" with true leaves just that type listed and the general flag off.
void setTypePickable(const std::string& type, bool on) {
    if (type.empty()) {
        trainingPickableTypes.clear();
        pickAnyActor = on;
    } else if (on) {
        trainingPickableTypes.insert(type);
    } else {
        trainingPickableTypes.erase(type);
    }
}

KxUIButton* trainingBlinkButton() { return blinkButton; }
const char* trainingBlinkLight() { return blinkPanelLight; }
// A slot number other than 0 or 1 gives null, as an empty slot does, so a caller can't read past
// the array.
KxActor* trainingMarkedActor(int slot) { return slot == 0 || slot == 1 ? markedActors[slot] : nullptr; }
UnitHint* trainingMarkerObject() { return trainingMarker; }

namespace {

// ---------------------------------------------------------------- the composites' codes

// Training 1 opens the controls one by one: at first only the Menu button, three of its
// buttons and the robot guide.
void lockTrainingButtons(R&, B*) {
    // The order matters: everything is switched off first and the four starting buttons are
    // switched on again after it. The other way round, the sweep over the table would disable
    // those four as well.
    setButtonsClickable(nullptr, false);
    for (const char* name : {"Menu", "MenuContButton", "MenuSkipTutButton", "MenuQuitAdvButton"})
        setButtonsClickable(name, true);
    // The call with the empty type clears the set, so it has to come before the guide is added.
    // Without the guide in the set the player could not click him, and step 2 waits for exactly
    // that click.
    setTypePickable("", false);
    setTypePickable(kGuideType, true);
    edgeScrollAllowed = false;
    lockAllowed = false;
}

// Opens everything, not just what lockTrainingButtons closed. Steps change buttons, pickable types
// and the edge scroll as they go, so this exit cannot rely on any particular state and has to work
// from whichever step the training is left.
void unlockTrainingButtons(R&, B*) {
    setButtonsClickable(nullptr, true);
    setTypePickable("", true);
    edgeScrollAllowed = true;
    lockAllowed = true;
}

// Trainings 2 to 4 are puzzles whose units stay put, run only once the guide asks for Go.
void lockMissionButtons(R&, B*) {
    // "GoStop" becomes clickable again at step 14 of these trainings, where the guide asks for Go.
    // The three menu buttons stay closed until the composite is left.
    for (const char* name : {"GoStop", "MenuRestartMissionButton", "MenuOptionsButton", "MenuExitButton"})
        setButtonsClickable(name, false);
    lockAllowed = false;
}

void unlockMissionButtons(R&, B*) {
    setButtonsClickable(nullptr, true);
    lockAllowed = true;
}

// ---------------------------------------------------------------- the step checks

// A narration ends on the first poll after its voice stopped.
bool voiceFinishedCheck(R&, B*, int code) { return code != EV_TICK || !isVoicePlaying(); }

// The last narration of trainings 2 to 4 also lets go of its finished voice.
bool voiceEndedStopCheck(R&, B*, int code) {
    // Any event other than the poll passes at once. On a poll the step holds while the voice
    // plays; once it has ended, the voice is let go before the transition to the hand-off step is
    // taken.
    if (code != EV_TICK) return true;
    if (isVoicePlaying()) return false;
    stopVoice();
    return true;
}

// The poll of an action step: it moves on by itself only in auto-play once its voice has
// ended; otherwise it waits, and lets go of the ended voice.
bool actionPollPasses() {
    // The voice is asked once so that both tests below judge the same moment. In auto-play a cue
    // that has ended passes the step as if the player had done the action. In normal play the same
    // moment only releases the voice, and the step goes on waiting for its notice.
    const bool speaking = isVoicePlaying();
    if (autoPlayMode && !speaking) return true;
    if (!speaking) stopVoice();
    return false;
}

// The default check of an action step. The guard is shared by the step's notice and the poll, so
// it has to tell them apart: the notice passes unconditionally, the poll only through
// actionPollPasses.
bool actionOrVoiceCheck(R&, B*, int code) { return code != EV_TICK || actionPollPasses(); }

// Compares the type name and not the instance name. With nothing selected the answer is false,
// which lets the placement and rotation checks turn down an event that arrives after the selection
// has gone.
bool isSelectedType(const char* type) {
    return selectedActor && std::strcmp(selectedActor->GetTypeName(), type) == 0;
}

// Positions on the placement grid: plus one half, truncated toward zero.
float gridCell(float coordinate) { return std::trunc(coordinate + 0.5f); }

// The placed unit must stand on the cell of the target, height aside. With nothing
// selected the drop is not the one asked for.
bool unitPlacedCheck(R&, B*, int code) {
    // The poll comes first, so auto-play can pass this step without a unit having been placed. The
    // position is tested only for the real placement notice.
    if (code == EV_TICK) return actionPollPasses();
    if (code != TRN_UNIT_PLACED) return true;
    if (!isSelectedType("W7179")) return false;
    const KxActor* target = findActorByName("W7207");
    if (!target) return false;
    const NiPoint3 placed = selectedActor->GetWorldTranslate();
    const NiPoint3 wanted = target->GetWorldTranslate();
    // Both positions are rounded before they are compared, so a unit need not stand exactly on the
    // target. A unit at x 4.6 and a target at x 5.2 both give cell 5 and match; a unit at 4.4
    // gives 4 and the step keeps waiting. A failed test leaves the step active for another try.
    return gridCell(placed.x) == gridCell(wanted.x) && gridCell(placed.y) == gridCell(wanted.y);
}

bool unitRotatedCheck(R&, B*, int code) {
    if (code == EV_TICK) return actionPollPasses();
    if (code != TRN_UNIT_ROTATED) return true;
    if (!isSelectedType("W7179")) return false;
    // The heading comes in radians and is divided by pi / 180 to get degrees. The sum is rounded
    // below because a turned unit rarely yields exactly 90 in floating point: 89.5 up to just
    // under 90.5 is accepted, and 88 is not.
    const float degrees = getActorHeading(selectedActor) / (NI_PI * (1.0f / 180.0f));
    return std::trunc(degrees + 0.5f) == 90.0f;
}

// The unit menu must have been opened on a unit with the wanted connection role.
bool selectedHasRole(const char* first, const char* second) {
    // Either role is enough, as a cord or belt may be started from whichever end the player
    // picked. The second name is optional; the rope step passes null because only its "RopeSource"
    // end will do.
    return hasAttribute(selectedActor, first) || (second && hasAttribute(selectedActor, second));
}
bool roleCheck(int code, const char* first, const char* second) {
    // As in the other action checks, the poll is settled before the selection is looked at.
    // Opening the menu of a unit without the role gives false, so the step stays and the player
    // can try another unit.
    if (code == EV_TICK) return actionPollPasses();
    if (code != TRN_UNIT_MENU) return true;
    return selectedHasRole(first, second);
}
bool cordPointCheck(R&, B*, int code) { return roleCheck(code, "ElectricSink", "ElectricSource"); }
bool beltPointCheck(R&, B*, int code) { return roleCheck(code, "BeltSink", "BeltSource"); }
bool ropePointCheck(R&, B*, int code) { return roleCheck(code, "RopeSource", nullptr); }

// The start field is a template argument because a guard is a plain function without data of its
// own. Each of trainings 2 to 4 gets its own instance, W2, W3 and W4, reading the field that its
// step 15 filled in on entry.
template <float TrainingRecord::*Start>
bool waitElapsedCheck(R& r, B*, int code) {
    // The comparison is strict: started at clock 10.0, the step still waits at exactly 12.0 and
    // leaves on the first poll after that. The start has to be written by the startWaitClock aid
    // of the same training, otherwise the wait is measured from an old value.
    return code != EV_TICK || clockNow() - r.*Start > kTrainingWaitTime;
}

// Runs at the machine's start and after a training is aborted. Clearing the number here makes
// isTrainingActive false again, so a later TRN_START is refused until initTrainingForSpace has
// read a new number.
void idleEntry(R&, B*) { clearTrainingNumber(); }

// Refuses the start in the editor and in a space without a training number. The machine then stays
// idle and does not go through the choice point.
bool startTrainingCheck(R&, B*, int code) { return code != TRN_START || isTrainingActive(); }

// The returned text has to equal the name of one of the transitions leaving the choice point in
// buildTrainingLayout. A positive number without a training, such as 7, passes the start check but
// takes "ToIdle", where it is cleared.
const char* chooseTraining(R&, B*) {
    switch (getTrainingNumber()) {
    case 1: return "ToTraining_1";
    case 2: return "ToTraining_2";
    case 3: return "ToTraining_3";
    case 4: return "ToTraining_4";
    default: return "ToIdle";
    }
}

// ---------------------------------------------------------------- the steps' vocabulary

enum class AidKind : unsigned char {
    None, Pulse, PulseOff, Clickable, Light, MarkType, MarkRole, PulseOwnRole, Camera, EdgeScroll, Lock,
    Pickable, StopVoice, WaitClock, HandOff,
};

// One small instruction for a step's entry or exit, carried out by runAid. Which fields count
// depends on the kind, and the helper functions below fill in just those. A default Aid does
// nothing, so unused places in a step's arrays need no end mark.
struct Aid {
    AidKind kind = AidKind::None;
    const char* name = nullptr;
    const char* other = nullptr;
    bool on = true;
    // Set for WaitClock only: it says which field of the record receives the time. The tables are
    // constant, so they can name the field but not point into a particular record.
    float TrainingRecord::*clock = nullptr;
};

constexpr Aid pulse(const char* button) { return {AidKind::Pulse, button}; }
constexpr Aid pulseOff() { return {AidKind::PulseOff, nullptr, nullptr, false}; }
constexpr Aid clickable(const char* button) { return {AidKind::Clickable, button}; }
constexpr Aid unclickable(const char* button) { return {AidKind::Clickable, button, nullptr, false}; }
constexpr Aid light(const char* which) { return {AidKind::Light, which}; }
constexpr Aid lightOff(const char* which) { return {AidKind::Light, which, nullptr, false}; }
constexpr Aid markType(const char* type) { return {AidKind::MarkType, type}; }
constexpr Aid unmarkType(const char* type) { return {AidKind::MarkType, type, nullptr, false}; }
constexpr Aid markRole(const char* role) { return {AidKind::MarkRole, role}; }
constexpr Aid unmarkRole(const char* role) { return {AidKind::MarkRole, role, nullptr, false}; }
// The selected unit's own role button, the first of the two it has.
constexpr Aid pulseOwnRole(const char* first, const char* second) { return {AidKind::PulseOwnRole, first, second}; }
constexpr Aid pulseOwnRoleOff(const char* first, const char* second) {
    // The names are passed again for the exit because runAid chooses the button from the unit
    // selected at that moment; the choice made on entry is not stored.
    return {AidKind::PulseOwnRole, first, second, false};
}
constexpr Aid firstCamera() { return {AidKind::Camera}; }
constexpr Aid allowEdgeScroll() { return {AidKind::EdgeScroll}; }
// Changes lockAllowed, the flag the composites close on entry and open on exit. Training 1 opens
// it in step 40, where a unit has to be moved, and closes it in step 41 so the unit stays where it
// was put.
constexpr Aid allowDrag(bool on) { return {AidKind::Lock, nullptr, nullptr, on}; }
constexpr Aid pickable(const char* type, bool on) { return {AidKind::Pickable, type, nullptr, on}; }
constexpr Aid silence() { return {AidKind::StopVoice}; }
constexpr Aid startWaitClock(float TrainingRecord::*start) {
    return {AidKind::WaitClock, nullptr, nullptr, true, start};
}
constexpr Aid handOffToMission(const char* mission) { return {AidKind::HandOff, mission}; }

// One way out of a step; a null target is the step itself.
struct Way {
    // The codes of one way share its guard, so a guard used with two codes has to look at the code
    // it is given. The count says how many entries are valid; the rest stay zero and are not
    // turned into triggers.
    int codes[2] = {};
    int count = 0;
    frame::Guard<R> guard = nullptr;
    const char* target = nullptr;
    frame::Kind kind = frame::External;
};

struct Leave {
    Way ways[2] = {};
    int count = 0;
};

constexpr Leave leaves(Way a) { return {{a}, 1}; }
constexpr Leave leaves(Way a, Way b) { return {{a, b}, 2}; }
constexpr Way onPoll(frame::Guard<R> guard, const char* next) { return {{EV_TICK}, 1, guard, next}; }
// Pairs the awaited notice with the poll, so the same way out serves the player's action and
// auto-play. The check has to accept both codes.
constexpr Way onNotice(int notice, frame::Guard<R> check, const char* next) {
    return {{notice, EV_TICK}, 2, check, next};
}
// Names no target, so buildTrainingLayout fills in the step itself, and has no guard, so each
// guide click counts. AOnce leaves this way out, as step 2 needs: there the guide click is the
// awaited action and has to lead on, not repeat the cue.
constexpr Way onGuideClickRepeat() { return {{TRN_GUIDE_CLICKED}, 1, nullptr, nullptr, frame::Reentry}; }

// N: a narration, to the next step once its voice has stopped.
constexpr Leave N(const char* next) { return leaves(onPoll(voiceFinishedCheck, next)); }
// The last narration of trainings 2 to 4.
constexpr Leave NStop(const char* next) { return leaves(onPoll(voiceEndedStopCheck, next)); }
// A narration before a step that asks to complete a connection: one made meanwhile skips it.
constexpr Leave NSkip(const char* next, const char* skipTo) {
    // The notice that a connection was made comes once. If it arrived during this narration and
    // were not caught here, the next step would wait for it in vain. In training 2, step 11 goes
    // to step 12 when its voice ends, but straight to step 13 when the connection is made first.
    return leaves(onPoll(voiceFinishedCheck, next), {{TRN_CONN_MADE}, 1, nullptr, skipTo});
}
// A: an action step, on its notice (or the test's pass) to the next step; a guide click
// says its cue again.
constexpr Leave A(int notice, const char* next, frame::Guard<R> check = actionOrVoiceCheck) {
    return leaves(onNotice(notice, check, next), onGuideClickRepeat());
}
constexpr Leave AOnce(int notice, const char* next) { return leaves(onNotice(notice, actionOrVoiceCheck, next)); }
// T: the timed step after Go.
constexpr Leave T(frame::Guard<R> elapsed, const char* next) { return leaves(onPoll(elapsed, next)); }
// Without a guard the first poll leads on. Step 52 uses it to put one poll between the camera move
// in the exit of step 51 and the cue of step 53.
constexpr Leave passOnPoll(const char* next) { return leaves(onPoll(nullptr, next)); }
// Training 1 after Go: the goal leads to the closing cue, a guide click back to the Go step.
constexpr Leave goalWait(const char* onGoal, const char* onGuide) {
    return leaves({{EV_GOAL}, 1, nullptr, onGoal}, {{TRN_GUIDE_CLICKED}, 1, nullptr, onGuide});
}
// The closing narration of training 1 stays until the next space's TRN_ABORT.
constexpr Leave stays() { return leaves({{EV_TICK}, 1, voiceFinishedCheck, nullptr, frame::Internal}); }
constexpr Leave none() { return Leave{{Way{}, Way{}}, 0}; }

// One row of a training. On entry the cue is spoken first and then the aids run from left to
// right; on exit the two exit aids run in order. An aid that lasts beyond its step, such as a
// clickable button, is simply not undone here and holds until a later step or the composite's exit
// changes it.
struct Step {
    const char* name;
    const char* cue;  // null: the step says nothing
    Aid entry[4];
    Leave leave;
    Aid exit[2] = {};
};

constexpr auto W2 = &waitElapsedCheck<&TrainingRecord::training2WaitStart>;
constexpr auto W3 = &waitElapsedCheck<&TrainingRecord::training3WaitStart>;
constexpr auto W4 = &waitElapsedCheck<&TrainingRecord::training4WaitStart>;

// ---------------------------------------------------------------- the four trainings

// clang-format off
const Step kSteps[] = {
    // Training 1: the controls of play.
    // step               cue            entry aids after the cue                                     leaves on, then                                         exit code
    {"Training1Step01", "m0010_010",  {},                                                          N("Training1Step02")},
    {"Training1Step02", "m0010_020a", {markType(kGuideType)},                                      AOnce(TRN_GUIDE_CLICKED, "Training1Step03"),            {unmarkType(kGuideType)}},
    {"Training1Step03", "m0010_020b", {},                                                          N("Training1Step04")},
    {"Training1Step04", "m0010_030a", {light("Menu")},                                             A(TRN_MENU_OPENED, "Training1Step05"),                  {lightOff("Menu")}},
    {"Training1Step05", "m0010_030b", {},                                                          N("Training1Step06")},
    // The pulse goes on until step 8 pulses another button.
    {"Training1Step06", "m0010_040a", {pulse("MenuContButton")},                                   A(TRN_MENU_CLOSED, "Training1Step07")},
    {"Training1Step07", "m0010_040b", {},                                                          N("Training1Step08")},
    {"Training1Step08", "m0010_050a", {pulse("NextCam"), clickable("NextCam")},                    A(TRN_NEXT_CAM, "Training1Step09"),                     {pulseOff()}},
    {"Training1Step09", "m0010_050b", {},                                                          N("Training1Step10")},
    {"Training1Step10", "m0010_060a", {pulse("NextCam")},                                          A(TRN_NEXT_CAM, "Training1Step11"),                     {pulseOff()}},
    {"Training1Step11", "m0010_060b", {},                                                          N("Training1Step12")},
    {"Training1Step12", "m0010_070a", {pulse("PrevCam"), clickable("PrevCam")},                    A(TRN_PREV_CAM, "Training1Step13"),                     {pulseOff()}},
    {"Training1Step13", "m0010_070b", {},                                                          N("Training1Step14")},
    {"Training1Step14", "m0010_080a", {pulse("Nav_Pivot"), clickable("Nav_Pivot")},                A(TRN_NAV_PIVOT, "Training1Step15"),                    {pulseOff()}},
    {"Training1Step15", "m0010_080b", {},                                                          N("Training1Step16")},
    {"Training1Step16", "m0010_090a", {pulse("Nav_InOut"), clickable("Nav_InOut")},                A(TRN_NAV_IN_OUT, "Training1Step17"),                   {pulseOff()}},
    {"Training1Step17", "m0010_090b", {},                                                          N("Training1Step18")},
    {"Training1Step18", "m0010_100a", {pulse("Nav_InOut")},                                        A(TRN_NAV_IN_OUT, "Training1Step19"),                   {pulseOff()}},
    {"Training1Step19", "m0010_100b", {},                                                          N("Training1Step20")},
    {"Training1Step20", "m0010_110a", {allowEdgeScroll()},                                         A(TRN_SCROLL_LEFT, "Training1Step21")},
    {"Training1Step21", "m0010_110b", {},                                                          N("Training1Step22")},
    {"Training1Step22", "m0010_120a", {},                                                          A(TRN_SCROLL_RIGHT, "Training1Step23")},
    {"Training1Step23", "m0010_120b", {},                                                          N("Training1Step24")},
    {"Training1Step24", "m0010_130a", {},                                                          A(TRN_SCROLL_UP, "Training1Step25")},
    {"Training1Step25", "m0010_130b", {},                                                          N("Training1Step26")},
    {"Training1Step26", "m0010_140a", {},                                                          A(TRN_SCROLL_DOWN, "Training1Step27")},
    {"Training1Step27", "m0010_150",  {firstCamera()},                                             N("Training1Step28")},
    {"Training1Step28", "m0010_160",  {},                                                          N("Training1Step29")},
    {"Training1Step29", "m0010_170a", {light("Go"), clickable("GoStop")},                          A(TRN_GO, "Training1Step30"),                           {lightOff("Go")}},
    {"Training1Step30", "m0010_170b", {unclickable("GoStop")},                                     N("Training1Step31")},
    {"Training1Step31", "m0010_180a", {pulse("R4411"), clickable("R4411")},                        A(TRN_CREW_BUTTON, "Training1Step32"),                  {pulseOff()}},
    {"Training1Step32", "m0010_180b", {},                                                          N("Training1Step33")},
    {"Training1Step33", "m0010_190a", {pulse("ICam"), clickable("ICam")},                          A(TRN_ICAM, "Training1Step34"),                         {pulseOff()}},
    {"Training1Step34", "m0010_190b", {},                                                          N("Training1Step35")},
    {"Training1Step35", "m0010_195a", {pulse("SmartCam"), clickable("SmartCam")},                  A(TRN_SMARTCAM, "Training1Step36"),                     {pulseOff()}},
    {"Training1Step36", "m0010_195b", {},                                                          N("Training1Step37")},
    {"Training1Step37", "m0010_200a", {light("Stop"), clickable("GoStop")},                        A(TRN_STOP, "Training1Step38"),                         {lightOff("Stop")}},
    {"Training1Step38", "m0010_200b", {},                                                          N("Training1Step39")},
    {"Training1Step39", "m0010_210",  {markType("W7179"), firstCamera(), unclickable("GoStop")},   N("Training1Step40"),                                   {unmarkType("W7179")}},
    {"Training1Step40", "m0010_220a", {markType("W7207"), pickable("W7179", true), allowDrag(true)}, A(TRN_UNIT_PLACED, "Training1Step41", unitPlacedCheck), {unmarkType("W7207")}},
    {"Training1Step41", "m0010_220b", {allowDrag(false)},                                          N("Training1Step42")},
    {"Training1Step42", "m0010_230a", {},                                                          A(TRN_UNIT_MENU, "Training1Step43")},
    {"Training1Step43", "m0010_230b", {},                                                          N("Training1Step44")},
    {"Training1Step44", "m0010_240a", {pulse("RotateCW"), clickable("RotateCW")},                  A(TRN_UNIT_ROTATED, "Training1Step45"),                 {pulseOff()}},
    {"Training1Step45", "m0010_240b", {},                                                          N("Training1Step46")},
    {"Training1Step46", "m0010_250a", {pulse("RotateCW")},                                         A(TRN_UNIT_ROTATED, "Training1Step47", unitRotatedCheck), {pulseOff()}},
    {"Training1Step47", "m0010_250b", {},                                                          N("Training1Step48")},
    {"Training1Step48", "m0010_260a", {pulse("Info"), clickable("Info")},                          A(TRN_INFO, "Training1Step49"),                         {pulseOff()}},
    {"Training1Step49", "m0010_260b", {},                                                          N("Training1Step50")},
    {"Training1Step50", "m0010_270a", {},                                                          A(TRN_UNIT_MENU, "Training1Step51"),                    {pickable("W7179", false)}},
    {"Training1Step51", "m0010_275",  {pulse("Hint")},                                             AOnce(TRN_UNIT_MENU_CLOSED, "Training1Step52"),         {pulseOff(), firstCamera()}},
    {"Training1Step52", nullptr,      {},                                                          passOnPoll("Training1Step53")},
    {"Training1Step53", "m0010_280a", {light("Go"), clickable("GoStop")},                          A(TRN_GO, "Training1Step54"),                           {lightOff("Go")}},
    {"Training1Step54", nullptr,      {silence()},                                                 goalWait("Training1Step55", "Training1Step53")},
    {"Training1Step55", "m0010_280b", {unclickable("GoStop")},                                     stays()},
    // Named only as the target of step 55's internal transition; never entered.
    {"Training1Step56", nullptr,      {},                                                          none()},

    // Training 2: the electric cord.
    {"Training2Step01", "m0020_010",  {},                                                          N("Training2Step02")},
    {"Training2Step02", "m0020_020",  {},                                                          N("Training2Step03")},
    {"Training2Step03", "m0020_030",  {},                                                          N("Training2Step04")},
    {"Training2Step04", "m0020_040b", {},                                                          N("Training2Step05")},
    {"Training2Step05", "m0020_050b", {},                                                          N("Training2Step06")},
    {"Training2Step06", "m0020_060a", {markRole("ElectricSink"), markRole("ElectricSource")},      A(TRN_UNIT_MENU, "Training2Step07", cordPointCheck),    {unmarkRole("ElectricSink"), unmarkRole("ElectricSource")}},
    {"Training2Step07", "m0020_060b", {},                                                          N("Training2Step08")},
    {"Training2Step08", "m0020_070a", {pulseOwnRole("ElectricSink", "ElectricSource")},            A(TRN_CORD_POINT, "Training2Step09"),                   {pulseOwnRoleOff("ElectricSink", "ElectricSource")}},
    {"Training2Step09", "m0020_070b", {},                                                          N("Training2Step10")},
    {"Training2Step10", "m0020_080a", {markRole("ElectricSink"), markRole("ElectricSource")},      A(TRN_CONN_FIRST_END, "Training2Step11"),               {unmarkRole("ElectricSink"), unmarkRole("ElectricSource")}},
    {"Training2Step11", "m0020_080b", {},                                                          NSkip("Training2Step12", "Training2Step13")},
    {"Training2Step12", "m0020_090a", {},                                                          A(TRN_CONN_MADE, "Training2Step13")},
    {"Training2Step13", "m0020_090b", {},                                                          N("Training2Step14")},
    {"Training2Step14", "m0020_100a", {light("Go"), clickable("GoStop")},                          A(TRN_GO, "Training2Step15"),                           {lightOff("Go")}},
    {"Training2Step15", nullptr,      {startWaitClock(&TrainingRecord::training2WaitStart)},       T(W2, "Training2Step16")},
    {"Training2Step16", "m0020_100b", {},                                                          N("Training2Step17")},
    {"Training2Step17", "m0020_110a", {light("Stop")},                                             A(TRN_STOP, "Training2Step18"),                         {lightOff("Stop")}},
    {"Training2Step18", "m0020_110b", {},                                                          N("Training2Step19")},
    {"Training2Step19", "m0020_120",  {},                                                          N("Training2Step20")},
    {"Training2Step20", "m0020_130",  {},                                                          NStop("Training2Step21")},
    {"Training2Step21", nullptr,      {handOffToMission("M2100")},                                 none()},

    // Training 3: the belt.
    {"Training3Step01", "m0030_010",  {},                                                          N("Training3Step02")},
    {"Training3Step02", "m0030_020",  {},                                                          N("Training3Step03")},
    {"Training3Step03", "m0030_030",  {},                                                          N("Training3Step04")},
    {"Training3Step04", "m0030_040b", {},                                                          N("Training3Step05")},
    {"Training3Step05", "m0030_050b", {},                                                          N("Training3Step06")},
    {"Training3Step06", "m0030_070a", {markRole("BeltSink"), markRole("BeltSource")},              A(TRN_UNIT_MENU, "Training3Step07", beltPointCheck),    {unmarkRole("BeltSink"), unmarkRole("BeltSource")}},
    {"Training3Step07", "m0030_070b", {},                                                          N("Training3Step08")},
    {"Training3Step08", "m0030_080a", {pulseOwnRole("BeltSink", "BeltSource")},                    A(TRN_BELT_POINT, "Training3Step09"),                   {pulseOwnRoleOff("BeltSink", "BeltSource")}},
    {"Training3Step09", "m0030_080b", {},                                                          N("Training3Step10")},
    {"Training3Step10", "m0030_090a", {markRole("BeltSink"), markRole("BeltSource")},              A(TRN_CONN_FIRST_END, "Training3Step11"),               {unmarkRole("BeltSink"), unmarkRole("BeltSource")}},
    {"Training3Step11", "m0030_090b", {},                                                          NSkip("Training3Step12", "Training3Step13")},
    {"Training3Step12", "m0030_100a", {},                                                          A(TRN_CONN_MADE, "Training3Step13")},
    {"Training3Step13", "m0030_100b", {},                                                          N("Training3Step14")},
    {"Training3Step14", "m0030_110a", {light("Go"), clickable("GoStop")},                          A(TRN_GO, "Training3Step15"),                           {lightOff("Go")}},
    {"Training3Step15", nullptr,      {startWaitClock(&TrainingRecord::training3WaitStart)},       T(W3, "Training3Step16")},
    {"Training3Step16", "m0030_110b", {},                                                          N("Training3Step17")},
    {"Training3Step17", "m0030_120a", {light("Stop")},                                             A(TRN_STOP, "Training3Step18"),                         {lightOff("Stop")}},
    {"Training3Step18", "m0030_120b", {},                                                          N("Training3Step19")},
    {"Training3Step19", "m0030_130",  {},                                                          N("Training3Step20")},
    {"Training3Step20", "m0030_140",  {},                                                          NStop("Training3Step21")},
    {"Training3Step21", nullptr,      {handOffToMission("M3010")},                                 none()},

    // Training 4: the rope, from the "RopeSource" unit through the W7074 unit to the W7027 unit.
    {"Training4Step01", "m0040_010",  {},                                                          N("Training4Step02")},
    {"Training4Step02", "m0040_020",  {},                                                          N("Training4Step03")},
    {"Training4Step03", "m0040_030",  {},                                                          N("Training4Step04")},
    {"Training4Step04", "m0040_040a", {markRole("RopeSource")},                                    A(TRN_UNIT_MENU, "Training4Step05", ropePointCheck),    {unmarkRole("RopeSource")}},
    {"Training4Step05", "m0040_040b", {},                                                          N("Training4Step06")},
    {"Training4Step06", "m0040_050a", {pulse("RopeSource")},                                       A(TRN_ROPE_POINT, "Training4Step07"),                   {pulseOff()}},
    {"Training4Step07", "m0040_050b", {},                                                          N("Training4Step08")},
    {"Training4Step08", "m0040_055a", {markRole("RopeSource")},                                    A(TRN_CONN_FIRST_END, "Training4Step09"),               {unmarkRole("RopeSource")}},
    {"Training4Step09", "m0040_055b", {},                                                          N("Training4Step10")},
    {"Training4Step10", "m0040_060a", {markType("W7074")},                                         A(TRN_CONN_FIRST_END, "Training4Step11"),               {unmarkType("W7074")}},
    {"Training4Step11", "m0040_060b", {},                                                          NSkip("Training4Step12", "Training4Step13")},
    {"Training4Step12", "m0040_070a", {markType("W7027")},                                         A(TRN_CONN_MADE, "Training4Step13"),                    {unmarkType("W7027")}},
    {"Training4Step13", "m0040_070b", {},                                                          N("Training4Step14")},
    {"Training4Step14", "m0040_080a", {light("Go"), clickable("GoStop")},                          A(TRN_GO, "Training4Step15"),                           {lightOff("Go")}},
    {"Training4Step15", nullptr,      {startWaitClock(&TrainingRecord::training4WaitStart)},       T(W4, "Training4Step16")},
    {"Training4Step16", "m0040_080b", {},                                                          N("Training4Step17")},
    {"Training4Step17", "m0040_090a", {light("Stop")},                                             A(TRN_STOP, "Training4Step18"),                         {lightOff("Stop")}},
    {"Training4Step18", "m0040_090b", {},                                                          N("Training4Step19")},
    {"Training4Step19", "m0040_100",  {},                                                          N("Training4Step20")},
    {"Training4Step20", "m0040_110",  {},                                                          N("Training4Step21")},
    {"Training4Step21", "m0040_120",  {},                                                          NStop("Training4Step22")},
    {"Training4Step22", nullptr,      {handOffToMission("M3060")},                                 none()},
};
// clang-format on

constexpr std::size_t kStepCount = std::extent_v<decltype(kSteps)>;

// The composites in the order of their steps in kSteps.
struct TrainingBlock {
    // Ties a run of consecutive rows in kSteps to its composite. There is no start index: it
    // follows from the step counts of the blocks before it, so the order here has to match the
    // order of the steps.
    const char* composite;
    const char* entryPort;
    const char* exitPort;
    const char* branch;
    KxState* TrainingRecord::*history;
    frame::Action<R> entry;
    frame::Action<R> exit;
    std::size_t steps;
};
const TrainingBlock kTrainings[] = {
    {"Training1State", "Training1EntryPort", "Training1ExitPort", "ToTraining_1", &R::training1History,
     lockTrainingButtons, unlockTrainingButtons, 56},
    {"Training2State", "Training2EntryPort", "Training2ExitPort", "ToTraining_2", &R::training2History,
     lockMissionButtons, unlockMissionButtons, 21},
    {"Training3State", "Training3EntryPort", "Training3ExitPort", "ToTraining_3", &R::training3History,
     lockMissionButtons, unlockMissionButtons, 21},
    {"Training4State", "Training4EntryPort", "Training4ExitPort", "ToTraining_4", &R::training4History,
     lockMissionButtons, unlockMissionButtons, 22},
};
// Checks the total only. Moving a step from one training to another keeps 120 and passes, so the
// step counts in kTrainings have to be adjusted by hand, or a step ends up in the wrong composite.
static_assert(kStepCount == 120, "the trainings have 56 + 21 + 21 + 22 steps");

// ---------------------------------------------------------------- running a step's aids

// The last step of trainings 2 to 4 names the next space and asks the game flow to load
// it; outside auto-play a player without an adventure slot goes back to the main menu.
void handOff(const char* mission, B* b) {
    // Auto-play goes on to the mission whatever the slot; otherwise a negative slot number means
    // the player has no adventure to continue, and "MM" replaces the mission.
    const bool toMainMenu = !autoPlayMode && getCurrentSlot() < 0;
    // The target is written before the event is sent, so it is in place however soon the reload is
    // handled. It stays written even when there is no actor to send the event from.
    portalRecord.targetSpace = toMainMenu ? "MM" : mission;
    portalRecord.portalExitPending = false;
    KxActor* self = b ? b->getActor() : nullptr;
    if (!self) return;
    if (KxEvent* e = new (std::nothrow) KxEvent(CMD_RELOAD_PUZZLE)) KxEventManager::SendEvent(self, e);
}

// The one place where the table's instructions become calls. Each kind reads only the fields its
// helper function filled in, so a new kind needs an entry in AidKind, a helper and a case here.
void runAid(const Aid& aid, R& r, B* b) {
    switch (aid.kind) {
    case AidKind::None: break;
    case AidKind::Pulse: setButtonBlink(aid.name, true); break;
    case AidKind::PulseOff: setButtonBlink(nullptr, false); break;
    case AidKind::Clickable: setButtonsClickable(aid.name, aid.on); break;
    case AidKind::Light: setPanelLightBlink(aid.name, aid.on); break;
    // Marks are looked up anew on entry and on exit and no pointer is kept in the table. If the
    // actor has gone by the time of the exit, the lookup hands markActor null and the removed
    // actor is not touched.
    case AidKind::MarkType: markActor(findActorByName(aid.name), aid.on); break;
    case AidKind::MarkRole: markActor(findActorWithAttribute(aid.name, ""), aid.on); break;
    case AidKind::PulseOwnRole:
        if (!selectedActor) break;
        // The first role wins when the unit has both, so a unit with "ElectricSink" and
        // "ElectricSource" pulses the sink's button. A unit with neither changes nothing. The
        // role's name is also the name of its button in the unit menu.
        if (hasAttribute(selectedActor, aid.name)) setButtonBlink(aid.name, aid.on);
        else if (hasAttribute(selectedActor, aid.other)) setButtonBlink(aid.other, aid.on);
        break;
    case AidKind::Camera: selectCamera(0, kCameraMoveTime, true); break;
    case AidKind::EdgeScroll: edgeScrollAllowed = true; break;
    case AidKind::Lock: lockAllowed = aid.on; break;
    case AidKind::Pickable: setTypePickable(aid.name, aid.on); break;
    case AidKind::StopVoice: stopVoice(); break;
    case AidKind::WaitClock: r.*(aid.clock) = clockNow(); break;
    case AidKind::HandOff: handOff(aid.name, b); break;
    }
}

// The step number is a template argument because an entry action receives only the record and the
// behavior and cannot be told which row it belongs to. One function is made for each row of
// kSteps.
template <std::size_t I>
void stepEntry(R& r, B* b) {
    const Step& step = kSteps[I];
    if (step.cue) playVoice(step.cue, kGuideType);
    for (const Aid& aid : step.entry) runAid(aid, r, b);
}

template <std::size_t I>
void stepExit(R& r, B* b) {
    for (const Aid& aid : kSteps[I].exit) runAid(aid, r, b);
}

// Expands the numbers 0 to 119 into an array of function pointers, so that entry i runs row i of
// kSteps. buildTrainingLayout can then pick a step's code with an ordinary run-time index, which a
// template argument would not allow.
template <std::size_t... I>
constexpr std::array<frame::Action<R>, sizeof...(I)> entryCodes(std::index_sequence<I...>) {
    return {&stepEntry<I>...};
}
template <std::size_t... I>
constexpr std::array<frame::Action<R>, sizeof...(I)> exitCodes(std::index_sequence<I...>) {
    return {&stepExit<I>...};
}
constexpr auto kStepEntries = entryCodes(std::make_index_sequence<kStepCount>{});
constexpr auto kStepExits = exitCodes(std::make_index_sequence<kStepCount>{});

// ---------------------------------------------------------------- the layout

frame::Triggers triggersOf(const Way& way) {
    frame::Triggers t;
    for (int i = 0; i < way.count; ++i) t.codes[t.count++] = way.codes[i];
    return t;
}

// Turns the tables into nodes and transitions. A composite is added before its ports and steps,
// which name it as their parent, and each step's ways out are added in table order. Targets are
// given by name, so a way may lead to a step whose node is added later.
frame::Layout<R> buildTrainingLayout() {
    using Row = frame::Rows<R>;
    using frame::External;
    frame::Layout<R> layout{"TrainingMachine", "TrainingIdleState", {}, {}};
    auto& nodes = layout.nodes;
    auto& trans = layout.transitions;
    // The frame keeps every choice point inside a composite, so the machine's states sit in
    // one top composite without code of its own.
    nodes.push_back(Row::composite("TrainingTopState", frame::Top, nullptr));
    nodes.push_back(Row::state("TrainingIdleState", "TrainingTopState", idleEntry));
    nodes.push_back(Row::choice("TrainingChoicePoint", "TrainingTopState", chooseTraining));
    trans.push_back({"TrainingIdleState", {TRN_START}, startTrainingCheck, nullptr, "TrainingChoicePoint", External,
                     "StartTrainingTransition"});
    trans.push_back({"TrainingChoicePoint", {}, nullptr, nullptr, "TrainingIdleState", External, "ToIdle"});
    // Index of the current training's first step in kSteps. It runs through 0, 56, 77 and 98 and
    // is moved on at the end of each round.
    std::size_t first = 0;
    for (const TrainingBlock& t : kTrainings) {
        nodes.push_back(Row::composite(t.composite, "TrainingTopState", t.history, nullptr, t.entry, t.exit));
        nodes.push_back(Row::entryPort(t.entryPort, t.composite));
        nodes.push_back(Row::exitPort(t.exitPort, t.composite));
        // The branch text is what chooseTraining returns for this training. If the two spellings
        // differ, the choice finds no transition of that name.
        trans.push_back({"TrainingChoicePoint", {}, nullptr, nullptr, t.entryPort, External, t.branch});
        // A training begins with the first row of its block, whatever that step is called, so a
        // new opening step only has to be put at the top of the block and counted.
        trans.push_back({t.entryPort, {}, nullptr, nullptr, kSteps[first].name, External});
        trans.push_back({t.exitPort, {}, nullptr, nullptr, "TrainingIdleState", External});
        trans.push_back({t.composite, {TRN_ABORT}, nullptr, nullptr, "TrainingIdleState", External,
                         "TrainingAbortTransition"});
        for (std::size_t i = first; i < first + t.steps; ++i) {
            const Step& step = kSteps[i];
            // Only the first aid is looked at, so a step's aids have to start in the first place:
            // a silent step with an empty first aid gets no entry code, even if a later place is
            // filled. The same goes for the exit aids below.
            const bool entry = step.cue || step.entry[0].kind != AidKind::None;
            const bool exit = step.exit[0].kind != AidKind::None;
            nodes.push_back(Row::state(step.name, t.composite, entry ? kStepEntries[i] : nullptr,
                                       exit ? kStepExits[i] : nullptr));
            for (int w = 0; w < step.leave.count; ++w) {
                const Way& way = step.leave.ways[w];
                // A null target becomes the step's own name. The kind then decides what that
                // means: Reentry for the repeated cue after a guide click, Internal for the
                // closing step of training 1, which stays where it is.
                trans.push_back({step.name, triggersOf(way), way.guard, nullptr, way.target ? way.target : step.name,
                                 way.kind});
            }
        }
        first += t.steps;
    }
    return layout;
}

// Built once at program start from the constant tables above it and shared by every
// TrainingMachine. It has to stay below kSteps and kTrainings, because objects in one source file
// are set up in the order they are written.
const frame::Layout<R> kTrainingLayout = buildTrainingLayout();

}  // namespace

TrainingMachine::TrainingMachine() : Machine(kTrainingLayout) {}

}  // namespace gameflow
