// The play tools on the selected unit, with the game flow's code linked in, in a loaded space
// of real units: the connection tool joins them by clicks through the select choice and
// makes the connection actor the connection plug-ins attach themselves from; the unit menu
// builds its row by unit type and places it by the unit; the unit hint finds the unit's
// solution record, explains what is in the way or moves the unit there through its fades.
#include <cfloat>

#include "GameFlowScene.h"
#include "gadgetcore/KxConnLogic.h"
#include "interface/ConnectionTool.h"
#include "interface/PanelButtons.h"
#include "interface/UnitHint.h"
#include "interface/UnitMenu.h"
#include "ni/NiTriShape.h"
#include "stagecore/KxModel.h"
#include "stagecore/KxVisualParams.h"
#include "training/Training.h"

using namespace gameflow_test_support;

namespace {

// enter() loads these in order once the game has started. The rope type CN6903 has no entry, so
// the rope test can check the attribute its connection gets but no laid geometry.
const char* const kUnitPlugins[] = {"W7175.so", "w7201.so", "cn6901.so", "cn6902.so"};

// Texts a level's units need in the game besides the installation's.
const char* kUnitNames =
    "text \"W7175 name\" \"Spinner bike\"\n"
    "text \"W7201 name\" \"Eject seat\"\n"
    "text \"W7027 name\" \"Teeter-totter\"\n"
    "text \"CN6901 name\" \"Belt\"\n";
// The rope has no plug-in here: its actor is a bare one. A unit that must stand on another.
const char* kRopeModel = "class actor\n";
// The support point is the unit's own origin. The refused-hint test puts this unit at 60 40 20,
// straight above a seat at 60 40 0, so that taking the seat away would leave it without support.
const char* kStandingUnit = "class unit\nnode body - at 0 0 10 box 15 15 10\nsupport 0 0 0\n";

// Builds the trace line of a played sound. Lines are compared as whole strings, so the gain is
// part of the match.
std::string sound(const char* name) { return std::string("sound play ") + name + " gain 1"; }

// Fixture of the tool tests. SetUp prepares a private model folder and the globals, and enter()
// then starts the game and loads the level. Tests that loop over cases call TearDown and SetUp at
// the head of each case, so the last case is left for the framework's own TearDown.
class Tools : public GameFlowScene {
protected:
    void SetUp() override {
        GameFlowScene::SetUp();
        fs::create_directories(dir_ / "models");
        // The model library is given one directory, so the installation's models are copied next
        // to the two written below. copy_file throws when the target exists or the source is a
        // folder, so the target must be fresh and the source folder flat.
        for (const auto& e : fs::directory_iterator(kData + "/models"))
            fs::copy_file(e.path(), dir_ / "models" / e.path().filename());
        std::ofstream(dir_ / "models" / "CN6903") << kRopeModel;
        std::ofstream(dir_ / "models" / "W7990") << kStandingUnit;
        std::ofstream(dir_ / "names.txt") << kUnitNames;
        KxConnLogic::ClearForcedInvalid();
        pickAnyActor = true;
    }
    // Case loops call this right after SetUp, before any enter(), so it has to work without a
    // started game. The globals it puts back outlive the fixture and would otherwise carry over
    // into the next test.
    void TearDown() override {
        // The tool goes first because its preview node is a child of the current space, which the
        // base tear-down may take away.
        releaseConnectionTool();
        GameFlowScene::TearDown();
        KxModelLibrary::SetDirectory(kData + "/models");
        KxModelLibrary::Clear();
        pickAnyActor = false;
        hintsEnabled = true;
        editorMode = false;
        solvedPuzInfo = PuzInfo();
        EXPECT_EQ(KxEventManager::DroppedCount(), 0);
    }
    // The game with the unit plug-ins, in play in the level, looking down on it from above
    // the point.
    void enter(const std::string& text, const NiPoint3& above = NiPoint3(50, 0, 0)) {
        // start() comes first because the plug-ins are loaded through the game. A failed ASSERT in
        // here returns from enter() alone, not from the test that called it.
        start();
        std::string error;
        for (const char* lib : kUnitPlugins)
            ASSERT_TRUE(game_->Plugins().LoadFile(testing_support::PluginDir() + "/" + lib, error)) << error;
        KxModelLibrary::SetDirectory((dir_ / "models").string());
        KxModelLibrary::Clear();
        ASSERT_TRUE(Localize::Load(kData + "/text/English.txt", error)) << error;
        // Loaded on top of the installation's texts: the tests use prompts from the first file and
        // unit names from this one.
        ASSERT_TRUE(Localize::Load((dir_ / "names.txt").string(), error)) << error;
        // The floor is put in front of the test's own units. The hint tests name their solution
        // level after this one, with _SOLVED added.
        level("gf_tools", "space MainSpace\nactor TESTENV floor -\nend\n" + text);
        loadFirst("gf_tools");
        ASSERT_STREQ(flowState(), "PlayIdleState");
        // The camera stands 700 above the given point and looks straight down. The default point,
        // x 50, lies midway between the bike at 0 and the seat at 100, so both are in view.
        look(above + NiPoint3(0, 0, 700), NiPoint3(0, 0, -1));
        // Gives the connection tool a known cursor to save; the tests expect this one back when
        // the tool ends.
        KxUIManager::EnableCursor("Cursor_Arrow");
    }
    // The camera at from, looking along, the world's Y as far up on the screen as it goes.
    static NiMatrix3 looking(const NiPoint3& along) {
        // Builds the camera axes by cross products. For along (0, 0, -1), right is (1, 0, 0) and
        // up is (0, 1, 0). The direction must be neither zero nor parallel to Y, since a cross
        // product of length zero would make the divisions below yield non-finite numbers.
        NiPoint3 forward = along / along.Length();
        NiPoint3 right = forward.Cross(NiPoint3::UNIT_Y);
        right = right / right.Length();
        NiMatrix3 r;
        // Column order is forward, up, right.
        r.SetCol(0, forward);
        r.SetCol(1, right.Cross(forward));
        r.SetCol(2, right);
        return r;
    }
    void look(const NiPoint3& from, const NiPoint3& along) {
        KxDirector* d = KxDirector::instance();
        d->cameraPosition = from;
        d->cameraRotation = looking(along);
    }
    // The mouse over a world point; false when the point is off the view.
    bool pointAt(const NiPoint3& p) {
        float x = 0.0f, y = 0.0f;
        // On failure the mouse stays where it was, so a caller has to check the result before it
        // clicks.
        if (!KxDirector::instance()->WorldPtToScreenPt(p, x, y)) return false;
        KxMouse::SetPosition(x, y);
        return true;
    }
    // A left press over a world point, through the select choice.
    void clickAt(const NiPoint3& p) {
        ASSERT_TRUE(pointAt(p));
        // The press takes the same select choice as in play. Draining afterwards delivers the
        // queued events, so callers can check the effects as soon as this returns.
        chooseSelect(record(), behaviour());
        KxEventManager::Drain();
    }
    // Over the actor's origin (a little above it); the floor well away from the units.
    void clickOn(const char* name) {
        // The floor has no "at" line and neither has bike1, so a click at the floor's own origin
        // would land on the bike. The point used instead is 90 units off the row of units in Y.
        const bool floor = std::string(name) == "floor";
        clickAt(floor ? NiPoint3(50, 90, 0) : actor(name)->GetWorldTranslate() + NiPoint3(0, 0, 1));
    }
    // The mouse moved over the actor, as the hover tracking hands it on.
    void hoverOn(const char* name) {
        // Hands the actor and the hit point straight to the hover function: the mouse does not
        // move and nothing is picked.
        NiPoint3 hit = actor(name)->GetWorldTranslate();
        connectionHoverHint(currentSpace, actor(name), &hit);
        KxEventManager::Drain();
    }
    // The tool armed from a connection-point button, as play arms it.
    void arm(const char* button) {
        // The flag is set by hand because startConnectionTool is given no more than the button's
        // name.
        record().connectionToolActive = true;
        startConnectionTool(button);
    }
    std::string infoText() const {
        // The placeholder keeps a missing info window apart from one that shows an empty text.
        UITextWin* w = controlPanel->infoText();
        return w ? w->GetText() : "(none)";
    }
    // A text of the installation as the info window shows it.
    static std::string shown(const char* key) {
        const std::string text = Localize::GetText(key);
        // Without this check a missing text would leave a bare colour tag as the expected value,
        // and the failure would not name the key.
        EXPECT_FALSE(text.empty()) << key;
        return "[color 1 1 1]" + text;
    }
    KxActor* firstOfType(const char* type) const { return currentSpace->GetActor(type, ""); }
    // Both names must exist, as neither lookup is checked before it is used.
    NiPoint3 nodeAt(const char* a, const char* node) { return actor(a)->GetObjectByName(node)->GetWorldTranslate(); }
    // Keeps order and duplicates, so the result can be compared as an exact sequence while
    // unrelated trace lines drop out.
    static Lines matching(const Lines& lines, const Lines& wanted) {
        Lines out;
        for (const std::string& l : lines)
            if (std::find(wanted.begin(), wanted.end(), l) != wanted.end()) out.push_back(l);
        return out;
    }
};

// ---------------------------------------------------------------- the connection tool

// The bike drives a belt from its BeltNode, the seat takes one at its own.
const char* kBikeAndSeat =
    "actor W7175 bike1\nend\n"
    "actor W7201 seat1\n  at 100 0 0\nend\n";

// The trace lines that tell how a click went. A good click plays ConnSound and a bad one
// ConnInvalidSound. In a training a message follows each: 60026 when the tool goes on, 60027 when
// the connection is finished, 60028 when the click failed.
const Lines kToolNoise{sound("ConnSound"), sound("ConnInvalidSound"), "send flow @60026", "send flow @60027",
                       "send flow @60028"};

// The second click goes by the verdict of the last hover and not by the unit under the mouse. With
// seat1 hovered and then bike1, the line is red again, so a click on seat1 plays the invalid sound
// and makes no belt.
TEST_F(Tools, ClicksOfTheConnectionToolEndWithABeltOnlyWhenTheLastHoverWasGreen) {
    struct Case {
        const char* what;
        bool training;
        const char* first;
        // Hovered in this order between the two clicks; the last one decides.
        std::vector<const char*> hovers;
        const char* second;  // null: no second click
        // The lines of kToolNoise expected from arming to the end, in order.
        Lines heard;
        bool made;
    };
    const Case cases[] = {
        {"a belt from the bike to the seat", false, "bike1", {"seat1"}, "seat1",
         {sound("ConnSound"), sound("ConnSound")}, true},
        {"the same in a training", true, "bike1", {"seat1"}, "seat1",
         {sound("ConnSound"), "send flow @60026", sound("ConnSound"), "send flow @60027"}, true},
        {"a first click on the floor", true, "floor", {}, nullptr,
         {sound("ConnInvalidSound"), "send flow @60028"}, false},
        {"a click after a red hover, even over a unit", true, "bike1", {"floor"}, "seat1",
         {sound("ConnSound"), "send flow @60026", sound("ConnInvalidSound"), "send flow @60028"}, false},
        {"a hover that went green and then red again", false, "bike1", {"seat1", "bike1"}, "seat1",
         {sound("ConnSound"), sound("ConnInvalidSound")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        enter(std::string(c.training ? "option Training 1\n" : "") + kBikeAndSeat);
        // Makes sure the option took effect, since the training rows differ from the others by
        // their messages alone.
        ASSERT_EQ(isTrainingActive(), c.training);
        // The trace begins after the level is entered, so whatever loading sends or plays is not
        // counted.
        TraceText trace({.guards = false});
        arm("BeltSource");
        EXPECT_STREQ(KxUIManager::GetCursorName(), "Cursor_Belt");
        EXPECT_EQ(infoText(), shown("Choose first belt unit"));
        EXPECT_FALSE(panelButtonsShown);

        clickOn(c.first);
        // A first click on the floor already ends the tool. There is then no preview to check, and
        // the test goes straight to the restored state.
        if (c.second) {
            ASSERT_TRUE(record().connectionToolActive);
            ASSERT_TRUE(previewNode);
            EXPECT_EQ(previewNode->GetParent(), currentSpace.get());
            EXPECT_STREQ(previewNode->GetName(), "nonsolid_con");
            EXPECT_EQ(infoText(), shown("Choose second belt unit"));
            for (const char* h : c.hovers) hoverOn(h);
            clickOn(c.second);
        }
        EXPECT_EQ(matching(trace.Lines(), kToolNoise), c.heard);
        // Every end restores what the start took.
        EXPECT_FALSE(record().connectionToolActive);
        EXPECT_FALSE(previewNode);
        EXPECT_STREQ(KxUIManager::GetCursorName(), "Cursor_Arrow");
        EXPECT_EQ(controlPanel->infoText(), nullptr);
        EXPECT_TRUE(panelButtonsShown);
        KxActor* belt = firstOfType("CN6901");
        ASSERT_EQ(belt != nullptr, c.made);
        if (!belt) continue;
        std::string first, second;
        EXPECT_TRUE(belt->GetAttribute("Actor1", first));
        EXPECT_TRUE(belt->GetAttribute("Actor2", second));
        // An end is stored as the unit's instance name, a hyphen and the node's name.
        EXPECT_EQ(first, "bike1-BeltNode");
        EXPECT_EQ(second, "seat1-BeltNode");
        EXPECT_TRUE(snapshotOf(belt)) << "prepared like every actor that enters the space";
        // The belt plug-in took the ends and laid itself between the two belt nodes.
        KxConnGeom* geom = KxConnGeom::Of(belt);
        ASSERT_TRUE(geom);
        // A course of two points, start and end, with the exact world positions of the nodes.
        ASSERT_EQ(geom->course.size(), 2u);
        EXPECT_EQ(geom->course[0], nodeAt("bike1", "BeltNode"));
        EXPECT_EQ(geom->course[1], nodeAt("seat1", "BeltNode"));
    }
}

// Checks the preview line hover by hover. It starts red at the bike's node, because no hover has
// found a valid end yet.
TEST_F(Tools, TheLineSnapsGreenToTheNodeTheLogicWouldTakeAndFollowsTheMouseInRedElsewhere) {
    enter(kBikeAndSeat);
    arm("BeltSource");
    clickOn("bike1");
    ASSERT_TRUE(previewNode);
    ConnectionPreview& line = *previewNode;
    ASSERT_EQ(line.segments.size(), 1u);
    EXPECT_EQ(line.segments[0].start, nodeAt("bike1", "BeltNode"));
    EXPECT_EQ(line.material->ambient, invalidColour);

    struct Case {
        const char* over;  // null: over nothing
        NiPoint3 point;
        bool green;
        NiPoint3 end;
        const char* hint;
    };
    // A green line ends at this node and not at the point hovered, which the rows for the seat put
    // at z 20.
    const NiPoint3 seatNode = nodeAt("seat1", "BeltNode");
    const NiPoint3 floorPoint(40, 30, 0);
    // The rows run on one line and build on each other. The row over nothing passes the point 70
    // 70 0 but still expects the floor point 40 30 0 from the row before, and the last row shows
    // that the line turns green again after red hovers.
    const Case cases[] = {
        {"seat1", NiPoint3(100, 0, 20), true, seatNode, "Valid connection here"},
        {"floor", floorPoint, false, floorPoint, KxConnLogic::TAG_NO_POINT},
        {nullptr, NiPoint3(70, 70, 0), false, floorPoint, KxConnLogic::TAG_NO_POINT},  // nothing changes
        {"bike1", NiPoint3(0, 0, 30), false, NiPoint3(0, 0, 30), KxConnLogic::TAG_SAME_UNIT},
        {"seat1", NiPoint3(100, 0, 20), true, seatNode, "Valid connection here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.over ? c.over : "nothing");
        connectionHoverHint(currentSpace, c.over ? actor(c.over) : nullptr, &c.point);
        EXPECT_EQ(line.hoverValid, c.green);
        EXPECT_EQ(line.material->ambient, c.green ? validColour : invalidColour);
        EXPECT_EQ(line.currentEnd, c.end);
        // The prism's far end lies on the end point.
        const NiTriShape* shape = line.segments.back().shape;
        // The prism runs along its own Y axis from 0, with vertices 3 to 5 at the far end, so the
        // Y of vertex 3 is the segment's length.
        const float length = shape->GetVertices()[3].y;
        EXPECT_NEAR(length, (c.end - line.segments[0].start).Length(), 1e-3f);
        const NiPoint3 far = shape->LocalToWorld(NiPoint3(0, length, 0));
        EXPECT_NEAR((far - c.end).Length(), 0.0f, 1e-3f);
        EXPECT_EQ(infoText(), shown(c.hint));
    }
    EXPECT_EQ(record().connectionToolActive, true) << "hovering never ends the tool";
}

TEST_F(Tools, ASegmentIsLaidAlongItsDirectionAndOneWithoutLengthHasNone) {
    const NiPoint3 start(10, 20, 30);
    // Covers directions along and against the Z axis, a span of length 13 (3, 4, 12), a slanted
    // one with negative parts, and one of length zero, which has no direction to normalise.
    const NiPoint3 spans[] = {{100, 0, 0}, {0, 0, 50}, {0, 0, -50}, {3, 4, 12}, {-7, 0.5f, -1}, {0, 0, 0}};
    for (const NiPoint3& span : spans) {
        SCOPED_TRACE(std::to_string(span.x) + " " + std::to_string(span.y) + " " + std::to_string(span.z));
        NiPointer<ConnectionPreview> line = new ConnectionPreview(ConnectionPreview::kRope);
        // Hidden first, so that the check below proves that stretching brings the line into view.
        line->SetAppCulled(true);
        line->addPreviewSegment(start);
        const NiTriShape* shape = line->segments.back().shape;
        EXPECT_EQ(shape->GetVertices()[3].y, 100.0f) << "the first stretch sets the length";
        EXPECT_EQ(shape->GetTriangles().size(), 6u);
        line->stretchLastSegment(start + span);
        // The line hangs in no scene here, so its world transforms are brought up to date by hand
        // before LocalToWorld is used.
        line->Update();
        EXPECT_FALSE(line->GetAppCulled());
        EXPECT_EQ(line->currentEnd, start + span);
        const float length = span.Length();
        for (int far = 3; far < 6; ++far) EXPECT_FLOAT_EQ(shape->GetVertices()[far].y, length);
        const NiPoint3 end = shape->LocalToWorld(NiPoint3(0, length, 0));
        EXPECT_NEAR((end - (start + span)).Length(), 0.0f, 1e-3f);
        // A rotation made from a zero-length direction would hold NaN or infinity; the zero span
        // must still leave finite numbers.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) EXPECT_TRUE(std::isfinite(shape->GetRotate().m[row][col]));
        // One stretch after the segment was added counts as a single change of the shape.
        EXPECT_EQ(shape->GetChangeCount(), 1u);
    }
    // Stretching a line without segments only remembers the end.
    ConnectionPreview empty(ConnectionPreview::kBelt);
    empty.stretchLastSegment(start);
    EXPECT_EQ(empty.currentEnd, start);
    EXPECT_TRUE(empty.segments.empty());
    // A kind without a logic.
    EXPECT_FALSE(ConnectionPreview(7).logic);
}

// Two ways of storing a connection. The cord writes its two ends to Actor1 and Actor2, while the
// rope lists each unit it passes in the single attribute Act, separated by commas.
TEST_F(Tools, ACordJoinsTwoUnitsAndARopeRunsOverAThroughUnitToItsLastEnd) {
    struct Case {
        const char* button;
        const char* type;
        // Written into the level as attribute lines of u1, u2 and u3; a null ends the list.
        const char* roles[3];
        std::vector<const char*> hints;  // after the first click, and after each further one
        const char* key;
        const char* value;
        const char* key2;
        const char* value2;
    };
    const Case cases[] = {
        {"ElectricSource",
         "CN6902",
         {"ElectricSource s Outlet", "ElectricSink s Outlet", nullptr},
         {"Choose second electrical unit"},
         "Actor1",
         "u1-Outlet",
         "Actor2",
         "u2-Outlet"},
        {"RopeSource",
         "CN6903",
         {"RopeSource s RopeConn1", "RopeThrough s RopeConn1", "RopeSink s RopeConn1"},
         {"Choose next rope unit", "Choose next rope unit"},
         "Act",
         "u1-RopeConn1,u2-RopeConn1,u3-RopeConn1",
         nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        TearDown();
        SetUp();
        // The units stand 100 apart along X: two at 0 and 100, three at 0, 100 and 200. The camera
        // above x 100 has them all in view.
        std::string text = "option Training 1\n";
        int units = 0;
        for (const char* role : c.roles) {
            if (!role) break;
            ++units;
            text += "actor TESTUNIT u" + std::to_string(units) + " listener\n  at " +
                    std::to_string(100 * (units - 1)) + " 0 0\n  attr " + role + "\nend\n";
        }
        enter(text, NiPoint3(100, 0, 0));
        TraceText trace({.guards = false});
        arm(c.button);
        clickOn("u1");
        for (int u = 2; u <= units; ++u) {
            ASSERT_TRUE(previewNode);
            // Before unit u is clicked the window shows the prompt left by click u - 1, so the
            // index is u - 2: the second unit checks hints[0].
            EXPECT_EQ(infoText(), shown(c.hints[u - 2]));
            const std::string name = "u" + std::to_string(u);
            hoverOn(name.c_str());
            clickOn(name.c_str());
        }
        const Lines heard = matching(trace.Lines(), kToolNoise);
        Lines expected;
        // Each click but the last goes on and the last finishes. Three rope units give two pairs
        // with 60026 and then one with 60027.
        for (int u = 1; u < units; ++u) expected.insert(expected.end(), {sound("ConnSound"), "send flow @60026"});
        expected.insert(expected.end(), {sound("ConnSound"), "send flow @60027"});
        EXPECT_EQ(heard, expected);
        EXPECT_FALSE(record().connectionToolActive);
        KxActor* connection = firstOfType(c.type);
        ASSERT_TRUE(connection);
        std::string value;
        EXPECT_TRUE(connection->GetAttribute(c.key, value));
        EXPECT_EQ(value, c.value);
        if (c.key2) {
            EXPECT_TRUE(connection->GetAttribute(c.key2, value));
            EXPECT_EQ(value, c.value2);
        }
        // Each end is written with notification, so that the connection attaches itself: the
        // cord plug-in lays its cord between the two outlets.
        const std::string to = std::string("send ") + connection->GetInstanceName() + " @25";
        // A lower bound, as other attributes may notify too: two for the cord's pair of ends, one
        // for the rope's list.
        EXPECT_GE(std::count(trace.Lines().begin(), trace.Lines().end(), to), c.key2 ? 2 : 1);
        if (c.key2) {
            KxConnGeom* geom = KxConnGeom::Of(connection);
            ASSERT_TRUE(geom);
            EXPECT_EQ(geom->course, (std::vector<NiPoint3>{nodeAt("u1", "Outlet"), nodeAt("u2", "Outlet")}));
        }
    }
}

// "Info" stands for no kind of connection, so the start stores the cursor's name and leaves cursor
// and info window alone. The tool armed afterwards stores the same cursor again, and its end
// brings it back.
TEST_F(Tools, AStartFromAButtonOfNoKnownKindOnlySavesTheCursor) {
    enter(kBikeAndSeat);
    KxUIManager::EnableCursor("Cursor_Manip");
    startConnectionTool("Info");
    EXPECT_EQ(savedCursorName, "Cursor_Manip");
    EXPECT_STREQ(KxUIManager::GetCursorName(), "Cursor_Manip");
    EXPECT_EQ(controlPanel->infoText(), nullptr);
    // A click with nothing under the mouse ends a connection being built.
    arm("BeltSink");
    // A sink button starts a belt as a source button does; the building may begin at either end.
    EXPECT_EQ(connectionKind, ConnectionPreview::kBelt);
    clickOn("seat1");
    ASSERT_TRUE(previewNode);
    // Called directly, because a click through the select choice needs a point in the world. With
    // a null actor it answers false and the preview is gone.
    EXPECT_FALSE(connectionToolClick(flow_, currentSpace, nullptr, NiPoint3()));
    EXPECT_FALSE(previewNode);
    EXPECT_STREQ(KxUIManager::GetCursorName(), "Cursor_Manip");
}

// ---------------------------------------------------------------- the unit menu

const char* kMenuUnits =
    "actor W7175 bike1\nend\n"
    "actor W7201 seat1\n  at 100 0 0\nend\n"
    "actor W7027 teeter1 listener\n  at 0 150 0\n  attr BeltSource s BeltNode\n  attr RopeSink s RopeConn1\n"
    "  attr Orientation s neg\nend\n"
    "actor W7027 teeter2 listener\n  at 0 -150 0\n  attr RopeSink s \"\"\n  attr Orientation i 1\nend\n"
    "actor CN6901 belt1\n  attr Actor1 s bike1-BeltNode\n  attr Actor2 s seat1-BeltNode\nend\n"
    "actor W7201 locked1 listener\n  at 200 0 0\n  attr Locked i 1\nend\n"
    "actor TESTUNIT noname1 listener\n  at 200 100 0\nend\n";

// A locked or unnamed unit opens a menu in the editor but not in the game. Connections get Delete
// instead of the two turning buttons. With no hints left the Hint button stays but is disabled,
// while with hints switched off it is missing from the row.
TEST_F(Tools, TheUnitMenuOffersTheButtonsOfTheUnitsTypeAndItsRoles) {
    struct Case {
        const char* unit;
        bool editor, hints;
        int hintsLeft;
        bool opens;
        Lines row;         // after the panel
        Lines disabled;    // of the row
        std::string text;  // on the panel
    };
    enter(kMenuUnits);
    const std::string hintLine = "[color 0.5 1 0.5]Hints left: [color 1 1 1]";
    // The cases share one menu without closing it in between, so each open has to replace the row
    // before it. teeter2 holds the integer 1 for Orientation, where the setting offers pos and
    // neg, and its Att_W7027 button is expected disabled.
    const Case cases[] = {
        {"bike1", false, true, 3, true, {"RotateCCW", "RotateCW", "BeltSource", "Info", "Hint"}, {}, hintLine + "3"},
        {"bike1", false, true, 0, true, {"RotateCCW", "RotateCW", "BeltSource", "Info", "Hint"}, {"Hint"},
         hintLine + "0"},
        {"bike1", false, false, 3, true, {"RotateCCW", "RotateCW", "BeltSource", "Info"}, {}, hintLine + "3"},
        {"teeter1", false, true, 2, true,
         {"RotateCCW", "RotateCW", "BeltSource", "RopeSink", "Info", "Att_W7027", "Hint"}, {}, hintLine + "2"},
        {"teeter2", false, true, 2, true, {"RotateCCW", "RotateCW", "RopeSink", "Info", "Att_W7027", "Hint"},
         {"RopeSink", "Att_W7027"}, hintLine + "2"},
        {"belt1", false, true, 3, true, {"Delete", "Info"}, {}, ""},
        {"belt1", true, true, 3, true, {"Delete", "Info"}, {}, "[color 1 1 0]CN6901 [color 1 1 1]belt1"},
        {"locked1", false, true, 3, false, {}, {}, ""},
        {"locked1", true, true, 3, true, {"RotateCCW", "RotateCW", "BeltSink", "Info", "Hint"}, {},
         "[color 1 1 0]W7201 [color 1 1 1]locked1"},
        {"noname1", false, true, 3, false, {}, {}, ""},
        {"noname1", true, true, 3, true, {"RotateCCW", "RotateCW", "Info", "Hint"}, {},
         "[color 1 1 0]TESTUNIT [color 1 1 1]noname1"},
        {"floor", true, true, 3, false, {}, {}, ""},
    };
    actor("teeter1")->AddUIAttribute("Orientation", "pos,neg");
    actor("teeter2")->AddUIAttribute("Orientation", "pos,neg");
    // The level gives locked1 no belt role; the BeltSink button in its editor row rests on this
    // attribute.
    actor("locked1")->SetAttribute("BeltSink", "BeltNode", false);
    UnitMenu& menu = *record().unitMenu;
    // The width of one button stands for all of them in the size check below.
    const float w = KxUIManager::GetButton("Info")->GetWidth();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + (c.editor ? " editor" : "") + " hints " + std::to_string(c.hintsLeft));
        editorMode = c.editor;
        hintsEnabled = c.hints;
        hintsLeft = c.hintsLeft;
        ASSERT_EQ(menu.open(actor(c.unit), false), c.opens);
        if (!c.opens) {
            // A refused open must also take down the menu of the case before, which may still be
            // up.
            EXPECT_FALSE(menu.isOpen());
            continue;
        }
        KxUIGroup* g = menu.menuGroup;
        EXPECT_EQ(controlPanel->group(), g);
        // Button 0 is the background panel with the text, so the group holds one more than the
        // row.
        ASSERT_EQ(g->GetNumButtons(), static_cast<int>(c.row.size()) + 1);
        KxUIButton* panel = g->GetButton(0);
        EXPECT_STREQ(panel->GetName(), "UnitMenu");
        EXPECT_EQ(panel->GetText(), c.text);
        Lines row, disabled;
        for (int i = 1; i < g->GetNumButtons(); ++i) {
            KxUIButton* b = g->GetButton(i);
            row.emplace_back(b->GetName());
            if (!b->IsEnabled()) disabled.emplace_back(b->GetName());
            EXPECT_TRUE(b->IsShown()) << b->GetName();
        }
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(disabled, c.disabled);
        // The panel holds the row: a gap before, between and after the buttons, unless the
        // text is wider; the bottom margin is small for a connection in the game.
        const int n = static_cast<int>(c.row.size());
        float textWidth = 0.0f, textHeight = 0.0f;
        UITextWin::TextExtent(c.text.c_str(), textWidth, textHeight);
        // Five buttons need 5w plus six gaps of 0.01, so 5w + 0.06; a text wider than that, with
        // 0.02 added, sets the width instead.
        EXPECT_NEAR(panel->GetWidth(), std::max(n * w + (n + 1) * 0.01f, textWidth + 0.02f), 1e-5f);
        const bool small = std::string(c.unit) == "belt1" && !c.editor;
        // With the normal bottom margin the height is 0.04 + 0.06 + 0.02 = 0.12. A belt in the
        // game, which shows no text, gets 0.005 + 0.08 = 0.085.
        EXPECT_NEAR(panel->GetHeight(), (small ? 0.005f : 0.04f) + 0.06f + 0.02f, 1e-5f);
        float x = 0.0f, y = 0.0f;
        ASSERT_TRUE(g->GetButtonOffset(g->GetButton(1), x, y));
        EXPECT_NEAR(y, (small ? 0.005f : 0.04f) + 0.0075f, 1e-5f);
    }
    EXPECT_STREQ(KxUIManager::GetButton("Att_W7027")->GetStateName(), "neg") << "the setting's value";
    menu.close();
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(controlPanel->group(), nullptr);
    EXPECT_FALSE(KxUIManager::GetButton("Info")->IsShown());
}

TEST_F(Tools, TheUnitMenuStandsAboveTheUnitOrBelowItNearTheTopAndStaysWhereItWasWhenAsked) {
    enter(kMenuUnits);
    UnitMenu& menu = *record().unitMenu;
    // Width over height turns the margin of 0.025 into a fraction of the screen's height. At 640
    // by 480, for example, it becomes 0.0333.
    const float a = static_cast<float>(KxVisualParams::sm_width) / static_cast<float>(KxVisualParams::sm_height);
    struct Case {
        const char* what;
        NiPoint3 from, along;
        bool above;
    };
    // The bike stands at the origin. A camera shifted to y -200 sees it 200 units above the middle
    // of the view, which leaves too little room over it, so the menu goes below.
    const Case cases[] = {
        {"in the middle of the view", NiPoint3(0, 0, 700), NiPoint3(0, 0, -1), true},
        {"near the top of the view", NiPoint3(0, -200, 700), NiPoint3(0, 0, -1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        look(c.from, c.along);
        ASSERT_TRUE(menu.open(actor("bike1"), false));
        float bx = 0.0f, by = 0.0f;
        ASSERT_TRUE(KxDirector::instance()->WorldPtToScreenPt(actor("bike1")->GetWorldBound().center, bx, by));
        KxUIGroup* g = menu.menuGroup;
        const float width = g->GetButton(0)->GetWidth(), height = g->GetButton(0)->GetHeight();
        // menuPosition holds the middle of the menu's lower edge, while the group's X is its left
        // side; hence half the width.
        EXPECT_NEAR(g->GetX() + width / 2, menu.menuPosition[0], 1e-5f) << "centred on the unit";
        EXPECT_NEAR(menu.menuPosition[0], bx, 0.05f);
        if (c.above)
            EXPECT_GT(g->GetY(), by + 0.025f * a);
        else
            EXPECT_LT(g->GetY() + height, by);
        // The lower limit also leaves out the control panel's height, so the menu does not cover
        // the panel; the upper limit is the margin alone.
        EXPECT_GE(g->GetY(), 0.025f * a + panelHeight);
        EXPECT_LE(g->GetY() + height, 1.0f - 0.025f * a + 1e-5f);
    }
    // Kept: the mouse and the camera may move, the menu stays.
    const float x = menu.menuGroup->GetX(), y = menu.menuGroup->GetY();
    KxMouse::SetPosition(0.9f, 0.9f);
    // From here a fresh placement would come out elsewhere, so an unchanged X and Y show that the
    // old position was kept.
    look(NiPoint3(300, 300, 700), NiPoint3(0, 0, -1));
    ASSERT_TRUE(menu.open(actor("bike1"), true));
    EXPECT_EQ(menu.menuGroup->GetX(), x);
    EXPECT_EQ(menu.menuGroup->GetY(), y);
    // A connection's menu goes to the mouse.
    KxMouse::SetPosition(0.5f, 0.5f);
    ASSERT_TRUE(menu.open(actor("belt1"), false));
    EXPECT_NEAR(menu.menuPosition[0], 0.5f, 1e-6f);
    // The lower edge stands 0.025 above the mouse: 0.5 + 0.025 = 0.525.
    EXPECT_NEAR(menu.menuPosition[1], 0.525f, 1e-6f);
    EXPECT_NEAR(menu.menuGroup->GetY(), 0.525f, 1e-6f);
}

TEST_F(Tools, TheHintButtonIsOffForAUnitAlreadyAtItsSolutionPose) {
    enter(kMenuUnits);
    // The mark is set by hand and three hints are left, so the disabled button can be due to the
    // mark alone.
    snapshotOf(actor("bike1"))->atSolutionPose = true;
    hintsLeft = 3;
    ASSERT_TRUE(record().unitMenu->open(actor("bike1"), false));
    EXPECT_FALSE(KxUIManager::GetButton("Hint")->IsEnabled());
}

// ---------------------------------------------------------------- the puzzle attribute strings

TEST_F(Tools, APuzzleAttributeStringSetsEachTypedAttributeInOrderButNoConnectionRole) {
    struct Case {
        std::string text;
        Lines set;  // "attr <name>=<value>" as the trace shows the writes
    };
    const std::string filler(300, 'x');
    // The last row shows the limit of 255 characters. "S;Long;" takes 7 of them, so 248 of the 300
    // x's remain, and the Size triple behind them is lost.
    const Case cases[] = {
        {"I;Locked;1;F;Weight;2.5;S;Orientation;neg;", {"attr Locked=1", "attr Weight=2.5", "attr Orientation=neg"}},
        {"S;BeltSink;BeltNode;S;RopeEnd;RopeConn1;I;Size;3;", {"attr Size=3"}},
        {"S;Name;;I;Size;3;", {"attr Size=3"}},
        {";;I;Size;4", {"attr Size=4"}},
        {"I;Size", {}},
        {"Q;Size;4;I;Count;5;", {"attr Count=5"}},
        {"", {}},
        {"S;Long;" + filler + ";I;Size;3;", {"attr Long=" + filler.substr(0, 255 - 7)}},
    };
    enter("actor W7201 seat1 listener\nend\n");
    // One unit serves all cases. The trace records writes and not changes, so Size=3 shows again
    // although the case before has set it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TraceText trace({.guards = false});
        applyAttributeString(c.text, actor("seat1"));
        KxEventManager::Drain();
        Lines set, heard;
        for (const std::string& l : trace.Lines())
            if (l.rfind("attr ", 0) == 0) set.push_back(l);
        EXPECT_EQ(set, c.set);
        EXPECT_EQ(std::count(trace.Lines().begin(), trace.Lines().end(), "send seat1 @25"),
                  static_cast<long>(c.set.size()))
            << "each with notification";
    }
}

// ---------------------------------------------------------------- the solution match

TEST_F(Tools, EachUnitGetsTheSolutionRecordTheLeastTotalDistanceGivesIt) {
    struct Case {
        const char* what;
        std::vector<NiPoint3> units, records;
        // Indexes into records, which are also indexes into solvedPuzInfo.actors, because the
        // seats are written first and the solution level has no floor.
        std::vector<int> wanted;  // record per unit, -1 none
    };
    // Swapped units: crosswise the distances are 10 + 10 = 20, in order 90 + 110 = 200, so unit 0
    // takes record 1. Both far: crosswise gives 200 + 100 = 300 against 900 + 800 = 1700. With
    // three units and two records even the units standing exactly on a record get none.
    const Case cases[] = {
        {"swapped units", {{10, 0, 0}, {110, 0, 0}}, {{100, 0, 0}, {0, 0, 0}}, {1, 0}},
        {"one unit at its place", {{0, 0, 0}}, {{0, 0, 0}}, {0}},
        {"three units and two records", {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}, {{0, 0, 0}, {100, 0, 0}}, {-1, -1, -1}},
        {"a far record left over by the first pass", {{0, 0, 0}, {500, 0, 0}}, {{5, 0, 0}, {300, 0, 0}}, {0, 1}},
        {"both far: the second pass takes the least total",
         {{0, 0, 0}, {1000, 0, 0}},
         {{900, 0, 0}, {200, 0, 0}},
         {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::string units, records = "space MainSpace\n";
        for (std::size_t i = 0; i < c.units.size(); ++i)
            units += "actor W7201 seat" + std::to_string(i) + " listener\n  at " + std::to_string(c.units[i].x) + " " +
                     std::to_string(c.units[i].y) + " 0\nend\n";
        // A unit of another type has its own records.
        units += "actor W7175 bike1\n  at 0 300 0\nend\n";
        for (std::size_t i = 0; i < c.records.size(); ++i)
            records += "actor W7201 r" + std::to_string(i) + " -\n  at " + std::to_string(c.records[i].x) + " " +
                       std::to_string(c.records[i].y) + " 0\nend\n";
        records += "actor W7175 b -\n  at 0 300 0\nend\n";
        enter(units);
        level("gf_tools_SOLVED", records);
        // The solution is read into a global that the matching looks up; TearDown empties it, so
        // each case has to read its own.
        ASSERT_EQ(KxSpace::ReadPuzInfo("gf_tools_SOLVED", solvedPuzInfo), 0) << KxSpace::LastError();
        UnitHint& hint = record().hint;
        for (std::size_t i = 0; i < c.units.size(); ++i) {
            const PuzActorRecord* got = hint.matchSolutionRecord(actor(("seat" + std::to_string(i)).c_str()));
            if (c.wanted[i] < 0) {
                EXPECT_EQ(got, nullptr) << i;
                continue;
            }
            ASSERT_TRUE(got) << i;
            // Compares addresses: the answer points into the global solution and is no copy.
            EXPECT_EQ(got, &solvedPuzInfo.actors[c.wanted[i]]) << i;
        }
        // The bike's record is written after those of the seats, so its index equals their number.
        // Being found shows that a type short of records does not affect another.
        EXPECT_EQ(hint.matchSolutionRecord(actor("bike1")), &solvedPuzInfo.actors[c.records.size()]);
    }
}

// ---------------------------------------------------------------- the hint's life

// The seat's solution place, and a layout that puts it there with an attribute of its own.
const char* kHintLayout =
    "space MainSpace\n"
    "actor TESTENV floor -\nend\n"
    "actor W7201 seat1 -\n  at 0 0 0\n  rotate 0 0 1 1.5707964\n  attr Speed i 4\n  attr BeltSink s BeltNode\nend\n";

// Follows one hint through its states: fading out, the move while the unit is invisible, waiting
// for the camera, fading in, done. update() answers true when the last of these is over, and
// finish() then tells whether a hint was used up.
TEST_F(Tools, AHintFadesTheUnitOutMovesItToItsPlaceWithItsAttributesAndFadesItIn) {
    enter("actor W7201 seat1 listener\n  at 60 40 0\nend\n", NiPoint3(0, 0, 0));
    level("gf_tools_SOLVED", kHintLayout);
    ASSERT_EQ(KxSpace::ReadPuzInfo("gf_tools_SOLVED", solvedPuzInfo), 0) << KxSpace::LastError();
    KxActor* seat = actor("seat1");
    // show() takes no unit; it works on the selected one.
    selectionManager->select(seat);
    KxEventManager::Drain();
    UnitHint& hint = record().hint;
    TraceText trace({.guards = false});
    hint.show();
    EXPECT_FALSE(hint.isDone());
    EXPECT_TRUE(hint.hintFadingOut);
    EXPECT_EQ(hint.chosenStation, -1) << "the camera sees the place";
    // The same triple form that applyAttributeString reads. The belt role is still in the string
    // and is dropped when it is applied, as the check after the move shows.
    EXPECT_EQ(hint.solutionAttributes, "I;Speed;4;S;BeltSink;BeltNode;");
    EXPECT_EQ(seat->GetWorldTranslate(), NiPoint3(60, 40, 0)) << "the trial put it back";
    EXPECT_EQ(seat->GetProperty(NiAlphaProperty::ms_iType), hint.ghostAlpha.get());
    EXPECT_EQ(seat->GetProperty(NiMaterialProperty::ms_iType), hint.ghostMaterial.get());
    EXPECT_EQ(seat->GetProperty(NiTextureModeProperty::ms_iType), hint.ghostTextureMode.get());

    // Fading out: the ghost's alpha falls over a second, then the unit is at its place and
    // waits for the camera.
    step(15);
    EXPECT_FALSE(hint.update());
    EXPECT_NEAR(hint.ghostMaterial->alpha, 0.5f, 0.05f);
    // The test plays the camera's part: while this flag is false the hint keeps waiting once the
    // unit has moved, and setting it to true lets the fade-in begin.
    KxDirector::instance()->dragFlags[1] = false;
    float waited = 0.0f;
    // The bound of three seconds makes a stuck fade fail the checks below instead of hanging the
    // test.
    while (hint.hintFadingOut && waited < 3.0f) {
        step();
        waited += kDt;
        EXPECT_FALSE(hint.update());
    }
    EXPECT_EQ(hint.ghostMaterial->alpha, 0.0f);
    EXPECT_TRUE(hint.waitingForCamera);
    EXPECT_NEAR((seat->GetWorldTranslate() - NiPoint3(0, 0, 0)).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR(getActorHeading(seat), NI_PI / 2, 1e-4f);
    long speed = 0;
    EXPECT_TRUE(seat->GetAttribute("Speed", speed));
    EXPECT_EQ(speed, 4);
    EXPECT_FALSE(seat->HasAttribute("BeltSink")) << "no role from the solution";
    EXPECT_TRUE(snapshotOf(seat)->atSolutionPose);
    Lines moves;
    for (const std::string& l : trace.Lines())
        if (l == "send seat1 @47" || l == "send seat1 @63" || l == "send seat1 @48") moves.push_back(l);
    // The three messages around the move must come once each and in this order.
    EXPECT_EQ(moves, (Lines{"send seat1 @47", "send seat1 @63", "send seat1 @48"}));
    step(5);
    EXPECT_FALSE(hint.update());
    EXPECT_TRUE(hint.waitingForCamera) << "the camera has not arrived";
    KxDirector::instance()->dragFlags[1] = true;
    EXPECT_FALSE(hint.update());
    EXPECT_TRUE(hint.hintFadingIn);
    int polls = 0;
    while (!hint.update() && polls < 100) {
        step();
        ++polls;
    }
    EXPECT_NEAR(polls, 30, 2) << "a second of fading in";
    EXPECT_GT(hint.ghostMaterial->alpha, 0.9f);
    EXPECT_TRUE(hint.finish()) << "a hint that moved the unit counts";
    EXPECT_EQ(seat->GetProperty(NiAlphaProperty::ms_iType), nullptr);
    EXPECT_EQ(seat->GetProperty(NiMaterialProperty::ms_iType), nullptr);
}

// Each of the first four stations fails for one reason, so that leaving out a single test in the
// choice would pick a wrong one. The last, 400 above the place, wins over the other usable one at
// 900.
TEST_F(Tools, AHintThatCannotBeSeenFromHereGoesToTheNearestUnmarkedStationAboveThePlace) {
    enter("actor W7201 seat1 listener\n  at 60 40 0\nend\n", NiPoint3(0, 0, 0));
    level("gf_tools_SOLVED", kHintLayout);
    ASSERT_EQ(KxSpace::ReadPuzInfo("gf_tools_SOLVED", solvedPuzInfo), 0);
    KxDirector* d = KxDirector::instance();
    const NiMatrix3 down = looking(NiPoint3(0, 0, -1));
    auto station = [&](const NiPoint3& at, const NiMatrix3& r, bool marked) {
        KxCameraBase b;
        b.position = at;
        b.rotation = r;
        if (marked) b.attributes.emplace_back("DOOR_CAM", "1");
        d->cameraBases.push_back(b);
    };
    station(NiPoint3(0, 0, 200), down, true);                                                    // marked
    station(NiPoint3(0, 0, 40), down, false);                                                    // too low
    station(NiPoint3(0, 0, 900), down, false);                                                   // far
    station(NiPoint3(0, 0, 300), looking(NiPoint3(0, 0, 1)), false);                            // away
    station(NiPoint3(0, 0, 400), down, false);                                                   // nearest
    // With the place out of sight the hint cannot stay with the present camera, which it would
    // report as station -1.
    look(NiPoint3(0, 0, 300), NiPoint3(0, 0, 1));  // the camera looks up, away from the place
    selectionManager->select(actor("seat1"));
    KxEventManager::Drain();
    UnitHint& hint = record().hint;
    hint.show();
    // The index counts the stations added above and so relies on the director having none before.
    EXPECT_EQ(hint.chosenStation, 4);
    EXPECT_EQ(currentCameraBase, 4) << "every unmarked station was tried in turn";
    // The trace starts after show(), so the align line found below was written during the updates
    // and not when the hint was chosen.
    TraceText trace({.guards = false});
    for (int i = 0; i < 40 && hint.hintFadingOut; ++i) {
        step();
        hint.update();
    }
    EXPECT_EQ(d->cameraPosition, NiPoint3(0, 0, 400)) << "the camera went to the station";
    EXPECT_NE(std::find(trace.Lines().begin(), trace.Lines().end(), "director align camera 0 0 400 2"),
              trace.Lines().end());
}

// In both cases show() ends at once with a message: the trial leaves the unit where it was, no
// ghost is put on it, and finish() answers false. finish() still has work to do, as it removes the
// message, brings the panel buttons back and clears the selection.
TEST_F(Tools, AHintWhosePlaceIsTakenOrUnsupportedExplainsItAndCostsNothing) {
    struct Case {
        const char* what;
        std::string units;
        std::string message;
    };
    const std::string body = "[color 1 1 1]";
    const Case cases[] = {
        {"a bike stands on the place", "actor W7201 seat1 listener\n  at 60 40 0\nend\nactor W7175 bike1\nend\n",
         body + body + "The place is taken by the [color 1 1 0]Spinner bike " + body + "- move it away first."},
        {"a unit standing on the seat would fall",
         "actor W7201 seat1 listener\n  at 60 40 0\nend\nactor W7990 stand1 listener\n  at 60 40 20\nend\n",
         body + body + "The place has nothing to stand on yet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        enter(c.units, NiPoint3(0, 0, 0));
        // The record is called s1 and the unit seat1: records are found by type and distance, not
        // by instance name.
        level("gf_tools_SOLVED", "space MainSpace\nactor W7201 s1 -\nend\n");
        ASSERT_EQ(KxSpace::ReadPuzInfo("gf_tools_SOLVED", solvedPuzInfo), 0);
        KxActor* unit = actor("seat1");
        const NiPoint3 before = unit->GetWorldTranslate();
        selectionManager->select(unit);
        KxEventManager::Drain();
        // The buttons are shown first, so that the check below proves that the message hides them.
        showPanelButtons();
        UnitHint& hint = record().hint;
        hint.show();
        EXPECT_TRUE(hint.isDone());
        EXPECT_FALSE(hint.update());
        EXPECT_EQ(infoText(), c.message);
        EXPECT_FALSE(panelButtonsShown);
        EXPECT_EQ(unit->GetWorldTranslate(), before);
        EXPECT_EQ(unit->GetProperty(NiAlphaProperty::ms_iType), nullptr) << "no ghost";
        EXPECT_FALSE(hint.finish()) << "a message costs no hint";
        EXPECT_EQ(controlPanel->infoText(), nullptr);
        EXPECT_TRUE(panelButtonsShown);
        EXPECT_EQ(selectedActor, nullptr);
    }
}

}  // namespace
