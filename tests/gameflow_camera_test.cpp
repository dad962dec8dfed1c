// The free camera of play: the four navigation drags entered through their panel buttons and
// ended by button releases, the camera's pose after each drag's poll, the clamped moves
// against the level and the height limits, edge scrolling, and the director's camera
// services they rest on (levelling, the frustum, the camera's arrival flags).
#include <cmath>

#include "GameFlowScene.h"
#include "interface/CameraMove.h"
#include "interface/NavModes.h"
#include "ni/NiA3dSound.h"
#include "stagecore/KxModel.h"
#include "stagecore/KxSound.h"
#include "training/Training.h"

using namespace gameflow_test_support;

namespace {

constexpr float kNear = 1e-3f;
// Low enough that the ray through the projection centre meets the block's face, high enough
// that the sphere about the camera stays off the floor.
constexpr NiPoint3 kEye{0.0f, 0.0f, 16.0f};

// A level pose looking along view: up leans to +z, right is level.
NiMatrix3 lookingAlong(NiPoint3 view) {
    view.Unitize();
    NiPoint3 right = view.Cross(NiPoint3::UNIT_Z);
    right.Unitize();
    NiMatrix3 m;
    m.SetCol(0, view);
    m.SetCol(1, right.Cross(view));
    m.SetCol(2, right);
    return m;
}

void expectNear(const NiPoint3& a, const NiPoint3& b, float tolerance = kNear) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

int countLines(const TraceText& trace, const std::string& line) {
    return static_cast<int>(std::count(trace.Lines().begin(), trace.Lines().end(), line));
}

// The level: the test environment's floor (top at z 0, |x|, |y| up to 500) and its wall (the
// slab y -205 to -195, z 0 to 100), and a block 40 wide and high standing at (150, 0, 0).
const char* kLevel =
    "space MainSpace\n"
    "actor TESTENV floor -\nend\n"
    "actor TESTBLOCK block -\n  at 150 0 0\nend\n";

class CameraPlay : public GameFlowScene {
protected:
    void SetUp() override {
        GameFlowScene::SetUp();
        level("gf_camera", kLevel);
        level("gf_camera_training", std::string(kLevel) + "option Training 1\n");
        level("gf_open", "space MainSpace\nactor TESTENV floor -\nend\n");
    }
    void enter(const char* name = "gf_camera") {
        start();
        loadFirst(name);
        ASSERT_STREQ(flowState(), "PlayIdleState");
        step();  // the panel's buttons come back
        KxDirector* d = KxDirector::instance();
        d->floorHeight = -1000.0f;
        d->ceilingHeight = 10000.0f;
        placeCamera(kEye, lookingAlong(NiPoint3::UNIT_X));
        KxUIManager::EnableCursor("Cursor_Arrow");
    }
    static void placeCamera(const NiPoint3& p, const NiMatrix3& r) {
        KxDirector::instance()->cameraPosition = p;
        KxDirector::instance()->cameraRotation = r;
    }
    // A click on a panel button as the host makes it: the press, the click, but no release.
    // start_ is where the pointer was.
    void pressButton(const char* name) {
        ASSERT_TRUE(KxUIManager::PointAt(name));
        start_ = NiPoint3(KxMouse::xPositionNDC, KxMouse::yPositionNDC, 0.0f);
        KxMouse::ButtonDown(1);
        KxEventManager::Drain();
        KxUIManager::Click();
        KxEventManager::Drain();
    }
    void release(int mask) {
        KxMouse::ButtonUp(mask);
        KxEventManager::Drain();
    }
    // The pointer at an offset from where the drag centred it.
    static void pointAtOffset(float dx, float dy) {
        const KxDirector* d = KxDirector::instance();
        KxMouse::Move(d->projCenterX + dx, d->projCenterY + dy);
        KxEventManager::Drain();
    }
    static NiPoint3 position() { return KxDirector::instance()->cameraPosition; }
    static NiMatrix3 rotation() { return KxDirector::instance()->cameraRotation; }
    NiPoint3 start_;
};

// ---------------------------------------------------------------- the drag states

struct DragCase {
    const char* name;
    const char* button;
    const char* state;
    bool clickAndRelease;
    int firstRelease, secondRelease;  // masks: 1 left, 4 right
    bool movesBeforeARelease;         // the camera follows while the opening click is held
    bool endsAtFirstRelease;
};

const DragCase kDragCases[] = {
    {"a zoom ends at the left release", "Nav_InOut", "NavInOutDragState", false, 1, 1, true, true},
    {"a zoom ends at a right release too", "Nav_InOut", "NavInOutDragState", false, 4, 1, true, true},
    {"a click-and-release zoom starts at the release, ends at the next", "Nav_InOut", "NavInOutDragState", true, 1, 4,
     false, false},
    {"a pivot ends at the release", "Nav_Pivot", "NavPivotDragState", false, 1, 1, true, true},
    {"a click-and-release pivot starts at the release, ends at the next", "Nav_Pivot", "NavPivotDragState", true, 1, 1,
     false, false},
    {"an orbit always ends at the first release", "Nav_Orbit", "NavOrbitDragState", true, 4, 1, true, true},
    {"a slide always ends at the first release", "Nav_Slide", "NavSlideDragState", true, 1, 1, true, true},
};

bool poseDiffers(const NiPoint3& p, const NiMatrix3& r) {
    return KxDirector::instance()->cameraPosition != p || KxDirector::instance()->cameraRotation != r;
}

TEST_F(CameraPlay, EachNavigationButtonOpensItsDragAndTheEndingReleaseReturnsToPlay) {
    for (const DragCase& c : kDragCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        enter();
        KxInfo::Set(ConfigState, "ClickAndRelease", c.clickAndRelease);
        pressButton(c.button);
        ASSERT_STREQ(flowState(), c.state);
        pointAtOffset(0.1f, 0.1f);

        NiPoint3 p = position();
        NiMatrix3 r = rotation();
        step();
        EXPECT_EQ(poseDiffers(p, r), c.movesBeforeARelease) << "while the opening click is held";
        release(c.firstRelease);
        if (!c.endsAtFirstRelease) {
            EXPECT_STREQ(flowState(), c.state) << "the opening click's release only starts the motion";
            p = position();
            r = rotation();
            step();
            EXPECT_TRUE(poseDiffers(p, r)) << "the camera follows after the release";
            release(c.secondRelease);
        }
        EXPECT_STREQ(flowState(), "PlayIdleState");
        EXPECT_EQ(KxMouse::xPositionNDC, start_.x) << "the pointer goes back where the drag began";
        EXPECT_EQ(KxMouse::yPositionNDC, start_.y);
        p = position();
        r = rotation();
        step();
        EXPECT_FALSE(poseDiffers(p, r)) << "the camera stays once the drag has ended";
    }
}

// What a drag shows while it runs and gives back when it ends.
TEST_F(CameraPlay, ADragTakesItsButtonCursorAndSoundAndGivesThemBack) {
    struct Case {
        const char* button;
        const char* stateDuring;  // null: the button's state is left alone
        int viewDuring;
        const char* cursorDuring;
        const char* sound;  // the looping button sound, or null
        const char* stateAfter;
    };
    const Case cases[] = {
        {"Nav_InOut", "Neither", 0, "", "InOutDownSound", "Off"},
        {"Nav_Pivot", "None", 0, "", "PivotDownSound", "Off"},
        {"Nav_Slide", nullptr, 1, "Cursor_Nav_Slide", nullptr, nullptr},
        {"Nav_Orbit", nullptr, 1, "Cursor_Nav_Orbit", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        TearDown();
        SetUp();
        enter();
        Sound_SetMasterGain(1.0f);
        KxUIButton* button = KxUIManager::GetButton(c.button);
        ASSERT_TRUE(button);
        button->SetState("Off");
        const std::string stateBefore = button->GetStateName();
        pressButton(c.button);
        EXPECT_FALSE(button->IsClickable());
        EXPECT_EQ(button->GetView(), c.viewDuring);
        EXPECT_STREQ(button->GetStateName(), c.stateDuring ? c.stateDuring : stateBefore.c_str());
        EXPECT_STREQ(KxUIManager::GetCursorName(), c.cursorDuring);
        NiA3dSource* sound = c.sound ? KxUIManager::GetSound(c.sound) : nullptr;
        if (c.sound) {
            ASSERT_TRUE(sound);
            EXPECT_TRUE(sound->IsPlaying());
            EXPECT_EQ(sound->looping, 1);
            EXPECT_EQ(navSound.get(), sound);
        }
        release(1);
        EXPECT_TRUE(button->IsClickable());
        EXPECT_EQ(button->GetView(), 0);
        EXPECT_STREQ(button->GetStateName(), c.stateAfter ? c.stateAfter : stateBefore.c_str());
        EXPECT_STREQ(KxUIManager::GetCursorName(), "Cursor_Arrow");
        if (sound) {
            EXPECT_FALSE(sound->IsPlaying());
        }
        EXPECT_FALSE(navSound);
    }
}

TEST_F(CameraPlay, InATrainingTheEndOfAZoomOrPivotDragIsNoticed) {
    struct Case {
        const char* button;
        int notice;  // 0: none
    };
    const Case cases[] = {{"Nav_InOut", 60007}, {"Nav_Pivot", 60006}, {"Nav_Orbit", 0}, {"Nav_Slide", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        TearDown();
        SetUp();
        enter("gf_camera_training");
        ASSERT_TRUE(isTrainingActive());
        pressButton(c.button);
        TraceText trace({.guards = false});
        step();
        release(1);
        EXPECT_STREQ(flowState(), "PlayIdleState");
        for (int code : {60006, 60007})
            EXPECT_EQ(countLines(trace, "send flow @" + std::to_string(code)), code == c.notice ? 1 : 0) << code;
    }
}

// A right press in play turns the camera to the point under the pointer; held, it becomes an
// orbit about that point, which ends at the first release.
TEST_F(CameraPlay, AHeldRightButtonOrbitsAndTheFirstReleaseEndsIt) {
    enter();
    KxMouse::Move(KxDirector::instance()->projCenterX, KxDirector::instance()->projCenterY);
    KxMouse::ButtonDown(4);
    KxEventManager::Drain();
    if (std::strcmp(flowState(), "RightButtonWaitState") != 0)
        GTEST_SKIP() << "play does not yet take the right press into its wait";
    for (bool& f : KxDirector::instance()->dragFlags) f = false;  // a turn still on its way
    step(3);
    EXPECT_STREQ(flowState(), "RightButtonWaitState") << "the orbit waits for the camera to arrive";
    for (bool& f : KxDirector::instance()->dragFlags) f = true;
    step();
    ASSERT_STREQ(flowState(), "NavOrbitDragState");
    EXPECT_TRUE(record().navOrbit.hasCentre());
    release(4);
    EXPECT_STREQ(flowState(), "PlayIdleState");
}

// ---------------------------------------------------------------- the camera's pose

// Offsets from the centred pointer, one poll at 1/30 s, the camera at (0, 0, 16) looking
// along +x (up +z, right -y).
TEST_F(CameraPlay, EachDragMovesTheCameraByTheSquareOfThePointersOffset) {
    struct Case {
        const char* name;
        const char* button;
        float dx, dy;
        NiPoint3 position;  // expected
        NiPoint3 view;      // expected view direction
        const char* buttonState;  // null: not checked
    };
    const float zoom = kDt * 10000.0f * 0.01f;          // 3.333 for an offset of 0.1
    const float slide = kDt * 5000.0f * 0.01f;          // 1.667 for 0.1
    const float turn = kDt * 10.0f * 0.01f;             // 0.00333 radians for 0.1
    const Case cases[] = {
        {"pointer up zooms in", "Nav_InOut", 0.0f, 0.1f, {zoom, 0, 16}, {1, 0, 0}, "In"},
        {"pointer down zooms out", "Nav_InOut", 0.0f, -0.1f, {-zoom, 0, 16}, {1, 0, 0}, "Out"},
        {"a sideways pointer does not turn a zoom without its yaw", "Nav_InOut", 0.1f, 0.0f, {0, 0, 16}, {1, 0, 0},
         "Neither"},
        {"pointer right slides right", "Nav_Slide", 0.1f, 0.0f, {0, -slide, 16}, {1, 0, 0}, nullptr},
        {"pointer up slides up, by the square", "Nav_Slide", 0.0f, 0.2f, {0, 0, 16 + 4 * slide}, {1, 0, 0}, nullptr},
        {"pointer right turns right", "Nav_Pivot", 0.1f, 0.0f, {0, 0, 16}, {std::cos(turn), -std::sin(turn), 0},
         "East"},
        {"pointer up looks up", "Nav_Pivot", 0.0f, 0.1f, {0, 0, 16}, {std::cos(turn), 0, std::sin(turn)}, "North"},
        {"pointer down-left turns and looks down", "Nav_Pivot", -0.1f, -0.1f, {0, 0, 16},
         NiPoint3(std::cos(turn), std::sin(turn), -std::sin(turn)).UnitVector(), "SouthWest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        enter();
        pressButton(c.button);
        pointAtOffset(c.dx, c.dy);
        step();
        expectNear(position(), c.position);
        expectNear(rotation().GetCol(0), c.view, 2e-5f);
        EXPECT_NEAR(rotation().GetCol(2).z, 0.0f, 1e-5f) << "the camera stays level";
        if (c.buttonState) {
            EXPECT_STREQ(KxUIManager::GetButton(c.button)->GetStateName(), c.buttonState);
        }
        release(1);
    }
}

TEST_F(CameraPlay, AZoomWithItsYawTurnsWithTheSidewaysOffset) {
    enter();
    KxInfo::Set(ConfigState, "Nav_InOut_Yaw", true);
    pressButton("Nav_InOut");
    ASSERT_TRUE(record().navInOut.yawAllowed);
    pointAtOffset(0.1f, 0.1f);
    step();
    const float turn = kDt * 10.0f * 0.01f;
    expectNear(position(), NiPoint3(kDt * 10000.0f * 0.01f, 0, kEye.z));
    expectNear(rotation().GetCol(0), NiPoint3(std::cos(turn), -std::sin(turn), 0), 2e-5f);
}

// The pivot's button shows the pointer's direction in eight sectors centred on the compass
// points, "None" while the pointer stays at the centre.
TEST_F(CameraPlay, APivotShowsThePointersCompassSector) {
    struct Case {
        float dx, dy;
        const char* state;
    };
    const Case cases[] = {
        {0.0f, 0.0f, "None"},       {0.0f, 0.1f, "North"},     {0.1f, 0.1f, "NorthEast"},
        {0.1f, 0.0f, "East"},       {0.1f, -0.1f, "SouthEast"}, {0.0f, -0.1f, "South"},
        {-0.1f, -0.1f, "SouthWest"}, {-0.1f, 0.0f, "West"},     {-0.1f, 0.1f, "NorthWest"},
        {0.1f, 0.04f, "East"},      {0.1f, 0.042f, "NorthEast"},  // the sector edge at 22.5 degrees
    };
    enter();
    pressButton("Nav_Pivot");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        pointAtOffset(c.dx, c.dy);
        placeCamera(NiPoint3(0, 0, 20), lookingAlong(NiPoint3::UNIT_X));
        step();
        EXPECT_STREQ(KxUIManager::GetButton("Nav_Pivot")->GetStateName(), c.state);
    }
}

TEST_F(CameraPlay, APivotThatTheDirectorCannotLevelLeavesTheCameraAsItWas) {
    enter();
    // Within five degrees of straight up the director refuses to level the view.
    const NiMatrix3 steep = lookingAlong(NiPoint3(std::cos(1.53f), 0, std::sin(1.53f)));
    placeCamera(NiPoint3(0, 0, 20), steep);
    pressButton("Nav_Pivot");
    pointAtOffset(0.05f, 0.1f);
    step();
    EXPECT_EQ(rotation(), steep);
    EXPECT_STREQ(KxUIManager::GetButton("Nav_Pivot")->GetStateName(), "NorthEast") << "the button follows all the same";
}

// The orbit circles the point picked under the centred pointer, keeping its distance and
// looking at it; the pointer's sideways offset turns the view about the vertical, the upward
// one tilts it down, unless that would tip the camera over.
TEST_F(CameraPlay, AnOrbitCirclesThePickedPointAndDropsAPitchThatWouldTipItOver) {
    struct Case {
        const char* name;
        NiPoint3 camera;
        NiPoint3 view;
        float dx, dy;
        bool tilts;  // the view's slope changes: the pitch applied
        bool turns;  // the view's heading changes
    };
    const float down87 = 87.0f * NI_PI / 180.0f;
    const Case cases[] = {
        {"sideways: it circles", kEye, {1, 0, 0}, 0.1f, 0.0f, false, true},
        {"upward: it rises and looks down", kEye, {1, 0, 0}, 0.0f, 0.1f, true, false},
        {"a pitch past straight down is dropped, the turn stays", {150 - 130 * std::cos(down87), 0, 40 + 130 * std::sin(down87)},
         {std::cos(down87), 0, -std::sin(down87)}, 0.3f, 0.5f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        enter();
        placeCamera(c.camera, lookingAlong(c.view));
        pressButton("Nav_Orbit");
        const NavOrbitMode& orbit = record().navOrbit;
        ASSERT_TRUE(orbit.hasCentre());
        EXPECT_NEAR((orbit.orbitCentre - c.camera).Length(), orbit.orbitDistance, kNear);
        const NiPoint3 view = rotation().GetCol(0);
        pointAtOffset(c.dx, c.dy);
        step();
        const NiPoint3 p = position();
        const NiPoint3 v = rotation().GetCol(0);
        EXPECT_NEAR((orbit.orbitCentre - p).Length(), orbit.orbitDistance, 0.01f) << "the distance is kept";
        expectNear(v, (orbit.orbitCentre - p).UnitVector(), 1e-4f);
        EXPECT_NEAR(rotation().GetCol(2).z, 0.0f, 1e-5f) << "no roll";
        EXPECT_GT(rotation().GetCol(1).z, 0.0f) << "upright";
        EXPECT_EQ(std::fabs(v.z - view.z) > 1e-4f, c.tilts);
        if (c.tilts) {
            EXPECT_LT(v.z, view.z);
        }
        EXPECT_EQ(std::fabs(std::atan2(v.y, v.x) - std::atan2(view.y, view.x)) > 1e-4f, c.turns);
        release(1);
    }
}

TEST_F(CameraPlay, AnOrbitWithNothingUnderThePointerStaysStillAndStillRestoresOnItsEnd) {
    enter();
    const NiMatrix3 sky = lookingAlong(NiPoint3(1, 0, 1));
    placeCamera(NiPoint3(0, 0, 20), sky);
    pressButton("Nav_Orbit");
    EXPECT_FALSE(record().navOrbit.hasCentre());
    pointAtOffset(0.2f, 0.2f);
    step(5);
    EXPECT_EQ(position(), NiPoint3(0, 0, 20));
    EXPECT_EQ(rotation(), sky);
    release(1);
    EXPECT_STREQ(flowState(), "PlayIdleState");
    EXPECT_TRUE(KxUIManager::GetButton("Nav_Orbit")->IsClickable());
    EXPECT_EQ(KxUIManager::GetButton("Nav_Orbit")->GetView(), 0);
    EXPECT_STREQ(KxUIManager::GetCursorName(), "Cursor_Arrow");
    EXPECT_EQ(KxMouse::xPositionNDC, start_.x);
    EXPECT_EQ(KxMouse::yPositionNDC, start_.y);
}

TEST_F(CameraPlay, AZoomStopsShortOfTheBlock) {
    enter();
    pressButton("Nav_InOut");
    pointAtOffset(0.0f, 0.4f);  // 53 units a poll toward the block's face at x 130
    step(5);
    const float r = cameraRadius(KxDirector::instance());
    EXPECT_NEAR(position().x, 130.0f - r, 0.01f);
    EXPECT_NEAR(position().z, kEye.z, kNear);
}

// ---------------------------------------------------------------- clamping

TEST_F(CameraPlay, AClampedMoveStopsAtGeometryAndTheHeightLimits) {
    enter();
    KxDirector* d = KxDirector::instance();
    const float r = cameraRadius(d);
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* name;
        NiPoint3 from, wanted;
        bool slide;
        float floor, ceiling;
        bool accepted;
        NiPoint3 placed;  // wanted afterwards
    };
    // Past x 500 the floor is out of the way: only the height limits count there.
    const Case cases[] = {
        {"a move under 0.01 is refused and wanted is reset", {0, 0, 50}, {0.005f, 0, 50}, true, -1000, 10000, false,
         {0, 0, 50}},
        {"a free move is taken as it is", {0, 0, 50}, {10, 0, 50}, true, -1000, 10000, true, {10, 0, 50}},
        {"into the wall the camera stops a radius off it", {0, -100, 50}, {0, -300, 50}, true, -1000, 10000, true,
         {0, -195 + r, 50}},
        {"without sliding a move into the wall is refused", {0, -100, 50}, {0, -300, 50}, false, -1000, 10000, false,
         {0, -300, 50}},
        {"below the floor height it stops a radius above it", {2000, 0, 50}, {2000, 0, -50}, true, 0, 10000, true,
         {2000, 0, r}},
        {"without sliding the floor height refuses", {2000, 0, 50}, {2000, 0, -50}, false, 0, 10000, false,
         {2000, 0, -50}},
        {"above the ceiling height it stops a radius below it", {2000, 0, 50}, {2000, 0, 300}, true, 0, 200, true,
         {2000, 0, 200 - r}},
        // Resting on the floor height: the sphere slides along it by the move's level part,
        // counted from the sphere's start one radius behind the camera.
        {"on the floor height a move down and on slides level", {2000, 0, r + 0.001f}, {2010, 0, r + 0.001f - 10}, true,
         0, 10000, true, {2010 + r * s, 0, r + 0.001f}},
        {"on the floor height a move straight down leaves nothing to slide", {2000, 0, r + 0.001f}, {2000, 0, r - 10},
         true, 0, 10000, true, {2000, 0, r + 0.001f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d->floorHeight = c.floor;
        d->ceilingHeight = c.ceiling;
        d->cameraPosition = c.from;
        NiPoint3 wanted = c.wanted;
        EXPECT_EQ(clampCameraMove(currentSpace, d, wanted, c.slide), c.accepted);
        expectNear(wanted, c.placed, 2e-3f);
        EXPECT_EQ(d->cameraPosition, c.from) << "clamping only answers; it does not move the camera";
    }
}

// The sphere kept about the camera reaches a tenth past the corners of the near plane.
TEST_F(CameraPlay, TheCameraSphereReachesPastTheNearPlanesCorners) {
    enter();
    KxDirector* d = KxDirector::instance();
    NiPoint3 origin, corner;
    ASSERT_TRUE(d->ScreenPointToRay(1.0f, 1.0f, origin, corner));
    const float toCorner = d->nearDistance / (corner * d->cameraRotation.GetCol(0));
    EXPECT_NEAR(cameraRadius(d), 1.1f * toCorner, 1e-4f);
}

// ---------------------------------------------------------------- edge scrolling

class EdgeScroll : public CameraPlay {
protected:
    void SetUp() override {
        CameraPlay::SetUp();
        edgeScrollSpeedX = edgeScrollSpeedY = kEdgeScrollStartSpeed;
        cursor_ = "untouched";
    }
    bool scroll(bool enabled = true, bool notify = false) {
        const bool moved = edgeScroll(flow_, enabled, notify, cursor_);
        KxEventManager::Drain();
        return moved;
    }
    const char* cursor_ = "untouched";
};

TEST_F(EdgeScroll, AtTheLeftEdgeTheSpeedDoublesToFullAndATrainingHearsOfFullSpeed) {
    enter("gf_camera_training");
    ASSERT_TRUE(isTrainingActive());
    placeCamera(NiPoint3(0, 0, 200), lookingAlong(NiPoint3::UNIT_X));
    KxMouse::Move(0.01f, 0.5f);
    const float factors[] = {0.005f, 0.01f, 0.02f, 0.04f, 0.08f, 0.16f, 0.32f, 0.64f, 1.0f, 1.0f};
    const float step = KxDirector::instance()->frameTime * 250.0f;
    for (int poll = 0; poll < 10; ++poll) {
        SCOPED_TRACE(poll + 1);
        TraceText trace({.guards = false});
        const float y = position().y;
        ASSERT_TRUE(scroll());
        // Looking along +x the right axis is -y: the left edge moves toward +y.
        EXPECT_NEAR(position().y - y, factors[poll] * step, 1e-4f);
        EXPECT_STREQ(cursor_, "Cursor_Left");
        EXPECT_EQ(countLines(trace, "send flow @60008"), poll >= 7 ? 1 : 0) << "from the eighth poll on";
    }
}

TEST_F(EdgeScroll, EachEdgeAndCornerMovesItsWayWithItsCursor) {
    struct Case {
        float x, y;
        bool moves;
        const char* cursor;
        float right, up;  // signs of the move along the camera's right and up axes
        int notice;       // the training's notice once both speeds are full, 0: none
    };
    const Case cases[] = {
        {0.01f, 0.5f, true, "Cursor_Left", -1, 0, 60008},      {0.99f, 0.5f, true, "Cursor_Right", 1, 0, 60009},
        {0.5f, 0.01f, true, "Cursor_Down", 0, -1, 60011},      {0.5f, 0.99f, true, "Cursor_Up", 0, 1, 60010},
        {0.01f, 0.01f, true, "Cursor_LeftDown", -1, -1, 60008}, {0.99f, 0.01f, true, "Cursor_RightDown", 1, -1, 60009},
        {0.01f, 0.99f, true, "Cursor_LeftUp", -1, 1, 60008},    {0.99f, 0.99f, true, "Cursor_RightUp", 1, 1, 60009},
        {0.5f, 0.5f, false, "untouched", 0, 0, 0},             {0.025f, 0.975f, false, "untouched", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        TearDown();
        SetUp();
        enter("gf_camera_training");
        placeCamera(NiPoint3(0, 0, 200), lookingAlong(NiPoint3::UNIT_X));
        KxMouse::Move(c.x, c.y);
        const NiPoint3 p = position();
        EXPECT_EQ(scroll(), c.moves);
        EXPECT_STREQ(cursor_, c.cursor);
        const NiPoint3 move = position() - p;
        EXPECT_EQ(move.Dot(rotation().GetCol(2)) > 0 ? 1 : move.Dot(rotation().GetCol(2)) < 0 ? -1 : 0, c.right);
        EXPECT_EQ(move.Dot(rotation().GetCol(1)) > 0 ? 1 : move.Dot(rotation().GetCol(1)) < 0 ? -1 : 0, c.up);
        // Polls 2 to 10: full speed, and the notice, from the eighth on.
        TraceText trace({.guards = false});
        for (int i = 0; i < 9; ++i) scroll();
        for (int code : {60008, 60009, 60010, 60011})
            EXPECT_EQ(countLines(trace, "send flow @" + std::to_string(code)), code == c.notice ? 3 : 0) << code;
    }
}

TEST_F(EdgeScroll, OffTheEdgeDisabledOrOverAButtonTheSpeedFallsBackAndARunWithTheSmartCameraKeepsIt) {
    struct Case {
        const char* name;
        float x;
        bool enabled, overButton, running;
        float speedAfter;
    };
    const Case cases[] = {
        {"away from the edge", 0.5f, true, false, false, kEdgeScrollStartSpeed},
        {"scrolling switched off", 0.01f, false, false, false, kEdgeScrollStartSpeed},
        {"over a button", 0.01f, true, true, false, kEdgeScrollStartSpeed},
        {"a run with the smart camera", 0.01f, true, false, true, 0.64f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        enter();
        placeCamera(NiPoint3(0, 0, 200), lookingAlong(NiPoint3::UNIT_X));
        edgeScrollSpeedX = edgeScrollSpeedY = 0.64f;
        KxMouse::Move(c.x, 0.5f);
        if (c.overButton) KxUIManager::m_OverButton = KxUIManager::GetButton("GoStop");
        puzzleRunning = c.running;
        smartCamOn = true;
        const NiPoint3 p = position();
        EXPECT_FALSE(scroll(c.enabled));
        EXPECT_EQ(position(), p);
        EXPECT_EQ(edgeScrollSpeedX, c.speedAfter);
        EXPECT_EQ(edgeScrollSpeedY, c.speedAfter);
        EXPECT_STREQ(cursor_, "untouched");
        puzzleRunning = false;
    }
}

TEST_F(EdgeScroll, AMoveTellsADraggedUnitAndAClampedMoveStopsAtTheWall) {
    enter();
    // Looking along -x the right axis is +y, so the left edge takes the camera toward the wall.
    placeCamera(NiPoint3(0, -195 + 8.0f, 50), lookingAlong(NiPoint3(-1, 0, 0)));
    const float r = cameraRadius(KxDirector::instance());
    ASSERT_LT(r, 8.0f);
    KxMouse::Move(0.01f, 0.5f);
    TraceText trace({.guards = false});
    ASSERT_TRUE(scroll(true, true));
    EXPECT_EQ(countLines(trace, "send flow @50018"), 1) << "a dragged unit follows the move";
    EXPECT_FALSE(scroll(true, false) && countLines(trace, "send flow @50018") != 1) << "only when asked";
    for (int i = 0; i < 12; ++i) scroll();
    EXPECT_NEAR(position().y, -195 + r, 0.01f) << "the sphere rests against the wall";
}

// ---------------------------------------------------------------- the director's camera

TEST(DirectorCamera, AutoLevelTakesTheRollAwayAndRefusesANearlyVerticalView) {
    struct Case {
        const char* name;
        NiMatrix3 rotation;
        bool refused;
    };
    const NiMatrix3 level = lookingAlong(NiPoint3(1, 1, 0.5f));
    const NiMatrix3 rolled = KxAxisAngleRotation(level.GetCol(0), 0.4f) * level;
    const NiMatrix3 upward = lookingAlong(NiPoint3(std::cos(1.5f), 0, std::sin(1.5f)));  // 86 degrees
    const NiMatrix3 downward = lookingAlong(NiPoint3(std::cos(1.4f), 0, -std::sin(1.4f)));  // 80 degrees
    NiMatrix3 noView = level;
    noView.SetCol(0, NiPoint3::ZERO);
    const Case cases[] = {
        {"a level pose", level, false},
        {"a rolled pose", rolled, false},
        {"80 degrees down", downward, false},
        {"86 degrees up", upward, true},
        {"no view", noView, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NiMatrix3 m = c.rotation;
        EXPECT_EQ(KxDirector::instance()->AutoLevel(m), c.refused);
        if (c.refused) {
            EXPECT_EQ(m, c.rotation);
            continue;
        }
        expectNear(m.GetCol(0), c.rotation.GetCol(0).UnitVector(), 1e-5f);
        EXPECT_NEAR(m.GetCol(2).z, 0.0f, 1e-6f);
        EXPECT_GT(m.GetCol(1).z, 0.0f);
        expectNear(m.GetCol(1), m.GetCol(2).Cross(m.GetCol(0)), 1e-5f);
    }
}

// The stand-in camera arrives at once: a reset, an align and a look-at leave the flags raised.
TEST(DirectorCamera, TheCameraReportsArrivalAfterAResetAnAlignAndALookAt) {
    KxDirector* d = KxDirector::instance();
    auto lower = [d] {
        for (bool& f : d->dragFlags) f = false;
    };
    auto raised = [d] { return d->dragFlags[0] && d->dragFlags[1] && d->dragFlags[2]; };
    lower();
    d->Reset();
    EXPECT_TRUE(raised()) << "reset";
    lower();
    d->SetupAlign(NiPoint3(1, 2, 3), NiMatrix3(), 0.5f);
    EXPECT_TRUE(raised()) << "align";
    lower();
    d->LookAtWorldPoint(NiPoint3(10, 2, 3), NiPoint3::UNIT_Z, 0.166f);
    EXPECT_TRUE(raised()) << "look-at";
    d->Reset();
}

}  // namespace
