// The menu cycle and the main, yes/no, abort, reward and fade-exit menus.
// Bodies not filled in yet: actions do nothing, guards answer false, choices name no branch.
#include "flow/GameFlowNodes.h"

namespace gameflow {

void menusEntry(R&, B*) {}
void menusExit(R&, B*) {}
void openMenuPort(R&, B*) {}
void openYesNoPort(R&, B*) {}
void exitToLoadingPort(R&, B*) {}
void exitToPlayPort(R&, B*) {}
const char* chooseMenu(R&, B*) { return nullptr; }
bool menuKeyGuard(R&, B*, int) { return false; }
void menuVoiceRelease(R&, B*) {}
void goToHeadquarters(R&, B*) {}
void restartMission(R&, B*) {}
void skipTraining(R&, B*) {}
void abortMenuEntry(R&, B*) {}
void abortTryAgain(R&, B*) {}
void mainMenuEntry(R&, B*) {}
void mainMenuContinue(R&, B*) {}
void mainMenuEscape(R&, B*) {}
void mainMenuExit(R&, B*) {}
void mainMenuPoll(R&, B*) {}
void mainMenuSingleMissions(R&, B*) {}
void yesNoEntry(R&, B*) {}
void yesNoKey(R&, B*) {}
void yesNoNo(R&, B*) {}
void yesNoPoll(R&, B*) {}
void yesNoYes(R&, B*) {}
void rewardEntry(R&, B*) {}
void rewardContinue(R&, B*) {}
void rewardKey(R&, B*) {}
bool rewardReplayGuard(R&, B*, int) { return false; }
void rewardReplay(R&, B*) {}
void rewardPoll(R&, B*) {}
void rewardSelectMission(R&, B*) {}
void menuFadeExitEntry(R&, B*) {}
bool menuFadeDone(R&, B*, int) { return false; }

}  // namespace gameflow
