#pragma once
// The player's settings. The user settings (screen mode, brightness, gamma, mouse speed and
// the music, voice and sound levels) and the visual settings (shadows, environment animation,
// backdrop, light maps, texture detail) live in GameState; the set-up reads and applies them,
// the options menus show, change and save them.
#include <string>
#include <vector>

namespace gameflow {

// The ranges a stored or stepped value is kept in, and the defaults.
inline constexpr float kBrightnessMin = -0.5f, kBrightnessMax = 0.5f, kDefaultBrightness = 0.0f;
inline constexpr float kGammaMin = 0.2f, kGammaMax = 4.0f, kDefaultGamma = 1.0f;
inline constexpr float kMouseMin = 0.1f, kMouseMax = 1.0f, kDefaultMouseSpeed = 0.5f;
inline constexpr float kDefaultMusicVolume = 0.3f, kDefaultVoiceVolume = 0.4f, kDefaultSoundVolume = 0.5f;
// Music, voice and sound levels below this are silence.
inline constexpr float kSilentVolume = 0.01f;

// --- visual settings
// Texture detail: 0 high, 1 medium, 2 low.
inline constexpr int kTextureDegMax = 2;
// Shadows and light maps on the current space (when there is one), both texture-animation
// switches, backdropEnabled with the space's backdrop culled unless it is set, the texture
// detail; then every texture under the scene root is loaded again at that detail, each image
// once however many textures share it. A detail outside 0..2 keeps the current one.
void ApplyVisualSettings(bool shadows, bool envAnimation, bool envBackdrop, bool lightMaps, int textureDeg);
// The settings now in effect (shadows and light maps off without a space).
void CurrentVisualSettings(bool& shadows, bool& envAnimation, bool& envBackdrop, bool& lightMaps, int& textureDeg);
// What the director recommends for this machine.
void RecommendedVisualSettings(bool& shadows, bool& envAnimation, bool& envBackdrop, bool& lightMaps, int& textureDeg);
// backdropEnabled as recommended; then the five GameState keys, applied only when all five
// read (a key that is missing or does not read leaves the engine's own settings).
void LoadVisualSettings();
// The settings in effect into the five keys (GameState is not saved here).
void SaveVisualSettings();

// --- user settings
// Each key read, clamped to its range (a bad value is reported and its default taken) and
// applied: the renderer's three channels, the mouse, the music, voice and master gains.
void LoadUserSettings();
// The screen's size and depth, the renderer's brightness and gamma (their channels' mean,
// clamped; left as stored without a renderer) and the mouse speed and the three levels.
void SaveUserSettings();
// The renderer's brightness and gamma: the mean of its channels clamped to the range
// (the default without a renderer), and the same value on every channel.
float currentBrightness();
float currentGamma();
void applyBrightness(float value);
void applyGamma(float value);

// --- video modes
// An offered screen mode: its engine index, width and colour depth.
struct OfferedVideoMode {
    int engineIndex;
    int width;
    int bpp;
};
// Ordered by depth, then width; built once at set-up.
extern std::vector<OfferedVideoMode> offeredVideoModes;
// A slider bar of the options menu as the layout placed it (screen fractions); the button
// is looked up by name when it is reshaped, so the entry never outlives the layout.
struct OptionBar {
    const char* name;
    bool found;
    float x, y, width, height;
};
inline constexpr int kOptionBars = 12;
// Low and high bar of brightness, gamma, mouse, music, voice and sound, in that order.
extern OptionBar optionBars[kOptionBars];
// The engine modes of that aspect (within 0.01) in 16 bits, or 32 unless the renderer is a
// "RAGEPRO"; only widths 640, 800, 1024 and 1280 unless ConfigState "AllVideoModes" is set.
// Also records the twelve bars' rectangles.
void BuildVideoModeList(float aspect);
// The offered mode before or after the given engine mode (-1: the screen's own mode); for a
// mode not offered, the nearest engine mode of the same aspect below or above it. -1 when
// there is none.
int PreviousVideoMode(int engineIndex);
int NextVideoMode(int engineIndex);
// The engine mode of that size and depth, or -1.
int findVideoMode(int width, int height, int bpp);
// "OptionsModeName" shows the mode as "W x H x B bits" (the screen's for -1 or an unknown index).
void VideoModeLabel(int engineIndex);

// --- the gamma slider: position 0..1, gamma 4^(2p - 1), 1.0 in the middle
float GammaToSlider(float gamma);
float SliderToGamma(float position);

// --- value displays of the options menu: with apply the value takes effect first; then its
// value button shows it and its two bars are reshaped to it. Levels below kSilentVolume
// count as 0 ("OFF"); the sound level starts or stops the space's ambient sound as it
// leaves or reaches 0.
void ShowBrightness(float value, bool apply);
void ShowGamma(float value, bool apply);
void ShowMouseSpeed(float value, bool apply);
void ShowMusicVolume(float value, bool apply);
void ShowVoiceVolume(float value, bool apply);
void ShowSoundVolume(float value, bool apply);

}  // namespace gameflow
