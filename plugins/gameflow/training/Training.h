#pragma once
// The training as the rest of the plug-in sees it: its machine (the first of the plug-in),
// whether a training runs, and the flags that only the training writes.
#include <set>
#include <string>

#include "frame/Frame.h"

namespace gameflow {

struct TrainingRecord {
    KxState* stateHistory = nullptr;
};

class TrainingMachine final : public frame::Machine<TrainingRecord> {
public:
    TrainingMachine();
};

// True outside editor mode while the loaded space has a training number above 0.
bool isTrainingActive();
// The level option "Training" of the space last loaded; 0 when it has none.
int getTrainingNumber();
// After every space load: reads the space's training number.
void initTrainingForSpace();
// At teardown: the training's marker goes.
void releaseTrainingHelper();
// On every poll while a training runs: the highlighted button, light and actors pulse.
void blinkUpdate();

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
