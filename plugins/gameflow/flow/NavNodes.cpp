// The camera-navigation drag states.
// Bodies not filled in yet: actions do nothing, guards answer false, choices name no branch.
#include "flow/GameFlowNodes.h"

namespace gameflow {

void navInOutEntry(R&, B*) {}
void navInOutExit(R&, B*) {}
bool inOutReleaseCount(R&, B*, int) { return false; }
void navInOutUpdate(R&, B*) {}
void navOrbitEntry(R&, B*) {}
void navOrbitExit(R&, B*) {}
void navOrbitUpdate(R&, B*) {}
void navPivotEntry(R&, B*) {}
void navPivotExit(R&, B*) {}
bool pivotReleaseCount(R&, B*, int) { return false; }
void navPivotUpdate(R&, B*) {}
void navSlideEntry(R&, B*) {}
void navSlideExit(R&, B*) {}
void navSlideUpdate(R&, B*) {}

}  // namespace gameflow
