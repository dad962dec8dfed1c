// The motor laser (w7204) through its real plug-in and the game host: the idle beam, the
// belt that powers it up, the firing beam and its hits, the texture steps, relays, Reset,
// removal and a model without its barrel; and a run of the real crew member into its beam,
// the laser driven through the real belt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "MotorLaserRecord.h"
#include "UnitScene.h"
#include "gadgetcore/KxBeamLogic.h"
#include "stagecore/KxIcam.h"

namespace {

using namespace unit_test_support;
using Record = motor_laser::MotorLaserRecord;

constexpr float kQuarter = 1.5707963f;
constexpr float kHalf = 3.1415927f;

const std::vector<ExtraModel> kModels = {
    {"W7204NOBARREL", "class unit\nbehaviour motor_laser\nnode body - at 0 0 10 box 10 10 10\n"
                      "node BeltNode - at 10 0 10\nskill neutral 0.5\nskill on 1.0 loop\n"},
};

// A laser on the origin (its barrel at (0, -12, 15), pointing along -Y) with a target in
// front of it, a belt from a driving unit to it, and a stand-in belt that no plug-in drives.
std::string laserLevel(const char* spaceName = "MainSpace", const char* laserType = "W7204") {
    return std::string("space ") + spaceName + "\n" +
           "actor " + laserType + " laser1\nend\n"
           "actor TESTTARGET target1 -\n  at 0 -100 0\nend\n"
           "actor TESTUNIT gen1 -\n  at 100 100 0\n  attr BeltSource s BeltNode\nend\n"
           "actor CN6901 belt1\n  attr Actor1 s gen1-BeltNode\n  attr Actor2 s laser1-BeltNode\nend\n"
           "actor TESTUNIT fakebelt1 -\n  at 100 -100 0\nend\n";
}

class Laser : public UnitScene {
protected:
    Laser() : UnitScene("w7204.so", kModels, {"cn6901.so"}) {}
    void TearDown() override {
        KxBeamLogic::ClearScript();
        UnitScene::TearDown();
    }
    // Loaded, the belt attached and the set-up choice taken on the first poll.
    void setUp(const std::string& level = laserLevel()) {
        load(level);
        steps(1);
    }
    Record* laser() { return record<Record>("laser1"); }
    KxBeamGeom* drawn() { return KxBeamGeom::Of(actor("laser1")); }
    // What the driving unit writes on the belt.
    void drive(long speed) {
        actor("belt1")->SetAttribute("BeltSpeed", speed, true);
        KxEventManager::Drain();
    }
    // One poll of the laser alone, with a frame time of our own.
    void poll(float frameTime) {
        space()->frameTime = frameTime;
        send(actor("laser1"), new KxEvent(kx::EV_TICK));
    }
    void firing() {
        drive(1);
        poll(0.6f);  // past the power-up wait at once
        ASSERT_EQ(state("laser1"), "FiringState");
    }
    int hits() {
        int n = 0;
        // The laser's 20 and the beam's own 44 alike.
        for (const Caught& c : take()) n += c.code == kx::EV_LASER_HIT || c.code == kx::EV_BEAM_HIT;
        return n;
    }
};

// ---------------------------------------------------------------- the idle beam

// Before the belt runs: every poll casts the low beam from the barrel along its -Y axis onto
// the target; nothing is hit.
TEST_F(Laser, InTheMainSpaceTheIdleBeamIsCastFromTheBarrelWithTheLowTextures) {
    const auto trace = newTrace();
    setUp();
    steps(5);
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "laser1"), {
                                                           // initActor offers the belt node, with
                                                           // notification; the belt takes it
                                                           "attr BeltSink=BeltNode",
                                                           "send laser1 @25",
                                                           "enter MainState",
                                                           "enter SetupState",
                                                           "attr BeltSink=",
                                                           "fire MainState>MainState @29 k2",
                                                           "fire SetupState>SetupChoice @0 k0",
                                                           "exit SetupState",
                                                           "enter SetupChoice",
                                                           "fire SetupChoice>OffState @0 k0",
                                                           "enter OffState",
                                                           "skill neutral start 4",
                                                           "fire MainState>MainState @0 k2",
                                                           "fire MainState>MainState @0 k2",
                                                           "fire MainState>MainState @0 k2",
                                                           "fire MainState>MainState @0 k2",
                                                           "fire MainState>MainState @0 k2",
                                                       });
    ASSERT_NE(laser()->beamLogic, nullptr);
    EXPECT_EQ(laser()->beamLogic->name, "Laser");
    EXPECT_EQ(laser()->beamLogic->casts, 5);
    EXPECT_EQ(laser()->beamLogic->hitActor, actor("target1"));
    ASSERT_NE(drawn(), nullptr);
    EXPECT_TRUE(drawn()->low);
    EXPECT_TRUE(nearly(drawn()->start, {0, -12, 15}));
    EXPECT_TRUE(nearly(drawn()->end, {0, -96, 15}, 0.01f)) << drawn()->end.y;  // the post's face
    // Five polls of 1/30 s are three steps of 0.05 s.
    EXPECT_EQ(laser()->beamLogic->GetFrame(true), 3);
    EXPECT_EQ(drawn()->texture, "laserbeamlow3.tga");
    EXPECT_EQ(drawn()->endTexture.rfind("lazd0", 0), 0u) << drawn()->endTexture;  // the low end set
    EXPECT_EQ(hits(), 0);
}

// The beam follows the barrel's world rotation; the target is struck wherever it stands in
// front of the barrel.
struct AimCase {
    const char* name;
    float turn;  // of the laser, about Z
    NiPoint3 target;
    NiPoint3 start, end;  // of the beam
};
const AimCase kAims[] = {
    {"Unturned", 0, {0, -100, 0}, {0, -12, 15}, {0, -96, 15}},
    {"AQuarterTurnAimsAlongX", -kQuarter, {100, 0, 0}, {12, 0, 15}, {96, 0, 15}},
    {"AHalfTurnAimsAlongY", kHalf, {0, 100, 0}, {0, 12, 15}, {0, 96, 15}},
};
void PrintTo(const AimCase& c, std::ostream* os) { *os << c.name; }
class LaserAim : public Laser, public ::testing::WithParamInterface<AimCase> {};

TEST_P(LaserAim, TheBeamLeavesTheBarrelAlongItsMinusYAxis) {
    const AimCase& c = GetParam();
    load(laserLevel());
    place("laser1", NiPoint3::ZERO, c.turn);
    place("target1", c.target);
    steps(2);
    ASSERT_NE(drawn(), nullptr);
    EXPECT_TRUE(nearly(drawn()->start, c.start)) << drawn()->start.x << " " << drawn()->start.y;
    EXPECT_TRUE(nearly(drawn()->end, c.end, 0.01f)) << drawn()->end.x << " " << drawn()->end.y;
    EXPECT_EQ(laser()->beamLogic->hitActor, actor("target1"));
}
INSTANTIATE_TEST_SUITE_P(Table, LaserAim, ::testing::ValuesIn(kAims), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- powering up and firing

// The belt starts: "neutral" goes, a camera action is queued; after more than half a second
// of frame time (sixteen polls of 1/30 s in 32-bit floats) the laser plays "on", shows its
// full beam and hits the target on every poll from then on.
TEST_F(Laser, ARunningBeltPowersItUpAndThenItHitsWhatItPointsAtOnEveryPoll) {
    setUp();
    const auto trace = newTrace();
    drive(1);
    steps(15);
    EXPECT_EQ(state("laser1"), "PoweringState");
    steps(1);
    EXPECT_EQ(state("laser1"), "FiringState");
    EXPECT_EQ(hits(), 0);
    steps(3);
    const Lines lines = linesOf(trace->Take(), "laser1");
    const Lines idle(15, "fire MainState>MainState @0 k2");
    Lines want = {"fire OffState>PoweringState @31 k0", "exit OffState", "skill neutral stop 4", "enter PoweringState",
                  "camera action 40 type 0 for 2.00 s"};
    want.insert(want.end(), idle.begin(), idle.end());
    for (const char* l : {"fire PoweringState>FiringState @0 k0", "exit PoweringState", "enter FiringState",
                          "skill on start 0"})
        want.push_back(l);
    // The full beam itself strikes (44), then the laser tells what it struck (20).
    for (int i = 0; i < 3; ++i) {
        want.push_back("fire FiringState>FiringState @0 k2");
        want.push_back("send target1 @44");
        want.push_back("send target1 @20");
    }
    EXPECT_UNIT_TRACE(lines, want);
    const std::vector<Caught> caught = take();
    ASSERT_EQ(caught.size(), 6u);
    for (std::size_t i = 0; i < caught.size(); ++i) {
        const Caught& c = caught[i];
        EXPECT_EQ(c.code, i % 2 == 0 ? kx::EV_BEAM_HIT : kx::EV_LASER_HIT);
        EXPECT_EQ(c.from, "laser1");
        EXPECT_EQ(c.object, "post");
        EXPECT_TRUE(nearly(c.point, {0, -96, 15}, 0.01f)) << c.point.y;
    }
    EXPECT_FALSE(drawn()->low);
    EXPECT_EQ(drawn()->texture.rfind("laserbeam", 0), 0u);
    EXPECT_EQ(drawn()->texture.find("low"), std::string::npos);
    EXPECT_EQ(drawn()->endTexture.rfind("lazdh", 0), 0u);
}

// What the belt's speed does, in each state; once firing, nothing stops it but Reset.
struct SpeedCase {
    const char* name;
    bool firstFiring;
    bool withSpeed;  // false: the belt has no "BeltSpeed" at all
    long speed;
    const char* after;
};
const SpeedCase kSpeeds[] = {
    {"OneStartsIt", false, true, 1, "PoweringState"},
    {"AnyOtherThanZeroStartsIt", false, true, -3, "PoweringState"},
    {"ZeroLeavesItOff", false, true, 0, "OffState"},
    {"NoSpeedAtAllLeavesItOff", false, false, 0, "OffState"},
    {"ZeroWhileFiringDoesNotStopIt", true, true, 0, "FiringState"},
};
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }
class LaserSpeed : public Laser, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(LaserSpeed, OnlyASpeedOtherThanZeroStartsAnIdleLaser) {
    const SpeedCase& c = GetParam();
    setUp();
    if (c.firstFiring) firing();
    KxActor* belt = actor("belt1");
    if (c.withSpeed) {
        belt->SetAttribute("BeltSpeed", c.speed, false);
    } else {
        belt->RemoveAttribute("BeltSpeed");
    }
    send(actor("laser1"), new KxActorEvent(belt, kx::EV_BELT_SPEED));
    EXPECT_EQ(state("laser1"), c.after);
    steps(20);
    EXPECT_EQ(state("laser1"), std::string(c.after) == "PoweringState" ? "FiringState" : c.after);
}
INSTANTIATE_TEST_SUITE_P(Table, LaserSpeed, ::testing::ValuesIn(kSpeeds), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- texture steps

// Frame time, with what the last poll left over, turns into whole steps of 0.05 s: at most
// ten in one poll (twelve would show as frame 2 of the five textures); the rest is kept.
struct StepCase {
    const char* name;
    bool firing;
    std::vector<float> frameTimes;  // one poll each
    int frame;                      // of the set in use
    float kept;
};
const StepCase kSteps[] = {
    {"AThirtiethIsNoStepYet", false, {1.0f / 30}, 0, 1.0f / 30},
    {"PointTwelveIsTwoStepsAndPointZeroTwoKept", false, {0.12f}, 2, 0.02f},
    {"WhatIsKeptCountsAtTheNextPoll", false, {0.12f, 0.04f}, 3, 0.01f},
    {"PointSixIsCutToTenSteps", false, {0.6f}, 0, 0.0f},
    {"ASecondIsTenStepsNotTwenty", false, {1.0f, 0.05f}, 1, 0.0f},
    {"TheFiringBeamStepsItsOwnSet", true, {0.12f}, 2, 0.02f},
    {"TheFiringBeamIsCutToTenStepsToo", true, {0.6f}, 0, 0.0f},
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
class LaserSteps : public Laser, public ::testing::WithParamInterface<StepCase> {};

TEST_P(LaserSteps, TexturesAdvanceOneStepPerTwentiethOfASecond) {
    const StepCase& c = GetParam();
    setUp();
    if (c.firing) firing();
    const KxBeamLogic& beam = *laser()->beamLogic;
    const int otherFrame = beam.GetFrame(c.firing);
    for (float dt : c.frameTimes) poll(dt);
    EXPECT_EQ(beam.GetFrame(!c.firing), c.frame);
    EXPECT_EQ(beam.GetFrame(c.firing), otherFrame);  // the other set stays where it was
    EXPECT_NEAR(c.firing ? laser()->fireFlipTime : laser()->idleFlipTime, c.kept, 1e-5f);
}
INSTANTIATE_TEST_SUITE_P(Table, LaserSteps, ::testing::ValuesIn(kSteps), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- Reset

// Reset while firing: every activity ends, the beam is back to its idle look and the laser
// waits in OffState again, though the belt still runs.
TEST_F(Laser, ResetWhileFiringEndsItAndShowsTheIdleBeamAgain) {
    setUp();
    firing();
    poll(0.12f);
    const auto trace = newTrace();
    send(actor("laser1"), new KxEvent(kx::EV_RESET));
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "laser1"), {
                                                           "fire MainState>SetupEntry @59 k1",
                                                           "exit FiringState",
                                                           "skill on stop 0",
                                                           "exit MainState",
                                                           "enter MainState",
                                                           "enter SetupEntry",
                                                           "fire SetupEntry>SetupChoice @59 k0",
                                                           "enter SetupChoice",
                                                           "fire SetupChoice>OffState @59 k0",
                                                           "enter OffState",
                                                           "skill neutral start 4",
                                                       });
    EXPECT_EQ(state("laser1"), "OffState");
    EXPECT_TRUE(laser()->beamLogic->IsLow());
    EXPECT_EQ(laser()->idleFlipTime, 0.0f);
    EXPECT_EQ(laser()->onActivity, nullptr);
    EXPECT_EQ(actor("laser1")->GetNumActivities(), 1);  // "neutral"
    take();
    steps(20);
    EXPECT_EQ(state("laser1"), "OffState");
    EXPECT_EQ(hits(), 0);
    EXPECT_TRUE(drawn()->low);
}

// ---------------------------------------------------------------- relays and the belt

// The play interface's moves go on to the held belt; each, and a turned connection end or a
// loaded space, makes the beam draw itself afresh.
struct RelayCase {
    const char* name;
    int code;
    int relayed;  // 0: nothing is sent
};
const RelayCase kRelays[] = {
    {"MovedIsRelayedAsConnEndMoved", kx::EV_MOVED, kx::EV_CONN_END_MOVED},
    {"RotatedIsRelayedAsConnEndRotated", kx::EV_ROTATED, kx::EV_CONN_END_ROTATED},
    {"PlacedIsRelayedAsConnEndPlaced", kx::EV_PLACED, kx::EV_CONN_END_PLACED},
    {"AConnEndRotatedOnlyRedrawsTheBeam", kx::EV_CONN_END_ROTATED, 0},
    {"ALoadedSpaceOnlyRedrawsTheBeam", kx::EV_SPACE_LOADED, 0},
};
void PrintTo(const RelayCase& c, std::ostream* os) { *os << c.name; }
class LaserRelay : public Laser, public ::testing::WithParamInterface<RelayCase> {};

TEST_P(LaserRelay, MovesGoOnToTheBeltAndRedrawTheBeam) {
    const RelayCase& c = GetParam();
    load(laserLevel());  // the stand-in is the belt
    steps(2);
    for (bool withBelt : {true, false}) {
        SCOPED_TRACE(withBelt ? "with a belt" : "without a belt");
        KxActor* belt = actor("fakebelt1");
        send(actor("laser1"), new KxActorEvent(belt, withBelt ? kx::EV_BELT_ATTACHED : kx::EV_BELT_DETACHED));
        EXPECT_EQ(laser()->belt.get(), withBelt ? belt : nullptr);
        ASSERT_NE(laser()->beamLogic->resetWord, 0u);
        const int redraws = laser()->beamLogic->redraws;
        const auto trace = newTrace();
        send(actor("laser1"), new KxEvent(c.code));
        Lines want = {"fire MainState>MainState @" + std::to_string(c.code) + " k2"};
        if (c.relayed && withBelt) want.push_back("send fakebelt1 @" + std::to_string(c.relayed));
        EXPECT_UNIT_TRACE(linesOf(trace->Take(), "laser1"), want);
        EXPECT_EQ(laser()->beamLogic->resetWord, 0u);
        steps(1);
        EXPECT_EQ(laser()->beamLogic->redraws, redraws + 1);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, LaserRelay, ::testing::ValuesIn(kRelays), [](const auto& i) { return std::string(i.param.name); });

// The laser keeps one belt and forgets it on any detach, whoever sends it.
TEST_F(Laser, AnyBeltDetachForgetsTheBelt) {
    setUp();
    EXPECT_EQ(laser()->belt.get(), actor("belt1"));
    send(actor("laser1"), new KxActorEvent(actor("fakebelt1"), kx::EV_BELT_DETACHED));
    EXPECT_EQ(laser()->belt.get(), nullptr);
    send(actor("laser1"), new KxEvent(kx::EV_MOVED));
    EXPECT_EQ(state("laser1"), "OffState");
}

// A removed belt says so (30): the laser forgets it and relays nothing more.
TEST_F(Laser, ARemovedBeltIsForgottenAndNotToldOfMoves) {
    setUp();
    remove("belt1");
    EXPECT_EQ(laser()->belt.get(), nullptr);
    const auto trace = newTrace();
    send(actor("laser1"), new KxEvent(kx::EV_PLACED));
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "laser1"), {"fire MainState>MainState @63 k2"});
}

// ---------------------------------------------------------------- failures

// Without "Barrel" the laser draws no beam and stays in NoObjectsState, whatever its belt
// does, and goes back there at each Reset.
TEST_F(Laser, AModelWithoutItsBarrelDrawsNothingAndWaitsInNoObjectsState) {
    setUp(laserLevel("MainSpace", "W7204NOBARREL"));
    EXPECT_EQ(state("laser1"), "NoObjectsState");
    drive(1);
    steps(30);
    EXPECT_EQ(state("laser1"), "NoObjectsState");
    EXPECT_EQ(drawn(), nullptr);
    EXPECT_EQ(laser()->beamLogic->casts, 0);
    everyone(kx::EV_RESET);
    EXPECT_EQ(state("laser1"), "NoObjectsState");
    EXPECT_EQ(hits(), 0);
}

// Outside the main space the laser powers up and fires, but draws no beam and hits nothing.
TEST_F(Laser, OutsideTheMainSpaceItFiresWithoutABeam) {
    setUp(laserLevel("Elsewhere"));
    drive(1);
    steps(30);
    EXPECT_EQ(state("laser1"), "FiringState");
    EXPECT_EQ(drawn(), nullptr);
    EXPECT_EQ(laser()->beamLogic->casts, 0);
    EXPECT_EQ(hits(), 0);
}

// ---------------------------------------------------------------- removal

// Removed while firing: the laser leaves its states for DormantState and its beam goes with
// the drawn beam; nothing is sent to anyone gone.
TEST_F(Laser, ARemovedLaserGoesDormantAndDropsItsBeam) {
    setUp();
    firing();
    NiPointer<KxActor> laserActor = actor("laser1");
    KxBehavior* b = laserActor->GetBehavior(0);
    auto* machine = static_cast<frame::Machine<Record>*>(b->GetMachine(0));
    const auto trace = newTrace();
    remove("laser1");
    const Lines lines = linesOf(trace->Take(), "laser1");
    EXPECT_UNIT_TRACE(lines, {"fire MainState>DormantState @24 k0", "exit FiringState", "skill on stop 0",
                              "exit MainState", "enter DormantState",
                              // the belt, removed with it, gives the node back
                              "attr BeltSink=BeltNode"});
    const Record* r = machine->lookupRecord(b);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->beamLogic, nullptr);
    EXPECT_EQ(KxBeamGeom::Of(laserActor), nullptr);
    steps(5);
    EXPECT_EQ(hits(), 0);
}

// The struck actor is removed while the beam logic still names it (a scripted hit holds it):
// no hit may be queued for it.
TEST_F(Laser, AStruckActorThatIsRemovedGetsNoHit) {
    setUp();
    firing();
    NiPointer<KxActor> target = actor("target1");
    KxBeamLogic::ScriptHit(actor("laser1"), target, actor("target1")->GetObjectByName("plate"), {0, -98, 15});
    steps(1);
    const std::vector<Caught> caught = take();
    ASSERT_EQ(caught.size(), 2u);  // the beam's 44 and the laser's 20
    EXPECT_EQ(caught[0].object, "plate");
    EXPECT_EQ(caught[1].object, "plate");
    remove("target1");
    steps(3);
    EXPECT_EQ(laser()->beamLogic->hitActor, target);  // still named, but out of the space
    EXPECT_EQ(hits(), 0);
}

// ---------------------------------------------------------------- with the real crew member

// The real belt from a driving unit powers the laser, which fires across the floor; on Go the
// crew member runs along -Y into the beam and is zapped.
class LaserAndCrew : public UnitScene {
protected:
    LaserAndCrew() : UnitScene("w7204.so", {}, {"cn6901.so", "r4411.so"}) {}
};

TEST_F(LaserAndCrew, ACrewMemberRunningIntoTheFiringBeamIsZapped) {
    load("space MainSpace\n"
         "actor TESTENV floor -\nend\n"
         "actor W7204 laser1\n  at -100 0 0\nend\n"
         "actor TESTUNIT gen1 -\n  at -100 60 0\n  attr BeltSource s BeltNode\nend\n"
         "actor CN6901 belt1\n  attr Actor1 s gen1-BeltNode\n  attr Actor2 s laser1-BeltNode\nend\n"
         "actor R4411 crew\n  at 0 100 0\nend\n");
    place("laser1", {-100, 0, 0}, -kQuarter);  // the beam runs along +X, 15 above the floor
    steps(1);
    const auto trace = newTrace();
    actor("belt1")->SetAttribute("BeltSpeed", 1L, true);  // the driving unit starts
    KxEventManager::Drain();
    steps(20);
    ASSERT_EQ(state("laser1"), "FiringState");
    const auto sentToCrew = [&] {
        const Lines sent = linesOf(trace->Lines(), "laser1");
        return std::count(sent.begin(), sent.end(), "send crew @20");
    };
    EXPECT_EQ(sentToCrew(), 0);
    everyone(kx::EV_GO);
    KxActor* crew = actor("crew");
    int polls = 0;
    while (state("crew") != "ZappedState" && polls < 120) {
        steps(1);
        ++polls;
    }
    ASSERT_EQ(state("crew"), "ZappedState");
    EXPECT_EQ(sentToCrew(), 1);
    // Zapped where its trunk (a sphere of radius 9) meets the beam.
    EXPECT_NEAR(crew->GetWorldTranslate().y, 9.5f, 2.5f);
    const Lines crewLines = linesOf(trace->Lines(), "crew");
    EXPECT_NE(std::find(crewLines.begin(), crewLines.end(), "fire RunningState>ZappedState @20 k0"), crewLines.end());
}

}  // namespace
