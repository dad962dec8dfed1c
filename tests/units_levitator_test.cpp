// The levitator (w7177) through its real plug-in and the game host: whom it launches and
// with which velocity, once per crossing, its show, Go, goal and Reset; and a run of the
// real crew member over it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "CrewScene.h"
#include "LevitatorRecord.h"
#include "UnitScene.h"

namespace {

using namespace unit_test_support;
using Record = levitator::LevitatorRecord;

constexpr float kQuarter = 1.5707963f;
// What a running crew member's motion vector holds: 60 a second along its facing.
const NiPoint3 kRunning(0, -60, 0);

const char* const kLevel =
    "space Levitators\n"
    "actor W7177 lev1\nend\n"
    "actor R4490 crew1 -\n  at 0 100 2\nend\n"
    "actor R4490 crew2 -\n  at 0 -100 2\nend\n"
    "actor W7990 prop1 -\n  at 100 0 2\nend\n";

class Levitator : public UnitScene {
protected:
    Levitator() : UnitScene("w7177.so", {}) {}
    Record* lev() { return record<Record>("lev1"); }
    // A hit of a moving crew member at an offset from the levitator, facing along its own -Y
    // turned by heading.
    void hitAt(const char* who, const NiPoint3& offset, float heading = 0.0f) {
        place(who, offset, heading);
        actor(who)->motionVector = NiMatrix3(5, heading) * kRunning;
        sphereHit("lev1", who);
    }
    int launches() {
        int n = 0;
        for (const Caught& c : take()) n += c.code == kx::EV_PROPEL;
        return n;
    }
};

// ---------------------------------------------------------------- one hit, as a table
struct HitCase {
    const char* name;
    bool go, goal, body, still;
    const char* who;  // null: a sphere event without an actor
    NiPoint3 offset;  // from the levitator's origin
    float heading;
    bool launched;
    NiPoint3 velocity;  // launched: the point of the event
    bool measured;      // the record now holds the crew member and how far it is ahead
    float ahead;
};
// A crew member with no other heading faces along -Y: "ahead" is its offset along -Y.
const HitCase kHits[] = {
    {"JustPastTheCentreIsLaunchedForwardAndUp", true, false, false, false, "crew1", {0, -5, 2}, 0, true, {0, -100, 325}, true, 5},
    {"ALaunchFollowsItsOwnFacing", true, false, false, false, "crew1", {-5, 0, 2}, kQuarter, true, {-100, 0, 325}, true, 5},
    {"BehindTheCentreIsMeasuredOnly", true, false, false, false, "crew1", {0, 5, 2}, 0, false, {}, true, -5},
    {"ExactlyAtTheCentreIsMeasuredOnly", true, false, false, false, "crew1", {0, 0, 2}, 0, false, {}, true, 0},
    {"TwentyFiveAheadIsTooFar", true, false, false, false, "crew1", {0, -25, 2}, 0, false, {}, true, 25},
    {"JustUnderTwentyFiveAheadIsLaunched", true, false, false, false, "crew1", {0, -24.9f, 2}, 0, true, {0, -100, 325}, true, 24.9f},
    {"EighteenToItsSideIsTooFar", true, false, false, false, "crew1", {18, -5, 2}, 0, false, {}, true, 5},
    {"JustInsideEighteenIsLaunched", true, false, false, false, "crew1", {17.9f, -5, 2}, 0, true, {0, -100, 325}, true, 5},
    {"LevelWithItsOriginIsNotLaunched", true, false, false, false, "crew1", {0, -5, 0}, 0, false, {}, true, 5},
    // The crew member's own EV_PROPEL handling decides about one that falls.
    {"ACrewMemberWithADynamicBodyIsLaunched", true, false, true, false, "crew1", {0, -5, 2}, 0, true, {0, -100, 325}, true, 5},
    {"ACrewMemberStandingStillIsIgnored", true, false, false, true, "crew1", {0, -5, 2}, 0, false, {}, false, 0},
    {"BeforeGoIsIgnored", false, false, false, false, "crew1", {0, -5, 2}, 0, false, {}, false, 0},
    {"AfterAGoalIsIgnored", true, true, false, false, "crew1", {0, -5, 2}, 0, false, {}, false, 0},
    {"NoCrewMemberIsIgnored", true, false, false, false, "prop1", {0, -5, 2}, 0, false, {}, false, 0},
    {"NoActorIsIgnored", true, false, false, false, nullptr, {0, -5, 2}, 0, false, {}, false, 0},
};
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }
class LevitatorHit : public Levitator, public ::testing::WithParamInterface<HitCase> {};

TEST_P(LevitatorHit, LaunchesAMovingCrewMemberJustPastItsCentre) {
    const HitCase& c = GetParam();
    load(kLevel);
    if (c.go) everyone(kx::EV_GO);
    if (c.goal) everyone(kx::EV_GOAL);
    if (c.body) actor(c.who)->GetDynBody(true);
    const auto trace = newTrace();
    if (c.who) {
        place(c.who, c.offset, c.heading);
        actor(c.who)->motionVector = c.still ? NiPoint3::ZERO : NiMatrix3(5, c.heading) * kRunning;
    }
    sphereHit("lev1", c.who);

    const std::vector<Caught> caught = take();
    if (c.launched) {
        ASSERT_EQ(caught.size(), 1u);
        EXPECT_EQ(caught[0].code, kx::EV_PROPEL);
        EXPECT_EQ(caught[0].from, "lev1");
        EXPECT_FALSE(caught[0].withObject);
        EXPECT_TRUE(nearly(caught[0].point, c.velocity, 1e-3f))
            << caught[0].point.x << " " << caught[0].point.y << " " << caught[0].point.z;
        EXPECT_UNIT_TRACE(linesOf(trace->Take(), "lev1"), {std::string("send ") + c.who + " @85",
                                                           "fire LevitateState>LevitateState @39 k2", "skill on stop 0",
                                                           "skill neutral start 4"});
    } else {
        EXPECT_TRUE(caught.empty());
        EXPECT_UNIT_TRACE(linesOf(trace->Take(), "lev1"), {});
    }
    if (c.measured) {
        EXPECT_EQ(lev()->lastActor.get(), actor(c.who));
        EXPECT_NEAR(lev()->lastAlong, c.ahead, 1e-4f);
    } else {
        EXPECT_EQ(lev()->lastActor.get(), nullptr);
        EXPECT_EQ(lev()->lastAlong, 0.0f);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, LevitatorHit, ::testing::ValuesIn(kHits), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- crossings

// Walking over it: recorded once behind the centre, then ignored while behind; launched at
// the first hit past the centre, and never again on that side.
TEST_F(Levitator, EachCrossingLaunchesAtMostOnce) {
    load(kLevel);
    everyone(kx::EV_GO);
    for (float y : {30.0f, 20.0f, 10.0f, 1.0f}) hitAt("crew1", {0, y, 2});
    EXPECT_EQ(lev()->lastAlong, -30.0f);  // only the first was measured
    EXPECT_EQ(launches(), 0);
    for (float y : {-3.0f, -10.0f, -20.0f}) hitAt("crew1", {0, y, 2});
    EXPECT_EQ(launches(), 1);
    EXPECT_EQ(lev()->lastAlong, 3.0f);
    // Back across the centre and over it again: the change of side is measured, the next
    // crossing launches again.
    for (float y : {5.0f, -2.0f}) hitAt("crew1", {0, y, 2});
    EXPECT_EQ(launches(), 1);
}

// First seen past the centre but out of the launch box, it is never launched while it stays
// past, even where it would now qualify.
TEST_F(Levitator, FirstSeenPastTheCentreOutOfReachStaysUnlaunched) {
    load(kLevel);
    everyone(kx::EV_GO);
    hitAt("crew1", {0, -30, 2});
    hitAt("crew1", {0, -10, 2});
    hitAt("crew1", {20, -5, 2});
    hitAt("crew1", {0, -5, 2});
    EXPECT_EQ(launches(), 0);
    EXPECT_EQ(lev()->lastAlong, 30.0f);
}

// The first crew member after Go is measured at once; another one is always measured afresh.
TEST_F(Levitator, AnotherCrewMemberIsMeasuredAfresh) {
    load(kLevel);
    everyone(kx::EV_GO);
    hitAt("crew1", {0, -30, 2});
    hitAt("crew2", {0, -5, 2});
    EXPECT_EQ(launches(), 1);
    EXPECT_EQ(lev()->lastActor.get(), actor("crew2"));
}

// Reset disarms it and restarts "on" but keeps the last crew member; only Go forgets it.
// A goal silences it until then.
TEST_F(Levitator, ResetKeepsTheLastCrewMemberUntilTheNextGo) {
    const auto trace = newTrace();
    load(kLevel);
    everyone(kx::EV_GO);
    hitAt("crew1", {0, -5, 2});
    steps(10);
    everyone(kx::EV_RESET);
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "lev1"), {
                                                          "enter MainState",
                                                          "enter LevitateState",
                                                          "skill on start 0",
                                                          "fire LevitateState>LevitateState @43 k2",
                                                          "send crew1 @85",
                                                          "fire LevitateState>LevitateState @39 k2",
                                                          "skill on stop 0",
                                                          "skill neutral start 4",
                                                          "fire LevitateState>LevitateState @59 k2",
                                                          "skill neutral stop 4",
                                                          "skill on start 0",
                                                      });
    EXPECT_FALSE(lev()->running);
    EXPECT_FALSE(lev()->neutralShown);
    EXPECT_EQ(lev()->lastActor.get(), actor("crew1"));
    EXPECT_EQ(lev()->lastAlong, 5.0f);
    hitAt("crew1", {0, -5, 2});
    EXPECT_EQ(launches(), 1);  // the one before Reset
    everyone(kx::EV_GO);
    EXPECT_EQ(lev()->lastActor.get(), nullptr);
    everyone(kx::EV_GOAL);
    hitAt("crew1", {0, -5, 2});
    EXPECT_EQ(launches(), 0);
}

// "neutral" shows for thirty polls of 1/30 s (just over a second in 32-bit floats); a launch
// meanwhile does not restart it.
TEST_F(Levitator, NeutralShowsForJustOverASecondAfterALaunch) {
    load(kLevel);
    everyone(kx::EV_GO);
    hitAt("crew1", {0, -5, 2});
    steps(15);
    hitAt("crew2", {0, -5, 2});
    steps(14);
    EXPECT_TRUE(lev()->neutralShown);
    const auto trace = newTrace();
    steps(1);
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "lev1"),
                      {"fire LevitateState>LevitateState @0 k2", "skill neutral stop 4", "skill on start 0"});
    EXPECT_EQ(launches(), 2);
}

// ---------------------------------------------------------------- the sphere
struct SphereCase {
    const char* name;
    NiPoint3 offset;
    bool measured;
};
// The sphere (radius 40) sits on the levitator's origin; the crew-like actor's feet are a
// sphere of radius 1 around (0 0 1).
const SphereCase kSpheres[] = {
    {"InsideTheSphere", {0, 39, 2}, true},
    {"OutsideTheSphere", {0, 41.5f, 2}, false},
};
void PrintTo(const SphereCase& c, std::ostream* os) { *os << c.name; }
class LevitatorSphere : public Levitator, public ::testing::WithParamInterface<SphereCase> {};

TEST_P(LevitatorSphere, HitsComeFromTheSphereOnItsOrigin) {
    const SphereCase& c = GetParam();
    load("space Levitators\nactor W7177 lev1\nend\nactor R4491 crew1 -\n  at 0 100 2\nend\n");
    everyone(kx::EV_GO);
    place("crew1", c.offset);
    // Moving, as slowly as can be: the levitator measures only a crew member on the move.
    KxActor* crew = actor("crew1");
    ASSERT_TRUE(crew->AddSkill("creep", 0));
    steps(1);
    EXPECT_EQ(lev()->lastActor.get(), c.measured ? actor("crew1") : nullptr);
}
INSTANTIATE_TEST_SUITE_P(Table, LevitatorSphere, ::testing::ValuesIn(kSpheres), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- removal

// The crew member last measured is held by the record: once it is removed from the game the
// levitator can still tell it from a new actor, which is measured afresh (taken for the one
// that stood past the centre, it would be refused).
TEST_F(Levitator, ARemovedCrewMemberIsNeverTakenForANewOne) {
    load(kLevel);
    everyone(kx::EV_GO);
    hitAt("crew1", {0, -30, 2});  // past the centre, out of reach
    remove("crew1");
    steps(1);
    ASSERT_NE(lev()->lastActor.get(), nullptr);
    EXPECT_STREQ(lev()->lastActor->GetInstanceName(), "crew1");  // still alive, so never reused
    NiPointer<KxActor> newcomer = space()->AddActor("R4490", "crew3");
    ASSERT_NE(newcomer.get(), nullptr);
    newcomer->AddBehavior(new Catcher(caught_));
    hitAt("crew3", {0, -5, 2});
    EXPECT_EQ(launches(), 1);
}

// ---------------------------------------------------------------- with the real crew member

using crew_test_support::CrewSceneBase;
using crew_test_support::contains;
using crew_test_support::lifeLine;

class LevitatorAndCrew : public CrewSceneBase {
protected:
    LevitatorAndCrew() : CrewSceneBase({"r4411.so", "w7177.so"}) {}
};

// On Go the crew member runs along -Y onto the levitator; at the first hit past its centre
// the levitator throws it (100 forward, 325 up); the crew member is set level with the
// levitator, flips, flies over the floor, lands well beyond and runs on.
TEST_F(LevitatorAndCrew, ACrewMemberRunningOverTheLevitatorIsThrownUpAndForward) {
    load("units_levitator");
    KxActor* crew = actor("crew");
    NiPoint3 launchedFrom, highest;
    at = [&](double) {
        if (state("crew") == "FallingState") {
            if (launchedFrom == NiPoint3::ZERO) launchedFrom = crew->GetWorldTranslate();
            if (crew->GetWorldTranslate().z > highest.z) highest = crew->GetWorldTranslate();
        }
    };
    runUntil(4.5);
    EXPECT_TRACE(lines([](const std::string& l) {
                     return (lifeLine(l) && (contains(l, "levitator: ") || contains(l, "crew: "))) ||
                            contains(l, "levitator: fire");
                 }),
                 {
                     "0.00 levitator: enter MainState",
                     "0.00 levitator: enter LevitateState",
                     "0.00 levitator: skill on start 0",
                     "0.00 crew: enter MainState",
                     "0.00 crew: enter RestState",
                     "0.00 crew: skill at_rest start 0",
                     "0.10 crew: camera priority 0",
                     "0.50 levitator: fire LevitateState>LevitateState @43 k2",
                     "0.50 crew: camera action 30 type 1 for 0.00 s",
                     "0.50 crew: exit RestState",
                     "0.50 crew: skill at_rest stop 0",
                     "0.50 crew: enter RunningState",
                     "0.50 crew: skill running start 18",
                     "0.50 crew: camera action 30 type 1 for 0.00 s",
                     "2.20 levitator: send crew @85",
                     "2.20 levitator: fire LevitateState>LevitateState @39 k2",
                     "2.20 levitator: skill on stop 0",
                     "2.20 levitator: skill neutral start 4",
                     "2.20 crew: exit RunningState",
                     "2.20 crew: skill running stop 18",
                     "2.20 crew: exit MainState",
                     "2.20 crew: enter MainState",
                     "2.20 crew: enter ChoiceEntry",
                     "2.20 crew: enter MainChoice",
                     "2.20 crew: enter FallingState",
                     "2.20 crew: skill flip start 4",
                     "2.20 crew: camera action 30 type 1 for 0.00 s",
                     "2.70 crew: skill flip end 4",
                     "2.70 crew: skill falling start 0",
                     "3.20 levitator: fire LevitateState>LevitateState @0 k2",
                     "3.20 levitator: skill neutral stop 4",
                     "3.20 levitator: skill on start 0",
                     "3.83 crew: exit FallingState",
                     "3.83 crew: skill falling stop 0",
                     "3.83 crew: enter MainChoice",
                     "3.83 crew: enter LandingGoodState",
                     "3.83 crew: skill landing_good start 4",
                     "4.23 crew: skill landing_good end 4",
                     "4.23 crew: exit LandingGoodState",
                     "4.23 crew: enter MainChoice",
                     "4.23 crew: enter RunningState",
                     "4.23 crew: skill running start 18",
                     "4.23 crew: camera action 30 type 1 for 0.00 s",
                 });
    // Set level with the levitator (on its pad) before the first step of the flight; at the
    // top of the flight 325 * 325 / 800, about 132, above it.
    EXPECT_TRUE(nearly(launchedFrom, {0, 150, 2}, 1e-2f)) << launchedFrom.y << " " << launchedFrom.z;
    EXPECT_NEAR(highest.z, 2.0f + 325.0f * 325.0f / 800.0f, 1.0f);
    EXPECT_EQ(record("crew")->levitator, nullptr);
    EXPECT_LT(crew->GetWorldTranslate().y, 0.0f);  // landed and ran on well beyond
    EXPECT_NEAR(crew->GetWorldTranslate().z, 0.0f, 1e-3f);
}

}  // namespace
