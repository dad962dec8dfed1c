// RunningState: the walk through a running puzzle. Not built yet: empty entry and exit
// code, so a crew member that runs only stands.
#include "CrewMachine.h"

namespace crew {

void beginRunning(R&, B*) {}
void endRunning(R&, B*) {}

}  // namespace crew
