// TrainingMachine
//   TrainingIdleState   (no training step runs yet)
#include "training/Training.h"

#include <climits>

#include "data/DataFile.h"
#include "flow/GameFlow.h"
#include "stagecore/KxSpace.h"

namespace gameflow {

bool pickAnyActor = true;
std::set<std::string> trainingPickableTypes;
bool edgeScrollAllowed = true;
bool lockAllowed = true;

namespace {

int trainingNumber = 0;

using Row = frame::Rows<TrainingRecord>;
const frame::Layout<TrainingRecord> kTrainingLayout{
    "TrainingMachine",
    "TrainingIdleState",
    {Row::state("TrainingIdleState", frame::Top)},
    {},
};

}  // namespace

TrainingMachine::TrainingMachine() : Machine(kTrainingLayout) {}

bool isTrainingActive() { return !editorMode && trainingNumber > 0; }

int getTrainingNumber() { return trainingNumber; }

void initTrainingForSpace() {
    trainingNumber = 0;
    std::string value;
    long n = 0;
    if (currentSpace && currentSpace->GetOptionValue("Training", value) && kxdata::ReadInt(value, 0, INT_MAX, n))
        trainingNumber = static_cast<int>(n);
}

void releaseTrainingHelper() {}

void blinkUpdate() {}

}  // namespace gameflow
