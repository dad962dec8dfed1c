// Bodies that the play interface's own work fills in.
#include "interface/Interface.h"

namespace gameflow {
void handleEditorKey(KxActor*, int) {}
void showActorInfo(bool, bool) {}
void hideActorInfo() {}
void saveScreenshot(const std::string&) {}
void createRenderModes() {}
void releaseRenderModes() {}
void playIntroMovie() {}
}  // namespace gameflow
