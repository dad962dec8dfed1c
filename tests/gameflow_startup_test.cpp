// The start-up of the game flow on the game-flow actor of a host game: the load request
// chooses between the configured first space and the logos, the logos give way to the demo
// loop, the demo loop plays the "Demo" spaces in turn with their camera shots and the title
// card over them, and a key or a click leaves it for the space that follows.
#include <functional>

#include "GameFlowScene.h"
#include "crt/KxRand.h"
#include "flow/Music.h"
#include "interface/PanelButtons.h"
#include "interface/TitleCard.h"
#include "stagecore/KxVisualParams.h"

using namespace gameflow_test_support;

namespace {

const char* kDemoLevel = "space MainSpace\nactor TESTUNIT box listener\n  at 0 0 5\nend\n";
const char* kCrewDemoLevel = "space MainSpace\nactor TESTUNIT box listener\nend\nactor R4411 crew1 listener\n  at 50 0 0\nend\n";

TitleCardPicture* picture(int entry) { return demoTitleCard.script[entry].picture; }
TitleCardText* pressAnyKey() { return demoTitleCard.script[2].text; }

class StartUp : public GameFlowScene {
protected:
    void SetUp() override {
        GameFlowScene::SetUp();
        std::string error;
        ASSERT_TRUE(Localize::Load(kData + "/text/English.txt", error)) << error;
        level("MM", "space MainSpace\nactor TESTUNIT desk listener\nend\n");
    }
    void TearDown() override {
        GameFlowScene::TearDown();
        demoTitleCard.stop(true);
        KxVisualParams::Reset();
    }
    void send(KxEvent* e) {
        KxEventManager::SendEvent(flow_, e);
        KxEventManager::Drain();
    }
    void key(int code) { send(new KxKeyEvent(1, code)); }
    // The road without "AutoLoadPuzzle": the load request shows the logos, the next update
    // leaves them for the demo loop.
    void throughTheLogos() {
        send(new KxEvent(18));
        ASSERT_STREQ(flowState(), "LogosState");
        step();
        ASSERT_STREQ(flowState(), "DemoLoopState");
    }
    // Runs the loop for seconds; answers the demo spaces loaded meanwhile, in order.
    Lines runDemo(float seconds) {
        Lines loaded;
        const int updates = static_cast<int>(seconds / kDt);
        for (int i = 0; i < updates; ++i) {
            const bool pending = record().demoLoadPending;
            step();
            if (pending && !record().demoLoadPending) loaded.push_back(currentSpaceName);
        }
        return loaded;
    }
    // Steps until the current camera shot ends (the timer is cleared); false after limit.
    bool untilTheShotEnds(int limit) {
        for (int i = 0; i < limit; ++i) {
            step();
            if (record().demoCameraTimer < 0.0f) return true;
        }
        return false;
    }
};

// A seed whose first coin toss of RandomInRange(0, 1) is the wanted side.
unsigned seedTossing(int side) {
    for (unsigned seed = 1;; ++seed) {
        kxcrt::srand(seed);
        if (RandomInRange(0, 1) == side) return seed;
    }
}

// ---------------------------------------------------------------- the road to the first space

// The start level's option wins over the installation's key; without either, the logos
// road, which leads to the main menu's space.
TEST_F(StartUp, TheLoadRequestTakesTheConfiguredFirstSpaceOrTheLogos) {
    struct Case {
        const char* configured;
        const char* levelOption;
        const char* state;
        const char* nextSpace;
    };
    const Case cases[] = {
        {nullptr, nullptr, "LogosState", "MM"},
        {"gf_first", nullptr, "PuzzleLoadingState", "gf_first"},
        {nullptr, "gf_option", "PuzzleLoadingState", "gf_option"},
        {"gf_first", "gf_option", "PuzzleLoadingState", "gf_option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.configured ? c.configured : "-") + " / " + (c.levelOption ? c.levelOption : "-"));
        start();
        level("gf_first", kDemoLevel);
        level("gf_option", kDemoLevel);
        if (c.configured) KxInfo::Set(ConfigState, "AutoLoadPuzzle", c.configured);
        if (c.levelOption) game_->Space()->SetOption("AutoLoadPuzzle", c.levelOption);
        portalRecord.portalExitPending = true;
        TraceText trace({.guards = false});
        send(new KxEvent(18));
        EXPECT_STREQ(flowState(), c.state);
        EXPECT_EQ(record().nextSpaceName, c.nextSpace);
        if (std::strcmp(c.state, "PuzzleLoadingState") == 0) {
            EXPECT_EQ(portalRecord.targetSpace, c.nextSpace);
            EXPECT_FALSE(portalRecord.portalExitPending);
            const Lines& lines = trace.Lines();
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "enter LogosState"), 0) << "no logos";
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "enter DemoLoopState"), 0) << "no demo";
        } else {
            EXPECT_EQ(record().logoTicks, 0);
        }
        TearDown();
        SetUp();
    }
}

// The whole road: logos, the demo loop with its first space on the fourth poll, a key, and
// the main menu's space loaded through the puzzle loading.
TEST_F(StartUp, TheLogosLeadToTheDemoLoopAndAKeyToTheMainMenuSpace) {
    level("Demo01", kDemoLevel);
    start();
    TraceText trace({.guards = false});
    send(new KxEvent(18));
    ASSERT_STREQ(flowState(), "LogosState");
    EXPECT_FALSE(demoRunning);
    step();
    ASSERT_STREQ(flowState(), "DemoLoopState");
    EXPECT_TRUE(demoRunning);
    EXPECT_TRUE(puzzleRunning);
    EXPECT_FALSE(controlPanel->isShown()) << "the panel is off the screen";
    EXPECT_TRUE(messageWindow->shown) << "the loading screen is up";
    ASSERT_TRUE(messageWindow->text());
    EXPECT_STREQ(messageWindow->text()->GetText(), "[color 1 1 0]Loading the demo...");
    EXPECT_EQ(record().currentDemo, 1);
    EXPECT_EQ(record().firstDemo, 1);
    EXPECT_TRUE(record().demoLoadPending);
    EXPECT_TRUE(record().titleCardPending);

    // Three polls pass without a thing; the fourth loads the space and runs it.
    step(3);
    EXPECT_TRUE(record().demoLoadPending);
    EXPECT_FALSE(picture(0)->rectangle) << "the title card waits for the space";
    trace.Take();
    step();
    EXPECT_FALSE(record().demoLoadPending);
    EXPECT_FALSE(record().titleCardPending);
    EXPECT_EQ(currentSpaceName, "DEMO01");
    EXPECT_EQ(actorNames(), Lines{"box"});
    EXPECT_TRUE(currentSpace->running);
    EXPECT_FALSE(messageWindow->shown);
    EXPECT_FALSE(currentSpace->GetAppCulled());
    EXPECT_TRUE(isMusicPlaying());
    EXPECT_EQ(currentMusicSource(), musicSlotSource(0)) << "the theme";
    EXPECT_EQ(record().demoCameraHold, 4.0f);
    ASSERT_TRUE(picture(0)->rectangle);
    ASSERT_TRUE(pressAnyKey()->window);
    const Lines& lines = trace.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "send * @94"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "send @space @43"), lines.end()) << "the demo runs";

    // A goal or a mishap of the demo's space is no goal of the player's.
    send(new KxEvent(90));
    send(new KxEvent(91));
    EXPECT_STREQ(flowState(), "DemoLoopState");

    step(60);
    key('A');
    ASSERT_STREQ(flowState(), "PuzzleLoadingState");
    EXPECT_FALSE(demoRunning);
    EXPECT_EQ(portalRecord.targetSpace, "MM");
    EXPECT_FALSE(picture(0)->rectangle) << "leaving the loop takes the card away";
    EXPECT_FALSE(pressAnyKey()->window);
    for (int i = 0; i < 200 && std::strcmp(flowState(), "PuzzleLoadingState") == 0; ++i) step();
    EXPECT_STRNE(flowState(), "PuzzleLoadingState");
    EXPECT_EQ(currentSpaceName, "MM");
    EXPECT_EQ(actorNames(), Lines{"desk"});
}

// Only key and button presses end the loop; releases, moves and the demo's own goal do not.
TEST_F(StartUp, KeysAndButtonPressesLeaveTheDemoLoop) {
    struct Case {
        const char* what;
        std::function<KxEvent*()> event;
        bool leaves;
    };
    const Case cases[] = {
        {"any key", [] { return new KxKeyEvent(1, 'A'); }, true},
        {"escape", [] { return new KxKeyEvent(1, boundKey(KEY_ESCAPE)); }, true},
        {"left button down", [] { return new KxEvent(7); }, true},
        {"right button down", [] { return new KxEvent(12); }, true},
        {"left button up", [] { return new KxEvent(8); }, false},
        {"right button up", [] { return new KxEvent(13); }, false},
        {"mouse move", [] { return new KxEvent(9); }, false},
        {"key up", [] { return new KxKeyEvent(3, 'A'); }, false},
        {"goal", [] { return new KxEvent(90); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        level("Demo04", kDemoLevel);
        start();
        throughTheLogos();
        step(4);
        ASSERT_EQ(currentSpaceName, "DEMO04");
        send(c.event());
        EXPECT_STREQ(flowState(), c.leaves ? "PuzzleLoadingState" : "DemoLoopState");
        EXPECT_EQ(demoRunning, !c.leaves);
        EXPECT_EQ(picture(1)->rectangle != nullptr, !c.leaves);
        if (c.leaves) {
            EXPECT_EQ(portalRecord.targetSpace, "MM");
        }
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------- the logos

// Timer events are counted and keep the logos; Escape ends them only after 690 of them;
// the poll ends them at once.
TEST_F(StartUp, TheLogosCountTimerEventsAndTakeEscapeOnlyLate) {
    struct Case {
        const char* what;
        int ticks;
        int key;  // 0: the poll
        const char* state;
    };
    const int escape = 27;
    const Case cases[] = {
        {"the poll", 0, 0, "DemoLoopState"},
        {"escape early", 689, escape, "LogosState"},
        {"another key late", 690, 'A', "LogosState"},
        {"escape late", 690, escape, "DemoLoopState"},
        {"escape much later", 2000, escape, "DemoLoopState"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        ASSERT_EQ(boundKey(KEY_ESCAPE), escape);
        send(new KxEvent(18));
        ASSERT_STREQ(flowState(), "LogosState");
        for (int i = 0; i < c.ticks; ++i) KxEventManager::SendEvent(flow_, new KxEvent(56));
        KxEventManager::Drain();
        EXPECT_STREQ(flowState(), "LogosState") << "timer events never leave";
        EXPECT_EQ(record().logoTicks, c.ticks);
        if (c.key)
            key(c.key);
        else
            step();
        EXPECT_STREQ(flowState(), c.state);
        TearDown();
        SetUp();
    }
}

// Leaving the logos puts the screen back to the colour depth the player stored, in the size
// it has; a depth the display lacks at that size changes nothing.
TEST_F(StartUp, LeavingTheLogosRestoresTheStoredColourDepth) {
    struct Case {
        int storedBpp;  // 0: not stored
        int bpp;
        int mode;
    };
    const Case cases[] = {{0, 16, 0}, {16, 16, 0}, {32, 32, 1}, {24, 16, 0}, {8, 16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedBpp);
        start();
        KxVisualParams::SetVidModes({{640, 480, 16}, {640, 480, 32}, {800, 600, 8}, {800, 600, 24}});
        ASSERT_EQ(KxVisualParams::sm_CurrentVidMode, 0);
        if (c.storedBpp) KxInfo::Set(GameState, "BPP", c.storedBpp);
        send(new KxEvent(18));
        step();
        ASSERT_STREQ(flowState(), "DemoLoopState");
        EXPECT_EQ(KxVisualParams::sm_bpp, c.bpp);
        EXPECT_EQ(KxVisualParams::sm_CurrentVidMode, c.mode);
        EXPECT_EQ(KxVisualParams::sm_width, 640);
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------- the demo loop

// The demo spaces in turn, 45 seconds each, wrapping round to the lowest number; only names
// of "Demo" (any case) and two digits count; a space that cannot be read is skipped.
TEST_F(StartUp, TheDemoLoopShowsTheDemoSpacesInTurn) {
    struct Case {
        const char* what;
        Lines levels;
        Lines unreadable;
        Lines loaded;  // in 100 seconds
        int currentDemoAfter;
    };
    const Case cases[] = {
        {"two and a short name", {"Demo01", "Demo03", "demo2"}, {}, {"DEMO01", "DEMO03", "DEMO01"}, 1},
        {"case ignored, no letters", {"DEMO07", "Demo7x", "Demo05"}, {}, {"DEMO05", "DEMO07", "DEMO05"}, 5},
        {"one alone", {"Demo05"}, {}, {"DEMO05"}, -1},
        {"none", {"Demo", "Demo123", "MyDemo01"}, {}, {}, -1},
        {"one unreadable", {"Demo01"}, {"Demo02"}, {"DEMO01", "DEMO01"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : c.levels) level(name, kDemoLevel);
        for (const std::string& name : c.unreadable) level(name, "space MainSpace\nactor\n");
        start();
        throughTheLogos();
        EXPECT_EQ(runDemo(100.0f), c.loaded);
        EXPECT_EQ(record().currentDemo, c.currentDemoAfter);
        EXPECT_STREQ(flowState(), "DemoLoopState");
        EXPECT_EQ(picture(0)->rectangle != nullptr, !c.loaded.empty()) << "the card comes with a space";
        key(' ');
        EXPECT_STREQ(flowState(), "PuzzleLoadingState") << "a key leaves, whatever was shown";
        TearDown();
        SetUp();
    }
}

// The first shot is the first camera station; each later one a crew member followed for 4
// seconds (on a coin toss, when the space has crew) or the next station for 6.
TEST_F(StartUp, DemoCameraShotsFollowTheCrewOrTheNextStation) {
    struct Case {
        const char* what;
        const char* level;
        const char* crewType;  // null: as the load found them
        int coin;
        bool follows;
    };
    const Case cases[] = {
        {"crew, heads", kCrewDemoLevel, nullptr, 0, true},
        {"crew, tails", kCrewDemoLevel, nullptr, 1, false},
        {"no crew", kDemoLevel, nullptr, 0, false},
        {"crew type without its actor", kDemoLevel, "R4413", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        level("Demo01", c.level);
        start();
        KxDirector* d = KxDirector::instance();
        d->cameraBases.resize(3);
        for (int i = 0; i < 3; ++i) d->cameraBases[i].position = NiPoint3(100.0f * i, 0.0f, 0.0f);
        throughTheLogos();
        step(4);
        ASSERT_EQ(currentSpaceName, "DEMO01");
        EXPECT_EQ(currentCameraBase, 0);
        EXPECT_FALSE(d->smartCamFollow);
        if (c.crewType) crewTypeList = {c.crewType};
        iCamActorType.clear();
        step();  // the shot's clock starts
        // Most of the first shot's 4 seconds pass before the toss is set up.
        step(110);
        EXPECT_EQ(record().demoCameraHold, 4.0f);
        EXPECT_GE(record().demoCameraTimer, 0.0f);
        kxcrt::srand(seedTossing(c.coin));
        ASSERT_TRUE(untilTheShotEnds(20));
        EXPECT_EQ(d->smartCamFollow, c.follows);
        EXPECT_EQ(record().demoCameraHold, c.follows ? 4.0f : 6.0f);
        EXPECT_EQ(currentCameraBase, c.follows ? 0 : 1);
        EXPECT_EQ(iCamActorType, c.follows ? "R4411" : "");
        TearDown();
        SetUp();
    }
}

// The card starts with the first demo space and plays again each time its script ends,
// the pictures staying on the screen across the restart.
TEST_F(StartUp, TheTitleCardRepeatsWhileTheDemoRuns) {
    level("Demo01", kDemoLevel);
    start();
    throughTheLogos();
    step(4);
    ASSERT_TRUE(picture(0)->rectangle);
    step();
    const float firstStart = demoTitleCard.startTime;
    ASSERT_GE(firstStart, 0.0f);
    UIRectangle* logo = picture(0)->rectangle;
    UITextWin* line = pressAnyKey()->window;
    EXPECT_TRUE(logo->IsShown());
    EXPECT_FLOAT_EQ(logo->GetAlpha(), 1.0f);
    // At 7.8 seconds the line has faded out; the script ends at 8 and starts over.
    runDemo(7.8f);
    EXPECT_FALSE(line->IsShown());
    EXPECT_EQ(demoTitleCard.startTime, firstStart);
    runDemo(0.4f);
    EXPECT_NEAR(demoTitleCard.startTime - firstStart, 8.0f, 2 * kDt);
    EXPECT_EQ(picture(0)->rectangle.get(), logo) << "no second set of windows";
    EXPECT_EQ(pressAnyKey()->window.get(), line);
    EXPECT_TRUE(logo->IsShown());
    runDemo(1.0f);
    EXPECT_TRUE(line->IsShown()) << "the line fades in again";
}

// The command 50093 enters the loop from play; leaving it loads the space the start-up
// chose last, here the configured first space.
TEST_F(StartUp, TheDemoCommandEntersTheLoopFromPlay) {
    level("Demo02", kDemoLevel);
    level("gf_first", kDemoLevel);
    start();
    loadFirst("gf_first");
    ASSERT_EQ(currentSpaceName, "GF_FIRST");
    send(new KxEvent(50093));
    ASSERT_STREQ(flowState(), "DemoLoopState");
    EXPECT_TRUE(demoRunning);
    step(4);
    EXPECT_EQ(currentSpaceName, "DEMO02");
    send(new KxEvent(12));
    EXPECT_STREQ(flowState(), "PuzzleLoadingState");
    EXPECT_EQ(portalRecord.targetSpace, "gf_first");
}

// ---------------------------------------------------------------- the title card itself

// The script at speed 2: the pictures at once, the line in from 0.5 s to 1.5 s and out from
// 6.5 s to 7.5 s, the end at 8 s.
TEST_F(StartUp, TheTitleScriptFadesTheLineInAndOut) {
    struct Row {
        float seconds;
        bool lineShown;
        float lineAlpha;
        bool running;
    };
    const Row rows[] = {
        {0.0f, false, 1.0f, true},  {0.25f, false, 1.0f, true}, {0.5f, true, 0.0f, true},
        {1.0f, true, 0.5f, true},   {1.5f, true, 1.0f, true},   {6.0f, true, 1.0f, true},
        {6.5f, true, 1.0f, true},   {7.0f, true, 0.5f, true},   {7.5f, false, 0.5f, true},
        {7.75f, false, 0.5f, true}, {8.0f, false, 0.5f, false}, {9.0f, false, 0.5f, false},
    };
    start();
    demoTitleCard.start();
    KxDirector* d = KxDirector::instance();
    const float base = d->clock;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seconds);
        d->clock = base + row.seconds;
        EXPECT_EQ(demoTitleCard.update(), row.running);
        for (int entry : {0, 1}) {
            EXPECT_TRUE(picture(entry)->rectangle->IsShown());
            EXPECT_FLOAT_EQ(picture(entry)->rectangle->GetAlpha(), 1.0f);
        }
        EXPECT_EQ(pressAnyKey()->window->IsShown(), row.lineShown);
        EXPECT_FLOAT_EQ(pressAnyKey()->window->GetAlpha(), row.lineAlpha);
    }
    EXPECT_STREQ(pressAnyKey()->window->GetText(), "[color 1 1 1]Press any key to play");
}

// Vertical layout units become screen units so that the square design area stays centred.
TEST_F(StartUp, TheTitleCardKeepsItsDesignCentredOnAnyScreen) {
    struct Case {
        int width, height;
        float logoBottom, logoTop, lineY, lineHeight;
    };
    const Case cases[] = {
        {640, 480, 0.1293f, 0.3352f, 0.03333f, 0.06667f},
        {1280, 720, 0.00578f, 0.28027f, 0.04444f, 0.08889f},
        {600, 600, 0.222f, 0.3764f, 0.025f, 0.05f},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        KxVisualParams::sm_width = c.width;
        KxVisualParams::sm_height = c.height;
        demoTitleCard.start();
        const UIRectangle* logo = picture(0)->rectangle;
        ASSERT_TRUE(logo);
        EXPECT_NEAR(logo->GetX(), 0.222f, 1e-4f);
        EXPECT_NEAR(logo->GetX() + logo->GetWidth(), 0.3764f, 1e-4f);
        EXPECT_NEAR(logo->GetY(), c.logoBottom, 1e-4f);
        EXPECT_NEAR(logo->GetY() + logo->GetHeight(), c.logoTop, 1e-4f);
        const UITextWin* line = pressAnyKey()->window;
        EXPECT_NEAR(line->GetX(), 0.1f, 1e-5f);
        EXPECT_NEAR(line->GetWidth(), 0.8f, 1e-5f);
        EXPECT_NEAR(line->GetY(), c.lineY, 1e-4f);
        EXPECT_NEAR(line->GetHeight(), c.lineHeight, 1e-4f);
        demoTitleCard.stop(true);
    }
}

// The pictures come from the texture folder when the installation names one.
TEST_F(StartUp, TheTitlePicturesComeFromTheTextureFolder) {
    struct Case {
        const char* folder;  // null: no key
        const char* logo;
        const char* title;
    };
    const Case cases[] = {
        {"textures", "textures/Vanto Logo.tga", "textures/Korvaxa.tga"},
        {"art/2d", "art/2d/Vanto Logo.tga", "art/2d/Korvaxa.tga"},
        {nullptr, "Vanto Logo.tga", "Korvaxa.tga"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder ? c.folder : "no key");
        if (c.folder)
            KxInfo::Set(ConfigState, "TextureDir", c.folder);
        else
            KxInfo::Set(ConfigState, "TextureDir");
        demoTitleCard.start();
        EXPECT_STREQ(picture(0)->rectangle->GetTexture(), c.logo);
        EXPECT_STREQ(picture(1)->rectangle->GetTexture(), c.title);
        demoTitleCard.stop(true);
    }
}

// Restarting keeps the windows; only a stop that removes them lets them go, and the next
// start makes new ones.
TEST_F(StartUp, OnlyARemovingStopLetsTheTitleWindowsGo) {
    start();
    demoTitleCard.start();
    NiPointer<UIRectangle> logo = picture(0)->rectangle;
    NiPointer<UITextWin> line = pressAnyKey()->window;
    ASSERT_TRUE(logo && line);
    EXPECT_FALSE(logo->IsShown()) << "hidden until its entry runs";
    demoTitleCard.update();
    demoTitleCard.stop(false);
    demoTitleCard.start();
    EXPECT_EQ(picture(0)->rectangle.get(), logo.get());
    EXPECT_EQ(pressAnyKey()->window.get(), line.get());
    EXPECT_EQ(demoTitleCard.startTime, -1.0f);
    demoTitleCard.stop(true);
    EXPECT_FALSE(picture(0)->rectangle);
    EXPECT_FALSE(picture(1)->rectangle);
    EXPECT_FALSE(pressAnyKey()->window);
    EXPECT_FALSE(logo->IsShown()) << "taken off the screen";
    demoTitleCard.start();
    ASSERT_TRUE(picture(0)->rectangle);
    EXPECT_NE(picture(0)->rectangle.get(), logo.get());
    EXPECT_NE(pressAnyKey()->window.get(), line.get());
}

// A colour entry blends the background from the colour it found to its own and leaves it
// there when it ends.
TEST_F(StartUp, AColourEntryBlendsTheBackground) {
    const NiColor red(1.0f, 0.0f, 0.0f);
    TitleCardEntry script[] = {
        {.beginAt = 0.0f, .duration = 2.0f, .kind = kCardColour, .colour = &red},
        {.beginAt = 4.0f, .duration = 0.0f, .kind = kCardEnd},
    };
    DemoTitleCard card(script, 1.0f);
    KxDirector* d = KxDirector::instance();
    d->setBackgroundColor(NiColor(0.0f, 0.0f, 0.4f));
    card.start();
    const float base = d->clock;
    struct Row {
        float seconds;
        NiColor background;
    };
    const Row rows[] = {{0.0f, {0.0f, 0.0f, 0.4f}}, {1.0f, {0.5f, 0.0f, 0.2f}}, {2.0f, {1.0f, 0.0f, 0.0f}},
                        {3.0f, {1.0f, 0.0f, 0.0f}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seconds);
        d->clock = base + row.seconds;
        EXPECT_TRUE(card.update());
        EXPECT_NEAR(d->backgroundColor.r, row.background.r, 1e-6f);
        EXPECT_NEAR(d->backgroundColor.b, row.background.b, 1e-6f);
    }
    EXPECT_EQ(card.currentColour, red);
}

}  // namespace
