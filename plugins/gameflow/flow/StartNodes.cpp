// Start-up: the logos, the demo loop and the first space.
// Bodies not filled in yet: actions do nothing, guards answer false, choices name no branch.
#include "flow/GameFlowNodes.h"

namespace gameflow {

void logosPortEntry(R&, B*) {}
void logosEntry(R&, B*) {}
void logosExit(R&, B*) {}
bool logosGuard(R&, B*, int) { return false; }
void demoLoopEntry(R&, B*) {}
void demoLoopExit(R&, B*) {}
void nextDemoSpace(R&, B*) {}
void takeNextSpace(R&, B*) {}
const char* chooseAfterLogos(R&, B*) { return nullptr; }
const char* chooseStart(R&, B*) { return nullptr; }

}  // namespace gameflow
