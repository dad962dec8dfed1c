// The training machine and its aids, on the game-flow actor of a host game: a training
// space starts the level's training on TRN_START; its steps speak their cues, wait for the
// voice, for the game flow's notices or for two seconds, point the player at a control and
// open the controls one by one; trainings 2 to 4 hand off to their mission, and a puzzle
// load ends any training and gives every permission back.
#include "GameFlowScene.h"
#include "flow/Voice.h"
#include "flow/Tools.h"
#include "interface/UnitHint.h"
#include "training/Training.h"

using namespace gameflow_test_support;

namespace {

using namespace kx;

// The fixture drives the real flow actor through events and polls. Several tests call TearDown and
// SetUp by hand between the rows of a table, so both must work repeatedly within one test: the
// framework's own SetUp serves the first row, and its final TearDown pairs with the last SetUp
// made by hand.
class Training : public GameFlowScene {
public:
    // These three are public because a test body is a subclass of the fixture, and C++ refuses a
    // pointer to member such as &Training::guide_ on a protected member. They are plain pointers:
    // added_ keeps the actors alive, so after TearDown they must not be used until
    // trainingOneActors fills them again.
    KxActor* guide_ = nullptr;
    KxActor* tile_ = nullptr;
    KxActor* target_ = nullptr;

protected:
    void SetUp() override {
        GameFlowScene::SetUp();
        // The flags a training leaves as they were when a game ends without a load.
        pickAnyActor = edgeScrollAllowed = lockAllowed = true;
        trainingPickableTypes.clear();
        autoPlayMode = editorMode = false;
        // Slot -1 stands for no chosen slot. The hand-off test depends on it: without auto-play,
        // -1 leads to the main menu and slot 0 to the mission.
        SetCurrentSlot(-1);
        setVoiceGain(1.0f);
        language_.clear();
    }
    void TearDown() override {
        // Drops the fixture's references before the base class takes the scene down, so no actor
        // is kept alive by this list beyond its scene.
        added_.clear();
        GameFlowScene::TearDown();
        autoPlayMode = editorMode = false;
        SetCurrentSlot(-1);
    }
    // A spoken line of that length for the cue.
    void voice(const std::string& cue, float seconds) {
        // The path is kept without its extension. The sound's text goes to the same path with .kxs
        // added, while the language file and the voice source's name both use the bare path, which
        // is what speaking() compares.
        const fs::path file = dir_ / ("voice_" + cue);
        std::ofstream(file.string() + ".kxs") << "length " << seconds << "\n";
        // The entries pile up and the whole file is written again each time, so a second call
        // keeps the first cue. A cue has to be registered before the step that speaks it is
        // entered.
        language_ += "file " + cue + " " + file.string() + "\n";
        std::ofstream(dir_ / "Lang.txt") << language_;
        Localize::Clear();
        std::string error;
        // A fatal assertion leaves just this helper, not the calling test, which runs on with the
        // cue missing.
        ASSERT_TRUE(Localize::Load((dir_ / "Lang.txt").string(), error)) << error;
    }
    bool speaking(const std::string& cue) const {
        // The source is tested for null first, since a finished or cut voice leaves none behind. A
        // voice that exists but no longer plays does not count as speaking.
        NiA3dSource* v = currentVoiceSource();
        return v && isVoicePlaying() && v->GetName() == (dir_ / ("voice_" + cue)).string();
    }
    // The space of a training (the option as the level gives it), loaded and in play.
    void open(const std::string& option) {
        // The level is written before it is loaded, and the load must end in idle play, because
        // the callers send their notices straight away. TRN_START is left to the caller, so that
        // actors, modes and the save slot can be set up in between.
        start();
        level("gf_training", "space MainSpace\noption Training " + option + "\nactor TESTENV floor -\nend\n");
        loadFirst("gf_training");
        ASSERT_STREQ(flowState(), "PlayIdleState");
    }
    // A unit of a type no model file needs, placed in the current space.
    KxActor* add(const char* type, const char* name, NiPoint3 at = NiPoint3::ZERO,
                 std::initializer_list<const char*> roles = {}) {
        // The returned plain pointer stays valid through the reference stored in added_ and ends
        // with TearDown. The type name matters as much as the actor: the steps pick their actors
        // by type, and the role attributes decide whether a connection step accepts the unit.
        NiPointer<KxActor> a = new KxUnit(type, name);
        a->SetTranslate(at);
        for (const char* role : roles) a->SetAttribute(role, "node", false);
        currentSpace->InsertActor(a);
        // In this engine the world transform follows the local one at Update, so the placed unit
        // is updated before a test uses its position.
        a->Update();
        added_.push_back(a);
        return a;
    }
    // Training 1's actors: the robot guide, the unit to place and the place it goes.
    void trainingOneActors() {
        guide_ = add("R4401", "guide", NiPoint3(0, 100, 0));
        // The tile starts well away from the target at (10, 20), so a placement check cannot pass
        // until the test itself moves the tile.
        tile_ = add("W7179", "tile", NiPoint3(40, 0, 0));
        target_ = add("W7207", "target", NiPoint3(10, 20, 0));
    }
    void startTraining(const std::string& option) {
        open(option);
        // The actors stand in the space before the start notice, so that the steps which mark the
        // guide or the target find them.
        trainingOneActors();
        send(TRN_START);
    }
    void send(int code) {
        // Sending puts the event in the queue and draining delivers it, so a transition caused by
        // a notice shows as soon as this returns. Whatever a step does while polling, such as
        // ending a narration or a timed wait, still needs step().
        KxEventManager::SendEvent(flow_, new KxEvent(code));
        KxEventManager::Drain();
    }
    const char* trainingState() const {
        KxBehavior* b = behaviour();
        // The training runs as machine 0 of the flow actor's behaviour. Its state is separate from
        // what flowState() reports, and the tests compare both.
        return b->GetActiveState(b->GetMachine(0))->getName();
    }
    // Polls until the step is active; false after limit polls.
    bool reach(const char* name, int limit = 300) {
        // The state is compared before each poll, so a step that is already active costs no time.
        // The default of 300 polls is ten seconds at thirty polls a second. A step entered and
        // left within one poll is missed, which is why the hand-off is looked for in the trace
        // instead.
        for (int i = 0; i < limit && std::strcmp(trainingState(), name) != 0; ++i) step();
        return std::strcmp(trainingState(), name) == 0;
    }
    TrainingRecord& trainingRecord() { return *frame::singleton<TrainingMachine>()->lookupRecord(behaviour()); }
    static bool clickable(const char* name) {
        // A missing button counts as not clickable. An expected false therefore does not prove
        // that the button exists, while an expected true does.
        KxUIButton* b = KxUIManager::GetButton(name);
        return b && b->IsClickable();
    }
    void select(KxActor* a) {
        // Clearing first leaves exactly the given actor selected; null leaves nothing selected,
        // which is a case of its own in the role steps.
        selectionManager->clear();
        if (a) selectionManager->select(a);
    }
    // The game flow's puzzle load, as the reload command starts it.
    void reload(const char* target) {
        level(target, "space MainSpace\nactor TESTENV floor -\nend\n");
        // The target has to be named, and its level written, before the command goes out, because
        // send() drains the queue and the load begins within that call.
        portalRecord.targetSpace = target;
        send(CMD_RELOAD_PUZZLE);
    }

    std::string language_;
    std::vector<NiPointer<KxActor>> added_;
};

// ---------------------------------------------------------------- starting and choosing

TEST_F(Training, TheLevelsOptionChoosesTheTrainingOnStart) {
    struct Case {
        const char* option;
        int number;        // as the space load reads it
        const char* after;  // the training's state after TRN_START and one poll
    };
    // The option is read as a leading number: "3abc" gives 3 and "x" gives 0. After TRN_START, one
    // poll carries a valid training past its voiceless first narration into step 2.
    const Case cases[] = {
        {"1", 1, "Training1Step02"}, {"2", 2, "Training2Step02"}, {"3", 3, "Training3Step02"},
        {"4", 4, "Training4Step02"}, {"3abc", 3, "Training3Step02"},
        // Above 4 the choice goes back to idle, which forgets the number.
        {"7", 7, "TrainingIdleState"},
        {"0", 0, "TrainingIdleState"}, {"-2", -2, "TrainingIdleState"}, {"x", 0, "TrainingIdleState"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        open(c.option);
        EXPECT_EQ(getTrainingNumber(), c.number);
        // Number 7 counts as active here although no such training exists; it is turned away
        // later, when TRN_START makes the choice.
        EXPECT_EQ(isTrainingActive(), c.number > 0);
        EXPECT_STREQ(trainingState(), "TrainingIdleState");
        send(TRN_START);
        step();
        EXPECT_STREQ(trainingState(), c.after);
        if (std::strcmp(c.after, "TrainingIdleState") == 0) {
            // With 7 the choice is made and falls back to idle, which resets the number to 0. With
            // 0, -2 or "x" the start is refused before any choice, so the number stays as read,
            // for example -2.
            EXPECT_EQ(getTrainingNumber(), c.number > 4 ? 0 : c.number);
        }
        // Builds a fresh scene for the next row, so that neither the number nor the permissions of
        // this training leak into it.
        TearDown();
        SetUp();
    }
}

TEST_F(Training, TheEndOfTheVillainIntroStartsTrainingOne) {
    start();
    level("M1010", "space MainSpace\noption Training 1\nactor TESTENV floor -\nend\n");
    loadFirst("M1010");
    ASSERT_STREQ(flowState(), "LoadingScreenState");
    EXPECT_STREQ(trainingState(), "TrainingIdleState");
    // Sends the key once per poll until play begins, for at most 1800 polls, a minute at thirty
    // polls a second. The bound turns an intro that does not end into a failed assertion instead
    // of an endless loop.
    for (int i = 0; i < 30 * 60 && std::strcmp(flowState(), "PlayIdleState") != 0; ++i) {
        KxEventManager::SendEvent(flow_, new KxKeyEvent(1, 'J'));
        step();
    }
    ASSERT_STREQ(flowState(), "PlayIdleState");
    // The training has started by itself by now, without a TRN_START from the test. This poll ends
    // the first narration.
    step();
    EXPECT_STREQ(trainingState(), "Training1Step02") << "the first narration had no voice";
}

TEST_F(Training, InEditorModeNoTrainingStarts) {
    open("2");
    editorMode = true;
    // Editor mode hides the training without forgetting its number, so the same loaded space can
    // start training 2 once the mode is off. Step 1 is expected at the end because no poll has run
    // since the start.
    EXPECT_FALSE(isTrainingActive());
    send(TRN_START);
    EXPECT_STREQ(trainingState(), "TrainingIdleState");
    editorMode = false;
    send(TRN_START);
    EXPECT_STREQ(trainingState(), "Training2Step01");
}

TEST_F(Training, AfterAnAbortTheTrainingStartsOnlyOnceTheNextSpaceIsRead) {
    open("2");
    send(TRN_START);
    send(TRN_ABORT);
    EXPECT_STREQ(trainingState(), "TrainingIdleState");
    EXPECT_EQ(getTrainingNumber(), 0);
    send(TRN_START);
    EXPECT_STREQ(trainingState(), "TrainingIdleState");
    // Reads the current space's option again, as a load does. The abort had set the number to 0,
    // which is why the TRN_START just before was ignored although the level's option still says 2.
    initTrainingForSpace();
    send(TRN_START);
    EXPECT_STREQ(trainingState(), "Training2Step01");
}

// ---------------------------------------------------------------- training 1, step by step

// Every action step of training 1 in turn: what its entry shows the player, and the notice
// that moves it on. Narrations without a voice pass on the next poll.
TEST_F(Training, TrainingOneOpensTheControlsOneByOne) {
    startTraining("1");
    // Three stations are needed because the loop later puts the camera at index 2 and expects the
    // training to bring it back to index 0.
    for (int i = 0; i < 3; ++i) {
        KxCameraBase base;
        base.position = NiPoint3(100.0f * static_cast<float>(i), -500, 200);
        KxDirector::instance()->cameraBases.push_back(base);
    }
    // The entry of the training takes away picking, scrolling and dragging, keeps the guide as the
    // sole pickable type and leaves four menu buttons usable. Later steps open the rest one at a
    // time, so these checks are the baseline for the table.
    EXPECT_FALSE(pickAnyActor);
    EXPECT_EQ(trainingPickableTypes, (std::set<std::string>{"R4401"}));
    EXPECT_FALSE(edgeScrollAllowed);
    EXPECT_FALSE(lockAllowed);
    for (const char* name : {"Menu", "MenuContButton", "MenuSkipTutButton", "MenuQuitAdvButton"})
        EXPECT_TRUE(clickable(name)) << name;
    for (const char* name : {"GoStop", "NextCam", "Info", "Hint", "MenuRestartMissionButton", "OptionsOK"})
        EXPECT_FALSE(clickable(name)) << name;

    struct Case {
        const char* step;
        int notice;
        const char* pulse;      // the button that pulses while the step waits
        const char* light;      // the panel light that blinks
        const char* clickable;  // the button the step opens
        // A pointer to the fixture's member, resolved with this->*; null means that the step marks
        // no actor.
        KxActor* Training::*marked;
    };
    // The rows must stay in the order of the training: the loop walks through it once without
    // restarting, and for three rows it reads the following row as the next step to reach. A null
    // button in the fifth column makes no claim about permissions.
    const Case cases[] = {
        {"Training1Step02", TRN_GUIDE_CLICKED, nullptr, nullptr, nullptr, &Training::guide_},
        {"Training1Step04", TRN_MENU_OPENED, nullptr, "Menu", nullptr, nullptr},
        {"Training1Step06", TRN_MENU_CLOSED, "MenuContButton", nullptr, nullptr, nullptr},
        {"Training1Step08", TRN_NEXT_CAM, "NextCam", nullptr, "NextCam", nullptr},
        {"Training1Step10", TRN_NEXT_CAM, "NextCam", nullptr, nullptr, nullptr},
        {"Training1Step12", TRN_PREV_CAM, "PrevCam", nullptr, "PrevCam", nullptr},
        {"Training1Step14", TRN_NAV_PIVOT, "Nav_Pivot", nullptr, "Nav_Pivot", nullptr},
        {"Training1Step16", TRN_NAV_IN_OUT, "Nav_InOut", nullptr, "Nav_InOut", nullptr},
        {"Training1Step18", TRN_NAV_IN_OUT, "Nav_InOut", nullptr, nullptr, nullptr},
        {"Training1Step20", TRN_SCROLL_LEFT, nullptr, nullptr, nullptr, nullptr},
        {"Training1Step22", TRN_SCROLL_RIGHT, nullptr, nullptr, nullptr, nullptr},
        {"Training1Step24", TRN_SCROLL_UP, nullptr, nullptr, nullptr, nullptr},
        {"Training1Step26", TRN_SCROLL_DOWN, nullptr, nullptr, nullptr, nullptr},
        {"Training1Step29", TRN_GO, nullptr, "Go", "GoStop", nullptr},
        {"Training1Step31", TRN_CREW_BUTTON, "R4411", nullptr, "R4411", nullptr},
        {"Training1Step33", TRN_ICAM, "ICam", nullptr, "ICam", nullptr},
        {"Training1Step35", TRN_SMARTCAM, "SmartCam", nullptr, "SmartCam", nullptr},
        {"Training1Step37", TRN_STOP, nullptr, "Stop", "GoStop", nullptr},
        {"Training1Step40", TRN_UNIT_PLACED, nullptr, nullptr, nullptr, &Training::target_},
        {"Training1Step42", TRN_UNIT_MENU, nullptr, nullptr, nullptr, nullptr},
        {"Training1Step44", TRN_UNIT_ROTATED, "RotateCW", nullptr, "RotateCW", nullptr},
        {"Training1Step46", TRN_UNIT_ROTATED, "RotateCW", nullptr, nullptr, nullptr},
        {"Training1Step48", TRN_INFO, "Info", nullptr, "Info", nullptr},
        {"Training1Step50", TRN_UNIT_MENU, nullptr, nullptr, nullptr, nullptr},
        {"Training1Step51", TRN_UNIT_MENU_CLOSED, "Hint", nullptr, nullptr, nullptr},
        {"Training1Step53", TRN_GO, nullptr, "Go", "GoStop", nullptr},
        {"Training1Step54", EV_GOAL, nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(reach(c.step));
        // Five polls without the notice show that this is a waiting step; a narration without a
        // voice would have moved on at the first.
        step(5);
        ASSERT_STREQ(trainingState(), c.step) << "an action step waits for its notice";
        KxUIButton* pulsing = c.pulse ? KxUIManager::GetButton(c.pulse) : nullptr;
        ASSERT_TRUE(!c.pulse || pulsing);
        // A null pulse is a real expectation: no button may pulse in that step. Button pulse and
        // panel light are separate aids, so both are compared in every row.
        EXPECT_EQ(trainingBlinkButton(), pulsing);
        EXPECT_STREQ(trainingBlinkLight() ? trainingBlinkLight() : "", c.light ? c.light : "");
        if (c.clickable) {
            EXPECT_TRUE(clickable(c.clickable));
        }
        EXPECT_EQ(trainingMarkedActor(0), c.marked ? this->*c.marked : nullptr);
        EXPECT_EQ(trainingMarkedActor(1), nullptr);
        // The unit checks need the unit where they want it.
        if (c.notice == TRN_UNIT_PLACED) {
            select(tile_);
            // Rounded, this is the target's cell: 10.3 counts as 10 and 19.6 as 20. The height of
            // 36 against the target's 0 plays no part in the check.
            tile_->SetTranslate(NiPoint3(10.3f, 19.6f, 36.0f));
            tile_->Update();
        }
        if (c.notice == TRN_UNIT_ROTATED) {
            // The quarter turn is set outright, not added to the present one, so when step 46
            // repeats it the unit still stands at 90 degrees and not at 180.
            tile_->SetRotate(NiMatrix3(5, NI_PI / 2.0f));
            tile_->Update();
        }
        // Steps 27 and 39 (after the notices of 26 and 37) and the exit of step 51 bring the
        // camera to the first station.
        const bool toFirstStation =
            c.notice == TRN_SCROLL_DOWN || c.notice == TRN_STOP || c.notice == TRN_UNIT_MENU_CLOSED;
        // Moves the camera away from the first station, so that finding it at 0 afterwards proves
        // a step brought it there.
        if (toFirstStation) currentCameraBase = 2;
        send(c.notice);
        // No poll has run since the notice, so the notice alone must have caused the transition.
        EXPECT_STRNE(trainingState(), c.step);
        EXPECT_EQ(trainingMarkedActor(0), nullptr) << "the exit code unmarks";
        if (c.notice == TRN_MENU_CLOSED) {
            EXPECT_EQ(trainingBlinkButton(), pulsing) << "the pulse goes on until step 8 pulses another button";
        }
        if (toFirstStation) {
            // The next row exists for each of the three notices that set the flag, since none of
            // them belongs to the last row. Step 26 leads to 29, step 37 to 40 and step 51 to 53;
            // the narrations between are passed by polling.
            ASSERT_TRUE(reach((&c + 1)->step));
            EXPECT_EQ(currentCameraBase, 0);
        }
    }
    EXPECT_STREQ(trainingState(), "Training1Step55");
    EXPECT_FALSE(clickable("GoStop"));
    // The closing narration stays until the next space's load.
    step(60);
    EXPECT_STREQ(trainingState(), "Training1Step55");
    EXPECT_TRUE(edgeScrollAllowed) << "scrolling stays allowed from step 20";
    EXPECT_FALSE(lockAllowed);
    EXPECT_EQ(trainingPickableTypes, (std::set<std::string>{"R4401"})) << "W7179 pickable only up to step 50";
    EXPECT_FALSE(pickAnyActor);
}

TEST_F(Training, TheUnitMayBePickedAndDraggedOnlyInItsSteps) {
    startTraining("1");
    struct Case {
        const char* step;
        bool tilePickable;
        // Compared with lockAllowed, the flag for dragging. It is on in step 40 alone among these
        // rows, while the tile stays pickable through step 50.
        bool dragAllowed;
    };
    const Case cases[] = {
        {"Training1Step39", false, false}, {"Training1Step40", true, true}, {"Training1Step42", true, false},
        {"Training1Step50", true, false},  {"Training1Step52", false, false},
    };
    // Every action step on its way passes in auto-play.
    autoPlayMode = true;
    // The rows follow the order of the training, because reach() goes forward from wherever the
    // previous row stopped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(reach(c.step));
        EXPECT_EQ(trainingPickableTypes.contains("W7179"), c.tilePickable);
        EXPECT_TRUE(trainingPickableTypes.contains("R4401")) << "the guide stays pickable";
        EXPECT_EQ(lockAllowed, c.dragAllowed);
    }
}

TEST_F(Training, AGuideClickRepeatsAnActionStepButNotANarration) {
    voice("m0010_030a", 1.0f);
    voice("m0010_030b", 1.0f);
    startTraining("1");
    ASSERT_TRUE(reach("Training1Step02"));
    send(TRN_GUIDE_CLICKED);  // step 2's own notice, without a repeat
    EXPECT_STREQ(trainingState(), "Training1Step03");
    ASSERT_TRUE(reach("Training1Step04"));
    // Ten polls are a third of the one-second cue, so the voice is under way when the click comes.
    step(10);
    ASSERT_TRUE(speaking("m0010_030a"));
    TraceText trace({.guards = false});
    send(TRN_GUIDE_CLICKED);
    EXPECT_STREQ(trainingState(), "Training1Step04");
    const Lines lines = trace.Lines();
    // The entry is searched for from the exit onward, so the two lines must appear in that order.
    // The state's name alone could not tell a repeat from a click that did nothing.
    const auto left = std::find(lines.begin(), lines.end(), "exit Training1Step04");
    EXPECT_NE(left, lines.end());
    EXPECT_NE(std::find(left, lines.end(), "enter Training1Step04"), lines.end()) << "exit, then entry again";
    EXPECT_EQ(trainingBlinkLight(), std::string("Menu"));
    // Ten polls before the click and 25 after it make 35, more than the 30 that one second of
    // voice lasts. The cue can still be heard only if the click began it anew.
    step(25);
    EXPECT_TRUE(speaking("m0010_030a")) << "the cue started again from its beginning";
    // During a narration a click changes nothing.
    send(TRN_MENU_OPENED);
    ASSERT_STREQ(trainingState(), "Training1Step05");
    step();
    // Taken after one poll: a voiceless narration would have moved on by then, so remaining in
    // step 5 shows that a voice holds it. The same source after the click means that the cue was
    // not started again.
    NiA3dSource* narration = currentVoiceSource();
    send(TRN_GUIDE_CLICKED);
    EXPECT_STREQ(trainingState(), "Training1Step05");
    EXPECT_EQ(currentVoiceSource(), narration);
}

TEST_F(Training, AfterGoAGuideClickGoesBackToTheGoStepAndTheGoalToTheClosingCue) {
    voice("m0010_280a", 1.0f);
    startTraining("1");
    // Auto-play carries the training through the earlier waits. It is switched off at step 53,
    // because there the player's own Go has to be what moves it on.
    autoPlayMode = true;
    ASSERT_TRUE(reach("Training1Step53"));
    autoPlayMode = false;
    send(TRN_GO);
    ASSERT_STREQ(trainingState(), "Training1Step54");
    EXPECT_FALSE(currentVoiceSource()) << "the Go step's voice is cut";
    send(TRN_GUIDE_CLICKED);
    EXPECT_STREQ(trainingState(), "Training1Step53");
    EXPECT_TRUE(speaking("m0010_280a"));
    EXPECT_EQ(trainingBlinkLight(), std::string("Go"));
    // The guide click went back to step 53, so Go must be given again before the goal can be
    // tested from step 54.
    send(TRN_GO);
    send(EV_GOAL);
    EXPECT_STREQ(trainingState(), "Training1Step55");
}

// ---------------------------------------------------------------- voices and waits

TEST_F(Training, ANarrationEndsOnThePollAfterItsVoice) {
    voice("m0020_010", 1.0f);
    open("2");
    send(TRN_START);
    ASSERT_TRUE(speaking("m0020_010"));
    int polls = 0;
    // The break comes before the count goes up, so polls holds the polls that left the step
    // unchanged. A result of 29 or 30 means that the narration ended on the 30th or 31st poll.
    for (; polls < 100; ++polls) {
        step();
        if (std::strcmp(trainingState(), "Training2Step01") != 0) break;
        ASSERT_TRUE(isVoicePlaying()) << "waits only while the voice plays";
    }
    EXPECT_STREQ(trainingState(), "Training2Step02");
    EXPECT_GE(polls, 29);
    EXPECT_LE(polls, 30) << "one second of voice, then the poll after it";
}

TEST_F(Training, AnActionStepWaitsForItsNoticeOrInAutoPlayForTheEndOfItsVoice) {
    for (const bool autoPlay : {false, true}) {
        SCOPED_TRACE(autoPlay ? "auto-play" : "player");
        // Registered again in each pass, because SetUp empties the language text and the old entry
        // is lost.
        voice("m0020_060a", 0.5f);
        open("2");
        autoPlayMode = autoPlay;
        KxActor* sink = add("TESTUNIT", "sink", NiPoint3::ZERO, {"ElectricSink"});
        send(TRN_START);
        ASSERT_TRUE(reach("Training2Step06"));
        EXPECT_TRUE(speaking("m0020_060a"));
        if (autoPlay) {
            int polls = 0;
            // Unlike the narration test's loop, this one also counts the poll that leaves the
            // step. Half a second is 15 polls, so the step ends on the 15th or 16th.
            for (; polls < 100 && std::strcmp(trainingState(), "Training2Step06") == 0; ++polls) step();
            EXPECT_GE(polls, 15) << "not while the voice plays";
            EXPECT_LE(polls, 16) << "moved on once the voice ended";
        } else {
            // Sixteen polls outlast the 15 of the voice. The 300 that follow are ten more seconds
            // in which the step must hold without its notice.
            step(16);
            EXPECT_STREQ(trainingState(), "Training2Step06");
            EXPECT_FALSE(currentVoiceSource()) << "the ended voice is let go";
            step(300);
            EXPECT_STREQ(trainingState(), "Training2Step06") << "waits for ever";
            // The notice alone is not enough: step 6 also looks at the selected unit, which needs
            // one of the training's roles, here ElectricSink.
            select(sink);
            send(TRN_UNIT_MENU);
            EXPECT_STREQ(trainingState(), "Training2Step07");
        }
        TearDown();
        SetUp();
    }
}

TEST_F(Training, TheTimedStepWaitsMoreThanTwoSecondsAfterGo) {
    open("3");
    // Auto-play is used just to get to step 14; it has to be off before the notices are sent, or
    // the steps could pass without them.
    autoPlayMode = true;
    add("TESTUNIT", "belt_end", NiPoint3::ZERO, {"BeltSource"});
    send(TRN_START);
    ASSERT_TRUE(reach("Training3Step14"));
    autoPlayMode = false;
    send(TRN_STOP);
    EXPECT_STREQ(trainingState(), "Training3Step14") << "Stop before its step is ignored";
    send(TRN_GO);
    ASSERT_STREQ(trainingState(), "Training3Step15");
    // The wait is measured on the director's clock, and the step's entry must have stored this
    // same time in the training's record. Another Stop right after it must not shorten the wait.
    const float entered = KxDirector::instance()->clock;
    EXPECT_FLOAT_EQ(trainingRecord().training3WaitStart, entered);
    send(TRN_STOP);
    int polls = 0;
    while (std::strcmp(trainingState(), "Training3Step15") == 0 && polls < 200) {
        step();
        ++polls;
    }
    EXPECT_GT(KxDirector::instance()->clock - entered, 2.0f);
    // The limit is strict on both sides: more than 2 seconds, but less than two polls beyond it,
    // as 1.5 polls are 0.05 seconds.
    EXPECT_LE(KxDirector::instance()->clock - entered, 2.0f + 1.5f / 30.0f) << "on the first poll past two seconds";
    EXPECT_STREQ(trainingState(), "Training3Step16");
}

// ---------------------------------------------------------------- trainings 2 to 4

struct Walk {
    int training;
    std::vector<std::pair<const char*, int>> actions;  // each action step and the notice it waits for
    const char* lastNarration;  // the hand-off follows it
    const char* mission;
};

// Only steps that wait for the player are listed; narrations and the timed step after Go are
// passed by polling. Training 4 is numbered differently: its unit menu step is 4 and not 6, it
// asks for a first end twice, and its last narration is 21 and not 20.
const Walk kWalks[] = {
    {2,
     {{"Training2Step06", TRN_UNIT_MENU}, {"Training2Step08", TRN_CORD_POINT}, {"Training2Step10", TRN_CONN_FIRST_END},
      {"Training2Step12", TRN_CONN_MADE}, {"Training2Step14", TRN_GO}, {"Training2Step17", TRN_STOP}},
     "Training2Step20", "M2100"},
    {3,
     {{"Training3Step06", TRN_UNIT_MENU}, {"Training3Step08", TRN_BELT_POINT}, {"Training3Step10", TRN_CONN_FIRST_END},
      {"Training3Step12", TRN_CONN_MADE}, {"Training3Step14", TRN_GO}, {"Training3Step17", TRN_STOP}},
     "Training3Step20", "M3010"},
    {4,
     {{"Training4Step04", TRN_UNIT_MENU}, {"Training4Step06", TRN_ROPE_POINT}, {"Training4Step08", TRN_CONN_FIRST_END},
      {"Training4Step10", TRN_CONN_FIRST_END}, {"Training4Step12", TRN_CONN_MADE}, {"Training4Step14", TRN_GO},
      {"Training4Step17", TRN_STOP}},
     "Training4Step21", "M3060"},
};

// Each training of a connection walks its action steps by the notices, then names its
// mission (or the main menu) and asks for the load, whose start ends the training.
TEST_F(Training, EachConnectionTrainingHandsOffToItsMission) {
    struct Case {
        bool autoPlay;
        int slot;
        bool toMission;
    };
    // The mission follows when auto-play is on or a slot is chosen; without either, the target is
    // the main menu, "MM".
    const Case cases[] = {{false, -1, false}, {false, 0, true}, {true, -1, true}, {true, 2, true}};
    for (const Walk& w : kWalks) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(w.training) + (c.autoPlay ? " auto-play" : "") + " slot " +
                         std::to_string(c.slot));
            open(std::to_string(w.training));
            // Slot and mode are set after open(), since SetUp has put both back to their defaults
            // for this row.
            SetCurrentSlot(c.slot);
            autoPlayMode = c.autoPlay;
            KxActor* cordEnd = add("TESTUNIT", "cord_end", NiPoint3::ZERO, {"ElectricSource"});
            KxActor* beltEnd = add("TESTUNIT", "belt_end", NiPoint3::ZERO, {"BeltSink"});
            KxActor* ropeEnd = add("TESTUNIT", "rope_end", NiPoint3::ZERO, {"RopeSource"});
            add("W7074", "eyehook", NiPoint3(20, 0, 0));
            add("W7027", "winch", NiPoint3(40, 0, 0));
            // Both possible targets are written, so that the reload finds a level whichever way
            // the hand-off decides.
            level(w.mission, "space MainSpace\nactor TESTENV floor -\nend\n");
            level("MM", "space MainSpace\nactor TESTENV floor -\nend\n");
            send(TRN_START);
            EXPECT_FALSE(lockAllowed);
            EXPECT_FALSE(clickable("GoStop"));
            EXPECT_FALSE(clickable("MenuExitButton"));
            EXPECT_TRUE(clickable("Menu")) << "other buttons keep their state";
            // The role steps judge the selected unit, so each training gets one with a matching
            // end: an electric source, a belt sink or a rope source.
            select(w.training == 2 ? cordEnd : w.training == 3 ? beltEnd : ropeEnd);
            for (const auto& [stepName, notice] : w.actions) {
                SCOPED_TRACE(stepName);
                ASSERT_TRUE(reach(stepName)) << trainingState();
                // With auto-play the steps pass by themselves and reach() is enough. For a player,
                // three quiet polls come first, to show that the step waits for the notice.
                if (!c.autoPlay) {
                    step(3);
                    ASSERT_STREQ(trainingState(), stepName);
                    send(notice);
                    EXPECT_STRNE(trainingState(), stepName);
                }
            }
            ASSERT_TRUE(reach(w.lastNarration));
            // Set to true beforehand, so that the false expected below can come only from the
            // hand-off clearing it.
            portalRecord.portalExitPending = true;
            TraceText trace({.guards = false});
            // This one poll ends the last narration, enters the hand-off step, has the reload
            // command taken and returns the training to idle. The hand-off state is gone before
            // trainingState() could show it, so its entry is counted in the trace.
            step();
            const std::string handOff = "enter Training" + std::to_string(w.training) + "Step" +
                                        (w.training == 4 ? "22" : "21");
            EXPECT_EQ(std::count(trace.Lines().begin(), trace.Lines().end(), handOff), 1);
            EXPECT_EQ(portalRecord.targetSpace, c.toMission ? w.mission : "MM");
            EXPECT_FALSE(portalRecord.portalExitPending);
            EXPECT_STREQ(flowState(), "PuzzleLoadingState") << "the reload command was taken";
            EXPECT_STREQ(trainingState(), "TrainingIdleState") << "the load's start ends the training";
            EXPECT_EQ(std::count(trace.Lines().begin(), trace.Lines().end(), "send flow @50105"), 1);
            EXPECT_TRUE(lockAllowed);
            EXPECT_TRUE(clickable("GoStop"));
            EXPECT_TRUE(clickable("MenuExitButton"));
            TearDown();
            SetUp();
        }
    }
}

TEST_F(Training, AConnectionMadeDuringTheNarrationSkipsTheStepThatAsksForIt) {
    for (const Walk& w : kWalks) {
        SCOPED_TRACE(w.training);
        const std::string prefix = "Training" + std::to_string(w.training) + "Step";
        // Two seconds are 60 polls, so after the five polls below the narration of step 11 is
        // still being spoken. Without this voice it would pass on the next poll and the early
        // connection could not be tried.
        voice(w.training == 2 ? "m0020_080b" : w.training == 3 ? "m0030_090b" : "m0040_060b", 2.0f);
        open(std::to_string(w.training));
        autoPlayMode = true;
        send(TRN_START);
        ASSERT_TRUE(reach((prefix + "11").c_str()));
        step(5);
        send(TRN_GO);  // any other notice is lost on a narration
        EXPECT_STREQ(trainingState(), (prefix + "11").c_str());
        // Step 12 would wait for this same notice. Since the connection already exists, the
        // narration jumps from 11 to 13; otherwise step 12 would ask for something already done.
        send(TRN_CONN_MADE);
        EXPECT_STREQ(trainingState(), (prefix + "13").c_str());
        TearDown();
        SetUp();
    }
}

// Step 6 waits for a unit menu on a unit with a role of the training; step 8 pulses the
// selected unit's own role button.
TEST_F(Training, TheRoleStepsLookAtTheSelectedUnit) {
    struct Case {
        int training;
        // Each list points to an array that lives as long as this table. A copied Case would still
        // point to the table's array, so the rows are used by reference.
        std::initializer_list<const char*> roles;  // of the selected unit; none: nothing selected
        bool selected;
        bool passes;           // step 6 moves on
        const char* pulsed;    // in step 8
    };
    // A unit with both electric roles pulses the sink's button. A role of another training does
    // not pass, and in training 4 a rope source passes where a rope sink does not. The pulsed
    // column goes unchecked for training 4.
    const Case cases[] = {
        {2, {"ElectricSink"}, true, true, "ElectricSink"},
        {2, {"ElectricSource"}, true, true, "ElectricSource"},
        {2, {"ElectricSource", "ElectricSink"}, true, true, "ElectricSink"},
        {2, {"BeltSink"}, true, false, nullptr},
        {2, {}, false, false, nullptr},
        {3, {"BeltSource"}, true, true, "BeltSource"},
        {3, {"ElectricSink"}, true, false, nullptr},
        {4, {"RopeSource"}, true, true, nullptr},
        {4, {"RopeSink"}, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.training) + " " + (c.roles.size() ? *c.roles.begin() : "none"));
        open(std::to_string(c.training));
        KxActor* unit = add("TESTUNIT", "unit", NiPoint3::ZERO, c.roles);
        const std::string prefix = "Training" + std::to_string(c.training) + "Step";
        const std::string roleStep = prefix + (c.training == 4 ? "04" : "06");
        send(TRN_START);
        ASSERT_TRUE(reach(roleStep.c_str()));
        select(c.selected ? unit : nullptr);
        send(TRN_UNIT_MENU);
        EXPECT_EQ(std::strcmp(trainingState(), roleStep.c_str()) != 0, c.passes);
        if (c.training != 4) {
            // Auto-play also brings the rows that failed the role step to step 8. There the
            // selection still has no fitting role, so no button may pulse.
            autoPlayMode = true;
            ASSERT_TRUE(reach((prefix + "08").c_str()));
            autoPlayMode = false;
            EXPECT_EQ(trainingBlinkButton(), c.pulsed ? KxUIManager::GetButton(c.pulsed) : nullptr);
            send(c.training == 2 ? TRN_CORD_POINT : TRN_BELT_POINT);
            EXPECT_EQ(trainingBlinkButton(), nullptr);
        }
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------- the unit checks

TEST_F(Training, ThePlacedUnitMustStandOnTheTargetsCell) {
    struct Case {
        const char* type;
        NiPoint3 placed;
        NiPoint3 target;
        bool withTarget;
        bool passes;
    };
    // The rows fit adding a half to x and y and cutting off the fraction: 10.5 becomes 11.0 and
    // counts as 11, while 10.4 becomes 10.9 and counts as 10. For -0.7 the sum is -0.2, cut to 0;
    // rounding down would give -1 and miss the target. The last two rows fail for a missing target
    // and a wrong unit type.
    const Case cases[] = {
        {"W7179", {9.6f, 0.0f, 0.0f}, {10.4f, 0.0f, 50.0f}, true, true},  // both count as 10; height aside
        {"W7179", {10.5f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, true, false},  // 11 against 10
        {"W7179", {-0.7f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f}, true, true},  // truncated toward zero: 0
        {"W7179", {5.0f, 9.6f, 0.0f}, {5.0f, 10.6f, 0.0f}, true, false},
        {"W7179", {5.0f, 5.0f, 0.0f}, {5.0f, 5.0f, 0.0f}, false, false},
        {"W7023", {5.0f, 5.0f, 0.0f}, {5.0f, 5.0f, 0.0f}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " at " << c.placed.x << "," << c.placed.y);
        open("1");
        // The actors are added singly, not with trainingOneActors, which would bring a tile and a
        // target of its own into the space and spoil the rows.
        add("R4401", "guide");
        KxActor* unit = add(c.type, "unit", c.placed);
        if (c.withTarget) add("W7207", "target", c.target);
        autoPlayMode = true;
        send(TRN_START);
        ASSERT_TRUE(reach("Training1Step40"));
        // Must be off before the notice: with auto-play on, step 40 would pass whatever the unit's
        // place.
        autoPlayMode = false;
        select(unit);
        send(TRN_UNIT_PLACED);
        EXPECT_EQ(std::strcmp(trainingState(), "Training1Step41") == 0, c.passes);
        TearDown();
        SetUp();
    }
}

TEST_F(Training, TheTurnedUnitMustFaceNinetyDegrees) {
    struct Case {
        const char* type;
        float degrees;
        bool passes;
    };
    // The angle is compared in whole degrees: 89.6 and 90.4 count as 90, while 89.4 falls to 89
    // and 90.6 rises to 91. A turn of -90 is a different facing, and the last row has the right
    // angle on the wrong type.
    const Case cases[] = {
        {"W7179", 89.4f, false}, {"W7179", 89.6f, true}, {"W7179", 90.4f, true},
        {"W7179", 90.6f, false}, {"W7179", -90.0f, false}, {"W7023", 90.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.degrees);
        open("1");
        KxActor* unit = add(c.type, "unit");
        autoPlayMode = true;
        send(TRN_START);
        ASSERT_TRUE(reach("Training1Step46"));
        autoPlayMode = false;
        unit->SetRotate(NiMatrix3(5, c.degrees * NI_PI / 180.0f));
        select(unit);
        send(TRN_UNIT_ROTATED);
        EXPECT_EQ(std::strcmp(trainingState(), "Training1Step47") == 0, c.passes);
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------- leaving

// The start of any puzzle load ends the training from any step and gives back every button,
// the pickable types, scrolling and dragging.
TEST_F(Training, ALoadEndsTheTrainingFromAnyStepAndGivesEverythingBack) {
    // The steps are chosen for what is in force there: a marked guide, a marked target with
    // dragging allowed, the wait for the goal, and points midway through two connection trainings.
    const std::pair<const char*, const char*> cases[] = {
        {"1", "Training1Step02"}, {"1", "Training1Step40"}, {"1", "Training1Step54"},
        {"2", "Training2Step15"}, {"4", "Training4Step12"},
    };
    for (const auto& [option, at] : cases) {
        SCOPED_TRACE(at);
        startTraining(option);
        add("TESTUNIT", "ends", NiPoint3::ZERO, {"RopeSource", "BeltSink", "ElectricSink"});
        autoPlayMode = true;
        ASSERT_TRUE(reach(at));
        autoPlayMode = false;
        reload("gf_next");
        EXPECT_STREQ(trainingState(), "TrainingIdleState");
        EXPECT_EQ(getTrainingNumber(), 0);
        // The table may name elements without a button, and those are skipped; clickable() alone
        // would report them as closed.
        for (const ButtonCommand& row : buttonCommandTable)
            EXPECT_TRUE(!KxUIManager::GetButton(row.element) || clickable(row.element)) << row.element;
        EXPECT_TRUE(pickAnyActor);
        EXPECT_TRUE(trainingPickableTypes.empty());
        EXPECT_TRUE(edgeScrollAllowed);
        EXPECT_TRUE(lockAllowed);
        EXPECT_EQ(trainingMarkedActor(0), nullptr);
        EXPECT_EQ(trainingBlinkLight(), nullptr);
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------- the aids

TEST_F(Training, ABlinkingLightIsLitForHalfASecondOfEveryPeriod) {
    struct Case {
        const char* light;
        float at;  // seconds after the phase start
        int menu, goStop;
    };
    // A period is 0.8 seconds with the first 0.5 lit. So 0.85 is 0.05 into the second period and
    // lit, 1.7 is 0.1 into the third and lit, and 2.2 is 0.6 into the third and dark. A -1 means
    // that the other light must stay untouched.
    const Case cases[] = {
        {"Menu", 0.0f, 2, -1}, {"Menu", 0.45f, 2, -1}, {"Menu", 0.55f, 0, -1}, {"Menu", 0.85f, 2, -1},
        // The panel's Go/Stop light: 0 its first look, 1 dark, 2 its second look.
        {"Go", 0.1f, -1, 0},   {"Go", 0.6f, -1, 1},    {"Go", 1.7f, -1, 0},
        {"Stop", 0.2f, -1, 2}, {"Stop", 0.75f, -1, 1}, {"Stop", 2.2f, -1, 1},
    };
    open("1");
    KxDirector* d = KxDirector::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.light << " at " << c.at);
        // Planting -1, a value the blink does not write in these cases, makes an untouched light
        // recognisable afterwards.
        controlPanel->setMenuLight(-1);
        controlPanel->setGoStopLight(-1);
        // The clock is set before the blink is switched on, because the phase is counted from the
        // time of that call.
        d->clock = 10.0f;
        setButtonBlink("NextCam", true);  // the phase starts now
        setPanelLightBlink(c.light, true);
        EXPECT_EQ(controlPanel->menuLight(), -1) << "nothing changes before the poll";
        d->clock = 10.0f + c.at;
        blinkUpdate();
        EXPECT_EQ(controlPanel->menuLight(), c.menu);
        EXPECT_EQ(controlPanel->goStopLight(), c.goStop);
        // What the player sees: a Go or Stop light in its lit part shows a look of the
        // Go/Stop button (piece 8 or 9), and none while dark.
        if (c.light[0] != 'M' && controlPanel->isShown()) {
            const bool lit = std::fmod(c.at, 0.8f) < 0.5f;
            EXPECT_EQ(controlPanel->piece(8)->IsShown() || controlPanel->piece(9)->IsShown(), lit);
        }
        // Both aids are let go, so the next row starts a new phase and has no light left from this
        // one.
        setButtonBlink(nullptr, false);
        setPanelLightBlink(nullptr, false);
    }
}

TEST_F(Training, ALightSwitchedOffRestsOnItsPiece) {
    struct Case {
        const char* light;
        int menu, goStop;
    };
    // Switched off, the Menu light rests on 1, Go on 2 and Stop on 0. The change comes with the
    // call itself, without a poll. A name the panel does not know touches neither light, yet it is
    // still forgotten as the blinking one.
    const Case cases[] = {{"Menu", 1, -1}, {"Go", -1, 2}, {"Stop", -1, 0}, {"Other", -1, -1}};
    open("1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.light);
        controlPanel->setMenuLight(-1);
        controlPanel->setGoStopLight(-1);
        setPanelLightBlink(c.light, true);
        setPanelLightBlink(c.light, false);
        EXPECT_EQ(trainingBlinkLight(), nullptr);
        EXPECT_EQ(controlPanel->menuLight(), c.menu);
        EXPECT_EQ(controlPanel->goStopLight(), c.goStop);
    }
}

TEST_F(Training, APulseFollowsThePhaseAndASecondButtonRestoresTheFirst) {
    open("1");
    KxDirector* d = KxDirector::instance();
    KxUIButton* next = KxUIManager::GetButton("NextCam");
    KxUIButton* prev = KxUIManager::GetButton("PrevCam");
    d->clock = 5.0f;
    setButtonBlink("NextCam", true);
    EXPECT_EQ(trainingBlinkButton(), next);
    d->clock = 5.4f;  // half a period: transparent
    blinkUpdate();
    EXPECT_NEAR(next->GetAlpha(), 0.0f, 1e-4f);
    d->clock = 5.6f;
    blinkUpdate();
    EXPECT_NEAR(next->GetAlpha(), 0.5f, 1e-4f);
    setButtonBlink("PrevCam", true);
    // Only 0.2 seconds after the second button took over, a quarter of the 0.8-second period, so
    // its alpha is a half. Counted from the first start at 5.0 it would be a full period, with the
    // alpha back where it began.
    d->clock = 5.8f;
    blinkUpdate();
    EXPECT_FLOAT_EQ(next->GetAlpha(), 1.0f) << "the first is whole again, not left faded";
    EXPECT_NEAR(prev->GetAlpha(), 0.5f, 1e-4f) << "the phase started again at 5.6";
    setButtonBlink("NextCam", false);
    EXPECT_FLOAT_EQ(prev->GetAlpha(), 1.0f) << "off lets go of the pulsing button, whatever the name";
    EXPECT_EQ(trainingBlinkButton(), nullptr);
    // An unknown name leaves nothing pulsing, and the update after it must cope with having no
    // button.
    setButtonBlink("NoSuchButton", true);
    EXPECT_EQ(trainingBlinkButton(), nullptr);
    blinkUpdate();
}

TEST_F(Training, TwoActorsWearTheGhostLookAtOnce) {
    open("1");
    KxActor* a = add("TESTUNIT", "a");
    KxActor* b = add("TESTUNIT", "b");
    KxActor* c = add("TESTUNIT", "c");
    UnitHint* marker = trainingMarkerObject();
    ASSERT_TRUE(marker);
    markActor(a, true);
    markActor(a, true);  // an actor already marked takes the second slot
    EXPECT_EQ(trainingMarkedActor(0), a);
    EXPECT_EQ(trainingMarkedActor(1), a);
    markActor(b, true);
    EXPECT_EQ(b->GetProperty(NiProperty::MATERIAL), nullptr) << "no third slot";
    // Frees just the first slot that holds the actor; its second mark remains. The freed slot 0 is
    // then the one that c receives.
    markActor(a, false);
    EXPECT_EQ(trainingMarkedActor(0), nullptr);
    EXPECT_EQ(trainingMarkedActor(1), a);
    markActor(c, true);
    EXPECT_EQ(trainingMarkedActor(0), c);
    // Marked actors share the marker's own material and alpha property, not copies. That is why
    // one change of alpha in blinkUpdate shows on all of them.
    EXPECT_EQ(c->GetProperty(NiProperty::MATERIAL), marker->ghostMaterial.get());
    EXPECT_EQ(c->GetProperty(NiProperty::ALPHA), marker->ghostAlpha.get());
    markActor(b, false);  // not marked: nothing
    EXPECT_EQ(trainingMarkedActor(0), c);
    markActor(nullptr, true);
    // At 0.4 seconds, half the period, the ghost look is fully transparent, the same point at
    // which a pulsing button vanishes.
    KxDirector::instance()->clock = 0.4f;
    blinkUpdate();
    EXPECT_NEAR(marker->ghostMaterial->alpha, 0.0f, 1e-4f) << "one alpha for every marked actor";
    markActor(c, false);
    EXPECT_EQ(c->GetProperty(NiProperty::MATERIAL), nullptr);
    markActor(b, true);
    // A space load forgets the marks without touching the actors.
    initTrainingForSpace();
    EXPECT_EQ(trainingMarkedActor(0), nullptr);
    EXPECT_EQ(trainingMarkedActor(1), nullptr);
    // Forgetting empties the slots but does not strip the property, so b still wears the ghost
    // material. To take the look off an actor, it has to be unmarked before the marks are
    // forgotten.
    EXPECT_EQ(b->GetProperty(NiProperty::MATERIAL), marker->ghostMaterial.get());
    EXPECT_EQ(trainingMarkerObject(), marker) << "made once";
}

TEST_F(Training, PickableTypesAndClickableButtons) {
    open("1");
    struct Case {
        const char* type;
        bool on;
        std::set<std::string> types;
        bool any;
    };
    pickAnyActor = true;
    trainingPickableTypes.clear();
    // Each row works on what the previous one left, so the order matters. A named type is added or
    // removed and leaves pickAnyActor alone; an empty type clears the set and sets pickAnyActor to
    // the given value.
    const Case cases[] = {
        {"W7179", true, {"W7179"}, true}, {"R4401", true, {"R4401", "W7179"}, true},
        {"W7179", false, {"R4401"}, true}, {"", false, {}, false},
        {"R4401", true, {"R4401"}, false}, {"", true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type '" << c.type << "' " << c.on);
        setTypePickable(c.type, c.on);
        EXPECT_EQ(trainingPickableTypes, c.types);
        EXPECT_EQ(pickAnyActor, c.any);
    }
    // A null name addresses every button of the command table, and a name just that one, so
    // opening Info leaves Hint closed. An unknown name must pass without effect.
    setButtonsClickable(nullptr, false);
    for (const ButtonCommand& row : buttonCommandTable)
        EXPECT_FALSE(clickable(row.element)) << row.element;
    setButtonsClickable("Info", true);
    EXPECT_TRUE(clickable("Info"));
    EXPECT_FALSE(clickable("Hint"));
    setButtonsClickable("NoSuchButton", true);
    setButtonsClickable(nullptr, true);
    EXPECT_TRUE(clickable("Hint"));
}

}  // namespace
