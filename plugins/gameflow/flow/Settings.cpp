// The player's settings: reading, applying and saving them, the offered screen modes, the
// gamma slider and the value displays of the options menu.
#include "flow/Settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>

#include "flow/GameFlow.h"
#include "flow/Menus.h"
#include "flow/Music.h"
#include "flow/Voice.h"
#include "gadgetcore/KxTextureAnim.h"
#include "ni/NiProperty.h"
#include "rootcore/KxMessage.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxSound.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "stagecore/KxVisualParams.h"

namespace gameflow {

// Empty until BuildVideoModeList runs; until then stepVideoMode treats a mode as not offered and
// walks the engine's own list.
std::vector<OfferedVideoMode> offeredVideoModes;
// The order matters: display number n uses entries 2n and 2n + 1 as its low and high bar, so
// music, display 3, takes entries 6 and 7. found starts false, which keeps display from reshaping
// anything before BuildVideoModeList has recorded the rectangles.
OptionBar optionBars[kOptionBars] = {
    {"OptionsBrightLoBar", false, 0, 0, 0, 0}, {"OptionsBrightHiBar", false, 0, 0, 0, 0},
    {"OptionsGammaLoBar", false, 0, 0, 0, 0},  {"OptionsGammaHiBar", false, 0, 0, 0, 0},
    {"OptionsMouseLoBar", false, 0, 0, 0, 0},  {"OptionsMouseHiBar", false, 0, 0, 0, 0},
    {"OptionsMusicLoBar", false, 0, 0, 0, 0},  {"OptionsMusicHiBar", false, 0, 0, 0, 0},
    {"OptionsVoiceLoBar", false, 0, 0, 0, 0},  {"OptionsVoiceHiBar", false, 0, 0, 0, 0},
    {"OptionsSoundLoBar", false, 0, 0, 0, 0},  {"OptionsSoundHiBar", false, 0, 0, 0, 0},
};

namespace {

// Aspects are quotients of whole pixels, so near equals must pass: 1366 x 768 gives 1.7786 and
// counts as 16:9 (1.7778), while 1280 x 1024 gives 1.25 and is kept apart from 4:3 (1.3333).
constexpr float kAspectTolerance = 0.01f;
// 1 / ln 4, as the slider has always rounded it.
constexpr float kInvLn4 = 0.721345f;
constexpr int kStandardWidths[] = {640, 800, 1024, 1280};
// Buckets of the old-to-new image map of a texture reload.
constexpr std::size_t kImageBuckets = 37;

// --- reading stored values: whatever the file holds, a value in range or the default

// A stored level: the default when missing; reported with the default when it does not read
// as a finite number; reported and clamped when outside its range.
float readLevel(const char* key, float fallback, float lo, float hi) {
    float v = fallback;
    // An absent key falls back without a message; the second lookup tells it apart from one that
    // is present but unreadable, which is reported.
    if (!KxInfo::Get(GameState, key, v)) {
        if (KxInfo::Has(GameState, key))
            KxPlatformMessage("GameState key %s: a number was expected; %g is used", key, fallback);
        return fallback;
    }
    // This test must come before the range check: NaN compares false with both bounds and would
    // otherwise be returned as a good value. Infinity takes the default too instead of being
    // clamped to a bound.
    if (!std::isfinite(v)) {
        KxPlatformMessage("GameState key %s: a finite number was expected; %g is used", key, fallback);
        return fallback;
    }
    if (v < lo || v > hi) {
        const float kept = std::clamp(v, lo, hi);
        KxPlatformMessage("GameState key %s: %g lies outside %g to %g; %g is used", key, v, lo, hi, kept);
        return kept;
    }
    return v;
}

// A stored switch; false when missing, reported when present but no switch.
bool readSwitch(KxInfoStore store, const char* key, bool& out) {
    if (KxInfo::Get(store, key, out)) return true;
    if (KxInfo::Has(store, key))
        KxPlatformMessage("%s key %s: 0 or 1 was expected", store == GameState ? "GameState" : "ConfigState", key);
    return false;
}

// --- the renderer

NiRenderer* renderer() { return KxVisualParams::sm_spRenderer; }

// The getter is a member pointer so that brightness and gamma share the averaging. The renderer is
// followed without a test, so callers check renderer() first. Channels of 0.9, 1.0 and 1.1 give
// 1.0.
float channelMean(float (NiRenderer::*get)(int) const) {
    const NiRenderer* r = renderer();
    return ((r->*get)(0) + (r->*get)(1) + (r->*get)(2)) / 3.0f;
}

// --- screen modes

bool sameAspect(float aspect, int width, int height) {
    return height > 0 && std::fabs(aspect - static_cast<float>(width) / static_cast<float>(height)) < kAspectTolerance;
}

// The size and depth of an engine mode, of the screen for -1; false for another index.
bool modeSize(int engineIndex, int& width, int& height, int& bpp) {
    if (engineIndex == -1) {
        width = KxVisualParams::sm_width;
        height = KxVisualParams::sm_height;
        bpp = KxVisualParams::sm_bpp;
        return true;
    }
    return KxVisualParams::GetVidModeInfo(engineIndex, width, height, bpp);
}

// The place of the mode (by width and depth) in the offered list, or -1.
int offeredIndexOf(int width, int bpp) {
    // The height is not compared, since the list is built for one aspect; the first entry of that
    // width and depth wins.
    for (std::size_t k = 0; k < offeredVideoModes.size(); ++k)
        if (offeredVideoModes[k].width == width && offeredVideoModes[k].bpp == bpp) return static_cast<int>(k);
    return -1;
}

// For the screen's own mode when it is not offered: the engine mode of the same depth and
// aspect whose width is the nearest above (above) or below (!above) the screen's; 0 for none.
int screenNeighbour(int width, int height, int bpp, bool above) {
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // The extreme start values let the first fitting mode win. After it, a candidate has to lie
    // strictly between the screen's width and the best so far, so equal widths keep the lower
    // index.
    int found = 0, foundWidth = above ? INT_MAX : INT_MIN;
    for (int i = 0; i < KxVisualParams::GetNumVidModes(); ++i) {
        int w = 0, h = 0, b = 0;
        if (!KxVisualParams::GetVidModeInfo(i, w, h, b) || b != bpp || !sameAspect(aspect, w, h)) continue;
        if (above ? (w > width && w < foundWidth) : (w < width && w > foundWidth)) found = i, foundWidth = w;
    }
    return found;
}

// The video-mode step: through the offered list when the mode is offered, else to the
// nearest engine mode of the same aspect in that direction.
int stepVideoMode(int engineIndex, int direction) {
    int width = 0, height = 0, bpp = 0;
    if (!modeSize(engineIndex, width, height, bpp) || height <= 0) return -1;
    if (const int k = offeredIndexOf(width, bpp); k >= 0) {
        // The list runs by depth and then width, so a step can change the depth: with 640 and 800
        // wide at 16 bits followed by 640 at 32 bits, the mode after 800 at 16 bits is 640 at 32
        // bits. The ends do not wrap around.
        const int next = k + direction;
        const int offered = static_cast<int>(offeredVideoModes.size());
        return next >= 0 && next < offered ? offeredVideoModes[next].engineIndex : -1;
    }
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // The walk below begins one step past start, so for the screen's own mode start is the
    // neighbour on the far side. With a screen 1152 wide and engine modes 1024 at index 3 and 1280
    // at index 4, stepping down starts from 4 and tries 3 first.
    const int start = engineIndex >= 0 ? engineIndex : screenNeighbour(width, height, bpp, direction < 0);
    for (int i = start + direction; i >= 0 && i < KxVisualParams::GetNumVidModes(); i += direction) {
        int w = 0, h = 0, b = 0;
        if (KxVisualParams::GetVidModeInfo(i, w, h, b) && sameAspect(aspect, w, h)) return i;
    }
    return -1;
}

// --- the texture reload

// Replaces the images of every texture property met by images made at the current detail:
// each property once, each old image loaded once however many properties share it.
class TextureReloader final : public KxTravCBClass {
public:
    void Visit(NiAVObject* object) override {
        auto* texture = static_cast<NiTextureProperty*>(object->GetProperty(NiTextureProperty::ms_iType));
        // insert tells whether the property is new. Without it, a property shared by several
        // objects would have its fresh images taken for old ones and loaded again.
        if (!texture || !handled_.insert(texture).second) return;
        for (unsigned i = 0; i < texture->GetImageCount(); ++i) {
            NiImage* old = texture->GetImageAt(i);
            if (!old) continue;
            auto it = reloaded_.find(old);
            if (it == reloaded_.end()) {
                // A load that fails leaves the old image in place and records nothing, so another
                // property sharing that image tries it again.
                NiPointer<NiImage> fresh = NiImage::Create(old->GetFileName());
                if (!fresh) continue;
                // The old image is held too, so that its address is not reused during the walk.
                it = reloaded_.emplace(old, Reload{old, fresh}).first;
            }
            texture->SetImageAt(i, it->second.fresh);
        }
    }

private:
    struct Reload {
        NiPointer<NiImage> old, fresh;
    };
    std::unordered_set<const NiTextureProperty*> handled_;
    std::unordered_map<const NiImage*, Reload> reloaded_{kImageBuckets};
};

// The images are created at the detail in force at that moment, so the caller sets
// NiImage::ms_iDegradationLevel first. The reloader holds the replaced images until this returns,
// so old and new are in memory together during the walk.
void reloadTextures() {
    TextureReloader reloader;
    KxTreeTraverser walk;
    walk.SetRoot(KxDirector::instance()->GetSceneRoot());
    walk.SetCallback(&reloader);
    walk.Traverse();
}

// --- value displays

std::string percent(float v) {
    char text[16];
    // Adding 0.5 before the cut to int rounds to the nearest percent: 0.456 gives 46.1 and so 46%.
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(v * 100.0f + 0.5f));
    return text;
}
std::string volumeText(float v) { return v <= 0.0f ? "OFF" : percent(v); }
// Without this a level of 0.004 would show as 0% and still be applied; with it the display reads
// OFF and the gain is 0. A level of exactly kSilentVolume is kept and shows 1%.
float audible(float v) { return v < kSilentVolume ? 0.0f : v; }

// The value button shows the text; the display's two bars split at fraction f: the low bar
// 2fW wide from its own place, the high bar 2(1 - f)W' wide from the low bar's end.
void display(const char* valueButton, const std::string& text, int display, float f) {
    SetOptionLabel(valueButton, text.c_str(), false);
    // The bars need the clamp, the text does not: a gamma of 0.2 lies at about -0.08 on the slider
    // and would give the low bar a negative width.
    f = std::clamp(f, 0.0f, 1.0f);
    const OptionBar& low = optionBars[2 * display];
    const OptionBar& high = optionBars[2 * display + 1];
    if (!low.found) return;
    // The factor 2 makes f = 0.5 give both bars their recorded widths. With both 0.1 wide, f =
    // 0.25 makes the low bar 0.05 and the high bar 0.15. Working from the recorded widths, not the
    // current ones, keeps repeated calls from compounding.
    const float lowWidth = 2.0f * f * low.width;
    if (KxUIButton* b = KxUIManager::GetButton(low.name)) b->Reshape(low.x, low.y, lowWidth, low.height);
    if (!high.found) return;
    if (KxUIButton* b = KxUIManager::GetButton(high.name))
        b->Reshape(low.x + lowWidth, high.y, 2.0f * (1.0f - f) * high.width, high.height);
}

}  // namespace

// ---------------------------------------------------------------- visual settings

void CurrentVisualSettings(bool& shadows, bool& envAnimation, bool& envBackdrop, bool& lightMaps, int& textureDeg) {
    shadows = currentSpace && currentSpace->GetEnvUseShadows();
    lightMaps = currentSpace && currentSpace->GetEnvUseLightmaps();
    // One result stands for two engine switches, so it is on only when both are;
    // ApplyVisualSettings sets the two alike.
    envAnimation = KxLinTextureAnim::m_bEnabled && KxCircularTextAnim::m_bEnabled;
    envBackdrop = backdropEnabled;
    textureDeg = NiImage::ms_iDegradationLevel;
}

void RecommendedVisualSettings(bool& shadows, bool& envAnimation, bool& envBackdrop, bool& lightMaps, int& textureDeg) {
    const KxDirector* d = KxDirector::instance();
    shadows = d->recommendedShadows;
    envAnimation = d->textureAnimAllowed && d->recommendedEnvAnimation;
    envBackdrop = d->recommendedBackdrop;
    lightMaps = d->recommendedLightMaps;
    textureDeg = std::clamp(d->recommendedTextureDeg, 0, kTextureDegMax);
}

void ApplyVisualSettings(bool shadows, bool envAnimation, bool envBackdrop, bool lightMaps, int textureDeg) {
    if (currentSpace) currentSpace->SetEnvUseShadows(shadows);
    KxLinTextureAnim::m_bEnabled = envAnimation;
    KxCircularTextAnim::m_bEnabled = envAnimation;
    backdropEnabled = envBackdrop;
    if (currentSpace && currentSpace->backdrop) currentSpace->backdrop->SetAppCulled(!envBackdrop);
    if (currentSpace) currentSpace->SetEnvUseLightmaps(lightMaps);
    // Has to precede reloadTextures, which creates the images at this level. The reload runs on
    // every call, even when the detail is unchanged or the given one was ignored.
    if (textureDeg >= 0 && textureDeg <= kTextureDegMax) NiImage::ms_iDegradationLevel = textureDeg;
    reloadTextures();
}

void LoadVisualSettings() {
    // Set before the keys are looked at, so that the recommended backdrop state stands when a key
    // is missing and nothing is applied.
    backdropEnabled = KxDirector::instance()->recommendedBackdrop;
    bool shadows = false, envAnimation = false, envBackdrop = false, lightMaps = false;
    int textureDeg = 0;
    // Each key is read (and a bad one reported) even when an earlier one is missing.
    bool all = readSwitch(GameState, "Shadows", shadows);
    all = readSwitch(GameState, "EnvAnimation", envAnimation) && all;
    all = readSwitch(GameState, "EnvBackdrop", envBackdrop) && all;
    all = readSwitch(GameState, "LightMaps", lightMaps) && all;
    if (!KxInfo::Get(GameState, "TextureDeg", textureDeg)) {
        if (KxInfo::Has(GameState, "TextureDeg"))
            KxPlatformMessage("GameState key TextureDeg: a whole number 0 to %d was expected", kTextureDegMax);
        all = false;
    } else if (textureDeg < 0 || textureDeg > kTextureDegMax) {
        KxPlatformMessage("GameState key TextureDeg: %d lies outside 0 to %d; the detail stays at %d", textureDeg,
                          kTextureDegMax, NiImage::ms_iDegradationLevel);
        // An out-of-range detail does not clear all: the stored switches are still applied, with
        // the current detail in its place. A key that is missing or unreadable holds back the
        // whole set.
        textureDeg = NiImage::ms_iDegradationLevel;
    }
    if (all) ApplyVisualSettings(shadows, envAnimation, envBackdrop, lightMaps, textureDeg);
}

void SaveVisualSettings() {
    bool shadows = false, envAnimation = false, envBackdrop = false, lightMaps = false;
    int textureDeg = 0;
    // Shadows and light maps are read from the current space, so the space has to exist at this
    // point if their state is to be kept.
    CurrentVisualSettings(shadows, envAnimation, envBackdrop, lightMaps, textureDeg);
    KxInfo::Set(GameState, "Shadows", shadows);
    KxInfo::Set(GameState, "EnvAnimation", envAnimation);
    KxInfo::Set(GameState, "EnvBackdrop", envBackdrop);
    KxInfo::Set(GameState, "LightMaps", lightMaps);
    KxInfo::Set(GameState, "TextureDeg", textureDeg);
}

// ---------------------------------------------------------------- user settings

float currentBrightness() {
    if (!renderer()) return kDefaultBrightness;
    return std::clamp(channelMean(&NiRenderer::GetBrightness), kBrightnessMin, kBrightnessMax);
}

float currentGamma() {
    if (!renderer()) return kDefaultGamma;
    return std::clamp(channelMean(&NiRenderer::GetGamma), kGammaMin, kGammaMax);
}

// The value is passed on unclamped; keeping it in range is up to the caller, as LoadUserSettings
// does through readLevel.
void applyBrightness(float value) {
    if (NiRenderer* r = renderer())
        for (int c = 0; c < 3; ++c) r->SetBrightness(c, value);
}

void applyGamma(float value) {
    if (NiRenderer* r = renderer())
        for (int c = 0; c < 3; ++c) r->SetGamma(c, value);
}

// readLevel returns a usable number whatever is stored, so each setter runs even when its key is
// missing. Width, Height and BPP, which SaveUserSettings stores, are not read here.
void LoadUserSettings() {
    applyBrightness(readLevel("Brightness", kDefaultBrightness, kBrightnessMin, kBrightnessMax));
    applyGamma(readLevel("Gamma", kDefaultGamma, kGammaMin, kGammaMax));
    KxMouse::sensitivity = readLevel("Mouse", kDefaultMouseSpeed, kMouseMin, kMouseMax);
    setMusicGain(readLevel("MusicVolume", kDefaultMusicVolume, 0.0f, 1.0f));
    setVoiceGain(readLevel("VoiceVolume", kDefaultVoiceVolume, 0.0f, 1.0f));
    Sound_SetMasterGain(readLevel("SoundVolume", kDefaultSoundVolume, 0.0f, 1.0f));
}

void SaveUserSettings() {
    KxInfo::Set(GameState, "Width", KxVisualParams::sm_width);
    KxInfo::Set(GameState, "Height", KxVisualParams::sm_height);
    KxInfo::Set(GameState, "BPP", KxVisualParams::sm_bpp);
    // Without a renderer currentBrightness and currentGamma return their defaults, and storing
    // those would overwrite the player's values.
    if (renderer()) {
        KxInfo::Set(GameState, "Brightness", currentBrightness());
        KxInfo::Set(GameState, "Gamma", currentGamma());
    }
    KxInfo::Set(GameState, "Mouse", KxMouse::sensitivity);
    KxInfo::Set(GameState, "MusicVolume", getMusicGain());
    KxInfo::Set(GameState, "VoiceVolume", getVoiceGain());
    KxInfo::Set(GameState, "SoundVolume", Sound_GetMasterGain());
}

// ---------------------------------------------------------------- video modes

void BuildVideoModeList(float aspect) {
    offeredVideoModes.clear();
    bool allModes = false;
    readSwitch(ConfigState, "AllVideoModes", allModes);
    const NiRenderer* r = renderer();
    const bool no32Bits = r && strcasecmp(r->GetName(), "RAGEPRO") == 0;
    for (int i = 0; i < KxVisualParams::GetNumVidModes(); ++i) {
        int width = 0, height = 0, bpp = 0;
        if (!KxVisualParams::GetVidModeInfo(i, width, height, bpp) || !sameAspect(aspect, width, height)) continue;
        if (!(bpp == 16 || (bpp == 32 && !no32Bits))) continue;
        const bool standard =
            std::find(std::begin(kStandardWidths), std::end(kStandardWidths), width) != std::end(kStandardWidths);
        if (!allModes && !standard) continue;
        offeredVideoModes.push_back({i, width, bpp});
    }
    // This is the order stepVideoMode steps through. The stable sort leaves modes equal in depth
    // and width in engine order.
    std::stable_sort(offeredVideoModes.begin(), offeredVideoModes.end(), [](const auto& a, const auto& b) {
        return a.bpp != b.bpp ? a.bpp < b.bpp : a.width < b.width;
    });

    KxUIGroup* group = KxUIManager::GetGroup("OptionsGroup");
    for (OptionBar& bar : optionBars) {
        // Cleared first so that a bar no longer in the layout is not reshaped from an old
        // rectangle.
        bar.found = false;
        const KxUIButton* b = KxUIManager::GetButton(bar.name);
        if (!b) continue;
        bar.found = true;
        bar.x = b->GetX();
        bar.y = b->GetY();
        bar.width = b->GetWidth();
        bar.height = b->GetHeight();
        // A member of the options group stands at its place in the group.
        if (float ox = 0.0f, oy = 0.0f; group && group->GetButtonOffset(b, ox, oy)) {
            bar.x = group->GetX() + ox;
            bar.y = group->GetY() + oy;
        }
    }
}

int PreviousVideoMode(int engineIndex) { return stepVideoMode(engineIndex, -1); }
int NextVideoMode(int engineIndex) { return stepVideoMode(engineIndex, +1); }

int findVideoMode(int width, int height, int bpp) {
    for (int i = 0; i < KxVisualParams::GetNumVidModes(); ++i) {
        int w = 0, h = 0, b = 0;
        if (KxVisualParams::GetVidModeInfo(i, w, h, b) && w == width && h == height && b == bpp) return i;
    }
    return -1;
}

void VideoModeLabel(int engineIndex) {
    int width = 0, height = 0, bpp = 0;
    // The lookup of -1 always succeeds, so the label has numbers to show for any index.
    if (!modeSize(engineIndex, width, height, bpp)) modeSize(-1, width, height, bpp);
    char text[64];
    std::snprintf(text, sizeof text, "%d x %d x %d bits", width, height, bpp);
    SetOptionLabel("OptionsModeName", text, false);
}

// ---------------------------------------------------------------- the gamma slider

float GammaToSlider(float gamma) {
    // The negated comparison catches NaN along with zero and negative values, for which the
    // logarithm has no finite result.
    if (!(gamma > 0.0f)) return 0.0f;
    // The inverse of SliderToGamma: ln(gamma) / ln 4 is the power of 4 that gives gamma. Gamma
    // 0.25 gives 0, 1 gives 0.5, 2 gives 0.75 and 4 gives 1; a gamma below 0.25 lands below 0.
    return (std::log(gamma) * kInvLn4 + 1.0f) * 0.5f;
}

float SliderToGamma(float position) { return std::pow(4.0f, 2.0f * position - 1.0f); }

// ---------------------------------------------------------------- value displays

void ShowBrightness(float value, bool apply) {
    if (apply) applyBrightness(value);
    // Adding 0.5 moves the range -0.5 to 0.5 onto 0 to 1: brightness 0 shows as 50% and splits the
    // bars in the middle.
    display("OptionsBrightValue", percent(value + 0.5f), 0, value + 0.5f);
}

void ShowGamma(float value, bool apply) {
    if (apply) applyGamma(value);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    // The text shows the gamma itself, but the bars follow the logarithmic slider position, so
    // gamma 2.00 splits them at 0.75.
    display("OptionsGammaValue", text, 1, GammaToSlider(value));
}

void ShowMouseSpeed(float value, bool apply) {
    if (apply) KxMouse::sensitivity = value;
    display("OptionsMouseValue", percent(value), 2, value);
}

void ShowMusicVolume(float value, bool apply) {
    value = audible(value);
    if (apply) setMusicGain(value);
    display("OptionsMusicValue", volumeText(value), 3, value);
}

void ShowVoiceVolume(float value, bool apply) {
    value = audible(value);
    if (apply) setVoiceGain(value);
    display("OptionsVoiceValue", volumeText(value), 4, value);
}

void ShowSoundVolume(float value, bool apply) {
    value = audible(value);
    if (apply) {
        // Read before the new gain is set, because the ambient sound follows the crossing of 0 and
        // not the level: from 0 to 0.3 starts it, from 0.3 to 0 stops it, and from 0.3 to 0.5 does
        // neither.
        const float before = Sound_GetMasterGain();
        Sound_SetMasterGain(value);
        if (before <= 0.0f && value > 0.0f) startAmbientSound();
        else if (before > 0.0f && value <= 0.0f) stopAmbientSound();
    }
    display("OptionsSoundValue", volumeText(value), 5, value);
}

}  // namespace gameflow
