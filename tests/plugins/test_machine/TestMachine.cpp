// A plug-in that exists to exercise the frame and the framework's firing rules. Each node
// operation writes a message to the trace naming itself and the event it sees.
//
// TestMachine
//   MainState                       (history mainHistory, initial Idle)
//     Idle
//     Outer                         (history outerHistory, initial A)
//       A
//       B
//       Inner                       (no history, initial X)
//         X
//         Y
//         InnerEntryY  -> Y
//         InnerExit    -> OuterExit
//       OuterEntryB    -> B
//       OuterToInner   -> InnerEntryY
//       OuterExit      -> Idle
//       OuterChoice    "ToA" -> A, "ToY" -> InnerEntryY, "ToIdle" -> Idle
//     Bare                          (no history, no initial: stays active itself)
//   DormantState
// EchoMachine
//   EchoState
#include <cstdio>
#include <string>

#include "frame/Frame.h"
#include "rootcore/KxTrace.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"

namespace {
using namespace kx;

struct TestRecord {
    // Handed to the frame by member pointer in the row of MainState, as outerHistory is in the row
    // of Outer. Inner and Bare pass null there and so have no slot of their own.
    KxState* mainHistory = nullptr;
    KxState* outerHistory = nullptr;
    // Carries a choice from one event to a later one: 1061, 1062 or 1063 sets it while Idle stays
    // active, and 1060 then reads it through chooseWanted. It starts empty, which matches none of
    // the three branch names.
    std::string wantedBranch;
    int guardCalls = 0;
};

// Writes the operation's name and the code of the current event, so sendTwo run by event 1070
// gives "sendTwo@1070". Without a current event the code is -1. With tracing off it returns before
// any formatting.
void note(KxBehavior* b, const char* what) {
    if (!kxtrace::On()) return;
    KxEvent* e = b->getEvent();
    char text[128];
    std::snprintf(text, sizeof text, "%s@%d", what, e ? e->GetCode() : -1);
    KxTraceRecord r{KxTraceKind::Message};
    r.actor = b->GetInstanceName();
    r.text = text;
    kxtrace::Emit(r);
}

// Each call makes an event of its own and does not delete it after handing it over. The behaviour
// must have an actor here, since a null receiver means a broadcast, as in initSends. If memory
// runs out, nothing is sent and nothing reported.
void sendSelf(KxBehavior* b, int code) {
    if (KxEvent* e = new (std::nothrow) KxEvent(code)) KxEventManager::SendEvent(b->getActor(), e);
}

// The lambda captures nothing, so it can turn into a plain function pointer like the named
// functions beside it in the tables. The name therefore has to be a literal or other constant, not
// a local variable.
#define NOTE(name) [](TestRecord&, KxBehavior* b) { note(b, name); }

// Stands first of A's three rows for 1010, before two with guardTrue. Both guards leave a note, so
// the trace shows which rows were asked and in what order, even when one refuses.
bool guardFalse(TestRecord& r, KxBehavior* b, int) {
    ++r.guardCalls;
    note(b, "guardFalse");
    return false;
}
bool guardTrue(TestRecord& r, KxBehavior* b, int) {
    ++r.guardCalls;
    note(b, "guardTrue");
    return true;
}
// Examines 1101 only; answers true for the other codes of its table.
bool guardOnly1101(TestRecord&, KxBehavior* b, int code) {
    // In the row for 1101 and 1102, code 1102 passes here without a note, while 1101 leaves
    // "guard1101" in the trace and is refused.
    if (code != 1101) return true;
    note(b, "guard1101");
    return false;
}
void wantY(TestRecord& r, KxBehavior* b) { r.wantedBranch = "ToY"; note(b, "wantY"); }
void wantIdle(TestRecord& r, KxBehavior*) { r.wantedBranch = "ToIdle"; }
void wantUnknown(TestRecord& r, KxBehavior*) { r.wantedBranch = "toy"; }  // case matters
// The answer is matched against the branch names in the last column of OuterChoice's rows. It
// points into the record's string, so it stays valid only until wantedBranch is next written.
const char* chooseWanted(TestRecord& r, KxBehavior* b) {
    note(b, "choose");
    return r.wantedBranch.c_str();
}
// Two separate events in a fixed order. No row takes 1071 or 1072, so they change no state and
// only their passage can show in the trace.
void sendTwo(TestRecord&, KxBehavior* b) {
    note(b, "sendTwo");
    sendSelf(b, 1071);
    sendSelf(b, 1072);
}
void enterBSends(TestRecord&, KxBehavior* b) {
    note(b, "B.entry");
    sendSelf(b, 1073);
}
// Sends the same object twice, unlike sendTwo, so two deliveries share one event. The null check
// comes first because the pointer is used twice, and it is not touched after the second send.
void sendOneObjectTwice(TestRecord&, KxBehavior* b) {
    KxEvent* e = new (std::nothrow) KxEvent(1075);
    if (!e) return;
    KxEventManager::SendEvent(b->getActor(), e);
    KxEventManager::SendEvent(b->getActor(), e);
}
// Answers 1080 with a fresh 1080. The row is internal, so Idle stays active and takes the next one
// too; the exchange goes on until the machine leaves Idle.
void pingPong(TestRecord&, KxBehavior* b) { sendSelf(b, 1080); }
void initSends(TestRecord&, KxBehavior* b) {
    note(b, "init");
    // Broadcast, so that actors not started yet hold it until they start.
    if (KxEvent* e = new (std::nothrow) KxEvent(1090)) KxEventManager::SendEvent(nullptr, e);
}

using Row = frame::Rows<TestRecord>;
// Nodes are linked by name, so a renamed row needs its parent, initial, source and target cells
// changed too. Ports lead on by their own rows: 1003 in Idle goes to OuterToInner, then
// InnerEntryY, then Y; 1020 in X goes to InnerExit, then OuterExit, then Idle. Some codes sit on
// two levels, such as 1031 on X and on Outer, and the different action names show which row was
// taken.
const frame::Layout<TestRecord> kTestLayout{
    "TestMachine",
    "MainState",
    {
        //           node            parent        history / initial                    entry              exit
        Row::composite("MainState",  frame::Top,   &TestRecord::mainHistory, "Idle",     NOTE("Main.entry"), NOTE("Main.exit")),
        Row::state("Idle",           "MainState",                                       NOTE("Idle.entry"), NOTE("Idle.exit")),
        Row::composite("Outer",      "MainState",  &TestRecord::outerHistory, "A",       NOTE("Outer.entry"), NOTE("Outer.exit")),
        Row::state("A",              "Outer",                                           NOTE("A.entry"),    NOTE("A.exit")),
        Row::state("B",              "Outer",                                           enterBSends,        NOTE("B.exit")),
        Row::composite("Inner",      "Outer",      nullptr, "X",                        NOTE("Inner.entry"), NOTE("Inner.exit")),
        Row::state("X",              "Inner",                                           NOTE("X.entry"),    NOTE("X.exit")),
        Row::state("Y",              "Inner",                                           NOTE("Y.entry"),    NOTE("Y.exit")),
        Row::entryPort("InnerEntryY", "Inner",                                          NOTE("InnerEntryY.code")),
        Row::exitPort("InnerExit",   "Inner",                                           NOTE("InnerExit.code")),
        Row::entryPort("OuterEntryB", "Outer",                                          NOTE("OuterEntryB.code")),
        Row::entryPort("OuterToInner", "Outer"),
        Row::exitPort("OuterExit",   "Outer",                                           NOTE("OuterExit.code")),
        Row::choice("OuterChoice",   "Outer",      chooseWanted),
        Row::composite("Bare",       "MainState",  nullptr, nullptr,                    NOTE("Bare.entry"), NOTE("Bare.exit")),
        Row::state("DormantState",   frame::Top,                                        NOTE("Dormant.entry")),
    },
    {
        // source         triggers            guard          action               target          kind
        {"Idle",          {1001},             nullptr,       NOTE("act1001"),     "Outer"},
        {"Idle",          {1002},             nullptr,       NOTE("act1002"),     "OuterEntryB"},
        {"Idle",          {1003},             nullptr,       NOTE("act1003"),     "OuterToInner"},
        {"Idle",          {1060},             nullptr,       NOTE("act1060"),     "OuterChoice"},
        {"Idle",          {1061},             nullptr,       wantY,               "Idle",         frame::Internal},
        {"Idle",          {1062},             nullptr,       wantIdle,            "Idle",         frame::Internal},
        {"Idle",          {1063},             nullptr,       wantUnknown,         "Idle",         frame::Internal},
        {"Idle",          {1070},             nullptr,       sendTwo,             "Idle",         frame::Internal},
        {"Idle",          {1074},             nullptr,       sendOneObjectTwice,  "Idle",         frame::Internal},
        {"Idle",          {1080},             nullptr,       pingPong,            "Idle",         frame::Internal},
        {"Idle",          {1090},             nullptr,       NOTE("got1090"),     "Idle",         frame::Internal},
        {"Idle",          {1100},             nullptr,       NOTE("act1100"),     "Bare"},
        {"Idle",          {1101, 1102},       guardOnly1101, NOTE("act110x"),     "Idle",         frame::Internal},
        {"A",             {1010},             guardFalse,    NOTE("actFalse"),    "B"},
        {"A",             {1010},             guardTrue,     NOTE("actTrue"),     "Inner"},
        {"A",             {1010},             guardTrue,     NOTE("actNever"),    "Idle"},
        {"A",             {1011},             nullptr,       NOTE("actAtoA"),     "A"},
        {"B",             {1050},             nullptr,       NOTE("act1050"),     "B",            frame::Internal},
        {"X",             {1020},             nullptr,       NOTE("act1020"),     "InnerExit"},
        {"X",             {1031},             nullptr,       NOTE("actX1031"),    "Y"},
        {"Y",             {1021},             nullptr,       NOTE("act1021"),     "X"},
        {"Outer",         {1031, 1030},       nullptr,       NOTE("actOuter103x"), "Idle"},
        {"Outer",         {1040},             nullptr,       NOTE("act1040"),     "Outer",        frame::Reentry},
        {"Outer",         {1041},             nullptr,       NOTE("act1041"),     "OuterEntryB",  frame::Reentry},
        {"Outer",         {1042},             nullptr,       NOTE("act1042"),     "B"},
        {"Bare",          {1001},             nullptr,       NOTE("actBare"),     "Idle"},
        {"MainState",     {23},               nullptr,       NOTE("act23"),       "DormantState"},
        // ports and branches: taken when passed
        {"InnerEntryY",   {},                 nullptr,       NOTE("actInnerEntryY"), "Y"},
        {"InnerExit",     {},                 nullptr,       NOTE("actInnerExit"),   "OuterExit"},
        {"OuterEntryB",   {},                 nullptr,       NOTE("actOuterEntryB"), "B"},
        {"OuterToInner",  {},                 nullptr,       NOTE("actOuterToInner"), "InnerEntryY"},
        {"OuterExit",     {},                 nullptr,       NOTE("actOuterExit"),   "Idle"},
        {"OuterChoice",   {},                 nullptr,       NOTE("branchA"),     "A",            frame::External, "ToA"},
        {"OuterChoice",   {},                 nullptr,       NOTE("branchY"),     "InnerEntryY",  frame::External, "ToY"},
        {"OuterChoice",   {},                 nullptr,       NOTE("branchIdle"),  "Idle",         frame::External, "ToIdle"},
    },
    initSends,
};

// Takes 1001 and 1090, which Idle in TestMachine takes as well, so one event can be seen in both
// machines. It has no init function; only kTestLayout's sends 1090.
const frame::Layout<TestRecord> kEchoLayout{
    "EchoMachine",
    "EchoState",
    {Row::state("EchoState", frame::Top)},
    {{"EchoState", {1001, 1090}, nullptr, NOTE("echo"), "EchoState", frame::Internal}},
};

class TestMachine final : public frame::Machine<TestRecord> {
public:
    TestMachine() : Machine(kTestLayout) {}
};
class EchoMachine final : public frame::Machine<TestRecord> {
public:
    EchoMachine() : Machine(kEchoLayout) {}
};

class TestBehavior final : public frame::Behavior<TestMachine, EchoMachine> {
public:
    // Static, because the constructor passes it to the base class before any member of this object
    // exists.
    static constexpr const char* kName = "test_machine";
    TestBehavior() : Behavior(kName) {}
};
}  // namespace

KX_BEHAVIOR_PLUGIN(TestBehavior)
