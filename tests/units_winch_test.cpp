// The winch (w7078) through its real plug-in and the game host: its roles, the belt that
// drives it, the wait, the pulls of its winding phases, the partner it learns from a rope,
// its answers, the relay, Reset and shutdown; and a scenario in which the road's bike drives
// it over a belt and its pulls run along a real rope through a real eyehook to a load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "TimedTrace.h"
#include "UnitScene.h"
#include "WinchRecord.h"

namespace {

using namespace unit_test_support;
using Record = winch::WinchRecord;

const std::vector<ExtraModel> kModels = {
    {"W7078NOROPENODE", "class unit\nbehaviour winch\nnode BeltNode - at 14 0 10\nskill rope_start 1.0\nskill rope_end 0.5\n"},
    // The road's crew stand-in, which steps on the bike's plunger during a run.
    {"R4499", "class unit\nbehaviour crew_standin\nnode body - at 0 0 10 sphere 10\nskill walk 1.0 loop speed 30\n"},
};

// A winch with stand-ins for its belt and ropes: each fake rope publishes its ends as a rope
// does; far1 and far2 are the units at their other ends.
std::string level(const char* winchType = "W7078") {
    return std::string("space Winches\n") + "actor " + winchType + " winch1\nend\n" +
           "actor TESTUNIT belt1 -\n  at 0 100 0\n  attr BeltSpeed i 0\nend\n"
           "actor TESTUNIT far1 -\n  at 0 -100 0\nend\n"
           "actor TESTUNIT far2 -\n  at 100 -100 0\nend\n"
           "actor TESTUNIT rope9 -\n  attr Actor0 s winch1\n  attr Conn0 s RopeConn1\n  attr Actor1 s far1\n"
           "  attr Conn1 s RopeConn1\nend\n"
           "actor TESTUNIT rope8 -\n  attr Actor0 s far2\n  attr Conn0 s RopeConn2\n  attr Actor1 s winch1\n"
           "  attr Conn1 s RopeConn1\nend\n"
           "actor TESTUNIT rope7 -\n  attr Actor0 s winch1\n  attr Conn0 s RopeConn1\n  attr Actor1 s far1\n"
           "  attr Conn1 s NoSuchNode\nend\n"
           "actor TESTUNIT rope6 -\n  attr Actor0 s winch1\n  attr Conn0 s RopeConn1\nend\n";
}

// Notes the flag of every logical event its actor takes.
class SwitchNotes : public KxBehavior {
public:
    explicit SwitchNotes(std::vector<std::string>& notes) : notes_(notes) { setName("switch_notes"); }
    void processEvent(KxEvent* e) override {
        if (const auto* l = KxEventCast<KxLogicalEvent>(e))
            notes_.push_back(std::string(GetInstanceName()) + " " + std::to_string(e->GetCode()) + (l->GetFlag() ? " on" : " off"));
    }

private:
    std::vector<std::string>& notes_;
};

class Winches : public UnitScene {
protected:
    Winches() : UnitScene("w7078.so", kModels, {"cn6903.so", "w7074.so", "cn6901.so", "W7175.so", "crew_standin.so"}) {}
    void loadWinch(const char* winchType = "W7078") {
        load(level(winchType));
        winch_ = actor("winch1");
        for (const char* far : {"far1", "far2"}) actor(far)->AddBehavior(new SwitchNotes(switches_));
    }
    Record* rec() { return recordOf<Record>(winch_); }
    std::string winchState() { return stateOf(winch_); }
    void toWinch(KxEvent* e) { send(winch_, e); }
    void poll() { toWinch(new KxEvent(kx::EV_TICK)); }
    void beltSpeed(long speed) {
        actor("belt1")->SetAttribute("BeltSpeed", speed, false);
        toWinch(new KxActorEvent(actor("belt1"), kx::EV_BELT_SPEED));
    }
    void ropeAttached(const char* rope) { toWinch(new KxActorEvent(actor(rope), kx::EV_ROPE_ATTACHED)); }
    // The belt runs and the light's wait is over.
    void toPulling() {
        beltSpeed(1);
        space()->frameTime = 2.0f;
        poll();
        ASSERT_EQ(winchState(), "PullingState");
    }
    std::vector<std::string> switches() {
        std::vector<std::string> out;
        out.swap(switches_);
        return out;
    }
    void TearDown() override {
        winch_ = nullptr;
        UnitScene::TearDown();
    }

    NiPointer<KxActor> winch_;
    std::vector<std::string> switches_;
};

}  // namespace

template <class Case>
    requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}
#define CASE_NAMES [](const auto& i) { return std::string(i.param.name); }

// ================================================================ set-up and the belt

TEST_F(Winches, DeclaresItsRolesAndRestsInNeutral) {
    const auto trace = newTrace();
    loadWinch();
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "winch1"), {
                                                            "attr RopeSource=RopeConn1",
                                                            "send winch1 @25",
                                                            "attr BeltSink=BeltNode",
                                                            "send winch1 @25",
                                                            "enter MainState",
                                                            "enter NeutralState",
                                                            "skill neutral start 4",
                                                        });
    EXPECT_EQ(rec()->ropeConnNode, winch_->GetObjectByName("RopeConn1"));
}

struct BeltCase {
    const char* name;
    const char* from;  // NeutralState, LightOnState or PullingState
    long speed;
    const char* to;
};
const BeltCase kBeltCases[] = {
    {"AStoppedBeltKeepsItNeutral", "NeutralState", 0, "NeutralState"},
    {"ARunningBeltLightsItUp", "NeutralState", 1, "LightOnState"},
    {"AnyOtherSpeedRuns", "NeutralState", -1, "LightOnState"},
    {"WhileTheLightShowsTheSpeedIsNotExamined", "LightOnState", 0, "LightOnState"},
    {"ARunningBeltKeepsItWinding", "PullingState", 1, "PullingState"},
    {"AStoppedBeltEndsTheWinding", "PullingState", 0, "NeutralState"},
};
class WinchBelt : public Winches, public ::testing::WithParamInterface<BeltCase> {};

TEST_P(WinchBelt, FollowsItsBeltsSpeed) {
    const BeltCase& c = GetParam();
    loadWinch();
    toWinch(new KxActorEvent(actor("belt1"), kx::EV_BELT_ATTACHED));
    if (std::string(c.from) != "NeutralState") beltSpeed(1);
    if (std::string(c.from) == "PullingState") toPulling();
    ASSERT_EQ(winchState(), c.from);
    beltSpeed(c.speed);
    EXPECT_EQ(winchState(), c.to);
    EXPECT_EQ(rec()->belt.get(), actor("belt1"));
}
INSTANTIATE_TEST_SUITE_P(Table, WinchBelt, ::testing::ValuesIn(kBeltCases), CASE_NAMES);

// The light, the camera's look and the wait of more than 1.5 s of frame time; exactly 1.5 s
// is not enough. Winding starts "on" and "rope_start" and ends every activity.
TEST_F(Winches, LightsUpWaitsMoreThanOneAndAHalfSecondsAndWinds) {
    loadWinch();
    const auto trace = newTrace();
    beltSpeed(1);
    space()->frameTime = 0.5f;
    for (int i = 0; i < 3; ++i) poll();
    EXPECT_EQ(winchState(), "LightOnState");
    EXPECT_FLOAT_EQ(rec()->waitTime, 1.5f);
    poll();
    EXPECT_EQ(winchState(), "PullingState");
    beltSpeed(0);
    Lines lines;
    for (const std::string& l : linesOf(trace->Take(), "winch1"))
        if (l.rfind("skill ", 0) == 0 || l.rfind("enter ", 0) == 0 || l.rfind("camera ", 0) == 0) lines.push_back(l);
    EXPECT_UNIT_TRACE(lines, {
                                 "skill neutral stop 4",
                                 "enter LightOnState",
                                 "skill light on start 4",
                                 "camera action 40 type 0 for 2.00 s",
                                 "enter PullingState",
                                 "skill on start 16",
                                 "skill rope_start start 20",
                                 "skill light on stop 4",
                                 "skill on stop 16",
                                 "skill rope_start stop 20",
                                 "enter NeutralState",
                                 "skill neutral start 4",
                             });
    EXPECT_EQ(rec()->lightOnActivity.get(), nullptr);
    EXPECT_EQ(rec()->onActivity.get(), nullptr);
    EXPECT_EQ(rec()->pullActivity.get(), nullptr);
}

// A winch in no space does not wait.
TEST_F(Winches, InNoSpaceItWindsOnItsFirstPoll) {
    loadWinch();
    space()->DelActor(winch_);
    KxEventManager::Drain();
    beltSpeed(1);
    poll();
    EXPECT_EQ(winchState(), "PullingState");
}

// ================================================================ pulls

struct PullCase {
    const char* name;
    const char* winchType;
    const char* rope;  // announced before winding; null: none
    bool ropeEndPhase;
    int pulls;  // over three polls
};
const PullCase kPullCases[] = {
    {"WithItsRopeAndPartnerItPullsOnEveryPoll", "W7078", "rope9", false, 3},
    {"NotDuringTheRopeEndPhase", "W7078", "rope9", true, 0},
    {"NotWithoutARope", "W7078", nullptr, false, 0},
    {"NotWithoutAPartner", "W7078", "rope7", false, 0},
    {"NotWithoutItsOwnRopeNode", "W7078NOROPENODE", "rope9", false, 0},
};
class WinchPull : public Winches, public ::testing::WithParamInterface<PullCase> {};

TEST_P(WinchPull, PullsOnlyWhenItKnowsItsRopeAndPartner) {
    const PullCase& c = GetParam();
    loadWinch(c.winchType);
    if (c.rope) ropeAttached(c.rope);
    toPulling();
    rec()->ropeEndPhase = c.ropeEndPhase;
    take();
    for (int i = 0; i < 3; ++i) poll();
    std::vector<Caught> caught = take();
    ASSERT_EQ(static_cast<int>(caught.size()), c.pulls);
    for (const Caught& p : caught) {
        EXPECT_EQ(p.code, kx::EV_ROPE_PULL);
        EXPECT_EQ(p.from, "winch1");
        EXPECT_FALSE(p.withObject);
        EXPECT_TRUE(nearly(p.point, winch_->GetObjectByName("RopeConn1")->GetWorldTranslate()));
    }
}
INSTANTIATE_TEST_SUITE_P(Table, WinchPull, ::testing::ValuesIn(kPullCases), CASE_NAMES);

// "rope_start" pulls, "rope_end" rests, then "rope_start" again (played once now); another
// activity's end changes nothing.
TEST_F(Winches, AlternatesPullingAndRestingPhases) {
    loadWinch();
    ropeAttached("rope9");
    toPulling();
    const auto trace = newTrace();
    toWinch(new KxActivityEvent(rec()->onActivity));
    EXPECT_FALSE(rec()->ropeEndPhase);
    toWinch(new KxActivityEvent(rec()->pullActivity));
    EXPECT_TRUE(rec()->ropeEndPhase);
    take();
    poll();
    EXPECT_TRUE(take().empty());
    toWinch(new KxActivityEvent(rec()->pullActivity));
    EXPECT_FALSE(rec()->ropeEndPhase);
    poll();
    EXPECT_EQ(take().size(), 1u);
    Lines skills;
    for (const std::string& l : linesOf(trace->Take(), "winch1"))
        if (l.rfind("skill ", 0) == 0) skills.push_back(l);
    EXPECT_UNIT_TRACE(skills, {
                                  "skill rope_start stop 20",
                                  "skill rope_end start 4",
                                  "skill rope_end stop 4",
                                  "skill rope_start start 4",
                              });
}

// The phase is kept across leaving and entering the winding.
TEST_F(Winches, TheRestingPhaseOutlastsAStop) {
    loadWinch();
    ropeAttached("rope9");
    toPulling();
    toWinch(new KxActivityEvent(rec()->pullActivity));
    beltSpeed(0);
    toPulling();
    EXPECT_TRUE(rec()->ropeEndPhase);
    take();
    poll();
    EXPECT_TRUE(take().empty());
}

// ================================================================ the rope partner

struct PartnerCase {
    const char* name;
    std::vector<const char*> ropes;  // announced in this order
    const char* rope;
    const char* partner;  // null: none
    const char* partnerNode;
};
const PartnerCase kPartnerCases[] = {
    {"AsTheFirstEndItsPartnerIsTheLast", {"rope9"}, "rope9", "far1", "RopeConn1"},
    {"AsTheLastEndItsPartnerIsTheFirst", {"rope8"}, "rope8", "far2", "RopeConn2"},
    {"ANodeThatIsMissingLeavesNoPartner", {"rope7"}, "rope7", nullptr, nullptr},
    {"AnEndThatIsMissingLeavesNoPartner", {"rope6"}, "rope6", nullptr, nullptr},
    {"ASecondRopeIsNotKeptButNamesThePartner", {"rope9", "rope8"}, "rope9", "far2", "RopeConn2"},
    {"AnUnresolvedSecondRopeKeepsThePartner", {"rope9", "rope7"}, "rope9", "far1", "RopeConn1"},
};
class WinchPartner : public Winches, public ::testing::WithParamInterface<PartnerCase> {};

TEST_P(WinchPartner, LearnsThePartnerFromTheRopesPublishedEnds) {
    const PartnerCase& c = GetParam();
    loadWinch();
    for (const char* r : c.ropes) ropeAttached(r);
    EXPECT_EQ(rec()->rope.get(), actor(c.rope));
    EXPECT_EQ(rec()->ropePartner.get(), c.partner ? actor(c.partner) : nullptr);
    EXPECT_EQ(rec()->ropePartnerNode.get(), c.partner ? actor(c.partner)->GetObjectByName(c.partnerNode) : nullptr);
}
INSTANTIATE_TEST_SUITE_P(Table, WinchPartner, ::testing::ValuesIn(kPartnerCases), CASE_NAMES);

TEST_F(Winches, InNoSpaceItKeepsTheRopeButFindsNoPartner) {
    loadWinch();
    space()->DelActor(winch_);
    KxEventManager::Drain();
    ropeAttached("rope9");
    EXPECT_EQ(rec()->rope.get(), actor("rope9"));
    EXPECT_EQ(rec()->ropePartner.get(), nullptr);
}

// Any rope's goodbye forgets the rope and the partner.
TEST_F(Winches, ARopesGoodbyeForgetsRopeAndPartner) {
    loadWinch();
    ropeAttached("rope9");
    toWinch(new KxActorEvent(actor("rope8"), kx::EV_ROPE_DETACHED));
    EXPECT_EQ(rec()->rope.get(), nullptr);
    EXPECT_EQ(rec()->ropePartner.get(), nullptr);
    EXPECT_EQ(rec()->ropePartnerNode.get(), nullptr);
}

struct AnswerCase {
    const char* name;
    const char* state;
    bool partner;
    std::vector<std::string> switches;
};
const AnswerCase kAnswerCases[] = {
    {"IgnoredAtRest", "NeutralState", true, {}},
    {"RefusedWhileTheLightShows", "LightOnState", true, {"far1 76 off"}},
    {"RefusedWhileWinding", "PullingState", true, {"far1 76 off"}},
    {"NobodyToRefuse", "PullingState", false, {}},
};
class WinchAnswer : public Winches, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(WinchAnswer, APullAlongTheRopeIsRefusedToThePartner) {
    const AnswerCase& c = GetParam();
    loadWinch();
    if (c.partner) ropeAttached("rope9");
    if (std::string(c.state) != "NeutralState") beltSpeed(1);
    if (std::string(c.state) == "PullingState") toPulling();
    switches();
    toWinch(new KxLogicalEvent(actor("far1"), true, kx::EV_ROPE_PULL));
    EXPECT_EQ(switches(), c.switches);
    EXPECT_EQ(winchState(), c.state);
}
INSTANTIATE_TEST_SUITE_P(Table, WinchAnswer, ::testing::ValuesIn(kAnswerCases), CASE_NAMES);

// ================================================================ relay, belt gone, Reset, shutdown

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
class WinchRelay : public Winches, public ::testing::WithParamInterface<RelayCase> {};

TEST_P(WinchRelay, RelaysItsMovesToEachConnection) {
    const RelayCase& c = GetParam();
    loadWinch();
    if (c.belt) toWinch(new KxActorEvent(actor("belt1"), kx::EV_BELT_ATTACHED));
    if (c.rope) ropeAttached("rope9");
    const auto trace = newTrace();
    toWinch(new KxEvent(c.code));
    std::vector<std::string> to;
    const std::string tail = " @" + std::to_string(c.relayed);
    for (const std::string& l : linesOf(trace->Take(), "winch1"))
        if (l.rfind("send ", 0) == 0) {
            ASSERT_EQ(l.substr(l.size() - tail.size()), tail);
            to.push_back(l.substr(5, l.size() - 5 - tail.size()));
        }
    EXPECT_EQ(to, c.to);
}
INSTANTIATE_TEST_SUITE_P(Table, WinchRelay, ::testing::ValuesIn(kRelayCases), CASE_NAMES);

// The belt's goodbye and Reset both bring it back to rest through NeutralEntry; Reset keeps
// the belt and the rope.
TEST_F(Winches, BeltGoneAndResetReturnItToRest) {
    loadWinch();
    toWinch(new KxActorEvent(actor("belt1"), kx::EV_BELT_ATTACHED));
    ropeAttached("rope9");
    toPulling();
    everyone(kx::EV_RESET);
    EXPECT_EQ(winchState(), "NeutralState");
    EXPECT_EQ(rec()->belt.get(), actor("belt1"));
    EXPECT_EQ(rec()->rope.get(), actor("rope9"));
    beltSpeed(1);
    const auto trace = newTrace();
    toWinch(new KxActorEvent(actor("belt1"), kx::EV_BELT_DETACHED));
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "winch1"), {
                                                            "fire MainState>NeutralEntry @30 k1",
                                                            "exit LightOnState",
                                                            "exit MainState",
                                                            "enter MainState",
                                                            "enter NeutralEntry",
                                                            "fire NeutralEntry>NeutralState @30 k0",
                                                            "enter NeutralState",
                                                            "skill neutral start 4",
                                                        });
    EXPECT_EQ(rec()->belt.get(), nullptr);
}

TEST_F(Winches, ShutdownLeavesItDormant) {
    loadWinch();
    toPulling();
    everyone(kx::EV_SHUTDOWN);
    EXPECT_EQ(winchState(), "DormantState");
    beltSpeed(0);
    EXPECT_EQ(winchState(), "DormantState");
}

// ================================================================ a scenario through the game host

namespace {
using testing_support::TimedTrace;

// The road's bike drives the winch over a belt; the winch's rope runs through an eyehook to a
// load that declares a rope sink. The crew stand-in steps on the bike's first plunger.
const char* const kWinchRoad =
    "space WinchRoad\n"
    "actor W7175 bike1\nend\n"
    "actor W7078 winch1\n  at 100 0 0\nend\n"
    "actor CN6901 belt1\n  attr Actor1 s bike1-BeltNode\n  attr Actor2 s winch1-BeltNode\nend\n"
    "actor W7074 hook1\n  at 100 -100 0\nend\n"
    "actor TESTUNIT load1 -\n  at 200 -100 0\n  attr RopeSink s RopeConn1\nend\n"
    "actor CN6903 rope1\n  attr Act s winch1-RopeConn1,hook1-RopeConn1,load1-RopeConn1\nend\n"
    "actor R4499 crew1\n  at -15 -5 45\n  attr Mode s pick\nend\n";
const char* const kWinchRoadScript = "at 0.5 event * 43\nat 4.5 event * 59\n";

// State changes and the protocol between the actors, without the pulls and answers of each
// poll (the test looks at those by themselves).
bool scenarioLine(const std::string& l) {
    static const char* const kEvents[] = {" @29", " @30", " @31", " @35", " @36"};
    if (l.find(": enter ") != std::string::npos) return true;
    if (l.find(": send ") != std::string::npos)
        return std::any_of(std::begin(kEvents), std::end(kEvents), [&](const char* e) {
            return l.size() >= std::strlen(e) && l.compare(l.size() - std::strlen(e), std::strlen(e), e) == 0;
        });
    return l.find("attr BeltSpeed") != std::string::npos;
}
bool endsWith(const std::string& l, const char* tail) {
    return l.size() >= std::strlen(tail) && l.compare(l.size() - std::strlen(tail), std::strlen(tail), tail) == 0;
}
}  // namespace

// Go: the stand-in presses the bike, the bike runs the belt, the winch lights up and winds.
// Its drum takes in rope (the winding skill draws the rope's end in): the first pull finds
// the rope's first span still at rest and is answered by the rope; the later ones stretch it
// and reach the load through the eyehook. Reset puts everything back at rest.
TEST_F(Winches, PullsALoadThroughAnEyehookThroughTheGameHost) {
    TimedTrace trace(*game_);
    load(kWinchRoad);
    winch_ = actor("winch1");
    std::ofstream(dir_ / "road.script") << kWinchRoadScript;
    std::string error;
    ASSERT_TRUE(game_->LoadScript((dir_ / "road.script").string(), error)) << error;
    steps(150);  // to 5.0 s
    EXPECT_UNIT_TRACE(trace.Stamped(scenarioLine),
                      {
                          "0.00 bike1: enter MainState",
                          "0.00 bike1: enter BikeStartState",
                          "0.00 winch1: enter MainState",
                          "0.00 winch1: enter NeutralState",
                          "0.00 belt1: enter MainState",
                          "0.00 belt1: enter UnconnectedState",
                          "0.00 hook1: enter MainState",
                          "0.00 rope1: enter MainState",
                          "0.00 rope1: enter UnconnectedState",
                          "0.00 crew1: enter MainState",
                          "0.00 crew1: enter Waiting",
                          // the space is announced: the belt and the rope attach
                          "0.00 belt1: send bike1 @29",
                          "0.00 belt1: send winch1 @29",
                          "0.00 belt1: enter AttachedState",
                          "0.00 rope1: send winch1 @35",
                          "0.00 rope1: send load1 @35",
                          "0.00 rope1: send hook1 @35",
                          "0.00 rope1: enter AttachedState",
                          "0.03 bike1: enter BikeSetupChoice",
                          "0.03 bike1: enter BikeNeutralState",
                          // Go
                          "0.50 crew1: enter Running",
                          "0.60 bike1: enter BikePressState",
                          "1.00 bike1: enter BikeRunningState",
                          "1.00 belt1: attr BeltSpeed=1",
                          "1.00 belt1: send bike1 @31",
                          "1.00 belt1: send winch1 @31",
                          "1.00 winch1: enter LightOnState",
                          "2.53 winch1: enter PullingState",
                          // Reset
                          "4.50 belt1: attr BeltSpeed=0",
                          "4.50 bike1: enter MainState",
                          "4.50 bike1: enter BikeResetPort",
                          "4.50 bike1: enter BikeSetupChoice",
                          "4.50 bike1: enter BikeNeutralState",
                          "4.50 winch1: enter MainState",
                          "4.50 winch1: enter NeutralEntry",
                          "4.50 winch1: enter NeutralState",
                          "4.50 rope1: enter MainState",
                          "4.50 rope1: enter AttachedEntry",
                          "4.50 rope1: enter AttachedState",
                          "4.50 crew1: enter Waiting",
                          "4.50 belt1: send bike1 @31",
                          "4.50 belt1: send winch1 @31",
                      });
    // Each poll of "rope_start" pulls; as the drum draws the rope's end in, the pulls stretch
    // the rope and go on to the load. "rope_end" rests and lets the end back out.
    const Lines pulls = trace.Stamped([](const std::string& l) {
        return endsWith(l, "winch1: send rope1 @37") || endsWith(l, "rope1: send winch1 @76") || endsWith(l, "rope1: send load1 @37");
    });
    ASSERT_FALSE(pulls.empty());
    // the poll after the one that started the winding
    EXPECT_EQ(pulls.front(), "2.57 winch1: send rope1 @37");
    EXPECT_EQ(pulls[1], "2.57 rope1: send load1 @37");
    const auto at = [&](const char* stamp) {
        Lines out;
        for (const std::string& l : pulls)
            if (l.rfind(stamp, 0) == 0) out.push_back(l);
        return out;
    };
    EXPECT_TRUE(at("3.60").empty());  // "rope_end"
    EXPECT_EQ(at("3.00"), (Lines{"3.00 winch1: send rope1 @37", "3.00 rope1: send load1 @37"}));
    EXPECT_EQ(at("4.20"), (Lines{"4.20 winch1: send rope1 @37", "4.20 rope1: send load1 @37"}));
    // A new turn's first pull finds the rope's end let out to rest: the rope answers it.
    EXPECT_EQ(at("4.03"), (Lines{"4.03 winch1: send rope1 @37", "4.03 rope1: send winch1 @76"}));
    EXPECT_TRUE(at("4.60").empty());  // at rest after Reset
    const std::vector<Caught> caught = take();
    ASSERT_FALSE(caught.empty());
    const NiPoint3 hook = actor("hook1")->GetObjectByName("RopeConn1")->GetWorldTranslate();
    const NiPoint3 load = actor("load1")->GetObjectByName("RopeConn1")->GetWorldTranslate();
    for (const Caught& c : caught) {
        EXPECT_EQ(c.code, kx::EV_ROPE_PULL);
        EXPECT_EQ(c.from, "rope1");
        EXPECT_TRUE(c.withObject);
        EXPECT_TRUE(nearly(c.point, (hook - load).UnitVector()));  // drawn toward the eyehook
    }
}
