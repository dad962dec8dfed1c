// Riding and working units. Not built yet: empty entry and exit code, and a choice that
// takes no branch.
#include "CrewMachine.h"

namespace crew {

void leaveUnitRide(R&, B*) {}
// No branch yet: a boarded crew member stays in UnitRideState.
const char* chooseUnitBranch(R&, B*) { return ""; }
void beginRideMk0048(R&, B*) {}
void endRideMk0048(R&, B*) {}
void beginRideW7004(R&, B*) {}
void endRideW7004(R&, B*) {}
void beginRideW7022(R&, B*) {}
void endRideW7022(R&, B*) {}
void beginRideW7027(R&, B*) {}
void endRideW7027(R&, B*) {}
void beginRideW7057(R&, B*) {}
void endRideW7057(R&, B*) {}
void beginRideW7165(R&, B*) {}
void endRideW7165(R&, B*) {}
void beginRideW7186(R&, B*) {}
void endRideW7186(R&, B*) {}
void beginRideW7201(R&, B*) {}
void endRideW7201(R&, B*) {}

}  // namespace crew
