// The hop off an edge and the ladder. Not built yet: empty entry and exit code, and a
// choice that takes no branch.
#include "CrewMachine.h"

namespace crew {

void beginHop(R&, B*) {}
void endHop(R&, B*) {}
void enterLadder(R&, B*) {}
void leaveLadder(R&, B*) {}
void beginClimbDown(R&, B*) {}
void endClimbDown(R&, B*) {}
void beginClimbUp(R&, B*) {}
void endClimbUp(R&, B*) {}
// No branch yet: a crew member entering the ladder stays in LadderState.
const char* chooseLadder(R&, B*) { return ""; }

}  // namespace crew
