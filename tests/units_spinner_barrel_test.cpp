// The spinner barrel (w7067) through its real plug-in and the game host: its roles and set-up
// choice, the pulls it accepts and refuses, its answers to the rope partner in each state, its
// run from the pull to the spinning belt, the partner it learns from a rope, the relay, Reset,
// removal and shutdown; and a scenario in which a winch's pull along a real rope spins the
// barrel, whose belt drives an eject seat.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "BarrelRecord.h"
#include "TimedTrace.h"
#include "UnitScene.h"

namespace {

using namespace unit_test_support;
using Record = spinner_barrel::SpinnerBarrelRecord;

constexpr float kHalfPi = 1.5707964f;

const std::vector<ExtraModel> kModels = {
    {"W7067NOBELTNODE", "class unit\nbehaviour spinner_barrel\nnode RopeConn1 - at 14 0 12\n"},
    {"W7067NOROPENODE", "class unit\nbehaviour spinner_barrel\nnode BeltNode - at 0 12 10\n"},
    {"W7067NONODES", "class unit\nbehaviour spinner_barrel\n"},
    // The road's crew stand-in, which steps on the bike's plunger during a run.
    {"R4499", "class unit\nbehaviour crew_standin\nnode body - at 0 0 10 sphere 10\nskill walk 1.0 loop speed 30\n"},
};

// A barrel with stand-ins for its belts and ropes: each fake rope publishes its ends as a rope
// does; far1 and far2 are the units at their other ends.
std::string level(const char* barrelType = "W7067") {
    return std::string("space Barrels\n") + "actor " + barrelType + " barrel1\nend\n" +
           "actor TESTUNIT belt1 -\n  at 0 100 0\nend\n"
           "actor TESTUNIT belt2 -\n  at 0 200 0\nend\n"
           "actor TESTUNIT far1 -\n  at 0 -100 0\nend\n"
           "actor TESTUNIT far2 -\n  at 100 -100 0\nend\n"
           "actor TESTUNIT rope9 -\n  attr Actor0 s far1\n  attr Conn0 s RopeConn1\n  attr Actor1 s barrel1\n"
           "  attr Conn1 s RopeConn1\nend\n"
           "actor TESTUNIT rope8 -\n  attr Actor0 s barrel1\n  attr Conn0 s RopeConn1\n  attr Actor1 s far2\n"
           "  attr Conn1 s RopeConn1\nend\n"
           "actor TESTUNIT rope7 -\n  attr Actor0 s barrel1\n  attr Conn0 s RopeConn1\nend\n"
           "actor TESTUNIT rope6 -\nend\n";
}

class Barrels : public UnitScene {
protected:
    Barrels() : UnitScene("w7067.so", kModels, {"cn6903.so", "w7078.so", "cn6901.so", "W7175.so", "w7201.so", "crew_standin.so"}) {}
    void loadBarrel(const char* barrelType = "W7067") {
        load(level(barrelType));
        barrel_ = actor("barrel1");
        for (const char* far : {"far1", "far2"}) actor(far)->AddBehavior(new LogicalNotes(notes_));
    }
    // Read through the barrel itself: it may have left its space.
    Record* rec() { return recordOf<Record>(barrel_); }
    std::string barrelState() { return stateOf(barrel_); }
    void toBarrel(KxEvent* e) { send(barrel_, e); }
    void poll() { toBarrel(new KxEvent(kx::EV_TICK)); }
    void polls(int n) {
        for (int i = 0; i < n; ++i) poll();
    }
    void attachBelt(const char* belt = "belt1") { toBarrel(new KxActorEvent(actor(belt), kx::EV_BELT_ATTACHED)); }
    void ropeAttached(const char* rope) { toBarrel(new KxActorEvent(actor(rope), kx::EV_ROPE_ATTACHED)); }
    // What the rope passes on: the pull's direction, the barrel's rope node.
    void pull(const NiPoint3& direction) {
        toBarrel(new KxHitEvent(actor("rope9"), direction, barrel_->GetObjectByName("RopeConn1"), kx::EV_ROPE_PULL));
    }
    // To NeutralState, settled (three polls), with far1 as its partner.
    void settled() {
        ropeAttached("rope9");
        polls(4);
        ASSERT_EQ(barrelState(), "NeutralState");
    }
    // An accepted pull, its second, and "starting" done: the barrel spins.
    void toState(const std::string& wanted) {
        settled();
        if (wanted == "NeutralState") return;
        pull(NiPoint3::UNIT_X);
        if (wanted == "RopePullState") return;
        space()->frameTime = 2.0f;
        poll();
        space()->frameTime = 1.0f / 30.0f;
        if (wanted == "StartingState") return;
        toBarrel(new KxActivityEvent(rec()->startingActivity));
        ASSERT_EQ(barrelState(), "SpinningState");
    }
    std::vector<std::string> notes() {
        std::vector<std::string> out;
        out.swap(notes_);
        return out;
    }
    void TearDown() override {
        barrel_ = nullptr;
        UnitScene::TearDown();
    }

    NiPointer<KxActor> barrel_;
    std::vector<std::string> notes_;
};

Lines only(const Lines& lines, std::initializer_list<const char*> kinds) {
    Lines out;
    for (const std::string& l : lines)
        for (const char* k : kinds)
            if (l.rfind(k, 0) == 0) {
                out.push_back(l);
                break;
            }
    return out;
}

}  // namespace

template <class Case>
    requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}
#define CASE_NAMES [](const auto& i) { return std::string(i.param.name); }

// ================================================================ set-up

TEST_F(Barrels, DeclaresItsRolesAndRestsInNeutralAfterItsFirstPoll) {
    const auto trace = newTrace();
    loadBarrel();
    poll();
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "barrel1"), {
                                                             "attr RopeSink=RopeConn1",
                                                             "send barrel1 @25",
                                                             "attr BeltSource=BeltNode",
                                                             "send barrel1 @25",
                                                             "enter MainState",
                                                             "enter SetupState",
                                                             "fire SetupState>SetupChoice @0 k0",
                                                             "exit SetupState",
                                                             "enter SetupChoice",
                                                             "fire SetupChoice>NeutralState @0 k0",
                                                             "enter NeutralState",
                                                             "skill neutral start 4",
                                                         });
    EXPECT_EQ(rec()->ropeConnNode, barrel_->GetObjectByName("RopeConn1"));
    EXPECT_EQ(rec()->beltNode, barrel_->GetObjectByName("BeltNode"));
}

struct SetupCase {
    const char* name;
    const char* type;
    const char* state;
};
const SetupCase kSetupCases[] = {
    {"WithBothNodesItWaitsInNeutral", "W7067", "NeutralState"},
    {"WithoutItsBeltNodeItSitsInError", "W7067NOBELTNODE", "ErrorState"},
    {"WithoutItsRopeNodeItSitsInError", "W7067NOROPENODE", "ErrorState"},
    {"WithoutEitherNodeItSitsInError", "W7067NONODES", "ErrorState"},
};
class BarrelSetup : public Barrels, public ::testing::WithParamInterface<SetupCase> {};

// Reset runs the choice again, to the same state; a barrel in error takes no pull.
TEST_P(BarrelSetup, ChoosesItsStateFromItsNodesOnTheFirstPollAndOnReset) {
    const SetupCase& c = GetParam();
    loadBarrel(c.type);
    ropeAttached("rope9");
    poll();
    EXPECT_EQ(barrelState(), c.state);
    everyone(kx::EV_RESET);
    EXPECT_EQ(barrelState(), c.state);
    polls(3);
    pull(NiPoint3::UNIT_X);
    EXPECT_EQ(barrelState(), std::string(c.state) == "NeutralState" ? "RopePullState" : c.state);
}
INSTANTIATE_TEST_SUITE_P(Table, BarrelSetup, ::testing::ValuesIn(kSetupCases), CASE_NAMES);

// ================================================================ pulls at rest

struct PullCase {
    const char* name;
    float turn;  // of the barrel about Z
    int polls;   // in NeutralState before the pull
    bool hit;    // the rope's hit event, or a partner's logical 37
    NiPoint3 direction;
    bool partner;
    std::vector<std::string> notes;
    const char* state;
};
const PullCase kPullCases[] = {
    {"AlongTheAxisItIsAcceptedAndAcknowledged", 0.0f, 3, true, {1, 0, 0}, true, {"far1 76 on"}, "RopePullState"},
    {"ALongPullCountsByItsLengthAlongTheAxis", 0.0f, 3, true, {50, 40, 0}, true, {"far1 76 on"}, "RopePullState"},
    {"JustAboveTheLimitIsAccepted", 0.0f, 3, true, {0.21f, 0, 0}, true, {"far1 76 on"}, "RopePullState"},
    {"ExactlyAtTheLimitIsRefused", 0.0f, 3, true, {0.2f, 0, 0}, true, {"far1 76 off"}, "NeutralState"},
    {"AcrossTheAxisIsRefused", 0.0f, 3, true, {0, 1, 0}, true, {"far1 76 off"}, "NeutralState"},
    {"AgainstTheAxisIsRefused", 0.0f, 3, true, {-1, 0, 0}, true, {"far1 76 off"}, "NeutralState"},
    {"TheAxisTurnsWithTheBarrel", -kHalfPi, 3, true, {0, 1, 0}, true, {"far1 76 on"}, "RopePullState"},
    {"TheWorldXAxisOfATurnedBarrelIsRefused", -kHalfPi, 3, true, {1, 0, 0}, true, {"far1 76 off"}, "NeutralState"},
    {"InTheFirstThreePollsItIsIgnoredWithoutAnswer", 0.0f, 2, true, {1, 0, 0}, true, {}, "NeutralState"},
    {"APartnersLogicalPullIsNoPull", 0.0f, 3, false, {}, true, {}, "NeutralState"},
    {"WithoutAPartnerItIsAcceptedSilently", 0.0f, 3, true, {1, 0, 0}, false, {}, "RopePullState"},
};
class BarrelPull : public Barrels, public ::testing::WithParamInterface<PullCase> {};

TEST_P(BarrelPull, AcceptsAPullThatRunsAlongItsRopeNodesAxis) {
    const PullCase& c = GetParam();
    loadBarrel();
    place("barrel1", NiPoint3::ZERO, c.turn);
    if (c.partner) ropeAttached("rope9");
    poll();  // to NeutralState
    polls(c.polls);
    ASSERT_EQ(rec()->pollCount, c.polls);
    if (c.hit)
        pull(c.direction);
    else
        toBarrel(new KxLogicalEvent(actor("far1"), true, kx::EV_ROPE_PULL));
    EXPECT_EQ(notes(), c.notes);
    EXPECT_EQ(barrelState(), c.state);
}
INSTANTIATE_TEST_SUITE_P(Table, BarrelPull, ::testing::ValuesIn(kPullCases), CASE_NAMES);

// ================================================================ the run

// The accepted pull plays for more than a second of frame time (exactly one is not enough),
// with the camera's look; "starting" and the smoke run the belt; only the end of "starting"
// lets it spin. Reset stops the belt, once as the spin ends and once more by the reset itself.
TEST_F(Barrels, RunsFromThePullToASpinningBeltUntilReset) {
    loadBarrel();
    attachBelt();
    settled();
    const auto trace = newTrace();
    pull(NiPoint3::UNIT_X);
    space()->frameTime = 0.5f;
    polls(2);
    EXPECT_EQ(barrelState(), "RopePullState");
    EXPECT_FLOAT_EQ(rec()->waitTime, 1.0f);
    poll();
    EXPECT_EQ(barrelState(), "StartingState");
    toBarrel(new KxActivityEvent(rec()->smokeActivity));
    EXPECT_EQ(barrelState(), "StartingState");
    toBarrel(new KxActivityEvent(rec()->startingActivity));
    EXPECT_EQ(barrelState(), "SpinningState");
    polls(3);
    EXPECT_EQ(barrelState(), "SpinningState");
    everyone(kx::EV_RESET);
    EXPECT_EQ(barrelState(), "NeutralState");
    EXPECT_UNIT_TRACE(only(trace->Take(), {"barrel1: enter", "barrel1: skill", "barrel1: camera", "belt1: attr"}),
                      {
                          "barrel1: skill neutral stop 4",
                          "barrel1: enter RopePullState",
                          "barrel1: skill rope pull start 4",
                          "barrel1: camera action 40 type 0 for 2.20 s",
                          "barrel1: skill rope pull stop 4",
                          "barrel1: enter StartingState",
                          "barrel1: skill starting start 4",
                          "barrel1: skill Smoke start 0",
                          "belt1: attr BeltSpeed=1",
                          "barrel1: skill starting stop 4",
                          "barrel1: enter SpinningState",
                          "barrel1: skill Belt Node on start 16",
                          "barrel1: skill Shake start 0",
                          "barrel1: skill Smoke stop 0",
                          "barrel1: skill Belt Node on stop 16",
                          "barrel1: skill Shake stop 0",
                          "belt1: attr BeltSpeed=0",
                          "belt1: attr BeltSpeed=0",
                          "barrel1: enter MainState",
                          "barrel1: enter SetupEntry",
                          "barrel1: enter SetupChoice",
                          "barrel1: enter NeutralState",
                          "barrel1: skill neutral start 4",
                      });
    EXPECT_EQ(rec()->pollCount, 0);
    for (const KxSkill* s : {rec()->smokeActivity.get(), rec()->shakeActivity.get(), rec()->beltNodeOnActivity.get(),
                             rec()->startingActivity.get(), rec()->ropePullActivity.get()})
        EXPECT_EQ(s, nullptr);
}

TEST_F(Barrels, WithoutABeltItRunsButWritesNoBeltSpeed) {
    loadBarrel();
    const auto trace = newTrace();
    toState("SpinningState");
    everyone(kx::EV_RESET);
    for (const std::string& l : trace->Take()) EXPECT_EQ(l.find("attr BeltSpeed"), std::string::npos) << l;
    EXPECT_EQ(barrelState(), "NeutralState");
}

TEST_F(Barrels, InNoSpaceThePullEndsOnTheFirstPoll) {
    loadBarrel();
    toState("RopePullState");
    space()->DelActor(barrel_);
    KxEventManager::Drain();
    poll();
    EXPECT_EQ(barrelState(), "StartingState");
}

// What comes back along the rope after the pull was accepted: refused while the pull plays,
// switched on while it starts, passed on as a pull while it spins.
struct AnswerCase {
    const char* name;
    const char* state;
    bool partner;
    std::vector<std::string> notes;
};
const AnswerCase kAnswerCases[] = {
    {"WhileThePullPlaysItIsRefused", "RopePullState", true, {"far1 37 off"}},
    {"WhileStartingItSwitchesOn", "StartingState", true, {"far1 76 on"}},
    {"WhileSpinningItPassesThePullOn", "SpinningState", true, {"far1 37 on"}},
    {"NobodyToAnswer", "SpinningState", false, {}},
};
class BarrelAnswer : public Barrels, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(BarrelAnswer, AnswersTheRopePartnerByItsState) {
    const AnswerCase& c = GetParam();
    loadBarrel();
    toState(c.state);
    if (!c.partner) toBarrel(new KxActorEvent(actor("rope9"), kx::EV_ROPE_DETACHED));
    notes();
    pull(NiPoint3::UNIT_X);
    EXPECT_EQ(notes(), c.notes);
    EXPECT_EQ(barrelState(), c.state);
}
INSTANTIATE_TEST_SUITE_P(Table, BarrelAnswer, ::testing::ValuesIn(kAnswerCases), CASE_NAMES);

// ================================================================ connections

struct BeltCase {
    const char* name;
    std::vector<std::pair<int, const char*>> events;
    const char* belt;  // null: none
};
const BeltCase kBeltCases[] = {
    {"KeepsTheBeltThatAnnouncesItself", {{kx::EV_BELT_ATTACHED, "belt1"}}, "belt1"},
    {"ALaterBeltReplacesIt", {{kx::EV_BELT_ATTACHED, "belt1"}, {kx::EV_BELT_ATTACHED, "belt2"}}, "belt2"},
    {"ForgetsItsOwnBeltsGoodbye", {{kx::EV_BELT_ATTACHED, "belt1"}, {kx::EV_BELT_DETACHED, "belt1"}}, nullptr},
    {"AnotherBeltsGoodbyeKeepsIt", {{kx::EV_BELT_ATTACHED, "belt1"}, {kx::EV_BELT_DETACHED, "belt2"}}, "belt1"},
};
class BarrelBelt : public Barrels, public ::testing::WithParamInterface<BeltCase> {};

TEST_P(BarrelBelt, KeepsItsBelt) {
    const BeltCase& c = GetParam();
    loadBarrel();
    for (const auto& [code, belt] : c.events) toBarrel(new KxActorEvent(actor(belt), code));
    EXPECT_EQ(rec()->belt.get(), c.belt ? actor(c.belt) : nullptr);
}
INSTANTIATE_TEST_SUITE_P(Table, BarrelBelt, ::testing::ValuesIn(kBeltCases), CASE_NAMES);

struct PartnerCase {
    const char* name;
    std::vector<const char*> ropes;  // announced in this order
    const char* rope;
    const char* partner;  // null: none
};
const PartnerCase kPartnerCases[] = {
    {"AsTheLastEndItsPartnerIsTheFirst", {"rope9"}, "rope9", "far1"},
    {"AsTheFirstEndItsPartnerIsTheLast", {"rope8"}, "rope8", "far2"},
    // "Actor1" missing: "Actor0" is read twice and names the barrel itself.
    {"ItIsNeverItsOwnPartner", {"rope7"}, "rope7", nullptr},
    {"ARopeWithoutEndsNamesNoPartner", {"rope6"}, "rope6", nullptr},
    {"ASecondRopeReplacesTheFirst", {"rope9", "rope8"}, "rope8", "far2"},
};
class BarrelPartner : public Barrels, public ::testing::WithParamInterface<PartnerCase> {};

TEST_P(BarrelPartner, LearnsThePartnerFromTheRopesPublishedEnds) {
    const PartnerCase& c = GetParam();
    loadBarrel();
    for (const char* r : c.ropes) ropeAttached(r);
    EXPECT_EQ(rec()->rope.get(), actor(c.rope));
    EXPECT_EQ(rec()->ropePartner.get(), c.partner ? actor(c.partner) : nullptr);
}
INSTANTIATE_TEST_SUITE_P(Table, BarrelPartner, ::testing::ValuesIn(kPartnerCases), CASE_NAMES);

TEST_F(Barrels, InNoSpaceItLearnsNoRope) {
    loadBarrel();
    space()->DelActor(barrel_);
    KxEventManager::Drain();
    ropeAttached("rope9");
    EXPECT_EQ(rec()->rope.get(), nullptr);
    EXPECT_EQ(rec()->ropePartner.get(), nullptr);
}

TEST_F(Barrels, AnyRopesGoodbyeForgetsRopeAndPartner) {
    loadBarrel();
    ropeAttached("rope9");
    toBarrel(new KxActorEvent(actor("rope8"), kx::EV_ROPE_DETACHED));
    EXPECT_EQ(rec()->rope.get(), nullptr);
    EXPECT_EQ(rec()->ropePartner.get(), nullptr);
}

struct RelayCase {
    const char* name;
    bool belt, rope;
    int code, relayed;
    std::vector<std::string> to;
};
const RelayCase kRelayCases[] = {
    {"NothingToRelayTo", false, false, kx::EV_PLACED, kx::EV_CONN_END_PLACED, {}},
    {"PlacedToTheBeltThenTheRope", true, true, kx::EV_PLACED, kx::EV_CONN_END_PLACED, {"belt1", "rope9"}},
    {"RotatedToTheRope", false, true, kx::EV_ROTATED, kx::EV_CONN_END_ROTATED, {"rope9"}},
    {"MovedToTheBelt", true, false, kx::EV_MOVED, kx::EV_CONN_END_MOVED, {"belt1"}},
};
class BarrelRelay : public Barrels, public ::testing::WithParamInterface<RelayCase> {};

TEST_P(BarrelRelay, RelaysItsMovesToEachConnection) {
    const RelayCase& c = GetParam();
    loadBarrel();
    if (c.belt) attachBelt();
    if (c.rope) ropeAttached("rope9");
    const auto trace = newTrace();
    toBarrel(new KxEvent(c.code));
    std::vector<std::string> to;
    const std::string tail = " @" + std::to_string(c.relayed);
    for (const std::string& l : linesOf(trace->Take(), "barrel1"))
        if (l.rfind("send ", 0) == 0) {
            ASSERT_EQ(l.substr(l.size() - tail.size()), tail);
            to.push_back(l.substr(5, l.size() - 5 - tail.size()));
        }
    EXPECT_EQ(to, c.to);
}
INSTANTIATE_TEST_SUITE_P(Table, BarrelRelay, ::testing::ValuesIn(kRelayCases), CASE_NAMES);

// ================================================================ removal and shutdown

// A removed belt, rope or partner is forgotten at once; the barrel then sends nothing to it
// on any path (the fixture fails on any event dropped for a removed actor).
struct RemovalCase {
    const char* name;
    const char* removed;
    bool beltKept, ropeKept;
};
const RemovalCase kRemovalCases[] = {
    {"TheBelt", "belt1", false, true},
    {"TheRope", "rope9", true, false},
    {"ThePartner", "far1", true, false},
    {"AnotherActor", "far2", true, true},
};
class BarrelRemoval : public Barrels, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(BarrelRemoval, ForgetsARemovedConnection) {
    const RemovalCase& c = GetParam();
    loadBarrel();
    attachBelt();
    toState("SpinningState");
    remove(c.removed);
    EXPECT_EQ(rec()->belt.get() != nullptr, c.beltKept);
    EXPECT_EQ(rec()->rope.get() != nullptr, c.ropeKept);
    EXPECT_EQ(rec()->ropePartner.get() != nullptr, c.ropeKept);
    pull(NiPoint3::UNIT_X);
    toBarrel(new KxEvent(kx::EV_PLACED));
    everyone(kx::EV_RESET);
    EXPECT_EQ(barrelState(), "NeutralState");
}
INSTANTIATE_TEST_SUITE_P(Table, BarrelRemoval, ::testing::ValuesIn(kRemovalCases), CASE_NAMES);

// Shutdown drops the belt (only the end of the spin stops it) and ends every activity.
TEST_F(Barrels, ShutdownLeavesItDormant) {
    loadBarrel();
    attachBelt();
    toState("SpinningState");
    notes();
    const auto trace = newTrace();
    everyone(kx::EV_SHUTDOWN);
    EXPECT_EQ(barrelState(), "DormantState");
    EXPECT_EQ(rec()->belt.get(), nullptr);
    // Only the end of the spin stops the belt.
    int writes = 0;
    for (const std::string& l : trace->Take()) writes += l.find("attr BeltSpeed=0") != std::string::npos;
    EXPECT_EQ(writes, 1);
    pull(NiPoint3::UNIT_X);
    everyone(kx::EV_RESET);
    EXPECT_EQ(barrelState(), "DormantState");
    EXPECT_TRUE(notes().empty());
}

// ================================================================ a scenario through the game host

namespace {
using testing_support::TimedTrace;

// The road's bike drives a winch over a belt; the winch's rope ends at the barrel, turned so
// that its rope node's axis points back along the rope; the barrel's belt drives an eject seat.
const char* const kBarrelRoad =
    "space BarrelRoad\n"
    "actor W7175 bike1\nend\n"
    "actor W7078 winch1\n  at 100 0 0\nend\n"
    "actor CN6901 belt1\n  attr Actor1 s bike1-BeltNode\n  attr Actor2 s winch1-BeltNode\nend\n"
    "actor W7067 barrel1\n  at 100 -100 0\n  rotate 0 0 1 -1.5707964\nend\n"
    "actor CN6903 rope1\n  attr Act s winch1-RopeConn1,barrel1-RopeConn1\nend\n"
    "actor W7201 seat1\n  at 200 -100 0\nend\n"
    "actor CN6901 belt2\n  attr Actor1 s barrel1-BeltNode\n  attr Actor2 s seat1-BeltNode\nend\n"
    "actor R4499 crew1\n  at -15 -5 45\n  attr Mode s pick\nend\n";
const char* const kBarrelRoadScript = "at 0.5 event * 43\nat 6.0 event * 59\n";

bool scenarioLine(const std::string& l) {
    if (l.ends_with("rope1: send barrel1 @35")) return true;
    for (const char* who : {"barrel1: ", "seat1: ", "belt2: "})
        if (l.find(who) != std::string::npos) {
            if (l.find(": enter ") != std::string::npos || l.find("attr BeltSpeed") != std::string::npos) return true;
            for (const char* e : {" @29", " @30", " @31", " @35", " @36"})
                if (l.find(": send ") != std::string::npos && l.ends_with(e)) return true;
        }
    return false;
}
// The pull reaching the barrel and the barrel's answers to the winch.
bool answerLine(const std::string& l) {
    return l.ends_with("rope1: send barrel1 @37") || l.ends_with("barrel1: send winch1 @76") ||
           l.ends_with("barrel1: send winch1 @37");
}
}  // namespace

// Go: the bike runs the winch, which winds; once its drum has taken in rope (the winding
// skill draws the rope's end in) its pull reaches the barrel along the rope. The barrel accepts it, plays the pull, starts and runs its belt, and the eject seat
// at the belt's other end arms. Reset stops the belt and brings the barrel back to rest.
TEST_F(Barrels, AWinchsPullSpinsTheBarrelWhichDrivesAnEjectSeatThroughTheGameHost) {
    TimedTrace trace(*game_);
    load(kBarrelRoad);
    barrel_ = actor("barrel1");
    std::ofstream(dir_ / "road.script") << kBarrelRoadScript;
    std::string error;
    ASSERT_TRUE(game_->LoadScript((dir_ / "road.script").string(), error)) << error;
    steps(76);  // to 2.53 s: the winch lights up and begins to wind
    EXPECT_EQ(barrelState(), "NeutralState");
    steps(119);  // to 6.5 s
    EXPECT_UNIT_TRACE(trace.Stamped(scenarioLine),
                      {
                          "0.00 barrel1: enter MainState",
                          "0.00 barrel1: enter SetupState",
                          "0.00 seat1: enter MainState",
                          "0.00 seat1: enter SetupState",
                          "0.00 belt2: enter MainState",
                          "0.00 belt2: enter UnconnectedState",
                          // the space is announced: the rope and the barrel's belt attach
                          "0.00 rope1: send barrel1 @35",
                          "0.00 belt2: send barrel1 @29",
                          "0.00 belt2: send seat1 @29",
                          "0.00 belt2: enter AttachedState",
                          "0.00 seat1: enter MainState",
                          "0.00 seat1: enter SetupState",
                          "0.03 barrel1: enter SetupChoice",
                          "0.03 barrel1: enter NeutralState",
                          "0.03 seat1: enter SetupChoice",
                          "0.03 seat1: enter OffState",
                          // the first pull that stretches the rope
                          "2.57 barrel1: enter RopePullState",
                          "3.53 barrel1: enter StartingState",
                          "3.53 belt2: attr BeltSpeed=1",
                          "3.53 belt2: send barrel1 @31",
                          "3.53 belt2: send seat1 @31",
                          "3.53 seat1: enter ArmingState",
                          "4.00 barrel1: enter SpinningState",
                          "4.50 seat1: enter LaunchingState",
                          "4.97 seat1: enter DoneState",
                          // Reset: the spin ends, then the reset itself stops the belt again
                          "6.00 belt2: attr BeltSpeed=0",
                          "6.00 belt2: attr BeltSpeed=0",
                          "6.00 barrel1: enter MainState",
                          "6.00 barrel1: enter SetupEntry",
                          "6.00 barrel1: enter SetupChoice",
                          "6.00 barrel1: enter NeutralState",
                          "6.00 seat1: enter MainState",
                          "6.00 seat1: enter SetupEntry",
                          "6.00 seat1: enter SetupChoice",
                          "6.00 seat1: enter OffState",
                          "6.00 belt2: send barrel1 @31",
                          "6.00 belt2: send seat1 @31",
                          "6.00 belt2: send barrel1 @31",
                          "6.00 belt2: send seat1 @31",
                      });
    EXPECT_EQ(barrelState(), "NeutralState");
    const Lines answers = trace.Stamped(answerLine);
    ASSERT_GE(answers.size(), 2u);
    // The accepted pull is acknowledged to the winch; while the pull plays, later ones are
    // answered with a refused pull (the flags are looked at by themselves, above).
    EXPECT_EQ(answers[0], "2.57 rope1: send barrel1 @37");
    EXPECT_EQ(answers[1], "2.57 barrel1: send winch1 @76");
    const auto& at = [&](const char* stamp) {
        Lines out;
        for (const std::string& l : answers)
            if (l.rfind(stamp, 0) == 0) out.push_back(l);
        return out;
    };
    EXPECT_EQ(at("2.63"), (Lines{"2.63 rope1: send barrel1 @37", "2.63 barrel1: send winch1 @37"}));
    EXPECT_TRUE(at("6.03").empty());  // at rest after Reset
}
