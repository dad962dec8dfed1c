// Play, the lock machine, the hover and the keyboard camera, with the game flow's code
// linked in, on the game-flow actor of a host game: the pointer over units tells them and
// picks the cursor, clicks select and drag, the lock button locks, the play commands and keys
// do their work or leave play, and held keys fly the camera or step the selection on the grid.
#include "GameFlowScene.h"
#include "flow/Hover.h"
#include "interface/ToolBox.h"
#include "interface/UnitMenu.h"
#include "training/Training.h"

using namespace gameflow_test_support;

namespace {

// A floor, three units side by side in front of the camera (the right one locked), a crew
// member, and a belt between two of the units.
const char* kYard =
    "space MainSpace\n"
    "actor TESTENV floor -\nend\n"
    "actor W7181 left listener\n  at 0 60 0\nend\n"
    "actor W7181 middle listener\n  at 0 0 0\nend\n"
    "actor W7181 right listener\n  at 0 -60 0\n  attr Locked i 1\nend\n"
    "actor R4411 crew listener\n  at 200 200 0\nend\n"
    "actor CN6901 belt listener\n  attr Actor1 s left\n  attr Actor2 s middle\nend\n";

constexpr int kShift = 16, kCtrl = 17, kUp = 38, kDown = 40, kLeft = 37, kRight = 39, kPageUp = 33;
constexpr int kA = 65, kZ = 90, kS = 83, kX = 88, kW = 87, kQ = 81;

// The camera level, looking along +x: up is +z and the right side -y.
const NiMatrix3 kAlongX = [] {
    NiMatrix3 m;
    m.SetCol(0, NiPoint3(1, 0, 0));
    m.SetCol(1, NiPoint3(0, 0, 1));
    m.SetCol(2, NiPoint3(0, -1, 0));
    return m;
}();
const NiPoint3 kCameraAt{-300.0f, 0.0f, 50.0f};
// High above everything, where a flight meets nothing.
const NiPoint3 kFlyFrom{-300.0f, 0.0f, 500.0f};

class Play : public GameFlowScene {
protected:
    void SetUp() override {
        GameFlowScene::SetUp();
        level("gf_yard", kYard);
        toolBoxShown = false;
        lockAllowed = true;
        edgeScrollAllowed = true;
    }
    void TearDown() override {
        for (bool& k : heldKeys) k = false;
        leftButtonHeld = rightButtonHeld = false;
        KxUIManager::m_ClickedButton = KxUIManager::m_OverButton = nullptr;
        gridStep = kGridStepDefault;
        toolBoxShown = false;
        GameFlowScene::TearDown();
    }
    // A toolbox palette of types this test's behaviours can make, the fourth entry differing.
    void usePalette() {
        const std::string palette = (dir_ / "palette.txt").string();
        std::ofstream(palette) << "TESTIDLE\t0\nTESTIDLE\t0\nTESTIDLE\t0\nTESTBLOCK\t0\nTESTIDLE\t0\n";
        KxInfo::Set(ConfigState, "CategoryUnitFile", palette);
    }
    // The yard loaded, the camera placed, the pointer on empty floor far below the units.
    void enter(bool editor = false) {
        KxInfo::Set(ConfigState, "PuzzleEditor", editor);
        start();
        loadFirst("gf_yard");
        ASSERT_STREQ(flowState(), "PlayIdleState");
        placeCameraAt(kCameraAt, kAlongX);
        pointAtScreen(0.5f, 0.5f);
    }
    static void placeCameraAt(const NiPoint3& p, const NiMatrix3& r) {
        KxDirector::instance()->cameraPosition = p;
        KxDirector::instance()->cameraRotation = r;
    }
    static void pointAtScreen(float x, float y) {
        KxMouse::Move(x, y);
        KxEventManager::Drain();
    }
    // The pointer on the middle of an actor's body.
    void pointAt(const char* name) {
        float x = 0.0f, y = 0.0f;
        ASSERT_TRUE(KxDirector::instance()->WorldPtToScreenPt(actor(name)->GetWorldTranslate() + NiPoint3(0, 0, 10), x, y))
            << name;
        pointAtScreen(x, y);
    }
    void send(KxEvent* e) {
        KxEventManager::SendEvent(flow_, e);
        KxEventManager::Drain();
    }
    void command(int code) { send(new KxEvent(code)); }
    void button(int code, const char* name, const char* state = "") {
        send(new KxButtonEvent(code, KxMouse::xPositionNDC, KxMouse::yPositionNDC, name, state));
    }
    static void press(int key) {
        KxKeyboard::Press(key);
        KxEventManager::Drain();
    }
    static void release(int key) {
        KxKeyboard::Release(key);
        KxEventManager::Drain();
    }
    static void leftDown() {
        KxMouse::ButtonDown(1);
        KxEventManager::Drain();
    }
    static void leftUp() {
        KxMouse::ButtonUp(1);
        KxEventManager::Drain();
    }
    // A click in the view on the actor: it becomes the selection.
    void clickOn(const char* name) {
        pointAt(name);
        leftDown();
        leftUp();
    }
    // What was sent during a trace to the actors named, in order ("middle @77").
    static Lines sends(const TraceText& trace, std::initializer_list<const char*> to) {
        Lines out;
        for (const std::string& l : trace.Lines()) {
            if (l.rfind("send ", 0) != 0) continue;
            for (const char* name : to)
                if (l.rfind(std::string("send ") + name + " ", 0) == 0) out.push_back(l.substr(5));
        }
        return out;
    }
    static bool has(const TraceText& trace, const std::string& line) {
        return std::find(trace.Lines().begin(), trace.Lines().end(), line) != trace.Lines().end();
    }
    static std::string cursor() { return KxUIManager::GetCursorName(); }
    static KxDirector* director() { return KxDirector::instance(); }
};

// ---------------------------------------------------------------- hover

// The pointer's road over the yard: every enter and leave the units hear, and the cursor
// that play shows after each stop.
TEST_F(Play, TheUnitsUnderThePointerHearItComeAndGoAndTheCursorFollows) {
    struct Stop {
        const char* on;  // an actor, "panel" (the panel band), "floor" or "sky"
        Lines heard;
        const char* cursor;
    };
    struct Case {
        const char* name;
        bool editor;
        std::vector<Stop> road;
    };
    const Case cases[] = {
        {"unit to unit: leave the first, then enter the second",
         false,
         {{"middle", {"middle @77"}, "Cursor_Manip"}, {"left", {"middle @78", "left @77"}, "Cursor_Manip"}}},
        {"over the panel and back: a second enter and no leave",
         false,
         {{"middle", {"middle @77"}, "Cursor_Manip"}, {"panel", {}, "Cursor_Arrow"}, {"middle", {"middle @77"}, "Cursor_Manip"}}},
        {"the level and empty sky show the arrow",
         false,
         {{"floor", {"floor @77"}, "Cursor_Arrow"},
          {"middle", {"floor @78", "middle @77"}, "Cursor_Manip"},
          {"sky", {"middle @78"}, "Cursor_Arrow"}}},
        {"a locked unit offers its information in the game", false, {{"right", {"right @77"}, "Cursor_Info"}}},
        {"and is handled in the editor", true, {{"right", {"right @77"}, "Cursor_Manip"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        enter(c.editor);
        pointAtScreen(0.5f, 0.9f);  // the sky above the units
        step();
        for (const Stop& s : c.road) {
            SCOPED_TRACE(s.on);
            TraceText trace({.guards = false});
            if (std::strcmp(s.on, "panel") == 0) pointAtScreen(0.5f, 0.1f);
            else if (std::strcmp(s.on, "sky") == 0) pointAtScreen(0.5f, 0.9f);
            else if (std::strcmp(s.on, "floor") == 0) pointAtScreen(0.15f, 0.3f);
            else pointAt(s.on);
            step();
            EXPECT_EQ(sends(trace, {"left", "middle", "right", "floor"}), s.heard);
            EXPECT_EQ(cursor(), s.cursor);
            EXPECT_STREQ(lastHoverCursor, s.cursor);
        }
    }
}

TEST_F(Play, WhileTheRunGoesTheCursorSaysGoAndNoUnitIsTold) {
    enter();
    pointAt("middle");
    step();
    go();
    TraceText trace({.guards = false});
    pointAt("left");
    step();
    pointAt("right");
    step();
    EXPECT_EQ(cursor(), "Cursor_Go");
    EXPECT_TRUE(sends(trace, {"left", "middle", "right"}).empty());
    EXPECT_EQ(record().hover.lastActor.get(), actor("middle")) << "the run leaves the last actor in place";
    // The actor the run took away hears no leave once the pointer moves on after Stop.
    currentSpace->DelActor(actor("middle"));
    go();
    pointAt("left");
    step();
    EXPECT_EQ(KxEventManager::DroppedCount(), 0);
    EXPECT_EQ(cursor(), "Cursor_Manip");
}

// Entering play forgets the actors without a leave; leaving keeps them until then.
TEST_F(Play, EnteringPlayForgetsTheActorsUnderThePointerSilently) {
    enter();
    pointAt("middle");
    step();
    ASSERT_EQ(record().hover.lastActor.get(), actor("middle"));
    TraceText trace({.guards = false});
    command(50058);  // a camera drag leaves play
    ASSERT_STREQ(flowState(), "NavInOutDragState");
    EXPECT_EQ(record().hover.lastActor.get(), actor("middle"));
    leftUp();
    ASSERT_STREQ(flowState(), "PlayIdleState");
    EXPECT_EQ(record().hover.lastActor.get(), nullptr);
    EXPECT_EQ(record().hover.space, currentSpace.get());
    EXPECT_TRUE(sends(trace, {"middle"}).empty());
    step();
    EXPECT_EQ(sends(trace, {"middle"}), Lines{"middle @77"});
}

// ---------------------------------------------------------------- selection and the lock machine

TEST_F(Play, AClickSelectsAUnitAndTheLockButtonShowsItsLock) {
    struct Case {
        const char* unit;
        bool editor;
        const char* state;      // the lock machine's state after the click
        bool buttonEnabled;
        const char* buttonState;
    };
    const Case cases[] = {
        {"middle", true, "LockReadyState", true, "UnLocked"},
        {"right", true, "LockReadyState", true, "Locked"},
        {"middle", false, "LockReadyState", false, "UnLocked"},
        {"floor", true, "PlayIdleState", false, "UnLocked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + (c.editor ? " in the editor" : " in the game"));
        TearDown();
        SetUp();
        enter(c.editor);
        if (std::strcmp(c.unit, "floor") == 0) {
            pointAtScreen(0.15f, 0.3f);
            leftDown();
            leftUp();
        } else {
            clickOn(c.unit);
        }
        EXPECT_STREQ(flowState(), c.state);
        KxUIButton* lock = KxUIManager::GetButton("LockButton");
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock->IsEnabled(), c.buttonEnabled);
        EXPECT_STREQ(lock->GetStateName(), c.buttonState);
    }
}

TEST_F(Play, TheLockButtonLocksAndUnlocksAndLeavingTheLockMachineTakesItAway) {
    enter(true);
    clickOn("middle");
    ASSERT_STREQ(flowState(), "LockReadyState");
    KxUIButton* lock = KxUIManager::GetButton("LockButton");
    button(54, "LockButton", "UnLocked");
    EXPECT_TRUE(actor("middle")->HasAttribute("Locked"));
    EXPECT_STREQ(lock->GetStateName(), "Locked");
    EXPECT_STREQ(flowState(), "LockReadyState");
    EXPECT_EQ(heard("middle"), Lines{"middle hears Locked"});
    button(54, "LockButton", "Locked");
    EXPECT_FALSE(actor("middle")->HasAttribute("Locked"));
    EXPECT_STREQ(lock->GetStateName(), "UnLocked");
    // A click on empty sky deselects: the lock machine is left.
    pointAtScreen(0.5f, 0.9f);
    leftDown();
    leftUp();
    EXPECT_STREQ(flowState(), "PlayIdleState");
    EXPECT_FALSE(lock->IsEnabled());
    EXPECT_FALSE(lock->IsShown());
}

// A left press over the panel band deselects everything without selecting anew.
TEST_F(Play, APressOverThePanelBandDeselectsAndSelectsNothing) {
    enter();
    clickOn("middle");
    ASSERT_EQ(selectedActor, actor("middle"));
    TraceText trace({.guards = false});
    pointAtScreen(0.5f, 0.1f);
    leftDown();
    EXPECT_EQ(selectedActor, nullptr);
    EXPECT_FALSE(has(trace, "fire PlayState>SelectChoice @7 k0"));
    EXPECT_STREQ(flowState(), "LockReadyState") << "play itself stays where it was";
}

// The drag: moving with the left button held starts it, each move drags on, the drop notice
// ends it; a press or a move is refused where the unit may not be moved.
TEST_F(Play, MovingWithTheButtonHeldDragsTheSelectedUnitUntilItIsDropped) {
    enter();
    clickOn("middle");
    ASSERT_STREQ(flowState(), "LockReadyState");
    leftDown();
    ASSERT_STREQ(flowState(), "LockReadyState");
    pointAtScreen(0.45f, 0.4f);
    EXPECT_STREQ(flowState(), "UnitDragState");
    EXPECT_TRUE(record().draggingUnit);
    step();
    EXPECT_EQ(cursor(), "Cursor_Drag");
    pointAtScreen(0.4f, 0.4f);
    EXPECT_STREQ(flowState(), "UnitDragState");
    leftUp();
    EXPECT_FALSE(record().draggingUnit);
    EXPECT_STREQ(flowState(), "LockReadyState");
}

TEST_F(Play, ADragStartsOnlyWhereTheUnitMayBeMoved) {
    struct Case {
        const char* name;
        const char* unit;
        bool editor, running, dragAllowed, buttonHeld, starts;
    };
    const Case cases[] = {
        {"an unlocked unit", "middle", false, false, true, true, true},
        {"a locked unit in the game", "right", false, false, true, true, false},
        {"a locked unit in the editor", "right", true, false, true, true, true},
        {"while the training forbids it", "middle", false, false, false, true, false},
        {"while the run goes", "middle", false, true, true, true, false},
        {"without the button held", "middle", false, false, true, false, false},
        {"the level", "floor", true, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        enter(c.editor);
        selectionManager->select(actor(c.unit));
        press('T');  // play comes back through its selection choice
        release('T');
        ASSERT_STREQ(flowState(), std::strcmp(c.unit, "floor") == 0 ? "PlayIdleState" : "LockReadyState");
        lockAllowed = c.dragAllowed;
        puzzleRunning = c.running;
        leftButtonHeld = c.buttonHeld;
        command(50018);
        EXPECT_EQ(std::strcmp(flowState(), "UnitDragState") == 0, c.starts) << flowState();
        puzzleRunning = false;
    }
}

// ---------------------------------------------------------------- play commands

TEST_F(Play, TheSnapSwitchAlternatesTheFineAndTheCoarseGrid) {
    enter();
    const NiPoint3 expected[] = {{1, 1, 1}, {10, 10, 36}, {1, 1, 1}};
    for (const NiPoint3& grid : expected) {
        command(50055);
        EXPECT_EQ(gridStep, grid);
        EXPECT_STREQ(flowState(), "PlayIdleState");
    }
}

TEST_F(Play, EscapeAsksToLeaveOrOpensTheMenuAsTheGameAllows) {
    struct Case {
        const char* name;
        bool editor, running;
        Lines sent;
    };
    const Case cases[] = {
        {"the editor asks, even while running", true, true, {"flow @50024"}},
        {"the editor asks", true, false, {"flow @50024"}},
        {"the game opens the menu", false, false, {"flow @50008"}},
        {"not while the run goes", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        enter(c.editor);
        if (c.running) go();
        TraceText trace({.guards = false});
        press(27);
        Lines commands;
        for (const std::string& s : sends(trace, {"flow"}))
            if (s == "flow @50024" || s == "flow @50008") commands.push_back(s);
        EXPECT_EQ(commands, c.sent);
        release(27);
    }
}

// Every key leaves play and comes back through the selection choice, running play's exit and
// entry: an open unit menu closes and its unit is remembered.
TEST_F(Play, AKeyLeavesPlayAndEntersItAgainClosingTheUnitMenu) {
    enter(true);
    clickOn("middle");
    ASSERT_STREQ(flowState(), "LockReadyState");
    ASSERT_TRUE(record().unitMenu);
    ASSERT_TRUE(record().unitMenu->open(actor("middle"), false));
    TraceText trace({.guards = false});
    press('T');
    EXPECT_TRUE(has(trace, "exit PlayState"));
    EXPECT_TRUE(has(trace, "enter PlaySelectChoice"));
    EXPECT_TRUE(has(trace, "sound play UnitMenuDisappearSound gain 1"));
    EXPECT_FALSE(record().unitMenu->isOpen());
    EXPECT_EQ(record().menuUnit, actor("middle"));
    EXPECT_STREQ(flowState(), "LockReadyState");
}

TEST_F(Play, TheHintCommandNeedsHintsLeft) {
    struct Case {
        bool enabled;
        int left;
        const char* state;
    };
    const Case cases[] = {{true, 3, "HintState"}, {true, 0, "PlayIdleState"}, {false, 3, "PlayIdleState"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.enabled) + " " + std::to_string(c.left));
        TearDown();
        SetUp();
        enter();
        hintsEnabled = c.enabled;
        hintsLeft = c.left;
        command(50017);
        EXPECT_STREQ(flowState(), c.state);
        hintsEnabled = true;
    }
}

TEST_F(Play, InfoLeavesPlayForTheInfoDisplayAndTheDisplayClosesTheMenu) {
    enter(true);
    clickOn("middle");
    ASSERT_TRUE(record().unitMenu->open(actor("middle"), false));
    TraceText trace({.guards = false});
    command(50016);
    EXPECT_STREQ(flowState(), "ActorInfoState");
    EXPECT_FALSE(record().infoRequested) << "cleared by play's exit";
    EXPECT_EQ(record().menuUnit, actor("middle"));
}

// 94 after a solution playback only ends the playback; the next one is a new space.
TEST_F(Play, TheSpaceLoadedEventOfASolutionPlaybackIsSwallowedOnce) {
    enter();
    for (int state : {1, 2}) {
        SCOPED_TRACE(state);
        stagedLoadState = state;
        TraceText trace({.guards = false});
        command(94);
        EXPECT_EQ(stagedLoadState, 0);
        EXPECT_FALSE(has(trace, "fire PlayState>SpaceLoadedChoice @94 k0"));
        command(94);
        EXPECT_TRUE(has(trace, "fire PlayState>SpaceLoadedChoice @94 k0"));
    }
}

TEST_F(Play, DeleteAndNextUnitWorkOnTheSelection) {
    enter();
    clickOn("middle");
    // Next: forward after the selected unit, backward with Shift.
    command(50054);
    const std::string forward = selectedActor ? selectedActor->GetInstanceName() : "";
    EXPECT_NE(forward, "middle");
    press(kShift);
    command(50054);
    EXPECT_EQ(selectedActor, actor("middle"));
    release(kShift);
    command(50015);
    step();
    EXPECT_EQ(actor("middle"), nullptr);
    EXPECT_EQ(selectedActor, nullptr);
    command(50015);  // nothing selected: nothing happens
    EXPECT_STREQ(flowState(), "PlayIdleState");
}

TEST_F(Play, TheOrientationButtonsAskForTheOtherValue) {
    enter();
    clickOn("middle");
    actor("middle")->AddUIAttribute("Direction", "pos,neg");
    actor("middle")->SetAttribute("Direction", "pos", false);
    const std::pair<int, const char*> cases[] = {{50085, "neg"}, {50086, "pos"}, {50091, "neg"}, {50092, "pos"}};
    for (const auto& [code, value] : cases) {
        command(code);
        std::string v;
        EXPECT_TRUE(actor("middle")->GetAttribute("Direction", v));
        EXPECT_EQ(v, value) << code;
    }
}

TEST_F(Play, TheRotateCommandsTurnOnlyWhatMayTurnAndAlwaysKeepTheUnitMenu) {
    struct Case {
        const char* name;
        const char* selected;  // null: none
        int code;
        bool editor, enters;
    };
    const Case cases[] = {
        {"an unlocked unit", "middle", 50011, false, true},
        {"a locked unit in the game", "right", 50012, false, false},
        {"a locked unit in the editor", "right", 50012, true, true},
        {"held on a unit", "middle", 50013, false, true},
        {"held on a connection", "belt", 50013, true, false},
        {"nothing selected", nullptr, 50011, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        enter(c.editor);
        if (c.selected) selectionManager->select(actor(c.selected));
        KxEventManager::Drain();
        command(c.code);
        EXPECT_EQ(std::strcmp(flowState(), "RotateUnitState") == 0, c.enters) << flowState();
        EXPECT_TRUE(record().keepUnitMenu || c.enters) << "set by every rotate command";
    }
}

// The smart camera's switch while running swaps the camera buttons for the interactive
// camera, and says so to the director.
TEST_F(Play, TheSmartCameraSwitchSwapsThePanelsCameraButtonsWhileRunning) {
    enter();
    go();
    command(50065);  // "SmartCam" in state "On": off
    EXPECT_FALSE(smartCamOn);
    EXPECT_STREQ(KxUIManager::GetButton("SmartCam")->GetStateName(), "Off");
    EXPECT_FALSE(director()->smartCamFollow);
    EXPECT_FALSE(KxUIManager::GetButton("ICam")->IsEnabled());
    EXPECT_TRUE(KxUIManager::GetButton("PrevCam")->IsEnabled());
    command(50064);
    EXPECT_TRUE(smartCamOn);
    EXPECT_TRUE(director()->smartCamFollow);
    EXPECT_TRUE(KxUIManager::GetButton("ICam")->IsEnabled());
    EXPECT_FALSE(KxUIManager::GetButton("Nav_InOut")->IsEnabled());
    EXPECT_STREQ(flowState(), "PlayIdleState");
}

// In the editor the mode button switches editing and playing; the toolbox follows.
TEST_F(Play, TheModeButtonSwitchesBetweenEditingAndPlaying) {
    enter(true);
    ASSERT_TRUE(editorMode);
    ASSERT_TRUE(toolBox);
    button(54, "ModeButton", "PEMode");
    EXPECT_FALSE(editorMode);
    EXPECT_STREQ(KxUIManager::GetButton("ModeButton")->GetStateName(), "GameMode");
    EXPECT_FALSE(toolBox->inCategoryView());
    button(54, "ModeButton", "GameMode");
    EXPECT_TRUE(editorMode);
    EXPECT_TRUE(toolBox->inCategoryView());
}

// The toolbox takes the place of the control buttons in editor mode, and only there.
TEST_F(Play, TheToolboxToggleShowsTheToolboxInPlaceOfTheButtons) {
    enter(true);
    ASSERT_TRUE(toolBox);
    command(50009);
    EXPECT_TRUE(toolBoxShown);
    EXPECT_TRUE(toolBox->isShown());
    EXPECT_FALSE(panelButtonsShown);
    command(50010);
    EXPECT_FALSE(toolBoxShown);
    EXPECT_FALSE(toolBox->isShown());
    EXPECT_TRUE(panelButtonsShown);
    button(54, "ModeButton", "PEMode");
    command(50009);
    EXPECT_FALSE(toolBoxShown) << "not outside editor mode";
}

// A drag out of a toolbox cell brings the cell's unit in, selected and out of sight.
TEST_F(Play, DraggingFromAToolboxCellTakesItsUnitAndHidesItUntilPlaced) {
    usePalette();
    enter(true);
    ASSERT_TRUE(toolBox);
    command(50009);
    ASSERT_TRUE(toolBox->isShown());
    const std::vector<std::string> types = toolBox->categoryTypes(toolBox->getCurrentCategory());
    ASSERT_GT(types.size(), 3u);
    const int cell = 3 - toolBox->getPageOffset();
    const std::string name = "TBDragBut" + std::to_string(cell);
    button(54, name.c_str());  // the press on the cell chooses its entry
    const int before = currentSpace->GetNumActors();
    button(55, name.c_str());
    ASSERT_EQ(currentSpace->GetNumActors(), before + 1);
    ASSERT_TRUE(selectedActor);
    EXPECT_STREQ(selectedActor->GetTypeName(), "TESTBLOCK");
    EXPECT_EQ(selectedActor->GetWorldTranslate(), NiPoint3(-100000, -100000, -100000));
    EXPECT_EQ(record().grabOffset, NiPoint3::ZERO);
    EXPECT_STREQ(flowState(), "LockReadyState");
    // Names that are no cell are ignored.
    for (const char* bad : {"TBDragBut", "TBDragButx", "TBDragBut-1", "TBoxBGBut", "Other"}) {
        SCOPED_TRACE(bad);
        button(55, bad);
        EXPECT_EQ(currentSpace->GetNumActors(), before + 1);
    }
}

// The dragged cell gives the unit, whatever was clicked before, and a drag needs no click.
TEST_F(Play, ADragTakesTheUnitOfTheDraggedCellNotOfTheLastClickedOne) {
    // Five entries in 20 cells: (5 - 20) / 2 = -7, so cells 7 to 11 show them.
    const std::string idleCell = "TBDragBut7", blockCell = "TBDragBut10", emptyCell = "TBDragBut19";
    struct Case {
        const char* what;
        std::string clicked;  // empty: no click before the drag
        std::string dragged;
        const char* type;      // null: nothing is made
    };
    const Case cases[] = {
        {"no click before the drag", "", blockCell, "TESTBLOCK"},
        {"another cell clicked before", idleCell, blockCell, "TESTBLOCK"},
        {"and the other way round", blockCell, idleCell, "TESTIDLE"},
        {"a drag from a cell that shows nothing", blockCell, emptyCell, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        usePalette();
        enter(true);
        ASSERT_TRUE(toolBox);
        command(50009);
        ASSERT_TRUE(toolBox->isShown());
        ASSERT_EQ(toolBox->getPageOffset(), -7);
        if (!c.clicked.empty()) button(54, c.clicked.c_str());
        const int before = currentSpace->GetNumActors();
        button(55, c.dragged.c_str());
        if (!c.type) {
            EXPECT_EQ(currentSpace->GetNumActors(), before);
            continue;
        }
        ASSERT_EQ(currentSpace->GetNumActors(), before + 1);
        ASSERT_TRUE(selectedActor);
        EXPECT_STREQ(selectedActor->GetTypeName(), c.type);
    }
}

// In a training play tells the training what the player did; Escape stays in play.
TEST_F(Play, InATrainingPlayTellsTheTrainingWhatThePlayerDid) {
    struct Case {
        const char* name;
        int code;
        const char* clicked;  // the button the press went to, or null
        Lines notices;
    };
    const Case cases[] = {
        {"previous station", 50062, nullptr, {"flow @60005"}},
        {"next station", 50063, nullptr, {"flow @60004"}},
        {"info", 50016, nullptr, {"flow @60020"}},
        {"smart camera off", 50065, nullptr, {"flow @60015"}},
        {"smart camera on", 50064, nullptr, {}},
        {"a belt point", 50084, "BeltSource", {"flow @60023"}},
        {"an electric point", 50084, "ElectricSink", {"flow @60024"}},
        {"a rope point", 50084, "RopeEnd", {"flow @60025"}},
        {"another point", 50084, "Info", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        level("gf_yard", std::string(kYard) + "option Training 2\n");
        enter();
        ASSERT_TRUE(isTrainingActive());
        KxUIManager::m_ClickedButton = c.clicked ? KxUIManager::GetButton(c.clicked) : nullptr;
        TraceText trace({.guards = false});
        command(c.code);
        Lines notices;
        for (const std::string& l : sends(trace, {"flow"}))
            if (l.rfind("flow @600", 0) == 0) notices.push_back(l);
        EXPECT_EQ(notices, c.notices);
        if (c.code == 50084) {
            EXPECT_TRUE(record().connectionToolActive);
        }
        KxUIManager::m_ClickedButton = nullptr;
    }
    TraceText trace({.guards = false});
    press(27);
    EXPECT_FALSE(has(trace, "send flow @50008"));
    EXPECT_FALSE(has(trace, "send flow @50024"));
}

// At the screen's edge the view scrolls and the edge's cursor shows, unless a training has
// edge scrolling switched off or a movement key flies the camera.
TEST_F(Play, ThePointerAtTheEdgeScrollsTheViewUnlessTheTrainingOrTheKeysSayNo) {
    struct Case {
        const char* name;
        bool training, allowed, key;
        bool scrolls;
    };
    const Case cases[] = {
        {"in the game", false, true, false, true},
        {"in a training that allows it", true, true, false, true},
        {"in a training that does not", true, false, false, false},
        {"while a key flies", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.training) level("gf_yard", std::string(kYard) + "option Training 2\n");
        enter();
        edgeScrollAllowed = c.allowed;
        if (c.key) press(kShift), press(kPageUp);  // held, but Shift+PageUp moves nothing
        placeCameraAt(kFlyFrom, kAlongX);
        pointAtScreen(0.01f, 0.5f);
        step(3);
        EXPECT_EQ(director()->cameraPosition != kFlyFrom, c.scrolls);
        if (c.scrolls) {
            EXPECT_EQ(cursor(), "Cursor_Left");
        }
    }
}

// ---------------------------------------------------------------- the keyboard camera

// Each movement key, held for a second and a half: the direction the camera went along its
// own axes, and the full speed reached after one second of ramp.
TEST_F(Play, HeldKeysFlyTheCameraAlongItsOwnAxesAfterAOneSecondRamp) {
    struct Case {
        std::vector<int> keys;
        NiPoint3 direction;  // world, for the camera's pose along +x
    };
    const Case cases[] = {
        {{kA}, {1, 0, 0}},  {{kZ}, {-1, 0, 0}}, {{kS}, {0, 0, 1}},  {{kX}, {0, 0, -1}},
        {{kW}, {0, -1, 0}}, {{kQ}, {0, 1, 0}},  {{kShift, kUp}, {0, 0, 1}}, {{kShift, kRight}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.back());
        TearDown();
        SetUp();
        enter();
        for (int k : c.keys) press(k);
        placeCameraAt(kFlyFrom, kAlongX);
        std::vector<float> speeds;
        NiPoint3 last = director()->cameraPosition;
        for (int poll = 1; poll <= 45; ++poll) {
            step();
            const NiPoint3 now = director()->cameraPosition;
            const NiPoint3 moved = now - last;
            speeds.push_back(moved.Length() / kDt);
            EXPECT_NEAR((moved.UnitVector() - c.direction).Length(), 0.0f, 1e-3f) << poll;
            last = now;
        }
        EXPECT_NEAR(speeds[0], 300.0f / 30.0f, 0.05f) << "starts near 0";
        EXPECT_NEAR(speeds[14], 300.0f * 15.0f / 30.0f, 0.5f);
        EXPECT_NEAR(speeds[29], 300.0f, 0.5f) << "full after one second";
        EXPECT_NEAR(speeds[44], 300.0f, 0.5f);
        for (int k : c.keys) release(k);
        step();
        EXPECT_EQ(record().keyRampElapsed, 0.0f) << "releasing every key resets the ramp";
        EXPECT_EQ(director()->cameraVelocity, NiPoint3::ZERO);
    }
}

// The arrows turn the view: right to the right, up upward; the pointer goes to the centre.
TEST_F(Play, TheArrowKeysTurnTheCameraAndCentreThePointer) {
    struct Case {
        int key;
        NiPoint3 towards;  // where the view direction moves
    };
    const Case cases[] = {{kRight, {0, -1, 0}}, {kLeft, {0, 1, 0}}, {kUp, {0, 0, 1}}, {kDown, {0, 0, -1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TearDown();
        SetUp();
        enter();
        press(c.key);
        placeCameraAt(kCameraAt, kAlongX);
        pointAtScreen(0.3f, 0.7f);
        step(30);
        const NiPoint3 view = director()->cameraRotation.GetCol(0);
        EXPECT_GT(view.Dot(c.towards), 0.2f);
        EXPECT_EQ(director()->cameraPosition, kCameraAt) << "turning does not move";
        EXPECT_NEAR(KxMouse::xPositionNDC, director()->projCenterX, 1e-6f);
        EXPECT_NEAR(KxMouse::yPositionNDC, director()->projCenterY, 1e-6f);
        EXPECT_NEAR(director()->cameraRotation.GetCol(2).z, 0.0f, 1e-4f) << "kept level";
        release(c.key);
    }
}

// Flying ahead, the pointer's offset from the centre steers, with the square of the offset;
// the cursor gives way to the steering mark until the keys are released.
TEST_F(Play, FlyingAheadThePointerSteersAndTheCursorGivesWayToTheMark) {
    struct Case {
        float x;       // the pointer's offset to the right of the centre
        float turned;  // the view's heading change after ten polls, to the right (radians)
    };
    const float ft = kDt;
    const Case cases[] = {
        {0.0f, 0.0f},
        {0.1f, 10 * ft * 0.0625f},  // (0.1 x 2.5)^2
        {0.2f, 10 * ft * 0.25f},
        {-0.2f, -10 * ft * 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        TearDown();
        SetUp();
        enter();
        pointAtScreen(0.5f, 0.9f);
        step();
        ASSERT_EQ(cursor(), "Cursor_Arrow");
        press(kA);
        placeCameraAt(kFlyFrom, kAlongX);
        step();  // the first poll of a flight centres the pointer
        pointAtScreen(director()->projCenterX + c.x, director()->projCenterY);
        placeCameraAt(kFlyFrom, kAlongX);
        step(10);
        const NiPoint3 view = director()->cameraRotation.GetCol(0);
        EXPECT_NEAR(std::atan2(-view.y, view.x), c.turned, 2e-3f);
        EXPECT_EQ(cursor(), "") << "the cursor is put aside";
        ASSERT_TRUE(KxUIManager::GetButton("SteeringMark"));
        EXPECT_TRUE(KxUIManager::GetButton("SteeringMark")->IsShown());
        release(kA);
        step();
        EXPECT_FALSE(KxUIManager::GetButton("SteeringMark")->IsShown());
        EXPECT_EQ(cursor(), "Cursor_Arrow");
        EXPECT_TRUE(record().steeringCursorName.empty());
    }
}

// Ctrl with the arrows swings the camera about the selected unit, keeping its distance.
TEST_F(Play, CtrlWithTheArrowsOrbitsTheSelectedUnit) {
    enter();
    clickOn("middle");
    press(kCtrl);
    press(kRight);
    const NiPoint3 centre = actor("middle")->GetWorldTranslate();
    const NiPoint3 from{-300.0f, 0.0f, 150.0f};
    placeCameraAt(from, kAlongX);
    const float distance = (from - centre).Length();
    step(20);
    const NiPoint3 p = director()->cameraPosition;
    EXPECT_NEAR((p - centre).Length(), distance, 0.5f);
    EXPECT_GT((p - from).Length(), 1.0f) << "the camera went round";
    EXPECT_NEAR(director()->cameraRotation.GetCol(0).Dot((centre - p).UnitVector()),
                kAlongX.GetCol(0).Dot((centre - from).UnitVector()), 1e-3f)
        << "and still faces the unit as before";
    release(kRight);
    release(kCtrl);
    // Without a selection nothing orbits.
    selectionManager->clear();
    press(kCtrl);
    press(kRight);
    placeCameraAt(from, kAlongX);
    step(5);
    EXPECT_EQ(director()->cameraPosition, from);
    EXPECT_EQ(director()->cameraRotation, kAlongX);
}

// Shift+Ctrl in the editor steps the selection by whole grid steps along the axes the camera
// faces: at once, then not before half a second of holding, then on every poll.
TEST_F(Play, ShiftCtrlWithTheArrowsStepsTheSelectionOnTheGrid) {
    enter(true);
    clickOn("middle");
    KxActor* unit = actor("middle");
    unit->SetTranslate(NiPoint3(8, 0, 0));
    unit->Update();
    press(kShift);
    press(kCtrl);
    placeCameraAt(kCameraAt, kAlongX);
    press(kLeft);  // the camera's side axis is -y: Left steps along +y
    std::vector<float> ys;
    for (int poll = 0; poll < 24; ++poll) {
        placeCameraAt(kCameraAt, kAlongX);
        step();
        ys.push_back(unit->GetWorldTranslate().y);
    }
    EXPECT_EQ(ys[0], 10.0f) << "one step at once";
    EXPECT_EQ(ys[14], 10.0f) << "none within half a second";
    for (int poll = 17; poll < 24; ++poll) EXPECT_EQ(ys[poll] - ys[poll - 1], 10.0f) << "one a poll after, " << poll;
    release(kLeft);
    // Along the view: Up steps forward (+x) and the unit is not snapped onto the grid.
    press(kUp);
    placeCameraAt(kCameraAt, kAlongX);
    step();
    EXPECT_EQ(unit->GetWorldTranslate().x, 18.0f);
    release(kUp);
    press(kDown);
    press(kUp);
    const NiPoint3 held = unit->GetWorldTranslate();
    placeCameraAt(kCameraAt, kAlongX);
    step(3);
    EXPECT_EQ(unit->GetWorldTranslate(), held) << "Up and Down together move nothing";
    release(kDown);
    release(kUp);
    press(kPageUp);
    step();
    EXPECT_EQ(unit->GetWorldTranslate().z, held.z + 36.0f);
    // Releasing Ctrl resets the repeat: the next press steps at once again.
    release(kCtrl);
    step();
    EXPECT_EQ(record().gridMoveStartTime, 0.0f);
    press(kCtrl);
    step();
    EXPECT_EQ(unit->GetWorldTranslate().z, held.z + 72.0f);
}

}  // namespace
