#pragma once
// The settings that the set-up prepares: the video modes, and the player's settings and the
// visual settings from GameState.
namespace gameflow {
void BuildVideoModeList(float aspect);
void LoadUserSettings();
void LoadVisualSettings();
}  // namespace gameflow
