// The game flow from inside: its machine's layout, the held keys, missions and progress,
// music, voice and sounds, with the plug-in's code linked in and the platform for real.
#include <gtest/gtest.h>

#include "Harness.h"
#include "crt/KxTime.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include "flow/GameFlow.h"
#include "flow/GameFlowBehavior.h"
#include "flow/InputMachine.h"
#include "flow/Music.h"
#include "flow/Progress.h"
#include "flow/Voice.h"
#include "host/Game.h"
#include "ni/NiA3dSound.h"
#include "rootcore/KxTrace.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxSound.h"
#include "stagecore/KxSpace.h"
#include "stagecore/Localize.h"
#include "training/Training.h"

namespace fs = std::filesystem;
using namespace gameflow;

namespace {

// The data folder is fixed at build time. The host game, the sound system and the interface layout
// all read from it, so these tests depend on the real files there and on their lengths and names.
const std::string kData = KX_DATA_DIR;
frame::Unloader<GameFlowBehavior::Machines> g_unloader;

// A scratch folder that lives as long as its owner. As a fixture member it is destroyed after
// TearDown() has run, so a fixture can still let go of its files there before the folder is
// removed.
struct TempDir {
    fs::path path;
    TempDir() {
        path = testing_support::ScratchDir("kxflowsvc");
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    // Returns the full path of a file in the folder, making parent folders on the way. The file
    // itself is written only when there is text: File("GameState.txt") gives a path where nothing
    // exists yet. The stream is a temporary, so it is flushed and closed before the path is
    // returned and the caller can load the file at once.
    std::string File(const std::string& name, const std::string& text = "") const {
        const fs::path p = path / name;
        fs::create_directories(p.parent_path());
        if (!text.empty()) std::ofstream(p) << text;
        return p.string();
    }
};

// ---------------------------------------------------------------- the machine's layout

enum class K { State, Composite, Entry, Exit, Choice };
// One expected node. The row's position matters as much as its contents, because row i is compared
// with the machine's member i; a node added to the machine needs its row at the same place, and
// the totals in the first test change with it.
struct NodeRow {
    const char* name;
    K kind;
    const char* parent;  // "" for the machine
    // Transitions leaving the node itself. A composite counts its own and not those of its
    // children: PlayState has 31 although PlayIdleState below it has one more.
    int transitions;
};
// The game-flow machine's nodes in member order, as the game defines them (the one
// difference: LogosEntryPort belongs to StartState and has the transition into LogosState).
const NodeRow kNodes[] = {
    {"MainState", K::Composite, "", 8},
    {"AbortCutState", K::State, "MainState", 1},
    {"HintState", K::State, "MainState", 2},
    {"ActorInfoState", K::State, "MainState", 3},
    {"CreditsState", K::State, "MainState", 1},
    {"VillainOutroState", K::State, "MainState", 1},
    {"LoadingScreenState", K::State, "MainState", 1},
    {"ExitGameState", K::State, "MainState", 1},
    {"MenusState", K::Composite, "MainState", 0},
    {"AbortMenuState", K::State, "MenusState", 3},
    {"AdvOptionsMenuState", K::State, "MenusState", 5},
    {"AdventureMenuState", K::State, "MenusState", 4},
    {"BriefingState", K::State, "MenusState", 4},
    {"MenuFadeExitState", K::State, "MenusState", 1},
    {"MainMenuState", K::State, "MenusState", 10},
    {"OptionsMenuState", K::State, "MenusState", 6},
    {"RewardMenuState", K::State, "MenusState", 6},
    {"SingleMissionsMenuState", K::State, "MenusState", 4},
    {"YesNoMenuState", K::State, "MenusState", 4},
    {"AbortMenuEntryPort", K::Entry, "MenusState", 1},
    {"YesNoMenuEntryPort", K::Entry, "MenusState", 1},
    {"MainMenuEntryPort", K::Entry, "MenusState", 1},
    {"RewardMenuEntryPort", K::Entry, "MenusState", 1},
    {"SingleMissionsMenuEntryPort", K::Entry, "MenusState", 1},
    {"MenusExitGamePort", K::Exit, "MenusState", 1},
    {"MenusExitToLoadingPort", K::Exit, "MenusState", 1},
    {"MenusExitToPlayPort", K::Exit, "MenusState", 1},
    {"MenuChoice", K::Choice, "MenusState", 13},
    {"NavInOutDragState", K::State, "MainState", 2},
    {"NavOrbitDragState", K::State, "MainState", 2},
    {"NavPivotDragState", K::State, "MainState", 2},
    {"NavSlideDragState", K::State, "MainState", 2},
    {"StartState", K::Composite, "MainState", 0},
    {"DemoLoopState", K::State, "StartState", 2},
    {"EditorFileMachine", K::Composite, "StartState", 0},
    {"ActorBrowserState", K::State, "EditorFileMachine", 1},
    {"SaveAsState", K::State, "EditorFileMachine", 1},
    {"EditorMessageState", K::State, "EditorFileMachine", 1},
    {"PuzzleBrowserState", K::State, "EditorFileMachine", 2},
    {"EditorFileEntryPort", K::Entry, "EditorFileMachine", 1},
    {"EditorMessageEntryPort", K::Entry, "EditorFileMachine", 1},
    {"EditorFileExitToLoadingPort", K::Exit, "EditorFileMachine", 1},
    {"EditorFileExitToPlayPort", K::Exit, "EditorFileMachine", 1},
    {"EditorFileChoice", K::Choice, "EditorFileMachine", 4},
    {"LogosState", K::State, "StartState", 1},
    {"LogosEntryPort", K::Entry, "StartState", 1},
    {"StartEditorFileEntryPort", K::Entry, "StartState", 1},
    {"StartChoiceEntryPort", K::Entry, "StartState", 1},
    {"DemoLoopEntryPort", K::Entry, "StartState", 1},
    {"StartMessageEntryPort", K::Entry, "StartState", 1},
    {"StartExitToLoadingPort", K::Exit, "StartState", 1},
    {"StartExitToPlayPort", K::Exit, "StartState", 1},
    {"AfterLogosChoice", K::Choice, "StartState", 3},
    {"StartChoice", K::Choice, "StartState", 2},
    {"VillainIntroState", K::State, "MainState", 1},
    {"PuzzleLoadingState", K::State, "MainState", 1},
    {"CameraMoveState", K::State, "MainState", 1},
    {"GoalState", K::State, "MainState", 1},
    {"RotateUnitState", K::State, "MainState", 1},
    {"PlayState", K::Composite, "MainState", 31},
    {"PlayIdleState", K::State, "PlayState", 1},
    {"LockMachine", K::Composite, "PlayState", 3},
    {"UnitDragState", K::State, "LockMachine", 1},
    {"LockReadyState", K::State, "LockMachine", 1},
    {"LockEntryPort", K::Entry, "LockMachine", 1},
    {"LockExitPort", K::Exit, "LockMachine", 1},
    {"PlayEntryPort", K::Entry, "PlayState", 1},
    {"PlayExitToEditorFilePort", K::Exit, "PlayState", 1},
    {"PlayExitToHelpPort", K::Exit, "PlayState", 1},
    {"PlayExitToStartPort", K::Exit, "PlayState", 1},
    {"PlaySelectChoice", K::Choice, "PlayState", 2},
    {"RightButtonWaitState", K::State, "MainState", 2},
    {"AbortCutEntryPort", K::Entry, "MainState", 1},
    {"GoalEntryPort", K::Entry, "MainState", 1},
    {"GameOverChoice", K::Choice, "MainState", 2},
    {"SelectChoice", K::Choice, "MainState", 1},
    {"DropChoice", K::Choice, "MainState", 2},
    {"SpaceLoadedChoice", K::Choice, "MainState", 5},
    {"AfterGoalChoice", K::Choice, "MainState", 3},
    {"DormantState", K::State, "", 0},
};

// Reduces a node to the table's kinds. Composites report the same node type as plain states, so
// isComposite() has to separate them. Whatever is neither a state nor a port counts as a choice.
K kindOf(KxParent* n) {
    switch (n->getNodeType()) {
    case KxNodeType::State: return static_cast<KxState*>(n)->isComposite() ? K::Composite : K::State;
    case KxNodeType::EntryPort: return K::Entry;
    case KxNodeType::ExitPort: return K::Exit;
    default: return K::Choice;
    }
}

// Checks the table against itself first, then the machine against the table. The totals catch a
// row lost or mistyped in the table: 43 states, 16 entry ports, 11 exit ports and 10 choices make
// the 80 rows.
TEST(GameFlowLayout, NodesParentsOrderAndKindsFollowTheTable) {
    GameFlowMachine m;
    ASSERT_TRUE(m.valid()) << m.layoutError();
    std::map<K, int> kinds;
    int transitions = 0;
    for (const NodeRow& row : kNodes) {
        transitions += row.transitions;
        ++kinds[row.kind];
    }
    EXPECT_EQ(std::size(kNodes), 80u);
    EXPECT_EQ(kinds[K::State] + kinds[K::Composite], 43);
    EXPECT_EQ(kinds[K::Composite], 6);
    EXPECT_EQ(kinds[K::Entry], 16);
    EXPECT_EQ(kinds[K::Exit], 11);
    EXPECT_EQ(kinds[K::Choice], 10);
    EXPECT_EQ(transitions, 189);  // 188 of the states and choices, and LogosEntryPort's
    // The machine counts its transitions as members too, so 80 nodes and 189 transitions make 269.
    // This is an ASSERT because the loop below indexes members by row number, which relies on the
    // nodes coming first and being complete.
    ASSERT_EQ(m.nodeCount(), static_cast<int>(std::size(kNodes)) + transitions);
    for (int i = 0; i < static_cast<int>(std::size(kNodes)); ++i) {
        const NodeRow& row = kNodes[i];
        KxParent* n = m.nodeAt(i);
        ASSERT_TRUE(n);
        EXPECT_STREQ(n->getName(), row.name) << "member " << i;
        EXPECT_EQ(kindOf(n), row.kind) << row.name;
        KxParent* parent = n->getParent();
        // A top-level node has the machine itself as its parent, which the table writes as an
        // empty name. MainState and DormantState are the two rows of that sort.
        EXPECT_STREQ(parent == &m ? "" : parent->getName(), row.parent) << row.name;
        EXPECT_EQ(n->getNumTrans(), row.transitions) << row.name;
        EXPECT_EQ(n->getMachine(), &m) << row.name;
    }
}

// Writes a transition as target, kind and triggers, for example "AbortCutEntryPort k1 [91]".
// Triggers keep their stored order, so a comparison with such a text fails on a reordered list as
// well as on a changed one; a transition without triggers ends in "[]".
std::string describe(KxTransition* t) {
    std::string s = std::string(t->getTarget()->getName()) + " k" + std::to_string(t->getKind()) + " [";
    for (int i = 0; i < t->getNumTriggers(); ++i) s += (i ? "," : "") + std::to_string(t->getTrigger(i));
    return s + "]";
}

// The layout test counts transitions; this one checks where they lead. MainState's eight are
// compared in order with kind and triggers, then each of the 27 ports and the named branches of
// the ten choice points are followed one step.
TEST(GameFlowLayout, RootTransitionsAndWhereEveryPortAndBranchLeads) {
    GameFlowMachine m;
    ASSERT_TRUE(m.valid());
    std::vector<std::string> root;
    KxParent* main = m.node("MainState");
    for (int i = 0; i < main->getNumTrans(); ++i) root.push_back(describe(main->getTrans(i)));
    EXPECT_EQ(root, (std::vector<std::string>{
                        "DormantState k0 [23]", "MainState k2 [50000]", "MainState k2 [50001]",
                        "AbortCutEntryPort k1 [91]", "GoalEntryPort k1 [90]", "RewardMenuEntryPort k1 [50094]",
                        "DemoLoopEntryPort k1 [50093]", "MainState k2 [50002,50003,50004,50005,50006,50007]"}));
    // Targets are one step only, so a path through nested composites is a chain of entries:
    // PlayExitToEditorFilePort leads to StartEditorFileEntryPort, that to EditorFileEntryPort, and
    // that to EditorFileChoice, where a branch is picked.
    const std::map<std::string, std::string> leads = {
        {"AbortMenuEntryPort", "AbortMenuState"}, {"YesNoMenuEntryPort", "YesNoMenuState"},
        {"MainMenuEntryPort", "MainMenuState"}, {"RewardMenuEntryPort", "RewardMenuState"},
        {"SingleMissionsMenuEntryPort", "SingleMissionsMenuState"}, {"MenusExitGamePort", "ExitGameState"},
        {"MenusExitToLoadingPort", "PuzzleLoadingState"}, {"MenusExitToPlayPort", "PlayEntryPort"},
        {"EditorFileEntryPort", "EditorFileChoice"}, {"EditorMessageEntryPort", "EditorMessageState"},
        {"EditorFileExitToLoadingPort", "StartExitToLoadingPort"}, {"EditorFileExitToPlayPort", "StartExitToPlayPort"},
        {"LogosEntryPort", "LogosState"}, {"StartEditorFileEntryPort", "EditorFileEntryPort"},
        {"StartChoiceEntryPort", "StartChoice"}, {"DemoLoopEntryPort", "DemoLoopState"},
        {"StartMessageEntryPort", "EditorMessageEntryPort"}, {"StartExitToLoadingPort", "PuzzleLoadingState"},
        {"StartExitToPlayPort", "PlayEntryPort"}, {"LockEntryPort", "LockReadyState"}, {"LockExitPort", "PlayIdleState"},
        {"PlayEntryPort", "PlaySelectChoice"}, {"PlayExitToEditorFilePort", "StartEditorFileEntryPort"},
        {"PlayExitToHelpPort", "StartMessageEntryPort"}, {"PlayExitToStartPort", "StartChoiceEntryPort"},
        {"AbortCutEntryPort", "AbortCutState"}, {"GoalEntryPort", "GoalState"},
    };
    for (const auto& [port, target] : leads) {
        KxParent* p = m.node(port.c_str());
        // A port just passes control on: exactly one way out, and no trigger on it. The ASSERT
        // guards getTrans(0) below against a missing port or one without a transition.
        ASSERT_TRUE(p && p->getNumTrans() == 1) << port;
        EXPECT_STREQ(p->getTrans(0)->getTarget()->getName(), target.c_str()) << port;
        EXPECT_EQ(p->getTrans(0)->getNumTriggers(), 0) << port;
    }
    // Branches are looked up by name, so their order here is free. The lists agree in length with
    // the counts in kNodes (MenuChoice has 13, SelectChoice 1), and it is that table which catches
    // a branch added to the machine but not listed here.
    const std::map<std::string, std::vector<std::pair<std::string, std::string>>> branches = {
        {"MenuChoice", {{"AbortMenu", "AbortMenuState"}, {"AdvOptionsMenu", "AdvOptionsMenuState"},
                        {"AdventureMenu", "AdventureMenuState"}, {"Briefing", "BriefingState"},
                        {"ExitFromMenus", "MenusExitToPlayPort"}, {"ExitGame", "MenusExitGamePort"},
                        {"ExitViaPortal", "MenusExitToLoadingPort"}, {"FadeAndExitMenus", "MenuFadeExitState"},
                        {"MainMenu", "MainMenuState"}, {"OptionsMenu", "OptionsMenuState"},
                        {"RewardMenu", "RewardMenuState"}, {"SingleMissionsMenu", "SingleMissionsMenuState"},
                        {"YesNoMenu", "YesNoMenuState"}}},
        {"EditorFileChoice", {{"GoActor", "ActorBrowserState"}, {"GoPuz", "PuzzleBrowserState"},
                              {"GoSave", "SaveAsState"}, {"GoStart", "EditorFileExitToPlayPort"}}},
        {"AfterLogosChoice", {{"To_DemoLoop", "DemoLoopState"}, {"To_FirstSpace", "StartExitToLoadingPort"},
                              {"To_ShowLogos", "LogosState"}}},
        {"StartChoice", {{"To_FirstSpace", "StartExitToLoadingPort"}, {"To_ShowLogos", "LogosEntryPort"}}},
        {"PlaySelectChoice", {{"NoUnitIsSelected", "PlayIdleState"}, {"UnitIsSelected", "LockEntryPort"}}},
        {"GameOverChoice", {{"ToGameOver", "ExitGameState"}, {"ToYesNoMenu", "YesNoMenuEntryPort"}}},
        {"SelectChoice", {{"DoSelect", "PlayEntryPort"}}},
        {"DropChoice", {{"PickedAPortal", "PuzzleLoadingState"}, {"ToUnitSelected", "PlayEntryPort"}}},
        {"SpaceLoadedChoice", {{"GameMenuUp", "MainMenuEntryPort"}, {"SM_MenuUp", "SingleMissionsMenuEntryPort"},
                               {"ToCredits", "CreditsState"}, {"ToFlyThrough", "LoadingScreenState"},
                               {"ToJustLoaded", "PlayEntryPort"}}},
        {"AfterGoalChoice", {{"EndGame", "VillainOutroState"}, {"PortalExit", "PuzzleLoadingState"},
                             {"RewardMenu", "RewardMenuEntryPort"}}},
    };
    for (const auto& [choice, list] : branches) {
        auto* c = static_cast<KxChoicePoint*>(m.node(choice.c_str()));
        ASSERT_TRUE(c) << choice;
        for (const auto& [branch, target] : list) {
            KxTransition* t = c->branchTransition(branch.c_str());
            ASSERT_TRUE(t) << choice << " " << branch;
            EXPECT_STREQ(t->getTarget()->getName(), target.c_str()) << choice << " " << branch;
        }
        // An unknown branch name gives null instead of some default branch, so a misspelt name can
        // be told from a real one.
        EXPECT_EQ(c->branchTransition("nosuchbranch"), nullptr);
    }
}

// The input machine is checked transition by transition, since the held keys and buttons depend on
// its triggers; the first entry shows that it goes dormant on event 23, like the game flow. Of the
// training machine only a valid layout is required.
TEST(GameFlowLayout, TheInputAndTrainingMachinesAreWhatTheFlowNeeds) {
    InputMachine input;
    ASSERT_TRUE(input.valid()) << input.layoutError();
    KxParent* state = input.node("InputState");
    ASSERT_TRUE(state);
    std::vector<std::string> got;
    for (int i = 0; i < state->getNumTrans(); ++i) got.push_back(describe(state->getTrans(i)));
    EXPECT_EQ(got, (std::vector<std::string>{"DormantState k0 [23]", "InputState k2 [54,50]", "InputState k2 [3]",
                                             "InputState k2 [7]", "InputState k2 [8]", "InputState k2 [12]",
                                             "InputState k2 [13]", "InputState k2 [0]", "InputState k2 [1]"}));
    TrainingMachine training;
    EXPECT_TRUE(training.valid());
}

// ---------------------------------------------------------------- held keys

// The game flow from this binary on an actor of a host game.
class FlowActor : public ::testing::Test {
protected:
    // Configuration and localised texts are global and outlive a test, so both are emptied before
    // the game is made. The flow actor is not made here: a test may first set options or load
    // texts and then call start().
    void SetUp() override {
        KxInfo::Clear(ConfigState);
        Localize::Clear();
        game_ = std::make_unique<host::Game>(host::GameOptions{"", kData, 1.0f / 30.0f, 0});
    }
    // Event 23 takes the flow machine to DormantState, which frees what its set-up made. It is
    // sent and drained while the game still exists. A test that has already ended its actor sets
    // actor_ to null, and the event is then not sent a second time.
    void TearDown() override {
        if (actor_) {
            KxEventManager::SendEvent(actor_, new KxEvent(23));
            KxEventManager::Drain();
        }
        game_.reset();
        actor_ = nullptr;
        KxDirector::instance()->Reset();
        Localize::Clear();
    }
    // Loads a minimal level and puts an actor with the flow behaviour into its space. The final
    // drain lets the machine finish its set-up, so a test can look at the tools and flags directly
    // after the call. A failed ASSERT in here leaves only this helper, not the test that called
    // it.
    void start() {
        const std::string level = dir_.File("level.lvl", "space Test\nactor TESTENV env1 -\nend\n");
        std::string error;
        ASSERT_TRUE(game_->LoadLevel(level, error)) << error;
        actor_ = new KxActor("TESTIDLE", "flow");
        actor_->AddBehavior(new GameFlowBehavior());
        game_->Space()->InsertActor(actor_);
        KxEventManager::Drain();
    }
    // Events are queued, so the drain is what brings a key to the flow; without it the flags would
    // still show the state before the key.
    void key(int code, bool down) {
        down ? KxKeyboard::Press(code) : KxKeyboard::Release(code);
        KxEventManager::Drain();
    }
    // Collects every flag that is set, in enum order. Comparing the whole list with a single flag
    // proves two things at once: the right flag is set and no other one is.
    std::vector<HeldKey> held() const {
        std::vector<HeldKey> out;
        for (int i = 0; i < kHeldKeys; ++i)
            if (heldKeys[i]) out.push_back(static_cast<HeldKey>(i));
        return out;
    }

    TempDir dir_;
    std::unique_ptr<host::Game> game_;
    NiPointer<KxActor> actor_;
};

// Goes through the default bindings one key at a time. The key is released before the next case,
// so a flag that stuck would show up as an extra entry in the following list as well.
TEST_F(FlowActor, EachHeldKeySetsItsOwnFlagUntilReleased) {
    start();
    struct Case {
        int key;
        HeldKey flag;
    };
    const Case cases[] = {{38, HELD_UP}, {40, HELD_DOWN}, {37, HELD_LEFT}, {39, HELD_RIGHT}, {33, HELD_PAGE_UP},
                          {34, HELD_PAGE_DOWN}, {'A', HELD_A}, {'Z', HELD_Z}, {'Q', HELD_Q}, {'W', HELD_W},
                          {'S', HELD_S}, {'X', HELD_X}, {18, HELD_ALT}, {17, HELD_CONTROL}, {16, HELD_SHIFT}};
    for (const Case& c : cases) {
        key(c.key, true);
        EXPECT_EQ(held(), std::vector<HeldKey>{c.flag}) << c.key;
        key(c.key, false);
        EXPECT_TRUE(held().empty()) << c.key;
    }
    // Keys that the flow may use for other things but that have no held flag. A key falling
    // through to the wrong test would set one of the fifteen flags here.
    for (int other : {int('R'), int('F'), 27, 13, int('Y'), 112}) {
        key(other, true);
        EXPECT_TRUE(held().empty()) << other;
        key(other, false);
    }
    // The two buttons have separate flags: 1 drives the left one and 4 the right one. Both go down
    // before a single drain, and releasing 1 must leave the right button held.
    KxMouse::ButtonDown(1);
    KxMouse::ButtonDown(4);
    KxEventManager::Drain();
    EXPECT_TRUE(leftButtonHeld);
    EXPECT_TRUE(rightButtonHeld);
    KxMouse::ButtonUp(1);
    KxEventManager::Drain();
    EXPECT_FALSE(leftButtonHeld);
    EXPECT_TRUE(rightButtonHeld);
}

// "Kbd Q" localised to a text beginning with A: A is tested before Q, so pressing A sets the
// A flag and nothing sets Q any more.
TEST_F(FlowActor, ALocalisedBindingCountsForTheFirstTestThatNamesIt) {
    std::string error;
    // Only the first character of a text becomes the binding: "Aq" gives 'A' and "I" gives 'I'.
    // KEY_ESCAPE has no text here and keeps its default of 27.
    ASSERT_TRUE(Localize::Load(dir_.File("Lang.txt", "text \"Kbd Q\" \"Aq\"\ntext \"Kbd Up\" \"I\"\n"), error)) << error;
    start();
    EXPECT_EQ(boundKey(KEY_Q), 'A');
    EXPECT_EQ(boundKey(KEY_UP), 'I');
    EXPECT_EQ(boundKey(KEY_ESCAPE), 27);
    key('A', true);
    EXPECT_EQ(held(), std::vector<HeldKey>{HELD_A});
    key('A', false);
    key('Q', true);
    EXPECT_TRUE(held().empty());
    key('Q', false);
    key('I', true);
    EXPECT_EQ(held(), std::vector<HeldKey>{HELD_UP});
    key('I', false);
    // A localised binding replaces the default and does not add to it: once "Kbd Up" is I, key 38
    // sets nothing.
    key(38, true);
    EXPECT_TRUE(held().empty());
}

// The option has to be set after SetUp(), which clears the configuration, and before start(),
// where the flow reads it. The test then checks that the set-up makes all six tools and a space of
// its own below the scene root, and that event 23 takes every one of them away again.
TEST_F(FlowActor, SetUpMakesTheToolsAndTeardownFreesThem) {
    KxInfo::Set(ConfigState, "PuzzleEditor", true);
    start();
    EXPECT_TRUE(messageWindow && mousePick && controlPanel && selectionManager && toolBox && debugWindow);
    EXPECT_TRUE(editorMode);
    ASSERT_TRUE(currentSpace);
    EXPECT_STREQ(currentSpace->GetName(), "MainSpace");
    EXPECT_EQ(currentSpace->GetParent(), KxDirector::instance()->GetSceneRoot());
    KxEventManager::SendEvent(actor_, new KxEvent(23));
    KxEventManager::Drain();
    EXPECT_FALSE(messageWindow || mousePick || controlPanel || selectionManager || toolBox || debugWindow);
    EXPECT_FALSE(currentSpace);
    // The flow has already been ended, so TearDown() must not send it another 23.
    actor_ = nullptr;
}

// A game-flow actor removed without its 23 leaves its game set up; the next one's set-up
// tears that game down first rather than loading a second interface and music over it.
TEST_F(FlowActor, ASetUpAfterAFlowActorRemovedWithoutEndingStartsClean) {
    start();
    // The number of loaded sound sources is the measure for this test. A second set-up over a game
    // still standing would load the layout's sounds and the music again and raise it.
    const int sources = KxStreamingAudioManager::GetNumSources();
    ASSERT_GT(sources, 0);  // the layout's sounds and the music
    // Holding the first space keeps its memory from being reused. Without this reference the new
    // space could land at the same address, and the inequality below would fail although the space
    // is new.
    NiPointer<KxSpace> firstSpace = currentSpace;
    game_->Space()->DelActor(actor_);
    actor_ = nullptr;
    KxEventManager::Drain();
    // A trace sink that counts messages containing "skipped", the sign that the layout met a
    // button or group already there. Records of other kinds and records without text are passed
    // over.
    struct Skips : KxTraceSink {
        void Record(const KxTraceRecord& r) override {
            if (r.kind == KxTraceKind::Message && r.text && std::strstr(r.text, "skipped")) ++count;
        }
        int count = 0;
    } skips;
    KxTraceSink* previous = kxtrace::SetSink(&skips);
    actor_ = new KxActor("TESTIDLE", "flow2");
    actor_->AddBehavior(new GameFlowBehavior());
    game_->Space()->InsertActor(actor_);
    KxEventManager::Drain();
    // The sink is a local object, so the previous one goes back before the test can end. Nothing
    // between the two SetSink() calls may return early, which is why no ASSERT stands there.
    kxtrace::SetSink(previous);
    EXPECT_EQ(skips.count, 0);  // no button or group of the layout was found taken
    EXPECT_EQ(KxStreamingAudioManager::GetNumSources(), sources);
    EXPECT_TRUE(messageWindow && mousePick && controlPanel && selectionManager);
    EXPECT_TRUE(currentSpace && currentSpace != firstSpace);
    KxEventManager::SendEvent(actor_, new KxEvent(23));
    KxEventManager::Drain();
    EXPECT_EQ(KxStreamingAudioManager::GetNumSources(), 0);
    actor_ = nullptr;
}

// ---------------------------------------------------------------- missions and progress

TEST(Missions, CodesParseOnlyAsMAndFourDigits) {
    struct Case {
        const char* code;
        bool ok;
        int episode, number;
    };
    const Case cases[] = {
        {"M1010", true, 1, 10}, {"M2100", true, 2, 100}, {"M0001", true, 0, 1}, {"M9999", true, 9, 999},
        {"M101", false, 0, 0},  {"M10100", false, 0, 0}, {"X1010", false, 0, 0}, {"m1010", false, 0, 0},
        {"M10a0", false, 0, 0}, {"M1-12", false, 0, 0},  {"M1 23", false, 0, 0}, {"M+123", false, 0, 0},
        {"", false, 0, 0},      {"Credits", false, 0, 0}, {"MM", false, 0, 0},
    };
    for (const Case& c : cases) {
        int episode = -1, number = -1;
        EXPECT_EQ(ParseMissionCode(c.code, episode, number), c.ok) << c.code;
        if (c.ok) {
            EXPECT_EQ(episode, c.episode) << c.code;
            EXPECT_EQ(number, c.number) << c.code;
        }
    }
    EXPECT_EQ(DefaultMissionCode(), "M1010");
    // Both ends of the range belong to it, and a range of one value is allowed: 3 to 3 can give
    // nothing but 3. For 1 to 4 only the bounds are checked, not how the values are spread.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(RandomInRange(3, 3), 3);
    for (int i = 0; i < 50; ++i) {
        const int r = RandomInRange(1, 4);
        EXPECT_TRUE(r >= 1 && r <= 4) << r;
    }
}

// Fixture for the saved slots. The game state, its file and the current slot are global, so they
// are set up for each test and undone after it; a current slot of -1 means that there is none. The
// file's path is bound, but the file does not exist until something saves.
class Progress : public ::testing::Test {
protected:
    void SetUp() override {
        KxInfo::Clear(GameState);
        file_ = dir_.File("GameState.txt");
        KxInfo::SetFile(GameState, file_);
        SetCurrentSlot(-1);
    }
    void TearDown() override {
        KxInfo::Clear(GameState);
        // The binding is dropped while the folder still exists, so no later save goes to a path
        // that has been removed.
        KxInfo::SetFile(GameState, "");
        SetCurrentSlot(-1);
    }
    // Empties the state in memory before loading it, so whatever a test reads afterwards can only
    // have come from the file. This is how the tests show that a write was really saved.
    void reload() {
        KxInfo::Clear(GameState);
        std::string error;
        ASSERT_TRUE(KxInfo::Load(GameState, file_, error)) << error;
    }
    TempDir dir_;
    std::string file_;
};

TEST_F(Progress, SlotsAreWrittenStampedSavedAndReadBackAfterAReload) {
    // Stamped by the host's clock, the same on every run.
    const int before = static_cast<int>(kxcrt::time(nullptr));
    ASSERT_TRUE(WriteProgressSlot(2, "M2040"));
    ASSERT_TRUE(WriteProgressSlot(5, "M1030"));
    reload();
    std::string space = "untouched";
    // The return value is the slot's time and the name comes back through the argument. A return
    // of 0 means no usable slot, and the argument then keeps what it held, which the "untouched"
    // text makes visible.
    const int time = ReadProgressSlot(2, space);
    EXPECT_EQ(space, "M2040");
    EXPECT_GE(time, before);
    EXPECT_LE(time, static_cast<int>(kxcrt::time(nullptr)));
    space = "untouched";
    EXPECT_EQ(ReadProgressSlot(0, space), 0);
    EXPECT_EQ(space, "untouched");
    // Slots 6 and -1 are out of range. Reading them looks like reading a free slot, while writing
    // to 6 reports failure.
    EXPECT_EQ(ReadProgressSlot(6, space), 0);
    EXPECT_EQ(ReadProgressSlot(-1, space), 0);
    EXPECT_FALSE(WriteProgressSlot(6, "M1010"));

    // Clearing is saved like writing, and it removes the time key as well as the space. Slot 5
    // must come through it unchanged.
    ASSERT_TRUE(ClearProgressSlot(2));
    reload();
    EXPECT_EQ(ReadProgressSlot(2, space), 0);
    EXPECT_FALSE(KxInfo::Has(GameState, "P2Time"));
    EXPECT_EQ(ReadProgressSlot(5, space), ReadProgressSlot(5, space));
    EXPECT_EQ(space, "M1030");
}

// A slot is stored under two keys, such as P1Space and P1Time. The space decides whether the slot
// is taken, so a time left behind by itself, here 12345, is not reported.
TEST_F(Progress, AnEmptySpaceIsAFreeSlotWhateverItsTime) {
    KxInfo::Set(GameState, "P1Space", "");
    KxInfo::Set(GameState, "P1Time", 12345);
    std::string space = "untouched";
    EXPECT_EQ(ReadProgressSlot(1, space), 0);
    EXPECT_EQ(space, "untouched");
}

TEST_F(Progress, StampingTheCurrentSlotEndsIt) {
    // With no current slot, stamping creates no key and saves nothing. The file may be absent or
    // empty; either is accepted.
    StampCurrentSlot();
    EXPECT_EQ(getCurrentSlot(), -1);
    EXPECT_TRUE(KxInfo::Keys(GameState).empty());
    EXPECT_FALSE(fs::exists(file_) && fs::file_size(file_) > 0);

    KxInfo::Set(GameState, "P3Space", "M3010");
    // The stored time of 1 is older than any clock value, so a later value after the reload proves
    // that the stamp was renewed and saved. Stamping also leaves no slot current, and a second
    // stamp would therefore do nothing.
    KxInfo::Set(GameState, "P3Time", 1);
    SetCurrentSlot(3);
    EXPECT_EQ(getCurrentSlot(), 3);
    StampCurrentSlot();
    EXPECT_EQ(getCurrentSlot(), -1);
    reload();
    int time = 0;
    EXPECT_TRUE(KxInfo::Get(GameState, "P3Time", time));
    EXPECT_GT(time, 1);
    // A slot number out of range is not kept; the current slot stays at none.
    SetCurrentSlot(9);
    EXPECT_EQ(getCurrentSlot(), -1);
}

// HighSpace follows the mission reached, the slot follows the door. With M1030 stored, reaching
// M2040 with a door to M2100 raises HighSpace to M2040 and writes M2100 to slot 4. Reaching "MM",
// which is no mission code, changes neither, even though a door is given.
TEST_F(Progress, TheGoalRaisesHighSpaceOnlyUpwardAndContinuesBehindTheDoor) {
    struct Case {
        const char* high;  // null: none stored
        const char* reached;
        const char* door;
        const char* highAfter;
    };
    const Case cases[] = {
        {nullptr, "M1010", nullptr, "M1010"}, {"M2040", "M1030", nullptr, "M2040"}, {"M1030", "M2040", "M2100", "M2040"},
        {"M1010", "MM", "M1020", "M1010"},    {"M1010", "M1010", nullptr, "M1010"},
    };
    for (const Case& c : cases) {
        KxInfo::Clear(GameState);
        if (c.high) KxInfo::Set(GameState, "HighSpace", c.high);
        SetCurrentSlot(4);
        RecordMissionProgress(c.reached, c.door);
        std::string high, space;
        KxInfo::Get(GameState, "HighSpace", high);
        EXPECT_EQ(high, c.highAfter) << c.reached;
        // In this table a length of five is enough to tell a mission code from "MM". The slot is
        // expected to be written only when there is both a mission and a door.
        const bool mission = std::strlen(c.reached) == 5;
        EXPECT_EQ(ReadProgressSlot(4, space) > 0, c.door && mission) << c.reached;
        if (c.door && mission) {
            EXPECT_EQ(space, c.door);
        }
    }
    // No current slot: nothing at all.
    KxInfo::Clear(GameState);
    // Without a current slot even HighSpace is left alone, although M3010 would be the highest
    // mission so far.
    SetCurrentSlot(-1);
    RecordMissionProgress("M3010", "M3060");
    EXPECT_TRUE(KxInfo::Keys(GameState).empty());
}

// ---------------------------------------------------------------- music, voice, sounds

// Records the 76 signals a speaking actor receives.
struct SpeakerRecord {
    KxState* history = nullptr;
};
// The handler below is a free function and can't see the fixture, so it writes through this
// pointer. It is null outside a Sounds test, and signals arriving then are dropped.
std::vector<std::string>* g_signals = nullptr;
// Notes who received the signal and its flag, as in "R4401 on". The order of the entries is the
// order of delivery, which the voice tests compare.
void keepSignal(SpeakerRecord&, KxBehavior* b) {
    const auto* e = KxEventCast<KxLogicalEvent>(b->getEvent());
    if (e && g_signals) g_signals->push_back(std::string(b->getActor()->GetTypeName()) + (e->GetFlag() ? " on" : " off"));
}
using SpeakerRow = frame::Rows<SpeakerRecord>;
// The smallest machine that can listen: one state, which is also the start, and one row that calls
// keepSignal on event 76 and stays in Listening.
const frame::Layout<SpeakerRecord> kSpeakerLayout{
    "SpeakerMachine",
    "Listening",
    {SpeakerRow::state("Listening", frame::Top)},
    {{"Listening", {76}, nullptr, keepSignal, "Listening", frame::Internal}},
};
class SpeakerMachine final : public frame::Machine<SpeakerRecord> {
public:
    SpeakerMachine() : Machine(kSpeakerLayout) {}
};
class SpeakerBehavior final : public frame::Behavior<SpeakerMachine> {
public:
    SpeakerBehavior() : Behavior("speaker") {}
};
frame::Unloader<SpeakerBehavior::Machines> g_speakerUnloader;

// Fixture for music, voice and sounds without a whole game: just a space with two speakers, the
// sound system and the test's own cue list. Time moves only through advance(), so a sound's end is
// reached by ticking the director and not by waiting.
class Sounds : public ::testing::Test {
protected:
    void SetUp() override {
        KxInfo::Clear(ConfigState);
        KxInfo::Set(ConfigState, "AudioDir", "audio");
        Localize::Clear();
        std::string error;
        // Cue names are mapped to files by the localisation. Hello and Taunt have recordings,
        // while Lost has an entry whose file does not exist, which makes it a different case from
        // a cue that has no entry at all.
        ASSERT_TRUE(Localize::Load(dir_.File("Lang.txt", "file Hello audio/voice/Greeting\nfile Taunt audio/voice/Taunt\n"
                                                         "file Lost audio/voice/NoSuchLine\n"),
                                   error))
            << error;
        KxDirector::instance()->Reset();
        NiA3dSoundSystem::SetDirectory(kData);
        currentSpace = new KxSpace();
        // Two speakers whose type and name are the same text, so the name given to playVoice() is
        // also the one that keepSignal writes down.
        for (const char* type : {"R4401", "H2001"}) {
            NiPointer<KxActor> a = new KxActor(type, type);
            a->AddBehavior(new SpeakerBehavior());
            currentSpace->InsertActor(a);
        }
        g_signals = &signals_;
        initMusic();
        // The levels are global and some tests leave them at other values, so each test begins
        // with both at full.
        setMusicGain(1.0f);
        setVoiceGain(1.0f);
    }
    void TearDown() override {
        // Sounds are stopped while the space and its speakers still exist, because stopping a
        // voice sends its speaker an off signal. The drain below delivers it before the actors are
        // taken away.
        stopVoice();
        stopAmbientSound();
        releaseMusic();
        setVoiceAudible(false);
        KxEventManager::Drain();
        while (currentSpace && currentSpace->GetNumActors() > 0) {
            int it = 0;
            // The search starts afresh each time, since deleting an actor changes the list being
            // walked. The reference in a keeps the actor alive after DelActor(), so its behaviours
            // can still be removed.
            NiPointer<KxActor> a = currentSpace->GetNextActor(nullptr, it);
            currentSpace->DelActor(a);
            a->RemoveBehaviors();
            KxEventManager::Drain();
        }
        KxEventManager::Clear();
        currentSpace = nullptr;
        currentSpaceName.clear();
        g_signals = nullptr;
        KxStreamingAudioManager::Reset();
        KxInfo::Clear(ConfigState);
        Localize::Clear();
    }
    std::vector<std::string> files(int slot) { return KxStreamingAudioManager::FilesOf(musicSlotSource(slot)); }
    void advance(float seconds) { KxDirector::instance()->Tick(seconds); }

    TempDir dir_;
    std::vector<std::string> signals_;
};

// Slots 0 to 2 are filled by initMusic(), slots 3 and 4 by loadMissionMusic() from the episode
// digit of the current space: M1010 gives Build1 and Go1, M2040 gives Go2. A space that is no
// mission, such as MM, leaves both empty.
TEST_F(Sounds, MusicSlotsHoldTheirIntroAndLoopFiles) {
    EXPECT_EQ(files(0), (std::vector<std::string>{"audio/ThemeIntro.kxs", "audio/ThemeLoop.kxs"}));
    EXPECT_EQ(files(1), (std::vector<std::string>{"audio/RewardMusic.kxs"}));
    EXPECT_EQ(files(2), (std::vector<std::string>{"audio/MurkIntro.kxs", "audio/MurkLoop.kxs"}));
    EXPECT_TRUE(files(3).empty());
    currentSpaceName = "M1010";
    loadMissionMusic();
    EXPECT_EQ(files(3), (std::vector<std::string>{"audio/Build1Intro.kxs", "audio/Build1Loop.kxs"}));
    EXPECT_EQ(files(4), (std::vector<std::string>{"audio/Go1Intro.kxs", "audio/Go1Loop.kxs"}));
    NiA3dSource* build = musicSlotSource(3);
    currentSpaceName = "M1030";  // the same episode: nothing is reloaded
    loadMissionMusic();
    // The same source object shows that nothing was reloaded; equal file names alone would not
    // tell.
    EXPECT_EQ(musicSlotSource(3), build);
    currentSpaceName = "M2040";
    loadMissionMusic();
    EXPECT_EQ(files(4), (std::vector<std::string>{"audio/Go2Intro.kxs", "audio/Go2Loop.kxs"}));
    currentSpaceName = "MM";
    loadMissionMusic();
    EXPECT_EQ(musicSlotSource(3), nullptr);
    EXPECT_EQ(musicSlotSource(4), nullptr);
}

TEST_F(Sounds, PlayMusicSwitchesSlotsLoopingAllButTheRewardTune) {
    playMusic(0);
    ASSERT_EQ(currentMusicSource(), musicSlotSource(0));
    EXPECT_TRUE(isMusicPlaying());
    EXPECT_EQ(currentMusicSource()->looping, 1);
    NiA3dSource* theme = currentMusicSource();
    playMusic(1);
    EXPECT_FALSE(theme->IsPlaying());
    EXPECT_EQ(currentMusicSource()->looping, 0);
    advance(5.0f);  // the reward tune is 4 seconds long and plays once
    EXPECT_FALSE(isMusicPlaying());

    // For slot 5 the second argument chooses the tune, so 3 gives the Trans3 files. Asking for the
    // same number keeps the loaded source; another number replaces it, and the unchanged source
    // count shows that the old one was freed.
    playMusic(5, 3);
    EXPECT_EQ(files(5), (std::vector<std::string>{"audio/Trans3Intro.kxs", "audio/Trans3Loop.kxs"}));
    NiA3dSource* trans = musicSlotSource(5);
    const int sources = KxStreamingAudioManager::GetNumSources();
    playMusic(5, 3);  // loaded once, started once
    EXPECT_EQ(musicSlotSource(5), trans);
    EXPECT_EQ(KxStreamingAudioManager::GetNumSources(), sources);
    playMusic(5, 4);
    EXPECT_EQ(files(5), (std::vector<std::string>{"audio/Trans4Intro.kxs", "audio/Trans4Loop.kxs"}));
    EXPECT_EQ(KxStreamingAudioManager::GetNumSources(), sources);

    // Slot 3 is empty because no mission music has been loaded in this test.
    playMusic(3);  // an empty slot: the old music stops, nothing plays
    EXPECT_EQ(currentMusicSource(), nullptr);
    EXPECT_FALSE(isMusicPlaying());
}

// At gain 0 a slot is still chosen but its source is not started. Raising the gain then starts it
// without another playMusic() call, so the choice must be remembered while the music is silent.
TEST_F(Sounds, MusicAtZeroIsSwitchedButSilentUntilTheGainRises) {
    setMusicGain(0.0f);
    playMusic(0);
    EXPECT_EQ(currentMusicSource(), musicSlotSource(0));
    EXPECT_FALSE(isMusicPlaying());
    setMusicGain(0.3f);
    EXPECT_TRUE(isMusicPlaying());
    EXPECT_FLOAT_EQ(currentMusicSource()->GetGain(), 0.3f);
}

TEST_F(Sounds, AVoiceDucksTheMusicAndTellsItsSpeaker) {
    setMusicGain(0.4f);
    playMusic(0);
    ASSERT_TRUE(playVoice("Hello", "R4401"));
    KxEventManager::Drain();
    EXPECT_TRUE(isVoicePlaying());
    // A voice brings the music down to a quarter of the player's level: 0.4 becomes 0.1. The
    // player's own level is kept apart and still reads 0.4.
    EXPECT_FLOAT_EQ(playingMusicGain(), 0.1f);
    EXPECT_FLOAT_EQ(currentMusicSource()->GetGain(), 0.1f);
    EXPECT_FLOAT_EQ(getMusicGain(), 0.4f) << "the player's level";
    // A new line: the first stops, its speaker hears off, the music rises and ducks again.
    ASSERT_TRUE(playVoice("Taunt", "H2001"));
    KxEventManager::Drain();
    EXPECT_EQ(signals_, (std::vector<std::string>{"R4401 on", "R4401 off", "H2001 on"}));
    // Still 0.1 and not 0.025: the change of line must not duck music that is already ducked.
    EXPECT_FLOAT_EQ(playingMusicGain(), 0.1f);
    stopVoice();
    KxEventManager::Drain();
    EXPECT_EQ(signals_.back(), "H2001 off");
    EXPECT_FLOAT_EQ(playingMusicGain(), 0.4f);
    EXPECT_FALSE(isVoicePlaying());
    stopVoice();  // nothing current: nothing happens
    KxEventManager::Drain();
    // Four signals in all, an on and an off for each speaker. A further stop must not send another
    // off.
    EXPECT_EQ(signals_.size(), 4u);
}

// A level set during a voice is ducked at once, 0.8 to 0.2, and is the one that comes back
// afterwards. Restoring a level saved when the voice began would bring back 0.4 and lose the
// player's change.
TEST_F(Sounds, ThePlayersMusicLevelIsKeptApartFromTheDucking) {
    setMusicGain(0.4f);
    playMusic(0);
    ASSERT_TRUE(playVoice("Hello", "R4401"));
    setMusicGain(0.8f);  // the player moves the slider while the guide speaks
    EXPECT_FLOAT_EQ(getMusicGain(), 0.8f);
    EXPECT_FLOAT_EQ(playingMusicGain(), 0.2f);
    setMusicGain(1.0f);
    EXPECT_FLOAT_EQ(getMusicGain(), 1.0f);
    stopVoice();
    EXPECT_FLOAT_EQ(playingMusicGain(), 1.0f);
    EXPECT_FLOAT_EQ(getMusicGain(), 1.0f);
}

TEST_F(Sounds, AVoiceEndsByItselfAndWithTheVoiceLevelAtZero) {
    setMusicGain(0.0f);
    playMusic(0);
    ASSERT_TRUE(playVoice("Hello", ""));
    EXPECT_FALSE(isMusicPlaying()) << "music at 0 stays stopped under a voice";
    // Half a second past the line's end, so the voice is over without anyone stopping it.
    advance(3.5f);  // the line is 3 seconds
    EXPECT_FALSE(isVoicePlaying());
    stopVoice();
    setMusicGain(0.5f);
    ASSERT_TRUE(playVoice("Hello", "R4401"));
    // Setting the voice level to 0 ends the line being spoken, and the music returns to its full
    // 0.5 as after a normal stop. While the level stays at 0, new lines are refused.
    setVoiceGain(0.0f);
    EXPECT_EQ(currentVoiceSource(), nullptr);
    EXPECT_FLOAT_EQ(playingMusicGain(), 0.5f);
    EXPECT_FALSE(playVoice("Hello", "R4401")) << "voices are off";
}

// A line that can't be played must fail before it has any effect, so neither a signal nor a ducked
// music is left behind. An unknown speaker is no such failure: the line is played and only the
// signal is left out.
TEST_F(Sounds, AMissingLineOrSpeakerChangesNothingElse) {
    playMusic(0);
    EXPECT_FALSE(playVoice("Lost", "R4401"));
    EXPECT_FALSE(playVoice("NoSuchCue", "R4401"));
    KxEventManager::Drain();
    EXPECT_TRUE(signals_.empty());
    EXPECT_FALSE(isMusicDucked());
    EXPECT_FLOAT_EQ(playingMusicGain(), 1.0f);
    EXPECT_TRUE(playVoice("Hello", "NoSuchActor"));  // the line plays; no one hears 76
    KxEventManager::Drain();
    EXPECT_TRUE(signals_.empty());
}

// A voice level of 0.1 is raised to 0.5 for as long as audibility is asked for, while 0.3 is high
// enough to be left as it is. Only the playing level changes, never the player's setting.
TEST_F(Sounds, AnAudibleVoiceIsRaisedOnceAndPutBack) {
    setVoiceGain(0.1f);
    setVoiceAudible(true);
    EXPECT_FLOAT_EQ(playingVoiceGain(), 0.5f);
    EXPECT_FLOAT_EQ(getVoiceGain(), 0.1f) << "the player's level is not written";
    // The repeated request must not store the raised 0.5 as the level to go back to; otherwise the
    // 0.1 would be lost when the request ends.
    setVoiceAudible(true);  // the next briefing page asks again
    setVoiceAudible(false);
    EXPECT_FLOAT_EQ(playingVoiceGain(), 0.1f) << "the level from before the first page";
    setVoiceGain(0.3f);
    setVoiceAudible(true);
    EXPECT_FLOAT_EQ(playingVoiceGain(), 0.3f);
    setVoiceAudible(false);
    EXPECT_FLOAT_EQ(playingVoiceGain(), 0.3f);
    EXPECT_FLOAT_EQ(getVoiceGain(), 0.3f);
}

// The option is a file name and, after a semicolon, a gain. A missing gain or one out of range
// gives full volume, so both 7 and -1 become 1.0, but an empty one after the semicolon reads as 0.
// A gain is taken even if the file is not found, as with "NoSuchWind;0.2".
TEST_F(Sounds, TheAmbientSoundReadsFileAndGain) {
    struct Case {
        const char* option;
        bool plays;
        float gain;
    };
    const Case cases[] = {
        {"Wind;0.5", true, 0.5f}, {"Wind;7", true, 1.0f}, {"Wind;-1", true, 1.0f}, {"Wind", true, 1.0f},
        {";Wind", false, 1.0f},   {"Wind;", true, 0.0f},  {"../Wind", false, 1.0f}, {"NoSuchWind;0.2", false, 0.2f},
    };
    for (const Case& c : cases) {
        currentSpace->SetOption("AmbientSound", c.option);
        // The cases run without a stop between them, so starting must also drop the sound before:
        // ";Wind" comes after a playing "Wind" and still has to end with no source.
        startAmbientSound();
        EXPECT_EQ(ambientSoundSource() != nullptr, c.plays) << c.option;
        EXPECT_FLOAT_EQ(ambientSoundGain(), c.gain) << c.option;
        if (ambientSoundSource()) {
            EXPECT_EQ(ambientSoundSource()->looping, 1);
            EXPECT_TRUE(Sound_IsPlaying(ambientSoundSource()));
        }
    }
    stopAmbientSound();
    EXPECT_EQ(ambientSoundSource(), nullptr);
    // With the master gain at 0 neither an ambient nor an interface sound is created. The gain is
    // global and TearDown() does not reset it, so it is put back at the end of this test.
    Sound_SetMasterGain(0.0f);
    currentSpace->SetOption("AmbientSound", "Wind");
    startAmbientSound();
    EXPECT_EQ(ambientSoundSource(), nullptr);
    EXPECT_EQ(playUiSound("MenuAppearSound"), nullptr);
    Sound_SetMasterGain(1.0f);
}

// Interface sounds are found by name in the loaded layout, so the layout has to be read first. An
// unknown name gives null.
TEST_F(Sounds, InterfaceSoundsComeFromTheLayout) {
    KxUIManager::SetDirectory(kData + "/ui");
    ASSERT_TRUE(KxUIManager::LoadUIFile("UILayout.txt"));
    NiPointer<NiA3dSource> s = playUiSound("MenuAppearSound", false);
    ASSERT_TRUE(s);
    EXPECT_TRUE(Sound_IsPlaying(s));
    EXPECT_EQ(playUiSound("NoSuchSound"), nullptr);
    // The test gives up its reference before the manager is shut down, so it does not keep a sound
    // of the layout alive beyond it.
    s = nullptr;
    KxUIManager::Shutdown();
}

}  // namespace
