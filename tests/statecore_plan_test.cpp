// A behaviour with one machine, delivered to while no sink takes the machine's steps, takes
// the delivery plan (the transitions worked out per state and code); a delivery whose steps
// are traced walks the parents. Both must do the same thing: the same node operations in the
// same order, with the same event at hand, leaving the same active state and history, and a
// sink that takes the firings but not the steps must get the same records either way. The
// machine below has a firing of every shape the plan knows and some it leaves to the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TraceText.h"
#include "frame/Frame.h"
#include "rootcore/KxEvent.h"
#include "rootcore/KxTrace.h"

namespace {

// PlanMachine
//   Main                        (history mainHistory, initial Idle)
//     Idle
//     Outer                     (history outerHistory, initial A)
//       A
//       B
//       Inner                   (no history, initial X)
//         X
//         Y
//         InnerEntryY -> Y
//         InnerExit   -> OuterExit
//       OuterExit     -> Idle
//       Pick                    "ToA" -> A, "ToY" -> InnerEntryY, "ToIdle" -> Idle
//     Deep1 > Deep2 > Deep3 > Deep4 > Deep5   (each the initial of the one above)
//   Rest
struct PlanRecord {
    KxState* mainHistory = nullptr;
    KxState* outerHistory = nullptr;
    int guardCalls = 0;
    int picks = 0;
    std::string log;  // every node operation, "name@code"
};

// Traced too, so that a trace shows where each firing's record stands among the node code.
void note(PlanRecord& r, KxBehavior* b, const char* what) {
    KxEvent* e = b->getEvent();
    const std::string op = std::string(what) + "@" + std::to_string(e ? e->GetCode() : -1);
    r.log += op + " ";
    if (kxtrace::On()) {
        KxTraceRecord m{KxTraceKind::Message};
        m.behaviour = b;
        m.text = op.c_str();
        kxtrace::Emit(m);
    }
}

#define OP(name) [](PlanRecord& r, KxBehavior* b) { note(r, b, name); }
// Answers true every second time it is asked, so that asking it twice or not at all shows.
#define EVERY_OTHER(name)                       \
    [](PlanRecord& r, KxBehavior* b, int) {     \
        note(r, b, name);                       \
        return ++r.guardCalls % 2 == 0;         \
    }
#define NEVER(name)                             \
    [](PlanRecord& r, KxBehavior* b, int) {     \
        note(r, b, name);                       \
        return false;                           \
    }

const char* pick(PlanRecord& r, KxBehavior* b) {
    note(r, b, "pick");
    static const char* const kBranches[] = {"ToA", "ToY", "ToIdle", "none"};
    return kBranches[r.picks++ % 4];
}

using Row = frame::Rows<PlanRecord>;
// clang-format off
const frame::Layout<PlanRecord> kPlanLayout{
    "PlanMachine",
    "Main",
    {
        //               node          parent    history / initial                     entry              exit
        Row::composite("Main",         frame::Top, &PlanRecord::mainHistory, "Idle",  OP("Main.in"),     OP("Main.out")),
        Row::state("Idle",             "Main",                                         OP("Idle.in"),     OP("Idle.out")),
        Row::composite("Outer",        "Main",   &PlanRecord::outerHistory, "A",       OP("Outer.in"),    OP("Outer.out")),
        Row::state("A",                "Outer",                                        OP("A.in"),        OP("A.out")),
        Row::state("B",                "Outer",                                        OP("B.in")),
        Row::composite("Inner",        "Outer",  nullptr, "X",                         OP("Inner.in"),    OP("Inner.out")),
        Row::state("X",                "Inner",                                        nullptr,           OP("X.out")),
        Row::state("Y",                "Inner",                                        OP("Y.in")),
        Row::entryPort("InnerEntryY",  "Inner",                                        OP("InnerEntryY")),
        Row::exitPort("InnerExit",     "Inner",                                        OP("InnerExit")),
        Row::exitPort("OuterExit",     "Outer",                                        OP("OuterExit")),
        Row::choice("Pick",            "Outer",  pick),
        Row::composite("Deep1",        "Main",   nullptr, "Deep2",                     OP("Deep1.in"),    OP("Deep1.out")),
        Row::composite("Deep2",        "Deep1",  nullptr, "Deep3"),
        Row::composite("Deep3",        "Deep2",  nullptr, "Deep4",                     OP("Deep3.in")),
        Row::composite("Deep4",        "Deep3",  nullptr, "Deep5",                     nullptr,           OP("Deep4.out")),
        Row::state("Deep5",            "Deep4",                                        OP("Deep5.in"),    OP("Deep5.out")),
        Row::state("Rest",             frame::Top,                                     OP("Rest.in"),     OP("Rest.out")),
    },
    {
        // source        triggers          guard                    action            target         kind
        {"Idle",         {0},              nullptr,                 OP("Idle.poll"),  "Idle",        frame::Internal},
        {"Idle",         {1},              nullptr,                 OP("Idle>Outer"), "Outer"},
        {"Idle",         {2},              nullptr,                 OP("Idle>Port"),  "InnerEntryY"},
        {"Idle",         {3},              nullptr,                 OP("Idle>Pick"),  "Pick"},
        {"Idle",         {4},              nullptr,                 OP("Idle>Deep5"), "Deep5"},
        {"Idle",         {5, 50000},       EVERY_OTHER("Idle?"),    OP("Idle>Idle"),  "Idle"},
        {"A",            {0},              EVERY_OTHER("A.poll?"),  OP("A.poll"),     "A",           frame::Internal},
        {"A",            {0},              nullptr,                 OP("A>B"),        "B"},
        {"A",            {5},              NEVER("A>B?"),           OP("A>B5"),       "B"},
        {"A",            {5},              EVERY_OTHER("A>Inner?"), OP("A>Inner"),    "Inner"},
        {"A",            {5},              nullptr,                 OP("A>Y"),        "Y"},
        {"B",            {6},              nullptr,                 OP("B>A"),        "A"},
        {"B",            {0},              nullptr,                 OP("B.poll"),     "B",           frame::Internal},
        {"X",            {6},              nullptr,                 nullptr,          "Y"},
        {"X",            {7},              nullptr,                 OP("X>Exit"),     "InnerExit"},
        {"X",            {60001},          nullptr,                 OP("X>A"),        "A"},
        {"Y",            {6},              nullptr,                 OP("Y>X"),        "X"},
        {"Y",            {0},              EVERY_OTHER("Y.poll?"),  OP("Y.poll"),     "Y",           frame::Internal},
        {"Outer",        {8, 50000},       nullptr,                 OP("Outer>Idle"), "Idle"},
        {"Outer",        {9},              nullptr,                 OP("Outer>Outer"), "Outer",      frame::Reentry},
        {"Outer",        {10},             EVERY_OTHER("Outer>B?"), OP("Outer>B"),    "B"},
        {"Outer",        {0},              nullptr,                 OP("Outer.poll"), "Outer",       frame::Internal},
        {"Deep5",        {6},              nullptr,                 OP("Deep5>Idle"), "Idle"},
        {"Deep3",        {0},              EVERY_OTHER("Deep3?"),   OP("Deep3>Deep5"), "Deep5"},
        {"Main",         {12},             nullptr,                 OP("Main.twelve"), "Main",       frame::Internal},
        {"Main",         {23, 60001},      nullptr,                 OP("Main>Rest"),  "Rest"},
        {"Rest",         {24},             nullptr,                 OP("Rest>Idle"),  "Idle"},
        // taken when passed
        {"InnerEntryY",  {},               nullptr,                 OP("InnerEntryY>Y"), "Y"},
        {"InnerExit",    {},               nullptr,                 OP("InnerExit>OuterExit"), "OuterExit"},
        {"OuterExit",    {},               nullptr,                 OP("OuterExit>Idle"), "Idle"},
        {"Pick",         {},               nullptr,                 OP("ToA"),        "A",           frame::External, "ToA"},
        {"Pick",         {},               nullptr,                 OP("ToY"),        "InnerEntryY", frame::External, "ToY"},
        {"Pick",         {},               nullptr,                 OP("ToIdle"),     "Idle",        frame::External, "ToIdle"},
    },
};
// clang-format on

class PlanMachine final : public frame::Machine<PlanRecord> {
public:
    PlanMachine() : Machine(kPlanLayout) {}
};

class PlanBehavior final : public frame::Behavior<PlanMachine> {
public:
    static constexpr const char* kName = "plan";
    PlanBehavior() : Behavior(kName) {}
};

// The same layout under another name, for a behaviour of two machines: its delivery goes to
// each machine in turn rather than straight to the plan.
frame::Layout<PlanRecord> renamed(const char* name) {
    frame::Layout<PlanRecord> layout = kPlanLayout;
    layout.machineName = name;
    return layout;
}
const frame::Layout<PlanRecord> kPairLayout = renamed("PairMachine");

class PairMachine final : public frame::Machine<PlanRecord> {
public:
    PairMachine() : Machine(kPairLayout) {}
};

class PairBehavior final : public frame::Behavior<PlanMachine, PairMachine> {
public:
    static constexpr const char* kName = "pair";
    PairBehavior() : Behavior(kName) {}
};

frame::Unloader<PlanBehavior::Machines> machineUnloader;
frame::Unloader<frame::MachineList<PairMachine>> pairUnloader;

template <class B = PlanBehavior>
struct Rider {
    Rider() : b(frame::create<B>()) {
        if (b) b->StartMachines();
    }
    ~Rider() { delete b; }
    template <class M = PlanMachine>
    PlanRecord* record() const {
        return frame::singleton<M>()->lookupRecord(b);
    }
    std::string state() const {
        KxParent* n = b->GetActiveState(frame::singleton<PlanMachine>());
        return n ? n->getName() : "";
    }
    static std::string name(KxState* s) { return s ? s->getName() : "-"; }
    KxBehavior* b;
};

TEST(DeliveryPlan, EveryStateOfTheMachineIsPlanned) {
    Rider<> rider;
    ASSERT_NE(rider.b, nullptr);
    PlanMachine* m = frame::singleton<PlanMachine>();
    for (const char* state : {"Main", "Idle", "Outer", "A", "B", "Inner", "X", "Y", "Deep1", "Deep5", "Rest"})
        EXPECT_NE(m->node(state)->GetPlanned(), nullptr) << state;
    EXPECT_EQ(m->node("Pick")->GetPlanned(), nullptr);
}

// The same stream to two riders, one traced and one not; after every event both have done
// the same work and rest in the same place.
TEST(DeliveryPlan, UntracedDeliveryDoesWhatTracedDeliveryDoes) {
    Rider<> traced, plain;
    ASSERT_NE(traced.b, nullptr);
    ASSERT_NE(plain.b, nullptr);
    const int pool[] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 12, 23, 24, 50000, 60001, 99, 70000};
    std::mt19937 rng(21);
    std::uniform_int_distribution<std::size_t> pickCode(0, std::size(pool) - 1);
    std::vector<std::string> visited;
    for (int i = 0; i < 4000; ++i) {
        const int code = pool[pickCode(rng)];
        KxEventRef e(new KxEvent(code));
        {
            testing_support::TraceText trace;
            traced.b->processEvent(e.get());
        }
        plain.b->processEvent(e.get());
        PlanRecord* t = traced.record();
        PlanRecord* p = plain.record();
        ASSERT_TRUE(t && p);
        ASSERT_EQ(p->log, t->log) << "event " << i << " (code " << code << ") in " << traced.state();
        ASSERT_EQ(plain.state(), traced.state()) << "event " << i << " (code " << code << ")";
        ASSERT_EQ(Rider<>::name(p->mainHistory), Rider<>::name(t->mainHistory)) << "event " << i;
        ASSERT_EQ(Rider<>::name(p->outerHistory), Rider<>::name(t->outerHistory)) << "event " << i;
        ASSERT_EQ(p->guardCalls, t->guardCalls);
        ASSERT_EQ(plain.b->getEvent(), nullptr);
        if (std::find(visited.begin(), visited.end(), plain.state()) == visited.end()) visited.push_back(plain.state());
        t->log.clear();
        p->log.clear();
    }
    // Every resting place was reached: the six plain states and Rest, and Outer, where a
    // branch that is not there leaves the machine.
    EXPECT_EQ(visited.size(), 8u);
}

// Every field of every record it gets, one line each, beside the record's kind; it takes
// the kinds it is given, and notes any other kind that reaches it.
class RecordLines final : public KxTraceSink {
public:
    explicit RecordLines(std::uint32_t kinds) {
        SetKinds(kinds);
        previous_ = kxtrace::SetSink(this);
    }
    ~RecordLines() override { kxtrace::SetSink(previous_); }
    void Record(const KxTraceRecord& r) override {
        auto str = [](const char* s) { return s ? std::string(s) : std::string("(null)"); };
        std::string line = Wants(r.kind) ? "" : "UNWANTED ";
        line += std::to_string(static_cast<int>(r.kind)) + " " + str(r.actor) + " " + str(r.machine) + " " +
                str(r.from) + ">" + str(r.to) + " '" + str(r.text) + "' @" + std::to_string(r.code) + " #" +
                std::to_string(r.number) + (r.behaviour ? "" : " nobody");
        lines.emplace_back(r.kind, std::move(line));
    }
    // The lines of the kinds in kinds, in order.
    std::vector<std::string> Of(std::uint32_t kinds) const {
        std::vector<std::string> out;
        for (const auto& [kind, line] : lines)
            if (kinds & kxtrace::Bit(kind)) out.push_back(line);
        return out;
    }
    std::vector<std::pair<KxTraceKind, std::string>> lines;

private:
    KxTraceSink* previous_;
};

// The same stream to two riders of behaviour B: one whose sink takes every kind, so that its
// machines walk and report each step, and one whose sink takes all but the steps, so that
// they read their plans. The second sink gets exactly the first one's records of its kinds.
template <class B, class... Ms>
void expectFiringsTracedAlike(unsigned seed) {
    constexpr std::uint32_t kQuiet = kxtrace::kAllKinds & ~kxtrace::kStepKinds;
    Rider<B> walked, planned;
    ASSERT_NE(walked.b, nullptr);
    ASSERT_NE(planned.b, nullptr);
    const int pool[] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 12, 23, 24, 50000, 60001, 99, 70000};
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> pickCode(0, std::size(pool) - 1);
    std::vector<std::string> fired;  // each transition that fired, once
    int branchesMissed = 0;
    for (int i = 0; i < 4000; ++i) {
        const int code = pool[pickCode(rng)];
        KxEventRef e(new KxEvent(code));
        RecordLines all(kxtrace::kAllKinds);
        ASSERT_TRUE(kxtrace::Steps());
        walked.b->processEvent(e.get());
        std::vector<std::string> expected = all.Of(kQuiet);
        {
            RecordLines quiet(kQuiet);
            ASSERT_TRUE(kxtrace::On());
            ASSERT_FALSE(kxtrace::Steps());
            planned.b->processEvent(e.get());
            ASSERT_EQ(quiet.Of(kxtrace::kAllKinds), expected)
                << "event " << i << " (code " << code << ") in " << walked.state();
        }
        for (const auto& [kind, line] : all.lines) {
            if (kind == KxTraceKind::Fired && std::find(fired.begin(), fired.end(), line) == fired.end())
                fired.push_back(line);
            branchesMissed += kind == KxTraceKind::NoBranch;
        }
        ASSERT_EQ(planned.state(), walked.state()) << "event " << i << " (code " << code << ")";
        for (PlanRecord* w : {walked.template record<Ms>()...}) w->log.clear();
        for (PlanRecord* p : {planned.template record<Ms>()...}) p->log.clear();
    }
    // Nearly every transition fired (a firing's line holds its code, so one fired for two
    // codes counts twice), and the branch that is not there was chosen.
    EXPECT_GE(fired.size(), 30u * sizeof...(Ms));
    EXPECT_GT(branchesMissed, 0);
}

TEST(DeliveryPlan, ASinkOfTheFiringsAloneGetsFromThePlanWhatTheWalkReports) {
    expectFiringsTracedAlike<PlanBehavior, PlanMachine>(21);
    expectFiringsTracedAlike<PlanBehavior, PlanMachine>(77);
}

TEST(DeliveryPlan, ASinkOfTheFiringsAloneGetsTheSameRecordsFromEachOfTwoMachines) {
    expectFiringsTracedAlike<PairBehavior, PlanMachine, PairMachine>(21);
}

}  // namespace
