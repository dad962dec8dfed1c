// The puzzle editor on the game-flow actor of a host game: its developer keys and the typed
// access code, the file dialogs (Save As round trip through the level folder, the message
// box), the render switches and the intro movie, the debug window and the play help's
// diagnostic lines.
#include <ctime>

#include "GameFlowScene.h"
#include "bundlestore/KxCycleCounter.h"
#include "flow/Music.h"
#include "interface/DebugWindow.h"
#include "interface/EditorKeys.h"
#include "interface/PlayHelp.h"
#include "interface/RenderModes.h"
#include "training/Training.h"
#include "ni/NiGeometry.h"
#include "ni/NiRenderer.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSound.h"
#include "stagecore/KxVisualParams.h"
#include "win32/Windows.h"

using namespace gameflow_test_support;

namespace {

// These are the key codes KxKeyboard takes. Letters and digits use the code of their uppercase
// character, so tests pass 'E' or '1' directly; a lowercase 'a' (97) is a different code that the
// Save As line ignores.
constexpr int kShift = 16, kControl = 17, kGrave = 192, kEnter = 13, kEscape = 27, kBackspace = 8, kUp = 38;
// The function keys run without a gap, each being 111 plus its number: F2 is 113 and F12 is 123.
constexpr int kF2 = 113, kF3 = 114, kF4 = 115, kF5 = 116, kF6 = 117, kF7 = 118, kF9 = 120, kF10 = 121, kF11 = 122,
              kF12 = 123;
// Must hold at least six characters, since the access code test copies kCode up to kCode + 6, and
// they must be uppercase letters or digits because type() sends them unchanged as key codes.
constexpr const char* kCode = "KX7EDT";  // the access code of data/config/ConfigState.txt

// The workshop: a floor, two crew members (first and last of the camera's crew order) and a
// box; everyone listens.
const char* kWorkshop =
    "space MainSpace\n"
    "actor TESTENV floor -\nend\n"
    "actor R4416 crew6 listener\n  at 50 0 0\nend\n"
    "actor R4411 crew1 listener\n  at -50 0 0\nend\n"
    "actor TESTUNIT box listener\n  at 0 0 0\n  attr Description s crate\nend\n";

// Fixture for tests of a running host game. SetUp only provides the workshop level; a test starts
// the game with startIn(), or sets more configuration first and calls start() itself. The key
// helpers drain the event queue before they return, so what a key does directly can be checked at
// once, while work left to the poll needs a step() first.
class Editor : public GameFlowScene {
protected:
    // No game is started here, so a test can still change ConfigState, which has to be in place
    // before start().
    void SetUp() override {
        GameFlowScene::SetUp();
        level("gf_workshop", kWorkshop);
    }
    // The renderer, the Windows settings and the platform are global and would carry over into the
    // next test, so they are put back here. The base fixture goes last, mirroring SetUp.
    void TearDown() override {
        KxVisualParams::Reset();
        kxwin32::Reset();
        SetPlatform(kPlatformDesktop);
        GameFlowScene::TearDown();
    }
    // A game with the editor allowed (or not), in play in the workshop.
    void startIn(bool editor) {
        // Has to be set before start(): a game started with false has no debug window, and its
        // tools come into being when the access code is typed.
        KxInfo::Set(ConfigState, "PuzzleEditor", editor);
        start();
        loadFirst("gf_workshop");
        ASSERT_STREQ(flowState(), "PlayIdleState");
    }
    // Key down then up, each drained; held modifiers stay as they are.
    void press(int key) {
        // The queue is drained between down and up, so whatever the key down triggers has happened
        // before the release is queued. A test that needs several presses in one update must
        // bypass this helper and call KxKeyboard itself.
        KxKeyboard::Press(key);
        KxEventManager::Drain();
        KxKeyboard::Release(key);
        KxEventManager::Drain();
    }
    // Leaves the key down, so that keys pressed afterwards see it as a modifier. Pair it with
    // release(), or later presses in the test still count as chords.
    void hold(int key) {
        KxKeyboard::Press(key);
        KxEventManager::Drain();
    }
    void release(int key) {
        KxKeyboard::Release(key);
        KxEventManager::Drain();
    }
    // For {kShift, kControl} and F9 the order is Shift down, Control down, F9 down, F9 up, Shift
    // up, Control up. The modifiers are real key presses with effects of their own: Control, for
    // instance, turns the camera when a unit is selected.
    void pressWith(const std::vector<int>& modifiers, int key) {
        for (int m : modifiers) hold(m);
        press(key);
        for (int m : modifiers) release(m);
    }
    // The cast keeps a character above 127 from becoming a negative key code where char is signed.
    // Text must be uppercase to reach the letter keys.
    void type(const std::string& keys) {
        for (char c : keys) press(static_cast<unsigned char>(c));
    }
    // Replaces the selection instead of adding to it, so exactly the named unit is selected
    // afterwards. To build a group, call selectionManager->select() again after this.
    void select(const char* name) {
        selectionManager->clear();
        selectionManager->select(actor(name));
    }
    // The command codes the game-flow actor was sent, in order.
    static std::vector<int> commandsSent(const Lines& trace) {
        // The prefix "send flow @" is 11 characters long, so substr(11) begins at the code: "send
        // flow @50013" gives 50013. rfind with position 0 matches at the start of the line only,
        // which leaves out lines that name a sender first.
        std::vector<int> out;
        for (const std::string& l : trace)
            if (l.rfind("send flow @", 0) == 0) out.push_back(std::stoi(l.substr(11)));
        return out;
    }
    static bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }
    // Back in play: the active state lies inside PlayState (idle, or the lock machine of a
    // selected unit).
    bool inPlay() {
        // Walks from the innermost active state up through its parents until it meets PlayState.
        // Comparing flowState() with "PlayIdleState" would fail when a unit is selected, because a
        // lock state is active then. With no active state the loop doesn't run and the answer is
        // false.
        KxBehavior* b = behaviour();
        for (KxParent* n = b->GetActiveState(b->GetMachine(2)); n; n = n->getParent())
            if (std::strcmp(n->getName(), "PlayState") == 0) return true;
        return false;
    }
};

// ---------------------------------------------------------------- the access code

TEST_F(Editor, TheTypedAccessCodeTogglesTheEditorOnlyWhenItsFirstSixCharactersMatch) {
    struct Case {
        const char* name;
        std::vector<int> keys;  // after the grave-accent key
        bool toggles;
    };
    // Copies the six characters and leaves out the terminating zero, which would otherwise be
    // pressed as a key.
    const std::vector<int> code(kCode, kCode + 6);
    // Takes the vector by value, so code itself stays unchanged and can be reused by the following
    // cases.
    auto plus = [](std::vector<int> v, std::initializer_list<int> more) {
        v.insert(v.end(), more);
        return v;
    };
    // Only the first six characters count, so the extra 'Q' does no harm. In the grave accent case
    // the two 'Q's must be thrown away by the second accent: if they stayed, the first six would
    // read "QQKX7E" and not match.
    const Case cases[] = {
        {"the code and Enter", plus(code, {kEnter}), true},
        {"the code, a seventh character and Enter", plus(code, {'Q', kEnter}), true},
        {"five characters and Enter", {'K', 'X', '7', 'E', 'D', kEnter}, false},
        {"a wrong first character", {'Q', 'X', '7', 'E', 'D', 'T', kEnter}, false},
        {"a grave accent starts the code again", plus(plus({'Q', 'Q'}, {kGrave}), {'K', 'X', '7', 'E', 'D', 'T', kEnter}), true},
        {"the code and Escape (last: Escape in play opens the exit question)", plus(code, {kEscape}), false},
    };
    startIn(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one game, so each is judged against the state the previous one left.
        // Starting from off, the first case switches the editor on, the second off, the next two
        // change nothing, the fifth switches it on and the last leaves it on.
        const bool before = puzzleEditorEnabled;
        press(kGrave);
        EXPECT_TRUE(accessCodeTyping);
        for (int k : c.keys) press(k);
        EXPECT_FALSE(accessCodeTyping) << "Enter and Escape both end the typing";
        EXPECT_EQ(puzzleEditorEnabled, c.toggles ? !before : before);
    }
}

// One Shift and twenty E's make 21 characters, of which the Shift and fifteen E's are kept. The
// editor is on from the start, so E would have an effect if it were not being typed; the last
// press proves that it does.
TEST_F(Editor, TypingTheCodeKeepsSixteenCharactersCountsModifiersAndActsOnNothingElse) {
    startIn(true);
    const bool overlapBefore = overlapCheck;
    press(kGrave);
    hold(kShift);
    release(kShift);
    type("EEEEEEEEEEEEEEEEEEEE");  // E would switch the overlap check
    EXPECT_EQ(typedCode.size(), 16u) << "the 17th character and later are dropped";
    EXPECT_EQ(typedCode[0], char(kShift)) << "a modifier is typed too";
    EXPECT_EQ(overlapCheck, overlapBefore);
    press(kEnter);  // no match
    EXPECT_FALSE(accessCodeTyping);
    EXPECT_TRUE(puzzleEditorEnabled);
    press('E');
    EXPECT_NE(overlapCheck, overlapBefore) << "after the typing the keys act again";
}

TEST_F(Editor, SwitchingTheEditorOffClearsItsModeAndOnAgainKeepsItsTools) {
    startIn(true);
    ASSERT_TRUE(debugWindow);
    // The addresses are remembered to show that switching off merely hides the tools. A rebuilt
    // window or tool box would pass the null checks but fail the comparison at the end.
    DebugWindow* window = debugWindow;
    ToolBox* box = toolBox;
    // Mode, tool box and window are all switched on by hand first, so that switching the editor
    // off has something to clear in each of them.
    editorMode = true;
    toolBoxShown = true;
    debugWindow->setVisible(true, true);
    auto typeCode = [&] {
        press(kGrave);
        type(kCode);
        press(kEnter);
    };
    typeCode();
    EXPECT_FALSE(puzzleEditorEnabled);
    EXPECT_FALSE(editorMode);
    EXPECT_FALSE(toolBoxShown);
    EXPECT_FALSE(debugWindow->isVisible());
    EXPECT_TRUE(panelButtonsShown) << "the panel shows the game's buttons";
    typeCode();
    EXPECT_TRUE(puzzleEditorEnabled);
    EXPECT_EQ(debugWindow, window);
    EXPECT_EQ(toolBox, box);
}

TEST_F(Editor, TheEditorMadeByTheCodeGetsItsToolsWhenTheGameStartedWithout) {
    startIn(false);
    // A running game can therefore have a null debugWindow, as long as the editor has not been
    // enabled. Code that uses the window has to allow for that.
    EXPECT_FALSE(debugWindow);
    press(kGrave);
    type(kCode);
    press(kEnter);
    EXPECT_TRUE(puzzleEditorEnabled);
    EXPECT_TRUE(debugWindow);
    EXPECT_TRUE(toolBox);
}

// ---------------------------------------------------------------- the gates

TEST_F(Editor, AnOpenDialogSilencesEveryKeyTheGraveAccentIncluded) {
    startIn(true);
    // Only the flag is set and no dialog state is entered, so it must be the key handling's own
    // check that stops the keys. Because the grave accent is swallowed too, the following E is
    // tested as an ordinary key and not as a typed character.
    modalDialogOpen = true;
    const bool overlapBefore = overlapCheck;
    press(kGrave);
    press('E');
    EXPECT_FALSE(accessCodeTyping);
    EXPECT_EQ(overlapCheck, overlapBefore);
    modalDialogOpen = false;
}

TEST_F(Editor, DuringATrainingOnlyTheAccessCodeIsTyped) {
    // Reuses the workshop and adds the option that makes it a training, so the units are the same
    // as in the other tests and only the training gate differs.
    level("gf_training", std::string(kWorkshop) + "option Training 1\n");
    KxInfo::Set(ConfigState, "PuzzleEditor", false);
    start();
    loadFirst("gf_training");
    ASSERT_TRUE(isTrainingActive());
    TraceText trace({.guards = false});
    // A value that the R binding would change: outside a training R sets the step to 90 and sends
    // 50013. An unchanged 15 therefore shows that the key was ignored.
    rotateStep = 15.0f;
    press('R');
    press(boundKey(KEY_TAB));
    EXPECT_EQ(rotateStep, 15.0f);
    EXPECT_FALSE(contains(commandsSent(trace.Take()), 50013));
    press(kGrave);
    type(kCode);
    press(kEnter);
    EXPECT_TRUE(puzzleEditorEnabled);
}

// E and V are ignored without the editor, while R still acts. R and the editor's F key send the
// same command 50013 and differ in the rotateStep they set: 90 for R, 15 for F.
TEST_F(Editor, KeysNeedTheEditorExceptTheRSpaceAndTabBindings) {
    startIn(false);
    TraceText trace({.guards = false});
    const bool overlapBefore = overlapCheck;
    press('E');
    press('V');
    EXPECT_EQ(overlapCheck, overlapBefore);
    EXPECT_FALSE(contains(commandsSent(trace.Take()), 50093));
    rotateStep = 15.0f;
    press('R');
    EXPECT_EQ(rotateStep, 90.0f);
    EXPECT_TRUE(contains(commandsSent(trace.Take()), 50013));
}

TEST_F(Editor, ABindingOnAFixedKeyLosesToTheEntryBeforeIt) {
    startIn(true);
    // Puts the R binding on C, which is already the station key, so two entries match one press.
    // The first match wins and ends the search, which makes the order of the key table part of the
    // behaviour: a station is added and rotateStep doesn't become 90.
    keyBindingTable[KEY_R] = 'C';
    const int stations = KxDirector::instance()->GetNumCameraBases();
    rotateStep = 15.0f;
    press('C');
    EXPECT_EQ(KxDirector::instance()->GetNumCameraBases(), stations + 1) << "C captured a station";
    EXPECT_EQ(rotateStep, 15.0f) << "the R binding did not act";
}

// ---------------------------------------------------------------- the key table

TEST_F(Editor, CommandKeysSendTheirCommands) {
    struct Case {
        std::vector<int> modifiers;
        int key;
        int command;
    };
    const Case cases[] = {
        {{}, 'F', 50013},     {{}, 'G', 50055},      {{}, 'V', 50093},      {{}, 'P', 90},
        {{kShift}, 'P', 91},  {{}, kF5, 50000},      {{}, kF7, 50054},
    };
    startIn(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new trace for each case keeps a command sent by one key from being credited to the
        // next. The check asks only that the expected command is among those sent, not that it is
        // the only one.
        TraceText trace({.guards = false});
        pressWith(c.modifiers, c.key);
        EXPECT_TRUE(contains(commandsSent(trace.Take()), c.command));
    }
    // F is the first case, so this also shows that none of the later keys touched the step.
    EXPECT_EQ(rotateStep, 15.0f) << "F makes the rotation fine";
}

// During a run the P key sends one goal, even for presses queued in one update; Stop and Go
// arm it again. (In the editor's mode the game takes no goal, so the run goes on.)
TEST_F(Editor, TheGoalKeySendsOneGoalPerRun) {
    startIn(true);
    editorMode = true;
    // Queues all presses before a single drain, so they are handled in the same update. With
    // press() each would be drained by itself, and the test could not show that a second goal
    // already waiting in the queue is held back.
    auto goalsAfter = [&](int presses) {
        TraceText trace({.guards = false});
        for (int i = 0; i < presses; ++i) {
            KxKeyboard::Press('P');
            KxKeyboard::Release('P');
        }
        KxEventManager::Drain();
        const std::vector<int> sent = commandsSent(trace.Take());
        return std::count(sent.begin(), sent.end(), 90);
    };
    EXPECT_EQ(goalsAfter(2), 2) << "outside a run every press sends";
    press(kF5);
    ASSERT_TRUE(puzzleRunning);
    EXPECT_EQ(goalsAfter(2), 1);
    EXPECT_EQ(goalsAfter(1), 0);
    // F5 switches the run off and then on again, which arms the goal key once more: after one goal
    // from two presses and none from the next, three new presses again send exactly one.
    press(kF5);
    press(kF5);
    ASSERT_TRUE(puzzleRunning);
    EXPECT_EQ(goalsAfter(3), 1);
    editorMode = false;
}

TEST_F(Editor, GainKeysDoubleHalveAndBringASilentChannelBack) {
    struct Case {
        std::vector<int> modifiers;
        float from, to;
    };
    // A press doubles the gain and caps it at 1, so 0.7 gives 1.4 and ends at 1.0. Silence is a
    // special case, since doubling 0 would stay at 0: it jumps to 0.1. With Shift the gain is
    // halved. N and M follow the same rule for their own channel.
    const Case cases[] = {
        {{}, 0.0f, 0.1f}, {{}, 0.1f, 0.2f}, {{}, 0.4f, 0.8f}, {{}, 0.8f, 1.0f},
        {{}, 0.7f, 1.0f}, {{kShift}, 0.1f, 0.05f},
    };
    startIn(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Sound_SetMasterGain(c.from);
        pressWith(c.modifiers, 'N');
        EXPECT_FLOAT_EQ(Sound_GetMasterGain(), c.to);
        setMusicGain(c.from);
        pressWith(c.modifiers, 'M');
        EXPECT_FLOAT_EQ(getMusicGain(), c.to);
    }
}

TEST_F(Editor, BrightnessKeysStepAllChannelsWithinPlusMinusOne) {
    struct Case {
        std::vector<int> modifiers;
        float from, to;
    };
    // Each press moves by 0.1 and is clamped: 0.95 would reach 1.05 and stops at 1.0, and -0.95
    // stops at -1.0.
    const Case cases[] = {
        {{kShift}, 0.2f, 0.3f},
        {{kShift}, 0.95f, 1.0f},
        {{kShift, kControl}, -0.95f, -1.0f},
        {{kShift, kControl}, 0.0f, -0.1f},
    };
    startIn(true);
    // The brightness lives in the renderer, so the test supplies one; KxVisualParams::Reset() in
    // TearDown drops it again.
    KxVisualParams::sm_spRenderer = new NiRenderer("test");
    NiRenderer* r = KxVisualParams::sm_spRenderer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // Only channel 0 is set, yet all three are checked: the new value is computed from channel
        // 0 and written to the others. In the second case channels 1 and 2 still hold 0.3 from the
        // first, and must read 1.0 all the same.
        r->SetBrightness(0, c.from);
        pressWith(c.modifiers, kF5);
        for (int channel = 0; channel < 3; ++channel) EXPECT_FLOAT_EQ(r->GetBrightness(channel), c.to);
    }
    // The darkening chord contains Control + F5, so this makes sure that adding Shift keeps the
    // movie from starting.
    EXPECT_TRUE(r->moviesPlayed.empty());
    pressWith({kControl}, kF5);
    EXPECT_EQ(r->moviesPlayed.size(), 1u) << "Control + F5 plays the intro movie";
}

TEST_F(Editor, ShiftF7StepsThroughEveryEngineModeAndWraps) {
    startIn(true);
    const int modes = KxVisualParams::GetNumVidModes();
    // Starts at the last mode but one, so two presses cover both the step and the wrap. With four
    // modes the sequence is 2, 3, 0.
    KxVisualParams::SetVidMode(modes - 2);
    pressWith({kShift}, kF7);
    EXPECT_EQ(KxVisualParams::sm_CurrentVidMode, modes - 1);
    pressWith({kShift}, kF7);
    EXPECT_EQ(KxVisualParams::sm_CurrentVidMode, 0);
}

TEST_F(Editor, ControlTurnsTheCameraToTheSelectedUnit) {
    startIn(true);
    TraceText trace({.guards = false});
    // Control acts as a key of its own here, not just as a modifier. Without a selected unit it
    // must not send the camera anywhere.
    press(kControl);
    EXPECT_EQ(std::count_if(trace.Lines().begin(), trace.Lines().end(),
                            [](const std::string& l) { return l.find("director lookat") != std::string::npos; }),
              0)
        << "nothing selected";
    select("box");
    // The box stands at the origin, so the camera is moved away from it to give the look a real
    // direction.
    KxDirector::instance()->cameraPosition = NiPoint3(0, -300, 100);
    hold(kControl);
    release(kControl);
    const Lines lines = trace.Take();
    const auto look = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("director lookat") != std::string::npos; });
    ASSERT_NE(look, lines.end());
    // The space before the number makes it match a whole argument, not the tail of a longer one
    // such as 10.125.
    EXPECT_NE(look->find(" 0.125"), std::string::npos) << *look;
}

TEST_F(Editor, StationCaptureAndRemoval) {
    startIn(true);
    KxDirector* d = KxDirector::instance();
    // Stations the level may bring are removed first, so the counts and indexes below start from
    // zero.
    d->cameraBases.clear();
    currentCameraBase = 0;
    press('C');
    ASSERT_EQ(d->GetNumCameraBases(), 1);
    // The index moves to the new station, but the first one leaves it at 0. Removing steps it back
    // and never below 0, so an index of 0 does not mean that a station exists: the list may be
    // empty.
    EXPECT_EQ(currentCameraBase, 0);
    press('C');
    EXPECT_EQ(currentCameraBase, 1);
    pressWith({kShift}, 'C');
    EXPECT_EQ(d->GetNumCameraBases(), 1) << "the station just made goes";
    EXPECT_EQ(currentCameraBase, 0);
    pressWith({kShift}, 'C');
    EXPECT_EQ(d->GetNumCameraBases(), 0);
    EXPECT_EQ(currentCameraBase, 0);
    pressWith({kShift}, 'C');
    EXPECT_EQ(d->GetNumCameraBases(), 0) << "nothing left to remove";
}

TEST_F(Editor, TabDuringARunHandsTheCameraAlongTheCrewAndBackToTheFixedView) {
    startIn(false);
    // The run and the smart camera are only flagged, not started by command, because F5 needs the
    // editor and this test runs without it.
    puzzleRunning = true;
    smartCamOn = true;
    KxIcam::ChangeManeuver(KxIcam::FIXED_PAN);
    // With the fixed view and no remembered type, the cycle begins at its start. Two crew members
    // and the fixed view make three stops, so the fourth press is back at the first, R4416.
    iCamActorType.clear();
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        press(boundKey(KEY_TAB));
        seen.push_back(KxIcam::maneuver == KxIcam::FIXED_PAN ? "fixed" : iCamActorType);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"R4416", "R4411", "fixed", "R4416"}));
    puzzleRunning = false;
}

TEST_F(Editor, DeleteTakesTheSelectedUnitOutOnTheNextPoll) {
    startIn(true);
    editorMode = true;
    select("box");
    press(46);
    // The unit leaves the selection as soon as the key is handled, but stays in the space until
    // the poll. The selection must let go first, or it would hold a unit that the poll takes out.
    EXPECT_FALSE(selectionManager->holds(actor("box")));
    step();
    EXPECT_EQ(actor("box"), nullptr);
}

// Two presses are tried, each with one condition unmet: first without the editor mode, then during
// a run. The run flag is cleared before step(), so a deletion that had merely been postponed would
// still remove the box and fail the test.
TEST_F(Editor, DeleteWaitsForTheEditorModeAndAStoppedRun) {
    startIn(true);
    select("box");
    editorMode = false;
    press(46);
    editorMode = true;
    puzzleRunning = true;
    press(46);
    puzzleRunning = false;
    step();
    EXPECT_NE(actor("box"), nullptr);
}

TEST_F(Editor, FileKeysStopARunFirstThenAskForTheirDialog) {
    startIn(true);
    puzzleRunning = true;
    keepPosesOnStop = false;
    // Called directly because press() would drain the queue at once. This way the state between
    // handling the key and delivering its commands can be checked, and the trace opened afterwards
    // records the delivery.
    handleEditorKey(flow_, kF3);  // the commands wait in the queue, in order
    EXPECT_TRUE(keepPosesOnStop) << "the stop leaves the units where they are";
    EXPECT_EQ(editorFileKey, kF3);
    TraceText trace({.guards = false});
    KxEventManager::Drain();
    const Lines lines = trace.Take();
    const auto stop = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("@50000") != std::string::npos; });
    const auto file = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("@50056") != std::string::npos; });
    ASSERT_NE(stop, lines.end());
    ASSERT_NE(file, lines.end());
    // Both iterators point into the same vector, so the smaller one is the earlier line: the stop
    // has to arrive before the command that opens the dialog.
    EXPECT_LT(stop, file);
    keepPosesOnStop = false;
}

// Two digits form a skill number that counts from 1, so "12" runs skills[11] and "03" runs
// skills[2]. The first digit waits in pendingSkillDigit for the second. A new number ends the
// earlier tests unless the equals key came before it, and "00" ends them all and gives the actor
// its behaviours back.
TEST_F(Editor, SkillNumbersRunTheSelectedActorsSkillAndEndTheEarlierTests) {
    startIn(true);
    KxActor* crew = actor("crew1");
    select("crew1");
    auto addedNames = [&] {
        std::vector<std::string> out;
        for (const auto& a : snapshotOf(crew)->addedActivities) out.emplace_back(a->GetName());
        return out;
    };
    // GetNextSkill() advances the iterator it is given and returns null after the last skill. The
    // order found here is the order the typed numbers refer to.
    int it = 0;
    std::vector<std::string> skills;
    while (const KxSkillInfo* s = crew->GetNextSkill(it)) skills.push_back(s->name);
    // Fatal on purpose: skills[11] is read below and would lie outside a shorter list.
    ASSERT_GE(skills.size(), 12u);
    type("12");
    EXPECT_EQ(addedNames(), (std::vector<std::string>{skills[11]}));
    EXPECT_FALSE(crew->BehaviorsEnabled());
    type("03");
    EXPECT_EQ(addedNames(), (std::vector<std::string>{skills[2]})) << "skill 12 ended first";
    press(187);
    type("12");
    EXPECT_EQ(addedNames(), (std::vector<std::string>{skills[2], skills[11]})) << "the equals key kept skill 3";
    for (const auto& a : snapshotOf(crew)->addedActivities) EXPECT_TRUE(a->IsEnabled());
    type("00");
    EXPECT_TRUE(addedNames().empty());
    EXPECT_TRUE(crew->BehaviorsEnabled());
    type("9");
    // The digit alone runs nothing. Only the second 9 completes the number 99, which names no
    // skill here and is dropped.
    EXPECT_EQ(pendingSkillDigit, 9);
    type("9");  // beyond the last skill: nothing
    EXPECT_TRUE(addedNames().empty());
}

TEST_F(Editor, RenderSwitchKeys) {
    startIn(true);
    KxDirector* d = KxDirector::instance();
    // Gives the space a colour of its own, so the second F9 shows that the background is taken
    // back from the space and not from a fixed default.
    currentSpace->backgroundColor = NiColor(0.1f, 0.1f, 0.1f);
    ASSERT_TRUE(ditherProperty && wireframeProperty && specularProperty);
    press('D');
    EXPECT_FALSE(ditherProperty->on);
    press(kF9);
    EXPECT_TRUE(wireframeProperty->on);
    EXPECT_EQ(d->backgroundColor, NiColor(0.2f, 0.5f, 0.5f));
    press(kF9);
    EXPECT_FALSE(wireframeProperty->on);
    EXPECT_EQ(d->backgroundColor, NiColor(0.1f, 0.1f, 0.1f));
    pressWith({kShift, kControl}, kF9);
    // The specular mode works by attaching its property to the space and taking it off again,
    // whereas the dither and wireframe keys flip the switch inside their property.
    EXPECT_EQ(currentSpace->GetProperty(NiSpecularProperty::ms_iType), specularProperty.get());
    pressWith({kShift, kControl}, kF9);
    EXPECT_EQ(currentSpace->GetProperty(NiSpecularProperty::ms_iType), nullptr);
    EXPECT_FALSE(wireframeProperty->on) << "the chord is not the wireframe key";
    const bool developer = d->developerSwitch;
    press('L');
    EXPECT_NE(d->developerSwitch, developer);
}

TEST_F(Editor, LightingKeysOfF10AndF11) {
    startIn(true);
    KxSpace* s = currentSpace;
    struct Case {
        std::vector<int> modifiers;
        bool textures, lightmaps, shadows;  // after the key
    };
    // The chords act on the state the previous one left: Shift + Control flips the textures, Shift
    // the lightmaps, Control the shadows. After three chords all are off, and the last brings back
    // the textures alone, which shows that the switches are independent.
    const Case cases[] = {
        {{kShift, kControl}, false, true, true},
        {{kShift}, false, false, true},
        {{kControl}, false, false, false},
        {{kShift, kControl}, true, false, false},
    };
    for (const Case& c : cases) {
        pressWith(c.modifiers, kF10);
        EXPECT_EQ(s->GetEnvUseTextures(), c.textures);
        EXPECT_EQ(s->GetEnvUseLightmaps(), c.lightmaps);
        EXPECT_EQ(s->GetEnvUseShadows(), c.shadows);
    }
    // Neither: the selected actor's lights, else the environment's.
    select("box");
    const bool boxLight = actor("box")->GetLightSwitch();
    press(kF10);
    EXPECT_EQ(actor("box")->GetLightSwitch(), boxLight) << "a unit without lights keeps its switch";

    const bool lights[3] = {defaultLights[0]->GetSwitch(), defaultLights[1]->GetSwitch(), defaultLights[2]->GetSwitch()};
    press(kF11);
    for (int i = 0; i < 3; ++i) EXPECT_NE(defaultLights[i]->GetSwitch(), lights[i]);
    // Gives the space something to hide. Shift then culls the backdrop alone and Control the
    // scenery alone; afterwards both are set to null again, so that the last press meets a space
    // without a backdrop.
    s->backdrop = new NiNode();
    s->scenery = new NiNode();
    pressWith({kShift}, kF11);
    EXPECT_TRUE(s->backdrop->GetAppCulled());
    EXPECT_FALSE(s->scenery->GetAppCulled());
    pressWith({kControl}, kF11);
    EXPECT_TRUE(s->scenery->GetAppCulled());
    s->backdrop = nullptr;
    s->scenery = nullptr;
    pressWith({kShift}, kF11);  // no backdrop: nothing
}

TEST_F(Editor, F12ShowsTheDebugWindowFullOrShortAndSwitchesItsBars) {
    startIn(true);
    DebugWindow* w = debugWindow;
    ASSERT_TRUE(w);
    press(kF12);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->statisticsLine()->IsShown());
    press(kF12);
    EXPECT_FALSE(w->isVisible());
    pressWith({kShift}, kF12);
    EXPECT_TRUE(w->frameRateLine()->IsShown());
    EXPECT_FALSE(w->statisticsLine()->IsShown()) << "Shift shows the short window";
    // The window is still open in its short form from the press before. The chord must switch the
    // bars and leave that alone, although it contains Shift + F12, which would have closed the
    // window.
    pressWith({kShift, kControl}, kF12);
    EXPECT_TRUE(w->barsShown);
    EXPECT_TRUE(w->isVisible()) << "the bars' chord leaves the window as it is";
}

TEST_F(Editor, SpaceSwitchesTheToolBoxInEditorModeAndRunsGoOutsideTheEditor) {
    startIn(true);
    editorMode = true;
    toolBoxShown = false;
    // boundKey() looks the key up in the bindings, so the test doesn't depend on which key is
    // bound. Tool box and panel buttons take turns: each press shows one and hides the other.
    press(boundKey(KEY_SPACE));
    EXPECT_TRUE(toolBoxShown);
    EXPECT_FALSE(panelButtonsShown);
    press(boundKey(KEY_SPACE));
    EXPECT_FALSE(toolBoxShown);
    EXPECT_TRUE(panelButtonsShown);
}

// ---------------------------------------------------------------- screenshots

TEST_F(Editor, F6TakesTheFirstFreeNameAndThePollSavesTheFrame) {
    struct Case {
        std::vector<std::string> existing;
        std::string expected;
    };
    // The lowest free number is taken, not the one after the highest: with only 001 present the
    // next name is 000, and with 000 and 001 present it is 002.
    const Case cases[] = {
        {{}, "M1010 (000).bmp"},
        {{"M1010 (001).bmp"}, "M1010 (000).bmp"},
        {{"M1010 (000).bmp", "M1010 (001).bmp"}, "M1010 (002).bmp"},
    };
    startIn(true);
    const fs::path here = fs::current_path();
    fs::create_directories(dir_ / "shots");
    // Screenshot names are relative to the current folder, so the test moves into a scratch folder
    // and returns at the end. Otherwise pictures would land wherever the tests were started.
    fs::current_path(dir_ / "shots");
    currentSpaceName = "M1010";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        for (const std::string& f : c.existing) std::ofstream(f) << "x";
        press(kF6);
        EXPECT_EQ(pendingScreenshotName, c.expected);
        EXPECT_TRUE(showPanelAfterScreenshot);
        // The key merely reserves a name; the poll has the director save the frame and then clears
        // the name. An empty pendingScreenshotName therefore means that no picture is waiting.
        step();
        EXPECT_TRUE(pendingScreenshotName.empty());
        ASSERT_FALSE(KxDirector::instance()->savedBuffers.empty());
        EXPECT_EQ(KxDirector::instance()->savedBuffers.back(), c.expected);
        EXPECT_TRUE(fs::exists(c.expected)) << "the director writes the picture";
        // Clears the folder for the next case, whose expected number depends on exactly which
        // files exist.
        fs::remove(c.expected);
        for (const std::string& f : c.existing) fs::remove(f);
    }
    // The picture taken holds its name: the next one moves on.
    press(kF6);
    step();
    ASSERT_TRUE(fs::exists("M1010 (000).bmp"));
    press(kF6);
    EXPECT_EQ(pendingScreenshotName, "M1010 (001).bmp");
    step();
    EXPECT_TRUE(fs::exists("M1010 (001).bmp"));
    fs::remove("M1010 (000).bmp");
    fs::remove("M1010 (001).bmp");
    pressWith({kShift}, kF6);
    EXPECT_FALSE(showPanelAfterScreenshot) << "Shift keeps the panel in the picture";
    fs::current_path(here);
}

TEST_F(Editor, AScreenshotNameIsAPlainNameOrNone) {
    struct Case {
        std::string base, expected;
    };
    // A base with a slash, backslash or colon, or an empty one, yields an empty name instead of a
    // path, so that a picture cannot end up outside the current folder.
    const Case cases[] = {
        {"M1010", "M1010 (000).bmp"}, {"../up", ""}, {"a/b", ""}, {"a\\b", ""}, {"c:x", ""}, {"", ""},
    };
    const fs::path here = fs::current_path();
    fs::create_directories(dir_ / "shots");
    fs::current_path(dir_ / "shots");
    for (const Case& c : cases) EXPECT_EQ(nextScreenshotName(c.base), c.expected) << c.base;
    fs::current_path(here);
}

// ---------------------------------------------------------------- the file machine

class EditorFiles : public Editor {
protected:
    // F4 in play: the Save As dialog.
    void openSaveAs() {
        // Returns nothing because the ASSERT macros can only be used in a void function. Needs a
        // game in play with the editor on, since F4 is an editor key.
        press(kF4);
        ASSERT_STREQ(flowState(), "SaveAsState");
    }
    std::string line() { return record().saveAsText ? record().saveAsText->GetText() : "<none>"; }
    bool levelExists(const std::string& name) { return fs::exists(dir_ / "levels" / (name + ".lvl")); }
};

TEST_F(EditorFiles, SaveAsSavesTheTypedNameAsksBeforeOverwritingAndLoadsBack) {
    startIn(true);
    openSaveAs();
    EXPECT_TRUE(modalDialogOpen);
    EXPECT_FALSE(KxKeyboard::AutoRepeatIgnored()) << "held keys repeat while typing";
    ASSERT_TRUE(record().saveAsFrame);
    EXPECT_TRUE(record().saveAsFrame->IsShown());
    EXPECT_EQ(line(), "[push][color 1 1 0]Save As: [pop]");
    type("LEVEL 2");
    EXPECT_EQ(line(), "[push][color 1 1 0]Save As: [pop]LEVEL 2");
    // Three backspaces take "LEVEL 2" to "LEVE". The current space takes that name after the save,
    // which is why the Up key can fetch it the next time.
    for (int i = 0; i < 3; ++i) press(kBackspace);
    press(kEnter);
    EXPECT_TRUE(levelExists("LEVE"));
    EXPECT_EQ(line(), "[color 1 1 0]Save successful.");
    EXPECT_EQ(currentSpaceName, "LEVE");
    press('Q');  // any key closes
    EXPECT_TRUE(inPlay()) << flowState();
    EXPECT_FALSE(modalDialogOpen);
    EXPECT_TRUE(KxKeyboard::AutoRepeatIgnored());
    EXPECT_FALSE(record().saveAsText);
    EXPECT_FALSE(record().saveAsFrame);

    // The same name again: asked first; N aborts.
    openSaveAs();
    // Up fills the line with the current space's name, which spares typing it and is the way to
    // save a puzzle again under its own name.
    press(kUp);
    EXPECT_EQ(record().typedName, "LEVE");
    press(kEnter);
    EXPECT_EQ(line(), "[push][color 1 1 0]File exists. Overwrite? [pop]Y [push][color 1 1 0]/[pop] N");
    press('Q');
    EXPECT_STREQ(flowState(), "SaveAsState") << "only Y or N answer";
    press('N');
    EXPECT_EQ(line(), "[color 1 1 0]Save aborted.");
    press(kEnter);
    EXPECT_TRUE(inPlay()) << flowState();

    // Y overwrites, with the box moved meanwhile.
    actor("box")->SetTranslate(NiPoint3(30, 0, 0));
    openSaveAs();
    press(kUp);
    press(kEnter);
    press('Y');
    EXPECT_EQ(line(), "[color 1 1 0]Save successful.");
    press(kEscape);

    // The saved puzzle loads back with the box where it was saved.
    loadNext("LEVE");
    // Fatal, as is the next check, because the box's position is read through a pointer that is
    // null if the load failed.
    ASSERT_TRUE(inPlay()) << flowState();
    ASSERT_TRUE(actor("box"));
    // The first save wrote the box at x = 0 and the second was aborted, so 30 after the reload can
    // only come from the save that overwrote the file.
    EXPECT_FLOAT_EQ(actor("box")->GetTranslate().x, 30.0f);
    EXPECT_TRUE(actor("crew1"));
}

TEST_F(EditorFiles, TheSaveAsLineTakesSixteenCharactersFromLettersDigitsSpaceAndMinus) {
    struct Case {
        std::vector<int> keys;
        std::string name;
    };
    // The minus key, 189, types an underscore. Keys outside the allowed set are skipped without
    // ending the input, so 'A' and 'B' still join to "AB". A seventeenth 'X' is dropped, and
    // backspaces on an empty line do nothing.
    const Case cases[] = {
        {{'A', 189, 'B'}, "A_B"},
        {{'A', '1', ' ', 'Z', '9'}, "A1 Z9"},
        {{'A', 190, 191, 'a', 220, 186, 'B'}, "AB"},  // punctuation and other codes add nothing
        {std::vector<int>(17, 'X'), std::string(16, 'X')},
        {{kBackspace, kBackspace, 'Q'}, "Q"},
    };
    startIn(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openSaveAs();
        for (int k : c.keys) press(k);
        EXPECT_EQ(record().typedName, c.name);
        press(kEscape);
        EXPECT_TRUE(inPlay()) << flowState();
        EXPECT_FALSE(levelExists(c.name)) << "Escape saves nothing";
    }
}

TEST_F(EditorFiles, EnterOnAnEmptyNameClosesWithoutSaving) {
    startIn(true);
    openSaveAs();
    // A single Enter returns to play. After a save or a refusal the dialog stays to show its
    // message and needs one more key.
    press(kEnter);
    EXPECT_TRUE(inPlay()) << flowState();
}

TEST_F(EditorFiles, ANameThatIsNoPlainFileNameIsRefusedWithoutAQuestion) {
    const char* names[] = {"../outside", "a/b", "c:\\x", ".."};
    startIn(true);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Dots and slashes can't be typed into the line, but Up copies the current space's name
        // unchecked. That makes it the way a path could reach the save, so the name has to be
        // tested when saving and not just while typing.
        currentSpaceName = name;
        openSaveAs();
        press(kUp);
        press(kEnter);
        EXPECT_EQ(line(), "[color 1 1 0]Error saving file, sorry!");
        // The name is refused before the program looks whether the file exists; otherwise ".." or
        // a path to an existing file might lead to the overwrite question.
        EXPECT_FALSE(record().askingOverwrite);
        EXPECT_EQ(currentSpaceName, name);
        press(kEnter);
        EXPECT_TRUE(inPlay()) << flowState();
    }
    // This is where "../outside" would have landed, one step up from the levels folder.
    EXPECT_FALSE(fs::exists(dir_ / "outside.lvl"));
}

TEST_F(EditorFiles, KeysOfTheEditorAreSilentWhileTheDialogIsOpen) {
    startIn(true);
    const bool overlapBefore = overlapCheck;
    openSaveAs();
    press('E');
    EXPECT_EQ(overlapCheck, overlapBefore);
    EXPECT_EQ(record().typedName, "E") << "the key went to the name";
    press(kEscape);
}

TEST_F(EditorFiles, AnUnknownFileKeyReturnsToPlayAndIsReset) {
    startIn(true);
    // 42 belongs to no file key. The command 50056 relies on editorFileKey to tell which dialog is
    // wanted, so an unknown value has to lead back to play and be set to 0, or it would still be
    // there for the next command.
    editorFileKey = 42;
    KxEventManager::SendEvent(flow_, new KxEvent(50056));
    KxEventManager::Drain();
    EXPECT_TRUE(inPlay()) << flowState();
    EXPECT_EQ(editorFileKey, 0);
}

TEST_F(EditorFiles, TheClickThatOpenedTheMessageBoxDoesNotCloseIt) {
    struct Case {
        const char* name;
        int down, up;  // mouse masks: 1 left, 4 right
    };
    const Case cases[] = {{"left", 1, 1}, {"right", 4, 4}};
    startIn(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A left press goes through play; a right one would start play's own wait there, so
        // the box opens while it is held.
        if (c.down == 1) {
            KxMouse::ButtonDown(c.down);
            KxEventManager::Drain();
        } else {
            rightButtonHeld = true;
        }
        // The box opens while the button is still down. The release that follows belongs to the
        // click that opened it, so closing takes a complete new click, down and up, inside the
        // box.
        KxEventManager::SendEvent(flow_, new KxEvent(50057));
        KxEventManager::Drain();
        ASSERT_STREQ(flowState(), "EditorMessageState");
        KxMouse::ButtonUp(c.up);
        KxEventManager::Drain();
        EXPECT_STREQ(flowState(), "EditorMessageState") << "the opening click's release";
        KxMouse::ButtonDown(c.down);
        KxEventManager::Drain();
        KxMouse::ButtonUp(c.up);
        KxEventManager::Drain();
        EXPECT_TRUE(inPlay()) << flowState();
        EXPECT_FALSE(messageWindow->shown);
    }
    KxEventManager::SendEvent(flow_, new KxEvent(50057));
    KxEventManager::Drain();
    ASSERT_STREQ(flowState(), "EditorMessageState");
    press('Q');
    EXPECT_STREQ(flowState(), "EditorMessageState") << "only Escape of the keys";
    press(kEscape);
    EXPECT_TRUE(inPlay()) << flowState();
}

TEST_F(EditorFiles, TheUnitBrowserAddsTheChosenTypeAndSelectsIt) {
    struct Case {
        const char* name;
        bool shift;
        int selectedAfter;
    };
    // Without Shift the new unit replaces the selected box, leaving one unit selected; with Shift
    // the box stays and there are two.
    const Case cases[] = {{"alone", false, 1}, {"Shift adds to the selection", true, 2}};
    // The folder's mixed case is deliberate: the list shows "TESTUNIT_crate", with the part before
    // the underscore in capitals and the rest as it was. That first part is also the type of the
    // actor that gets made.
    fs::create_directories(dir_ / "units" / "parts" / "tesTUNIT_crate");
    KxInfo::Set(ConfigState, "ActorBaseDir", (dir_ / "units").string());
    KxInfo::Set(ConfigState, "ActorDir0", "parts");
    startIn(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select("box");
        press(kF2);
        ASSERT_STREQ(flowState(), "ActorBrowserState");
        EXPECT_TRUE(modalDialogOpen);
        ASSERT_TRUE(record().unitChooser.frame);
        EXPECT_EQ(record().unitChooser.entries, (std::vector<std::string>{"TESTUNIT_crate"}));
        // Counted anew in every case, because the unit added by the case before stays in the
        // space.
        const int before = currentSpace->GetNumActors();
        press(kEnter);
        // Shift goes down after Enter and is held through step(), because the poll makes the unit
        // and looks at Shift at that moment. Released any earlier, it would have no effect on the
        // selection.
        if (c.shift) hold(kShift);
        step();
        if (c.shift) release(kShift);
        EXPECT_TRUE(inPlay()) << flowState();
        EXPECT_FALSE(modalDialogOpen);
        EXPECT_FALSE(record().unitChooser.frame) << "the window went with the browser";
        ASSERT_EQ(currentSpace->GetNumActors(), before + 1);
        ASSERT_TRUE(selectedActor);
        EXPECT_STREQ(selectedActor->GetTypeName(), "TESTUNIT");
        EXPECT_TRUE(snapshotOf(selectedActor)) << "prepared for play";
        EXPECT_EQ(selectionManager->count(), c.selectedAfter);
    }
}

TEST_F(EditorFiles, TheUnitBrowserClosesOnEscapeAndOnAnUnknownType) {
    // The browser lists folders without checking that their type can be made, so this name can be
    // chosen and fails only when the poll tries to create the actor. The browser must still close,
    // with the number of actors unchanged.
    fs::create_directories(dir_ / "units" / "parts" / "w9999_nothing");
    KxInfo::Set(ConfigState, "ActorBaseDir", (dir_ / "units").string());
    KxInfo::Set(ConfigState, "ActorDir0", "parts");
    startIn(true);
    const int before = currentSpace->GetNumActors();
    press(kF2);
    press(kEscape);
    EXPECT_TRUE(inPlay()) << flowState();
    press(kF2);
    press(kEnter);
    step();
    EXPECT_TRUE(inPlay()) << "a type that cannot be made ends the browser";
    EXPECT_EQ(currentSpace->GetNumActors(), before);
}

TEST_F(EditorFiles, ThePuzzleBrowserLeavesForTheChosenSpaceOrBackToPlay) {
    startIn(true);
    press(kF3);
    ASSERT_STREQ(flowState(), "PuzzleBrowserState");
    EXPECT_TRUE(modalDialogOpen);
    press(kEscape);
    EXPECT_TRUE(inPlay()) << flowState();
    EXPECT_FALSE(modalDialogOpen);

    // Set beforehand to show that choosing a space cancels a pending exit through a portal;
    // otherwise two ways out of the level would compete.
    portalRecord.portalExitPending = true;
    press(kF3);
    press(kEnter);  // the first space: "gf_workshop"
    // Enter only makes the choice; the poll acts on it, writes the target space and leaves for the
    // loading state.
    step();
    EXPECT_STREQ(flowState(), "PuzzleLoadingState");
    EXPECT_EQ(portalRecord.targetSpace, "gf_workshop");
    EXPECT_FALSE(portalRecord.portalExitPending);
    EXPECT_FALSE(modalDialogOpen);
    EXPECT_FALSE(record().spaceChooser.frame);
}

// ---------------------------------------------------------------- render modes and the movie

TEST_F(Editor, TheRenderModesSitOnTheSpaceAndGoAtTheTeardown) {
    startIn(true);
    // Wireframe and dither properties are attached from the start and their on switch decides,
    // while the specular property stays off the space until its chord is pressed.
    EXPECT_EQ(currentSpace->GetProperty(NiWireframeProperty::ms_iType), wireframeProperty.get());
    EXPECT_EQ(currentSpace->GetProperty(NiDitherProperty::ms_iType), ditherProperty.get());
    EXPECT_EQ(currentSpace->GetProperty(NiSpecularProperty::ms_iType), nullptr);
    EXPECT_FALSE(wireframeProperty->on);
    EXPECT_TRUE(ditherProperty->on);
    EXPECT_FALSE(specularProperty->on);
    EXPECT_TRUE(specularProperty->IsFlagOn());
    KxEventManager::SendEvent(flow_, new KxEvent(23));
    KxEventManager::Drain();
    // The modes are released together with the space, so these pointers are null until the next
    // level is loaded, and code that runs in between has to check them.
    EXPECT_FALSE(wireframeProperty);
    EXPECT_FALSE(ditherProperty);
    EXPECT_FALSE(specularProperty);
}

TEST(IntroMovie, ThePathPrefersTheCurrentFolderThenTheDiscThenTheTextures) {
    struct Case {
        const char* name;
        bool fileHere;
        const char* disc;      // null: no such setting
        const char* textures;  // null: no such setting
        std::string path;
    };
    // An empty disc path counts as no disc path, so the texture folder is used. An empty texture
    // folder, however, still gets its separator and gives "\zpqintro.avi"; the bare name appears
    // only if that setting doesn't exist at all.
    const Case cases[] = {
        {"a copy here wins", true, "D:", "tex", "zpqintro.avi"},
        {"the disc", false, "D:", "tex", "D:\\zpqintro.avi"},
        {"an empty disc path", false, "", "tex", "tex\\zpqintro.avi"},
        {"no disc path", false, nullptr, "tex", "tex\\zpqintro.avi"},
        {"an empty texture folder", false, "", "", "\\zpqintro.avi"},
        {"neither", false, nullptr, nullptr, "zpqintro.avi"},
    };
    const fs::path here = fs::current_path();
    const fs::path dir = testing_support::ScratchDir("movie");
    fs::current_path(dir);
    KxVisualParams::sm_spRenderer = new NiRenderer("test");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for every case, so that a null entry really means an absent setting and not one
        // left from the case before.
        KxInfo::Clear(ConfigState);
        if (c.disc) KxInfo::Set(ConfigState, "DiscPath", c.disc);
        if (c.textures) KxInfo::Set(ConfigState, "TextureDir", c.textures);
        if (c.fileHere) std::ofstream("zpqintro.avi") << "movie";
        EXPECT_EQ(introMoviePath(), c.path);
        playIntroMovie();
        EXPECT_EQ(KxVisualParams::sm_spRenderer->moviesPlayed.back(), c.path);
        fs::remove("zpqintro.avi");
    }
    // This test has no fixture to clean up after it, so it puts back the settings, the renderer
    // and the current folder itself.
    KxInfo::Clear(ConfigState);
    KxVisualParams::Reset();
    playIntroMovie();  // no renderer: nothing
    fs::current_path(here);
    fs::remove_all(dir);
}

// ---------------------------------------------------------------- the debug window

class DebugWindowTest : public Editor {
protected:
    void SetUp() override {
        Editor::SetUp();
        // Both counters are global. Cycles or geometry left by earlier tests would otherwise show
        // up in the bars and averages checked here.
        KxCycleCounter::ZeroAll();
        NiGeometry::ClearGeomStats();
    }
    // An actor as the space loading prepares it: with its record and its model's skills.
    KxActor* preparedCrew() {
        // Started without the editor, so the game makes no debug window of its own and the tests
        // can work on windows they create themselves.
        startIn(false);
        return actor("crew1");
    }
};

TEST_F(DebugWindowTest, ShowingFullOrShortAndHiding) {
    struct Case {
        bool actorShown, full;
        bool actorPanel, actorLines, statistics;
    };
    // The actor panel needs both the full window and an actor to show, while the actor lines and
    // the statistics depend on the full window alone.
    const Case cases[] = {
        {false, false, false, false, false},
        {false, true, false, true, true},
        {true, true, true, true, true},
        {true, false, false, false, false},
    };
    KxActor* crew = preparedCrew();
    ASSERT_TRUE(crew);
    for (const Case& c : cases) {
        DebugWindow w;
        if (c.actorShown) w.showActor(crew, 1);
        w.setVisible(true, c.full);
        EXPECT_TRUE(w.frameRatePanel()->IsShown());
        EXPECT_TRUE(w.frameRateLine()->IsShown());
        EXPECT_EQ(w.actorPanel()->IsShown(), c.actorPanel);
        EXPECT_EQ(w.actorTitleLine()->IsShown(), c.actorLines);
        EXPECT_EQ(w.skillList()->IsShown(), c.actorLines);
        EXPECT_EQ(w.statisticsLine()->IsShown(), c.statistics);
        // Asking a visible window for the other size changes nothing. To go from short to full it
        // has to be hidden first.
        w.setVisible(true, !c.full);  // unchanged: nothing
        EXPECT_EQ(w.statisticsLine()->IsShown(), c.statistics);
        w.setVisible(false, false);
        EXPECT_FALSE(w.frameRateLine()->IsShown());
        EXPECT_FALSE(w.actorPanel()->IsShown());
        EXPECT_FALSE(w.statisticsPanel()->IsShown());
    }
}

TEST_F(DebugWindowTest, TheActorLinesNameTheGroupTheCountsAndTheSkills) {
    KxActor* crew = preparedCrew();
    ASSERT_TRUE(crew);
    crew->SetAttribute("Description", "the robot", false);
    DebugWindow w;
    w.setVisible(true, true);
    w.showActor(crew, 3);
    // The group prefix appears for more than one selected unit. After it come the type, the
    // Description attribute and the actor's name.
    EXPECT_EQ(std::string(w.actorTitleLine()->GetText()), "[push][color 0.9 0.6 0.3]Group 3 [pop]R4411 the robot crew1");
    const SceneGraphStats& s = snapshotOf(crew)->stats;
    char counts[64];
    std::snprintf(counts, sizeof counts, "v %d p %d t %d %d", s.objects, s.nodes, s.volumes, s.actors);
    EXPECT_EQ(std::string(w.actorCountsLine()->GetText()), counts);
    int it = 0;
    const KxSkillInfo* first = crew->GetNextSkill(it);
    char line[128];
    // The list numbers skills from 01 with two digits, which are the same two digits typed to run
    // the skill.
    std::snprintf(line, sizeof line, "01  %s %.2f\n", first->name.c_str(), double(first->duration));
    EXPECT_EQ(std::string(w.skillList()->GetText()).rfind(line, 0), 0u);
    EXPECT_TRUE(w.actorPanel()->IsShown());
    w.showActor(crew, 1);
    EXPECT_EQ(std::string(w.actorTitleLine()->GetText()).rfind("R4411 ", 0), 0u) << "no group for one";

    w.showActor(nullptr, 1);
    EXPECT_STREQ(w.actorTitleLine()->GetText(), "");
    EXPECT_STREQ(w.skillList()->GetText(), "");
    EXPECT_FALSE(w.actorPanel()->IsShown());
    EXPECT_TRUE(w.noActorShown());

    // The actor is made directly and never goes through loading, so it has no record to take
    // counts from. The window was emptied just before and must stay that way.
    NiPointer<KxActor> bare = new KxActor("TESTUNIT", "bare");
    w.showActor(bare, 1);
    EXPECT_TRUE(w.noActorShown()) << "an actor without a record changes nothing";
}

TEST_F(DebugWindowTest, StatisticsAreAveragedOverASecondWithoutDividingByZero) {
    KxDirector* d = KxDirector::instance();
    KxVisualParams::sm_spRenderer = new NiRenderer("test");
    NiRenderer* r = KxVisualParams::sm_spRenderer;
    // 4096K in total with 3072K free leaves 1024K in use, a quarter, which gives the "1024K
    // 25.0%" expected below.
    r->memoryTotal = 4096 * 1024;
    r->memoryFree = 3072 * 1024;
    d->clock = 0.0f;
    DebugWindow w;
    d->frameTime = 0.02f;
    for (int frame = 1; frame <= 10; ++frame) {
        // Odd frames add 20 and even frames 21, so ten frames give 205 and an average of 20.5,
        // shown as 21.
        NiGeometry::AddGeomStats(100, 40, frame % 2 ? 20 : 21);
        d->clock = frame < 10 ? 0.1f * frame : 1.05f;  // the tenth frame ends the second
        w.update(frame);
        if (frame < 10) {
            EXPECT_STREQ(w.statisticsLine()->GetText(), "") << frame;
        }
    }
    // The rate comes from the director's frame time: 1 / 0.02 is 50. Counting the ten frames over
    // 1.05 seconds would have given about 9.5.
    EXPECT_STREQ(w.frameRateLine()->GetText(), "50.0 fps 20.0 ms");
    EXPECT_STREQ(w.statisticsLine()->GetText(), "v 100 p 40 t 21 1024K  25.0%") << "20.5 rounds up";

    // No frames since the last line, no frame time, no texture memory: zeros, not a crash.
    r->memoryTotal = r->memoryFree = 0;
    d->frameTime = 0.0f;
    d->clock += 2.0f;
    // The frame number is the same as in the last call, so a second has passed with zero frames in
    // it, and the averages must not divide by that count.
    w.update(10);
    EXPECT_STREQ(w.frameRateLine()->GetText(), "0.0 fps 0.0 ms");
    EXPECT_STREQ(w.statisticsLine()->GetText(), "v 0 p 0 t 0 0K   0.0%");
}

TEST_F(DebugWindowTest, TheBarsShareTheStripByTheCountersAndEachKeepsAMinimum) {
    DebugWindow w;
    w.updateBars();
    EXPECT_FALSE(w.bar(0)->IsShown()) << "off until switched on";
    w.barsShown = true;
    KxCycleCounter::Add(0, 600);
    KxCycleCounter::Add(1, 400);
    w.updateBars();
    const float min = 1.0f / 320.0f;
    // Thirty bars share the strip. The two counters hold 600 and 400 of 1000 cycles, and each of
    // the 28 idle bars counts as 1/320, so the total is 1.0875. Bar 0 then gets 0.6 / 1.0875 *
    // 0.998, about 0.551, and an idle bar about 0.003.
    const float total = 0.6f + 0.4f + 28 * min;
    EXPECT_NEAR(w.bar(0)->GetWidth(), 0.6f / total * 0.998f, 1e-5f);
    EXPECT_NEAR(w.bar(1)->GetWidth(), 0.4f / total * 0.998f, 1e-5f);
    EXPECT_NEAR(w.bar(2)->GetWidth(), min / total * 0.998f, 1e-5f);
    EXPECT_NEAR(w.bar(1)->GetX(), 0.001f + w.bar(0)->GetWidth(), 1e-5f);
    // The strip runs from 0.001 to 0.999, so the last bar has to end at its right edge. The looser
    // tolerance allows for rounding added up over thirty widths.
    EXPECT_NEAR(w.bar(29)->GetX() + w.bar(29)->GetWidth(), 0.999f, 1e-4f);
    EXPECT_NEAR(w.bar(0)->GetY(), 0.97f, 1e-6f);
    EXPECT_TRUE(w.bar(29)->IsShown());
    EXPECT_EQ(KxCycleCounter::Get(0), 0u) << "read and zeroed";
    // The previous call zeroed the counters, so every bar falls back to the same minimum and gets
    // a thirtieth of the strip.
    w.updateBars();  // no cycles: equal shares
    EXPECT_NEAR(w.bar(0)->GetWidth(), 0.998f / 30, 1e-5f);
    w.barsShown = false;
    w.updateBars();
    EXPECT_FALSE(w.bar(0)->IsShown());
}

TEST_F(Editor, TheSelectionSetTellsTheDebugWindow) {
    startIn(true);
    select("box");
    EXPECT_FALSE(debugWindow->noActorShown());
    EXPECT_NE(std::string(debugWindow->actorTitleLine()->GetText()).find("box"), std::string::npos);
    // With a group, the window describes the unit selected last and adds the size of the group.
    // Deselecting that unit brings the box back, so the window must be told about removals as well
    // as additions.
    selectionManager->select(actor("crew1"));
    EXPECT_NE(std::string(debugWindow->actorTitleLine()->GetText()).find("Group 2"), std::string::npos);
    selectionManager->deselect(actor("crew1"));
    EXPECT_NE(std::string(debugWindow->actorTitleLine()->GetText()).find("box"), std::string::npos);
    selectionManager->clear();
    EXPECT_TRUE(debugWindow->noActorShown());
}

// ---------------------------------------------------------------- the play help

class PlayHelp : public ::testing::Test {
protected:
    void TearDown() override {
        kxwin32::Reset();
        SetPlatform(kPlatformDesktop);
    }
};

TEST_F(PlayHelp, TheVersionLineReadsTheRegistry) {
    struct Case {
        const char* value;  // null: no key
        std::string text;
    };
    // Up to 15 characters are accepted; a sixteenth makes the version unknown instead of being cut
    // off. An empty value is still a value and gives "Version " with nothing after it, unlike an
    // absent key.
    const Case cases[] = {
        {"2.1", "Version 2.1\n"},
        {"123456789012345", "Version 123456789012345\n"},
        {"1234567890123456", "Unknown Version\n"},
        {"", "Version \n"},
        {nullptr, "Unknown Version\n"},
    };
    for (const Case& c : cases) {
        kxwin32::ClearRegistry();
        if (c.value) kxwin32::SetRegistryValue(kVersionKey, c.value);
        EXPECT_EQ(versionText(), c.text) << (c.value ? c.value : "(none)");
        // Checked for failing reads too, since the key has to be closed when the value is too long
        // just as when it is read.
        EXPECT_EQ(kxwin32::OpenKeys(), 0) << "the key is closed";
    }
}

TEST_F(PlayHelp, TheModuleLineNamesTheNewestModuleOrWhyNot) {
    const fs::path dir = testing_support::ScratchDir("modules");
    const fs::path older = dir / "older.so", newer = dir / "newer.so";
    std::ofstream(older) << "x";
    std::ofstream(newer) << "x";
    // Both files were written a moment ago and could share the same time, so one is moved back two
    // days to make the newest unambiguous.
    fs::last_write_time(older, fs::file_time_type::clock::now() - std::chrono::hours(48));
    const std::time_t newest = GetModTime(newer.c_str());
    const std::time_t zero = 0;

    EXPECT_EQ(latestModuleText(), "Module Times Unavailable under Windows NT") << "this platform's type";
    SetPlatform(1);
    // The file that doesn't exist counts as time 0, so it can never win against a real module.
    // With nothing else in the list that time 0 is what gets printed.
    kxwin32::SetModules({older.string(), newer.string(), (dir / "missing.so").string()});
    // std::ctime() ends its text with a line break, so the expected line needs none added.
    EXPECT_EQ(latestModuleText(), std::string("Latest module: ") + std::ctime(&newest));
    kxwin32::SetModules({(dir / "missing.so").string()});
    EXPECT_EQ(latestModuleText(), std::string("Latest module: ") + std::ctime(&zero)) << "all modules at time 0";
    kxwin32::RefuseSnapshots(true);
    EXPECT_EQ(latestModuleText(), "Module Times Unavailable");
    kxwin32::RefuseSnapshots(false);
    // The snapshot works again, but one of the functions needed to walk it can't be found. This
    // way out comes after the library is opened, which is why the open libraries and snapshots are
    // counted next.
    kxwin32::WithholdProc("Module32Next");
    EXPECT_EQ(latestModuleText(), "Module Times Unavailable");
    EXPECT_EQ(kxwin32::OpenLibraries(), 0) << "the library is released on every way out";
    EXPECT_EQ(kxwin32::OpenSnapshots(), 0);
    // Drops the module list and the withheld function, so the text is now built from the modules
    // of the test process. Only its beginning can be checked, as the time differs from machine to
    // machine.
    kxwin32::Reset();
    SetPlatform(1);
    EXPECT_EQ(latestModuleText().rfind("Latest module: ", 0), 0u) << "the process's own modules";
    fs::remove_all(dir);
}

TEST_F(PlayHelp, TheHelpTextEndsWithBothLines) {
    // With no localised texts loaded, the help consists of just the two diagnostic lines and can
    // be compared as a whole.
    Localize::Clear();
    kxwin32::SetRegistryValue(kVersionKey, "3.0");
    EXPECT_EQ(playHelpText(), "Version 3.0\nModule Times Unavailable under Windows NT\n");
}

}  // namespace
