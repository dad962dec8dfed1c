// The villain's exploding crate (mk0032) through its real plug-in and the game host: the
// blast's two animations, whom it reaches and in which direction, the chain of crates, and
// Stop putting the crate back where it stood.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "ExplodingCrateRecord.h"
#include "UnitScene.h"

namespace {

using namespace unit_test_support;
using Record = exploding_crate::ExplodingCrateRecord;

// A crate, the units that may be reached (catchers at offsets from it) and a crate far away.
const char* const kLevel =
    "space Crates\n"
    "actor Mk0032 crate1\n  at 100 50 0\nend\n"
    "actor R4490 near1 -\n  at 120 50 0\nend\n"
    "actor Mk0032 far1\n  at 400 50 0\nend\n";

class Crate : public UnitScene {
protected:
    Crate() : UnitScene("mk0032.so", {}) {}
    Record* crate(const char* name = "crate1") { return record<Record>(name); }
    void explode(const char* name, const char* from = "near1") {
        send(actor(name), new KxHitEvent(actor(from), NiPoint3::UNIT_Z, nullptr, kx::EV_EXPLODE));
    }
    // Updates until "exploding1" (0.5 s) and then "exploding2" (0.8 s) have played.
    void firstBlast() { steps(16); }
    void secondBlast() { steps(25); }
    bool solid(const char* name) { return actor(name)->GetObjectByName("box")->GetBVsEnabled(); }
};

// Set off, it plays "exploding1" with its volumes off, then "exploding2" while its blast
// reaches the units near it (itself included, which it ignores); when that has played it is
// moved out of the way; Stop puts it back, solid, in "neutral".
TEST_F(Crate, ItBlowsUpReachesItsNeighboursMovesAwayAndStopPutsItBack) {
    load(kLevel);
    auto trace = newTrace();
    explode("crate1");
    EXPECT_FALSE(solid("crate1"));
    firstBlast();
    EXPECT_EQ(state("crate1"), "ExplodedState");
    const std::vector<Caught> caught = take();
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_EQ(caught[0].code, kx::EV_EXPLODE);
    EXPECT_EQ(caught[0].from, "crate1");
    EXPECT_FALSE(caught[0].withObject);
    // Away from the crate, toward the unit, lifted by 30: (20, 0, 30) made a unit vector.
    EXPECT_TRUE(nearly(caught[0].point, NiPoint3(20, 0, 30).UnitVector(), 1e-5f));
    secondBlast();
    EXPECT_TRUE(nearly(actor("crate1")->GetWorldTranslate(), {0, 0, 10000}));
    everyone(kx::EV_RESET);
    EXPECT_TRUE(nearly(actor("crate1")->GetWorldTranslate(), {100, 50, 0}));
    EXPECT_TRUE(solid("crate1"));
    EXPECT_FALSE(actor("crate1")->GetAppCulled());
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "crate1"), {
        "fire NeutralState>ExplodingState @60 k0",
        "exit NeutralState",
        "skill neutral stop 4",
        "enter ExplodingState",
        "skill exploding1 start 4",
        "skill exploding1 end 4",
        "fire ExplodingState>ExplodedState @19 k0",
        "exit ExplodingState",
        "enter ExplodedState",
        "skill exploding2 start 4",
        "send crate1 @60",
        "send near1 @60",
        "skill exploding2 end 4",
        "fire ExplodedState>ExplodedState @19 k2",
        "fire MainState>MainEntry @59 k1",
        "exit ExplodedState",
        "exit MainState",
        "enter MainState",
        "enter MainEntry",
        "fire MainEntry>NeutralState @59 k0",
        "enter NeutralState",
        "skill neutral start 4",
    });
    EXPECT_EQ(state("far1"), "NeutralState");
}

// ---------------------------------------------------------------- reach, as a table
struct ReachCase {
    const char* name;
    NiPoint3 offset;  // of the unit from the crate
    bool reached;
};
const ReachCase kReach[] = {
    {"ExactlyAtTheLimitIsNotReached", {40, 40, 0}, false},  // 1600 + 1600 = 3200
    {"JustInsideIsReached", {40, 39.9f, 0}, true},
    {"AboveIsReached", {0, 0, 50}, true},
    {"FarAwayIsNot", {0, 200, 0}, false},
    {"AtTheCrateItselfGoesStraightUp", {0, 0, 0}, true},
    // Thirty below the crate: the blast's lift cancels the difference, a zero direction.
    {"BesideItPointsAwayFromTheCrate", {-20, 10, 0}, true},
    {"ThirtyBelowGetsNoDirection", {0, 0, -30}, true},
};
void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }
class CrateReach : public Crate, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(CrateReach, TheBlastReachesUnitsCloserThanItsLimit) {
    const ReachCase& c = GetParam();
    load("space Reach\nactor Mk0032 crate1\n  at 100 50 0\nend\nactor R4490 near1 -\nend\n");
    place("near1", NiPoint3(100, 50, 0) + c.offset);
    explode("crate1");
    firstBlast();
    const std::vector<Caught> caught = take();
    ASSERT_EQ(caught.size(), c.reached ? 1u : 0u);
    if (!c.reached) return;
    NiPoint3 want = c.offset + NiPoint3::UNIT_Z * 30.0f;
    want = want.Length() > 1e-6f ? want.UnitVector() : NiPoint3::ZERO;
    EXPECT_TRUE(nearly(caught[0].point, want, 1e-5f)) << caught[0].point.x << " " << caught[0].point.y << " " << caught[0].point.z;
}
INSTANTIATE_TEST_SUITE_P(Table, CrateReach, ::testing::ValuesIn(kReach), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- the chain

// Two crates within reach: the second goes off when the first one's "exploding1" ends; its
// own blast comes back to the first, which ignores it, as both ignore a second 60.
TEST_F(Crate, CratesWithinReachGoOffInAChainAndIgnoreFurtherBlasts) {
    load("space Chain\nactor Mk0032 crate1\nend\nactor Mk0032 crate2\n  at 30 0 0\nend\nactor Mk0032 crate3\n  at 80 0 0\nend\n");
    auto trace = newTrace();
    explode("crate1", "crate3");
    explode("crate1", "crate3");  // exploding: ignored
    EXPECT_EQ(state("crate2"), "NeutralState");
    firstBlast();
    EXPECT_EQ(state("crate1"), "ExplodedState");
    EXPECT_EQ(state("crate2"), "ExplodingState");
    EXPECT_EQ(state("crate3"), "NeutralState");
    firstBlast();
    EXPECT_EQ(state("crate2"), "ExplodedState");
    EXPECT_EQ(state("crate3"), "ExplodingState");  // beyond crate1's reach, within crate2's
    const Lines all = trace->Take();
    int firstFires = 0;
    for (const std::string& l : linesOf(all, "crate1")) firstFires += l.rfind("fire ", 0) == 0 && l.find("@60") != std::string::npos;
    EXPECT_EQ(firstFires, 1);
}

// ---------------------------------------------------------------- Stop

// Stop before the crate was moved away leaves it where it stands (solid again); a further
// activity ending after the move never makes it forget where it came from.
struct StopCase {
    const char* name;
    int polls;             // after the 60
    int furtherEndings;    // extra 19 delivered in ExplodedState
    const char* stateBefore;
};
const StopCase kStops[] = {
    {"WhileTheFirstBlastPlays", 5, 0, "ExplodingState"},
    {"WhileTheSecondBlastPlays", 16 + 5, 0, "ExplodedState"},
    {"AfterItWasMovedAway", 16 + 25, 0, "ExplodedState"},
    {"AfterFurtherActivitiesEnded", 16 + 25, 2, "ExplodedState"},
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
class CrateStop : public Crate, public ::testing::WithParamInterface<StopCase> {};

TEST_P(CrateStop, StopPutsTheCrateBackWhereItStood) {
    const StopCase& c = GetParam();
    load(kLevel);
    explode("crate1");
    steps(c.polls);
    for (int i = 0; i < c.furtherEndings; ++i) send(actor("crate1"), new KxActivityEvent(nullptr));
    EXPECT_EQ(state("crate1"), c.stateBefore);
    everyone(kx::EV_RESET);
    EXPECT_EQ(state("crate1"), "NeutralState");
    EXPECT_TRUE(nearly(actor("crate1")->GetWorldTranslate(), {100, 50, 0}))
        << actor("crate1")->GetWorldTranslate().z;
    EXPECT_TRUE(solid("crate1"));
    EXPECT_FALSE(crate()->movedAway);
    // And the next run's blast goes off the same way.
    explode("crate1");
    firstBlast();
    secondBlast();
    everyone(kx::EV_RESET);
    EXPECT_TRUE(nearly(actor("crate1")->GetWorldTranslate(), {100, 50, 0}));
}
INSTANTIATE_TEST_SUITE_P(Table, CrateStop, ::testing::ValuesIn(kStops), [](const auto& i) { return std::string(i.param.name); });

// A neighbour that has left the space is not reached, and nothing is sent to it.
TEST_F(Crate, ARemovedNeighbourIsNotReached) {
    load(kLevel);
    explode("crate1");
    remove("near1");
    firstBlast();
    EXPECT_TRUE(take().empty());
}

}  // namespace
