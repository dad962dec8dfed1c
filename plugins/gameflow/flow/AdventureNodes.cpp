// The adventure, single-missions and briefing menus.
// Bodies not filled in yet: actions do nothing, guards answer false, choices name no branch.
#include "flow/Menus.h"

namespace gameflow {

void adventureEntry(R&, B*) {}
void adventureBack(R&, B*) {}
void adventureCard(R&, B*) {}
void adventureErase(R&, B*) {}
void singleMissionsEntry(R&, B*) {}
bool singleMissionsKeyGuard(R&, B*, int) { return false; }
void chooseChapter(R&, B*) {}
void chooseMission(R&, B*) {}
void briefingEntry(R&, B*) {}
void briefingBack(R&, B*) {}
void briefingNext(R&, B*) {}
void briefingPoll(R&, B*) {}
bool briefingQuitGuard(R&, B*, int) { return false; }
void briefingQuit(R&, B*) {}

}  // namespace gameflow
