// The play interface's editor tools on the game-flow actor of a host game: the unit drag
// (grid, surfaces, overlaps, seats, carriers, the toolbox), the actor info texts, the
// toolbox (its files, pages, cells and units) and the editor's unit and space browsers.
#include "GameFlowScene.h"
#include "stagecore/KxInput.h"

#include <functional>

#include "bundlestore/KxIStream.h"
#include "flow/Voice.h"
#include "gadgetcore/KxCompoundLogic.h"
#include "interface/ActorInfo.h"
#include "interface/Catalogue.h"
#include "interface/ToolBox.h"
#include "interface/UnitDrag.h"
#include "ni/NiPick.h"

using namespace gameflow_test_support;

namespace {

// ---------------------------------------------------------------- the drag level

// A floor (top at 0) with a wall 100 high along y = -200; a block to drag (40 high, standing on its origin); a pedestal whose
// top lies on the height grid (36) and a tall block whose top does not (40); two blocks with
// a gap between them narrower than the mover; a bench that seats blocks (its top at 20); a
// ramp tilted by 0.2 rad; a shelf carrying a rider on its seat.
const char* kDragLevel =
    "space MainSpace\n"
    "actor TESTENV floor -\nend\n"
    "actor TESTBLOCK mover listener\n  at 0 -100 0\nend\n"
    "actor TESTBLOCK pedestal listener\n  at 100 0 -4\nend\n"
    "actor TESTBLOCK tall listener\n  at -100 0 0\nend\n"
    "actor TESTBLOCK left listener\n  at -30 150 0\nend\n"
    "actor TESTBLOCK right listener\n  at 30 150 0\nend\n"
    "actor TESTUNIT bench listener\n  at 200 100 0\n  attr SeatTypes s TESTBLOCK\nend\n"
    "actor TESTBLOCK ramp listener\n  at 0 300 -4\n  rotate 1 0 0 0.2\nend\n"
    "actor TESTUNIT shelf listener\n  at -200 -100 0\nend\n"
    "actor TESTBLOCK rider listener\n  carrier shelf seat\nend\n";

// The height lies well above the 100 high wall and every block top, so a ray cast straight down
// from here meets the top faces first.
constexpr float kCameraHeight = 400.0f;

// Base fixture for the drag, toolbox, info and browser tests. It writes the drag level to disk but
// does not start the game, so a test that needs actors calls startDragLevel() or start() itself.
// The stored level also shows up as a name in the space list.
class EditorTools : public GameFlowScene {
protected:
    void SetUp() override {
        GameFlowScene::SetUp();
        KxInfo::Set(ConfigState, "PuzzleEditor", true);
        // The grid size is global and a ToolBox constructor may overwrite it from the layout
        // setting, so it is put back both here and in TearDown. The cell numbers in the tests (20
        // cells, 5 to a row) depend on it.
        toolBoxRows = 4;
        toolBoxColumns = 5;
        level("gf_drag", kDragLevel);
    }
    // Puts back what outlives a test: the registered packs, the grid step, the toolbox size and
    // the switch for user interface input. A drag turns that switch off in begin() and on again in
    // end(), so a test that stops in between would otherwise leave clicks dead for the next one.
    void TearDown() override {
        KxIStream::ClearPackedDirFiles();
        GameFlowScene::TearDown();
        KxUIManager::m_UIEnabled = true;
        gridStep = kGridStepDefault;
        toolBoxRows = 4;
        toolBoxColumns = 5;
    }
    // The game with the drag level loaded and play under way.
    void startDragLevel() {
        // The level must be loaded before its actors can be looked up. A failed ASSERT in this
        // helper leaves the helper but not the calling test, which then runs on without its
        // actors.
        start();
        loadDirectly("gf_drag");
        ASSERT_TRUE(actor("mover"));
        editorMode = false;
        pointAtViewCentre();
    }
    // The pointer on the projection centre (the crosshair), where the view axis meets the screen.
    static void pointAtViewCentre() {
        KxMouse::SetPosition(KxDirector::instance()->projCenterX, KxDirector::instance()->projCenterY);
    }
    // The camera straight above a point, so that the ray through the projection centre comes
    // down on it.
    static void aimAt(float x, float y) {
        // The rotation's columns are the view direction, the up vector and the right vector. Here
        // the view is -z and up is +y, and their cross product gives +x for the right, so the
        // matrix stays a proper rotation. The pointer must stand on the projection centre for the
        // ray to hit exactly (x, y).
        KxDirector* d = KxDirector::instance();
        d->cameraPosition = NiPoint3(x, y, kCameraHeight);
        NiMatrix3 down;
        down.SetCol(0, NiPoint3(0, 0, -1));
        down.SetCol(1, NiPoint3(0, 1, 0));
        down.SetCol(2, NiPoint3(1, 0, 0));
        d->cameraRotation = down;
    }
    // select() adds to what is selected already, so the clear is what makes the named actor the
    // sole unit of the drag.
    void selectOnly(const char* name) {
        selectionManager->clear();
        selectionManager->select(actor(name));
    }
    // One drag of the selected unit: begin, one step over (x, y), answers the step's result.
    bool dragTo(float x, float y, bool overlapCheck = true) {
        // The drag is left open on purpose: placedValid, dropActor and the highlight describe a
        // step in progress, so the caller reads them first and then calls end(). The result says
        // whether the unit was put somewhere, not whether it may be dropped there.
        record().unitDrag.begin(currentSpace, NiPoint3::ZERO);
        aimAt(x, y);
        const bool moved = record().unitDrag.update(overlapCheck);
        KxEventManager::Drain();
        return moved;
    }
    // The look the selection gives a unit: 0 normal, 1 blocked (red), 2 attachable (green).
    static int highlightOf(const KxActor* a) {
        // The colour is read from a material on the actor's own top node. No material there means
        // the normal look, and a material whose red is not above 0.5 counts as green, so this
        // works just for units whose model puts no material on that node.
        auto* m = static_cast<NiMaterialProperty*>(a->GetProperty(NiProperty::MATERIAL));
        if (!m) return 0;
        return m->ambient.r > 0.5f ? 1 : 2;
    }
    // Binary mode keeps carriage returns and a missing last line feed exactly as given, which the
    // file reading tests rely on. The name may contain folders, which are created first. The
    // stream is a temporary, so the file is closed and complete before its path is returned.
    std::string scratchFile(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
};

// Each axis is checked on its own with a tolerance of 0.01, and a miss does not end the test, so
// one run reports all the axes that are off.
void expectNear(const NiPoint3& a, const NiPoint3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 0.01f) << what;
    EXPECT_NEAR(a.y, b.y, 0.01f) << what;
    EXPECT_NEAR(a.z, b.z, 0.01f) << what;
}

// ---------------------------------------------------------------- the grid

TEST(GridCandidates, TheFourGridPointsAroundAPointNearestFirst) {
    struct Case {
        NiPoint3 point;
        NiPoint3 expected[4];
    };
    // The expected order is the nearer x with its nearer and farther y, then the other x with the
    // same two. For (23, 17) x gives 20 then 30 and y gives 20 then 10. An exact half goes to the
    // higher value first, so 25 gives 30 and -25 gives -20. A point on the grid takes its second
    // neighbour on the plus side, and z passes through untouched.
    const Case cases[] = {
        {{23, 17, 5}, {{20, 20, 5}, {20, 10, 5}, {30, 20, 5}, {30, 10, 5}}},
        {{-23, -17, 0}, {{-20, -20, 0}, {-20, -10, 0}, {-30, -20, 0}, {-30, -10, 0}}},
        {{-27, 4, 0}, {{-30, 0, 0}, {-30, 10, 0}, {-20, 0, 0}, {-20, 10, 0}}},
        {{25, -25, 0}, {{30, -20, 0}, {30, -30, 0}, {20, -20, 0}, {20, -30, 0}}},
        {{0, 0, 36}, {{0, 0, 36}, {0, 10, 36}, {10, 0, 36}, {10, 10, 36}}},
    };
    // This test has no fixture to reset the global step, and the expected points are 10 apart, so
    // the default is set by hand.
    gameflow::gridStep = gameflow::kGridStepDefault;
    for (const Case& c : cases) {
        NiPoint3 out[4];
        gridCandidates(c.point, out);
        // The text built for the label is a temporary that lives until the call has returned,
        // which is long enough because expectNear does not keep the pointer.
        for (int i = 0; i < 4; ++i) expectNear(out[i], c.expected[i], ("candidate " + std::to_string(i)).c_str());
    }
}

// ---------------------------------------------------------------- dragging

TEST_F(EditorTools, ADraggedUnitSnapsToTheGridOfTheSurfaceUnderTheMouse) {
    startDragLevel();
    // Expected outcome of one step. The actor under the mouse is recorded even when the place is
    // refused, so dropActor and valid are independent of each other.
    struct Case {
        const char* what;
        float x, y;
        bool overlapCheck;
        NiPoint3 place;
        bool valid;
        int highlight;
        const char* dropActor;  // "" for none
    };
    // The surface decides the result. (23, -117) on the floor goes to (20, -120). The pedestal
    // stands at -4 and is 40 high, so its top of 36 is accepted, while the tall block's top of 40
    // is not. Between the blocks at x = -30 and x = 30 the candidates for (0, 150) all overlap, so
    // the raw point is kept and is valid just when the check is off. The bench's top of 20 is
    // accepted off the grid because it is a seat for this type.
    const Case cases[] = {
        {"the floor: the nearest grid point", 23, -117, true, {20, -120, 0}, true, 0, "floor"},
        {"empty sky: the height-0 plane", 700, 0, true, {700, 0, 0}, true, 0, ""},
        {"a top on the height grid", 101, 2, true, {100, 0, 36}, true, 0, "pedestal"},
        {"a top off the height grid: at the raw point, blocked", -101, 2, true, {-101, 2, 40}, false, 1, "tall"},
        {"a tilted face: refused", 0, 300, true, {0, 300, 0}, false, 1, "ramp"},
        {"all four grid points overlap: at the raw point, blocked", 0, 150, true, {0, 150, 0}, false, 1, "floor"},
        {"the same without the overlap check", 0, 150, false, {0, 150, 0}, true, 0, "floor"},
        {"a free seat off the grid: attachable", 203, 102, true, {203, 102, 20}, true, 2, "bench"},
    };
    // All cases share one loaded level, so each has to end its drag and put the mover back before
    // the next begins.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selectOnly("mover");
        KxActor* mover = actor("mover");
        const bool moved = dragTo(c.x, c.y, c.overlapCheck);
        UnitDrag& drag = record().unitDrag;
        // A refused place still moves the unit there so that the player sees it in red. The step
        // therefore answers true in every case here, and the refusal shows in placedValid.
        EXPECT_TRUE(moved);
        EXPECT_EQ(drag.placedValid, c.valid);
        EXPECT_STREQ(drag.dropActor ? drag.dropActor->GetInstanceName() : "", c.dropActor);
        NiPoint3 at = mover->GetWorldTranslate();
        if (std::strcmp(c.dropActor, "ramp") == 0) {
            // The ramp's face is not flat: only x and y are the mouse's.
            at.z = 0;
        }
        expectNear(at, c.place, "the unit's place");
        EXPECT_EQ(highlightOf(mover), c.highlight);
        // The place and highlight are read before this call, because ending the drag either hangs
        // the unit on the actor below or sends it back to its start, and it ends the coloured look
        // as well.
        drag.end();
        KxEventManager::Drain();
        // Back where it began for the next case.
        if (mover->attachedTo) mover->attachedTo->DetachActor(mover);
        // The translation is relative to the parent node, so the mover has to be off its carrier
        // before the start position is set. Update() then carries the new value into the world
        // transform that the next case reads.
        mover->SetTranslate(NiPoint3(0, -100, 0));
        mover->Update();
    }
}

TEST_F(EditorTools, APlaceThatIsNotValidSendsTheUnitBackOntoItsCarrier) {
    startDragLevel();
    KxActor* rider = actor("rider");
    KxActor* shelf = actor("shelf");
    ASSERT_EQ(rider->attachedTo, shelf);
    // The seat node and the local position are noted before the drag, because begin() takes the
    // rider off the shelf and the return must restore both, not just the carrier.
    NiNode* seat = rider->GetParent();
    const NiPoint3 local = rider->GetTranslate();
    selectOnly("rider");
    TraceText trace({.guards = false});
    record().unitDrag.begin(currentSpace, NiPoint3::ZERO);
    EXPECT_EQ(rider->attachedTo, nullptr) << "lifted off the shelf";
    EXPECT_FALSE(KxUIManager::m_UIEnabled) << "no clicks while dragging";
    // The tall block's top at 40 is off the height grid, which makes this a place where the unit
    // can stand but not be dropped.
    aimAt(-101, 2);
    record().unitDrag.update(true);
    EXPECT_FALSE(record().unitDrag.placedValid);
    // A false answer means the unit was not dropped where it stood. The carrier, the seat node and
    // the local position must then be those from before begin().
    EXPECT_FALSE(record().unitDrag.end());
    KxEventManager::Drain();
    EXPECT_TRUE(KxUIManager::m_UIEnabled);
    EXPECT_EQ(rider->attachedTo, shelf);
    EXPECT_EQ(rider->GetParent(), seat);
    expectNear(rider->GetTranslate(), local, "its place on the seat");
    EXPECT_EQ(highlightOf(rider), 0);
    const Lines sent = trace.Take();
    // Message 63 tells the unit that it has been placed. The return to the shelf counts as one
    // placing, and neither the lift nor the step on the way may send another.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "send rider @63"), 1) << "placed, once";
}

TEST_F(EditorTools, AUnitRidingOnTheDraggedUnitMovesWithItAndIsNotPlacedOnItsOwn) {
    startDragLevel();
    KxActor* rider = actor("rider");
    KxActor* shelf = actor("shelf");
    selectionManager->clear();
    // The order matters: the unit selected last becomes selectedActor and leads the drag. The
    // rider is selected too but hangs on the shelf, so it has to be moved through its carrier and
    // not a second time as a selected unit.
    selectionManager->select(rider);
    selectionManager->select(shelf);  // the shelf is the unit dragged; the rider is nested
    ASSERT_EQ(selectedActor, shelf);
    const NiPoint3 shelfStart = shelf->GetWorldTranslate(), riderStart = rider->GetWorldTranslate();
    TraceText trace({.guards = false});
    record().unitDrag.begin(currentSpace, NiPoint3::ZERO);
    // (-197, -303) lies 3 from (-200, -300) on both axes, so the shelf snaps there, and the rider
    // must keep the same offset from it as at the start.
    aimAt(-197, -303);
    EXPECT_TRUE(record().unitDrag.update(true));
    expectNear(shelf->GetWorldTranslate(), {-200, -300, 0}, "the shelf on the grid");
    expectNear(rider->GetWorldTranslate() - shelf->GetWorldTranslate(), riderStart - shelfStart, "the rider with it");
    aimAt(-101, 2);  // then onto the tall block: no place
    record().unitDrag.update(true);
    // The refused drop returns the shelf to the pose it had before begin(), not to the valid place
    // of the first step.
    EXPECT_FALSE(record().unitDrag.end());
    KxEventManager::Drain();
    expectNear(shelf->GetWorldTranslate(), shelfStart, "the shelf back");
    expectNear(rider->GetWorldTranslate(), riderStart, "the rider back with it");
    EXPECT_EQ(rider->attachedTo, shelf);
    const Lines sent = trace.Take();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "send shelf @63"), 1);
    // Being both selected and carried could bring the rider the message twice. One message shows
    // that it came through the shelf alone.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "send rider @63"), 1) << "only as the shelf's sub-actor";
}

TEST_F(EditorTools, AValidDropHangsTheUnitOnTheActorBelowAndLeavesTheSolutionPose) {
    startDragLevel();
    KxActor* mover = actor("mover");
    // The flag is raised by hand so that the drop has something to clear; a unit moved by the
    // player no longer stands in its solution pose.
    snapshotOf(mover)->atSolutionPose = true;
    selectOnly("mover");
    dragTo(101, 2);
    ASSERT_TRUE(record().unitDrag.placedValid);
    EXPECT_TRUE(record().unitDrag.end());
    EXPECT_EQ(mover->attachedTo, actor("pedestal"));
    expectNear(mover->GetWorldTranslate(), {100, 0, 36}, "on the pedestal");
    EXPECT_FALSE(snapshotOf(mover)->atSolutionPose);

    // A drop on the floor hangs it on nothing: the environment carries no unit.
    mover->attachedTo->DetachActor(mover);
    // The unit was taken off the pedestal first, so this drag starts without a carrier. The floor
    // is a valid surface and still leaves attachedTo null.
    dragTo(23, -117);
    EXPECT_TRUE(record().unitDrag.end());
    EXPECT_EQ(mover->attachedTo, nullptr);
}

TEST_F(EditorTools, AStepThatFindsNoPlaceLeavesTheUnitWhereItIs) {
    startDragLevel();
    KxActor* mover = actor("mover");
    selectOnly("mover");
    // One good step puts the mover at (20, -120, 0). That place, and not the start of the drag, is
    // what each failing step below must leave untouched.
    record().unitDrag.begin(currentSpace, NiPoint3::ZERO);
    aimAt(23, -117);
    record().unitDrag.update(true);
    const NiPoint3 placed = mover->GetWorldTranslate();

    // Each arrangement changes the pointer, the camera or the scene just before the step, inside
    // the same open drag.
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"the pointer outside the view", [] { KxMouse::SetPosition(1.5f, 0.5f); }},
        {"the target behind the camera",
         [] {
             // Looking up from above the floor's plane misses every volume and meets the
             // height-0 plane behind the camera.
             KxDirector* d = KxDirector::instance();
             // At (700, 0) there is no actor above or below, so the sole thing on the line of
             // sight is the height-0 plane, 50 units behind the camera. A hit with a negative
             // distance must not count as a target.
             d->cameraPosition = NiPoint3(700, 0, 50);
             NiMatrix3 up;
             up.SetCol(0, NiPoint3(0, 0, 1));
             up.SetCol(1, NiPoint3(0, 1, 0));
             up.SetCol(2, NiPoint3(-1, 0, 0));
             d->cameraRotation = up;
         }},
        {"only the selection and a nonsolid floor under the pointer",
         [&] {
             // The ray goes through the mover and the floor beneath it. The mover is passed over
             // as part of the selection and the floor because of its new name. The name is not
             // changed back, so a case added after this one would have no solid floor.
             aimAt(placed.x, placed.y);
             actor("floor")->GetObjectByName("floor")->SetName("nonsolid floor");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case moves the pointer out of the view. Without this line the later cases
        // would fail for that reason and prove nothing about their own.
        pointAtViewCentre();
        c.arrange();
        EXPECT_FALSE(record().unitDrag.update(true));
        expectNear(mover->GetWorldTranslate(), placed, "where the last step put it");
    }
    pointAtViewCentre();
    record().unitDrag.end();
}

TEST_F(EditorTools, ReleasedOverTheToolboxTheUnitGoesBackIntoIt) {
    // The setting has to be in place before the toolbox is built, as that is when the unit file is
    // used. TESTBLOCK must be listed, because the toolbox ignores types that its file does not
    // name.
    KxInfo::Set(ConfigState, "CategoryUnitFile", scratchFile("units.txt", "TESTBLOCK\t0\tBlock\nW7023\t0\n").c_str());
    startDragLevel();
    ASSERT_TRUE(toolBox);
    toolBox->buildToolBox(nullptr);
    ASSERT_TRUE(toolBox->isBuilt());
    // The level view is the one that keeps a count of units per type, which is what the assertions
    // on levelCounts() read.
    toolBox->setEditorMode(false);
    toolBox->show();
    // A block the toolbox knows: dragged over the toolbox and let go.
    KxActor* unit = currentSpace->AddActor("TESTBLOCK", "tramp");
    ASSERT_TRUE(unit);
    prepareActor(unit, currentSpace);
    selectOnly("tramp");
    record().unitDrag.begin(currentSpace, NiPoint3::ZERO);
    // This point lies inside the toolbox area. The step then answers false, as no place in the
    // space was found, and sets overToolbox, which makes end() put the unit away instead of
    // returning it to its start.
    KxMouse::SetPosition(0.5f, 0.1f);
    EXPECT_FALSE(record().unitDrag.update(true));
    EXPECT_TRUE(record().unitDrag.overToolbox);
    record().unitDrag.end();
    KxEventManager::Drain();
    EXPECT_FALSE(actor("tramp")) << "out of the space";
    // The unit leaves the space, so the selection must let go of it too, or selectedActor would
    // point to an actor that is gone.
    EXPECT_EQ(selectedActor, nullptr);
    const std::vector<std::pair<std::string, int>> expected{{"TESTBLOCK", 1}};
    EXPECT_EQ(toolBox->levelCounts(), expected);

    // Straight out of the toolbox and dropped nowhere: back into it as well.
    toolBox->handleClick(KxButtonEvent(54, 0, 0, "TBDragBut0", ""));
    // The count is taken before takeUnit(), which adds an actor to the space, so an equal count at
    // the end proves that the actor was removed again.
    const int actorsBefore = currentSpace->GetNumActors();
    KxActor* taken = toolBox->takeUnit(currentSpace);
    ASSERT_TRUE(taken);
    prepareActor(taken, currentSpace);
    // The unit is parked far outside the level before the drag begins, so it has no real place in
    // the space to go back to. The check after begin() expects it to be known as one that came
    // from the toolbox.
    taken->SetTranslate(NiPoint3(-100000, -100000, -100000));
    taken->Update();
    selectionManager->clear();
    selectionManager->select(taken);
    record().unitDrag.begin(currentSpace, NiPoint3::ZERO);
    EXPECT_TRUE(record().unitDrag.fromToolbox);
    pointAtViewCentre();
    // The pointer was last over the toolbox and had to go back to the centre, or the step would
    // end there again. The tall block then refuses the unit, so the return is caused by the failed
    // drop and not by the pointer's position.
    aimAt(-101, 2);
    record().unitDrag.update(true);
    EXPECT_FALSE(record().unitDrag.end());
    KxEventManager::Drain();
    EXPECT_EQ(currentSpace->GetNumActors(), actorsBefore) << "the unit taken is gone again";
    // The count goes from 1 to 0 when the unit is taken and back to 1 when the drop fails. A
    // second put-back would show as 2.
    EXPECT_EQ(toolBox->levelCounts(), expected) << "taken out once, put back once";

    // In the editor the unit just goes: the palette lists every type anyway.
    editorMode = true;
    KxActor* again = currentSpace->AddActor("TESTBLOCK", "tramp2");
    prepareActor(again, currentSpace);
    selectOnly("tramp2");
    record().unitDrag.begin(currentSpace, NiPoint3::ZERO);
    KxMouse::SetPosition(0.5f, 0.1f);
    record().unitDrag.update(true);
    record().unitDrag.end();
    KxEventManager::Drain();
    EXPECT_FALSE(actor("tramp2"));
    // The count staying at 1 shows that in editor mode the unit is removed without being added to
    // the level's stock.
    EXPECT_EQ(toolBox->levelCounts(), expected);
}

// ---------------------------------------------------------------- the toolbox

// The platform messages of a trace.
Lines messagesOf(const Lines& trace, const std::string& file) {
    // Keeps the lines that begin with the file's path and cuts the path off, leaving for example
    // \":2: ...\". Searching backwards from position 0 can match at the very start alone, which
    // makes it a prefix test.
    Lines out;
    for (const std::string& l : trace)
        if (l.rfind(file, 0) == 0) out.push_back(l.substr(file.size()));
    return out;
}

using Types = std::vector<std::string>;

TEST_F(EditorTools, TheGridIsReadFromTheLayoutSettingWithinItsBounds) {
    struct Case {
        const char* layout;
        int rows, columns;
    };
    // Both numbers must be there and lie from 1 to 99. One bad half rejects the whole setting:
    // \"0x5\" leaves 4 rows and 5 columns, although its 5 would do.
    const Case cases[] = {{"3x8", 3, 8}, {"99x1", 99, 1}, {"0x5", 4, 5}, {"100x5", 4, 5}, {"4x", 4, 5}, {"x5", 4, 5}, {"wide", 4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // The case before may have left other sizes in the globals, and a rejected setting changes
        // nothing, so the 4 by 5 has to be set again each time.
        toolBoxRows = 4;
        toolBoxColumns = 5;
        KxInfo::Set(ConfigState, "ToolBoxLayout", c.layout);
        // Constructing the toolbox is enough to read the setting; no layout has to be loaded and
        // nothing has to be built.
        ToolBox box;
        EXPECT_EQ(toolBoxRows, c.rows);
        EXPECT_EQ(toolBoxColumns, c.columns);
    }
}

TEST_F(EditorTools, TheUnitFileFillsTheCategoriesAndDisplayNames) {
    // After the type code, a field with a number is a category and one that starts with a letter
    // is a display name, in any order. The first entry, \"W7027\", 3, \"Seesaw\", 7, therefore
    // lands in categories 3 and 7 under one name. Blank lines, comment lines and the blanks before
    // a code are skipped, and the codes are stored in capitals.
    const std::string file = scratchFile("units.txt",
                                         "# a comment\n"
                                         "\n"
                                         "  W7027\t3\tSeesaw\t7\n"
                                         "w7023\t3\tTrampoline\tSpare\n"
                                         "W7208\n"
                                         "W7027\t8\tSecond seesaw\n"
                                         "W7179\t\t 9\r\n"
                                         "W7181\t9\tBelt \"changer\"\n"
                                         "W7177\t3");  // no line feed: not read
    // A toolbox of its own can read the file without being built, so this test needs no running
    // game.
    ToolBox box;
    box.readCategoryUnitFile(file);
    // W7177 also names category 3, but its line has no line feed and is dropped, so the list holds
    // two types.
    EXPECT_EQ(box.categoryTypes(3), (Types{"W7027", "W7023"}));
    EXPECT_EQ(box.categoryTypes(7), (Types{"W7027"}));
    EXPECT_EQ(box.categoryTypes(8), (Types{"W7027"})) << "a repeated code is a new entry";
    EXPECT_EQ(box.categoryTypes(9), (Types{"W7179", "W7181"})) << "runs of tabs and a line's carriage return separate";
    EXPECT_EQ(box.getDisplayName("w7027"), "SEESAW") << "the first entry of the type, any case";
    EXPECT_EQ(box.getDisplayName("W7023"), "TRAMPOLINE") << "only the first display name counts";
    EXPECT_EQ(box.getDisplayName("W7181"), "BELT \"CHANGER\"") << "blanks and quotes belong to the name";
    EXPECT_EQ(box.getDisplayName("W7208"), "") << "an entry of no category and no name";
    // The type is known even though no category lists it. An index from 0 up means found and -1
    // means unknown, and the name of a found entry without one is an empty string, not null.
    EXPECT_GE(box.findTypeName("W7208"), 0);
    EXPECT_EQ(box.findTypeName("W7177"), -1) << "the last line had no line feed";
    EXPECT_STREQ(box.displayNameAt(box.findTypeName("W7208")), "");
}

TEST_F(EditorTools, CategoryFileFieldsAreReadAsNumbersAsAtoiReadsThem) {
    struct Case {
        const char* what;
        bool images;
        std::string text;
        Lines messages;  // after the file's name
        Types category1;  // the unit file's category 1 afterwards
    };
    // The line comes to 268 characters: 5 for the code, 3 for the category and its two tabs, and
    // 260 of filling. That is over the limit of 255, so neither it nor the line after it is read.
    const std::string longLine = "W7023\t1\t" + std::string(260, 'x') + "\n";
    // A field that does not start with a letter is read as a number as far as its digits go, so
    // \"1x\" gives 1 and a leading quote gives 0. Both leave a message, while \"+1\" and \"-1\"
    // are plain numbers without one. Just a tab ends a field, so \"W7027 1 Seesaw\" is one long
    // type code with no category and stays out of category 1.
    const Case cases[] = {
        {"a type code runs to the first tab, blanks and all", false, "W70 27\t1\nW7023\t1\n", {}, {"W70 27", "W7023"}},
        {"digits then more: the digits count", false, "W7027\t1x\nW7023\t1\n",
         {":1: \"1x\" is neither a display name nor a category number; read as category 1"}, {"W7027", "W7023"}},
        {"a quote is no letter: category 0", false, "W7027\t\"Seesaw\"\t1\n",
         {":1: \"\"Seesaw\"\" is neither a display name nor a category number; read as category 0"}, {"W7027"}},
        {"a signed number", false, "W7027\t+1\nW7023\t-1\n", {}, {"W7027"}},
        {"blanks are no separator", false, "W7027 1 Seesaw\nW7023\t1\n", {}, {"W7023"}},
        {"a line too long ends the reading", false, "W7027\t1\n" + longLine + "W7208\t1\n",
         {":2: a line of at most 255 characters; the rest of the file is not read"}, {"W7027"}},
        {"an image line without a number", true, "one\tCatA\n2\tCatB\n",
         {":1: \"one\" is not a category number; read as category 0"}, {}},
        {"an image line without an image", true, "1\n2\tCatB\n", {":1: an image name after the category number and a tab"}, {}},
        {"an image name runs to the next tab", true, "1\tCat A\textra\n", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = scratchFile("bad.txt", c.text);
        // The trace opens before the file is read and a new toolbox is made per case, so neither
        // messages nor entries carry over.
        TraceText trace;
        ToolBox box;
        // The flag picks which of the two readers gets the file. The image reader adds no types,
        // so its cases expect an empty category 1.
        c.images ? box.readCategoryImageFile(file) : box.readCategoryUnitFile(file);
        // The whole list is compared, so a message too many fails the test just as a missing one
        // does.
        EXPECT_EQ(messagesOf(trace.Take(), file), c.messages);
        EXPECT_EQ(box.categoryTypes(1), c.category1);
    }
    ToolBox box;
    box.readCategoryUnitFile(scratchFile("minus.txt", "W7023\t-1\n"));
    EXPECT_EQ(box.categoryTypes(-1), (Types{"W7023"})) << "a negative category is a list no button shows";
}

TEST_F(EditorTools, WithoutItsBackgroundButtonTheToolboxStaysUnbuilt) {
    ToolBox box;  // no layout loaded
    // Without a loaded layout there is no background button to build on, and the toolbox stays
    // unbuilt. Showing, hiding and asking for a cell must then be harmless: nothing is shown and
    // the cell's text is null.
    box.buildToolBox(nullptr);
    EXPECT_FALSE(box.isBuilt());
    box.show();
    EXPECT_FALSE(box.isShown());
    EXPECT_EQ(box.cellText(0), nullptr);
    box.hide();
}

// The toolbox of the game, built from the installed files, in the category view and shown.
class BuiltToolBox : public EditorTools {
protected:
    // The unit file is named before the game starts and the toolbox is built, and the view is
    // chosen before it is shown. Without an argument the configured file stays in use. The checks
    // in here leave this helper alone, not the test that calls it.
    void startWithToolBox(const std::string& unitFile = "") {
        if (!unitFile.empty()) KxInfo::Set(ConfigState, "CategoryUnitFile", unitFile.c_str());
        start();
        ASSERT_TRUE(toolBox);
        toolBox->buildToolBox(nullptr);
        ASSERT_TRUE(toolBox->isBuilt());
        toolBox->setEditorMode(true);
        toolBox->show();
    }
    // Sends the button event straight to the toolbox, without the pointer. The default code 50 is
    // the press that turns pages and changes categories, while the tests pass 54 to choose a cell.
    static void press(const char* name, int code = 50) { toolBox->handleClick(KxButtonEvent(code, 0, 0, name, "")); }
    // A cell counts as holding a unit when its text is shown and its button is enabled. Text and
    // button share one number. Neither pointer is checked, so the toolbox must be built first.
    static std::vector<int> shownCells() {
        std::vector<int> out;
        for (int i = 0; i < toolBoxRows * toolBoxColumns; ++i)
            if (toolBox->cellText(i)->IsShown() && KxUIManager::GetButton(("TBDragBut" + std::to_string(i)).c_str())->IsEnabled())
                out.push_back(i);
        return out;
    }
    static std::string cell(int i) { return toolBox->cellText(i)->GetText(); }
};

TEST_F(BuiltToolBox, TheInstalledFilesMakeTheCategoryButtonsAndAShortListStandsCentred) {
    startWithToolBox();
    for (int i = 0; i < 4; ++i) {
        KxUIButton* b = KxUIManager::GetButton(("TBCatBut" + std::to_string(i)).c_str());
        ASSERT_TRUE(b) << i;
        // The buttons stand 0.063 apart starting at 0.025, so the fourth is expected at 0.025 + 3
        // * 0.063 = 0.214.
        EXPECT_NEAR(b->GetX(), 0.025f + 0.063f * static_cast<float>(i), 1e-5f);
        EXPECT_NEAR(b->GetY(), 0.19f, 1e-5f) << "above the grid";
        EXPECT_TRUE(b->IsShown()) << "the category view shows them";
    }
    // Category 0 lists all eight units: (8 - 20) / 2 = -6, so cells 6 to 13 hold them.
    EXPECT_EQ(toolBox->getPageOffset(), -6);
    EXPECT_EQ(shownCells(), (std::vector<int>{6, 7, 8, 9, 10, 11, 12, 13}));
    // A cell's text is the type code and the display name, each behind its own colour mark. The
    // blanks inside the marks are part of the text and are compared too.
    EXPECT_EQ(cell(6), "[color 1   1   1   1]W7023 [color 1   0.5 0.5 1]TRAMPOLINE");
    EXPECT_FALSE(KxUIManager::GetGroup("TBArrows")->IsEnabled()) << "no pages to turn";
    // The cells lie left to right from the top row down.
    EXPECT_LT(KxUIManager::GetButton("TBDragBut0")->GetX(), KxUIManager::GetButton("TBDragBut1")->GetX());
    // Y grows upwards on the screen. With 5 columns, cell 5 opens the second row, so its button
    // must lie lower than that of cell 0.
    EXPECT_GT(KxUIManager::GetButton("TBDragBut0")->GetY(), KxUIManager::GetButton("TBDragBut5")->GetY());
    EXPECT_EQ(KxUIManager::GetButton("TBDragBut0")->dragFlag, 1);

    TraceText trace({.guards = false});
    // Category 2 has two entries, so the offset is (2 - 20) / 2 = -9 and they stand in cells 9 and
    // 10.
    press("TBCatBut2");
    EXPECT_EQ(toolBox->getCurrentCategory(), 2);
    EXPECT_EQ(shownCells(), (std::vector<int>{9, 10}));
    EXPECT_EQ(cell(9), "[color 1   1   1   1]W7179 [color 1   0.5 0.5 1]DIRECTION TILE");
    const Lines sent = trace.Take();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "send * @51"), 1) << "every actor hears of the change";
    // The selection answers false when nothing changes, both for the category already shown and
    // for a negative one that no button stands for.
    EXPECT_FALSE(toolBox->selectToolBoxCategory(2)) << "already current";
    EXPECT_FALSE(toolBox->selectToolBoxCategory(-1));
    press("TBCatBut1", 54);
    EXPECT_EQ(toolBox->getCurrentCategory(), 2) << "a category changes on the press only";

    // Hiding has to reach each kind of part: the cell texts, the category buttons and the cell
    // buttons.
    toolBox->hide();
    EXPECT_FALSE(toolBox->cellText(9)->IsShown());
    EXPECT_FALSE(KxUIManager::GetButton("TBCatBut0")->IsShown());
    EXPECT_FALSE(KxUIManager::GetButton("TBDragBut9")->IsShown());
}

// The pointer's own press on a category button reaches the toolbox through the input
// machine (50), and a drag from a cell begins with 55 once the pointer leaves the cell.
TEST_F(BuiltToolBox, ThePointersPressAndDragReachTheToolBox) {
    startWithToolBox();
    ASSERT_TRUE(KxUIManager::PointAt("TBCatBut2"));
    KxMouse::ButtonDown(1);
    // The queue is emptied after each pointer action so that the input machine handles the press
    // before it sees the release.
    KxEventManager::Drain();
    KxMouse::ButtonUp(1);
    KxEventManager::Drain();
    EXPECT_EQ(toolBox->getCurrentCategory(), 2);

    TraceText trace({.guards = false});
    // Cell 9 holds a unit because the press above switched to category 2, so the second half of
    // this test depends on the first.
    ASSERT_TRUE(KxUIManager::PointAt("TBDragBut9"));
    KxMouse::ButtonDown(1);
    KxEventManager::Drain();
    // This move leaves the cell with the button still down, which starts the drag. The next move
    // goes on with the same drag and must not start another.
    KxMouse::Move(0.5f, 0.6f);
    KxEventManager::Drain();
    KxMouse::Move(0.55f, 0.6f);  // a drag begins once
    KxEventManager::Drain();
    KxMouse::ButtonUp(1);
    KxEventManager::Drain();
    // Other trace lines are filtered out, so the counts cover the user interface messages alone.
    Lines ui;
    for (const std::string& l : trace.Take())
        if (l.rfind("ui ", 0) == 0) ui.push_back(l);
    EXPECT_EQ(std::count(ui.begin(), ui.end(), "ui press TBDragBut9"), 1) << ::testing::PrintToString(ui);
    EXPECT_EQ(std::count(ui.begin(), ui.end(), "ui drag TBDragBut9"), 1);
}

TEST_F(BuiltToolBox, TheArrowsTurnFullPagesAndStopAtTheEnds) {
    std::string units;
    // The 45 types run from W7100 to W7144, all in category 0, and fill two pages of 20 and a part
    // of a third.
    for (int i = 0; i < 45; ++i) units += "W7" + std::to_string(100 + i) + "\t0\n";
    startWithToolBox(scratchFile("units.txt", units));
    EXPECT_TRUE(KxUIManager::GetGroup("TBArrows")->IsEnabled());
    EXPECT_EQ(toolBox->getPageOffset(), 0);
    std::vector<int> offsets;
    for (int i = 0; i < 3; ++i) {
        press("TBRightArrow");
        offsets.push_back(toolBox->getPageOffset());
    }
    for (int i = 0; i < 3; ++i) {
        press("TBLeftArrow");
        offsets.push_back(toolBox->getPageOffset());
    }
    // The last full page starts at 45 - 20 = 25. Going right, 0 becomes 20, then 40 is cut to 25
    // and stays there. Going left, 25 becomes 5, then -15 is cut to 0 and stays. The way back thus
    // passes other offsets than the way out.
    EXPECT_EQ(offsets, (std::vector<int>{20, 25, 25, 5, 0, 0}));
    press("TBRightArrow");
    // At offset 20, cell 0 shows the 21st type, W7120. It has no display name, so nothing follows
    // the second colour mark.
    EXPECT_EQ(cell(0), "[color 1   1   1   1]W7120 [color 1   0.5 0.5 1]");
    EXPECT_EQ(shownCells().size(), 20u);
}

TEST_F(BuiltToolBox, TheLevelViewCountsTheUnitsDraggedBackAndHandsThemOut) {
    startWithToolBox(scratchFile("units.txt", "TESTBLOCK\t1\tBlock\nTESTUNIT\t1\n"));
    toolBox->setEditorMode(false);
    // The type is given in small letters and must still be added to the entry TESTBLOCK of the
    // unit file.
    toolBox->addUnitsToToolBox("testblock", 2);
    toolBox->addUnitsToToolBox("TESTUNIT", 1);
    toolBox->addUnitsToToolBox("W7027", 3);  // not in the unit file: ignored
    EXPECT_EQ(toolBox->levelCounts(), (std::vector<std::pair<std::string, int>>{{"TESTBLOCK", 2}, {"TESTUNIT", 1}}));
    // The list grew after the view was set: it starts in cell 0.
    EXPECT_EQ(shownCells(), (std::vector<int>{0, 1}));
    // In the level view the number of units left is added to the cell's text in brackets.
    EXPECT_EQ(cell(0), "[color 1   1   1   1]TESTBLOCK [color 1   0.5 0.5 1]BLOCK[color 1   1   1   1] (2)");
    // Units are in stock, but taking one needs a chosen cell, so the answer is null.
    EXPECT_EQ(toolBox->takeUnit(currentSpace), nullptr) << "nothing chosen";

    press("TBDragBut1", 54);
    EXPECT_EQ(toolBox->highlightedIndex(), 1);
    EXPECT_EQ(cell(1), "[color 1   1   0   1]TESTUNIT [color 1   0   0   1][color 1   1   0   1] (1)");
    // Taking the last unit lowers the count from 1 to 0, drops the choice and turns the cell grey.
    // The entry itself stays in the list, so the cells after it do not move.
    KxActor* unit = toolBox->takeUnit(currentSpace);
    ASSERT_TRUE(unit);
    EXPECT_STREQ(unit->GetTypeName(), "TESTUNIT");
    EXPECT_EQ(toolBox->highlightedIndex(), -1) << "the last one was taken";
    EXPECT_EQ(cell(1), "[color 0.5 0.5 0.5 1]TESTUNIT [color 0.5 0.5 0.5 1][color 0.5 0.5 0.5 1] (0)");
    // The call answers the count that is left, and removing from an empty entry leaves it at 0.
    EXPECT_EQ(toolBox->removeUnitsFromToolBox("TESTUNIT", 1), 0) << "never below 0";

    press("TBDragBut1", 54);
    EXPECT_EQ(toolBox->highlightedIndex(), -1) << "an entry without units cannot be chosen";
    press("TBDragBut5", 54);
    EXPECT_EQ(toolBox->highlightedIndex(), -1) << "an empty cell";
    press("TBDragBut0", 54);
    EXPECT_EQ(toolBox->highlightedIndex(), 0);
    std::string type;
    EXPECT_TRUE(toolBox->getHighlightedType(type));
    EXPECT_EQ(type, "TESTBLOCK");
    // TESTBLOCK goes from 2 to 1. With a unit left the choice stays, so the player can take the
    // next one without clicking the cell again.
    ASSERT_TRUE(toolBox->takeUnit(currentSpace));
    EXPECT_EQ(toolBox->highlightedIndex(), 0) << "one left";
    EXPECT_EQ(toolBox->levelCounts()[0].second, 1);

    // A click in the space forgets the choice.
    chooseSelect(record(), behaviour());
    // Without a choice the cell goes back to its normal colours and still shows the one unit left.
    EXPECT_EQ(toolBox->highlightedIndex(), -1);
    EXPECT_EQ(cell(0), "[color 1   1   1   1]TESTBLOCK [color 1   0.5 0.5 1]BLOCK[color 1   1   1   1] (1)");
}

TEST_F(BuiltToolBox, TheCategoryViewHandsOutAnyTypeWithoutCounting) {
    startWithToolBox(scratchFile("units.txt", "TESTBLOCK\t0\tBlock\nTESTUNIT\t0\n"));
    press("TBDragBut10", 54);  // (2 - 20) / 2 = -9: cell 10 holds the second entry
    const int before = currentSpace->GetNumActors();
    // The choice made once serves all three calls, as the category view does not use up a stock.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(toolBox->takeUnit(currentSpace));
    EXPECT_EQ(currentSpace->GetNumActors(), before + 3);
    // The index is that of the entry in the list, not of the cell: cell 10 plus the offset of -9
    // gives 1.
    EXPECT_EQ(toolBox->highlightedIndex(), 1) << "the palette never runs out";
    EXPECT_TRUE(toolBox->isInToolBoxArea(0.5f, 0.1f));
    EXPECT_FALSE(toolBox->isInToolBoxArea(0.5f, 0.19f)) << "the edge is outside";
    EXPECT_FALSE(toolBox->isInToolBoxArea(0.0f, 0.1f));
}

// ---------------------------------------------------------------- the info texts

const char* kInfoTexts =
    "text \"M2100 Internal Portal\" \"Into the second yard\"\n"
    "text \"M2100 External Portal\" \"Out to the second yard\"\n"
    "text \"M3100 Portal\" \"To the towers\"\n"
    "text \"Portal prefix\" \"Door to \"\n"
    "text \"M4100 name\" \"The Fourth Tower\"\n"
    "text \"TESTUNIT name\" \"Test unit\"\n"
    "text \"TESTUNIT desc\" \"It tests.\"\n"
    "text \"M2200 goal\" \"Reach the top.\"\n"
    "file M2200 audio/voice/Greeting\n"
    "file TESTUNIT audio/voice/Taunt\n";

// Fixture for the info texts: it loads its own small text file and a level with two units of one
// type and one block that has no texts.
class ActorInfo : public EditorTools {
protected:
    void startWithTexts() {
        start();
        std::string error;
        ASSERT_TRUE(Localize::Load(scratchFile("Info.txt", kInfoTexts), error)) << error;
        level("gf_info", "space MainSpace\nactor TESTUNIT box1 listener\nend\nactor TESTUNIT box2 listener\nend\n"
                         "actor TESTBLOCK block listener\nend\n");
        loadDirectly("gf_info");
        // The last type shown is a global. A value left by an earlier test could suppress the
        // first display here.
        lastInfoType.clear();
    }
    // The style marks come from the user interface settings, so the expected texts are put
    // together from them and not written out in full.
    static std::string title() { return KxUIManager::GetTextStyle("InfoTitle"); }
    static std::string body() { return KxUIManager::GetTextStyle("InfoBody"); }
};

TEST_F(ActorInfo, TheMarkedTextOfAnActorAndThePortalTexts) {
    startWithTexts();
    struct Case {
        const char* space;
        const char* mark;  // null: no "UI_Select"
        std::string expected;
    };
    // The text is looked for step by step. From M2200 the door to M2100 is internal, from M3300 it
    // is external. M3100 has just the general portal text. M4100 has none, so the prefix and its
    // name are joined, and for M5100, which has no name either, the code stands in. A mark that is
    // no portal is shown as it is.
    const Case cases[] = {
        {"M2200", nullptr, ""},
        {"M2200", "Lever", title() + "Lever"},
        {"M2200", "Portal_M2100", title() + "Into the second yard"},
        {"M3300", "Portal_M2100", title() + "Out to the second yard"},
        {"M2200", "Portal_M3100", title() + "To the towers"},
        {"M2200", "Portal_M4100", title() + "Door to " + body() + "The Fourth Tower"},
        {"M2200", "Portal_M5100", title() + "Door to " + body() + "M5100"},
        {"M2200", "Portal", title() + "Door to " + body()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark ? c.mark : "no mark");
        // The text depends on the name of the current space alone, so setting the name is enough
        // and no other level has to be loaded.
        currentSpaceName = c.space;
        KxActor* a = actor("block");
        // All cases use the same actor, so the mark from the case before has to go, or the case
        // without a mark would still find one.
        a->RemoveAttribute("UI_Select");
        if (c.mark) a->SetAttribute("UI_Select", c.mark, false);
        EXPECT_EQ(ActorInfoText(a), c.expected);
    }
    EXPECT_EQ(ActorInfoText(nullptr), "");
}

TEST_F(ActorInfo, TheSameTypeIsShownOnceUntilTheInfoIsHidden) {
    startWithTexts();
    TraceText trace({.guards = false});
    // Counts how often the info window's text was set since the last call. Take() empties the
    // trace, so each call sees just the lines that are new.
    auto shows = [&] {
        const Lines lines = trace.Take();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("ui text InfoWindow") != std::string::npos; });
    };
    // The buttons are shown first so that the check below can tell that the info really put them
    // away.
    showPanelButtons();
    selectOnly("box1");
    showActorInfo(true, false);
    EXPECT_FALSE(panelButtonsShown);
    ASSERT_TRUE(controlPanel->infoText());
    EXPECT_EQ(controlPanel->infoText()->GetText(), body() + title() + "Test unit  " + body() + "It tests.");
    EXPECT_EQ(lastInfoType, "TESTUNIT");
    EXPECT_EQ(shows(), 1);
    EXPECT_FALSE(currentVoiceSource()) << "not asked to speak";

    selectOnly("box2");
    // box2 is another actor of the same type, so the window is left alone. The speech is decided
    // separately by the second argument and starts all the same.
    showActorInfo(true, true);
    EXPECT_EQ(shows(), 0) << "the same type again";
    ASSERT_TRUE(currentVoiceSource()) << "but it is spoken";
    EXPECT_STREQ(currentVoiceSource()->GetName(), "audio/voice/Taunt");

    // Hiding undoes all of it: the voice stops, the text is gone, the panel buttons return and the
    // last type is cleared. The cleared type is what lets the same text be shown again.
    hideActorInfo();
    EXPECT_FALSE(currentVoiceSource());
    EXPECT_FALSE(controlPanel->infoText());
    EXPECT_TRUE(panelButtonsShown);
    EXPECT_EQ(lastInfoType, "");
    showActorInfo(true, false);
    EXPECT_EQ(shows(), 1) << "shown again after the hide";

    // A type without texts: its code is the title.
    hideActorInfo();
    selectOnly("block");
    showActorInfo(true, false);
    // With neither a name nor a description the type code becomes the title, and the body style is
    // followed by nothing.
    EXPECT_EQ(controlPanel->infoText()->GetText(), body() + title() + "TESTBLOCK  " + body());
}

TEST_F(ActorInfo, TheRobotGuideSpeaksTheGoalOfTheSpace) {
    startWithTexts();
    currentSpaceName = "M2200";
    // The guide is created by hand and put into the space, since the test level has none. The
    // pointer held here keeps it alive until the end of the test.
    NiPointer<KxActor> guide = new KxActor("R4401", "guide");
    currentSpace->InsertActor(guide);
    prepareActor(guide, currentSpace);
    selectionManager->clear();
    selectionManager->select(guide);
    showActorInfo(true, true);
    ASSERT_TRUE(controlPanel->infoText());
    // For this type the text comes from the goal of the current space, M2200, and not from the
    // actor's own name and description.
    EXPECT_EQ(controlPanel->infoText()->GetText(), body() + "Reach the top.") << "the goal, without the title style";
    ASSERT_TRUE(currentVoiceSource());
    EXPECT_STREQ(currentVoiceSource()->GetName(), "audio/voice/Greeting") << "the space's cue";
    hideActorInfo();
    // The selection lets go of the guide before it leaves the space, so that it holds no actor
    // that has been removed.
    selectionManager->clear();
    removeActor(guide, currentSpace, false);
}

// ---------------------------------------------------------------- the unit and space browsers

class Browsers : public EditorTools {
protected:
    void SetUp() override {
        EditorTools::SetUp();
        // Setting the key without a value clears it, so the catalogue falls back on the packs
        // unless a test names its own folders.
        KxInfo::Set(ConfigState, "ActorBaseDir");
    }
    // A pack listing the names, each an empty file.
    static void addPack(const Lines& names) {
        // The packs go into a list shared by the whole program. The base fixture's TearDown
        // empties it, so a test need not remove its own.
        NiPointer<KxDirectory> pack = new KxDirectory();
        for (const std::string& n : names) pack->AddFile(n, "");
        KxIStream::AddPackedDirFile(pack);
    }
    // Splits at line feeds and keeps empty lines at the start and in the middle. A line feed at
    // the very end adds no empty line, and an empty text gives no lines. Without a further line
    // feed the length passed to substr is too long and is cut to the rest of the text.
    static Lines lines(const std::string& text) {
        Lines out;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t end = text.find('\n', pos);
            out.push_back(text.substr(pos, end - pos));
            pos = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    }
};

TEST_F(Browsers, TheUnitFoldersMakeTheCatalogue) {
    // Three of these are units. The folder starting with a dot is left out, and so is the text
    // file written below, since just folders count here.
    for (const char* d : {"units/first/w7027_seesaw", "units/first/W7023", "units/first/.hidden", "units/second/m7000"})
        fs::create_directories(dir_ / d);
    scratchFile("units/first/notes.txt", "not a unit\n");
    KxInfo::Set(ConfigState, "ActorBaseDir", (dir_ / "units").string().c_str());
    KxInfo::Set(ConfigState, "ActorDir0", "first");
    KxInfo::Set(ConfigState, "ActorDir1", "second");
    KxInfo::Set(ConfigState, "ActorDir3", "never read: ActorDir2 is missing");
    addPack({"W7208.FIN"});  // not looked at while the folders give units
    UnitChooser chooser;
    EXPECT_EQ(BuildUnitCatalogue(chooser), 3);
    // The names of both folders are merged into one sorted list, so M7000 from the second folder
    // comes first. Its small m has become a capital, while the part after the underscore keeps its
    // letters.
    EXPECT_EQ(chooser.entries, (Lines{"M7000", "W7023", "W7027_seesaw"}));

    // A folder that cannot be listed is skipped.
    KxInfo::Set(ConfigState, "ActorDir1", "missing");
    // The count of 2 also shows that a new build replaces the entries of the one before and does
    // not add to them.
    EXPECT_EQ(BuildUnitCatalogue(chooser), 2);
}

TEST_F(Browsers, WithoutFoldersThePacksGiveTheTypesWithTheirDisplayNames) {
    start();
    // The display names come from the toolbox's unit file, so it has to be built before the
    // catalogue asks for them.
    toolBox->buildToolBox(nullptr);
    addPack({"w7027.fin", "W7023.FIN", "notes.txt", "W7208.FIN.BAK", "X.FIN.FIN"});
    addPack({"W7027.FIN", "TESTBLOCK.fin"});
    UnitChooser chooser;
    // A pack entry counts when a single \".fin\" in any case ends it, so the text file, the .BAK
    // and the doubled ending drop out. W7027 is in both packs but is listed once, which leaves
    // three.
    EXPECT_EQ(BuildUnitCatalogue(chooser), 3);
    EXPECT_EQ(chooser.entries, (Lines{"TESTBLOCK", "W7023  [push][color 0 1 1]TRAMPOLINE[pop]",
                                      "W7027  [push][color 0 1 1]SEESAW[pop]"}));
    OpenUnitChooser(chooser);
    // Down moves from TESTBLOCK to W7023. Enter then takes that entry, strips the display name and
    // its colour marks, and answers false so that the list stays open with the loading text.
    UnitChooserKey(chooser, 40);
    EXPECT_FALSE(UnitChooserKey(chooser, 13));
    EXPECT_EQ(chooser.chosenName, "W7023") << "the bare type code";
    EXPECT_STREQ(chooser.text->GetText(), "\n\nLoading\n\nW7023");
    EXPECT_EQ(chooser.text->GetJustification(), 1);
    CloseUnitChooser(chooser);
}

TEST_F(Browsers, TheUnitListPagesAndJumpsByKey) {
    Lines names;
    // The names run from A100 to A129 and from N130 to N159, so entry 30 is the first with an N.
    // No name starts with any other letter, which the jump keys below make use of.
    for (int i = 0; i < 60; ++i) names.push_back((i < 30 ? "A" : "N") + std::to_string(100 + i) + ".FIN");
    addPack(names);
    UnitChooser chooser;
    OpenUnitChooser(chooser);
    ASSERT_TRUE(chooser.frame && chooser.text);
    EXPECT_TRUE(chooser.frame->IsShown());
    // Key repeat is allowed while the list is open, so a key held down can scroll it, and is
    // turned off again on close.
    EXPECT_FALSE(KxKeyboard::AutoRepeatIgnored());
    EXPECT_EQ(chooser.visibleLines, 25);
    EXPECT_EQ(chooser.count, 60);
    Lines shown = lines(chooser.text->GetText());
    ASSERT_EQ(shown.size(), 25u);
    EXPECT_EQ(shown[0], "[push][color 1 1 0]A100[pop]");
    EXPECT_EQ(shown[1], "A101");

    struct Step {
        int key;
        int firstShown, selected;
    };
    // Page Down moves the first line by 25, at most to 60 - 25 = 35, and selects it; when the page
    // cannot move, the last entry, 59, is selected. Page Up selects the page's last line: 35 - 25
    // = 10, and 10 + 24 = 34. A letter jumps to the first name not before it, so B and M both
    // reach entry 30 and Z the last one.
    const Step steps[] = {
        {34, 25, 25}, {34, 35, 35}, {34, 35, 59}, {40, 35, 59},  // the end: Down does nothing
        {33, 10, 34}, {33, 0, 24},  {33, 0, 0},   {38, 0, 0},    // the top: Up does nothing
        {40, 0, 1},   {'M', 30, 30}, {'B', 30, 30}, {'Z', 59, 59}, {38, 58, 58}, {'0', 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("key " + std::to_string(s.key));
        EXPECT_FALSE(UnitChooserKey(chooser, s.key));
        EXPECT_EQ(chooser.firstShown, s.firstShown);
        EXPECT_EQ(chooser.selected, s.selected);
        shown = lines(chooser.text->GetText());
        ASSERT_FALSE(shown.empty());
        // After the jump to Z the page starts at entry 59 and holds that single line, so the mark
        // is searched for on the page and no fixed number of lines is expected.
        const std::string mark = "[push][color 1 1 0]" + chooser.entries[s.selected] + "[pop]";
        EXPECT_NE(std::find(shown.begin(), shown.end(), mark), shown.end()) << "the selected entry is on the page, marked";
    }
    // The answer true tells the caller to close the list; the key itself does not do so, and frame
    // and text last until CloseUnitChooser().
    EXPECT_TRUE(UnitChooserKey(chooser, 27));
    CloseUnitChooser(chooser);
    EXPECT_FALSE(chooser.frame);
    EXPECT_FALSE(chooser.text);
    EXPECT_TRUE(KxKeyboard::AutoRepeatIgnored());
}

TEST_F(Browsers, AnEmptyCatalogueSaysSoAndEnterCloses) {
    UnitChooser chooser;
    OpenUnitChooser(chooser);
    EXPECT_STREQ(chooser.text->GetText(), "No units found");
    // With no entries there is nothing to jump to or page through, so these keys must do nothing.
    // Enter has nothing to choose and asks for the list to be closed.
    EXPECT_FALSE(UnitChooserKey(chooser, 'M'));
    EXPECT_FALSE(UnitChooserKey(chooser, 34));
    EXPECT_TRUE(UnitChooserKey(chooser, 13));
    EXPECT_EQ(chooser.chosenName, "");
    CloseUnitChooser(chooser);
}

TEST_F(Browsers, AUnitAddedInViewHasTheCameraTurnedOntoIt) {
    start();
    struct Case {
        const char* what;
        NiPoint3 camera;
        bool movesAway;
    };
    // The first camera is about 12 from the origin and too close to see the unit whole. The second
    // is about 390 away and keeps its place, so that just its direction changes.
    const Case cases[] = {
        {"the camera inside the unit's diameter", {5, 5, 10}, true},
        {"the camera far off", {300, -200, 150}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KxDirector* d = KxDirector::instance();
        d->cameraPosition = c.camera;
        KxActor* unit = AddUnitInView(currentSpace, "TESTBLOCK");
        ASSERT_TRUE(unit);
        expectNear(unit->GetWorldTranslate(), NiPoint3::ZERO, "at the origin");
        const NiBound b = unit->GetWorldBound();
        // (1, 1, 1) has the length of the square root of 3. Dividing by it puts the camera exactly
        // two radii from the centre of the unit's bound.
        const NiPoint3 expected =
            c.movesAway ? b.center + NiPoint3(1, 1, 1) * (2.0f * b.radius / std::sqrt(3.0f)) : c.camera;
        expectNear(d->cameraPosition, expected, "the camera");
        // The view goes to the origin, where the unit was put, and not to the centre of its bound,
        // which can lie elsewhere.
        const NiPoint3 view = (NiPoint3::ZERO - expected).UnitVector();
        expectNear(d->cameraRotation.GetCol(0), view, "looking at the origin");
        // The right vector has no height, so the horizon is level. The up vector must point
        // upwards as well, since a camera turned upside down would also be level.
        EXPECT_NEAR(d->cameraRotation.GetCol(2).z, 0.0f, 1e-5f) << "level";
        EXPECT_GT(d->cameraRotation.GetCol(1).z, 0.0f) << "upright";
        // The unit is taken out so that the next case does not find a second one at the origin.
        removeActor(unit, currentSpace, false);
    }
    EXPECT_EQ(AddUnitInView(currentSpace, "NOSUCHTYPE"), nullptr);
}

TEST_F(Browsers, TheSpaceListPicksASpaceByKey) {
    start();
    for (const char* name : {"A100", "M200", "Z300"}) level(name, "space MainSpace\n");
    SpaceChooser chooser;
    OpenSpaceChooser(chooser);
    EXPECT_EQ(chooser.count, 5);  // and the drag and start levels
    EXPECT_EQ(chooser.visibleLines, 25);
    // The names are sorted by character code, which puts small letters after all the capitals, so
    // gf_drag and start follow Z300.
    EXPECT_EQ(lines(chooser.text->GetText()), (Lines{"[push][color 1 1 0]A100[pop]", "M200", "Z300", "gf_drag", "start"}));
    EXPECT_EQ(chooser.highlightedName, "A100");
    struct Step {
        int key;
        const char* highlighted;
    };
    // N finds no name of its own and goes on to Z300, while M goes back to M200, so a jump
    // searches the whole list and not just what follows. All five names fit on one page, so Page
    // Up goes straight to the first.
    const Step steps[] = {{40, "M200"}, {'N', "Z300"}, {'M', "M200"}, {'{', "M200"} /* no jump key */, {40, "Z300"}, {40, "gf_drag"}, {33, "A100"}};
    for (const Step& s : steps) {
        SCOPED_TRACE("key " + std::to_string(s.key));
        EXPECT_FALSE(SpaceChooserKey(chooser, s.key));
        EXPECT_EQ(chooser.highlightedName, s.highlighted);
    }
    SpaceChooserKey(chooser, 40);
    // Enter notes the name and shows the loading text but leaves the list open. The caller has to
    // read chosenName before closing, because closing clears it.
    EXPECT_FALSE(SpaceChooserKey(chooser, 13));
    EXPECT_EQ(chooser.chosenName, "M200");
    EXPECT_STREQ(chooser.text->GetText(), "\n\nLoading\n\nM200");
    CloseSpaceChooser(chooser);
    EXPECT_EQ(chooser.chosenName, "") << "emptied on close";
    EXPECT_FALSE(chooser.frame);
}

TEST_F(Browsers, AnEmptySpaceListWaitsForEscape) {
    start();
    // The level directory is shared by the whole program, so it is noted here and put back at the
    // end. An empty directory is what gives an empty list.
    const std::string saved = KxSpace::LevelDirectory();
    KxSpace::SetLevelDirectory(testing_support::ScratchDir("kxnospaces").string());
    SpaceChooser chooser;
    OpenSpaceChooser(chooser);
    EXPECT_EQ(chooser.count, 0);
    // This differs from the empty unit list, where Enter answers true. Here Escape is the way out.
    EXPECT_FALSE(SpaceChooserKey(chooser, 13)) << "Enter does not close it";
    EXPECT_EQ(chooser.chosenName, "") << "nothing to load";
    EXPECT_STREQ(chooser.text->GetText(), "");
    EXPECT_TRUE(SpaceChooserKey(chooser, 27));
    CloseSpaceChooser(chooser);
    KxSpace::SetLevelDirectory(saved);
}

TEST(PackedDirFile, APackFileIsReadLineByLineWithItsErrorsNamed) {
    // This test uses no fixture, so it makes its own directory and has to clear the packs and
    // delete the directory itself.
    const fs::path dir = testing_support::ScratchDir("kxpack");
    const std::string path = (dir / "units.pak").string();
    // After the file's name each word is one line of its contents, and quotes keep words together,
    // so these become the two lines \"first line\" and \"second\". The second file has no
    // contents.
    std::ofstream(path) << "file W7027.FIN \"first line\" second\nfile W7023.FIN\n";
    std::string error;
    NiPointer<KxDirectory> pack = KxDirectory::Load(path, error);
    ASSERT_TRUE(pack) << error;
    // The variable holds the position in the list between the calls. With two files the first step
    // onwards finds one and the next finds none.
    int it = 0;
    const KxDirectory::FileData* f = pack->GetFirstFileData(it);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name, "W7027.FIN");
    EXPECT_EQ(f->contents, "first line\nsecond\n");
    ASSERT_TRUE(pack->GetNextFileData(it));
    EXPECT_FALSE(pack->GetNextFileData(it));
    EXPECT_TRUE(pack->Find("w7023.fin")) << "names without case";

    // The same path is written anew with a second line that is no file entry. Loading then gives
    // no pack at all, not even the good first line, and the error names the path, the line and the
    // form expected. The pack loaded earlier is not affected and is used below.
    std::ofstream(path) << "file W7027.FIN\nfolder units\n";
    EXPECT_FALSE(KxDirectory::Load(path, error));
    EXPECT_EQ(error, path + ":2: file NAME [LINE ...]");

    // A stream falls back on the packs; the last line without its line feed is not read.
    KxIStream::AddPackedDirFile(pack);
    // No such file lies on the disk, so the contents come from the pack, found although the ending
    // is written in small letters. The last argument allows this; with 0 below, the same name
    // cannot be opened.
    KxIStream in("W7027.fin", 1, 1);
    ASSERT_TRUE(in.IsOpen());
    std::string line;
    EXPECT_TRUE(in.GetLine(line, 255));
    EXPECT_EQ(line, "first line");
    KxIStream notPacked("W7027.fin", 1, 0);
    EXPECT_FALSE(notPacked.IsOpen());
    // The list of packs outlives the test, and a pack left in it would add its types to catalogues
    // built later.
    KxIStream::ClearPackedDirFiles();
    fs::remove_all(dir);
}

}  // namespace
