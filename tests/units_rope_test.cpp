// The rope (cn6903) through its real plug-in and the game host: attaching from "Act", slack
// and taut, passing pulls, cuts, turns, drags, Go and Reset, removal and shutdown, and that
// every unit told of the rope is told once when it goes. Its units are plain test units whose
// rope roles the level declares.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "RopeRecord.h"
#include "UnitScene.h"
#include "gadgetcore/KxConnLogic.h"

namespace {

using namespace unit_test_support;
using Record = rope::RopeRecord;

// Cutters of the two types that cut and one that does not; a rope whose model left nodes.
const std::vector<ExtraModel> kModels = {
    {"W7120", "class unit\n"},
    {"W7122", "class unit\n"},
    {"W7121", "class unit\n"},
    {"CN6903STALE", "class actor\nbehaviour rope\nnode old - at 0 0 0\nnode older old at 1 0 0\n"},
};

// A test unit's "RopeConn1" lies 20 above its origin. The rope nodes:
//   a1 (0, 0, 20) source       b1 (50, 0, 20) sink        e1 (0, -50, 20) end
//   t1 (0, 30, 20) through     t2 (40, 30, 20) through    z1 (40, 70, 20) sink
// so that a1-b1 spans 50, and a1 over t1 and t2 to z1 spans 30, 40 and 40.
std::string level(const std::string& act, const char* ropeType = "CN6903") {
    return "space Ropes\n"
           "actor TESTUNIT a1 -\n  attr RopeSource s RopeConn1\nend\n"
           "actor TESTUNIT b1 -\n  at 50 0 0\n  attr RopeSink s RopeConn1\nend\n"
           "actor TESTUNIT e1 -\n  at 0 -50 0\n  attr RopeEnd s RopeConn1\nend\n"
           "actor TESTUNIT t1 -\n  at 0 30 0\n  attr RopeThrough s RopeConn1\nend\n"
           "actor TESTUNIT t2 -\n  at 40 30 0\n  attr RopeThrough s RopeConn1\nend\n"
           "actor TESTUNIT z1 -\n  at 40 70 0\n  attr RopeSink s RopeConn1\nend\n"
           "actor W7120 cutter1 -\nend\n"
           "actor W7122 cutter2 -\nend\n"
           "actor W7121 cutter3 -\nend\n"
           "actor " + std::string(ropeType) + " rope1\n  attr Act s \"" + act + "\"\nend\n";
}
const char* const kTwoEnds = "a1-RopeConn1,b1-RopeConn1";
const char* const kOverTwo = "a1-RopeConn1,t1-RopeConn1,t2-RopeConn1,z1-RopeConn1";

class Ropes : public UnitScene {
protected:
    Ropes() : UnitScene("cn6903.so", kModels) {}
    void SetUp() override {
        UnitScene::SetUp();
        KxConnLogic::ClearForcedInvalid();
    }
    void TearDown() override {
        rope_ = nullptr;
        UnitScene::TearDown();
        KxConnLogic::ClearForcedInvalid();
    }
    // Loads the level with the rope's "Act" and announces every attribute.
    void lay(const std::string& act, const char* ropeType = "CN6903") {
        load(level(act, ropeType));
        rope_ = actor("rope1");
    }
    Record* rec() { return recordOf<Record>(rope_); }
    std::string ropeState() { return stateOf(rope_); }
    KxConnGeom* geometry() { return KxConnGeom::Of(rope_); }
    int children() {
        int n = 0;
        for (unsigned i = 0; i < rope_->GetArrayCount(); ++i) n += rope_->GetAt(i) != nullptr;
        return n;
    }
    std::string text(const char* attribute) {
        std::string v = "(missing)";
        rope_->GetAttribute(attribute, v);
        return v;
    }
    NiPoint3 node(const char* unit) { return actor(unit)->GetObjectByName("RopeConn1")->GetWorldTranslate(); }
    void move(const char* unit, const NiPoint3& by) {
        KxActor* a = actor(unit);
        a->SetTranslate(a->GetTranslate() + by);
        a->Update();
    }
    void timer() { send(rope_, new KxEvent(kx::EV_TIMER)); }
    void relay(const char* from, int code) { send(rope_, new KxActorEvent(actor(from), code)); }
    void pull(const char* from, const NiPoint3& at) { send(rope_, new KxHitEvent(actor(from), at, nullptr, kx::EV_ROPE_PULL)); }
    void cut(const char* cutter, const NiPoint3& at, const NiPoint3& sweep, bool withNode = true) {
        KxActor* c = actor(cutter);
        place(cutter, at);
        send(rope_, new KxHitEvent(c, sweep, withNode ? c : nullptr, kx::EV_CUT));
    }

    NiPointer<KxActor> rope_;
};

// The receivers of the rope's sends of one code, in order.
std::vector<std::string> sent(const Lines& ropeLines, int code) {
    std::vector<std::string> to;
    const std::string tail = " @" + std::to_string(code);
    for (const std::string& l : ropeLines)
        if (l.rfind("send ", 0) == 0 && l.size() > tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0)
            to.push_back(l.substr(5, l.size() - 5 - tail.size()));
    return to;
}
using Names = std::vector<std::string>;

}  // namespace

template <class Case>
    requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}
#define CASE_NAMES [](const auto& i) { return std::string(i.param.name); }

// ================================================================ attaching

struct AttachCase {
    const char* name;
    const char* act;
    bool attached;
    Names told;  // 35: the first end, the last end, then the through points
    const char* actor0;
    const char* actor1;
    float span0, span1;
};
const AttachCase kAttachCases[] = {
    {"TwoEnds", kTwoEnds, true, {"a1", "b1"}, "a1", "b1", 50, 50},
    {"OverTwoThroughPoints", kOverTwo, true, {"a1", "z1", "t1", "t2"}, "a1", "z1", 30, 40},
    {"AnEndUnitMayStartIt", "e1-RopeConn1,t1-RopeConn1,z1-RopeConn1", true, {"e1", "z1", "t1"}, "e1", "z1", 80, 56.5685425f},
    {"UnreadableAndUnknownElementsAreSkipped", "junk,-RopeConn1,nobody-RopeConn1,a1-RopeConn1,a1-RopeConn2,b1-RopeConn1", true,
     {"a1", "b1"}, "a1", "b1", 50, 50},
    {"OneEndWaits", "a1-RopeConn1", false, {}, nullptr, nullptr, 0, 0},
    {"EndingAtAThroughPointWaits", "a1-RopeConn1,t1-RopeConn1", false, {}, nullptr, nullptr, 0, 0},
    {"TwoSinksDoNotPair", "b1-RopeConn1,z1-RopeConn1", false, {}, nullptr, nullptr, 0, 0},
    {"AnEmptyListWaits", "", false, {}, nullptr, nullptr, 0, 0},
};
class RopeAttach : public Ropes, public ::testing::WithParamInterface<AttachCase> {};

TEST_P(RopeAttach, AttachesTheUnitsActListsOnceTheRopeIsComplete) {
    const AttachCase& c = GetParam();
    const auto trace = newTrace();
    lay(c.act);
    const Lines lines = linesOf(trace->Take(), "rope1");
    EXPECT_EQ(sent(lines, kx::EV_ROPE_ATTACHED), c.told);
    EXPECT_EQ(ropeState(), c.attached ? "AttachedState" : "UnconnectedState");
    EXPECT_FALSE(rope_->GetAppCulled());
    if (!c.attached) {
        EXPECT_EQ(text("Actor0"), "(missing)");
        EXPECT_EQ(geometry(), nullptr);
        return;
    }
    EXPECT_EQ(text("Actor0"), c.actor0);
    EXPECT_EQ(text("Conn0"), "RopeConn1");
    EXPECT_EQ(text("Actor1"), c.actor1);
    EXPECT_EQ(text("Conn1"), "RopeConn1");
    EXPECT_NEAR(rec()->spanLength0, c.span0, 1e-3f);
    EXPECT_NEAR(rec()->spanLength1, c.span1, 1e-3f);
    EXPECT_FALSE(rec()->slackShown);
    ASSERT_NE(geometry(), nullptr);
    EXPECT_EQ(geometry()->course.size(), c.told.size());
    EXPECT_EQ(geometry()->rebuilds, 1);
    EXPECT_EQ(rec()->ropeLogic.GetGeomCalls().orientPulleys, 1);
}
INSTANTIATE_TEST_SUITE_P(Table, RopeAttach, ::testing::ValuesIn(kAttachCases), CASE_NAMES);

// The units are told before the ends are published, and each published end is announced.
TEST_F(Ropes, TellsItsUnitsThenPublishesItsEnds) {
    const auto trace = newTrace();
    load(level(kTwoEnds));  // the level's announcement lays it
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "rope1"), {
                                                           "attr Act=a1-RopeConn1,b1-RopeConn1",
                                                           "enter MainState",
                                                           "enter UnconnectedState",
                                                           "send a1 @35",
                                                           "send b1 @35",
                                                           "attr Actor0=a1",
                                                           "send rope1 @25",
                                                           "attr Conn0=RopeConn1",
                                                           "send rope1 @25",
                                                           "attr Actor1=b1",
                                                           "send rope1 @25",
                                                           "attr Conn1=RopeConn1",
                                                           "send rope1 @25",
                                                           "fire UnconnectedState>AttachedState @25 k0",
                                                           "exit UnconnectedState",
                                                           "enter AttachedState",
                                                       });
}

// Only a change of "Act" attaches; an incomplete list waits for the next one, which adds the
// units the first lacked.
TEST_F(Ropes, OnlyAChangeOfActAttachesAndAnIncompleteListWaitsForTheNext) {
    load(level("a1-RopeConn1"));  // the level's announcement: one unit, incomplete
    rope_ = actor("rope1");
    EXPECT_EQ(rec()->ropeLogic.GetNumActors(), 1);
    EXPECT_EQ(ropeState(), "UnconnectedState");
    rope_->SetAttribute("Other", "b1-RopeConn1", true);
    KxEventManager::Drain();
    EXPECT_EQ(rec()->ropeLogic.GetNumActors(), 1);
    EXPECT_EQ(ropeState(), "UnconnectedState");
    rope_->SetAttribute("Act", kTwoEnds, true);
    KxEventManager::Drain();
    EXPECT_EQ(ropeState(), "AttachedState");
    EXPECT_EQ(rec()->ropeLogic.GetNumActors(), 2);
    EXPECT_EQ(text("Actor1"), "b1");
}

// A rope loaded with a puzzle starts without the scene children its model or save left.
TEST_F(Ropes, StartsWithoutStaleChildren) {
    lay("a1-RopeConn1", "CN6903STALE");
    EXPECT_EQ(children(), 0);
    EXPECT_EQ(rope_->GetObjectByName("old"), nullptr);
}

// ================================================================ slack and taut

struct SlackCase {
    const char* name;
    const char* act;
    const char* mover;
    NiPoint3 by;
    bool slack;
};
const SlackCase kSlackCases[] = {
    {"ShorterByLessThanOneStaysTaut", kTwoEnds, "b1", {-0.9f, 0, 0}, false},
    {"ShorterByMoreThanOneGoesSlack", kTwoEnds, "b1", {-1.1f, 0, 0}, true},
    {"LongerStaysTaut", kTwoEnds, "b1", {5, 0, 0}, false},
    {"OverThroughPointsTheEndSpansCount", kOverTwo, "z1", {0, -1.1f, 0}, true},
    {"OverThroughPointsTheFirstSpanCounts", kOverTwo, "a1", {0, 1.1f, 0}, true},
    // the middle span shorter by 5, the last span longer by 0.31
    {"TheMiddleSpanDoesNotCount", kOverTwo, "t2", {-5, 0, 0}, false},
};
class RopeSlack : public Ropes, public ::testing::WithParamInterface<SlackCase> {};

TEST_P(RopeSlack, LooksSlackOnlyWhenShorterThanAtRestByMoreThanOne) {
    const SlackCase& c = GetParam();
    lay(c.act);
    move(c.mover, c.by);
    timer();
    timer();  // the look changes once
    const KxConnLogic::GeomCalls& calls = rec()->ropeLogic.GetGeomCalls();
    EXPECT_EQ(rec()->slackShown, c.slack);
    EXPECT_EQ(calls.slack, c.slack ? 1 : 0);
    EXPECT_EQ(calls.taut, 0);
    EXPECT_EQ(geometry()->look, c.slack ? "slack" : "plain");
    EXPECT_EQ(geometry()->builds, 3);  // laid, then re-laid on each timer
    move(c.mover, -c.by);
    timer();
    timer();
    EXPECT_FALSE(rec()->slackShown);
    EXPECT_EQ(calls.taut, c.slack ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Table, RopeSlack, ::testing::ValuesIn(kSlackCases), CASE_NAMES);

// ================================================================ pulls

struct PullCase {
    const char* name;
    const char* act;
    const char* puller;
    NiPoint3 stretch;      // the pull's point: the puller's rope node moved by this
    const char* answered;  // 76 to it; null: 37 onward
    const char* reached;   // 37 to it, with the far end's node and the direction below
    NiPoint3 direction;  // the way the far end is drawn: a unit vector, whatever the span
    float length;
};
const PullCase kPullCases[] = {
    {"AtRestIsAnsweredToThePuller", kTwoEnds, "a1", {0, 0, 0}, "a1", nullptr, {}, 50},
    {"AStretchOfExactlyATenthIsAnswered", kTwoEnds, "a1", {-0.1f, 0, 0}, "a1", nullptr, {}, 50.1f},
    {"ALongerStretchReachesTheFarEnd", kTwoEnds, "a1", {-0.2f, 0, 0}, nullptr, "b1", {-1, 0, 0}, 50.2f},
    {"FromTheLastEndItReachesTheFirst", kTwoEnds, "b1", {0.2f, 0, 0}, nullptr, "a1", {1, 0, 0}, 50.2f},
    {"AnyOtherPullerCountsAsTheLastEnd", kTwoEnds, "e1", {0, 50, 0}, "b1", nullptr, {}, 0},
    {"OverThroughPointsTheFirstSpanIsStretched", kOverTwo, "a1", {0, -0.2f, 0}, nullptr, "z1", {0, -1, 0}, 30.2f},
    {"OverThroughPointsTheLastEndPullsTheFirst", kOverTwo, "z1", {0, 0.2f, 0}, nullptr, "a1", {0, 1, 0}, 40.2f},
    // measured against the last span's 40, not the first span's 30
    {"OverThroughPointsTheLastSpanIsMeasured", kOverTwo, "z1", {0, 0.05f, 0}, "z1", nullptr, {}, 40.05f},
};
class RopePull : public Ropes, public ::testing::WithParamInterface<PullCase> {};

TEST_P(RopePull, PassesAPullOnOnlyWhenItStretchesThePullersSpan) {
    const PullCase& c = GetParam();
    lay(c.act);
    take();
    const auto trace = newTrace();
    pull(c.puller, node(c.puller) + c.stretch);
    const Lines lines = linesOf(trace->Take(), "rope1");
    const std::vector<Caught> caught = take();
    if (c.answered) {
        EXPECT_EQ(sent(lines, kx::EV_SWITCH), Names{c.answered});
        EXPECT_TRUE(caught.empty());
    } else {
        EXPECT_TRUE(sent(lines, kx::EV_SWITCH).empty());
        ASSERT_EQ(caught.size(), 1u);
        EXPECT_EQ(caught[0].code, kx::EV_ROPE_PULL);
        EXPECT_EQ(caught[0].from, "rope1");
        EXPECT_TRUE(caught[0].withObject);
        EXPECT_TRUE(nearly(caught[0].point, c.direction))
            << caught[0].point.x << " " << caught[0].point.y << " " << caught[0].point.z;
        EXPECT_EQ(sent(lines, kx::EV_ROPE_PULL), Names{c.reached});
        EXPECT_EQ(rec()->pulledEnd, actor(c.reached));
    }
    if (c.length > 0) {
        EXPECT_NEAR(rec()->pullLength, c.length, 1e-4f);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, RopePull, ::testing::ValuesIn(kPullCases), CASE_NAMES);

// A rope partner's answer is a logical 37; only a hit event is a pull.
TEST_F(Ropes, ALogicalPullIsNoPull) {
    lay(kTwoEnds);
    const auto trace = newTrace();
    send(rope_, new KxLogicalEvent(actor("a1"), true, kx::EV_ROPE_PULL));
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "rope1"), {});
}

// ================================================================ cuts

struct CutCase {
    const char* name;
    const char* act;
    const char* cutter;
    NiPoint3 at, sweep;
    bool withNode;
    bool cuts;
};
const CutCase kCutCases[] = {
    {"ASweepAcrossCuts", kTwoEnds, "cutter1", {25, -10, 20}, {0, 20, 0}, true, true},
    {"TheOtherCutterTypeCuts", kTwoEnds, "cutter2", {25, -10, 20}, {0, 20, 0}, true, true},
    {"AnyOtherTypeNeverCuts", kTwoEnds, "cutter3", {25, -10, 20}, {0, 20, 0}, true, false},
    {"ASweepThatStopsShortMisses", kTwoEnds, "cutter1", {25, -10, 20}, {0, 5, 0}, true, false},
    {"ASweepAcrossTheLineBeyondAnEndCuts", kTwoEnds, "cutter1", {80, -10, 20}, {0, 20, 0}, true, true},
    {"JustUnderTenAwayCuts", kTwoEnds, "cutter1", {25, -10, 29.9f}, {0, 20, 0}, true, true},
    {"TenAwayMisses", kTwoEnds, "cutter1", {25, -10, 30}, {0, 20, 0}, true, false},
    {"WithoutANodeItIsNoCut", kTwoEnds, "cutter1", {25, -10, 20}, {0, 20, 0}, false, false},
    {"TheLastSpanOverThroughPoints", kOverTwo, "cutter1", {30, 55, 20}, {20, 0, 0}, true, true},
    {"TheMiddleSpanOverThroughPoints", kOverTwo, "cutter1", {20, 20, 20}, {0, 20, 0}, true, true},
    {"BesideEverySpanMisses", kOverTwo, "cutter1", {20, 50, 20}, {0, 5, 0}, true, false},
};
class RopeCut : public Ropes, public ::testing::WithParamInterface<CutCase> {};

TEST_P(RopeCut, BreaksWhenACutterSweepsAcrossASpan) {
    const CutCase& c = GetParam();
    lay(c.act);
    const auto trace = newTrace();
    cut(c.cutter, c.at, c.sweep, c.withNode);
    const Lines lines = linesOf(trace->Take(), "rope1");
    EXPECT_EQ(ropeState(), c.cuts ? "BrokenState" : "AttachedState");
    EXPECT_EQ(children(), c.cuts ? 0 : 1);
    const Names everyUnit = std::string(c.act) == kTwoEnds ? Names{"a1", "b1"} : Names{"a1", "t1", "t2", "z1"};
    EXPECT_EQ(sent(lines, kx::EV_ROPE_DETACHED), c.cuts ? everyUnit : Names{});
    EXPECT_TRUE(rec()->ropeLogic.Complete());  // a cut rope keeps its units
}
INSTANTIATE_TEST_SUITE_P(Table, RopeCut, ::testing::ValuesIn(kCutCases), CASE_NAMES);

// A cut event must be a hit event; a laser breaks any complete rope and no incomplete one.
TEST_F(Ropes, ALaserBreaksOnlyACompleteRopeAndACutMustBeAHit) {
    lay("a1-RopeConn1");
    send(rope_, new KxActorEvent(actor("cutter1"), kx::EV_LASER_HIT));
    EXPECT_EQ(ropeState(), "UnconnectedState");
    rope_->SetAttribute("Act", kTwoEnds, true);
    KxEventManager::Drain();
    send(rope_, new KxLogicalEvent(actor("cutter1"), true, kx::EV_CUT));
    EXPECT_EQ(ropeState(), "AttachedState");
    send(rope_, new KxActorEvent(actor("cutter1"), kx::EV_LASER_HIT));
    EXPECT_EQ(ropeState(), "BrokenState");
}

// Reset lays a cut rope again and tells its units of it again; from then on each unit is
// told of the rope's going once, however often it is hit or however it goes.
TEST_F(Ropes, ResetMendsACutRopeAndEachGoingIsToldOnce) {
    lay(kOverTwo);
    const auto trace = newTrace();
    send(rope_, new KxActorEvent(actor("cutter1"), kx::EV_LASER_HIT));
    send(rope_, new KxActorEvent(actor("cutter1"), kx::EV_LASER_HIT));  // broken already
    everyone(kx::EV_RESET);
    EXPECT_EQ(ropeState(), "AttachedState");
    EXPECT_EQ(children(), 1);
    cut("cutter1", {30, 55, 20}, {20, 0, 0});
    remove("t1");  // the rope goes from the space: its units were told at the cut
    steps(1);
    const Lines lines = linesOf(trace->Take(), "rope1");
    EXPECT_EQ(sent(lines, kx::EV_ROPE_DETACHED), (Names{"a1", "t1", "t2", "z1", "a1", "t1", "t2", "z1"}));
    EXPECT_EQ(sent(lines, kx::EV_ROPE_ATTACHED), (Names{"a1", "z1", "t1", "t2"}));
    EXPECT_EQ(actor("rope1"), nullptr);
    EXPECT_EQ(ropeState(), "DormantState");
}

// ================================================================ turns and drags

// A turn that leaves the rope lying measures it again and shows it taut.
TEST_F(Ropes, ATurnThatKeepsItValidMeasuresAgainAndShowsItTaut) {
    lay(kTwoEnds);
    move("b1", {-5, 0, 0});
    timer();
    ASSERT_TRUE(rec()->slackShown);
    const auto trace = newTrace();
    relay("b1", kx::EV_CONN_END_ROTATED);
    EXPECT_EQ(ropeState(), "AttachedState");
    EXPECT_FALSE(rec()->slackShown);
    EXPECT_EQ(geometry()->look, "taut");
    EXPECT_NEAR(rec()->spanLength0, 45, 1e-4f);
    EXPECT_TRUE(sent(linesOf(trace->Take(), "rope1"), kx::EV_ROPE_DETACHED).empty());
}

struct GoneCase {
    const char* name;
    const char* act;
    int code;  // 84 while attached, or 83 after an 82
    bool forced;
    Names told;
};
// Every unit the rope told hears that it goes, the last end over through points too.
const GoneCase kGoneCases[] = {
    {"TurnedOutOfShape", kTwoEnds, kx::EV_CONN_END_ROTATED, false, {"a1", "b1"}},
    {"TurnedWhereItCannotLie", kOverTwo, kx::EV_CONN_END_ROTATED, true, {"a1", "t1", "t2", "z1"}},
    {"DroppedOutOfShape", kTwoEnds, kx::EV_CONN_END_PLACED, false, {"a1", "b1"}},
    {"DroppedWhereItCannotLie", kOverTwo, kx::EV_CONN_END_PLACED, true, {"a1", "t1", "t2", "z1"}},
};
class RopeGone : public Ropes, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(RopeGone, AnInvalidTurnOrDropDeletesItAndTellsEveryUnit) {
    const GoneCase& c = GetParam();
    lay(c.act);
    const auto trace = newTrace();
    if (c.code == kx::EV_CONN_END_PLACED) relay("a1", kx::EV_CONN_END_MOVED);
    if (c.forced) KxConnLogic::ForceConnectionInvalid(rope_, true);
    else place("a1", actor("b1")->GetTranslate());  // both ends on one point
    relay("a1", c.code);
    EXPECT_EQ(ropeState(), c.code == kx::EV_CONN_END_PLACED ? "DetachedState" : "BrokenState");
    EXPECT_EQ(rec()->ropeLogic.GetNumActors(), 0);
    relay("a1", c.code);  // nothing more to tell
    steps(1);
    EXPECT_EQ(actor("rope1"), nullptr);
    EXPECT_EQ(sent(linesOf(trace->Take(), "rope1"), kx::EV_ROPE_DETACHED), c.told);
}
INSTANTIATE_TEST_SUITE_P(Table, RopeGone, ::testing::ValuesIn(kGoneCases), CASE_NAMES);

// A dragged unit takes the rope along on every poll; the drop lays it again where it fits and
// measures it there. A move of a unit the rope does not hold changes nothing.
TEST_F(Ropes, FollowsADraggedUnitAndMeasuresItWhereItIsDropped) {
    lay(kTwoEnds);
    relay("e1", kx::EV_CONN_END_MOVED);
    EXPECT_EQ(ropeState(), "AttachedState");
    relay("b1", kx::EV_CONN_END_MOVED);
    EXPECT_EQ(ropeState(), "DetachedState");
    EXPECT_EQ(geometry()->look, "taut");
    move("b1", {10, 0, 0});
    steps(2);
    EXPECT_EQ(geometry()->builds, 3);
    EXPECT_TRUE(nearly(geometry()->course.back(), node("b1")));
    relay("b1", kx::EV_CONN_END_PLACED);
    EXPECT_EQ(ropeState(), "AttachedState");
    EXPECT_NEAR(rec()->spanLength0, 60, 1e-4f);
    EXPECT_NEAR(rec()->spanLength1, 60, 1e-4f);
}

// ================================================================ Go and Reset

TEST_F(Ropes, GoMeasuresOnlyACompleteRope) {
    lay("a1-RopeConn1");
    everyone(kx::EV_GO);
    EXPECT_EQ(rec()->spanLength0, 0.0f);
    rope_->SetAttribute("Act", kOverTwo, true);
    KxEventManager::Drain();
    move("z1", {0, 10, 0});
    move("a1", {0, -5, 0});
    everyone(kx::EV_GO);
    EXPECT_NEAR(rec()->spanLength0, 35, 1e-4f);
    EXPECT_NEAR(rec()->spanLength1, 50, 1e-4f);
}

// Reset lays a complete rope afresh and shows it taut; an incomplete one ignores it.
TEST_F(Ropes, ResetLaysACompleteRopeAfreshTaut) {
    lay("a1-RopeConn1");
    everyone(kx::EV_RESET);
    EXPECT_EQ(ropeState(), "UnconnectedState");
    rope_->SetAttribute("Act", kTwoEnds, true);
    KxEventManager::Drain();
    move("b1", {-5, 0, 0});
    timer();
    const auto trace = newTrace();
    everyone(kx::EV_RESET);
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "rope1"), {
                                                           "fire MainState>AttachedEntry @59 k1",
                                                           "exit AttachedState",
                                                           "exit MainState",
                                                           "enter MainState",
                                                           "enter AttachedEntry",
                                                           "fire AttachedEntry>AttachedState @59 k0",
                                                           "enter AttachedState",
                                                       });
    EXPECT_FALSE(rec()->slackShown);
    EXPECT_EQ(geometry()->look, "taut");
    EXPECT_EQ(geometry()->rebuilds, 2);
    EXPECT_EQ(children(), 1);
}

// ================================================================ removal and shutdown

struct RemovalCase {
    const char* name;
    const char* act;
    const char* removed;
    Names told;  // from the last unit backward, the removed one left out
    bool ropeDeleted;
};
const RemovalCase kRemovalCases[] = {
    {"AnEnd", kOverTwo, "z1", {"t2", "t1", "a1"}, true},
    {"AThroughPoint", kOverTwo, "t1", {"z1", "t2", "a1"}, true},
    {"TheRopeItself", kOverTwo, "rope1", {"z1", "t2", "t1", "a1"}, false},
    {"AUnitOfAnIncompleteRope", "a1-RopeConn1", "a1", {}, true},
};
class RopeRemoval : public Ropes, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RopeRemoval, ARemovedUnitOrRopeEndsItForEveryOtherUnit) {
    const RemovalCase& c = GetParam();
    lay(c.act);
    const auto trace = newTrace();
    remove(c.removed);
    EXPECT_EQ(ropeState(), "DormantState");
    EXPECT_EQ(rec()->ropeLogic.GetNumActors(), 0);
    EXPECT_EQ(geometry(), nullptr);
    EXPECT_EQ(sent(linesOf(trace->Take(), "rope1"), kx::EV_ROPE_DETACHED), c.told);
    if (c.ropeDeleted) {
        EXPECT_EQ(rope_->space, space());
        steps(1);
        EXPECT_EQ(rope_->space, nullptr);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, RopeRemoval, ::testing::ValuesIn(kRemovalCases), CASE_NAMES);

TEST_F(Ropes, AnotherActorsRemovalChangesNothing) {
    lay(kTwoEnds);
    remove("e1");
    EXPECT_EQ(ropeState(), "AttachedState");
}

// Shutdown tells every unit, in course order, and leaves nothing laid.
TEST_F(Ropes, ShutdownTellsEveryUnitOnce) {
    lay(kOverTwo);
    const auto trace = newTrace();
    game_->Shutdown();
    EXPECT_EQ(sent(linesOf(trace->Take(), "rope1"), kx::EV_ROPE_DETACHED), (Names{"a1", "t1", "t2", "z1"}));
}
