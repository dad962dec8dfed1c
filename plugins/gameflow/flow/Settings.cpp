// Bodies that the options and the run snapshot fill in.
#include "flow/Settings.h"

namespace gameflow {
void BuildVideoModeList(float) {}
void LoadUserSettings() {}
void LoadVisualSettings() {}
void CreateDefaultLights(KxSpace*) {}
void SwitchDefaultLights(bool) {}
}  // namespace gameflow
