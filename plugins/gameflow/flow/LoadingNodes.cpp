// Puzzle loading and the goal sequence.
// Bodies not filled in yet: actions do nothing, guards answer false, choices name no branch.
#include "flow/GameFlowNodes.h"

namespace gameflow {

void puzzleLoadingEntry(R&, B*) {}
void puzzleLoadingExit(R&, B*) {}
bool stagedLoadGuard(R&, B*, int) { return false; }
void startGoalSequence(R&, B*) {}
bool stepGoalSequence(R&, B*, int) { return false; }

}  // namespace gameflow
