// The wall turn and being carried. Not built yet: empty entry and exit code.
#include "CrewMachine.h"

namespace crew {

void beginWallTurn(R&, B*) {}
void endWallTurn(R&, B*) {}
void beginCarried(R&, B*) {}

}  // namespace crew
