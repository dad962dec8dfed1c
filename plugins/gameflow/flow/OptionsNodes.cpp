// The options and advanced options menus. The options menu puts every change into effect at
// once, so the player sees and hears it, and Cancel puts the values from its entry back; the
// screen mode alone waits for OK. The advanced menu changes a working copy of the visual
// settings and applies it only on OK.
#include "flow/GameFlow.h"
#include "flow/Menus.h"
#include "flow/Music.h"
#include "flow/Settings.h"
#include "flow/Voice.h"
#include "interface/ControlPanel.h"
#include "interface/PanelButtons.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxSound.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "stagecore/KxVisualParams.h"

#include <algorithm>

namespace gameflow {

using namespace kx;

namespace {

// One step of a slider button.
constexpr float kValueStep = 0.05f;
// Both options groups fly in over this time, without a fade.
constexpr float kOptionsFlyIn = 0.5f;
// The mode Defaults chooses: 640 x 480 in 16 bits.
constexpr int kDefaultMode[3] = {640, 480, 16};
// The line spoken at the new voice level.
const char* const kVoiceSampleCue = "R4401go3";
const char* const kVoiceSampleSpeaker = "R4401";

const char* const kOptionsLabels[] = {
    "OptionsModeTitle",  "OptionsBrightTitle", "OptionsGammaTitle", "OptionsMouseTitle",
    "OptionsMusicTitle", "OptionsVoiceTitle",  "OptionsSoundTitle", "OptionsOK",
    "OptionsCancel",     "OptionsDefaults",    "OptionsAdvanced",
};
const char* const kAdvOptionsLabels[] = {
    "AdvOptionsTitle",       "AdvOptionsShadows",     "AdvOptionsEnvAnimation",  "AdvOptionsEnvBackdrop",
    "AdvOptionsLightMaps",   "AdvOptionsTextureDeg",  "AdvOptionsTextureHigh",   "AdvOptionsTextureMedium",
    "AdvOptionsTextureLow",  "AdvOptionsCancel",      "AdvOptionsRecommend",     "AdvOptionsOK",
};
// The texture detail buttons, by detail 0 high, 1 medium, 2 low.
const char* const kTextureButtons[] = {"AdvOptionsTextureHighButton", "AdvOptionsTextureMediumButton",
                                       "AdvOptionsTextureLowButton"};

// The headquarters outside the editor: its menus lead back to the main menu, and the
// panel's Menu button stays as it is there.
bool inHeadquarters() { return !editorMode && currentSpace && currentSpace->IsOption("HQ"); }

// The show of both builds, with the options' fly-in instead of the menus' fade.
void showOptionsGroup(const char* group) {
    if (controlPanel) controlPanel->showMenu(group, 0.0f, kOptionsFlyIn);
    playUiSound("MenuAppearSound");
    hidePanelButtons();
}

// Outside the headquarters the panel's Menu button leaves the menus too.
void offerMenuButton() {
    if (inHeadquarters()) return;
    if (KxUIButton* menu = KxUIManager::GetButton("Menu")) menu->Enable();
    if (controlPanel) controlPanel->setMenuLight(2);
}

void leaveOptions(R& r) { r.wantedBranch = inHeadquarters() ? "MainMenu" : "ExitFromMenus"; }

float stepped(float value, int direction, float lo, float hi) {
    return std::clamp(value + direction * kValueStep, lo, hi);
}
// A level below the silent level is 0, so that the next step up starts from 0.
float steppedVolume(float value, int direction) {
    const float v = stepped(value, direction, 0.0f, 1.0f);
    return v < kSilentVolume ? 0.0f : v;
}

void showAllValues(const R& r, bool apply) {
    ShowBrightness(r.brightness, apply);
    ShowGamma(r.gamma, apply);
    ShowMouseSpeed(r.mouseSpeed, apply);
    ShowMusicVolume(r.musicVolume, apply);
    ShowVoiceVolume(r.voiceVolume, apply);
    ShowSoundVolume(r.soundVolume, apply);
}

const char* onOff(bool on) { return on ? "On" : "Off"; }

void showTextureButtons(int textureDeg) {
    for (int deg = 0; deg <= kTextureDegMax; ++deg) SetOptionState(kTextureButtons[deg], onOff(deg == textureDeg));
}

// The buttons show the working copy.
void showVisualButtons(const R& r) {
    SetOptionState("AdvOptionsShadowsButton", onOff(r.shadowsSetting));
    SetOptionState("AdvOptionsEnvAnimationButton", onOff(r.envAnimationSetting));
    SetOptionState("AdvOptionsEnvBackdropButton", onOff(r.envBackdropSetting));
    SetOptionState("AdvOptionsLightMapsButton", onOff(r.lightMapsSetting));
    showTextureButtons(r.textureDegSetting);
}

}  // namespace

// ---------------------------------------------------------------- the options menu

void optionsEntry(R& r, B*) {
    if (!beginMenuBuild(r, "OptionsMenu")) {
        // The fly-in moves every button of the group to its layout place, the bars too: once
        // it has ended they are shaped to the values again.
        if (r.optionBarsPending && controlPanel && !controlPanel->isAnimating()) {
            r.optionBarsPending = false;
            showAllValues(r, false);
        }
        return;
    }
    r.currentVideoMode = findVideoMode(KxVisualParams::sm_width, KxVisualParams::sm_height, KxVisualParams::sm_bpp);
    r.defaultVideoMode = findVideoMode(kDefaultMode[0], kDefaultMode[1], kDefaultMode[2]);
    VideoModeLabel(r.currentVideoMode);

    r.savedBrightness = currentBrightness();
    r.savedGamma = currentGamma();
    r.savedMouseSpeed = KxMouse::sensitivity;
    stopVoice();
    r.savedMusicVolume = getMusicGain();
    r.savedVoiceVolume = getVoiceGain();
    r.savedSoundVolume = Sound_GetMasterGain();
    r.brightness = r.savedBrightness;
    r.gamma = r.savedGamma;
    r.mouseSpeed = r.savedMouseSpeed;
    r.musicVolume = r.savedMusicVolume;
    r.voiceVolume = r.savedVoiceVolume;
    r.soundVolume = r.savedSoundVolume;
    r.videoMode = r.currentVideoMode;

    for (const char* label : kOptionsLabels) labelButton(label);
    showOptionsGroup("OptionsGroup");
    showAllValues(r, false);
    r.optionBarsPending = true;
    offerMenuButton();
}

void optionsAdvanced(R& r, B*) { r.wantedBranch = "AdvOptionsMenu"; }

void optionsCancel(R& r, B*) {
    r.brightness = r.savedBrightness;
    r.gamma = r.savedGamma;
    r.mouseSpeed = r.savedMouseSpeed;
    r.musicVolume = r.savedMusicVolume;
    r.voiceVolume = r.savedVoiceVolume;
    r.soundVolume = r.savedSoundVolume;
    showAllValues(r, true);
    leaveOptions(r);
}

// Does the work of every slider and mode button and answers false: nothing fires.
bool optionsValueGuard(R& r, B*, int code) {
    const int direction = (code - CMD_OPT_MODE_PREV) % 2 == 0 ? -1 : +1;
    switch (code) {
    case CMD_OPT_MODE_PREV:
    case CMD_OPT_MODE_NEXT:
        if (const int mode = direction < 0 ? PreviousVideoMode(r.videoMode) : NextVideoMode(r.videoMode); mode >= 0) {
            r.videoMode = mode;
            VideoModeLabel(mode);
        }
        break;
    case CMD_OPT_BRIGHT_DOWN:
    case CMD_OPT_BRIGHT_UP:
        r.brightness = stepped(r.brightness, direction, kBrightnessMin, kBrightnessMax);
        ShowBrightness(r.brightness, true);
        break;
    case CMD_OPT_GAMMA_DOWN:
    case CMD_OPT_GAMMA_UP:
        r.gamma = SliderToGamma(stepped(GammaToSlider(r.gamma), direction, 0.0f, 1.0f));
        ShowGamma(r.gamma, true);
        break;
    case CMD_OPT_MOUSE_DOWN:
    case CMD_OPT_MOUSE_UP:
        r.mouseSpeed = stepped(r.mouseSpeed, direction, kMouseMin, kMouseMax);
        ShowMouseSpeed(r.mouseSpeed, true);
        break;
    case CMD_OPT_MUSIC_DOWN:
    case CMD_OPT_MUSIC_UP:
        r.musicVolume = steppedVolume(r.musicVolume, direction);
        ShowMusicVolume(r.musicVolume, true);
        break;
    case CMD_OPT_VOICE_DOWN:
    case CMD_OPT_VOICE_UP:
        r.voiceVolume = steppedVolume(r.voiceVolume, direction);
        ShowVoiceVolume(r.voiceVolume, true);
        playVoice(kVoiceSampleCue, kVoiceSampleSpeaker);
        break;
    case CMD_OPT_SOUND_DOWN:
    case CMD_OPT_SOUND_UP:
        r.soundVolume = steppedVolume(r.soundVolume, direction);
        ShowSoundVolume(r.soundVolume, true);
        break;
    default: break;
    }
    return false;
}

void optionsDefaults(R& r, B*) {
    if (r.defaultVideoMode >= 0) {
        r.videoMode = r.defaultVideoMode;
        VideoModeLabel(r.videoMode);
    }
    r.brightness = kDefaultBrightness;
    r.gamma = kDefaultGamma;
    r.mouseSpeed = kDefaultMouseSpeed;
    r.musicVolume = kDefaultMusicVolume;
    r.voiceVolume = kDefaultVoiceVolume;
    r.soundVolume = kDefaultSoundVolume;
    showAllValues(r, true);
}

void optionsOk(R& r, B*) {
    if (r.videoMode != r.currentVideoMode && KxVisualParams::SetVidMode(r.videoMode)) {
        // A new screen mode starts with neutral colours.
        applyBrightness(r.brightness);
        applyGamma(r.gamma);
    }
    SaveUserSettings();
    KxInfo::Save(GameState);
    leaveOptions(r);
}

// ---------------------------------------------------------------- the advanced options menu

void advOptionsEntry(R& r, B*) {
    if (!beginMenuBuild(r, "AdvOptionsMenu")) return;
    for (const char* label : kAdvOptionsLabels) labelButton(label);
    CurrentVisualSettings(r.shadowsSetting, r.envAnimationSetting, r.envBackdropSetting, r.lightMapsSetting,
                          r.textureDegSetting);
    showVisualButtons(r);
    showOptionsGroup("AdvOptionsGroup");
    offerMenuButton();
}

// Cancel, Escape and the Menu button go back to the options menu; the working copy is
// dropped, neither applied nor saved.
void advOptionsCancel(R& r, B*) { r.wantedBranch = "OptionsMenu"; }

// Does the work of the switch and detail buttons and answers false: nothing fires. The
// buttons do not change their own look, so each shows the working copy afterwards.
bool advOptionsToggle(R& r, B*, int code) {
    switch (code) {
    case CMD_ADVOPT_SHADOWS:
        r.shadowsSetting = !r.shadowsSetting;
        SetOptionState("AdvOptionsShadowsButton", onOff(r.shadowsSetting));
        break;
    case CMD_ADVOPT_ENV_ANIMATION:
        r.envAnimationSetting = !r.envAnimationSetting;
        SetOptionState("AdvOptionsEnvAnimationButton", onOff(r.envAnimationSetting));
        break;
    case CMD_ADVOPT_ENV_BACKDROP:
        r.envBackdropSetting = !r.envBackdropSetting;
        SetOptionState("AdvOptionsEnvBackdropButton", onOff(r.envBackdropSetting));
        break;
    case CMD_ADVOPT_LIGHTMAPS:
        r.lightMapsSetting = !r.lightMapsSetting;
        SetOptionState("AdvOptionsLightMapsButton", onOff(r.lightMapsSetting));
        break;
    case CMD_ADVOPT_TEXTURE_HIGH:
    case CMD_ADVOPT_TEXTURE_MEDIUM:
    case CMD_ADVOPT_TEXTURE_LOW:
        r.textureDegSetting = code - CMD_ADVOPT_TEXTURE_HIGH;
        showTextureButtons(r.textureDegSetting);
        break;
    default: break;
    }
    return false;
}

void advOptionsOk(R& r, B*) {
    ApplyVisualSettings(r.shadowsSetting, r.envAnimationSetting, r.envBackdropSetting, r.lightMapsSetting,
                        r.textureDegSetting);
    SaveVisualSettings();
    KxInfo::Save(GameState);
    r.wantedBranch = "OptionsMenu";
}

void advOptionsRecommend(R& r, B*) {
    RecommendedVisualSettings(r.shadowsSetting, r.envAnimationSetting, r.envBackdropSetting, r.lightMapsSetting,
                              r.textureDegSetting);
    showVisualButtons(r);
}

}  // namespace gameflow
