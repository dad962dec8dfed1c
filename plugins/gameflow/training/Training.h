#pragma once
// The training: the first machine of the plug-in, which runs the voiced steps of the four
// trainings, and the aids its steps use to point the player at a control (a pulsing button,
// a blinking panel light, actors in the ghost look, buttons made clickable one by one, the
// types that may be picked). The game flow asks whether a training runs before it sends any
// training notice and before it applies its training-only rules.
#include <set>
#include <string>

#include "frame/Frame.h"

class KxActor;
class KxUIButton;
class UnitHint;

namespace gameflow {

// One behaviour's training: the history slot of each training and the start of the timed
// step of trainings 2 to 4 (the director's clock when it was entered).
struct TrainingRecord {
    KxState* training1History = nullptr;
    KxState* training2History = nullptr;
    float training2WaitStart = 0.0f;
    KxState* training3History = nullptr;
    float training3WaitStart = 0.0f;
    KxState* training4History = nullptr;
    float training4WaitStart = 0.0f;
};

class TrainingMachine final : public frame::Machine<TrainingRecord> {
public:
    TrainingMachine();
};

// True outside editor mode while the loaded space has a training number above 0.
bool isTrainingActive();
// The level option "Training" of the space last loaded until a training ends; 0 when none.
int getTrainingNumber();
void clearTrainingNumber();
// After every space load: forgets the pulse, the light and the marks (restoring nothing),
// makes the marker once, and reads the space's training number.
void initTrainingForSpace();
// At teardown: the marker goes, and with it every pointer the aids held.
void releaseTrainingHelper();
// On every poll while a training runs: the pulsing button, the blinking light and the
// marked actors follow one phase.
void blinkUpdate();

// The UI button of that name pulses from now on (none when the UI lacks it); the button
// that pulsed before goes back to full alpha. Off lets go of the pulsing button at full
// alpha, whatever the name. A pulse on restarts the phase.
void setButtonBlink(const char* name, bool on);
// "Menu", "Go" or "Stop" (by the first letter) blinks from the next poll; off puts the light
// on its resting piece.
void setPanelLightBlink(const char* light, bool on);
// Two slots of actors in the ghost look; null, a third actor, or unmarking an actor that is
// not marked change nothing.
void markActor(KxActor* actor, bool on);
// With a null name every button of the button table, row by row; else that button alone.
// Names the UI lacks are skipped.
void setButtonsClickable(const char* name, bool clickable);
// A type name joins or leaves the pickable types; an empty name empties them and sets
// pickAnyActor to on.
void setTypePickable(const std::string& type, bool on);

// For tests: what the aids hold.
KxUIButton* trainingBlinkButton();
const char* trainingBlinkLight();
KxActor* trainingMarkedActor(int slot);
UnitHint* trainingMarkerObject();

// Picking while a training runs: any actor when pickAnyActor is set, else only the listed
// types. Both written only by the training.
extern bool pickAnyActor;
extern std::set<std::string> trainingPickableTypes;
// While a training runs and this is clear, play does not scroll at the screen edges.
extern bool edgeScrollAllowed;
// Play starts dragging the selected unit only while this is set.
extern bool lockAllowed;
inline bool& unitDragAllowed = lockAllowed;

}  // namespace gameflow
