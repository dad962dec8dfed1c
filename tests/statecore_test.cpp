// The framework's firing rules, shown as traces of a test machine built with the frame kit
// and loaded as a real plug-in through the host's loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "TraceText.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxEventManager.h"

using testing_support::Harness;
using testing_support::TraceOptions;
using testing_support::TraceText;
using Lines = std::vector<std::string>;

namespace {

// One row is one test. The setup codes bring the machine to the state of interest untraced, and
// the traced codes then run with the recorder on. InnermostStateFirst, for example, uses 1001 and
// 1010 to get from Idle through A to X, so that its expected lines start with the firing on 1031.
struct Scenario {
    const char* name;
    std::vector<int> setup;   // delivered before the trace starts
    std::vector<int> traced;  // delivered while tracing
    // The whole list is compared in order, so an extra, missing or moved line fails the row. A
    // firing reads as its fire line, the exits from the innermost state outwards, the action, then
    // the entries from the outside in. The k number is the kind of transition: k0 ordinary, k1
    // reentry, k2 internal, which has neither exits nor entries.
    Lines expected;
    // A row that gives its own options replaces this default as a whole instead of adding to it,
    // which is why the rows asking for offers state guards = false again.
    TraceOptions options = {.guards = false};
};

// The test machine's layout is drawn at the top of TestMachine.cpp; "a" is the actor.
const Scenario kScenarios[] = {
    {"InnermostStateFirst", {1001, 1010}, {1031},
     {"fire X>Y @1031 k0", "exit X", "X.exit@1031", "actX1031@1031", "enter Y", "Y.entry@1031"}},
    {"OuterCompositeWhenInnerHasNone", {1001, 1010, 1031}, {1030},
     {"fire Outer>Idle @1030 k0", "exit Y", "Y.exit@1030", "exit Inner", "Inner.exit@1030", "exit Outer",
      "Outer.exit@1030", "actOuter103x@1030", "enter Idle", "Idle.entry@1030"}},
    {"FirstTrueGuardFiresAndIsAskedOnce", {1001}, {1010},
     {"guardFalse@1010", "guard A>B @1010 = 0", "guardTrue@1010", "guard A>Inner @1010 = 1",
      "fire A>Inner @1010 k0", "exit A", "A.exit@1010", "actTrue@1010", "enter Inner", "Inner.entry@1010",
      "enter X", "X.entry@1010"},
     {.guards = true}},
    {"TriggerTableBeforeGuard", {}, {1103, 1102, 1101},
     {"guard Idle>Idle @1102 = 1", "fire Idle>Idle @1102 k2", "act110x@1102", "guard1101@1101",
      "guard Idle>Idle @1101 = 0"},
     {.guards = true}},
    {"DirectEntryTakesInitialState", {}, {1001},
     {"fire Idle>Outer @1001 k0", "exit Idle", "Idle.exit@1001", "act1001@1001", "enter Outer",
      "Outer.entry@1001", "enter A", "A.entry@1001", "fire EchoState>EchoState @1001 k2", "echo@1001"}},
    {"DirectEntryResumesShallowHistory", {1001, 1042, 1030}, {1001},
     {"fire Idle>Outer @1001 k0", "exit Idle", "Idle.exit@1001", "act1001@1001", "enter Outer",
      "Outer.entry@1001", "enter B", "B.entry@1001", "send a @1073", "fire EchoState>EchoState @1001 k2",
      "echo@1001"}},
    {"EntryPortIgnoresHistory", {1001, 1010, 1030}, {1002},
     {"fire Idle>OuterEntryB @1002 k0", "exit Idle", "Idle.exit@1002", "act1002@1002", "enter Outer",
      "Outer.entry@1002", "enter OuterEntryB", "OuterEntryB.code@1002", "fire OuterEntryB>B @1002 k0",
      "actOuterEntryB@1002", "enter B", "B.entry@1002", "send a @1073"}},
    {"EntryPortChainAcrossComposites", {}, {1003},
     {"fire Idle>OuterToInner @1003 k0", "exit Idle", "Idle.exit@1003", "act1003@1003", "enter Outer",
      "Outer.entry@1003", "enter OuterToInner", "fire OuterToInner>InnerEntryY @1003 k0",
      "actOuterToInner@1003", "enter Inner", "Inner.entry@1003", "enter InnerEntryY",
      "InnerEntryY.code@1003", "fire InnerEntryY>Y @1003 k0", "actInnerEntryY@1003", "enter Y",
      "Y.entry@1003"}},
    {"ExitPortChainRunsInnerExitsThenCompositeThenPort", {1001, 1010}, {1020},
     {"fire X>InnerExit @1020 k0", "exit X", "X.exit@1020", "exit Inner", "Inner.exit@1020", "act1020@1020",
      "enter InnerExit", "InnerExit.code@1020", "fire InnerExit>OuterExit @1020 k0", "exit Outer",
      "Outer.exit@1020", "actInnerExit@1020", "enter OuterExit", "OuterExit.code@1020",
      "fire OuterExit>Idle @1020 k0", "actOuterExit@1020", "enter Idle", "Idle.entry@1020"}},
    {"ExternalToInnerStateKeepsTheSourceComposite", {1001}, {1042},
     {"fire Outer>B @1042 k0", "exit A", "A.exit@1042", "act1042@1042", "enter B", "B.entry@1042",
      "send a @1073"}},
    {"ExternalSelfTransitionOfPlainState", {1001}, {1011},
     {"fire A>A @1011 k0", "exit A", "A.exit@1011", "actAtoA@1011", "enter A", "A.entry@1011"}},
    {"ReentryLeavesAndReentersTheComposite", {1001}, {1040},
     {"fire Outer>Outer @1040 k1", "exit A", "A.exit@1040", "exit Outer", "Outer.exit@1040", "act1040@1040",
      "enter Outer", "Outer.entry@1040", "enter A", "A.entry@1040"}},
    {"ReentryThroughAnEntryPort", {1001}, {1041},
     {"fire Outer>OuterEntryB @1041 k1", "exit A", "A.exit@1041", "exit Outer", "Outer.exit@1041",
      "act1041@1041", "enter Outer", "Outer.entry@1041", "enter OuterEntryB", "OuterEntryB.code@1041",
      "fire OuterEntryB>B @1041 k0", "actOuterEntryB@1041", "enter B", "B.entry@1041", "send a @1073"}},
    {"InternalRunsOnlyTheAction", {1001, 1042}, {1050}, {"fire B>B @1050 k2", "act1050@1050"}},
    {"ChoicePointTakesTheBranchByExactName", {1061}, {1060},
     {"fire Idle>OuterChoice @1060 k0", "exit Idle", "Idle.exit@1060", "act1060@1060", "enter Outer",
      "Outer.entry@1060", "enter OuterChoice", "choose@1060", "fire OuterChoice>InnerEntryY @1060 k0",
      "branchY@1060", "enter Inner", "Inner.entry@1060", "enter InnerEntryY", "InnerEntryY.code@1060",
      "fire InnerEntryY>Y @1060 k0", "actInnerEntryY@1060", "enter Y", "Y.entry@1060"}},
    {"ChoiceBranchLeavingItsComposite", {1062}, {1060},
     {"fire Idle>OuterChoice @1060 k0", "exit Idle", "Idle.exit@1060", "act1060@1060", "enter Outer",
      "Outer.entry@1060", "enter OuterChoice", "choose@1060", "fire OuterChoice>Idle @1060 k0", "exit Outer",
      "Outer.exit@1060", "branchIdle@1060", "enter Idle", "Idle.entry@1060"}},
    {"UnknownBranchNameLeavesTheCompositeActive", {1063}, {1060, 1030},
     {"fire Idle>OuterChoice @1060 k0", "exit Idle", "Idle.exit@1060", "act1060@1060", "enter Outer",
      "Outer.entry@1060", "enter OuterChoice", "choose@1060", "nobranch OuterChoice 'toy'",
      "fire Outer>Idle @1030 k0", "exit Outer", "Outer.exit@1030", "actOuter103x@1030", "enter Idle",
      "Idle.entry@1030"}},
    {"CompositeWithoutInitialStaysActive", {}, {1100, 1001},
     {"fire Idle>Bare @1100 k0", "exit Idle", "Idle.exit@1100", "act1100@1100", "enter Bare",
      "Bare.entry@1100", "fire Bare>Idle @1001 k0", "exit Bare", "Bare.exit@1001", "actBare@1001",
      "enter Idle", "Idle.entry@1001", "fire EchoState>EchoState @1001 k2", "echo@1001"}},
    {"SendsFromAnActionArriveAfterTheFiringInOrder", {}, {1070},
     {"offer TestMachine Idle @1070", "fire Idle>Idle @1070 k2", "sendTwo@1070", "send a @1071",
      "send a @1072", "offer EchoMachine EchoState @1070", "offer TestMachine Idle @1071",
      "offer EchoMachine EchoState @1071", "offer TestMachine Idle @1072", "offer EchoMachine EchoState @1072"},
     {.offered = true, .guards = false}},
    {"SendFromEntryCodeArrivesAfterTheFiring", {1001}, {1042},
     {"offer TestMachine A @1042", "fire Outer>B @1042 k0", "exit A", "A.exit@1042", "act1042@1042",
      "enter B", "B.entry@1042", "send a @1073", "offer EchoMachine EchoState @1042",
      "offer TestMachine B @1073", "offer EchoMachine EchoState @1073"},
     {.offered = true, .guards = false}},
    {"ShutdownGoesToTheFinalState", {}, {23},
     {"fire MainState>DormantState @23 k0", "exit Idle", "Idle.exit@23", "exit MainState", "Main.exit@23",
      "act23@23", "enter DormantState", "Dormant.entry@23"}},
};

// Holds no state of its own: each scenario loads the plug-in and spawns its actor afresh in the
// test body, so no row depends on where another left the machine.
class FiringRules : public ::testing::TestWithParam<Scenario> {};

TEST_P(FiringRules, TraceMatches) {
    const Scenario& s = GetParam();
    Harness h("test_machine.so");
    // Stops here if the plug-in did not load, since the spawn below needs the machine that comes
    // with it.
    ASSERT_EQ(h.LoadError(), "");
    KxActor* a = h.Spawn("a", "test_machine");
    // Start-up code broadcasts 1090. Delivering it now keeps its firings out of the trace and the
    // queue empty before the setup codes.
    h.Drain();
    for (int code : s.setup) h.Send(a, code);
    // Must come after the setup loop, or the setup firings would be recorded as well and no row
    // with setup codes would match.
    TraceText trace(s.options);
    for (int code : s.traced) h.Send(a, code);
    // The injected sends themselves are the test's, not the machine's.
    Lines got;
    // Asking rfind for position 0 makes it a prefix test. "send a @1042" is dropped as the test's
    // own send, while 1071, 1072 and 1073 are kept because the machine's code sends them. A
    // scenario in which the machine sends the actor another code needs that code added here, or
    // its send line vanishes from the result.
    for (auto& l : trace.Take())
        if (l.rfind("send a @", 0) != 0 || l == "send a @1071" || l == "send a @1072" || l == "send a @1073")
            got.push_back(l);
    EXPECT_EQ(got, s.expected);
}

// The row's name becomes the last part of the test's name, so it has to be unique in the table and
// made of characters that gtest accepts there, with no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Scenarios, FiringRules, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Delivery, StartUpRunsRecordOperationsInOrderAndEntersInnermostLast) {
    Harness h("test_machine.so");
    // Set up before the spawn so that nothing of the start is missed; records = true adds the
    // "record+" lines.
    TraceText trace({.guards = false, .records = true});
    // The false holds back the start, which is then made by hand under the trace. No event is
    // being delivered at that point, so the operations show code -1.
    h.Spawn("a", "test_machine", false)->StartBehaviors();
    // TestMachine's record is made and its init run before any state is entered, and it rests in
    // Idle before EchoMachine's record is made. The broadcast shows only as sent, because nothing
    // drains the queue here.
    EXPECT_EQ(trace.Take(), (Lines{"record+ TestMachine", "init@-1", "send * @1090", "enter MainState",
                                   "Main.entry@-1", "enter Idle", "Idle.entry@-1", "record+ EchoMachine",
                                   "enter EchoState"}));
}

TEST(Delivery, EventSentDuringInitWaitsForTheReceiverToStart) {
    Harness h("test_machine.so");
    KxActor* a = h.Spawn("a", "test_machine");
    // Spawned but not started, so that a's broadcast, still queued, meets a receiver that exists
    // but has no active state yet.
    KxActor* b = h.Spawn("b", "test_machine", false);
    TraceText trace({.guards = false, .actor = true});
    h.Drain();  // a's broadcast: a takes it, b holds it
    EXPECT_EQ(trace.Take(), (Lines{"a: fire Idle>Idle @1090 k2", "a: got1090@1090",
                                   "a: fire EchoState>EchoState @1090 k2", "a: echo@1090"}));
    // Starting b also runs its init, which broadcasts another 1090; the drain after it delivers
    // that one and the one held for b.
    b->StartBehaviors();
    h.Drain();
    Lines got = trace.Take();
    auto firstB1090 = std::find(got.begin(), got.end(), "b: got1090@1090");
    auto bEntered = std::find(got.begin(), got.end(), "b: enter Idle");
    ASSERT_NE(firstB1090, got.end());
    // Both positions come from the same vector, so the smaller one happened first. If b never
    // entered Idle, bEntered would be end() and the check would fail as well.
    EXPECT_LT(bEntered, firstB1090);
    EXPECT_EQ(std::count(got.begin(), got.end(), "b: got1090@1090"), 2);  // its own and a's
    (void)a;
}

TEST(Delivery, OneEventObjectToTwoReceiversIsFreedOnce) {
    Harness h("test_machine.so");
    KxActor* a = h.Spawn("a", "test_machine");
    h.Drain();
    // Counted after the drain, when the start-up events are gone, so that the comparison at the
    // end covers only what 1074 sets off.
    const long before = KxEvent::LiveCount();
    TraceText trace({.offered = true, .guards = false});
    h.Send(a, 1074);
    EXPECT_EQ(std::count(trace.Lines().begin(), trace.Lines().end(), "offer TestMachine Idle @1075"), 2);
    // A leaked event would leave the count above the earlier one, and an event freed twice would
    // take it below.
    EXPECT_EQ(KxEvent::LiveCount(), before);
}

TEST(Delivery, PingPongHitsTheDrainBoundAndNamesTheCode) {
    Harness h("test_machine.so");
    KxActor* a = h.Spawn("a", "test_machine");
    h.Drain();
    // Queued directly, because SendEvent does not deliver, and the test needs to see what Drain
    // itself returns.
    KxEventManager::SendEvent(a, new KxEvent(1080));
    // False means that the bound on deliveries was reached with events still coming; without the
    // bound this exchange would never end.
    EXPECT_FALSE(KxEventManager::Drain());
    EXPECT_TRUE(KxEventManager::Overflowed());
    EXPECT_NE(KxEventManager::OverflowMessage().find("1080"), std::string::npos);
    // The overflow also empties the queue, so the event that would have come next is not left for
    // a later drain.
    EXPECT_EQ(KxEventManager::Pending(), 0u);
}

// A removal forgets what was queued for the actor (a space that turns to the next level
// drops nothing); a send that names an actor after its removal is a dangling pointer: dropped
// and counted.
TEST(Delivery, QueuedForARemovedActorIsForgottenSentAfterIsDroppedAndCounted) {
    Harness h("test_machine.so");
    KxActor* a = h.Spawn("a", "test_machine");
    KxActor* b = h.Spawn("b", "test_machine");
    h.Drain();
    // The checks below compare with this value, so the count need not be zero when the test
    // begins.
    const long before = KxEventManager::DroppedCount();
    KxEventManager::SendEvent(a, new KxEvent(1001));
    KxEventManager::SendEvent(b, new KxEvent(1001));
    // Both events are still queued here, one for each actor. The removal takes out a's alone, so
    // Pending goes from 2 to 1 and the dropped count stays as it was.
    h.Remove(a);
    EXPECT_EQ(KxEventManager::Pending(), 1u) << "only b's event is left";
    h.Drain();
    EXPECT_EQ(KxEventManager::DroppedCount(), before);
    // The pointer now serves only to name an actor that is gone. The drop happens in the send
    // itself: the count has risen and the queue is empty before any drain.
    KxEventManager::SendEvent(a, new KxEvent(1001));
    EXPECT_EQ(KxEventManager::DroppedCount(), before + 1);
    EXPECT_EQ(KxEventManager::Pending(), 0u);
    KxEventManager::SendEvent(nullptr, new KxEvent(1001));  // every actor: the removed one is not among them
    h.Drain();
    EXPECT_EQ(KxEventManager::DroppedCount(), before + 1);
}

}  // namespace
