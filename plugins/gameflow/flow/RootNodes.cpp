// The root of the machine: Go/Stop, the interactive camera, the crew buttons, the goal and
// mishap paths, the root choice points and the right-button wait.
// Bodies not filled in yet: actions do nothing, guards answer false, choices name no branch.
#include "flow/GameFlowNodes.h"

namespace gameflow {

void switchGoStop(R&, B*) {}
bool icamGuard(R&, B*, int) { return false; }
void icamFixedPan(R&, B*) {}
bool acceptsMishap(R&, B*, int) { return false; }
bool acceptsGoal(R&, B*, int) { return false; }
void recordGoalProgress(R&, B*) {}
bool crewButtonGuard(R&, B*, int) { return false; }
void followCrewMember(R&, B*) {}
const char* chooseGameOver(R&, B*) { return nullptr; }
const char* chooseSelect(R&, B*) { return nullptr; }
const char* chooseDrop(R&, B*) { return nullptr; }
const char* chooseSpaceLoaded(R&, B*) { return nullptr; }
const char* chooseAfterGoal(R&, B*) { return nullptr; }
bool dragFlagsGuard(R&, B*, int) { return false; }

}  // namespace gameflow
