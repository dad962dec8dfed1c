// Sliding and the stairs. Not built yet: empty entry and exit code, and a choice that takes
// no branch.
#include "CrewMachine.h"

namespace crew {

void beginSlide(R&, B*) {}
void endSlide(R&, B*) {}
void enterStairs(R&, B*) {}
void leaveStairs(R&, B*) {}
void beginStepDown(R&, B*) {}
void endStepDown(R&, B*) {}
void beginStepUp(R&, B*) {}
void endStepUp(R&, B*) {}
// No branch yet: a crew member entering the stairs stays in StairsState.
const char* chooseStairs(R&, B*) { return ""; }

}  // namespace crew
