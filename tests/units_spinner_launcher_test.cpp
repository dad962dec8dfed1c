// The spinner launcher (w7022) through its real plug-in and the game host: its set-up choice
// from its nodes, the seat and who may take it, the laser hits it takes for its fuse, its run
// from the fuse to the launch and the rest, Reset, a removed rider and shutdown; and a run of
// the real crew member, seated, activated by the fuse and launched.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "CrewScene.h"
#include "LauncherRecord.h"
#include "UnitScene.h"
#include "gadgetcore/KxCompoundLogic.h"

namespace {

using namespace unit_test_support;
using Record = spinner_launcher::SpinnerLauncherRecord;

constexpr const char* kSeatTypes = "R4403,R4404,R4405,R4406,R4407,R4408,R4411,R4412,R4413,R4414,R4415,R4416,R4420";
constexpr float kHalfPi = 1.5707964f;

const std::vector<ExtraModel> kModels = {
    {"W7022NOLASER", "class unit\nbehaviour spinner_launcher\nnode place_tilt_here - at 0 0 18\nskill done 0.5\n"},
    {"W7022NOSEAT", "class unit\nbehaviour spinner_launcher\nnode LaserCollObj - at 0 14 6 box 3 3 3\n"},
    // Saved while its fuse had been lit.
    {"W7022SPENT", "class unit\nbehaviour spinner_launcher\nnode place_tilt_here - at 0 0 18\n"
                   "node WasLaserCollObj - at 0 14 6 box 3 3 3\nskill neutral 0.5\n"},
    // A second collision object whose name differs only in case.
    {"W7022LOWER", "class unit\nbehaviour spinner_launcher\nnode place_tilt_here - at 0 0 18\n"
                   "node LaserCollObj - at 0 14 6 box 3 3 3\nnode body - at 0 0 8 box 12 12 8\n"
                   "node lasercollobj body at 0 -14 0 box 3 3 3\n"},
};

// A launcher with crew-like actors beside it (R4490 is a crew type, W7990 is not).
std::string level(const char* launcherType = "W7022") {
    return std::string("space Launchers\n") + "actor " + launcherType + " launcher1\nend\n" +
           "actor R4490 crew1 -\n  at 0 100 0\nend\n"
           "actor R4490 crew2 -\n  at 0 -100 0\nend\n"
           "actor W7990 prop1 -\n  at 100 0 0\nend\n";
}

class Launchers : public UnitScene {
protected:
    Launchers() : UnitScene("w7022.so", kModels) {}
    void loadLauncher(const char* type = "W7022") {
        load(level(type));
        launcher_ = actor("launcher1");
    }
    Record* rec() { return record<Record>("launcher1"); }
    std::string launcherState() { return state("launcher1"); }
    void toLauncher(KxEvent* e) { send(launcher_, e); }
    void poll() { toLauncher(new KxEvent(kx::EV_TICK)); }
    std::string seatTypes() {
        std::string list = "(none)";
        launcher_->GetAttribute(KxCompoundLogic::COMPOUND_NAME, list);
        return list;
    }
    // What the unit drag does when it drops an actor on the seat, or takes it off.
    void putOn(const char* who) {
        testing_support::PutOnSeat(launcher_, actor(who), static_cast<NiNode*>(launcher_->GetObjectByName("place_tilt_here")));
    }
    void takeOff(const char* who) { toLauncher(new KxActorEvent(actor(who), kx::EV_COMPOUND_DETACH)); }
    // A beam on one of the launcher's objects (null: none).
    void laser(const char* object, int code = kx::EV_LASER_HIT) {
        toLauncher(new KxHitEvent(actor("prop1"), NiPoint3::ZERO, object ? launcher_->GetObjectByName(object) : nullptr, code));
    }
    void finish(KxSkill* s) { toLauncher(new KxActivityEvent(s)); }
    // The sends of the launcher, as "receiver @code".
    std::vector<std::string> sends(const Lines& lines) {
        std::vector<std::string> out;
        for (const std::string& l : linesOf(lines, "launcher1"))
            if (l.rfind("send ", 0) == 0 && l.find(" @25") == std::string::npos) out.push_back(l.substr(5));
        return out;
    }
    void TearDown() override {
        launcher_ = nullptr;
        UnitScene::TearDown();
    }

    NiPointer<KxActor> launcher_;
};

}  // namespace

template <class Case>
    requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}
#define CASE_NAMES [](const auto& i) { return std::string(i.param.name); }

// ================================================================ set-up

TEST_F(Launchers, HidesItsCollisionObjectOffersItsSeatAndWaitsInNeutral) {
    const auto trace = newTrace();
    loadLauncher();
    poll();
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "launcher1"), {
                                                               std::string("attr SeatTypes=") + kSeatTypes,
                                                               "send launcher1 @25",
                                                               "enter MainState",
                                                               "enter SetupState",
                                                               "fire SetupState>SetupChoice @0 k0",
                                                               "exit SetupState",
                                                               "enter SetupChoice",
                                                               "fire SetupChoice>NeutralState @0 k0",
                                                               "enter NeutralState",
                                                               "skill neutral start 4",
                                                               std::string("attr SeatTypes=") + kSeatTypes,
                                                               "send launcher1 @25",
                                                           });
    EXPECT_TRUE(launcher_->GetObjectByName("LaserCollObj")->GetAppCulled());
    EXPECT_EQ(rec()->laserNode, launcher_->GetObjectByName("LaserCollObj"));
    EXPECT_EQ(rec()->seatNode, launcher_->GetObjectByName("place_tilt_here"));
}

struct SetupCase {
    const char* name;
    const char* type;
    const char* state;
    bool laserNode;
};
const SetupCase kSetupCases[] = {
    {"WithBothNodesItIsReady", "W7022", "NeutralState", true},
    {"WithoutItsCollisionObjectItIsDone", "W7022NOLASER", "DoneState", false},
    {"ASpentCollisionObjectIsNamedBackAndReady", "W7022SPENT", "NeutralState", true},
    {"WithoutItsSeatItShutsItselfDown", "W7022NOSEAT", "DormantState", true},
};
class LauncherSetup : public Launchers, public ::testing::WithParamInterface<SetupCase> {};

// Reset runs the choice again, to the same state (a dormant launcher takes nothing).
TEST_P(LauncherSetup, ChoosesItsStateFromItsNodes) {
    const SetupCase& c = GetParam();
    loadLauncher(c.type);
    poll();
    EXPECT_EQ(launcherState(), c.state);
    EXPECT_EQ(rec()->laserNode != nullptr, c.laserNode);
    if (c.laserNode) {
        EXPECT_EQ(rec()->laserNode, launcher_->GetObjectByName("LaserCollObj"));
    }
    everyone(kx::EV_RESET);
    EXPECT_EQ(launcherState(), c.state);
}
INSTANTIATE_TEST_SUITE_P(Table, LauncherSetup, ::testing::ValuesIn(kSetupCases), CASE_NAMES);

// ================================================================ the seat

TEST_F(Launchers, BoardsACrewMemberAtItsSeatFacingItsTurnedYAxis) {
    loadLauncher();
    place("launcher1", NiPoint3::ZERO, kHalfPi);
    poll();
    take();
    putOn("crew1");
    EXPECT_EQ(rec()->rider, actor("crew1"));
    EXPECT_EQ(seatTypes(), "");
    const std::vector<Caught> caught = take();
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_EQ(caught[0].code, kx::EV_BOARD);
    EXPECT_EQ(caught[0].from, "launcher1");
    EXPECT_EQ(caught[0].object, "place_tilt_here");
    EXPECT_TRUE(nearly(caught[0].point, launcher_->GetWorldRotate() * NiPoint3::UNIT_Y));
    EXPECT_TRUE(nearly(caught[0].point, NiPoint3(1, 0, 0))) << caught[0].point.x << " " << caught[0].point.y;
}

struct SeatCase {
    const char* name;
    const char* on;   // put on; null: nobody
    const char* off;  // taken off; null: nobody
    const char* rider;
    const char* seatTypes;
    std::vector<std::string> sends;
};
const SeatCase kSeatCases[] = {
    {"ACrewMemberIsTakenAboard", "crew1", nullptr, "crew1", "", {}},
    {"AnotherActorIsNotSeated", "prop1", nullptr, nullptr, kSeatTypes, {}},
    {"TakenOffItIsDismountedAndTheSeatFree", "crew1", "crew1", nullptr, kSeatTypes, {"crew1 @79"}},
    {"AnotherActorTakenOffChangesNothing", "crew1", "prop1", "crew1", "", {}},
    {"TakingOffAnEmptySeatSendsNothing", nullptr, "crew2", nullptr, kSeatTypes, {}},
};
class LauncherSeat : public Launchers, public ::testing::WithParamInterface<SeatCase> {};

TEST_P(LauncherSeat, SeatsOnlyCrewMembers) {
    const SeatCase& c = GetParam();
    loadLauncher();
    poll();
    if (c.on) putOn(c.on);
    const auto trace = newTrace();
    if (c.off) takeOff(c.off);
    EXPECT_EQ(rec()->rider, c.rider ? actor(c.rider) : nullptr);
    EXPECT_EQ(seatTypes(), c.seatTypes);
    EXPECT_EQ(sends(trace->Take()), c.sends);
}
INSTANTIATE_TEST_SUITE_P(Table, LauncherSeat, ::testing::ValuesIn(kSeatCases), CASE_NAMES);

// ================================================================ the fuse

struct HitCase {
    const char* name;
    const char* type;
    const char* object;  // null: a hit without an object
    int code;
    bool hitEvent;  // false: a plain actor event of the code
    const char* state;
};
const HitCase kHitCases[] = {
    {"TheLaserOnTheCollisionObjectLightsTheFuse", "W7022", "LaserCollObj", kx::EV_LASER_HIT, true, "FuseState"},
    {"ABeamOnItToo", "W7022", "LaserCollObj", kx::EV_BEAM_HIT, true, "FuseState"},
    {"AnObjectBelowItCounts", "W7022", "fuse", kx::EV_LASER_HIT, true, "FuseState"},
    {"TheNameIsMatchedWithoutCase", "W7022LOWER", "lasercollobj", kx::EV_LASER_HIT, true, "FuseState"},
    {"AnotherPartOfTheLauncherIsIgnored", "W7022", "body", kx::EV_LASER_HIT, true, "NeutralState"},
    {"AHitWithoutAnObjectIsIgnored", "W7022", nullptr, kx::EV_LASER_HIT, true, "NeutralState"},
    {"ALaserEventThatIsNoHitIsIgnored", "W7022", nullptr, kx::EV_LASER_HIT, false, "NeutralState"},
};
class LauncherHit : public Launchers, public ::testing::WithParamInterface<HitCase> {};

TEST_P(LauncherHit, LightsItsFuseOnlyWhenTheBeamStrikesItsCollisionObject) {
    const HitCase& c = GetParam();
    loadLauncher(c.type);
    poll();
    if (c.hitEvent)
        laser(c.object, c.code);
    else
        toLauncher(new KxActorEvent(actor("prop1"), c.code));
    EXPECT_EQ(launcherState(), c.state);
}
INSTANTIATE_TEST_SUITE_P(Table, LauncherHit, ::testing::ValuesIn(kHitCases), CASE_NAMES);

// The fuse activates the rider and turns the camera to it; any activity that ends moves the
// launcher on. While spent, its collision object bears another name and a beam on it does
// nothing; Reset detaches the rider without a dismount and names the object back.
TEST_F(Launchers, FiresItsRiderAndRestsUntilReset) {
    loadLauncher();
    poll();
    putOn("crew1");
    const auto trace = newTrace();
    laser("LaserCollObj");
    EXPECT_EQ(launcherState(), "FuseState");
    finish(nullptr);  // not the fuse: any end will do
    EXPECT_EQ(launcherState(), "LaunchingState");
    EXPECT_EQ(launcher_->GetObjectByName("LaserCollObj"), nullptr);
    ASSERT_NE(launcher_->GetObjectByName("WasLaserCollObj"), nullptr);
    finish(rec()->launchingActivity);
    EXPECT_EQ(launcherState(), "DoneState");
    laser("WasLaserCollObj");
    EXPECT_EQ(launcherState(), "DoneState");
    everyone(kx::EV_RESET);
    EXPECT_EQ(launcherState(), "NeutralState");
    EXPECT_EQ(rec()->rider, nullptr);
    EXPECT_EQ(actor("crew1")->attachedTo, nullptr);
    EXPECT_EQ(seatTypes(), kSeatTypes);
    EXPECT_NE(launcher_->GetObjectByName("LaserCollObj"), nullptr);
    Lines life;
    for (const std::string& l : trace->Take())
        if (l.find(" @25") == std::string::npos && l.find("attr ") == std::string::npos &&
            (l.rfind("launcher1: enter", 0) == 0 || l.rfind("launcher1: skill", 0) == 0 ||
             l.rfind("launcher1: send", 0) == 0 || l.find("camera") != std::string::npos))
            life.push_back(l);
    EXPECT_UNIT_TRACE(life, {
        "launcher1: skill neutral stop 4",
        "launcher1: enter FuseState",
        "launcher1: skill fuse burn start 4",
        "launcher1: send crew1 @38",
        "crew1: camera action 30 type 1 for 0.00 s",
        "launcher1: skill fuse burn stop 4",
        "launcher1: enter LaunchingState",
        "launcher1: skill launching start 20",
        "launcher1: skill launching stop 20",
        "launcher1: enter DoneState",
        "launcher1: skill done start 4",
        "launcher1: skill done stop 4",
        "launcher1: enter MainState",
        "launcher1: enter SetupEntry",
        "launcher1: enter SetupChoice",
        "launcher1: enter NeutralState",
        "launcher1: skill neutral start 4",
                            });
}

TEST_F(Launchers, WithoutARiderTheFuseStillBurnsAndActivatesNobody) {
    loadLauncher();
    poll();
    const auto trace = newTrace();
    laser("LaserCollObj");
    finish(rec()->fuseActivity);
    finish(rec()->launchingActivity);
    EXPECT_EQ(launcherState(), "DoneState");
    EXPECT_TRUE(sends(trace->Take()).empty());
}

// ================================================================ removal and shutdown

// A rider removed from the space is forgotten: neither a dismount, the fuse nor Reset reach
// for it (the fixture fails on any event dropped for a removed actor).
TEST_F(Launchers, ARemovedRiderIsForgotten) {
    loadLauncher();
    poll();
    putOn("crew1");
    remove("crew1");
    EXPECT_EQ(rec()->rider, nullptr);
    putOn("crew2");
    remove("crew2");
    laser("LaserCollObj");
    finish(rec()->fuseActivity);
    everyone(kx::EV_RESET);
    EXPECT_EQ(launcherState(), "NeutralState");
}

TEST_F(Launchers, ShutdownLeavesItDormant) {
    loadLauncher();
    poll();
    laser("LaserCollObj");
    finish(rec()->fuseActivity);
    ASSERT_EQ(launcherState(), "LaunchingState");
    KxSkill* launching = rec()->launchingActivity;
    everyone(kx::EV_SHUTDOWN);
    EXPECT_EQ(launcherState(), "DormantState");
    EXPECT_EQ(rec()->launchingActivity.get(), nullptr);
    EXPECT_EQ(rec()->seatNode, nullptr);
    EXPECT_NE(launching, nullptr);
    putOn("crew1");
    everyone(kx::EV_RESET);
    EXPECT_EQ(rec()->rider, nullptr);
    EXPECT_EQ(launcherState(), "DormantState");
}

// ================================================================ with the real crew member

namespace {
using crew_test_support::CrewSceneBase;
using crew_test_support::contains;
using crew_test_support::lifeLine;

class LauncherAndCrew : public CrewSceneBase {
protected:
    LauncherAndCrew() : CrewSceneBase({"r4411.so", "w7022.so", "w7204.so", "cn6901.so"}) {}
};
}  // namespace

// Dropped on the seat the crew member boards; the real laser's beam on the fuse activates it;
// it plays the lit fuse and leaves into a launch, while the launcher plays its own launch and
// rests.
TEST_F(LauncherAndCrew, TheFuseLaunchesTheSeatedCrewMember) {
    load("units_launcher", false);
    KxActor* launcher = actor("launcher1");
    KxActor* crew = actor("crew");
    at = [&](double t) {
        // The connection tool lays the belt from the driving unit to the laser.
        if (t < 1e-3) {
            actor("belt1")->SetAttribute("Actor1", "gen1-BeltNode", true);
            actor("belt1")->SetAttribute("Actor2", "laser1-BeltNode", true);
            KxEventManager::Drain();
        }
        if (std::fabs(t - 0.5) < 1e-3) {
            testing_support::PutOnSeat(launcher, crew, static_cast<NiNode*>(launcher->GetObjectByName("place_tilt_here")));
        }
        if (std::fabs(t - 1.0) < 1e-3) {  // a launch happens in a run
            KxEventManager::SendEvent(nullptr, new KxEvent(kx::EV_GO));
            KxEventManager::Drain();
        }
        // The driving unit starts the laser's belt: the laser powers up for half a second
        // and its full beam strikes the fuse from 2.00 on.
        if (std::fabs(t - 43.0 / 30.0) < 1e-3) {
            actor("belt1")->SetAttribute("BeltSpeed", 1L, true);
            KxEventManager::Drain();
        }
    };
    runUntil(4.0);
    const auto ours = [](const std::string& l) {
        return lifeLine(l) && !contains(l, " @25") && (l.rfind("launcher1: ", 0) == 0 || l.rfind("crew: ", 0) == 0);
    };
    EXPECT_UNIT_TRACE(lines(ours),
                      {
        "0.00 launcher1: enter MainState",
        "0.00 launcher1: enter SetupState",
        "0.00 crew: enter MainState",
        "0.00 crew: enter RestState",
        "0.00 crew: skill at_rest start 0",
        "0.03 launcher1: exit SetupState",
        "0.03 launcher1: enter SetupChoice",
        "0.03 launcher1: enter NeutralState",
        "0.03 launcher1: skill neutral start 4",
        "0.10 crew: camera priority 0",
        "0.50 launcher1: skill neutral end 4",
        "0.50 launcher1: send crew @65",
        "0.50 crew: exit RestState",
        "0.50 crew: skill at_rest stop 0",
        "0.50 crew: exit MainState",
        "0.50 crew: enter MainState",
        "0.50 crew: enter BoardEntry",
        "0.50 crew: enter UnitRideState",
        "0.50 crew: enter UnitRideEntry",
        "0.50 crew: enter UnitTypeChoice",
        "0.50 crew: enter RideW7022State",
        "0.50 crew: skill w7022_at_rest start 0",
        "2.00 launcher1: exit NeutralState",
        "2.00 launcher1: enter FuseState",
        "2.00 launcher1: skill fuse burn start 4",
        "2.00 launcher1: send crew @38",
        "2.00 crew: camera action 30 type 1 for 0.00 s",
        "2.00 crew: skill w7022_at_rest stop 0",
        "2.00 crew: skill w7022_fuse_lit start 4",
        // Lit during the poll, the fuse burns already in that update's activities.
        "2.97 launcher1: skill fuse burn end 4",
        "2.97 crew: skill w7022_fuse_lit end 4",
        "2.97 launcher1: exit FuseState",
        "2.97 launcher1: enter LaunchingState",
        "2.97 launcher1: skill launching start 20",
        "2.97 crew: exit RideW7022State",
        "2.97 crew: exit UnitRideState",
        "2.97 crew: enter UnitRideExit",
        "2.97 crew: enter MainChoice",
        "2.97 crew: enter FallingState",
        "2.97 crew: skill w7022_off start 4",
        "2.97 crew: camera action 30 type 1 for 0.00 s",
        "2.97 launcher1: send crew @79",  // it left the seat (75); in a run the flight goes on
        "3.47 launcher1: skill launching end 20",
        "3.47 crew: skill w7022_off end 4",
        "3.47 launcher1: exit LaunchingState",
        "3.47 launcher1: enter DoneState",
        "3.47 launcher1: skill done start 4",
        "3.47 crew: skill falling start 0",
        "3.97 launcher1: skill done end 4",
                      });
    EXPECT_EQ(state("crew"), "FallingState");
    EXPECT_EQ(crew->attachedTo, nullptr);
    EXPECT_EQ(state("launcher1"), "DoneState");
    // The fuse was lit by the beam itself (44), on the laser's first firing poll.
    const Lines struck = lines([](const std::string& l) { return l == "laser1: send launcher1 @44"; });
    ASSERT_FALSE(struck.empty());
    EXPECT_EQ(struck.front(), "2.00 laser1: send launcher1 @44");
}
