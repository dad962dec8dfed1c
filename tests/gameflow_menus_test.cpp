// The menus, with the game flow's code linked in, on the game-flow actor of a host game: a
// menu builds its group once and is entered again on every poll; a chosen branch closes the
// group and then leads to the next menu or out of the menus; the main menu by situation,
// the yes/no question, the abort menu's try again and the reward menu with its automatic
// commands and the instant replay.
#include "GameFlowScene.h"

#include "flow/Music.h"
#include "flow/Voice.h"
#include "interface/PanelButtons.h"
#include "ni/NiA3dSound.h"
#include "training/Training.h"

using namespace gameflow_test_support;

namespace {

// Every text the menus ask for shows as "L:" and its key, so that a label tells a localised
// text from a plain one.
const char* const kTextKeys[] = {
    "MenuContButton", "MenuQuitAdvButton", "MenuOptionsButton", "MenuExitButton", "MenuRestartMissionButton",
    "MenuSkipTutButton", "MenuAdventureButton", "MenuBriefingButton", "MenuTrainingButton",
    "MenuSingleMissionsButton", "EXIT PROMPT", "QUIT ADVENTURE PROMPT", "ERASE PROMPT", "YES", "NO",
    "MenuAbortTitle", "MenuAbortTryAgainButton", "MenuAbortReturnHQButton", "MenuRewardTitle",
    "MenuRewardStopTitle", "MenuRewardContinueButton", "MenuRewardInstantReplayButton",
    "MenuRewardContinueReplayButton", "MenuRewardSelectMissionButton", "MenuRewardReturnHQButton",
    "GF_NAMED name", "GF_NAMED goal", "GF_MISSION goal",
};

// Key codes handed to key(), the letters being the upper-case ASCII values (78 is 'N', 89 is 'Y').
// Numbers such as 50008 are commands instead and go to the flow through send().
constexpr int kEscape = 27, kEnter = 13, kDown = 40, kN = 78, kY = 89;

// Fixture for the menu tests. Its helpers drive the flow from outside by command, key or click.
// send(), key() and click() drain the events but do not step the clock, so a test can look at the
// state between a command and the next poll.
class Menus : public GameFlowScene {
protected:
    // Runs at the start of each test and again inside the case loops, so everything a case may
    // have changed has to be put back here. The base goes first because the rest writes into dir_
    // and defines levels.
    void SetUp() override {
        GameFlowScene::SetUp();
        std::string lang;
        // Yields lines such as text "EXIT PROMPT" "L:EXIT PROMPT". The key is quoted because some
        // keys contain spaces.
        for (const char* key : kTextKeys) lang += std::string("text \"") + key + "\" \"L:" + key + "\"\n";
        // Two voice lines: MM is the headquarters greeting and Reward the line of the reward menu.
        // The tests tell them apart by the path that voice() returns.
        lang += "file MM audio/voice/Greeting\nfile Reward audio/voice/Taunt\n";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before Load reads it. A named stream would still be open at that point.
        std::ofstream(dir_ / "Lang.txt") << lang;
        std::string error;
        ASSERT_TRUE(Localize::Load((dir_ / "Lang.txt").string(), error)) << error;
        // A floor and a box, shared by the four levels. The box is the actor that the first test
        // selects to see the selection cleared.
        const char* units = "actor TESTENV floor -\nend\nactor TESTUNIT box listener\n  at 0 0 5\nend\n";
        level("gf_mission", std::string("space MainSpace\n") + units);
        level("gf_named", std::string("space MainSpace\n") + units);
        level("gf_hq", std::string("space MainSpace\noption HQ\n") + units);
        level("gf_training", std::string("space MainSpace\noption Training 2\n") + units);
        // Both modes are globals that tests switch on, and both change which menu opens or what it
        // does by itself. They are cleared here and in TearDown, so that no case inherits them.
        autoPlayMode = false;
        editorMode = false;
    }
    void TearDown() override {
        autoPlayMode = false;
        editorMode = false;
        GameFlowScene::TearDown();
    }

    // The game with that space loaded and played, in the editor or not; the headquarters open
    // the main menu outside the editor. The pointer rests off the menus, so that Enter clicks
    // nothing until a key walks there.
    void open(const char* space, bool editor = false) {
        start();
        // Has to be set before the space loads: the headquarters open the main menu during
        // loading, and only outside the editor.
        editorMode = editor;
        loadFirst(space);
        // A failed ASSERT returns from this helper alone and the calling test runs on, which is
        // why many tests check flowState() again after open().
        ASSERT_STRNE(flowState(), "PuzzleLoadingState");
        KxMouse::SetPosition(0.01f, 0.99f);
    }
    void send(int code) {
        KxEventManager::SendEvent(flow_, new KxEvent(code));
        KxEventManager::Drain();
    }
    void key(int code) {
        // Press and release are drained separately, so that the flow has dealt with the press
        // before the release is sent.
        KxKeyboard::Press(code);
        KxEventManager::Drain();
        KxKeyboard::Release(code);
        KxEventManager::Drain();
    }
    // A left click on the button, as the host's script makes it.
    void click(const char* button) {
        // PointAt comes first because the click lands on whatever lies under the pointer. A button
        // that is not there fails here and sends no mouse events.
        ASSERT_TRUE(KxUIManager::PointAt(button));
        KxMouse::ButtonDown(1);
        KxEventManager::Drain();
        KxUIManager::Click();
        KxEventManager::Drain();
        KxMouse::ButtonUp(1);
        KxEventManager::Drain();
    }
    // Steps until the flow leaves the state it is in; answers the seconds it took.
    float untilLeft(float limit = 30.0f) {
        // A copy of the name, compared by value with the state after each step. When the limit
        // runs out the loop simply ends without a failure, so callers have to check which state
        // was reached. The time is a whole number of steps of 1/30 s.
        const std::string from = flowState();
        const float start = clock();
        while (from == flowState() && clock() - start < limit) step();
        return clock() - start;
    }
    // Steps until the group has come in.
    void untilIdle() {
        // Waits for two things, a group to exist and its fade to be over, since a menu just
        // entered may have neither yet. Sixty steps are 2 s, four times the 0.5 s fade.
        for (int i = 0; i < 60 && (controlPanel->isAnimating() || !controlPanel->group()); ++i) step();
        ASSERT_FALSE(controlPanel->isAnimating());
    }
    // The main menu from play, built and idle.
    void mainMenu() {
        // Command 50008 opens the menu from play. In the main menu the same command chooses the
        // way out, so this helper is not for a space that already shows the menu.
        send(50008);
        ASSERT_STREQ(flowState(), "MainMenuState");
        untilIdle();
    }
    // What a command of another menu does: it sets the question and chooses the branch.
    void choose(const char* branch, int purpose = 0) {
        // Writes the record directly, without a command, so a question can be asked from any menu.
        // The branch is kept as a pointer, hence callers pass string literals. Nothing happens
        // until the next poll sees the choice.
        record().yesNoPurpose = purpose;
        record().wantedBranch = branch;
    }
    float clock() const { return KxDirector::instance()->clock; }
    // A missing button gives a text that matches no label, so the comparison fails with a readable
    // message where a null pointer would crash the test.
    std::string text(const char* button) const {
        KxUIButton* b = KxUIManager::GetButton(button);
        return b ? b->GetText() : "(no button)";
    }
    std::string group() const {
        return controlPanel->group() ? controlPanel->group()->GetName() : "";
    }
    // No choice is a null pointer in the record; it reads as "" here, so that the tests can
    // compare strings throughout.
    std::string wanted() { return record().wantedBranch ? record().wantedBranch : ""; }
    // Counts the lines that start with the prefix: rfind with position 0 can match only at the
    // beginning. Whatever a trace line holds after the prefix does not matter, so "enter
    // MenuChoice" counts each entry whatever follows the name.
    static long count(const Lines& lines, const std::string& prefix) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    std::string voice() const { return currentVoiceSource() ? currentVoiceSource()->GetName() : ""; }
};

// ---------------------------------------------------------------- the cycle

TEST_F(Menus, AMenuIsBuiltOnceAndEnteredAgainOnEveryPoll) {
    open("gf_mission");
    // Something must be selected beforehand, or the count of 0 after opening the menu would prove
    // nothing.
    selectionManager->select(actor("box"));
    // Started after open(), so the counts below cover the menu alone and not the loading of the
    // space.
    TraceText trace({.guards = false});
    send(50008);
    ASSERT_STREQ(flowState(), "MainMenuState");
    EXPECT_EQ(selectionManager->count(), 0) << "the menus clear the selection";
    EXPECT_STREQ(KxUIManager::GetCursorName(), "Cursor_Arrow");
    EXPECT_STREQ(record().currentMenu, "MainMenu");
    EXPECT_FALSE(record().menuBuildPending);
    EXPECT_FALSE(panelButtonsShown);
    EXPECT_EQ(group(), "MenuMissionGroup");
    EXPECT_TRUE(controlPanel->isAnimating()) << "the group fades in";

    // Twenty polls are about 0.67 s, longer than the 0.5 s fade. Each poll passes through
    // MenuChoice once and enters MainMenuState again, which makes 1 + 20 = 21 entries, while
    // MenusState around them is entered a single time.
    step(20);
    EXPECT_STREQ(flowState(), "MainMenuState");
    const Lines& lines = trace.Lines();
    EXPECT_EQ(count(lines, "enter MainMenuState"), 21) << "the port's entry and one per poll";
    EXPECT_EQ(count(lines, "enter MenuChoice"), 20);
    EXPECT_EQ(count(lines, "enter MenusState"), 1);
    EXPECT_EQ(count(lines, "ui enable MenuMissionGroup"), 1) << "built once";
    EXPECT_EQ(count(lines, "sound play MenuAppearSound"), 1);
    EXPECT_EQ(count(lines, "sound play MenuDisappearSound"), 0);
    EXPECT_FALSE(controlPanel->isAnimating()) << "0.5 s later the group is in";
    EXPECT_EQ(controlPanel->group()->GetButton(0)->GetAlpha(), 1.0f);
}

// A choice closes the group (one closing sound) and branches once the group is gone; a
// command during the closing replaces the choice.
TEST_F(Menus, AChosenBranchClosesTheGroupAndThenBranches) {
    struct Case {
        const char* name;
        std::vector<int> commands;  // the first at once, the next ones while the group closes
        const char* state;          // reached after the closing
        const char* branch;
    };
    // In the cases with two commands the second one decides, whether it leads further in or back
    // to play. This shows that the choice stays open until the group is gone.
    const Case cases[] = {
        {"continue", {50025}, "PlayIdleState", "ExitFromMenus"},
        {"exit asks", {50024}, "YesNoMenuState", "YesNoMenu"},
        {"restart", {50026}, "PuzzleLoadingState", "ExitViaPortal"},
        {"exit replaces continue", {50025, 50024}, "YesNoMenuState", "YesNoMenu"},
        {"continue replaces restart", {50026, 50025}, "PlayIdleState", "ExitFromMenus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open("gf_mission");
        mainMenu();
        TraceText trace({.guards = false});
        const float from = clock();
        send(c.commands[0]);
        EXPECT_STREQ(flowState(), "MainMenuState") << "a command only chooses";
        for (std::size_t i = 1; i < c.commands.size(); ++i) {
            // Five steps are about 0.17 s, well inside the 0.5 s of closing, so the next command
            // arrives while the group is still fading.
            step(5);
            EXPECT_TRUE(record().menuClosing);
            ASSERT_STREQ(flowState(), "MainMenuState");
            send(c.commands[i]);
        }
        untilLeft();
        EXPECT_STREQ(flowState(), c.state);
        // The closing begins at the next poll and takes the group's 0.5 s.
        EXPECT_GE(clock() - from, 0.5f);
        // The upper bound is 0.5 + 2.5/30, about 0.583 s, and holds for the two-command cases as
        // well. A replaced choice therefore does not start the closing over; a restart after five
        // steps would take about 0.67 s.
        EXPECT_LE(clock() - from, 0.5f + 2.5f / 30.0f);
        EXPECT_EQ(count(trace.Lines(), "sound play MenuDisappearSound"), 1);
        EXPECT_EQ(count(trace.Lines(), "ui remove MenuMissionGroup"), 1);
        EXPECT_FALSE(record().menuClosing);
        // The yes/no menu is built on entry, which clears wantedBranch and the pending build. On
        // the way out of the menus nothing is built, so the last branch and the build flag stay
        // set for the next opening.
        if (std::string(c.state) != "YesNoMenuState") {
            EXPECT_EQ(wanted(), c.branch);
            EXPECT_TRUE(record().menuBuildPending) << "the next menu builds";
        } else {
            EXPECT_STREQ(record().currentMenu, "YesNoMenu");
            EXPECT_EQ(wanted(), "") << "the new menu's build clears the choice";
        }
        EXPECT_EQ(panelButtonsShown, std::string(c.state) == "PlayIdleState");
        // Rebuilds the whole fixture between cases, so that each starts with a fresh game. The
        // SetUp at the end of the last case is matched by the TearDown that the test framework
        // calls itself.
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------- the main menu

TEST_F(Menus, TheMainMenuShowsTheGroupOfTheSituation) {
    struct Case {
        const char* space;
        bool editor;
        const char* group;
        std::vector<std::pair<const char*, const char*>> labels;
        bool menuButton;  // the Menu button is enabled with its light on
        bool greeting;
    };
    // The editor outranks the headquarters: gf_hq shows the editor group there. The last two cases
    // differ by the text table. "GF_NAMED name" is a known key and gives the localised name,
    // whereas there is no "GF_MISSION name" and the plain space name is shown.
    const Case cases[] = {
        {"gf_mission", true, "MenuPuzEditGroup",
         {{"MenuPuzEditTitle", "Puzzle Editor Menu"}, {"MenuRestartMissionButton", "Reload Current Space"},
          {"MenuContButton", "L:MenuContButton"}, {"MenuExitButton", "L:MenuExitButton"}},
         true, false},
        {"gf_hq", true, "MenuPuzEditGroup", {{"MenuPuzEditTitle", "Puzzle Editor Menu"}}, true, false},
        {"gf_hq", false, "MenuHQGroup",
         {{"MenuAdventureButton", "L:MenuAdventureButton"}, {"MenuBriefingButton", "L:MenuBriefingButton"},
          {"MenuTrainingButton", "L:MenuTrainingButton"}, {"MenuSingleMissionsButton", "L:MenuSingleMissionsButton"},
          {"MenuOptionsButton", "L:MenuOptionsButton"}},
         false, true},
        {"gf_training", false, "MenuTrainingGroup",
         {{"MenuRestartMissionButton", "L:MenuRestartMissionButton"}, {"MenuSkipTutButton", "L:MenuSkipTutButton"},
          {"MenuQuitAdvButton", "L:MenuQuitAdvButton"}},
         true, false},
        {"gf_named", false, "MenuMissionGroup",
         {{"MenuMissionName", "L:GF_NAMED name"}, {"MenuMissionGoal", "L:GF_NAMED goal"},
          {"MenuRestartMissionButton", "L:MenuRestartMissionButton"}},
         true, false},
        {"gf_mission", false, "MenuMissionGroup",
         {{"MenuMissionName", "GF_MISSION"}, {"MenuMissionGoal", "L:GF_MISSION goal"}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.space) + (c.editor ? " in the editor" : ""));
        open(c.space, c.editor);
        // The headquarters outside the editor are in the menu already after loading. Sending 50008
        // there would choose to leave it instead of opening it.
        if (std::strcmp(flowState(), "MainMenuState") != 0) send(50008);
        ASSERT_STREQ(flowState(), "MainMenuState");
        EXPECT_EQ(group(), c.group);
        EXPECT_STREQ(record().mainMenuGroup, c.group);
        for (const auto& [button, shown] : c.labels) EXPECT_EQ(text(button), shown) << button;
        // The headquarters are the one situation without a usable Menu button. The light follows
        // the button: 2 when it is enabled, 0 when not. Go/Stop is disabled in all six cases.
        EXPECT_EQ(KxUIManager::GetButton("Menu")->IsEnabled(), c.menuButton);
        EXPECT_EQ(controlPanel->menuLight(), c.menuButton ? 2 : 0);
        EXPECT_EQ(record().hqVoicePending, c.greeting);
        EXPECT_FALSE(KxUIManager::GetButton("GoStop")->IsEnabled());
        TearDown();
        SetUp();
    }
}

TEST_F(Menus, TheMainMenusCommandsAndKeysChooseWhereToGo) {
    struct Case {
        const char* space;
        bool editor;
        int command;  // a command, or a key when key is set
        bool key;
        const char* branch;  // "" stays
        const char* target;  // the portal's target for "ExitViaPortal"
    };
    // Escape depends on the space: in a mission it returns to play, but in the headquarters it
    // asks the exit question, in the editor too. Down and Y choose nothing. For 50026 the portal's
    // target is the current space itself, which is how a restart is done.
    const Case cases[] = {
        {"gf_mission", false, kEscape, true, "ExitFromMenus", ""},
        {"gf_hq", false, kEscape, true, "YesNoMenu", ""},
        {"gf_hq", true, kEscape, true, "YesNoMenu", ""},
        {"gf_mission", false, kDown, true, "", ""},
        {"gf_mission", false, kY, true, "", ""},
        {"gf_mission", false, 50008, false, "ExitFromMenus", ""},
        {"gf_mission", false, 50025, false, "ExitFromMenus", ""},
        {"gf_mission", false, 50024, false, "YesNoMenu", ""},
        {"gf_mission", false, 50027, false, "OptionsMenu", ""},
        {"gf_hq", false, 50038, false, "AdventureMenu", ""},
        {"gf_hq", false, 50039, false, "SingleMissionsMenu", ""},
        {"gf_mission", false, 50028, false, "ExitViaPortal", "MM"},
        {"gf_mission", false, 50026, false, "ExitViaPortal", "GF_MISSION"},
        {"gf_training", false, 50031, false, "ExitViaPortal", "MM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + (c.key ? " key in " : " in ") + c.space);
        open(c.space, c.editor);
        if (std::strcmp(flowState(), "MainMenuState") != 0) send(50008);
        untilIdle();
        // Every value here differs from what a command would write. A field that still holds its
        // value was not touched, and one that changed was set by the command.
        record().yesNoPurpose = 2;
        record().missionChapter = 3;
        record().showAllMissions = true;
        portalRecord.targetSpace = "unchanged";
        portalRecord.portalExitPending = true;
        if (c.key)
            key(c.command);
        else
            send(c.command);
        // No step has run since the command, so the flow must still be in the menu with the branch
        // merely noted.
        EXPECT_STREQ(flowState(), "MainMenuState");
        EXPECT_EQ(wanted(), c.branch);
        const std::string branch = c.branch;
        if (branch == "YesNoMenu") {
            EXPECT_EQ(record().yesNoPurpose, 0) << "the exit question";
        }
        if (branch == "SingleMissionsMenu") {
            EXPECT_EQ(record().missionChapter, 1);
            EXPECT_FALSE(record().showAllMissions);
        }
        if (branch == "ExitViaPortal") {
            EXPECT_EQ(portalRecord.targetSpace, c.target);
            // The flag was set to true above. A target chosen from this menu replaces an exit that
            // was waiting, whereas the reward menu's Continue leaves the flag set.
            EXPECT_FALSE(portalRecord.portalExitPending);
        } else {
            EXPECT_EQ(portalRecord.targetSpace, "unchanged");
        }
        TearDown();
        SetUp();
    }
}

// Keys other than Escape walk through the group's buttons; Enter then clicks the one under
// the pointer, and its command chooses.
TEST_F(Menus, MenuKeysWalkTheButtonsBeforeEscapeIsTested) {
    open("gf_mission");
    mainMenu();
    // The first Down puts the pointer on the middle of button 0, wherever it was before. Walking
    // moves the pointer and keeps no separate focus, so the position is what has to be checked.
    key(kDown);
    KxUIButton* first = controlPanel->group()->GetButton(0);
    EXPECT_FLOAT_EQ(KxMouse::xPositionNDC, first->GetX() + 0.5f * first->GetWidth());
    EXPECT_FLOAT_EQ(KxMouse::yPositionNDC, first->GetY() + 0.5f * first->GetHeight());
    EXPECT_EQ(wanted(), "");
    key(kEnter);
    EXPECT_EQ(wanted(), "") << "the name is no command";
    // Two more steps lead from button 0 to button 2. The walk counts the name and goal lines like
    // any other button, so a change to the group's order changes the number of presses needed
    // here.
    key(kDown);
    key(kDown);
    key(kEnter);
    EXPECT_EQ(wanted(), "ExitFromMenus") << "Continue, the third button";
}

TEST_F(Menus, TheHeadquartersGreetingIsSpokenOnTheFirstShowingOnly) {
    open("gf_hq");
    ASSERT_STREQ(flowState(), "MainMenuState");
    EXPECT_EQ(voice(), "") << "not before the group is in";
    untilIdle();
    // One step more than the fade: the greeting starts on a poll that finds the group at rest.
    step();
    EXPECT_EQ(voice(), "audio/voice/Greeting");
    EXPECT_TRUE(record().hqVoiceStarted);
    // A hundred steps are about 3.3 s, enough for the line to end. The end is noted first in
    // hqVoiceDone, and the poll after that takes back hqVoicePending, hence the separate step
    // below.
    step(100);
    EXPECT_TRUE(record().hqVoiceDone) << "the line has ended";
    step();
    EXPECT_FALSE(record().hqVoicePending);

    // Escape asks, NO comes back to the main menu: no greeting again.
    key(kEscape);
    untilLeft();
    ASSERT_STREQ(flowState(), "YesNoMenuState");
    untilIdle();
    key(kN);
    untilLeft();
    ASSERT_STREQ(flowState(), "MainMenuState");
    // hqVoicePlayed outlives the rebuilding of the menu and keeps the second build from asking for
    // the greeting. The second of steps below leaves time for a line that would start late.
    EXPECT_TRUE(record().hqVoicePlayed);
    EXPECT_FALSE(record().hqVoicePending);
    step(30);
    EXPECT_EQ(voice(), "");
}

TEST_F(Menus, AChoiceStopsTheHeadquartersGreeting) {
    open("gf_hq");
    untilIdle();
    // The line has to be playing before the click, or its silence afterwards would show nothing.
    step(3);
    ASSERT_TRUE(isVoicePlaying());
    click("MenuSingleMissionsButton");
    EXPECT_EQ(wanted(), "SingleMissionsMenu");
    // The click only notes the branch. The voice is cut by the poll that starts the closing, so
    // one step is needed before looking.
    step();
    EXPECT_FALSE(isVoicePlaying());
    EXPECT_FALSE(record().hqVoicePending);
}

// While a training runs it hears when the main menu is up and when it closes, whatever
// menu follows; closing another menu is not told.
TEST_F(Menus, TheTrainingHearsTheMainMenuOpenAndClose) {
    open("gf_training");
    ASSERT_TRUE(isTrainingActive());
    // The trace runs through the whole visit, so the counts below are totals: 60002 for the open
    // menu and 60003 for the closing one must each stay at 1 to the end.
    TraceText trace({.guards = false});
    send(50008);
    // Forty polls are about 1.3 s, well past the fade. The notice must not be repeated on the
    // polls that follow the first one at rest.
    step(40);
    EXPECT_EQ(count(trace.Lines(), "send flow @60002"), 1) << "once the group is in";
    send(50024);
    untilLeft();
    ASSERT_STREQ(flowState(), "YesNoMenuState");
    EXPECT_EQ(count(trace.Lines(), "send flow @60003"), 1);
    untilIdle();
    key(kN);
    untilLeft();
    EXPECT_STREQ(flowState(), "PlayIdleState");
    EXPECT_EQ(count(trace.Lines(), "send flow @60003"), 1) << "the yes/no menu closed without a notice";
    EXPECT_EQ(count(trace.Lines(), "send flow @60002"), 1);
}

TEST_F(Menus, SkippingTheTrainingGoesOnWithTheAdventure) {
    struct Case {
        int slot;
        int training;
        const char* target;
    };
    // Training n leads to the mission listed beside it, but without a slot the way goes to MM
    // whatever the training: 2 gives M2100 in slot 1 and MM in none. Training 5 has no mission of
    // its own and leaves the portal's target as it was.
    const Case cases[] = {
        {-1, 2, "MM"},    {0, 1, "M1010"}, {1, 2, "M2100"},
        {2, 3, "M3010"}, {3, 4, "M3060"}, {4, 5, "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + " " + std::to_string(c.training));
        // Defines gf_training again with this case's number in place of the 2 from SetUp. It has
        // to come before open(), which loads the level.
        level("gf_training", "space MainSpace\noption Training " + std::to_string(c.training) + "\n");
        open("gf_training");
        SetCurrentSlot(c.slot);
        mainMenu();
        portalRecord.targetSpace = "unchanged";
        portalRecord.portalExitPending = true;
        click("MenuSkipTutButton");
        EXPECT_EQ(wanted(), "ExitViaPortal");
        EXPECT_EQ(portalRecord.targetSpace, c.target);
        EXPECT_FALSE(portalRecord.portalExitPending);
        // A start value that matches no target, so a slot that could not be read fails the
        // comparison. In the last case the slot must hold "unchanged": what is saved is the
        // portal's target, even when the command did not set it.
        std::string saved = "(none)";
        if (c.slot >= 0) {
            ReadProgressSlot(c.slot, saved);
            EXPECT_EQ(saved, c.target) << "the slot goes on there";
        }
        untilLeft();
        EXPECT_STREQ(flowState(), "PuzzleLoadingState");
        // The slot is chosen outside the fixture's own members, so it is put back to none by hand
        // before the next case.
        SetCurrentSlot(-1);
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------- the yes/no menu

TEST_F(Menus, TheYesNoMenuAnswersByItsQuestion) {
    struct Case {
        const char* space;
        bool editor;
        int purpose;
        int input;  // a key, or CMD_YES / CMD_NO
        const char* state;
    };
    // Escape and Enter count as NO. For the exit question NO leads back to where the player was:
    // the main menu in the headquarters, play in a mission or in the editor. The erase question
    // returns to the adventure menu after either answer.
    const Case cases[] = {
        {"gf_hq", false, 0, kY, "ExitGameState"},
        {"gf_hq", false, 0, kN, "MainMenuState"},
        {"gf_hq", false, 0, kEscape, "MainMenuState"},
        {"gf_hq", false, 0, kEnter, "MainMenuState"},
        {"gf_hq", false, 0, 50030, "MainMenuState"},
        {"gf_hq", true, 0, 50030, "PlayIdleState"},
        {"gf_mission", false, 0, kN, "PlayIdleState"},
        {"gf_mission", false, 0, 50029, "ExitGameState"},
        {"gf_mission", false, 1, kY, "PuzzleLoadingState"},
        {"gf_mission", false, 1, kN, "PlayIdleState"},
        {"gf_mission", false, 2, kY, "AdventureMenuState"},
        {"gf_mission", false, 2, kN, "AdventureMenuState"},
    };
    // Indexed by the purpose: 0 exit, 1 quit the adventure, 2 erase.
    const char* const prompts[] = {"L:EXIT PROMPT", "L:QUIT ADVENTURE PROMPT", "L:ERASE PROMPT"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.space) + " purpose " + std::to_string(c.purpose) + " input " + std::to_string(c.input));
        open(c.space, c.editor);
        if (std::strcmp(flowState(), "MainMenuState") != 0) send(50008);
        untilIdle();
        // The slot is filled and its card picked in every case, not just for the erase question,
        // so that the other answers are seen to leave it alone.
        WriteProgressSlot(3, "M2040");
        record().adventureCard = 3;
        portalRecord.targetSpace = "unchanged";
        // Purposes 1 and 2 are not asked by the main menu's commands, so question and branch are
        // set in the record. The main menu then closes as after any other choice.
        choose("YesNoMenu", c.purpose);
        untilLeft();
        ASSERT_STREQ(flowState(), "YesNoMenuState");
        EXPECT_TRUE(modalDialogOpen);
        EXPECT_EQ(group(), "MenuRUSureGroup");
        EXPECT_EQ(text("MenuRUSureTitle"), prompts[c.purpose]);
        EXPECT_EQ(text("MenuYesButton"), "L:YES");
        EXPECT_EQ(text("MenuNoButton"), "L:NO");
        untilIdle();
        if (c.input == 50029 || c.input == 50030)
            send(c.input);
        else
            key(c.input);
        // One poll takes up the answer and ends the modal state. The group is still closing then,
        // so input is no longer held back while it fades.
        step();
        EXPECT_FALSE(modalDialogOpen) << "a choice ends the question";
        untilLeft();
        EXPECT_STREQ(flowState(), c.state);
        std::string slotSpace;
        const bool erased = c.purpose == 2 && c.input == kY;
        // ReadProgressSlot returns 0 for an empty slot, so the two sides agree only if the slot is
        // gone exactly in the case of YES to the erase question.
        EXPECT_EQ(ReadProgressSlot(3, slotSpace) == 0, erased) << "only YES erases the card's slot";
        EXPECT_EQ(portalRecord.targetSpace, c.purpose == 1 && c.input == kY ? "MM" : "unchanged");
        TearDown();
        SetUp();
    }
}

// The exit command in play opens the question through its own entry port, which asks the
// exit question whatever was asked last.
TEST_F(Menus, TheExitCommandInPlayAsksTheExitQuestion) {
    open("gf_mission");
    // Left over from an erase question. If the entry port did not set the purpose itself, the
    // prompt below would be the erase one.
    record().yesNoPurpose = 2;
    send(50024);
    // Reached without a step: no menu is open in play, so there is no group to close first.
    ASSERT_STREQ(flowState(), "YesNoMenuState");
    EXPECT_EQ(record().yesNoPurpose, 0);
    EXPECT_EQ(text("MenuRUSureTitle"), "L:EXIT PROMPT");
}

// ---------------------------------------------------------------- the abort menu

class AbortMenu : public Menus {
protected:
    // A running puzzle whose run failed: the abort cut-scene, then the abort menu.
    void failedRun() {
        // The run has to be started before 91 is sent, since it is the failure of a running
        // puzzle. untilLeft() then sits out the cut-scene, and the last check fails if that took
        // longer than its limit of 30 s.
        open("gf_mission");
        go();
        ASSERT_TRUE(puzzleRunning);
        send(91);
        ASSERT_STREQ(flowState(), "AbortCutState");
        untilLeft();
        ASSERT_STREQ(flowState(), "AbortMenuState");
    }
};

TEST_F(AbortMenu, TryAgainFadesOutAndStopsTheRun) {
    failedRun();
    EXPECT_EQ(group(), "MenuAbortGroup");
    EXPECT_EQ(text("MenuAbortTitle"), "L:MenuAbortTitle");
    EXPECT_EQ(text("MenuAbortTryAgainButton"), "L:MenuAbortTryAgainButton");
    EXPECT_EQ(text("MenuAbortReturnHQButton"), "L:MenuAbortReturnHQButton");
    untilIdle();
    key(kEnter);
    EXPECT_EQ(wanted(), "") << "only Escape tries again";
    // Started after go(), so that the one 50000 counted at the end is the stop sent on leaving and
    // not the Go that began the run.
    TraceText trace({.guards = false});
    key(kEscape);
    EXPECT_EQ(wanted(), "FadeAndExitMenus");
    // The command only notes what is to be done. The stop is sent after the fade and the camera is
    // put back by play, which keeps the failed scene in view until the panel has faded.
    EXPECT_TRUE(record().goStopOnExit);
    EXPECT_TRUE(record().cameraRestorePending);
    untilLeft();
    ASSERT_STREQ(flowState(), "MenuFadeExitState");
    EXPECT_TRUE(record().fadeInPending);
    EXPECT_TRUE(puzzleRunning) << "the run stops after the fade";
    // The call before covered the closing of the group. This one starts in MenuFadeExitState and
    // so measures the fade alone.
    EXPECT_NEAR(untilLeft(), fadeOutDuration(), 0.05f);
    EXPECT_STREQ(flowState(), "PlayIdleState");
    EXPECT_EQ(count(trace.Lines(), "send flow @50000"), 1);
    EXPECT_FALSE(puzzleRunning);
    EXPECT_TRUE(panelButtonsShown);
    step();
    EXPECT_FALSE(record().fadeInPending) << "play fades the panel back in";
    EXPECT_FALSE(record().cameraRestorePending) << "and puts the camera back";
}

TEST_F(AbortMenu, TheTryAgainButtonAndReturnToHeadquarters) {
    struct Case {
        const char* button;
        const char* branch;
        const char* state;
        const char* target;
    };
    // Trying again stays in the same space and must leave the portal's target alone; returning to
    // the headquarters sets it and goes through loading without a fade.
    const Case cases[] = {
        {"MenuAbortTryAgainButton", "FadeAndExitMenus", "MenuFadeExitState", "unchanged"},
        {"MenuAbortReturnHQButton", "ExitViaPortal", "PuzzleLoadingState", "MM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        failedRun();
        untilIdle();
        portalRecord.targetSpace = "unchanged";
        click(c.button);
        EXPECT_EQ(wanted(), c.branch);
        EXPECT_EQ(portalRecord.targetSpace, c.target);
        untilLeft();
        EXPECT_STREQ(flowState(), c.state);
        TearDown();
        SetUp();
    }
}

// The villain's line from before the menu plays to its end; a choice cuts it.
TEST_F(AbortMenu, AVoiceFromBeforeTheMenuPlaysUntilAChoice) {
    failedRun();
    untilIdle();
    // Started by the test and not by the menu. The ten polls after it show that an open menu does
    // not stop a line it did not start.
    ASSERT_TRUE(playVoice("Reward", "R4401"));
    step(10);
    EXPECT_TRUE(isVoicePlaying());
    click("MenuAbortReturnHQButton");
    step();
    EXPECT_FALSE(isVoicePlaying());
    EXPECT_EQ(voice(), "");
}

// ---------------------------------------------------------------- the reward menu

class RewardMenu : public Menus {
protected:
    // A solved run: the flow gets 50094, as the end of the goal sequence or a stopped
    // replay sends it.
    void solved(const char* space = "gf_mission") {
        open(space);
        go();
        ASSERT_TRUE(puzzleRunning);
        send(50094);
        ASSERT_STREQ(flowState(), "RewardMenuState");
    }
    // Adds two stations, of which only the second carries DOOR_CAM. The expected index 1 therefore
    // shows that the station is found by its attribute and not simply taken as the first.
    void doorStation() {
        KxCameraBase door;
        door.position = NiPoint3(0, -300, 100);
        door.attributes.emplace_back("DOOR_CAM", "");
        KxDirector::instance()->cameraBases.push_back(KxCameraBase());
        KxDirector::instance()->cameraBases.push_back(door);
    }
};

TEST_F(RewardMenu, TheLabelsFollowTheSlotAndTheReplay) {
    struct Case {
        int slot;
        bool replay;
        const char* group;
        const char* first;  // the button under the title
        const char* title;
        const char* replayButton;
    };
    const Case cases[] = {
        {-1, false, "MenuRewardSingleMissionsGroup", "MenuRewardSelectMissionButton", "L:MenuRewardTitle",
         "L:MenuRewardInstantReplayButton"},
        {2, false, "MenuRewardAdventureGroup", "MenuRewardContinueButton", "L:MenuRewardTitle",
         "L:MenuRewardInstantReplayButton"},
        {-1, true, "MenuRewardSingleMissionsGroup", "MenuRewardSelectMissionButton", "L:MenuRewardStopTitle",
         "L:MenuRewardContinueReplayButton"},
        {2, true, "MenuRewardAdventureGroup", "MenuRewardContinueButton", "L:MenuRewardStopTitle",
         "L:MenuRewardContinueReplayButton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + (c.replay ? " replay" : ""));
        open("gf_mission");
        // Set before the menu is entered, because the slot and the replay flag decide the group
        // and its labels when the menu is built. The slot picks the group, the replay picks title
        // and replay button, and the four cases cover each combination.
        SetCurrentSlot(c.slot);
        go();
        record().replayMode = c.replay;
        send(50094);
        ASSERT_STREQ(flowState(), "RewardMenuState");
        EXPECT_EQ(group(), c.group);
        EXPECT_EQ(text("MenuRewardTitle"), c.title);
        EXPECT_EQ(text("MenuRewardInstantReplayButton"), c.replayButton);
        EXPECT_EQ(text(c.first), std::string("L:") + c.first);
        EXPECT_EQ(text("MenuRewardReturnHQButton"), "L:MenuRewardReturnHQButton");
        EXPECT_EQ(KxUIManager::GetButton("GoStop")->IsEnabled(), c.replay);
        EXPECT_EQ(controlPanel->goStopLight(), c.replay ? 1 : 0);
        // The clock at entry. No step has passed since 50094, so the two must be equal.
        EXPECT_FLOAT_EQ(record().rewardStartTime, KxDirector::instance()->clock);
        SetCurrentSlot(-1);
        TearDown();
        SetUp();
    }
}

// Without auto-play the menu starts an instant replay by itself after 15 s: the menus fade
// out, the Go/Stop on the way stops the run and play starts it again as a replay. The
// replay's stop comes back to the menu, which then goes on with the replay on Go/Stop,
// without a fade.
TEST_F(RewardMenu, AnInstantReplayStartsByItselfAndItsStopReturnsToTheMenu) {
    solved();
    TraceText trace({.guards = false});
    // The sum is 15 s of waiting, one step of 1/30 s until the poll that begins the closing, and
    // 0.5 s for the group: about 15.53 s.
    EXPECT_NEAR(untilLeft(), 15.5f + 1.0f / 30.0f, 0.05f) << "the command after 15 s, then the group closes";
    ASSERT_STREQ(flowState(), "MenuFadeExitState");
    EXPECT_TRUE(record().goStopOnExit);
    EXPECT_TRUE(record().replayRequested);
    EXPECT_EQ(count(trace.Lines(), "send flow @50033"), 1) << "sent once";
    untilLeft();
    ASSERT_STREQ(flowState(), "PlayIdleState");
    // The stop on the way out ends the solved run. Play then finds replayRequested and sends Go
    // itself, for which two steps are allowed.
    step(2);
    EXPECT_TRUE(puzzleRunning) << "the replay runs";
    EXPECT_TRUE(record().replayMode);
    EXPECT_EQ(count(trace.Lines(), "send flow @50000"), 2) << "the stop on the way out, then play's Go";

    // The player stops the replay: the reward menu again, for the replay.
    step(30);
    // Empties the trace, so that later counts start from zero.
    trace.Take();
    click("GoStop");
    ASSERT_STREQ(flowState(), "RewardMenuState");
    EXPECT_EQ(text("MenuRewardTitle"), "L:MenuRewardStopTitle");
    EXPECT_TRUE(KxUIManager::GetButton("GoStop")->IsEnabled());
    untilIdle();
    // Six hundred steps are 20 s, past the 15 s after which the menu would act by itself in the
    // case without a replay.
    step(600);
    EXPECT_STREQ(flowState(), "RewardMenuState") << "no automatic command after a replay";
    EXPECT_EQ(voice(), "") << "nor the voice";
    // Set by hand so that the exit can be seen to clear it. A replay that goes on with the flag
    // still set would be indistinguishable from one that was never held.
    currentSpace->holdFlag = true;
    trace.Take();
    click("GoStop");
    EXPECT_EQ(wanted(), "ExitFromMenus");
    untilLeft();
    EXPECT_STREQ(flowState(), "PlayIdleState") << "no fade";
    EXPECT_EQ(count(trace.Lines(), "send flow @50000"), 1) << "only the click's";
    EXPECT_TRUE(puzzleRunning) << "the replay goes on";
    EXPECT_FALSE(currentSpace->holdFlag);
    // The space's time starts over when the menu is left. The replay had already run 30 steps, a
    // full second, and the closing alone takes 0.5 s, so a value under 0.1 s cannot come from time
    // that merely went on.
    EXPECT_LT(currentSpace->elapsedTime, 0.1f);
}

// Go/Stop belongs to the menu only while a replay is stopped; otherwise it is the root's.
TEST_F(RewardMenu, GoStopOutsideAReplayIsNotTheMenus) {
    solved();
    untilIdle();
    // The menu passes the command on because no replay is stopped. It ends the run without
    // touching the choice, so the menu stays open.
    send(50000);
    EXPECT_EQ(wanted(), "");
    EXPECT_FALSE(puzzleRunning) << "the root's Go/Stop stopped the run";
    EXPECT_STREQ(flowState(), "RewardMenuState");
}

TEST_F(RewardMenu, WithAutoPlayTheMenuContinuesAfterFiveSeconds) {
    solved();
    // Set after the menu has opened, so the menu has to look at the mode while polling and not
    // just when it is built.
    autoPlayMode = true;
    TraceText trace({.guards = false});
    // 5 s of waiting, one step and 0.5 s of closing make about 5.53 s. The command is sent a
    // single time although the menu is polled on during the closing.
    EXPECT_NEAR(untilLeft(), 5.5f + 1.0f / 30.0f, 0.05f);
    EXPECT_STREQ(flowState(), "PuzzleLoadingState");
    EXPECT_EQ(count(trace.Lines(), "send flow @50032"), 1);
    EXPECT_TRUE(record().doorCamOnExit);
}

TEST_F(RewardMenu, ContinueLeavesThroughThePortalWithTheDoorCamera) {
    struct Case {
        const char* option;      // the level's PortalExitDelay, or null
        const char* configured;  // the installation's, or null
        float delay;
    };
    // The level's option wins over the installation's value, and 0 stands when neither is given.
    // An option that is not a number still counts as given: "soon" reads as 0 and does not fall
    // back to 2.5.
    const Case cases[] = {
        {nullptr, nullptr, 0.0f},
        {nullptr, "2.5", 2.5f},
        {"1.25", "2.5", 1.25f},
        {"soon", "2.5", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option ? c.option : "-") + " " + (c.configured ? c.configured : "-"));
        std::string options = c.option ? std::string("option PortalExitDelay ") + c.option + "\n" : "";
        // The door names its target as Portal_gf_yard, and the expected target below is gf_yard,
        // the part after the prefix.
        level("gf_portal", "space MainSpace\n" + options +
                               "actor TESTUNIT door listener\n  attr Tagname s door\n  attr UI_Select s Portal_gf_yard\nend\n");
        // Takes away a value that an earlier case may have left, so the cases without one really
        // run without it.
        KxInfo::Set(ConfigState, "PortalExitDelay");
        if (c.configured) KxInfo::Set(ConfigState, "PortalExitDelay", std::strtof(c.configured, nullptr));
        // The Continue button belongs to the adventure group, which is shown only with a slot
        // chosen. Without this line click() would find no such button.
        SetCurrentSlot(1);
        solved("gf_portal");
        doorStation();
        untilIdle();
        TraceText trace({.guards = false});
        click("MenuRewardContinueButton");
        EXPECT_EQ(wanted(), "ExitViaPortal");
        EXPECT_FLOAT_EQ(record().portalExitDelay, c.delay);
        EXPECT_EQ(portalRecord.targetSpace, "gf_yard");
        EXPECT_TRUE(portalRecord.portalExitPending);
        EXPECT_EQ(count(trace.Lines(), "send @space @93"), 1) << "the space hears it";
        // The same command again, with no step in between, so the group is still there. It must
        // not tell the space a second time.
        send(50032);
        EXPECT_EQ(count(trace.Lines(), "send @space @93"), 1) << "once a branch is chosen, no more";
        untilLeft();
        EXPECT_STREQ(flowState(), "PuzzleLoadingState");
        EXPECT_EQ(currentCameraBase, 1) << "the door's station";
        SetCurrentSlot(-1);
        TearDown();
        SetUp();
    }
}

TEST_F(RewardMenu, TheKeyAndTheReturnButtonsLeadToTheHeadquarters) {
    struct Case {
        int slot;
        int input;  // a key, or a button's command
        const char* button;
        bool selectMission;
        const char* target;
    };
    // Escape does what the first button does: without a slot it selects a mission, going to MM
    // with selectMissionOnLoad set, and with a slot it continues through the door to gf_yard. The
    // return button goes to MM in both, without the selection. The input is 0 where a button is
    // clicked.
    const Case cases[] = {
        {-1, kEscape, nullptr, true, "MM"},
        {2, kEscape, nullptr, false, "gf_yard"},
        {-1, 0, "MenuRewardSelectMissionButton", true, "MM"},
        {-1, 0, "MenuRewardReturnHQButton", false, "MM"},
        {2, 0, "MenuRewardReturnHQButton", false, "MM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + " " + (c.button ? c.button : "Escape"));
        level("gf_portal",
              "space MainSpace\nactor TESTUNIT door listener\n  attr Tagname s door\n  attr UI_Select s Portal_gf_yard\nend\n");
        SetCurrentSlot(c.slot);
        solved("gf_portal");
        untilIdle();
        key(kEnter);
        EXPECT_EQ(wanted(), "") << "only Escape";
        if (c.button)
            click(c.button);
        else
            key(c.input);
        EXPECT_EQ(wanted(), "ExitViaPortal");
        EXPECT_EQ(record().selectMissionOnLoad, c.selectMission);
        EXPECT_EQ(portalRecord.targetSpace, c.target);
        untilLeft();
        EXPECT_STREQ(flowState(), "PuzzleLoadingState");
        SetCurrentSlot(-1);
        TearDown();
        SetUp();
    }
}

// After a second the robot guide speaks the reward line, once, over the build music.
TEST_F(RewardMenu, TheRewardLineIsSpokenOnceOverTheBuildMusic) {
    solved();
    // Music is started and stopped at once, so a source exists but is silent. The menu has to
    // notice that it no longer plays, not merely that there is none.
    playMusic(0);
    currentMusicSource()->Stop();
    // 25 steps are about 0.83 s, still short of the second; the ten that follow bring it to about
    // 1.17 s. The line must start between the two checks.
    step(25);
    EXPECT_EQ(currentMusicSource(), musicSlotSource(3)) << "no music played: the build music";
    EXPECT_EQ(voice(), "");
    step(10);
    EXPECT_EQ(voice(), "audio/voice/Taunt");
    step(90);
    EXPECT_EQ(voice(), "") << "the ended line is let go";
    // Once the line has been spoken the delay is set out of reach, so that no later poll finds it
    // due again.
    EXPECT_EQ(record().rewardVoiceDelay, FLT_MAX);
}

TEST_F(RewardMenu, ATrainingHearsOfTheRewardMenuAndNothingRunsByItself) {
    solved("gf_training");
    ASSERT_TRUE(isTrainingActive());
    TraceText trace({.guards = false});
    // 600 steps are 20 s, longer than the 1 s of the reward line, the 5 s of auto-play and the 15
    // s of the instant replay, so each of them would have shown by now.
    step(30 * 20);
    EXPECT_STREQ(flowState(), "RewardMenuState");
    EXPECT_EQ(count(trace.Lines(), "send flow @60022"), 1);
    EXPECT_EQ(voice(), "");
}

// ---------------------------------------------------------------- leaving the menus

TEST_F(Menus, LeavingTheMenusEndsTheSequenceAndShowsThePanelButtons) {
    open("gf_mission");
    mainMenu();
    // Switched on by hand, since opening the menu from play does not start a goal sequence. Both
    // flags are true before leaving, so the test can see that one is cleared and the other kept.
    sequenceActive = true;
    currentSpace->holdFlag = true;
    send(50025);
    untilLeft();
    ASSERT_STREQ(flowState(), "PlayIdleState");
    EXPECT_FALSE(sequenceActive);
    EXPECT_TRUE(panelButtonsShown);
    EXPECT_TRUE(currentSpace->holdFlag) << "only a replay's exit lets the space go";
    EXPECT_TRUE(KxUIManager::GetButton("Menu")->IsEnabled());
}

}  // namespace
