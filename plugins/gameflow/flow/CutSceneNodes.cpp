// The cut-scenes and transitional states between play, menus and loading.
// Bodies not filled in yet: actions do nothing, guards answer false, choices name no branch.
#include "flow/GameFlowNodes.h"

namespace gameflow {

void abortCutEntry(R&, B*) {}
bool abortWait(R&, B*, int) { return false; }
void hintEntry(R&, B*) {}
void hintExit(R&, B*) {}
bool hintUpdate(R&, B*, int) { return false; }
bool hintDone(R&, B*, int) { return false; }
void actorInfoEntry(R&, B*) {}
void actorInfoExit(R&, B*) {}
void voiceCheck(R&, B*) {}
void blockMouseDrag(R&, B*) {}
void creditsEntry(R&, B*) {}
void creditsExit(R&, B*) {}
bool creditsGuard(R&, B*, int) { return false; }
void nextSpaceMM(R&, B*) {}
void outroEntry(R&, B*) {}
bool outroGuard(R&, B*, int) { return false; }
void nextSpaceCredits(R&, B*) {}
void loadingScreenEntry(R&, B*) {}
void loadingScreenExit(R&, B*) {}
bool loadingScreenGuard(R&, B*, int) { return false; }
void introEntry(R&, B*) {}
void introExit(R&, B*) {}
bool introGuard(R&, B*, int) { return false; }
void exitGameEntry(R&, B*) {}
void exitGameExit(R&, B*) {}
bool fadeEnded(R&, B*, int) { return false; }
void cameraMoveEntry(R&, B*) {}
bool cameraMoveGuard(R&, B*, int) { return false; }
void rotateEntry(R&, B*) {}
void rotateExit(R&, B*) {}
bool rotateGuard(R&, B*, int) { return false; }

}  // namespace gameflow
