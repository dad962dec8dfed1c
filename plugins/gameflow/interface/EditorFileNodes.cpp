// The editor's file dialogs.
// Bodies not filled in yet: actions do nothing, guards answer false, choices name no branch.
#include "flow/GameFlowNodes.h"

namespace gameflow {

void actorBrowserEntry(R&, B*) {}
void actorBrowserExit(R&, B*) {}
bool unitBrowserInput(R&, B*, int) { return false; }
void saveAsEntry(R&, B*) {}
void saveAsExit(R&, B*) {}
bool saveAsKeyInput(R&, B*, int) { return false; }
void editorMessageEntry(R&, B*) {}
bool messageInput(R&, B*, int) { return false; }
void closeMessageWindow(R&, B*) {}
void puzzleBrowserEntry(R&, B*) {}
void puzzleBrowserExit(R&, B*) {}
bool spaceChooserKey(R&, B*, int) { return false; }
bool puzzleChosen(R&, B*, int) { return false; }
const char* chooseEditorFile(R&, B*) { return nullptr; }

}  // namespace gameflow
