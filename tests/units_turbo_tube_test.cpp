// The turbo tube (W7184) through its real plug-in and the game host: whom it launches, with
// which velocity and facing, once per passage over two timer periods, its "activated" show,
// Go, Reset and removal; and a run of the real crew member through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "CrewScene.h"
#include "TurboTubeRecord.h"
#include "UnitScene.h"
#include "stagecore/KxCollision.h"

namespace {

using namespace unit_test_support;
using Record = turbo_tube::TurboTubeRecord;

constexpr float kQuarter = 1.5707963f;
constexpr float kHalf = 3.1415927f;
// The tube's centre node in its model, above its origin.
const NiPoint3 kCentre(0, 0, 25);
const NiPoint3 kLaunch(0, -650, 100);

// Objects the tube takes besides crew members (one with a body in the level), one it does not.
const std::vector<ExtraModel> kModels = {
    {"W7124", "class unit\nnode ball - sphere 5 0 0 5\n"},
    {"W7123", "class unit\nnode ball - sphere 5 0 0 5\n"},
    {"W7184NOCENTER", "class unit\nbehaviour turbo_tube\nnode roof - at 0 0 55 box 40 40 5\nskill on 1.0 loop\n"
                      "skill activated 1.0 loop\n"},
};

const char* const kLevel =
    "space Tubes\n"
    "actor W7184 tube1\nend\n"
    "actor R4490 crew1 -\n  at 0 200 2\nend\n"
    "actor R4490 crew2 -\n  at 0 -200 2\nend\n"
    "actor W7124 ball1 -\n  at 200 0 2\nend\n"
    "actor W7123 ball2 -\n  at 200 100 2\nend\n"
    "actor W7990 prop1 -\n  at -200 0 2\nend\n";

class TurboTube : public UnitScene {
protected:
    TurboTube() : UnitScene("W7184.so", kModels) {}
    // Loaded and past the set-up choice (the first poll).
    void loadTube(const char* text = kLevel) {
        load(text);
        steps(1);
    }
    Record* tube() { return record<Record>("tube1"); }
    void timer() { send(actor("tube1"), new KxEvent(kx::EV_TIMER)); }
    // A hit of an actor at an offset from the tube's centre, turned about Z by heading.
    void hitAt(const char* who, const NiPoint3& offset, float heading = 0.0f) {
        place(who, kCentre + offset, heading);
        sphereHit("tube1", who);
    }
    int launches() {
        int n = 0;
        for (const Caught& c : take()) n += c.code == kx::EV_PROPEL;
        return n;
    }
    std::vector<std::string> hitNames(const std::vector<NiPointer<KxActor>>& hits) {
        std::vector<std::string> out;
        for (const auto& a : hits) out.push_back(a->GetInstanceName());
        return out;
    }
};

// ---------------------------------------------------------------- one hit, as a table
struct HitCase {
    const char* name;
    bool go;
    const char* who;  // null: a sphere event without an actor
    NiPoint3 offset;  // from the tube's centre
    float heading;
    bool body;        // the actor has a dynamic body
    bool propelled;   // an EV_PROPEL came, with the launch velocity
    bool velocitySet; // its body was given the launch velocity
    bool recorded;    // it is in currentHits
    bool activated;   // "activated" replaced "on"
};
// A crew member with no other heading faces along -Y: it has crossed the centre once its
// offset along -Y is 0 or more.
const HitCase kHits[] = {
    {"CrewPastTheCentreIsLaunched", true, "crew1", {0, -5, -20}, 0, false, true, false, true, true},
    {"CrewExactlyLevelWithTheCentreIsLaunched", true, "crew1", {10, 0, -20}, 0, false, true, false, true, true},
    {"CrewBeforeTheCentreIsNeitherLaunchedNorRecorded", true, "crew1", {0, 5, -20}, 0, false, false, false, false, false},
    {"CrewGoingThroughBackwardsIsLaunchedAlongTheTube", true, "crew1", {0, 5, -20}, kHalf, false, true, false, true, true},
    {"CrewWithABodyIsToldNotPushed", true, "crew1", {0, -5, -20}, 0, true, true, false, true, true},
    {"AnObjectWithABodyGetsTheVelocity", true, "ball1", {0, 5, -20}, 0, true, false, true, true, true},
    {"AnObjectWithoutABodyOnlyActivates", true, "ball2", {0, 5, -20}, 0, false, false, false, true, true},
    {"AnotherTypeIsRecordedOnly", true, "prop1", {0, -5, -20}, 0, true, false, false, true, false},
    {"BeforeGoNothingHappens", false, "crew1", {0, -5, -20}, 0, false, false, false, false, false},
    {"NoActorIsIgnored", true, nullptr, {0, -5, -20}, 0, false, false, false, false, false},
};
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }
class TurboTubeHit : public TurboTube, public ::testing::WithParamInterface<HitCase> {};

TEST_P(TurboTubeHit, LaunchesWhatPassesThroughDuringARun) {
    const HitCase& c = GetParam();
    loadTube();
    if (c.go) everyone(kx::EV_GO);
    if (c.body) actor(c.who)->GetDynBody(true);
    if (c.who) place(c.who, kCentre + c.offset, c.heading);
    const auto trace = newTrace();
    sphereHit("tube1", c.who);

    const std::vector<Caught> caught = take();
    if (c.propelled) {
        ASSERT_EQ(caught.size(), 1u);
        EXPECT_EQ(caught[0].code, kx::EV_PROPEL);
        EXPECT_EQ(caught[0].from, "tube1");
        EXPECT_FALSE(caught[0].withObject);
        EXPECT_TRUE(nearly(caught[0].point, kLaunch)) << caught[0].point.x << " " << caught[0].point.y << " " << caught[0].point.z;
    } else {
        EXPECT_TRUE(caught.empty());
    }
    if (c.body) {
        const NiPoint3 v = actor(c.who)->GetDynBody(false)->velocity;
        EXPECT_TRUE(nearly(v, c.velocitySet ? kLaunch : NiPoint3::ZERO)) << v.x << " " << v.y << " " << v.z;
    }
    EXPECT_EQ(hitNames(tube()->currentHits), c.recorded ? std::vector<std::string>{c.who} : std::vector<std::string>{});
    Lines want;
    if (c.go) want.push_back("fire NormalState>NormalState @39 k2");
    if (c.propelled) want.push_back(std::string("send ") + c.who + " @85");
    if (c.activated) want.insert(want.end(), {"skill on stop 0", "skill activated start 4"});
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "tube1"), want);
    EXPECT_EQ(tube()->activatedActivity != nullptr, c.activated);
}
INSTANTIATE_TEST_SUITE_P(Table, TurboTubeHit, ::testing::ValuesIn(kHits), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- direction and facing
struct TurnCase {
    const char* name;
    float tubeTurn;
    float crewHeading;
};
const TurnCase kTurns[] = {
    {"AlongTheWorld", 0, 0},
    {"TubeTurnedAQuarter", kQuarter, 0},
    {"TubeTurnedBackCrewAskew", -2.0f, 0.7f},
};
void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }
class TurboTubeTurn : public TurboTube, public ::testing::WithParamInterface<TurnCase> {};

// The launch follows the tube's own -Y axis; the crew member is turned to face along it,
// upright, whatever way it came in.
TEST_P(TurboTubeTurn, LaunchesAlongTheTubeAndTurnsTheCrewMemberToIt) {
    const TurnCase& c = GetParam();
    loadTube();
    place("tube1", NiPoint3::ZERO, c.tubeTurn);
    everyone(kx::EV_GO);
    const NiMatrix3 turn(5, c.tubeTurn);
    const NiPoint3 along = turn * -NiPoint3::UNIT_Y;
    // Just past the centre along its own facing.
    place("crew1", turn * kCentre + NiMatrix3(5, c.crewHeading) * NiPoint3(0, -3, -20), c.crewHeading);
    sphereHit("tube1", "crew1");

    const std::vector<Caught> caught = take();
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_TRUE(nearly(caught[0].point, along * 650.0f + NiPoint3::UNIT_Z * 100.0f));
    const NiMatrix3& r = actor("crew1")->GetWorldRotate();
    EXPECT_TRUE(nearly(r * -NiPoint3::UNIT_Y, along));
    EXPECT_TRUE(nearly(r * NiPoint3::UNIT_Z, NiPoint3::UNIT_Z));
    EXPECT_TRUE(nearly(r * NiPoint3::UNIT_X, (-along).Cross(NiPoint3::UNIT_Z)));
}
INSTANTIATE_TEST_SUITE_P(Table, TurboTubeTurn, ::testing::ValuesIn(kTurns), [](const auto& i) { return std::string(i.param.name); });

// A crew member carried by another actor is turned in its carrier's frame.
TEST_F(TurboTube, ACarriedCrewMemberIsTurnedInItsCarriersFrame) {
    loadTube();
    everyone(kx::EV_GO);
    KxActor* carrier = actor("prop1");
    place("prop1", kCentre + NiPoint3(0, -5, -30), 1.0f);
    carrier->AttachActor(actor("crew1"), nullptr, true);
    place("crew1", NiPoint3(0, 0, 10));  // local to the carrier
    sphereHit("tube1", "crew1");
    EXPECT_EQ(launches(), 1);
    EXPECT_TRUE(nearly(actor("crew1")->GetWorldRotate() * -NiPoint3::UNIT_Y, -NiPoint3::UNIT_Y));
}

// ---------------------------------------------------------------- once per passage

// Who touched the tube in this timer period or the one before is not launched again; a
// period without contact makes it launchable again. A second hit in the period of its first
// touch launches nothing either: at a high frame rate a crew member is hit on several updates
// before a timer comes.
TEST_F(TurboTube, LaunchesAgainOnlyAfterAPeriodWithoutContact) {
    loadTube();
    everyone(kx::EV_GO);
    hitAt("crew1", {0, -5, -20});
    hitAt("crew1", {0, -10, -20});
    EXPECT_EQ(launches(), 1);
    EXPECT_EQ(hitNames(tube()->currentHits), (std::vector<std::string>{"crew1", "crew1"}));
    timer();
    EXPECT_EQ(hitNames(tube()->previousHits), (std::vector<std::string>{"crew1", "crew1"}));
    EXPECT_TRUE(tube()->currentHits.empty());
    hitAt("crew1", {0, -15, -20});
    EXPECT_EQ(launches(), 0);
    timer();
    hitAt("crew1", {0, -20, -20});  // still touching in the next period
    EXPECT_EQ(launches(), 0);
    timer();
    timer();  // a period without contact
    EXPECT_TRUE(tube()->previousHits.empty());
    hitAt("crew1", {0, -5, -20});
    EXPECT_EQ(launches(), 1);
    // Another crew member is launched whatever the first did.
    hitAt("crew2", {0, -5, -20});
    EXPECT_EQ(launches(), 1);
}

// A crew member that has not yet crossed the centre is not recorded, so its first hit past
// the centre launches it even in the next period.
TEST_F(TurboTube, HitsBeforeTheCentreDoNotCountAsAPassage) {
    loadTube();
    everyone(kx::EV_GO);
    hitAt("crew1", {0, 20, -20});
    timer();
    hitAt("crew1", {0, 1, -20});
    timer();
    EXPECT_TRUE(tube()->previousHits.empty());
    hitAt("crew1", {0, -1, -20});
    EXPECT_EQ(launches(), 1);
}

// ---------------------------------------------------------------- the "activated" show

// "activated" holds until the timers have summed more than 0.75 s of frame time (23 timers at
// 1/30 s); arrivals meanwhile are launched but do not restart it.
TEST_F(TurboTube, ActivatedShowsUntilTheTimersHaveSummedItsTime) {
    loadTube();
    everyone(kx::EV_GO);
    hitAt("ball1", {0, 0, -20});
    for (int i = 0; i < 10; ++i) timer();
    hitAt("crew2", {0, -5, -20});
    EXPECT_EQ(launches(), 1);
    EXPECT_EQ(tube()->activatedTime, 10 * (1.0f / 30.0f));  // summed, not restarted
    for (int i = 0; i < 12; ++i) timer();
    ASSERT_NE(tube()->activatedActivity, nullptr);
    const auto trace = newTrace();
    timer();
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "tube1"),
                      {"fire NormalState>NormalState @56 k2", "skill activated stop 4", "skill on start 0"});
    EXPECT_EQ(tube()->activatedActivity, nullptr);
    ASSERT_NE(tube()->onActivity, nullptr);
    EXPECT_STREQ(tube()->onActivity->GetName(), "on");
}

// ---------------------------------------------------------------- Go and Reset

// Reset disarms the tube and brings "on" back without leaving NormalState; the next Go arms
// it again.
TEST_F(TurboTube, ResetDisarmsAndRestoresOnUntilTheNextGo) {
    const auto trace = newTrace();
    loadTube();
    everyone(kx::EV_GO);
    hitAt("crew1", {0, -5, -20});
    everyone(kx::EV_RESET);
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "tube1"), {
                                                           "enter MainState",
                                                           "enter SetupState",
                                                           "fire SetupState>SetupChoice @0 k0",
                                                           "exit SetupState",
                                                           "enter SetupChoice",
                                                           "fire SetupChoice>NormalState @0 k0",
                                                           "enter NormalState",
                                                           "skill on start 0",
                                                           "fire MainState>MainState @43 k2",
                                                           "fire NormalState>NormalState @39 k2",
                                                           "send crew1 @85",
                                                           "skill on stop 0",
                                                           "skill activated start 4",
                                                           "fire MainState>MainState @59 k2",
                                                           "skill activated stop 4",
                                                           "skill on start 0",
                                                       });
    EXPECT_FALSE(tube()->running);
    EXPECT_EQ(state("tube1"), "NormalState");
    timer();
    timer();
    hitAt("crew1", {0, -5, -20});
    EXPECT_EQ(launches(), 1);  // the one before Reset
    EXPECT_TRUE(tube()->currentHits.empty());
    everyone(kx::EV_GO);
    hitAt("crew1", {0, -5, -20});
    EXPECT_EQ(launches(), 1);
}

// ---------------------------------------------------------------- the sphere
struct SphereCase {
    const char* name;
    NiPoint3 offset;  // of the crew-like actor's origin from the centre; its feet sphere (radius 1) is 1 above
    bool launched;
};
const SphereCase kSpheres[] = {
    {"InsideTheSphere", {0, -20, -1}, true},
    {"OutsideTheSphere", {0, -31.5f, -1}, false},
};
void PrintTo(const SphereCase& c, std::ostream* os) { *os << c.name; }
class TurboTubeSphere : public TurboTube, public ::testing::WithParamInterface<SphereCase> {};

TEST_P(TurboTubeSphere, HitsComeFromTheSphereOnTheCentreNode) {
    const SphereCase& c = GetParam();
    loadTube("space Tubes\nactor W7184 tube1\nend\nactor R4491 crew1 -\n  at 0 200 2\nend\n");
    everyone(kx::EV_GO);
    place("crew1", kCentre + c.offset);
    steps(1);
    EXPECT_EQ(launches(), c.launched ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Table, TurboTubeSphere, ::testing::ValuesIn(kSpheres), [](const auto& i) { return std::string(i.param.name); });

// Without "DummyTubeCenter" the tube has no sphere and rests in NoObjectsState: nothing that
// comes near it is launched.
TEST_F(TurboTube, WithoutItsCentreNodeItNeverLaunches) {
    loadTube("space Tubes\nactor W7184NOCENTER tube1\nend\nactor R4491 crew1 -\n  at 0 -20 24\nend\n");
    EXPECT_EQ(state("tube1"), "NoObjectsState");
    EXPECT_EQ(tube()->tubeCenterNode, nullptr);
    everyone(kx::EV_GO);
    steps(3);
    sphereHit("tube1", "crew1");
    EXPECT_EQ(launches(), 0);
    EXPECT_TRUE(tube()->currentHits.empty());
}

// ---------------------------------------------------------------- removal

// An actor removed from the game while the tube remembers it stays held, so a new actor
// cannot pass for it and is launched on its first passage.
TEST_F(TurboTube, ARemovedActorIsNeverTakenForANewOne) {
    loadTube();
    everyone(kx::EV_GO);
    hitAt("crew1", {0, -5, -20});
    timer();
    EXPECT_EQ(launches(), 1);
    remove("crew1");
    ASSERT_EQ(tube()->previousHits.size(), 1u);
    EXPECT_STREQ(tube()->previousHits[0]->GetInstanceName(), "crew1");
    NiPointer<KxActor> newcomer = space()->AddActor("R4490", "crew3");
    ASSERT_NE(newcomer.get(), nullptr);
    newcomer->AddBehavior(new Catcher(caught_));
    hitAt("crew3", {0, -5, -20});
    EXPECT_EQ(launches(), 1);
    timer();
    timer();
    EXPECT_TRUE(tube()->previousHits.empty());
}

// The tube's own removal forgets everyone and ends in DormantState; other removals leave it
// working.
TEST_F(TurboTube, ItsOwnRemovalEndsInDormantState) {
    loadTube();
    everyone(kx::EV_GO);
    hitAt("crew1", {0, -5, -20});
    remove("prop1");
    EXPECT_EQ(state("tube1"), "NormalState");
    NiPointer<KxActor> tubeActor = actor("tube1");
    KxBehavior* b = tubeActor->GetBehavior(0);
    auto* machine = static_cast<frame::Machine<Record>*>(b->GetMachine(0));
    remove("tube1");
    EXPECT_STREQ(b->GetActiveState(machine)->getName(), "DormantState");
    Record* r = machine->lookupRecord(b);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->currentHits.empty());
    EXPECT_TRUE(r->previousHits.empty());
    EXPECT_EQ(r->onActivity, nullptr);
    EXPECT_EQ(r->activatedActivity, nullptr);
    EXPECT_EQ(tubeActor->GetNumActivities(), 0);
}

// ---------------------------------------------------------------- with the real crew member

using crew_test_support::CrewSceneBase;
using crew_test_support::contains;
using crew_test_support::lifeLine;

class TurboTubeAndCrew : public CrewSceneBase {
protected:
    TurboTubeAndCrew() : CrewSceneBase({"r4411.so", "W7184.so"}) {}
};

// On Go the crew member runs along -Y into the tube; at its centre the tube shoots it out
// along the tube's axis (650 a second, 100 up): it flies half a second with its "turbo"
// animation, low under the roof, lands 325 further on and runs on. The tube shows
// "activated" for 23 timers of frame time, and is not touched again.
TEST_F(TurboTubeAndCrew, ACrewMemberRunningThroughTheTubeIsShotOut) {
    load("units_turbo_tube");
    KxActor* crew = actor("crew");
    NiPoint3 launchedFrom, landedAt;
    float highest = 0.0f;
    at = [&](double) {
        const std::string s = state("crew");
        if (s == "FallingState") {
            if (launchedFrom == NiPoint3::ZERO) launchedFrom = crew->GetWorldTranslate();
            highest = std::max(highest, crew->GetWorldTranslate().z);
        } else if (launchedFrom != NiPoint3::ZERO && landedAt == NiPoint3::ZERO) {
            landedAt = crew->GetWorldTranslate();
        }
    };
    runUntil(5.5);
    EXPECT_TRACE(lines([](const std::string& l) { return lifeLine(l) && (contains(l, "tube: ") || contains(l, "crew: ")); }),
                 {
                     "0.00 tube: enter MainState",
                     "0.00 tube: enter SetupState",
                     "0.00 crew: enter MainState",
                     "0.00 crew: enter RestState",
                     "0.00 crew: skill at_rest start 0",
                     "0.03 tube: exit SetupState",
                     "0.03 tube: enter SetupChoice",
                     "0.03 tube: enter NormalState",
                     "0.03 tube: skill on start 0",
                     "0.10 crew: camera priority 0",
                     "0.50 crew: camera action 30 type 1 for 0.00 s",
                     "0.50 crew: exit RestState",
                     "0.50 crew: skill at_rest stop 0",
                     "0.50 crew: enter RunningState",
                     "0.50 crew: skill running start 18",
                     "0.50 crew: camera action 30 type 1 for 0.00 s",
                     "3.00 tube: send crew @85",
                     "3.00 tube: skill on stop 0",
                     "3.00 tube: skill activated start 4",
                     "3.00 crew: exit RunningState",
                     "3.00 crew: skill running stop 18",
                     "3.00 crew: exit MainState",
                     "3.00 crew: enter MainState",
                     "3.00 crew: enter ChoiceEntry",
                     "3.00 crew: enter MainChoice",
                     "3.00 crew: enter FallingState",
                     "3.00 crew: skill turbo start 0",
                     "3.00 crew: camera action 30 type 1 for 0.00 s",
                     "3.50 crew: exit FallingState",
                     "3.50 crew: skill turbo stop 0",
                     "3.50 crew: enter MainChoice",
                     "3.50 crew: enter LandingGoodState",
                     "3.50 crew: skill landing_good start 4",
                     "3.90 crew: skill landing_good end 4",
                     "3.90 crew: exit LandingGoodState",
                     "3.90 crew: enter MainChoice",
                     "3.90 crew: enter RunningState",
                     "3.90 crew: skill running start 18",
                     "3.90 crew: camera action 30 type 1 for 0.00 s",
                     "5.20 tube: skill activated stop 4",
                     "5.20 tube: skill on start 0",
                 });
    EXPECT_TRUE(nearly(launchedFrom, {0, 300, 0}, 1e-2f)) << launchedFrom.y;
    EXPECT_NEAR(highest, 100.0f * 100.0f / 800.0f, 1.0f);  // well under the roof
    EXPECT_TRUE(nearly(landedAt, {0, 300 - 325, 0}, 1.0f)) << landedAt.y;
    EXPECT_TRUE(nearly(crew->GetWorldRotate() * -NiPoint3::UNIT_Y, -NiPoint3::UNIT_Y));
    EXPECT_LT(crew->GetWorldTranslate().y, landedAt.y);  // running on
}

}  // namespace
