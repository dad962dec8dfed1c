// The cut-scenes and transitional states, with the game flow's code linked in: the loading
// screen and the villain's intro of a mission, the abort cut after a lost crew member, the
// villain's outro after the last mission, the credits and their pages, and the game's exit.
// Each is entered through the road the game takes to it and run on the director's clock.
#include "GameFlowScene.h"

#include <set>

#include "crt/KxTime.h"

#include "flow/Music.h"
#include "flow/Voice.h"
#include "interface/CreditsPage.h"
#include "interface/PanelButtons.h"
#include "ni/NiA3dSound.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSound.h"

using namespace gameflow_test_support;

namespace {

// The case tables below use this key, with Shift, to show what does not skip a scene.
constexpr int kKeyF6 = 0x75;
constexpr int kKeyJ = 'J';  // bound to nothing

// The size test comes first because it keeps the unsigned subtraction from wrapping when the tail
// is longer than the text. An empty tail matches any text.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The fixture shared by the groups below: it writes voices and language texts into the test's
// folder, sends events to the game flow and steps the clock. Tests with a case table call TearDown
// and SetUp by hand for each row, so whatever a helper leaves behind has to be undone in TearDown.
class CutScenes : public GameFlowScene {
protected:
    // Runs in the middle of a test as well as at its end, so it has to bear being called on a
    // fixture that has done nothing yet. The values below are globals that outlive the fixture;
    // one left changed would carry over into the next row or test.
    void TearDown() override {
        GameFlowScene::TearDown();
        autoPlayMode = false;
        hintsEnabled = overlapCheck = true;
        rotateStep = 90.0f;
        for (bool& held : heldKeys) held = false;
        leftButtonHeld = rightButtonHeld = false;
        Sound_SetMasterGain(1.0f);
        setMusicGain(1.0f);
        SetCurrentSlot(-1);
        // The fixture object lives on through all rows of a test, so without this the texts of one
        // row would still be loaded in the next.
        language_.clear();
    }
    // Adds lines ("text KEY VALUE", "file CUE FILE") to the test's language and loads it.
    void language(const std::string& lines) {
        // The table is cleared and the file written anew on each call, so the earlier lines are
        // kept here and written again with the new ones.
        language_ += lines;
        // The unnamed stream closes at the end of the statement, so the file is complete on disk
        // before Load reads it.
        std::ofstream(dir_ / "Lang.txt") << language_;
        Localize::Clear();
        std::string error;
        // A failed ASSERT in a helper returns from the helper only; the test itself runs on with
        // the failure recorded.
        ASSERT_TRUE(Localize::Load((dir_ / "Lang.txt").string(), error)) << error;
    }
    // A spoken line of that length for the cue.
    void voice(const std::string& cue, float seconds) {
        // The file on disk carries the extension .kxs, while the language entry and the source's
        // name, which speaking() compares, are the path without it.
        const fs::path file = dir_ / ("voice_" + cue);
        std::ofstream(file.string() + ".kxs") << "length " << seconds << "\n";
        language("file " + cue + " " + file.string() + "\n");
    }
    // Needs a source, a running sound and the right name, so a line that has ended no longer
    // counts even while its source is still held.
    bool speaking(const std::string& cue) const {
        NiA3dSource* v = currentVoiceSource();
        return v && isVoicePlaying() && v->GetName() == (dir_ / ("voice_" + cue)).string();
    }
    // A camera station at x = 100 times its index, with an attribute when named.
    void station(const char* attribute = nullptr) {
        KxCameraBase base;
        // The count is read before the new station is added, so the first stands at x = 0 and the
        // third at x = 200. shots() turns that x back into the index; a station placed in another
        // way would be misread there.
        base.position = NiPoint3(100.0f * static_cast<float>(KxDirector::instance()->GetNumCameraBases()), -500, 200);
        if (attribute) base.attributes.emplace_back(attribute, "");
        KxDirector::instance()->cameraBases.push_back(base);
    }
    // Draining at once delivers the event before the helper returns, so a test can check the new
    // state on the next line without a step.
    void send(int code) {
        KxEventManager::SendEvent(flow_, new KxEvent(code));
        KxEventManager::Drain();
    }
    // A key travels as event code 1 with the key beside it, which is why the tables below take
    // code 1 as the sign to call key() instead of send().
    void key(int k) {
        KxEventManager::SendEvent(flow_, new KxKeyEvent(1, k));
        KxEventManager::Drain();
    }
    float clock() const { return KxDirector::instance()->clock; }
    // Steps while the state stays; answers the seconds it took (the limit when it stayed).
    float whileIn(const char* state, float limit = 30.0f) {
        // The time is counted from the call, not from the state's entry. A state already left
        // gives 0, and a result can run over by up to one step because the state is looked at
        // between steps.
        const float from = clock();
        while (std::strcmp(flowState(), state) == 0 && clock() - from < limit) step();
        return clock() - from;
    }
    // Steps until the condition holds; answers the seconds it took.
    template <class F>
    float until(F condition, float limit = 30.0f) {
        // A condition that never comes true yields about the limit, so the EXPECT_NEAR around most
        // calls also fails on a timeout without a check of its own.
        const float from = clock();
        while (!condition() && clock() - from < limit) step();
        return clock() - from;
    }
    // The first test matters: with no music and an empty slot both sides would be null and compare
    // equal.
    bool playingSlot(int slot) const { return currentMusicSource() && currentMusicSource() == musicSlotSource(slot); }
    // The stations the camera was sent to from the state's entry on (empty: from the start),
    // in order, from the trace's camera moves.
    static std::vector<int> shots(const TraceText& trace, const std::string& state) {
        std::vector<int> out;
        const std::string prefix = "director align camera ";
        bool entered = state.empty();
        for (const std::string& l : trace.Lines()) {
            // Once the state has been entered the flag stays up, so moves made after the state was
            // left are listed too. A test has to read the trace while the state still lasts, or
            // accept the later moves.
            entered = entered || l == "enter " + state;
            // stof reads the x coordinate and stops at the following blank; dividing by 100 and
            // rounding gives the index, so an x of 200 becomes station 2.
            if (entered && l.rfind(prefix, 0) == 0)
                out.push_back(static_cast<int>(std::lround(std::stof(l.substr(prefix.size())) / 100.0f)));
        }
        return out;
    }

    std::string language_;
};

const char* const kPlainSpace = "space MainSpace\nactor TESTENV floor -\nend\n";

// ---------------------------------------------------------------- the loading screen and the intro

using LoadingScreen = CutScenes;

TEST_F(LoadingScreen, AMissionShowsItsNameAndGoalWhileTheGuideReadsItThenWaitsForTheKey) {
    // The prefix and the name appear in the message window in two colours, the goal in the control
    // panel's info text.
    language("text \"M1010 name\" \"The First Workshop\"\ntext \"M1010 goal\" \"Lift the crate.\"\n"
             "text \"Loading Prefix\" \"Now loading: \"\n");
    voice("M1010", 4.0f);
    start();
    // Four stations, of which number 1 carries an attribute. The plain ones, which the screen
    // should cycle through, are 0, 2 and 3.
    station();
    station("MURK_CAM");
    station();
    station();
    level("M1010", kPlainSpace);
    loadFirst("M1010");
    ASSERT_STREQ(flowState(), "LoadingScreenState");
    EXPECT_TRUE(messageWindow->shown);
    ASSERT_TRUE(messageWindow->text());
    EXPECT_STREQ(messageWindow->text()->GetText(), "[color 1 1 0]Now loading: [color 1 1 1]The First Workshop");
    ASSERT_TRUE(controlPanel->infoText());
    EXPECT_TRUE(endsWith(controlPanel->infoText()->GetText(), "Lift the crate."))
        << controlPanel->infoText()->GetText();
    EXPECT_FALSE(panelButtonsShown);
    EXPECT_STREQ(KxUIManager::GetCursorName(), "");
    EXPECT_TRUE(speaking("M1010")) << "the robot guide reads the mission";
    EXPECT_EQ(currentCameraBase, 0);

    // The camera goes on to the next plain station every 3 seconds, the line ends, the screen stays.
    TraceText trace({.guards = false});
    const float entered = clock();
    EXPECT_NEAR(until([] { return currentCameraBase != 0; }), 3.0f, 0.05f);
    // Together with the 3 seconds before, this makes about 10: moves fall at 3, 6 and 9 seconds,
    // to stations 2, 3 and back to 0. The guide's 4 second line is long over by then.
    step(int(7.0f / kDt));
    EXPECT_EQ(shots(trace, ""), (std::vector<int>{2, 3, 0}));
    EXPECT_GT(clock() - entered, 9.5f);
    EXPECT_STREQ(flowState(), "LoadingScreenState") << "only a key ends it outside auto-play";
    EXPECT_FALSE(currentVoiceSource()) << "the ended line is let go";

    // A key without a binding is enough, so the screen reacts to the key event itself and not to a
    // command behind it.
    key(kKeyJ);
    EXPECT_STREQ(flowState(), "VillainIntroState");
    EXPECT_FALSE(messageWindow->shown);
    EXPECT_FALSE(controlPanel->infoText());
}

// Shift and F6 never end the screen; the intro ends early only on Escape or a button press.
TEST_F(LoadingScreen, OnlyTheirOwnKeysAndTheButtonsCutTheScreenAndTheIntroShort) {
    // One event sent in one state. With code 1 the key counts; with another code the key is unused
    // and stands at 0.
    struct Case {
        const char* state;
        int code, key;
        const char* next;  // null: it stays
    };
    const Case cases[] = {
        {"LoadingScreenState", 1, 16, nullptr},  // the Shift binding
        {"LoadingScreenState", 1, kKeyF6, nullptr},
        {"LoadingScreenState", 1, kKeyJ, "VillainIntroState"},
        {"LoadingScreenState", 1, 27, "VillainIntroState"},
        {"LoadingScreenState", 7, 0, "VillainIntroState"},
        {"LoadingScreenState", 12, 0, "VillainIntroState"},
        {"VillainIntroState", 1, kKeyJ, nullptr},
        {"VillainIntroState", 1, 16, nullptr},
        {"VillainIntroState", 1, 27, "PlayIdleState"},  // the Escape binding
        {"VillainIntroState", 7, 0, "PlayIdleState"},
        {"VillainIntroState", 12, 0, "PlayIdleState"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.code) + " " + std::to_string(c.key));
        // The test framework has already set the fixture up once, so each row begins by taking
        // that, or the row before, down.
        TearDown();
        SetUp();
        // Ten seconds is longer than a row lasts, so neither line can run out and end the state in
        // place of the event under test.
        voice("M1010", 10.0f);
        voice("M1010murk1", 10.0f);
        start();
        station();
        station("MURK_CAM");
        level("M1010", kPlainSpace);
        loadFirst("M1010");
        if (std::strcmp(c.state, "VillainIntroState") == 0) {
            key(kKeyJ);
            // The villain begins after about 2 seconds, so 2.5 lands inside his line. Sent
            // earlier, the event would test the pause before it instead.
            step(int(2.5f / kDt));  // the villain is speaking now
            ASSERT_TRUE(speaking("M1010murk1"));
        }
        ASSERT_STREQ(flowState(), c.state);
        if (c.code == 1)
            key(c.key);
        else
            send(c.code);
        EXPECT_STREQ(flowState(), c.next ? c.next : c.state);
        // The states are also polled on each step, so a skip that only sets a flag, or a poll that
        // ends the state by mistake, shows up here.
        step();
        if (!c.next) {
            EXPECT_STREQ(flowState(), c.state) << "and the poll does not end it either";
        }
    }
}

TEST_F(LoadingScreen, TheVillainSpeaksFromHisStationThenPlayBeginsToTheBuildMusic) {
    voice("M1010murk1", 2.0f);
    start();
    station();
    station("MURK_CAM");
    level("M1010", kPlainSpace);
    loadFirst("M1010");
    // The level has no villain, so one is put in by hand after the load. Its name is what the
    // trace lines counted at the end are matched by.
    NiPointer<KxActor> villain = new KxActor("H2001", "villain");
    currentSpace->InsertActor(villain);
    KxEventManager::Drain();

    TraceText trace({.guards = false});
    key(kKeyJ);
    ASSERT_STREQ(flowState(), "VillainIntroState");
    EXPECT_EQ(record().introCamIndex, 1);
    EXPECT_EQ(currentCameraBase, 1) << "his station";
    EXPECT_TRUE(playingSlot(2)) << "the villain's theme";
    EXPECT_NEAR(until([this] { return speaking("M1010murk1"); }), 2.0f, 0.05f);
    EXPECT_STREQ(flowState(), "VillainIntroState");
    // The time runs from the start of his line, so the 2 seconds are the line's own length; the
    // whole intro takes about 4.
    EXPECT_NEAR(whileIn("VillainIntroState"), 2.0f, 0.1f) << "play begins when he is done";
    EXPECT_STREQ(flowState(), "PlayIdleState");
    EXPECT_EQ(currentCameraBase, 0) << "back to the first plain station";
    EXPECT_TRUE(playingSlot(3)) << "the build music";
    EXPECT_FALSE(currentVoiceSource());
    const Lines toVillain = [&] {
        Lines out;
        for (const std::string& l : trace.Lines())
            if (l == "send villain @76") out.push_back(l);
        return out;
    }();
    // On when his line starts, off when it ends and once more as the intro ends.
    EXPECT_EQ(toVillain.size(), 3u);
}

// Auto-play shows the solution: the screen ends with the line, the intro (skipped here: the
// space has no station of the villain) starts the playback, and the playback starts the run.
TEST_F(LoadingScreen, InAutoPlayTheScreenEndsWithTheLineAndTheSolutionPlaysBack) {
    // Only the guide has a line here. The state should end with it, so the line's 4 seconds are
    // also the time expected in the loading screen.
    voice("M1010", 4.0f);
    start();
    station();
    level("M1010", kPlainSpace);
    // The playback loads the mission's name with _SOLVED added, so this second level has to exist
    // before the intro ends.
    level("M1010_SOLVED", kPlainSpace);
    autoPlayMode = true;
    loadFirst("M1010");
    ASSERT_STREQ(flowState(), "LoadingScreenState");
    EXPECT_NEAR(whileIn("LoadingScreenState"), 4.0f, 0.1f);
    EXPECT_STREQ(flowState(), "VillainIntroState");
    EXPECT_EQ(record().introCamIndex, -1);
    // Without a station the index is -1 and the first poll leaves the intro, so a single step is
    // enough.
    step();
    EXPECT_STREQ(flowState(), "PlayIdleState") << "no station of the villain: no intro";
    EXPECT_TRUE(playingSlot(3));
    EXPECT_EQ(stagedLoadState, 1) << "the old layout is out";
    // The layout is exchanged over several polls: 1 means the old one has gone and 0 that nothing
    // is pending. Checking for a running puzzle before that would be too early.
    step(3);
    EXPECT_EQ(stagedLoadState, 0);
    EXPECT_TRUE(puzzleRunning) << "the solved layout runs";
}

TEST_F(LoadingScreen, InATrainingTheIntrosEndStartsTheTraining) {
    start();
    level("M1010", "space MainSpace\noption Training 1\nactor TESTENV floor -\nend\n");
    loadFirst("M1010");
    ASSERT_STREQ(flowState(), "LoadingScreenState");
    TraceText trace({.guards = false});
    key(kKeyJ);
    // This level has no station for the villain either, so the key ends the screen and one poll
    // ends the intro.
    step();
    EXPECT_STREQ(flowState(), "PlayIdleState");
    // Exactly one: a second event would start the training twice.
    EXPECT_EQ(std::count(trace.Lines().begin(), trace.Lines().end(), "send flow @60000"), 1);
}

// ---------------------------------------------------------------- the abort cut

using AbortCut = CutScenes;

TEST_F(AbortCut, ALostCrewMemberBringsTheVillainsThemeStationAndLineThenTheAbortMenu) {
    for (const bool withStation : {true, false}) {
        SCOPED_TRACE(withStation ? "with his station" : "without his station");
        TearDown();
        SetUp();
        // Which of the four lines is spoken is drawn at random, so all of them need a voice or
        // some runs would stay silent.
        for (int n = 1; n <= 4; ++n) voice("abort" + std::to_string(n), 1.5f);
        start();
        station();
        if (withStation) station("MURK_CAM");
        level("gf_run", kPlainSpace);
        loadFirst("gf_run");
        ASSERT_STREQ(flowState(), "PlayIdleState");
        go();
        // DefaultCam is static and is not reset in TearDown. A value left by earlier play would
        // end the wait for MURK_CAM at once, or break the check that it stays empty.
        KxIcam::DefaultCam = "";
        send(91);
        ASSERT_STREQ(flowState(), "AbortCutState");
        EXPECT_TRUE(sequenceActive);
        EXPECT_EQ(KxIcam::maneuver, KxIcam::ABORT_CAM);
        EXPECT_TRUE(playingSlot(2));
        EXPECT_FALSE(panelButtonsShown);
        EXPECT_STREQ(KxUIManager::GetCursorName(), "");
        EXPECT_EQ(record().abortCamIndex, withStation ? 1 : -1);

        // Another loss during the cut changes nothing.
        const float started = record().abortStart;
        // The 10 steps taken here are part of the 3 seconds, so the waits below add 10 * kDt to
        // what they measure. A changed number has to be changed there too.
        step(10);
        send(91);
        EXPECT_EQ(record().abortStart, started);

        // Answers whether one of the four is being spoken, since the test cannot know which was
        // drawn.
        auto anyLine = [this] {
            for (int n = 1; n <= 4; ++n)
                if (speaking("abort" + std::to_string(n))) return true;
            return false;
        };
        // After 3 s his station takes the camera and the line follows on the next poll; without
        // the station the line comes at once.
        if (withStation) {
            EXPECT_NEAR(until([] { return KxIcam::DefaultCam == "MURK_CAM"; }) + 10 * kDt, 3.0f, kDt + 0.01f);
            EXPECT_FALSE(anyLine());
            step();
            EXPECT_TRUE(anyLine());
        } else {
            EXPECT_NEAR(until(anyLine) + 10 * kDt, 3.0f, kDt + 0.01f);
            EXPECT_EQ(KxIcam::DefaultCam, "");
        }
        EXPECT_TRUE(record().abortLineSpoken);
        // The line lasts 1.5 seconds but the cut ends after 1, so the menu does not wait for the
        // villain to finish.
        EXPECT_NEAR(whileIn("AbortCutState"), 1.0f, 0.05f) << "the menu opens a second after the line";
        EXPECT_STREQ(flowState(), "AbortMenuState");
    }
}

// The villain's line comes from the generator the game seeds with the host's clock: the same
// clock start always brings the same line, other starts bring others.
TEST_F(AbortCut, TheVillainsLineFollowsTheClockTheHostStartsFrom) {
    // Runs a whole abort cut from a fresh game started at the given clock and answers the number
    // of the spoken line, or 0 if none came before the limit of until().
    auto lineFor = [this](long from) {
        TearDown();
        SetUp();
        for (int n = 1; n <= 4; ++n) voice("abort" + std::to_string(n), 1.5f);
        start(from);
        level("gf_run", kPlainSpace);
        loadFirst("gf_run");
        go();
        send(91);
        // Set inside the condition, so the number found is kept when the wait ends and the voice
        // need not be searched again.
        int spoken = 0;
        until([&] {
            for (int n = 1; n <= 4; ++n)
                if (speaking("abort" + std::to_string(n))) spoken = n;
            return spoken != 0;
        });
        return spoken;
    };
    std::set<int> lines;
    // Each start is run twice to show that the draw repeats. The inner call rebuilds the whole
    // game, so nothing but the clock can tie the two results together.
    for (long from : {1L, 2L, 3L, 4L, 5L, 6L, 1800000000L}) {
        const int line = lineFor(from);
        ASSERT_NE(line, 0) << "no line from the clock " << from;
        EXPECT_EQ(lineFor(from), line) << "the clock " << from << " again";
        lines.insert(line);
    }
    // Asks for two different lines and not for all four, because seven draws from four lines may
    // well miss one.
    EXPECT_GE(lines.size(), 2u) << "every clock start gave the same line";
}

// ---------------------------------------------------------------- the outro and the credits

class Credits : public CutScenes {
protected:
    // The credits space with n stations and pages of one title each.
    void enterCredits(int stations, int pages, float lineSeconds = 1.0f) {
        std::string texts;
        // Pages are numbered from 1, and the credits end at the first number without a title: with
        // two pages, Page1Title1 and Page2Title1 exist and the missing third one closes them.
        for (int p = 1; p <= pages; ++p) {
            const std::string n = std::to_string(p);
            texts += "text Page" + n + "Title1 \"Page " + n + "\"\n";
        }
        language(texts + "text \"Credits name\" \"The credits\"\n");
        if (lineSeconds > 0.0f) voice("MMOutro1", lineSeconds);
        start();
        for (int i = 0; i < stations; ++i) station();
        level("Credits", "space MainSpace\noption Credits\nactor TESTENV floor -\nend\n");
        // The credits hand over to this space when they end, so it has to be there even in tests
        // that stop at the loading state.
        level("MM", kPlainSpace);
        loadFirst("Credits");
        ASSERT_STREQ(flowState(), "CreditsState");
    }
    KxUIButton* page() const { return KxUIManager::GetButton("Credits"); }
};

TEST_F(Credits, TheLastMissionEndsWithTheVillainsOutroTheCreditsAndTheHeadquarters) {
    voice("M3060murk3", 2.0f);
    voice("M3060outro", 3.0f);
    // The credits run in full here, so the guide's line lasts a second and there is a single page.
    voice("MMOutro1", 1.0f);
    language("text Page1Title1 \"Thank you\"\n");
    start();
    station();
    // The outro looks for this attribute when the guide speaks; station 0 stays plain.
    station("TINKER_CAM");
    level("M3060", "space MainSpace\noption EndGame\noption GoalAnimTime 0.1\nactor TESTENV floor -\nend\n");
    level("Credits", "space MainSpace\noption Credits\nactor TESTENV floor -\nend\n");
    level("MM", kPlainSpace);
    ASSERT_TRUE(WriteProgressSlot(0, "M3060"));
    SetCurrentSlot(0);
    loadFirst("M3060");
    // There is no station of the villain in this space, so the key and one poll lead straight
    // through the intro into play.
    key(kKeyJ);
    step();
    ASSERT_STREQ(flowState(), "PlayIdleState");
    go();
    send(90);
    whileIn("GoalState");
    ASSERT_STREQ(flowState(), "VillainOutroState");
    EXPECT_TRUE(sequenceActive);

    EXPECT_NEAR(until([this] { return speaking("M3060murk3"); }), 0.5f, 0.05f);
    // Counted from the start of the villain's line: 2 seconds of speech and 1 of pause make 3.
    EXPECT_NEAR(until([this] { return speaking("M3060outro"); }), 2.0f + 1.0f, 0.1f) << "his line, a pause, the guide";
    EXPECT_EQ(KxIcam::DefaultCam, "TINKER_CAM");
    EXPECT_TRUE(KxDirector::instance()->smartCamFollow);
    EXPECT_TRUE(playingSlot(0)) << "the theme";
    EXPECT_NEAR(whileIn("VillainOutroState"), 3.0f, 0.1f);
    // The outro raises this flag for the guide's shot and has to lower it again, or the camera
    // would go on following in the credits.
    EXPECT_FALSE(KxDirector::instance()->smartCamFollow);
    EXPECT_STREQ(flowState(), "PuzzleLoadingState");
    // The space is named here as the outro asked for it; once loaded, currentSpaceName holds it in
    // capitals.
    EXPECT_EQ(portalRecord.targetSpace, "Credits");
    EXPECT_FALSE(portalRecord.portalExitPending);

    whileIn("PuzzleLoadingState");
    ASSERT_STREQ(flowState(), "CreditsState");
    EXPECT_EQ(currentSpaceName, "CREDITS");
    // The usual 30 seconds leave little room: 5 for the first shot, 1 for the line, 5 of pause and
    // 10.5 for the page come to about 21.5.
    whileIn("CreditsState", 60.0f);
    EXPECT_STREQ(flowState(), "PuzzleLoadingState");
    EXPECT_EQ(portalRecord.targetSpace, "MM");
    whileIn("PuzzleLoadingState");
    EXPECT_STREQ(flowState(), "PlayIdleState");
    EXPECT_EQ(currentSpaceName, "MM");
}

TEST_F(Credits, TheGuideSpeaksAfterTheFirstShotThenPagesAlternateSidesUntilTheLastHasGone) {
    TraceText trace({.guards = false});
    enterCredits(3, 2);
    EXPECT_FALSE(panelButtonsShown);
    EXPECT_STREQ(KxUIManager::GetCursorName(), "");
    ASSERT_TRUE(controlPanel->infoText());
    EXPECT_TRUE(endsWith(controlPanel->infoText()->GetText(), "The credits")) << controlPanel->infoText()->GetText();
    EXPECT_EQ(record().creditsCameraCount, 3);

    EXPECT_NEAR(until([this] { return speaking("MMOutro1"); }), 5.0f, 0.05f);
    EXPECT_EQ(currentCameraBase, 1);
    // Counts over the whole trace each time it is called, so the check for 0 before the line ends
    // and for 1 after it show both the moment and that it is sent once.
    const auto goals = [&trace] { return std::count(trace.Lines().begin(), trace.Lines().end(), "send @space @90"); };
    EXPECT_EQ(goals(), 0);
    // The line ends, the space hears the goal, and the first page follows 5 s later.
    const float lineEnd = clock() + until([this] { return !speaking("MMOutro1"); });
    step();
    EXPECT_TRUE(record().creditsOutroDone);
    EXPECT_EQ(goals(), 1);
    EXPECT_FALSE(controlPanel->group());
    until([] { return controlPanel->group() != nullptr; });
    EXPECT_NEAR(clock() - lineEnd, 5.0f, 0.1f);
    ASSERT_EQ(controlPanel->group(), creditsGroup.get());
    EXPECT_STREQ(page()->GetText(), "[color 1 1 0]Page 1");
    // The text is set against 0.85 and the frame reaches 0.04 past it, which gives 0.89. Pages on
    // the left are measured by their left edge, 0.11, instead.
    EXPECT_NEAR(page()->GetX() + page()->GetWidth(), 0.89f, 1e-4f) << "odd pages stand on the right";
    // Ten seconds on, the page fades out (0.5 s) and the second comes in on the left.
    const float shown = clock();
    // The page's text changes only when the next one is built, so this wait covers the 10 seconds
    // on show and the fade of half a second.
    until([this] { return std::strcmp(page()->GetText(), "[color 1 1 0]Page 2") == 0; });
    EXPECT_NEAR(clock() - shown, 10.5f, 0.1f);
    EXPECT_NEAR(page()->GetX(), 0.11f, 1e-4f);
    // No third page: the credits end once the second has gone, and hand over to the headquarters.
    EXPECT_NEAR(whileIn("CreditsState"), 10.5f, 0.1f);
    EXPECT_STREQ(flowState(), "PuzzleLoadingState");
    EXPECT_EQ(portalRecord.targetSpace, "MM");
    // The group and the info text are let go by the credits themselves as they end, not by the
    // teardown.
    EXPECT_FALSE(creditsGroup);
    EXPECT_FALSE(controlPanel->infoText());
}

TEST_F(Credits, TheShotsRunThroughTheStationsAndRepeatAllButTheFirstTwo) {
    struct Case {
        int stations;
        std::vector<int> shots;
    };
    // After the last station the row goes back to number 2: with five stations 4 is followed by 2,
    // and with three only 2 is left to repeat. With two there is nothing beyond the first pair, so
    // it starts again at 0.
    const Case cases[] = {
        {5, {0, 1, 2, 3, 4, 2, 3, 4}},
        {3, {0, 1, 2, 2, 2}},
        {2, {0, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stations);
        TearDown();
        SetUp();
        TraceText trace({.guards = false});
        // Eight pages are more than any row needs, so the credits cannot run out before the last
        // shot is counted.
        enterCredits(c.stations, 8);
        // The first shot, the line's, 5 s after the line, then every 10.5 s.
        const int n = static_cast<int>(c.shots.size());
        // For eight shots this is 5 + 1 + 5 + 52.5 + 1 = 64.5 seconds. The shots fall at 0, 5, 11,
        // 21.5 and so on up to 63.5, so the last second takes in the eighth and stays well short
        // of the ninth at 74.
        step(int((5.0f + 1.0f + 5.0f + 10.5f * static_cast<float>(n - 3) + 1.0f) / kDt));
        ASSERT_STREQ(flowState(), "CreditsState");
        EXPECT_EQ(shots(trace, "CreditsState"), c.shots);
    }
}

// F6 and Shift never skip; another key or a button skips: during the line the credits end
// at once, afterwards the page on show closes first.
TEST_F(Credits, AKeyDuringTheLineEndsTheCreditsAndAfterItSkipsTheRemainingPages) {
    struct Case {
        bool duringLine;
        int code, key;
        // Counted from one step after the event: 0 means the credits are already gone by then, 0.5
        // is the fade of the page on show.
        float endsAfter;  // -1: the credits go on
    };
    const Case cases[] = {
        {true, 1, kKeyJ, 0.0f},   {true, 7, 0, 0.0f},          {true, 1, 16, -1.0f}, {true, 1, kKeyF6, -1.0f},
        {false, 1, kKeyJ, 0.5f},  {false, 12, 0, 0.5f},        {false, 1, 16, -1.0f}, {false, 1, kKeyF6, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.duringLine ? "during the line, " : "on a page, ") + std::to_string(c.code) + " " +
                     std::to_string(c.key));
        TearDown();
        SetUp();
        // The 4 second line leaves room for the 15 steps below, so the event still falls within
        // it. Three pages make sure that others are waiting when the first is skipped.
        enterCredits(2, 3, 4.0f);
        if (c.duringLine)
            until([this] { return speaking("MMOutro1"); });
        else
            until([] { return controlPanel->group() != nullptr; });
        step(15);
        c.code == 1 ? key(c.key) : send(c.code);
        step();
        if (c.endsAfter < 0.0f) {
            // Longer than the fade, so a page that had been told to close would have ended the
            // credits by now.
            step(int(2.0f / kDt));
            EXPECT_STREQ(flowState(), "CreditsState");
            continue;
        }
        // The limit of 5 seconds is far below what the remaining pages would take by themselves,
        // so a skip that did nothing cannot pass as a late one.
        EXPECT_NEAR(whileIn("CreditsState", 5.0f), c.endsAfter, 0.05f);
        EXPECT_STREQ(flowState(), "PuzzleLoadingState");
        EXPECT_FALSE(currentVoiceSource());
    }
}

TEST_F(Credits, WithoutTheGuidesLineThePagesBeginFiveSecondsAfterTheFirstShot) {
    enterCredits(2, 1, 0.0f);
    // Five seconds of first shot and five of pause. A missing line must count as one that has
    // ended, or the pages would never begin.
    EXPECT_NEAR(until([] { return controlPanel->group() != nullptr; }), 10.0f, 0.1f);
    EXPECT_TRUE(record().creditsOutroDone);
}

// ---------------------------------------------------------------- the credits pages

using CreditsPage = CutScenes;

TEST_F(CreditsPage, APageIsItsTitlesWithTheirNamesFramedOnItsSideAndKeptOnTheScreen) {
    struct Case {
        const char* name;
        int page;
        const char* texts;      // the language's lines
        // Three meanings: a text is compared, an empty one leaves the text unchecked, and null
        // says that no page may be built.
        const char* expected;   // the page's text; null: no page
        // The expected edges are the text's width with 0.04 added on either side. The widths used,
        // 0.085 for six characters and 0.0225 for one, fit 0.01 plus 0.0125 a character, so the
        // colour marks take up no room.
        float left, right;      // the frame, across
    };
    // Forty names and a title of 90 characters are too large both ways, so both axes are clamped:
    // to 0.11 and 0.9 across, 0.1 and 0.95 down.
    std::string tall;
    for (int i = 0; i < 40; ++i) tall += " \"line\"";
    // Kept in a variable of its own because the table stores only a pointer into it; a temporary
    // string would be gone before the row is read.
    const std::string tallText = "text Page6Title1 \"" + std::string(90, 'w') + "\"\ntext Page6Names1" + tall + "\n";
    const Case cases[] = {
        {"one title in the top-line style, on the right", 1, "text Page1Title1 \"Thanks\"\n", "[color 1 1 0]Thanks",
         0.85f - 0.085f - 0.04f, 0.89f},
        // Names that begin with an empty line stand under their title.
        {"a title with names, on the left", 2, "text Page2Title1 \"Design\"\ntext Page2Names1 \"\" \"Ann\" \"Bob\"\n",
         "[color 1 0.8 0]Design[color 1 1 1]\nAnn\nBob", 0.11f, 0.11f + 0.08f + 0.085f},
        {"only four lines are read", 3,
         "text Page3Title1 A\ntext Page3Title2 B\ntext Page3Title3 C\ntext Page3Title4 D\ntext Page3Title5 E\n",
         "[color 1 1 0]A\n[color 1 1 0]B\n[color 1 1 0]C\n[color 1 1 0]D", 0.85f - 0.0225f - 0.04f, 0.89f},
        {"lines stop at the first missing title", 1, "text Page1Title1 A\ntext Page1Title3 C\n", "[color 1 1 0]A",
         0.85f - 0.0225f - 0.04f, 0.89f},
        {"no first title: no page", 4, "text Page4Title2 B\n", nullptr, 0, 0},
        {"a text larger than the screen is clamped", 6, tallText.c_str(), "", 0.11f, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        start();
        language(c.texts);
        const bool built = BuildCreditsPage(c.page);
        ASSERT_EQ(built, c.expected != nullptr);
        if (!built) {
            EXPECT_FALSE(creditsGroup);
            EXPECT_FALSE(controlPanel->group());
            continue;
        }
        KxUIButton* frame = KxUIManager::GetButton("Credits");
        ASSERT_EQ(controlPanel->group(), creditsGroup.get()) << "shown through the control panel";
        EXPECT_EQ(creditsGroup->GetButton(0), frame);
        if (*c.expected) {
            EXPECT_STREQ(frame->GetText(), c.expected);
        }
        EXPECT_NEAR(frame->GetX(), c.left, 1e-4f);
        EXPECT_NEAR(frame->GetX() + frame->GetWidth(), c.right, 1e-4f);
        // The limits down the screen hold for every page, with a small allowance for float
        // rounding; the oversized page below has to reach both of them exactly.
        EXPECT_GE(frame->GetY(), 0.1f - 1e-6f);
        EXPECT_LE(frame->GetY() + frame->GetHeight(), 0.95f + 1e-6f);
        if (c.page == 6) {
            EXPECT_NEAR(frame->GetY(), 0.1f, 1e-4f);
            EXPECT_NEAR(frame->GetY() + frame->GetHeight(), 0.95f, 1e-4f);
        }
        // The group stands where its frame stands, so moving the frame to its side or clamping it
        // has to move the group as well.
        EXPECT_EQ(creditsGroup->GetX(), frame->GetX());
        ReleaseCreditsPage();
        EXPECT_FALSE(creditsGroup);
    }
}

TEST_F(CreditsPage, PagesShareOneGroupAndNoneIsBuiltWithoutTheLayoutsFrame) {
    start();
    language("text Page1Title1 A\ntext Page2Title1 B\n");
    ASSERT_TRUE(BuildCreditsPage(1));
    KxUIGroup* first = creditsGroup.get();
    ASSERT_TRUE(BuildCreditsPage(2));
    EXPECT_EQ(creditsGroup.get(), first);
    // The second page takes over the button of the first; adding another would leave both in the
    // group.
    EXPECT_EQ(creditsGroup->GetNumButtons(), 1);
    ReleaseCreditsPage();
    // This removes the frame that the page is built on. The builder then has to refuse and must
    // not leave an empty group behind.
    KxUIManager::Shutdown();
    EXPECT_FALSE(BuildCreditsPage(1));
    EXPECT_FALSE(creditsGroup);
}

// ---------------------------------------------------------------- the game's exit

using ExitGame = CutScenes;

TEST_F(ExitGame, ShiftAndExitFadeTheGameOutSilentlyStampTheAdventureAndLetTheSpaceGo) {
    start();
    // The crate reports its own removal, which the last check of the test looks for.
    level("gf_run", "space MainSpace\nactor TESTENV floor -\nend\nactor TESTIDLE crate1 listener\nend\n");
    loadFirst("gf_run");
    // A real slot has to be current, or there would be nothing to stamp and the check for -1 below
    // would prove nothing.
    ASSERT_TRUE(WriteProgressSlot(2, "M1020"));
    SetCurrentSlot(2);
    // The modifier is read from this global and does not travel with the event, so it has to be
    // set before the command is sent.
    heldKeys[HELD_SHIFT] = true;
    send(50024);
    ASSERT_STREQ(flowState(), "ExitGameState");
    EXPECT_EQ(Sound_GetMasterGain(), 0.0f);
    EXPECT_EQ(getMusicGain(), 0.0f);
    EXPECT_EQ(getCurrentSlot(), -1) << "the adventure's slot is stamped and let go";
    std::string space;
    // Reads the slot back from storage: the stamping must have kept it valid and left its space
    // unchanged.
    EXPECT_GT(ReadProgressSlot(2, space), 0);
    EXPECT_EQ(space, "M1020");
    EXPECT_TRUE(KxDirector::instance()->IsFading());
    // The fade takes 2 seconds. Only after it are the exit requested and the space emptied, so the
    // player never sees the actors vanish.
    EXPECT_NEAR(whileIn("ExitGameState"), 2.0f, 0.05f);
    EXPECT_STREQ(flowState(), "PlayIdleState");
    EXPECT_TRUE(KxDirector::instance()->exitRequested);
    EXPECT_EQ(currentSpace->GetNumActors(), 0);
    EXPECT_FALSE(currentSpace->GetParent()) << "off the scene: updates reach it no more";
    EXPECT_EQ(heard("gone crate1").size(), 1u) << "its actors leave as every removed actor does";
}


// ---------------------------------------------------------------- the states play opens

// Play's commands reach the hint, the actor info, the station move and the rotation through
// guards of play's own; a stand-in of play opens them unguarded, and their own rows are the
// game's. It runs beside the game-flow actor, over the same space and selection.
using RigRow = frame::Rows<GameFlowRecord>;
// A transition row gives the source state, its event codes, a guard, an action and the target.
// Code 0 is the poll: with a guard such as rotateGuard the state lasts until the guard answers
// true. The voice check in the info state is Internal, so a poll can run it without leaving and
// entering the state again.
const frame::Layout<GameFlowRecord> kStandInPlay{
    "StandInPlay",
    "Play",
    {
        RigRow::state("Play", frame::Top),
        RigRow::state("HintState", frame::Top, hintEntry, hintExit),
        RigRow::state("ActorInfoState", frame::Top, actorInfoEntry, actorInfoExit),
        RigRow::state("CameraMoveState", frame::Top, cameraMoveEntry),
        RigRow::state("RotateUnitState", frame::Top, rotateEntry, rotateExit),
    },
    {
        {"Play", {50017}, nullptr, nullptr, "HintState"},
        {"Play", {50016}, nullptr, nullptr, "ActorInfoState"},
        {"Play", {50062, 50063}, nullptr, nullptr, "CameraMoveState"},
        {"Play", {50011, 50012, 50013}, nullptr, nullptr, "RotateUnitState"},
        {"HintState", {0}, hintUpdate, nullptr, "Play"},
        {"HintState", {7, 12, 1}, hintDone, nullptr, "Play"},
        {"ActorInfoState", {0}, nullptr, voiceCheck, "ActorInfoState", frame::Internal},
        {"ActorInfoState", {1}, nullptr, nullptr, "Play"},
        {"ActorInfoState", {7}, nullptr, blockMouseDrag, "Play"},
        {"CameraMoveState", {0}, cameraMoveGuard, nullptr, "Play"},
        {"RotateUnitState", {0, 50014}, rotateGuard, nullptr, "Play"},
    },
};
class StandInPlayMachine final : public frame::Machine<GameFlowRecord> {
public:
    StandInPlayMachine() : Machine(kStandInPlay) {}
};
class StandInPlayBehavior final : public frame::Behavior<StandInPlayMachine> {
public:
    StandInPlayBehavior() : Behavior("stand_in_play") {}
};
frame::Unloader<StandInPlayBehavior::Machines> g_standInUnloader;

class PlayOpens : public CutScenes {
protected:
    // A space with two units high above the floor (the second far away unless told) and the
    // stand-in of play beside the game flow; the first unit is selected.
    void enter(const NiPoint3& second = NiPoint3(300, 0, 100), const std::string& options = "") {
        start();
        // Levels are written as text, so the second unit's place is turned into the three numbers
        // of an "at" line.
        const std::string at =
            std::to_string(second.x) + " " + std::to_string(second.y) + " " + std::to_string(second.z);
        level("gf_units", "space MainSpace\n" + options + "actor TESTENV floor -\nend\n" +
                              "actor W7208 unit1 -\n  at 0 0 100\nend\n" +
                              "actor TESTBLOCK block1 -\n  at " + at + "\nend\n");
        loadFirst("gf_units");
        ASSERT_STREQ(flowState(), "PlayIdleState");
        // The rig is an actor of its own in the game's space. The drain after its insertion lets
        // its machine come up before the first command reaches it.
        rig_ = new KxActor("TESTIDLE", "rig");
        rig_->AddBehavior(new StandInPlayBehavior());
        game_->Space()->InsertActor(rig_);
        KxEventManager::Drain();
        unit_ = actor("unit1");
        // The commands act on the selected actor, so the selection has to be made and delivered
        // before a test sends one.
        selectionManager->select(unit_);
        KxEventManager::Drain();
    }
    void TearDown() override {
        // The tables call TearDown before enter() has made a rig, hence the first test; the second
        // covers a rig that has already left its space. The rig goes before the base teardown
        // takes the game away.
        if (rig_ && rig_->space) rig_->space->DelActor(rig_);
        rig_ = nullptr;
        unit_ = nullptr;
        CutScenes::TearDown();
    }
    void command(int code) {
        KxEventManager::SendEvent(rig_, new KxEvent(code));
        KxEventManager::Drain();
    }
    void rigKey(int k) {
        KxEventManager::SendEvent(rig_, new KxKeyEvent(1, k));
        KxEventManager::Drain();
    }
    const char* rigState() const {
        KxBehavior* b = rig_->GetBehavior(0);
        return b->GetActiveState(b->GetMachine(0))->getName();
    }
    // The rig's machine keeps a record of its own, apart from the one record() answers for the
    // game flow. It may be used only after enter(), since neither the rig nor the looked-up record
    // is tested for null.
    GameFlowRecord& rigRecord() { return *frame::singleton<StandInPlayMachine>()->lookupRecord(rig_->GetBehavior(0)); }
    float whileRig(const char* state, float limit = 10.0f) {
        const float from = clock();
        while (std::strcmp(rigState(), state) == 0 && clock() - from < limit) step();
        return clock() - from;
    }
    // The heading comes in radians. As the expected values show, it is read between -180 and 180
    // degrees, so a turn of 270 appears as -90.
    float headingDegrees() const { return getActorHeading(unit_) * 180.0f / NI_PI; }
    static int count(const TraceText& trace, const std::string& line) {
        return static_cast<int>(std::count(trace.Lines().begin(), trace.Lines().end(), line));
    }

    NiPointer<KxActor> rig_;
    KxActor* unit_ = nullptr;
};

// An interface sound as the trace shows it starting.
std::string started(const char* sound) { return std::string("sound play ") + sound + " gain 1"; }

TEST_F(PlayOpens, ARotationTurnsAStepAtATimeAndAHeldKeyStepsOnUntilReleased) {
    struct Case {
        const char* name;
        int command;
        bool snap;
        float releaseAt;  // seconds after the start; below 0: no release
        float heading;    // degrees at the end
        float lasted;     // seconds
        int sounds;
    };
    // The held rows turn clockwise. Three full steps make 270 degrees, read as -90. Released off
    // the grid it stops at 192, two steps and 12 degrees of the third, read as -168, and the third
    // sound is never played.
    const Case cases[] = {
        {"a clockwise click", 50011, true, -1.0f, 90.0f, 0.5f, 1},
        {"a counter-clockwise click", 50012, true, -1.0f, -90.0f, 0.5f, 1},
        {"a click without the grid", 50011, false, -1.0f, 90.0f, 0.5f, 1},
        // Steps of 15 polls (6 degrees each), the sound's poll, 8 polls to pass a quarter second:
        // released in the third step, it ends with it on the grid, or at once off the grid.
        {"held, released on the grid", 50013, true, 1.6f, -90.0f, 62 * kDt, 3},
        {"held, released off the grid", 50013, false, 1.6f, -168.0f, 1.6f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        enter();
        // The record is made together with the rig, so a setting made before enter() would be
        // lost.
        rigRecord().snapToGrid = c.snap;
        TraceText trace({.guards = false});
        command(c.command);
        ASSERT_STREQ(rigState(), "RotateUnitState");
        float lasted = 0.0f;
        if (c.releaseAt >= 0.0f) {
            step(static_cast<int>(std::lround(c.releaseAt / kDt)));
            command(50014);
            // whileRig counts only from the release on, so the time held is put in first. Off the
            // grid the state has already ended and nothing is added.
            lasted = c.releaseAt;
        }
        lasted += whileRig("RotateUnitState");
        EXPECT_STREQ(rigState(), "Play");
        EXPECT_NEAR(headingDegrees(), c.heading, 0.5f);
        EXPECT_NEAR(lasted, c.lasted, 0.05f);
        EXPECT_EQ(count(trace, started("UnitRotateSound")), c.sounds);
        EXPECT_EQ(rotateStep, 90.0f);
    }
}

TEST_F(PlayOpens, AUnitThatEndsInAnotherTurnsOnForOneFullTurnAtMost) {
    enter(NiPoint3(0, 0, 100));  // the block stands where the unit stands, at every heading
    rigRecord().snapToGrid = false;
    command(50011);
    // Four turns of 90 degrees at half a second each: the unit finds no free heading and is back
    // where it began, which is why the heading below is 0.
    EXPECT_NEAR(whileRig("RotateUnitState"), 2.0f, 0.05f) << "the step and three more";
    EXPECT_EQ(rigRecord().rotateCount, 3);
    EXPECT_NEAR(headingDegrees(), 0.0f, 0.5f);

    // A held rotation is not let go where it overlaps.
    command(50013);
    // Five polls of 6 degrees leave the unit in mid-step. Off the grid the release would normally
    // end the rotation right there; the overlap alone holds it back.
    step(5);
    command(50014);
    EXPECT_STREQ(rigState(), "RotateUnitState");
    overlapCheck = false;
    command(50014);
    EXPECT_STREQ(rigState(), "Play");
}

TEST_F(PlayOpens, TurningAUnitAwayFromItsSolutionOffersItsHintAgain) {
    struct Case {
        int command;
        bool hints, menuOpen;
        bool stillAtSolution, hintEnabled;
    };
    // Leaving the solution clears the unit's mark in each row. The button comes back only when
    // hints are on and the unit's menu is open.
    const Case cases[] = {
        {50011, true, true, false, true},
        {50011, false, true, false, false},
        {50011, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hints) + std::to_string(c.menuOpen));
        TearDown();
        SetUp();
        enter();
        hintsEnabled = c.hints;
        snapshotOf(unit_)->atSolutionPose = true;
        rigRecord().unitMenu = std::make_unique<UnitMenu>();
        if (c.menuOpen) rigRecord().unitMenu->menuGroup = new KxUIGroup("StandInMenu");
        KxUIButton* hint = KxUIManager::GetButton("Hint");
        // Disabled first, so that an enabled button at the end can only come from the rotation.
        hint->Disable();
        // A step other than 90 shows both that a small turn is enough to leave the solution and
        // that the step is set back afterwards.
        rotateStep = 15.0f;
        command(c.command);
        whileRig("RotateUnitState");
        EXPECT_EQ(snapshotOf(unit_)->atSolutionPose, c.stillAtSolution);
        EXPECT_EQ(hint->IsEnabled(), c.hintEnabled);
        EXPECT_EQ(rotateStep, 90.0f);
    }
}

TEST_F(PlayOpens, ARotationInATrainingTellsTheTraining) {
    enter(NiPoint3(300, 0, 100), "option Training 1\n");
    TraceText trace({.guards = false});
    command(50011);
    whileRig("RotateUnitState");
    // The event goes to the actor whose machine runs the rotation, here the rig and not the game
    // flow.
    EXPECT_EQ(count(trace, "send rig @60019"), 1);
}

TEST_F(PlayOpens, AStationMoveStepsOnceAClickAndEveryQuarterSecondWhileAButtonIsHeld) {
    struct Case {
        const char* name;
        int command;
        float holdFor;  // seconds the left button stays down
        int moves, sounds;
    };
    const Case cases[] = {
        {"a click on the previous station", 50062, 0.0f, 1, 1},
        {"a click on the next station", 50063, 0.0f, 1, 1},
        // Moves at 0, 0.3 and 0.6 s: the step's poll, the sound's and a quarter second.
        {"held for 0.65 s", 50062, 0.65f, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        enter();
        for (int i = 0; i < 4; ++i) {
            station();
            // Each station looks a quarter turn further round than the one before it.
            KxDirector::instance()->cameraBases.back().rotation = NiMatrix3(5, static_cast<float>(i) * NI_PI / 2.0f);
        }
        // With these flags down the move would wait, as the next test shows.
        for (bool& f : KxDirector::instance()->dragFlags) f = true;
        // Done before the trace opens, so this placing is not counted as a move.
        selectCamera(0, 0.0f, true);
        TraceText trace({.guards = false});
        leftButtonHeld = c.holdFor > 0.0f;
        command(c.command);
        ASSERT_STREQ(rigState(), "CameraMoveState");
        if (c.holdFor > 0.0f) {
            // Released at 0.65 seconds, after the third move at 0.6 and before a fourth could come
            // at 0.9.
            step(static_cast<int>(std::lround(c.holdFor / kDt)));
            leftButtonHeld = false;
        }
        whileRig("CameraMoveState");
        EXPECT_STREQ(rigState(), "Play");
        EXPECT_EQ(static_cast<int>(shots(trace, "").size()), c.moves);
        EXPECT_EQ(count(trace, started("CameraMovedSound")), c.sounds);
        // Neither one nor three moves in the same direction can come round to the start among four
        // stations.
        EXPECT_NE(currentCameraBase, 0);
    }
}

TEST_F(PlayOpens, AStationMoveWaitsWhileTheDirectorsCameraFlagsAreDown) {
    enter();
    for (bool& f : KxDirector::instance()->dragFlags) f = false;  // the camera still on its way
    station();
    station();
    command(50063);
    // Thirty polls are many more than a free move needs, so staying in the state shows that it is
    // waiting.
    step(30);
    EXPECT_STREQ(rigState(), "CameraMoveState");
    for (bool& f : KxDirector::instance()->dragFlags) f = true;
    // One poll for the move and one for its sound. No button is held, so the quarter second before
    // a repeat does not apply.
    EXPECT_NEAR(whileRig("CameraMoveState"), 2 * kDt, 0.01f);
}

TEST_F(PlayOpens, TheInfoEndsOnAKeyOrAPressAndALockedActorsInfoGoesWithIt) {
    struct Case {
        const char* selected;
        int code;
        bool reopen, dragBlocked, hideSound;
    };
    const Case cases[] = {
        {"unit1", 1, true, false, false},    // an unlocked unit: its menu opens again on release
        {"unit1", 7, true, true, false},     // a press also keeps the drag from starting
        {"block1", 1, false, false, true},   // a locked actor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selected) + " " + std::to_string(c.code));
        TearDown();
        SetUp();
        voice("Info", 0.5f);
        enter();
        // enter() has selected unit1, so that is undone first and the row's actor is the only one
        // selected.
        selectionManager->clear();
        selectionManager->select(actor(c.selected));
        KxEventManager::Drain();
        // Set by hand to show both outcomes: an unlocked unit is kept for its menu to open again,
        // a locked actor is dropped.
        rigRecord().menuUnit = actor(c.selected);
        // With no cursor before the command, the arrow checked below must come from the info
        // state's entry.
        KxUIManager::RemoveCursor();
        command(50016);
        ASSERT_STREQ(rigState(), "ActorInfoState");
        EXPECT_STREQ(KxUIManager::GetCursorName(), "Cursor_Arrow");
        // A line that has ended is let go on the next poll.
        playVoice("Info", "R4401");
        // The line lasts 0.5 seconds, so it has ended and at least one poll has seen that.
        step(int(0.7f / kDt));
        EXPECT_FALSE(currentVoiceSource());
        TraceText trace({.guards = false});
        c.code == 1 ? rigKey(kKeyJ) : command(c.code);
        EXPECT_STREQ(rigState(), "Play");
        EXPECT_EQ(rigRecord().reopenUnitMenu, c.reopen);
        EXPECT_EQ(rigRecord().menuUnit, c.reopen ? actor(c.selected) : nullptr);
        EXPECT_EQ(rigRecord().mouseDragBlocked, c.dragBlocked);
        EXPECT_EQ(count(trace, started("InfoHideSound")), c.hideSound ? 1 : 0);
    }
}

// A hint that ended without moving the unit (here: none could be found) costs nothing.
TEST_F(PlayOpens, AHintThatMovedNoUnitLeavesTheHintsAsTheyWere) {
    enter();
    hintsLeft = 2;
    // Both are set as if a menu were waiting to open again, so the checks at the end show that the
    // hint cleared them.
    rigRecord().reopenUnitMenu = true;
    rigRecord().menuUnit = unit_;
    command(50017);
    ASSERT_STREQ(rigState(), "HintState");
    // With no hint to carry out, the first poll already ends the state.
    step();
    EXPECT_STREQ(rigState(), "Play");
    EXPECT_EQ(hintsLeft, 2);
    EXPECT_FALSE(rigRecord().reopenUnitMenu);
    EXPECT_EQ(rigRecord().menuUnit, nullptr);
}

}  // namespace
