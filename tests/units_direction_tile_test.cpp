// The direction tile (w7179) through its real plug-in and the game host: whom it turns, with
// which offset, its "on"/"neutral" show, Go, goal and Reset; and a run of the real crew
// member over it.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "CrewScene.h"
#include "TiltTileRecord.h"
#include "UnitScene.h"

namespace {

using namespace unit_test_support;
using crew_test_support::operator+;
using Record = tilt_tile::TiltTileRecord;

constexpr float kQuarter = 1.5707963f;

// A tile on the origin, turned by the case (level text), and crew-like actors beside it.
std::string tileLevel(float tileTurn = kQuarter) {
    return "space Tiles\n"
           "actor W7179 tile1\n  rotate 0 0 1 " + std::to_string(tileTurn) + "\nend\n"
           "actor R4490 crew1 -\n  at 0 100 2\nend\n"
           "actor R4490 crew2 -\n  at 0 -100 2\nend\n"
           "actor W7990 prop1 -\n  at 100 0 2\nend\n";
}

class Tile : public UnitScene {
protected:
    Tile() : UnitScene("w7179.so", {{"W7179NODUMMY", "class unit\nbehaviour tilt_tile_dir\nnode tile - at 0 0 1 box 20 20 1\n"
                                                     "skill on 1.0 loop\nskill neutral 1.0 loop\n"}}) {}
    Record* tile() { return record<Record>("tile1"); }
    // A hit of the crew member at an offset from the tile's origin, facing along its own -Y
    // turned by heading.
    void hitAt(const char* who, const NiPoint3& offset, float heading = 0.0f) {
        place(who, offset, heading);
        sphereHit("tile1", who);
    }
};

// ---------------------------------------------------------------- one hit, as a table
enum class Outcome { Ignored, Shown, Turned };
struct HitCase {
    const char* name;
    float tileTurn;  // the tile's +Y axis is its direction's back
    bool go, goal, body;
    const char* who;  // null: a sphere event without an actor
    NiPoint3 offset;  // from the tile's origin
    float heading;
    Outcome outcome;
    NiPoint3 setBack;   // Turned: the offset sent
    bool measured;      // the record now holds the crew member and its offset along its run
    float along;
};
// Unless a case says otherwise the tile points along -X (its +Y axis is the world's +X) and
// the crew member runs along -Y, so that it is turned a quarter to its right.
const HitCase kHits[] = {
    {"PastTheCentreIsTurnedAndSetBackLevelWithIt", kQuarter, true, false, false, "crew1", {0, -1, 2}, 0, Outcome::Turned, {0, -1, 0}, true, -1},
    {"OnTheNearSideIsMeasuredAndRefused", kQuarter, true, false, false, "crew1", {0, 3, 2}, 0, Outcome::Ignored, {}, true, 3},
    {"ExactlyLevelWithTheCentreIsRefused", kQuarter, true, false, false, "crew1", {0, 0, 2}, 0, Outcome::Ignored, {}, true, 0},
    {"AgainstTheTilesDirectionTurnsAboutOnTheSpot", kQuarter, true, false, false, "crew1", {1, 0, 2}, -kQuarter, Outcome::Turned, {0, 0, 0}, true, -1},
    {"AlongTheTilesDirectionIsOnlyShown", kQuarter, true, false, false, "crew1", {-1, 0, 2}, kQuarter, Outcome::Shown, {}, true, -1},
    {"AlmostAlongTheTileIsStillShownOnly", kQuarter, true, false, false, "crew1", {-1, 0, 2}, kQuarter - 0.3f, Outcome::Shown, {}, true, -0.9553365f},
    {"FifteenToItsSideIsIgnored", kQuarter, true, false, false, "crew1", {15, -1, 2}, 0, Outcome::Ignored, {}, false, 0},
    {"JustInsideFifteenIsTurned", kQuarter, true, false, false, "crew1", {14.9f, -1, 2}, 0, Outcome::Turned, {0, -1, 0}, true, -1},
    // Sideways is measured along the crew member's own X axis: running along -X it is the
    // world's Y.
    {"SidewaysAlongItsOwnXIsIgnored", 0, true, false, false, "crew1", {-1, 16, 2}, kQuarter, Outcome::Ignored, {}, false, 0},
    {"FarAlongItsRunButCloseSidewaysIsTurned", 0, true, false, false, "crew1", {-10, 1, 2}, kQuarter, Outcome::Turned, {-10, 0, 0}, true, -10},
    {"ADiagonalRunIsSetBackAlongItsOwnPath", kQuarter, true, false, false, "crew1", {-0.7071068f, -2.1213203f, 2}, kQuarter * 0.5f, Outcome::Turned, {-1.4142135f, -1.4142135f, 0}, true, -2},
    {"LevelWithTheTilesOriginIsIgnored", kQuarter, true, false, false, "crew1", {0, -1, 0}, 0, Outcome::Ignored, {}, false, 0},
    {"BelowTheTileIsIgnored", kQuarter, true, false, false, "crew1", {0, -1, -5}, 0, Outcome::Ignored, {}, false, 0},
    {"BeforeGoIsIgnored", kQuarter, false, false, false, "crew1", {0, -1, 2}, 0, Outcome::Ignored, {}, false, 0},
    {"AfterAGoalIsIgnored", kQuarter, true, true, false, "crew1", {0, -1, 2}, 0, Outcome::Ignored, {}, false, 0},
    {"WithADynamicBodyIsIgnored", kQuarter, true, false, true, "crew1", {0, -1, 2}, 0, Outcome::Ignored, {}, false, 0},
    {"NoCrewMemberIsIgnored", kQuarter, true, false, false, "prop1", {0, -1, 2}, 0, Outcome::Ignored, {}, false, 0},
    {"NoActorIsIgnored", kQuarter, true, false, false, nullptr, {0, -1, 2}, 0, Outcome::Ignored, {}, false, 0},
};

void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }
class TileHit : public Tile, public ::testing::WithParamInterface<HitCase> {};

TEST_P(TileHit, TurnsACrewMemberOnFootThatHasPassedTheCentreCloseToIt) {
    const HitCase& c = GetParam();
    load(tileLevel(c.tileTurn));
    if (c.go) everyone(kx::EV_GO);
    if (c.goal) everyone(kx::EV_GOAL);
    if (c.body) actor(c.who)->GetDynBody(true);
    const Record before = *tile();
    const auto trace = newTrace();
    if (c.who) place(c.who, c.offset, c.heading);
    sphereHit("tile1", c.who);

    const std::vector<Caught> caught = take();
    const Lines skills = linesOf(trace->Take(), "tile1");
    if (c.outcome == Outcome::Turned) {
        ASSERT_EQ(caught.size(), 1u);
        EXPECT_EQ(caught[0].code, kx::EV_TURN);
        EXPECT_EQ(caught[0].from, "tile1");
        EXPECT_FALSE(caught[0].withObject);
        EXPECT_TRUE(nearly(caught[0].point, c.setBack, 1e-4f))
            << caught[0].point.x << " " << caught[0].point.y << " " << caught[0].point.z;
    } else {
        EXPECT_TRUE(caught.empty());
    }
    Lines shown;
    if (c.outcome == Outcome::Turned) shown.push_back(std::string("send ") + c.who + " @62");
    if (c.outcome != Outcome::Ignored) shown = shown + Lines{"fire TurnState>TurnState @39 k2", "skill on stop 0", "skill neutral start 4"};
    EXPECT_UNIT_TRACE(skills, shown);
    const Record& after = *tile();
    if (c.measured) {
        EXPECT_EQ(after.lastActor.get(), actor(c.who));
        EXPECT_NEAR(after.lastAlong, c.along, 1e-4f);
        EXPECT_TRUE(nearly(after.lastPos, actor(c.who)->GetWorldTranslate()));
    } else {
        EXPECT_EQ(after.lastActor.get(), before.lastActor.get());
        EXPECT_EQ(after.lastAlong, before.lastAlong);
        EXPECT_EQ(after.lastPos, before.lastPos);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, TileHit, ::testing::ValuesIn(kHits), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- a pass over several hits

// A typical life: "on" from the start; Go; a crew member measured on the near side, then
// turned once it has passed the centre; "neutral" for just over a second; Reset.
TEST_F(Tile, LifeShowsNeutralForJustOverASecondAfterEachTurn) {
    const auto trace = newTrace();
    load(tileLevel());
    everyone(kx::EV_GO);
    hitAt("crew1", {0, 5, 2});
    hitAt("crew1", {0, 3, 2});
    hitAt("crew1", {0, -1.5f, 2});
    steps(29);
    const Lines shown = linesOf(trace->Take(), "tile1");
    steps(1);  // thirty polls of 1/30 s sum to just over 1.0 in 32-bit floats
    everyone(kx::EV_RESET);
    EXPECT_UNIT_TRACE(shown, {
                                 "enter MainState",
                                 "enter TurnState",
                                 "skill on start 0",
                                 "fire TurnState>TurnState @43 k2",
                                 "send crew1 @62",
                                 "fire TurnState>TurnState @39 k2",
                                 "skill on stop 0",
                                 "skill neutral start 4",
                             });
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "tile1"), {
                                                           "fire TurnState>TurnState @0 k2",
                                                           "skill neutral stop 4",
                                                           "skill on start 0",
                                                           "fire TurnState>TurnState @59 k2",
                                                           "skill on stop 0",
                                                           "skill on start 0",
                                                       });
    const std::vector<Caught> caught = take();
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_TRUE(nearly(caught[0].point, {0, -1.5f, 0}));
    EXPECT_EQ(state("tile1"), "TurnState");
}

// The near side is measured once; later hits on the near side change nothing, the first
// one past the centre turns.
TEST_F(Tile, NearSideHitsAreRefusedUntilTheCrewMemberHasPassedTheCentre) {
    load(tileLevel());
    everyone(kx::EV_GO);
    hitAt("crew1", {0, 6, 2});
    const NiPoint3 firstPos = tile()->lastPos;
    hitAt("crew1", {0, 4, 2});
    hitAt("crew1", {0, 2, 2});
    EXPECT_EQ(tile()->lastAlong, 6.0f);
    EXPECT_EQ(tile()->lastPos, firstPos);
    EXPECT_TRUE(take().empty());
    hitAt("crew1", {0, -0.5f, 2});
    const std::vector<Caught> caught = take();
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_TRUE(nearly(caught[0].point, {0, -0.5f, 0}));
}

// Found again within the square root of 2 of where it was last measured, a crew member is
// judged by its direction alone: on the near side it is brought forward level with the
// centre; once it runs along the tile it is left alone.
TEST_F(Tile, ACrewMemberStandingStillIsJudgedByItsDirectionAlone) {
    load(tileLevel());
    everyone(kx::EV_GO);
    hitAt("crew1", {0, 3, 2});
    hitAt("crew1", {0.5f, 3.5f, 2});  // 0.5 sideways, 0.5 back: squared distance 0.5
    std::vector<Caught> caught = take();
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_TRUE(nearly(caught[0].point, {0, 3.5f, 0}));
    hitAt("crew1", {0.5f, 3.5f, 2}, kQuarter);  // turned: now along the tile
    EXPECT_TRUE(take().empty());
}

// Two crew members crossing in turn are each measured afresh; a second pass while "neutral"
// shows is turned too, but the show is not restarted.
TEST_F(Tile, EveryCrewMemberIsMeasuredAfreshAndASecondPassKeepsTheShowsClock) {
    load(tileLevel());
    everyone(kx::EV_GO);
    hitAt("crew1", {0, 3, 2});
    hitAt("crew2", {0, 3, 2});
    EXPECT_EQ(tile()->lastActor.get(), actor("crew2"));
    hitAt("crew1", {0, -1, 2});  // crew1 again: a different actor from the last one
    steps(15);
    const auto trace = newTrace();
    hitAt("crew2", {0, -2, 2});
    steps(14);
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "tile1"), {"send crew2 @62", "fire TurnState>TurnState @39 k2"});
    steps(1);  // thirty polls after the first turn
    const std::vector<Caught> caught = take();
    ASSERT_EQ(caught.size(), 2u);
    EXPECT_TRUE(nearly(caught[1].point, {0, -2, 0}));
    EXPECT_FALSE(tile()->neutralShown);
}

// A goal silences the tile for the rest of the run, even through a later Go; Reset arms it
// for the next Go and forgets the last crew member.
TEST_F(Tile, AGoalSilencesItUntilResetAndResetForgetsTheLastCrewMember) {
    load(tileLevel());
    everyone(kx::EV_GO);
    hitAt("crew1", {0, 3, 2});
    everyone(kx::EV_GOAL);
    everyone(kx::EV_GO);
    hitAt("crew1", {0, -1, 2});
    EXPECT_TRUE(take().empty());
    everyone(kx::EV_RESET);
    EXPECT_FALSE(tile()->running);
    EXPECT_FALSE(tile()->solved);
    EXPECT_EQ(tile()->lastActor.get(), nullptr);
    hitAt("crew1", {0, -1, 2});
    EXPECT_TRUE(take().empty());
    everyone(kx::EV_GO);
    hitAt("crew1", {0, -1, 2});
    EXPECT_EQ(take().size(), 1u);
}

// ---------------------------------------------------------------- the sphere

struct SphereCase {
    const char* name;
    const char* model;
    NiPoint3 offset;
    bool turned;
};
// The crew-like actor's feet are a sphere of radius 1 around (0 0 1): the tile's sphere
// (radius 20 around "DummyNode", 1 above the origin) reaches them closer than 21.
const SphereCase kSpheres[] = {
    {"InsideTheSphereOnDummyNode", "W7179", {0, -19, 2}, true},
    {"OutsideTheSphere", "W7179", {0, -21.5f, 2}, false},
    {"AModelWithoutDummyNodeHasNoSphere", "W7179NODUMMY", {0, -1, 2}, false},
};
void PrintTo(const SphereCase& c, std::ostream* os) { *os << c.name; }
class TileSphere : public Tile, public ::testing::WithParamInterface<SphereCase> {};

TEST_P(TileSphere, HitsComeFromTheSphereAroundDummyNode) {
    const SphereCase& c = GetParam();
    load(std::string("space Tiles\nactor ") + c.model + " tile1\n  rotate 0 0 1 1.5707963\nend\n" +
         "actor R4491 crew1 -\n  at 0 100 2\nend\n");
    everyone(kx::EV_GO);
    place("crew1", c.offset);
    steps(1);
    const std::vector<Caught> caught = take();
    EXPECT_EQ(caught.size(), c.turned ? 1u : 0u);
}
INSTANTIATE_TEST_SUITE_P(Table, TileSphere, ::testing::ValuesIn(kSpheres), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- removal

// The crew member last measured is held by the record: once it is removed from the game the
// tile can still tell it from a new actor (with a bare pointer its address could be taken by
// the next actor made, which the tile would then take for a crew member standing still).
TEST_F(Tile, ARemovedCrewMemberIsNeverTakenForANewOne) {
    load(tileLevel());
    everyone(kx::EV_GO);
    hitAt("crew1", {0, 3, 2});
    const NiPoint3 where = actor("crew1")->GetWorldTranslate();
    remove("crew1");
    steps(1);
    ASSERT_NE(tile()->lastActor.get(), nullptr);
    EXPECT_STREQ(tile()->lastActor->GetInstanceName(), "crew1");  // still alive, so never reused
    NiPointer<KxActor> newcomer = space()->AddActor("R4490", "crew3");
    ASSERT_NE(newcomer.get(), nullptr);
    newcomer->AddBehavior(new Catcher(caught_));
    place("crew3", where);
    sphereHit("tile1", "crew3");  // on the near side, where crew1 stood: measured, not turned
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(tile()->lastActor.get(), newcomer.get());
}

// ---------------------------------------------------------------- with the real crew member

using crew_test_support::CrewSceneBase;
using crew_test_support::lifeLine;

class TileAndCrew : public CrewSceneBase {
protected:
    TileAndCrew() : CrewSceneBase({"r4411.so", "w7179.so"}) {}
};

// On Go the crew member runs along -Y onto the tile (a quarter turned: it points along -X);
// once it has passed the centre the tile sends its turn, the crew member is set back level
// with the centre, takes the tile's rotation and runs on along -X; the tile shows "neutral"
// for a second. It leaves the tile and is not turned again.
TEST_F(TileAndCrew, ACrewMemberRunningOntoTheTileIsTurnedAtItsCentre) {
    load("units_tile");
    KxActor* crew = actor("crew");
    KxActor* tile = actor("tile");
    NiPoint3 turnedAt;
    at = [&](double) {
        if (turnedAt == NiPoint3::ZERO && !record("crew")->turnSenders.empty()) turnedAt = crew->GetWorldTranslate();
    };
    runUntil(3.5);
    EXPECT_TRACE(lines([](const std::string& l) {
                     return crew_test_support::contains(l, "tile: ") || crew_test_support::contains(l, "@62");
                 }),
                 {
                     "0.00 tile: enter MainState",
                     "0.00 tile: enter TurnState",
                     "0.00 tile: skill on start 0",
                     "0.50 tile: fire TurnState>TurnState @43 k2",
                     "2.20 tile: send crew @62",
                     "2.20 tile: fire TurnState>TurnState @39 k2",
                     "2.20 tile: skill on stop 0",
                     "2.20 tile: skill neutral start 4",
                     "2.20 crew: fire RunningState>RunningState @62 k2",
                     // running along the tile now: accepted, nothing sent
                     "2.23 tile: fire TurnState>TurnState @39 k2",
                     "2.27 tile: fire TurnState>TurnState @39 k2",
                     "2.30 tile: fire TurnState>TurnState @39 k2",
                     "2.33 tile: fire TurnState>TurnState @39 k2",
                     "2.37 tile: fire TurnState>TurnState @39 k2",
                     "2.40 tile: fire TurnState>TurnState @39 k2",
                     "2.43 tile: fire TurnState>TurnState @39 k2",
                     "2.47 tile: fire TurnState>TurnState @39 k2",
                     "2.50 tile: fire TurnState>TurnState @39 k2",
                     "2.53 tile: fire TurnState>TurnState @39 k2",
                     "3.20 tile: fire TurnState>TurnState @0 k2",
                     "3.20 tile: skill neutral stop 4",
                     "3.20 tile: skill on start 0",
                 });
    // The crew member never left its run for anything else.
    EXPECT_TRACE(lines([](const std::string& l) { return lifeLine(l) && crew_test_support::contains(l, "crew: "); }), {
                     "0.00 crew: enter MainState",
                     "0.00 crew: enter RestState",
                     "0.00 crew: skill at_rest start 0",
                     "0.10 crew: camera priority 0",
                     "0.50 crew: camera action 30 type 1 for 0.00 s",
                     "0.50 crew: exit RestState",
                     "0.50 crew: skill at_rest stop 0",
                     "0.50 crew: enter RunningState",
                     "0.50 crew: skill running start 18",
                     "0.50 crew: camera action 30 type 1 for 0.00 s",
                 });
    // Turned on the tile's top, level with its centre; it faces along the tile and has run
    // on along -X at 60 a second, down off the tile onto the floor.
    EXPECT_TRUE(nearly(turnedAt, {0, 0, 2}, 1e-3f)) << turnedAt.x << " " << turnedAt.y << " " << turnedAt.z;
    const NiPoint3 facing = crew->GetWorldRotate() * -NiPoint3::UNIT_Y;
    EXPECT_TRUE(nearly(facing, tile->GetWorldRotate() * -NiPoint3::UNIT_Y, 1e-5f));
    EXPECT_TRUE(nearly(facing, -NiPoint3::UNIT_X, 1e-5f));
    EXPECT_TRUE(nearly(crew->GetWorldTranslate(), {-78, 0, 0}, 1e-2f));
    EXPECT_EQ(record("crew")->turnSenders, crew::ActorList{tile});
}

}  // namespace
