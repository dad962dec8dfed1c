// Bodies that the options fill in.
#include "flow/Settings.h"

namespace gameflow {
void BuildVideoModeList(float) {}
void LoadUserSettings() {}
void LoadVisualSettings() {}
}  // namespace gameflow
