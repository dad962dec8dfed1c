// The player's settings and the options menus, with the game flow's code linked in, on the
// game-flow actor of a host game: the stored settings are read, kept in range and applied at
// set-up; the offered screen modes and their steps; the options menu puts each change into
// effect at once and Cancel puts the values back, OK switches the mode and saves; the
// advanced menu changes only a working copy until OK, which applies, reloads every texture
// once and saves.
#include "GameFlowScene.h"

#include <sstream>

#include "flow/Music.h"
#include "flow/Settings.h"
#include "flow/Voice.h"
#include "gadgetcore/KxTextureAnim.h"
#include "interface/PanelButtons.h"
#include "ni/NiA3dSound.h"
#include "ni/NiRenderer.h"
#include "stagecore/KxSound.h"
#include "stagecore/KxVisualParams.h"

using namespace gameflow_test_support;

namespace {

// Every label the options menus localise shows as "L:" and its key.
const char* const kTextKeys[] = {
    "OptionsModeTitle", "OptionsBrightTitle", "OptionsGammaTitle", "OptionsMouseTitle", "OptionsMusicTitle",
    "OptionsVoiceTitle", "OptionsSoundTitle", "OptionsOK", "OptionsCancel", "OptionsDefaults", "OptionsAdvanced",
    "AdvOptionsTitle", "AdvOptionsShadows", "AdvOptionsEnvAnimation", "AdvOptionsEnvBackdrop", "AdvOptionsLightMaps",
    "AdvOptionsTextureDeg", "AdvOptionsTextureHigh", "AdvOptionsTextureMedium", "AdvOptionsTextureLow",
    "AdvOptionsCancel", "AdvOptionsRecommend", "AdvOptionsOK",
};

// The code KxKeyboard::Press takes for the Escape key; 27 is its ASCII code.
constexpr int kEscape = 27;

// The stand-in display's modes (KxVisualParams) by size and depth.
int mode(int width, int height, int bpp) { return findVideoMode(width, height, bpp); }

// Both readers ask the renderer itself, not the flow's record, so they show what really reached
// the display. They dereference sm_spRenderer, so a test that sets it to null must not call them
// afterwards.
float brightnessChannel(int c) { return KxVisualParams::sm_spRenderer->GetBrightness(c); }
float gammaChannel(int c) { return KxVisualParams::sm_spRenderer->GetGamma(c); }

// The fixture gives each test a language file with predictable labels, two small levels and an
// engine in its starting state. Helpers then walk the flow to the menu under test: play() starts a
// game, options() goes on to the options menu, and advancedOptions() one menu further. Tests that
// need a fresh game for each case call TearDown and SetUp themselves at the end of the loop body,
// so the pair must stay repeatable within one test.
class Options : public GameFlowScene {
protected:
    void SetUp() override {
        GameFlowScene::SetUp();
        resetEngine();
        KxVisualParams::sm_spRenderer = new NiRenderer("Headless");
        std::string lang;
        // One line per key, for example: text "OptionsOK" "L:OptionsOK". A label test can then
        // work out the expected text from the key alone.
        for (const char* key : kTextKeys) lang += std::string("text \"") + key + "\" \"L:" + key + "\"\n";
        // The voice line that a step of the voice level plays as its sample;
        // SoundAtZeroStopsTheAmbientSoundAndVoiceStepsSpeak looks for a source of this name.
        lang += "file R4401go3 audio/voice/Greeting\n";
        // The stream is a temporary, destroyed at the end of the statement, so the file is flushed
        // and closed before Localize::Load opens it.
        std::ofstream(dir_ / "Lang.txt") << lang;
        std::string error;
        ASSERT_TRUE(Localize::Load((dir_ / "Lang.txt").string(), error)) << error;
        // Both levels hold the same actors and differ only in "option HQ", so a different outcome
        // between them comes from that option.
        const char* units = "actor TESTENV floor -\nend\nactor TESTUNIT box listener\n  at 0 0 5\nend\n";
        level("gf_mission", std::string("space MainSpace\n") + units);
        level("gf_hq", std::string("space MainSpace\noption HQ\n") + units);
        editorMode = false;
    }
    // The switches are put back after the base has taken the game down, so whatever the game's end
    // changes in them does not reach the next test.
    void TearDown() override {
        GameFlowScene::TearDown();
        resetEngine();
        editorMode = false;
    }
    // The engine's switches that outlive a game: as the engine starts them.
    static void resetEngine() {
        // The menu tests count on the display being back at 640 x 480 x 16 here, the first of the
        // offered modes.
        KxVisualParams::Reset();
        // The one setting EnvAnimation drives both animation switches, so both are put back
        // together.
        KxLinTextureAnim::m_bEnabled = true;
        KxCircularTextAnim::m_bEnabled = true;
        NiImage::ms_iDegradationLevel = 0;
        backdropEnabled = true;
    }

    // The queue is drained at once, so a test can check the effect of a command on its next line
    // without a step of the game. The event is made here and handed to the manager; the test does
    // not delete it.
    void send(int code) {
        KxEventManager::SendEvent(flow_, new KxEvent(code));
        KxEventManager::Drain();
    }
    // The queue is drained between press and release, so the press is handled before the release
    // is made.
    void key(int code) {
        KxKeyboard::Press(code);
        KxEventManager::Drain();
        KxKeyboard::Release(code);
        KxEventManager::Drain();
    }
    // A panel without a group counts as busy in the loop: just before a menu is built nothing
    // moves yet, and the wait would otherwise end too early. After 60 steps it gives up, and a
    // panel still moving fails the test. The ASSERT leaves only this helper, so the calling test
    // runs on after a failure.
    void untilIdle() {
        for (int i = 0; i < 60 && (controlPanel->isAnimating() || !controlPanel->group()); ++i) step();
        ASSERT_FALSE(controlPanel->isAnimating());
    }
    // Polls until the flow is in the state (through MenuChoice); fails after a few seconds.
    void until(const char* state) {
        // The state is compared by its text and before each step, so a flow that is already there
        // is not stepped at all. As in untilIdle(), a failed ASSERT ends only the helper.
        for (int i = 0; i < 120 && std::strcmp(flowState(), state) != 0; ++i) step();
        ASSERT_STREQ(flowState(), state);
    }
    // The game in that space, with the space's ambient sound playing.
    void play(const char* space) {
        // The order matters: currentSpace is the loaded level's space only after loadFirst. The
        // level texts name no ambient sound, so the option is set by hand and the sound is then
        // started explicitly.
        start();
        loadFirst(space);
        currentSpace->SetOption("AmbientSound", "Wind;0.5");
        startAmbientSound();
        ASSERT_TRUE(ambientSoundSource());
    }
    // The options menu as a command of another menu opens it, built and idle. The Menu button
    // and its light are off first, so that the options' own build shows in them.
    void options(const char* space = "gf_mission") {
        play(space);
        // The headquarters level can already be in the main menu after loading; elsewhere the Menu
        // button's command, 50008, opens it.
        if (std::strcmp(flowState(), "MainMenuState") != 0) send(50008);
        ASSERT_STREQ(flowState(), "MainMenuState");
        // The main menu has to finish its own build first, or it could still change the button and
        // the light after they are switched off below.
        untilIdle();
        KxUIManager::GetButton("Menu")->Disable();
        controlPanel->setMenuLight(0);
        // This sets the wanted branch directly, in place of a menu command; the steps in until()
        // then let the flow take it.
        record().wantedBranch = "OptionsMenu";
        until("OptionsMenuState");
        untilIdle();
    }
    // Goes through the options menu and its command 50083. The button and the light are switched
    // off once more, because the options menu may have turned them on and the advanced menu's own
    // build has to show in them.
    void advancedOptions() {
        options();
        KxUIManager::GetButton("Menu")->Disable();
        controlPanel->setMenuLight(0);
        send(50083);
        until("AdvOptionsMenuState");
        untilIdle();
    }
    // A missing button gives "(no button)", so a comparison fails with a readable text instead of
    // dereferencing a null pointer.
    std::string text(const char* button) const {
        KxUIButton* b = KxUIManager::GetButton(button);
        return b ? b->GetText() : "(no button)";
    }
    std::string state(const char* button) const {
        KxUIButton* b = KxUIManager::GetButton(button);
        return b ? b->GetStateName() : "(no button)";
    }
    // A null branch becomes an empty string, so tests can compare with "" to say that no
    // transition is wanted.
    std::string wanted() { return record().wantedBranch ? record().wantedBranch : ""; }
    std::string group() const { return controlPanel->group() ? controlPanel->group()->GetName() : ""; }
    // rfind with position 0 can only match at the very start of the line, so this is a prefix test
    // that does not search the rest of the line.
    static long count(const Lines& lines, const std::string& prefix) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    // Returns the whole lines in the order they were traced, so comparing the result with a list
    // also checks the order and that no other line with the prefix came.
    static Lines messages(const Lines& lines, const std::string& prefix) {
        Lines out;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    // The GameState file as the next game would read it.
    void reloadGameState() {
        // Memory is cleared first, so that a key found afterwards must have come from the file and
        // not from what the running game still held.
        KxInfo::Clear(GameState);
        std::string error;
        ASSERT_TRUE(KxInfo::Load(GameState, (dir_ / "GameState.txt").string(), error)) << error;
    }
    // Starts from -99, which no test expects, so a key that Get does not fill in cannot pass by
    // accident.
    static float stored(const char* key) {
        float v = -99.0f;
        KxInfo::Get(GameState, key, v);
        return v;
    }
};

// ---------------------------------------------------------------- the settings at set-up

// Whatever GameState holds, each level is applied inside its range: a missing key gives its
// default, a value out of range its nearest bound, and a value that is no number its default;
// the last two are reported.
TEST_F(Options, StoredUserSettingsAreKeptInRangeAndAppliedAtSetUp) {
    struct Stored {
        const char* key;
        const char* value;  // "" missing; "#..." a text
        float applied;
        const char* message;  // "" none
    };
    struct Case {
        const char* name;
        std::vector<Stored> keys;
    };
    // The bounds are tried from both sides: Brightness 7 falls to 0.5 and Gamma 0.01 rises to 0.2.
    // 1e30 is still a finite float, so it counts as a number out of range, gives 1 and appears in
    // the report as 1e+30.
    const Case cases[] = {
        {"nothing stored",
         {{"Brightness", "", 0.0f, ""}, {"Gamma", "", 1.0f, ""}, {"Mouse", "", 0.5f, ""},
          {"MusicVolume", "", 0.3f, ""}, {"VoiceVolume", "", 0.4f, ""}, {"SoundVolume", "", 0.5f, ""}}},
        {"in range",
         {{"Brightness", "-0.25", -0.25f, ""}, {"Gamma", "2", 2.0f, ""}, {"Mouse", "0.8", 0.8f, ""},
          {"MusicVolume", "0", 0.0f, ""}, {"VoiceVolume", "1", 1.0f, ""}, {"SoundVolume", "0.7", 0.7f, ""}}},
        {"out of range",
         {{"Brightness", "7", 0.5f, "GameState key Brightness: 7 lies outside -0.5 to 0.5; 0.5 is used"},
          {"Gamma", "0.01", 0.2f, "GameState key Gamma: 0.01 lies outside 0.2 to 4; 0.2 is used"},
          {"Mouse", "0", 0.1f, "GameState key Mouse: 0 lies outside 0.1 to 1; 0.1 is used"},
          {"MusicVolume", "-1", 0.0f, "GameState key MusicVolume: -1 lies outside 0 to 1; 0 is used"},
          {"VoiceVolume", "1.5", 1.0f, "GameState key VoiceVolume: 1.5 lies outside 0 to 1; 1 is used"},
          {"SoundVolume", "1e30", 1.0f, "GameState key SoundVolume: 1e+30 lies outside 0 to 1; 1 is used"}}},
        {"no numbers",
         {{"Brightness", "#bright", 0.0f, "GameState key Brightness: a number was expected; 0 is used"},
          {"Gamma", "#", 1.0f, "GameState key Gamma: a number was expected; 1 is used"},
          {"SoundVolume", "#loud", 0.5f, "GameState key SoundVolume: a number was expected; 0.5 is used"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Stored& s : c.keys) {
            // "#bright" stores the text "bright" without its mark, "-0.25" stores a float, and an
            // empty value stores nothing, so that the key is really missing.
            if (*s.value == '#') KxInfo::Set(GameState, s.key, s.value + 1);
            else if (*s.value) KxInfo::Set(GameState, s.key, std::strtof(s.value, nullptr));
        }
        // The trace has to begin before start(), because the settings are read and reported during
        // set-up.
        TraceText trace;
        start();
        // Read from the renderer, the mouse and the sound code, not from GameState, which would
        // only return what was stored. Brightness and gamma are each taken from one channel here;
        // the loop further down compares the other channels.
        const std::map<std::string, float> applied{
            {"Brightness", brightnessChannel(1)}, {"Gamma", gammaChannel(2)},
            {"Mouse", KxMouse::sensitivity},      {"MusicVolume", getMusicGain()},
            {"VoiceVolume", getVoiceGain()},      {"SoundVolume", Sound_GetMasterGain()},
        };
        Lines expected;
        for (const Stored& s : c.keys) {
            EXPECT_FLOAT_EQ(applied.at(s.key), s.applied) << s.key;
            if (*s.message) expected.push_back(s.message);
        }
        // The expected reports stand in the order of the case's keys, so this also fixes the order
        // in which the settings are checked. A case without messages demands that nothing is
        // reported.
        EXPECT_EQ(messages(trace.Lines(), "GameState key"), expected);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(brightnessChannel(ch), brightnessChannel(0)) << "every channel alike";
            EXPECT_EQ(gammaChannel(ch), gammaChannel(0));
        }
        // Takes down this case's game and prepares a clean fixture for the next one. After the
        // last case it leaves the fixture set up, as the framework's own TearDown expects.
        TearDown();
        SetUp();
    }
}

// The five visual settings are applied only when all five are stored; a detail out of range
// is reported and the others still apply; the backdrop starts as the director recommends.
TEST_F(Options, StoredVisualSettingsApplyOnlyWhenAllFiveRead) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> keys;  // value "#..." is a text
        bool shadows, envAnimation, backdrop, lightMaps;
        int textureDeg;
        const char* message;
    };
    // Every value here differs from what the engine starts with, so each setting that is applied
    // becomes visible.
    const std::vector<std::pair<const char*, const char*>> allOff{
        {"Shadows", "0"}, {"EnvAnimation", "0"}, {"EnvBackdrop", "0"}, {"LightMaps", "0"}, {"TextureDeg", "2"}};
    // In "four of five" the missing TextureDeg leaves the shadows on although 0 is stored for
    // them. A text for Shadows has the same effect on the whole set. A detail of 7 can be read, so
    // the set counts as complete: shadows and light maps go off and only the detail keeps its 0.
    const Case cases[] = {
        {"none: the engine's own", {}, true, true, true, true, 0, ""},
        {"all five", allOff, false, false, false, false, 2, ""},
        {"four of five",
         {{"Shadows", "0"}, {"EnvAnimation", "0"}, {"EnvBackdrop", "1"}, {"LightMaps", "0"}},
         true, true, true, true, 0, ""},
        {"a detail out of range",
         {{"Shadows", "0"}, {"EnvAnimation", "1"}, {"EnvBackdrop", "1"}, {"LightMaps", "0"}, {"TextureDeg", "7"}},
         false, true, true, false, 0, "GameState key TextureDeg: 7 lies outside 0 to 2; the detail stays at 0"},
        {"a switch that is no switch",
         {{"Shadows", "#yes"}, {"EnvAnimation", "0"}, {"EnvBackdrop", "1"}, {"LightMaps", "0"}, {"TextureDeg", "1"}},
         true, true, true, true, 0, "GameState key Shadows: 0 or 1 was expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [key, value] : c.keys) {
            // Each value is stored under the type its setting uses: an int for TextureDeg and a
            // bool for the switches. "#yes" goes in as the text "yes", which no switch accepts.
            if (*value == '#') KxInfo::Set(GameState, key, value + 1);
            else if (std::strcmp(key, "TextureDeg") == 0) KxInfo::Set(GameState, key, std::atoi(value));
            else KxInfo::Set(GameState, key, *value == '1');
        }
        TraceText trace;
        start();
        EXPECT_EQ(currentSpace->GetEnvUseShadows(), c.shadows);
        // One stored value must reach both animation switches, so both are compared with the same
        // expectation.
        EXPECT_EQ(KxLinTextureAnim::m_bEnabled, c.envAnimation);
        EXPECT_EQ(KxCircularTextAnim::m_bEnabled, c.envAnimation);
        EXPECT_EQ(backdropEnabled, c.backdrop);
        EXPECT_EQ(currentSpace->GetEnvUseLightmaps(), c.lightMaps);
        EXPECT_EQ(NiImage::ms_iDegradationLevel, c.textureDeg);
        EXPECT_EQ(messages(trace.Lines(), "GameState key"), *c.message ? Lines{c.message} : Lines{});
        TearDown();
        SetUp();
    }
    // Without stored settings the backdrop setting is the director's recommendation.
    KxDirector::instance()->recommendedBackdrop = false;
    // Called directly, without a game: the loop ended with a fresh SetUp, so none of the five keys
    // is stored and only the recommendation set above can decide.
    LoadVisualSettings();
    EXPECT_FALSE(backdropEnabled);
}

// ---------------------------------------------------------------- screen modes

TEST_F(Options, OnlyTheStandardModesOfTheAspectAreOfferedSixteenBitsFirst) {
    struct Case {
        const char* name;
        bool allModes;
        const char* renderer;  // "" none
        std::vector<std::pair<int, int>> offered;  // width, bits
    };
    // The order is part of the expectation: all 16-bit modes by rising width, then the same widths
    // in 32 bits. The steps of the mode buttons follow this order.
    const std::vector<std::pair<int, int>> standard{{640, 16},  {800, 16}, {1024, 16}, {1280, 16},
                                                    {640, 32},  {800, 32}, {1024, 32}, {1280, 32}};
    // Without a renderer the list is the same as with the full one, while a renderer that lacks 32
    // bits loses the second half. AllVideoModes adds the widths 1152 and 1600 at both depths.
    const Case cases[] = {
        {"standard", false, "Headless", standard},
        {"without a renderer", false, "", standard},
        {"a renderer without 32 bits", false, "RagePro", {{640, 16}, {800, 16}, {1024, 16}, {1280, 16}}},
        {"every width", true, "Headless",
         {{640, 16}, {800, 16}, {1024, 16}, {1152, 16}, {1280, 16}, {1600, 16},
          {640, 32}, {800, 32}, {1024, 32}, {1152, 32}, {1280, 32}, {1600, 32}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KxInfo::Set(ConfigState, "AllVideoModes", c.allModes);
        // The renderer is exchanged before the list is built, since the list depends on what it
        // can show. The fixture is not renewed between these cases, so BuildVideoModeList must
        // replace the previous list, or the comparison below would find leftovers.
        KxVisualParams::sm_spRenderer = *c.renderer ? new NiRenderer(c.renderer) : nullptr;
        BuildVideoModeList(4.0f / 3.0f);
        std::vector<std::pair<int, int>> got;
        for (const OfferedVideoMode& m : offeredVideoModes) {
            got.emplace_back(m.width, m.bpp);
            int w = 0, h = 0, b = 0;
            // An ASSERT, because the checks below would mean nothing with w, h and b still at 0.
            ASSERT_TRUE(KxVisualParams::GetVidModeInfo(m.engineIndex, w, h, b));
            EXPECT_EQ(std::make_pair(w, b), got.back()) << "the engine index names the mode";
            // Multiplied out in integers to avoid rounding: 640 x 480 gives 1920 on both sides,
            // while 1280 x 1024 gives 4096 against 3840.
            EXPECT_EQ(h * 4, w * 3) << "4:3 only: not 1280 x 1024 nor 1280 x 720";
        }
        EXPECT_EQ(got, c.offered);
    }
}

// A step walks the offered list; from a mode that is not offered it goes to the nearest
// engine mode of the same aspect; past either end there is none.
TEST_F(Options, VideoModeStepsWalkTheOfferedListOrTheNearestEngineMode) {
    struct Case {
        const char* name;
        int screen[3];  // the screen's size and depth, for a start of -1
        int from;       // an engine index or -1
        int previous, next;
    };
    // Built once for all cases; only the screen's size and the starting index change between them.
    BuildVideoModeList(4.0f / 3.0f);
    // The offered list has 1280 x 960 x 16 directly before 640 x 480 x 32, so a step there changes
    // the depth and goes back to the smallest size. 1152 x 864 x 16 is not offered, and its engine
    // neighbours are 1024 x 768 x 32 and 1152 x 864 x 32. From 1000 x 750, a 4:3 size the engine
    // does not have, both directions lead to 800 x 600 x 32. Index 99 gives -1 both ways.
    const Case cases[] = {
        {"the screen, first offered", {640, 480, 16}, -1, -1, mode(800, 600, 16)},
        {"an offered mode", {640, 480, 16}, mode(1024, 768, 16), mode(800, 600, 16), mode(1280, 960, 16)},
        {"the last 16-bit mode leads to the first 32-bit one", {640, 480, 16}, mode(1280, 960, 16),
         mode(1024, 768, 16), mode(640, 480, 32)},
        {"the last offered", {640, 480, 16}, mode(1280, 960, 32), mode(1024, 768, 32), -1},
        {"a mode not offered: its engine neighbours", {640, 480, 16}, mode(1152, 864, 16), mode(1024, 768, 32),
         mode(1152, 864, 32)},
        {"a screen in no engine mode", {1000, 750, 16}, -1, mode(800, 600, 32), mode(800, 600, 32)},
        {"an index out of range", {640, 480, 16}, 99, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The size and depth are written straight into the display's fields, without a mode
        // switch, because a start of -1 means whatever the screen shows, even a size such as 1000
        // x 750 that no mode has.
        KxVisualParams::sm_width = c.screen[0];
        KxVisualParams::sm_height = c.screen[1];
        KxVisualParams::sm_bpp = c.screen[2];
        EXPECT_EQ(PreviousVideoMode(c.from), c.previous);
        EXPECT_EQ(NextVideoMode(c.from), c.next);
    }
}

// The pairs follow gamma = 4^(2s - 1) for a slider position s. At 0.75 that is 4^0.5 = 2, and the
// ends 0 and 1 give 0.25 and 4. Each pair is checked in both directions, so the two functions have
// to stay inverses of each other.
TEST_F(Options, TheGammaSliderIsLogarithmicWithOneInTheMiddle) {
    const struct {
        float gamma, slider;
    } cases[] = {{1.0f, 0.5f}, {4.0f, 1.0f}, {0.25f, 0.0f}, {2.0f, 0.75f}, {0.5f, 0.25f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(GammaToSlider(c.gamma), c.slider, 1e-5f) << c.gamma;
        EXPECT_NEAR(SliderToGamma(c.slider), c.gamma, 1e-5f) << c.slider;
    }
    // From the formula: 4^(2 * 0.55 - 1) = 4^0.1, about 1.1487.
    // EverySliderStepIsAppliedAndShownAtOnce expects the same value from the button.
    EXPECT_NEAR(SliderToGamma(0.55f), 1.1487f, 1e-4f) << "one step up from 1.0";
    // Zero and negative gammas are caught before the logarithm and put at the bottom of the
    // slider.
    EXPECT_EQ(GammaToSlider(0.0f), 0.0f) << "no logarithm of 0";
    EXPECT_EQ(GammaToSlider(-1.0f), 0.0f);
}

// ---------------------------------------------------------------- the options menu

TEST_F(Options, TheOptionsMenuShowsTheValuesInEffect) {
    struct Case {
        const char* space;
        bool menuButton;
        const char* leaveTo;
    };
    // In a mission the options menu turns the Menu button on and leaves to the game; in the
    // headquarters the button stays off and leaving leads back to the main menu.
    const Case cases[] = {{"gf_mission", true, "ExitFromMenus"}, {"gf_hq", false, "MainMenu"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.space);
        // Four values away from their defaults are stored; voice and sound are left out, so the
        // menu must show their defaults of 40% and 50%.
        KxInfo::Set(GameState, "Brightness", -0.25f);
        KxInfo::Set(GameState, "Gamma", 2.0f);
        KxInfo::Set(GameState, "Mouse", 0.25f);
        KxInfo::Set(GameState, "MusicVolume", 0.005f);
        TraceText trace({.guards = false});
        options(c.space);
        EXPECT_STREQ(record().currentMenu, "OptionsMenu");
        EXPECT_EQ(group(), "OptionsGroup");
        // The trace began before options(), which opens the main menu on its way, so both menus
        // are heard.
        EXPECT_EQ(count(trace.Lines(), "sound play MenuAppearSound"), 2) << "the main menu's and this one";
        EXPECT_FALSE(panelButtonsShown);
        EXPECT_EQ(KxUIManager::GetButton("Menu")->IsEnabled(), c.menuButton);
        // The helper had set the light to 0, so a 2 can only come from the build of this menu.
        EXPECT_EQ(controlPanel->menuLight(), c.menuButton ? 2 : 0);
        for (const char* label : {"OptionsModeTitle", "OptionsSoundTitle", "OptionsOK", "OptionsAdvanced"})
            EXPECT_EQ(text(label), std::string("L:") + label);
        // Brightness is shown as its place in the range -0.5 to 0.5, so -0.25 reads 25%. Gamma is
        // shown as a plain number. A music volume of 0.005 is not 0 but still reads OFF.
        const std::pair<const char*, const char*> shown[] = {
            {"OptionsModeName", "640 x 480 x 16 bits"}, {"OptionsBrightValue", "25%"}, {"OptionsGammaValue", "2.00"},
            {"OptionsMouseValue", "25%"},  {"OptionsMusicValue", "OFF"},   {"OptionsVoiceValue", "40%"},
            {"OptionsSoundValue", "50%"},
        };
        for (const auto& [button, value] : shown) EXPECT_EQ(text(button), value) << button;
        // On entry the current, the default and the chosen mode are all the mode on the screen;
        // only the chosen one moves with the mode buttons.
        EXPECT_EQ(record().currentVideoMode, mode(640, 480, 16));
        EXPECT_EQ(record().defaultVideoMode, mode(640, 480, 16));
        EXPECT_EQ(record().videoMode, record().currentVideoMode);
        // The saved fields hold the values from the entry, the ones Cancel puts back, beside the
        // working fields such as gamma and voiceVolume.
        EXPECT_FLOAT_EQ(record().savedBrightness, -0.25f);
        EXPECT_FLOAT_EQ(record().gamma, 2.0f);
        EXPECT_FLOAT_EQ(record().savedMouseSpeed, 0.25f);
        EXPECT_FLOAT_EQ(record().voiceVolume, 0.4f);
        // The brightness bars split at a quarter: the low bar half its recorded width, the
        // high bar from there, one and a half times its own.
        const OptionBar& lo = optionBars[0];
        const OptionBar& hi = optionBars[1];
        // An ASSERT, because the positions and widths compared below mean nothing for a bar that
        // was not found in the layout.
        ASSERT_TRUE(lo.found && hi.found);
        KxUIButton* low = KxUIManager::GetButton("OptionsBrightLoBar");
        KxUIButton* high = KxUIManager::GetButton("OptionsBrightHiBar");
        EXPECT_FLOAT_EQ(low->GetX(), lo.x);
        // At 25% the factors are 2 * 0.25 = 0.5 for the low bar and 2 * 0.75 = 1.5 for the high
        // one. At 50% both would be 1, which is the recorded width, and at any value the high bar
        // starts where the low bar ends.
        EXPECT_FLOAT_EQ(low->GetWidth(), 0.5f * lo.width);
        EXPECT_FLOAT_EQ(high->GetX(), lo.x + 0.5f * lo.width);
        EXPECT_FLOAT_EQ(high->GetWidth(), 1.5f * hi.width);
        EXPECT_FLOAT_EQ(high->GetY(), hi.y);
        // The bars were recorded where the options group puts them.
        EXPECT_FLOAT_EQ(lo.x, 0.1f + 0.3f);
        EXPECT_FLOAT_EQ(lo.y, 0.1f + 0.7f);
        EXPECT_FLOAT_EQ(lo.width, 0.12f);
        // Escape leaves as Cancel does.
        key(kEscape);
        EXPECT_EQ(wanted(), c.leaveTo);
        TearDown();
        SetUp();
    }
}

// Each slider button steps its value, keeps it in range, applies it at once and shows it;
// the command takes no transition.
TEST_F(Options, EverySliderStepIsAppliedAndShownAtOnce) {
    using Applied = float (*)();
    // None of these lambdas captures anything, so each converts to the plain function pointer
    // Applied and can sit in the table. They read the system behind the setting and not the
    // record, so a step that only changed the record would fail.
    const Applied brightness = [] { return brightnessChannel(2); };
    const Applied gamma = [] { return gammaChannel(0); };
    const Applied mouse = [] { return KxMouse::sensitivity; };
    const Applied music = [] { return getMusicGain(); };
    const Applied voice = [] { return getVoiceGain(); };
    const Applied sound = [] { return Sound_GetMasterGain(); };
    // The pointer to member names the record's field for the value, and show is the function that
    // displays it, so one loop can drive settings that share no common type.
    struct Case {
        const char* name;
        int code;
        float R::*field;
        void (*show)(float, bool);
        Applied applied;
        float from, to;
        const char* button;
        const char* text;
    };
    // A step is 0.05 of the slider. Gamma 1.0 sits at 0.5, so up gives 4^0.1 = 1.1487 and down
    // gives 4^-0.1 = 0.8706. A gamma of 0.2 is allowed in the settings but lies below the slider's
    // end; it counts as position 0, so the step down stays there and gives 0.25. Brightness 0.05
    // reads 55%, because -0.5 is shown as 0%.
    const Case cases[] = {
        {"brighter", 50069, &R::brightness, ShowBrightness, brightness, 0.0f, 0.05f, "OptionsBrightValue", "55%"},
        {"darker at the bottom", 50068, &R::brightness, ShowBrightness, brightness, -0.5f, -0.5f, "OptionsBrightValue", "0%"},
        {"brighter at the top", 50069, &R::brightness, ShowBrightness, brightness, 0.5f, 0.5f, "OptionsBrightValue", "100%"},
        {"gamma up follows the slider", 50071, &R::gamma, ShowGamma, gamma, 1.0f, 1.1486983f, "OptionsGammaValue", "1.15"},
        {"gamma down", 50070, &R::gamma, ShowGamma, gamma, 1.0f, 0.8705506f, "OptionsGammaValue", "0.87"},
        {"gamma at the top", 50071, &R::gamma, ShowGamma, gamma, 4.0f, 4.0f, "OptionsGammaValue", "4.00"},
        {"gamma below the slider", 50070, &R::gamma, ShowGamma, gamma, 0.2f, 0.25f, "OptionsGammaValue", "0.25"},
        {"mouse faster", 50073, &R::mouseSpeed, ShowMouseSpeed, mouse, 0.5f, 0.55f, "OptionsMouseValue", "55%"},
        {"mouse at its slowest", 50072, &R::mouseSpeed, ShowMouseSpeed, mouse, 0.1f, 0.1f, "OptionsMouseValue", "10%"},
        {"music off", 50074, &R::musicVolume, ShowMusicVolume, music, 0.05f, 0.0f, "OptionsMusicValue", "OFF"},
        {"music up from off", 50075, &R::musicVolume, ShowMusicVolume, music, 0.0f, 0.05f, "OptionsMusicValue", "5%"},
        {"music at full", 50075, &R::musicVolume, ShowMusicVolume, music, 1.0f, 1.0f, "OptionsMusicValue", "100%"},
        {"voice up", 50077, &R::voiceVolume, ShowVoiceVolume, voice, 0.4f, 0.45f, "OptionsVoiceValue", "45%"},
        {"voice off", 50076, &R::voiceVolume, ShowVoiceVolume, voice, 0.05f, 0.0f, "OptionsVoiceValue", "OFF"},
        {"sound down", 50078, &R::soundVolume, ShowSoundVolume, sound, 0.5f, 0.45f, "OptionsSoundValue", "45%"},
    };
    options();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One menu serves all cases, so the starting value goes into the record and, through show,
        // into the system and the display. Otherwise what the previous case left there could hide
        // a step that was not applied.
        record().*c.field = c.from;
        c.show(c.from, true);
        send(c.code);
        // The command is handled inside the same state: the flow stays where it is and no branch
        // is wanted.
        EXPECT_STREQ(flowState(), "OptionsMenuState");
        EXPECT_EQ(wanted(), "");
        EXPECT_NEAR(record().*c.field, c.to, 1e-5f);
        EXPECT_NEAR(c.applied(), c.to, 1e-5f);
        EXPECT_EQ(text(c.button), c.text);
    }
}

// The sound level silences the space's ambient sound at 0 and brings it back above; the
// voice level is tried on a line at once.
TEST_F(Options, SoundAtZeroStopsTheAmbientSoundAndVoiceStepsSpeak) {
    options();
    // One step above silence, so that the next command lands exactly on 0.
    record().soundVolume = 0.05f;
    ShowSoundVolume(0.05f, true);
    ASSERT_TRUE(ambientSoundSource());
    send(50078);
    EXPECT_EQ(Sound_GetMasterGain(), 0.0f);
    EXPECT_EQ(text("OptionsSoundValue"), "OFF");
    EXPECT_FALSE(ambientSoundSource()) << "silence stops the ambient sound";
    // A further step down at 0 must neither start the ambient sound again nor move the level below
    // its range.
    send(50078);
    EXPECT_FALSE(ambientSoundSource());
    send(50079);
    EXPECT_NEAR(Sound_GetMasterGain(), 0.05f, 1e-6f);
    EXPECT_TRUE(ambientSoundSource()) << "the ambient sound starts again";

    // None of the sound steps above may have spoken a sample; only the voice step that follows
    // does.
    EXPECT_FALSE(currentVoiceSource());
    send(50077);
    ASSERT_TRUE(currentVoiceSource());
    EXPECT_STREQ(currentVoiceSource()->GetName(), "audio/voice/Greeting");
    EXPECT_NEAR(currentVoiceSource()->GetGain(), 0.45f, 1e-6f) << "at the new level";
    // The state is polled for a few steps here, and that must not stop the sample.
    step(3);
    EXPECT_STREQ(flowState(), "OptionsMenuState");
    EXPECT_TRUE(currentVoiceSource()) << "the sample plays on while nothing is chosen";
}

// Cancel, Escape and the Menu button put every value from the entry back and leave; the
// mode, never switched, stays.
TEST_F(Options, CancelPutsTheValuesFromTheEntryBack) {
    struct Case {
        const char* name;
        int code;  // or the Escape key
        const char* space;
        const char* reached;
    };
    // A code of 0 stands for the Escape key, which goes through the keyboard and not through a
    // command.
    const Case cases[] = {
        {"Cancel", 50081, "gf_mission", "PlayIdleState"},
        {"the Menu button", 50008, "gf_mission", "PlayIdleState"},
        {"Escape", 0, "gf_mission", "PlayIdleState"},
        {"Cancel in the headquarters", 50081, "gf_hq", "MainMenuState"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options(c.space);
        // Raises brightness twice and gamma, mouse, music and voice once each, then chooses the
        // mode two steps on, so every value differs from its entry.
        for (int code : {50069, 50069, 50071, 50073, 50075, 50077, 50067, 50067}) send(code);
        // Ten steps of 0.05 bring the sound from 0.5 down to 0, where the ambient sound stops.
        // Cancel then has to restore the level and also start the sound again.
        for (int i = 0; i < 10; ++i) send(50078);
        ASSERT_EQ(Sound_GetMasterGain(), 0.0f);
        ASSERT_FALSE(ambientSoundSource());
        // Makes sure that another mode is really chosen; otherwise the unchanged width below would
        // prove nothing.
        ASSERT_NE(record().videoMode, record().currentVideoMode);
        if (c.code) send(c.code);
        else key(kEscape);
        // Checked right after the command and before until(): the values come back with the
        // command itself, not on the way out of the menu.
        EXPECT_EQ(brightnessChannel(0), 0.0f);
        EXPECT_EQ(gammaChannel(1), 1.0f);
        EXPECT_EQ(KxMouse::sensitivity, 0.5f);
        EXPECT_FLOAT_EQ(getMusicGain(), 0.3f);
        EXPECT_FLOAT_EQ(getVoiceGain(), 0.4f);
        EXPECT_FLOAT_EQ(Sound_GetMasterGain(), 0.5f);
        EXPECT_TRUE(ambientSoundSource());
        EXPECT_EQ(text("OptionsBrightValue"), "50%");
        until(c.reached);
        EXPECT_EQ(KxVisualParams::sm_width, 640) << "the mode was never switched";
        // Width is among the keys that OK writes, so its absence shows that the save did not run.
        EXPECT_FALSE(KxInfo::Has(GameState, "Width")) << "nothing saved";
        TearDown();
        SetUp();
    }
}

// The defaults command, 50082, stays in the menu. It puts every slider value into effect
// immediately, but the mode is only chosen again and still needs OK.
TEST_F(Options, DefaultsAreAppliedAtOnceAndTheModeWaits) {
    options();
    // Moves each value one step off its default, down for five of them and up for the sound, so
    // that no setting passes without having been reset. Three mode steps lead from 640 over 800
    // and 1024 to 1280.
    for (int code : {50068, 50070, 50072, 50074, 50076, 50079, 50067, 50067, 50067}) send(code);
    ASSERT_EQ(text("OptionsModeName"), "1280 x 960 x 16 bits");
    send(50082);
    EXPECT_STREQ(flowState(), "OptionsMenuState");
    EXPECT_EQ(wanted(), "");
    // The default mode is the one recorded on entry, here the screen's own 640 x 480 x 16.
    EXPECT_EQ(record().videoMode, mode(640, 480, 16));
    EXPECT_EQ(text("OptionsModeName"), "640 x 480 x 16 bits");
    const std::pair<const char*, const char*> shown[] = {
        {"OptionsBrightValue", "50%"}, {"OptionsGammaValue", "1.00"}, {"OptionsMouseValue", "50%"},
        {"OptionsMusicValue", "30%"},  {"OptionsVoiceValue", "40%"},  {"OptionsSoundValue", "50%"},
    };
    for (const auto& [button, value] : shown) EXPECT_EQ(text(button), value) << button;
    EXPECT_EQ(brightnessChannel(0), 0.0f);
    EXPECT_EQ(gammaChannel(0), 1.0f);
    EXPECT_EQ(KxMouse::sensitivity, 0.5f);
    EXPECT_FLOAT_EQ(getMusicGain(), 0.3f);
    EXPECT_FLOAT_EQ(getVoiceGain(), 0.4f);
    EXPECT_FLOAT_EQ(Sound_GetMasterGain(), 0.5f);
}

// OK switches the chosen mode, gives the new mode the brightness and gamma it loses, saves
// everything, and the next game starts with what was saved.
TEST_F(Options, OkSwitchesTheModeSavesAndTheNextGameStartsWithIt) {
    options();
    TraceText trace({.guards = false});
    // One step to 800 x 600 x 16; brightness 0 + 2 * 0.05 = 0.1; gamma 1.1487; mouse 0.55; music
    // 0.3 - 0.05 = 0.25; voice 0.45; sound 0.55. The saved values below are these.
    for (int code : {50067, 50069, 50069, 50071, 50073, 50074, 50077, 50079}) send(code);
    ASSERT_EQ(text("OptionsModeName"), "800 x 600 x 16 bits");
    ASSERT_EQ(KxVisualParams::sm_width, 640) << "the mode waits for OK";
    send(50080);
    EXPECT_EQ(wanted(), "ExitFromMenus");
    // Exactly one switch may be traced, with the size and depth of the chosen mode.
    EXPECT_EQ(messages(trace.Lines(), "display mode"), Lines{"display mode screen 800 600 16"});
    EXPECT_EQ(KxVisualParams::sm_width, 800);
    EXPECT_EQ(KxVisualParams::sm_CurrentVidMode, mode(800, 600, 16));
    // A mode switch leaves the renderer at neutral colours, as
    // AModeSwitchTakesTheModeAndLosesTheColourCorrection shows, so OK must apply brightness and
    // gamma after the switch and not before it.
    EXPECT_NEAR(brightnessChannel(0), 0.1f, 1e-6f) << "applied again after the switch";
    EXPECT_NEAR(gammaChannel(2), 1.1486983f, 1e-5f);

    // Read back from disk, so the checks prove that the file was written and not just the values
    // in memory.
    reloadGameState();
    const std::pair<const char*, float> saved[] = {
        {"Width", 800.0f}, {"Height", 600.0f}, {"BPP", 16.0f}, {"Brightness", 0.1f}, {"Gamma", 1.1486983f},
        {"Mouse", 0.55f},  {"MusicVolume", 0.25f}, {"VoiceVolume", 0.45f}, {"SoundVolume", 0.55f},
    };
    for (const auto& [key, value] : saved) EXPECT_NEAR(stored(key), value, 1e-5f) << key;
    until("PlayIdleState");

    // The next game, from the saved file, at the start mode again.
    std::stringstream file;
    // The file's text is held in memory across TearDown and SetUp and written into the new
    // fixture's directory afterwards.
    file << std::ifstream(dir_ / "GameState.txt").rdbuf();
    TearDown();
    SetUp();
    std::ofstream(dir_ / "GameState.txt") << file.str();
    // Has to come before start(), since set-up applies whatever GameState holds at that moment.
    reloadGameState();
    start();
    // No menu is opened in this second game, so these values can only come from the settings
    // applied at set-up.
    EXPECT_NEAR(brightnessChannel(1), 0.1f, 1e-6f);
    EXPECT_NEAR(gammaChannel(1), 1.1486983f, 1e-5f);
    EXPECT_NEAR(KxMouse::sensitivity, 0.55f, 1e-6f);
    EXPECT_NEAR(getMusicGain(), 0.25f, 1e-6f);
    EXPECT_NEAR(getVoiceGain(), 0.45f, 1e-6f);
    EXPECT_NEAR(Sound_GetMasterGain(), 0.55f, 1e-6f);
}

TEST_F(Options, OkWithTheSameModeSwitchesNothing) {
    options();
    send(50066);  // nothing before the first offered mode: no change
    EXPECT_EQ(record().videoMode, mode(640, 480, 16));
    EXPECT_EQ(text("OptionsModeName"), "640 x 480 x 16 bits");
    // One step on and one back: the choice has been touched but equals the current mode again, and
    // OK must compare the modes, not whether a button was used.
    send(50067);
    send(50066);
    TraceText trace({.guards = false});
    send(50080);
    EXPECT_EQ(count(trace.Lines(), "display mode"), 0);
    // The settings are saved even when there is no mode to switch.
    EXPECT_TRUE(KxInfo::Has(GameState, "Width"));
}

// A training raises a quiet voice so that the guide is heard; Options shows and saves the
// player's own level underneath, and after OK the training's voice is still raised.
TEST_F(Options, OkDuringATrainingSavesThePlayersVoiceLevelNotTheRaisedOne) {
    // The level file has to exist before options() loads it by name. The tests for the other menus
    // use only the two levels from SetUp.
    level("gf_training", "space MainSpace\noption Training 2\nactor TESTENV floor -\nend\n");
    KxInfo::Set(GameState, "VoiceVolume", 0.1f);
    options("gf_training");
    // playingVoiceGain is the level that voices are played at, while getVoiceGain is the player's
    // own. Here they differ, 0.5 against 0.1, and the menu must work with the second.
    ASSERT_FLOAT_EQ(playingVoiceGain(), 0.5f) << "the training's voice is raised";
    EXPECT_FLOAT_EQ(record().voiceVolume, 0.1f);
    EXPECT_EQ(text("OptionsVoiceValue"), "10%");
    send(50080);
    reloadGameState();
    EXPECT_NEAR(stored("VoiceVolume"), 0.1f, 1e-6f);
    // Both levels are checked again after OK: the player's stays at 0.1, so saving did not take
    // over the raised level.
    EXPECT_FLOAT_EQ(getVoiceGain(), 0.1f);
    EXPECT_FLOAT_EQ(playingVoiceGain(), 0.5f) << "the training goes on being heard";
}

// The display the settings rely on: a mode switch takes the mode's size and depth and
// leaves the renderer's colours neutral; an index out of range changes nothing.
TEST_F(Options, AModeSwitchTakesTheModeAndLosesTheColourCorrection) {
    // The same renderer object is read again after the switch, so a mode switch keeps it and
    // resets only its colours.
    NiRenderer* r = KxVisualParams::sm_spRenderer;
    // Both values are set away from neutral first, so that their loss in the switch can be seen.
    applyBrightness(0.3f);
    applyGamma(2.5f);
    // The indices just past either end: one before the first mode, and the count itself, which is
    // one after the last.
    for (int bad : {-1, KxVisualParams::GetNumVidModes()}) {
        EXPECT_FALSE(KxVisualParams::SetVidMode(bad)) << bad;
        int w = 7, h = 7, b = 7;
        EXPECT_FALSE(KxVisualParams::GetVidModeInfo(bad, w, h, b));
        // 7 + 7 + 7 = 21: the outputs keep their starting values when the index is refused.
        EXPECT_EQ(w + h + b, 21) << "outputs untouched";
    }
    EXPECT_EQ(KxVisualParams::sm_CurrentVidMode, mode(640, 480, 16));
    // A refused switch must not cost the colour correction either.
    EXPECT_FLOAT_EQ(currentBrightness(), 0.3f);
    ASSERT_TRUE(KxVisualParams::SetVidMode(mode(1024, 768, 32)));
    EXPECT_EQ(KxVisualParams::sm_width, 1024);
    EXPECT_EQ(KxVisualParams::sm_height, 768);
    EXPECT_EQ(KxVisualParams::sm_bpp, 32);
    EXPECT_EQ(KxVisualParams::sm_CurrentVidMode, mode(1024, 768, 32));
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(r->GetBrightness(c), 0.0f);
        EXPECT_EQ(r->GetGamma(c), 1.0f);
    }
    // Reading a channel outside 0 to 2 gives the neutral gamma, and the write to channel -1 below
    // is ignored, so the brightness stays at 0.
    EXPECT_EQ(r->GetGamma(3), 1.0f) << "no fourth channel";
    r->SetBrightness(-1, 9.0f);
    EXPECT_FLOAT_EQ(currentBrightness(), 0.0f);
}

// A layout without the options' buttons and bars: every display and step is skipped.
TEST_F(Options, MissingButtonsAndBarsAreSkipped) {
    BuildVideoModeList(4.0f / 3.0f);  // no layout loaded yet
    // The bars are recorded from a loaded layout; before that every entry is marked as not found,
    // and the functions below must cope with it.
    for (const OptionBar& bar : optionBars) EXPECT_FALSE(bar.found) << bar.name;
    ShowBrightness(0.2f, true);
    ShowGamma(2.0f, true);
    ShowMouseSpeed(0.3f, true);
    ShowMusicVolume(0.0f, true);
    ShowVoiceVolume(0.2f, true);
    VideoModeLabel(3);
    // With true as its second argument a Show function applies the value as well as displaying it,
    // so the missing buttons do not keep the value from the engine.
    EXPECT_FLOAT_EQ(brightnessChannel(0), 0.2f) << "applied all the same";
    EXPECT_FLOAT_EQ(KxMouse::sensitivity, 0.3f);
    KxVisualParams::sm_spRenderer = nullptr;
    ShowBrightness(0.3f, true);  // no renderer: nothing to apply
    // Brightness and gamma live in the renderer, so there is nothing to read them from here, while
    // the mouse speed is still saved.
    SaveUserSettings();
    EXPECT_FALSE(KxInfo::Has(GameState, "Brightness")) << "no renderer, nothing to save of it";
    EXPECT_TRUE(KxInfo::Has(GameState, "Mouse"));
}

// ---------------------------------------------------------------- the advanced options menu

TEST_F(Options, TheAdvancedMenuShowsTheSettingsInEffect) {
    // All five keys are stored, since an incomplete set would not be applied at all. On and off
    // alternate, so a button that shows its neighbour's setting is noticed.
    KxInfo::Set(GameState, "Shadows", false);
    KxInfo::Set(GameState, "EnvAnimation", true);
    KxInfo::Set(GameState, "EnvBackdrop", false);
    KxInfo::Set(GameState, "LightMaps", true);
    KxInfo::Set(GameState, "TextureDeg", 1);
    advancedOptions();
    EXPECT_STREQ(record().currentMenu, "AdvOptionsMenu");
    EXPECT_EQ(group(), "AdvOptionsGroup");
    EXPECT_EQ(wanted(), "");
    // kTextKeys serves both menus; the prefix "Adv" picks this menu's labels, while
    // "OptionsAdvanced" belongs to the other menu and does not start with it.
    for (const char* label : kTextKeys)
        if (std::strncmp(label, "Adv", 3) == 0) {
            EXPECT_EQ(text(label), std::string("L:") + label);
        }
    // The three texture buttons act as one choice: with TextureDeg 1 only Medium is on.
    const std::pair<const char*, const char*> states[] = {
        {"AdvOptionsShadowsButton", "Off"},     {"AdvOptionsEnvAnimationButton", "On"},
        {"AdvOptionsEnvBackdropButton", "Off"}, {"AdvOptionsLightMapsButton", "On"},
        {"AdvOptionsTextureHighButton", "Off"}, {"AdvOptionsTextureMediumButton", "On"},
        {"AdvOptionsTextureLowButton", "Off"},
    };
    for (const auto& [button, shown] : states) EXPECT_EQ(state(button), shown) << button;
    EXPECT_TRUE(KxUIManager::GetButton("Menu")->IsEnabled());
    EXPECT_EQ(controlPanel->menuLight(), 2);
}

// The buttons change only the working copy and show it; nothing takes effect before OK.
TEST_F(Options, AdvancedButtonsChangeOnlyTheWorkingCopy) {
    struct Case {
        int code;
        bool R::*field;
        const char* button;
    };
    // Each switch has one command that turns its setting over, so sending it twice brings the
    // first state back.
    const Case switches[] = {
        {50095, &R::shadowsSetting, "AdvOptionsShadowsButton"},
        {50096, &R::envAnimationSetting, "AdvOptionsEnvAnimationButton"},
        {50097, &R::envBackdropSetting, "AdvOptionsEnvBackdropButton"},
        {50098, &R::lightMapsSetting, "AdvOptionsLightMapsButton"},
    };
    advancedOptions();
    TraceText trace({.guards = false});
    for (const Case& c : switches) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(record().*c.field);
        send(c.code);
        EXPECT_FALSE(record().*c.field);
        EXPECT_EQ(state(c.button), "Off");
        send(c.code);
        EXPECT_TRUE(record().*c.field);
        EXPECT_EQ(state(c.button), "On");
        // A third press leaves the setting off in the working copy. The checks after the loops can
        // then tell the copy from the engine, where everything is still on.
        send(c.code);
    }
    const char* const textureButtons[] = {"AdvOptionsTextureHighButton", "AdvOptionsTextureMediumButton",
                                          "AdvOptionsTextureLowButton"};
    // The commands 50099, 50100 and 50101 stand for the details 0, 1 and 2. The order 2, 0, 1
    // makes every press a change and ends on a detail other than the engine's 0.
    for (int deg : {2, 0, 1}) {
        send(50099 + deg);
        EXPECT_EQ(record().textureDegSetting, deg);
        for (int b = 0; b < 3; ++b) EXPECT_EQ(state(textureButtons[b]), b == deg ? "On" : "Off") << deg;
    }
    EXPECT_STREQ(flowState(), "AdvOptionsMenuState");
    EXPECT_EQ(wanted(), "");
    EXPECT_TRUE(currentSpace->GetEnvUseShadows()) << "nothing applied";
    EXPECT_TRUE(currentSpace->GetEnvUseLightmaps());
    EXPECT_TRUE(KxLinTextureAnim::m_bEnabled);
    EXPECT_TRUE(backdropEnabled);
    EXPECT_EQ(NiImage::ms_iDegradationLevel, 0);
    // A changed detail would load the images again, so no load in the trace means that the detail
    // was not applied behind the menu's back.
    EXPECT_EQ(count(trace.Lines(), "image load"), 0);
    EXPECT_FALSE(KxInfo::Has(GameState, "Shadows"));
}

// Recommended takes the director's values, with no environment animation where texture
// animation is not allowed at all.
TEST_F(Options, RecommendedTakesTheDirectorsValues) {
    advancedOptions();
    // The director is changed only after the menu is open, so the new values must be fetched by
    // the command and not be left over from the build of the menu.
    KxDirector* d = KxDirector::instance();
    d->recommendedShadows = false;
    // Texture animation that is not allowed overrides the recommendation, so the environment
    // animation ends up off in the copy.
    d->textureAnimAllowed = false;
    d->recommendedBackdrop = false;
    d->recommendedLightMaps = true;
    d->recommendedTextureDeg = 2;
    send(50103);
    EXPECT_FALSE(record().shadowsSetting);
    EXPECT_FALSE(record().envAnimationSetting) << "recommended, but not allowed";
    EXPECT_FALSE(record().envBackdropSetting);
    EXPECT_TRUE(record().lightMapsSetting);
    EXPECT_EQ(record().textureDegSetting, 2);
    EXPECT_EQ(state("AdvOptionsShadowsButton"), "Off");
    EXPECT_EQ(state("AdvOptionsEnvAnimationButton"), "Off");
    EXPECT_EQ(state("AdvOptionsLightMapsButton"), "On");
    EXPECT_EQ(state("AdvOptionsTextureLowButton"), "On");
    EXPECT_EQ(state("AdvOptionsTextureHighButton"), "Off");
    EXPECT_TRUE(currentSpace->GetEnvUseShadows()) << "still only the working copy";
}

// OK applies the working copy, saves the five keys and goes back to the options menu;
// Cancel, Escape and the Menu button go back with nothing applied or saved.
TEST_F(Options, AdvancedOkAppliesAndSavesAndCancelDropsTheCopy) {
    struct Case {
        const char* name;
        int code;  // or the Escape key
        bool applied;
    };
    const Case cases[] = {
        {"OK", 50104, true}, {"Cancel", 50102, false}, {"the Menu button", 50008, false}, {"Escape", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        advancedOptions();
        // The level has no backdrop of its own to look at, so one is attached. The NiPointer keeps
        // it alive for the checks below, while the space's backdrop field gets the plain pointer.
        NiPointer<NiNode> backdrop = new NiNode("Backdrop");
        currentSpace->AttachChild(backdrop);
        currentSpace->backdrop = backdrop.get();
        // Turns off shadows, animation and backdrop and chooses the low detail. The light maps are
        // left alone and have to stay on in every case.
        for (int code : {50095, 50096, 50097, 50101}) send(code);
        if (c.code) send(c.code);
        else key(kEscape);
        EXPECT_EQ(wanted(), "OptionsMenu");
        // Only OK turns the engine's switches off; after the other ways out they must still be on,
        // hence the negated flag.
        EXPECT_EQ(currentSpace->GetEnvUseShadows(), !c.applied);
        EXPECT_EQ(KxLinTextureAnim::m_bEnabled, !c.applied);
        EXPECT_EQ(KxCircularTextAnim::m_bEnabled, !c.applied);
        EXPECT_EQ(backdropEnabled, !c.applied);
        EXPECT_EQ(backdrop->GetAppCulled(), c.applied) << "the backdrop hides with the setting";
        EXPECT_TRUE(currentSpace->GetEnvUseLightmaps());
        EXPECT_EQ(NiImage::ms_iDegradationLevel, c.applied ? 2 : 0);
        EXPECT_EQ(KxInfo::Has(GameState, "Shadows"), c.applied);
        if (c.applied) {
            // For OK the five keys are read back from the file, not from memory.
            reloadGameState();
            const std::pair<const char*, int> saved[] = {
                {"Shadows", 0}, {"EnvAnimation", 0}, {"EnvBackdrop", 0}, {"LightMaps", 1}, {"TextureDeg", 2}};
            for (const auto& [key, value] : saved) {
                // Starts at -1, which is no valid setting. The switches are read as ints here, 0
                // for off and 1 for on.
                int v = -1;
                EXPECT_TRUE(KxInfo::Get(GameState, key, v));
                EXPECT_EQ(v, value) << key;
            }
        }
        // Leaving goes through the wanted branch like every other menu change, so the options menu
        // is there only after some steps.
        until("OptionsMenuState");
        EXPECT_STREQ(record().currentMenu, "OptionsMenu") << "the options menu is built again";
        TearDown();
        SetUp();
    }
}

// A texture reload loads every image of the scene again at the new detail, each one once
// however many textures share it, and leaves shared images shared.
TEST_F(Options, ApplyingTheDetailLoadsEverySharedImageOnce) {
    start();
    // The tree is scenery with left and right below it, and twin below left. The walk over the
    // scene therefore has to go deeper than one level to reach twin.
    NiPointer<NiNode> scenery = new NiNode("Scenery");
    NiPointer<NiNode> left = new NiNode("Left"), right = new NiNode("Right"), twin = new NiNode("Twin");
    scenery->AttachChild(left);
    scenery->AttachChild(right);
    left->AttachChild(twin);
    currentSpace->AttachChild(scenery);
    // Wall holds brick and moss; floor gets tile first, which the brick of the wall then replaces.
    // Tile is no longer in the scene, so it must not be loaded again.
    NiPointer<NiTextureProperty> wall = new NiTextureProperty, floor = new NiTextureProperty;
    wall->AttachImage("brick.bmp");
    wall->AttachImage("moss.bmp");
    floor->AttachImage("tile.bmp");
    ASSERT_TRUE(floor->SetImageAt(0, wall->GetImageAt(0)));  // the floor shares the brick
    left->AttachProperty(wall);
    right->AttachProperty(floor);
    twin->AttachProperty(wall);  // the same property on a second object

    // Begins after the images were attached, so that their first loading does not count.
    TraceText trace({.guards = false});
    ApplyVisualSettings(true, true, true, true, 1);
    // Wall is met on left and again on twin, and its brick a third time through floor, yet each
    // image appears once, at the new detail 1.
    EXPECT_EQ(messages(trace.Lines(), "image load"),
              (Lines{"image load brick.bmp 1", "image load moss.bmp 1"}));
    // An ASSERT, because the lines below use the indices 0 and 1.
    ASSERT_EQ(wall->GetImageCount(), 2u);
    // The pointers are compared, not the names: a reload that made a new brick for each property
    // would break the sharing and fail here.
    EXPECT_EQ(wall->GetImageAt(0), floor->GetImageAt(0)) << "still shared";
    EXPECT_EQ(wall->GetImageAt(0)->GetDegradationLevel(), 1);
    EXPECT_EQ(wall->GetImageAt(1)->GetDegradationLevel(), 1);
    EXPECT_STREQ(wall->GetImage(1), "moss.bmp");

    // A detail out of range keeps the detail; the images are loaded again at it.
    ApplyVisualSettings(true, true, true, true, 5);
    EXPECT_EQ(NiImage::ms_iDegradationLevel, 1);
}

}  // namespace
