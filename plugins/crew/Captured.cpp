// Held by a captor. Not built yet: empty entry code, and a choice that takes no branch.
#include "CrewMachine.h"

namespace crew {

void beginCapture(R&, B*) {}
// No branch yet: a captured crew member stays in CapturedState.
const char* chooseCaptor(R&, B*) { return ""; }
void beginCapturedByGuard(R&, B*) {}
void endCapturedByGuard(R&, B*) {}
void beginCapturedBySentry(R&, B*) {}
void endCapturedBySentry(R&, B*) {}
void beginCapturedByRadiationWorker(R&, B*) {}
void endCapturedByRadiationWorker(R&, B*) {}
void beginCapturedByOverallWorker(R&, B*) {}
void endCapturedByOverallWorker(R&, B*) {}
void beginCapturedByHandcartWorker(R&, B*) {}
void endCapturedByHandcartWorker(R&, B*) {}
void beginCapturedByFollower(R&, B*) {}
void endCapturedByFollower(R&, B*) {}
void beginCapturedByShark(R&, B*) {}
void endCapturedByShark(R&, B*) {}

}  // namespace crew
