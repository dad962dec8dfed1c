#pragma once
// The settings and lights that the set-up prepares: the video modes, the player's settings
// and the visual settings from GameState, and the three default lights of the space.
class KxSpace;

namespace gameflow {
void BuildVideoModeList(float aspect);
void LoadUserSettings();
void LoadVisualSettings();
void CreateDefaultLights(KxSpace* space);
void SwitchDefaultLights(bool on);
}  // namespace gameflow
