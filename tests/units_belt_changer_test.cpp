// The belt changer through its real plug-in, between real belts, a spinner bike that drives
// the input belt and an eject seat on the output belt, in the game host.
#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Harness.h"
#include "TraceText.h"
#include "host/Game.h"
#include "ni/NiMatrix3.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSpace.h"
#include "statecore/Statecore.h"

namespace fs = std::filesystem;
using testing_support::PluginDir;
using testing_support::TestPluginDir;
using testing_support::TraceText;
using Lines = std::vector<std::string>;

namespace {

const std::string kData = KX_DATA_DIR;
const char* const kPlugins[] = {"w7181.so", "W7175.so", "cn6901.so", "w7201.so"};
constexpr float kFrame = 1.0f / 30.0f;

struct ExtraModel {
    const char* type;
    const char* text;
};
const ExtraModel kExtraModels[] = {
    {"W7181NONODE1", "class unit\nbehaviour BeltChange\nnode BeltNode2 - at 15 0 10\nskill shake 0.5 loop\n"},
    {"W7181NONODE2", "class unit\nbehaviour BeltChange\nnode BeltNode1 - at -15 0 10\nskill shake 0.5 loop\n"},
};

// The bike drives "beltIn" into the changer at one belt node; "beltOut" leaves the changer
// at the other for the seat. "loose1" is a connection actor that names the changer but was
// never attached to it.
std::string level(const char* inputNode = "BeltNode1", const char* outputNode = "BeltNode2") {
    return std::string("space Changer\n"
                       "actor W7175 bike1\nend\n"
                       "actor W7181 chg1\n  at 80 0 0\nend\n"
                       "actor W7201 seat1\n  at 180 0 0\nend\n"
                       "actor CN6901 beltIn\n  attr Actor1 s bike1-BeltNode\n  attr Actor2 s chg1-") +
           inputNode + "\nend\nactor CN6901 beltOut\n  attr Actor1 s chg1-" + outputNode +
           "\n  attr Actor2 s seat1-BeltNode\nend\n"
           "actor TESTCONN loose1 -\n  attr Actor1 s chg1-Elsewhere\n  attr DriveActor s bike1\nend\n"
           "actor R4499 crew1\n  at -15 -5 45\nend\n";
}

class Changer : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = fs::temp_directory_path() / ("kxchanger-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "models");
        for (const std::string& from : {kData + "/models", std::string(KX_STANDIN_MODELS)})
            for (const auto& e : fs::directory_iterator(from))
                fs::copy_file(e.path(), dir_ / "models" / e.path().filename(), fs::copy_options::overwrite_existing);
        for (const ExtraModel& m : kExtraModels) std::ofstream(dir_ / "models" / m.type) << m.text;
        host::GameOptions options;
        options.pluginDir = PluginDir();
        options.dataDir = dir_.string();
        options.frameTime = kFrame;
        game_ = std::make_unique<host::Game>(options);
        std::string error;
        for (const char* lib : kPlugins) ASSERT_TRUE(game_->Plugins().LoadFile(PluginDir() + "/" + lib, error)) << error;
        ASSERT_TRUE(game_->Plugins().LoadFile(TestPluginDir() + "/crew_standin.so", error)) << error;
    }
    void TearDown() override {
        if (game_) game_->Shutdown();
        // Nothing may ever be sent to an actor that is gone, on any path.
        EXPECT_EQ(KxEventManager::DroppedCount(), 0);
        game_.reset();
        fs::remove_all(dir_);
    }

    // Loads a level (the host announces its attributes), then the first poll, at which the
    // units take their set-up choices.
    void load(const std::string& text) {
        const std::string path = (dir_ / "level.lvl").string();
        std::ofstream(path) << text;
        std::string error;
        ASSERT_TRUE(game_->LoadLevel(path, error)) << error;
        steps(1);
    }
    void steps(int n) {
        std::string error;
        for (int i = 0; i < n; ++i) ASSERT_TRUE(game_->Step(error)) << error;
    }
    KxActor* actor(const char* name) { return game_->Space()->GetActorByInstanceName(name); }
    NiAVObject* node(const char* a, const char* name) { return actor(a)->GetObjectByName(name); }
    void send(KxActor* to, KxEvent* e) {
        KxEventManager::SendEvent(to, e);
        KxEventManager::Drain();
    }
    void send(const char* to, int code) { send(actor(to), new KxEvent(code)); }
    void remove(const char* name) {
        game_->Space()->DelActor(actor(name));
        KxEventManager::Drain();
    }
    // What the driving unit does: a notified write of "BeltSpeed" on its belt.
    void drive(long speed) {
        actor("beltIn")->SetAttribute("BeltSpeed", speed, true);
        KxEventManager::Drain();
    }
    std::string state(const char* name) {
        KxBehavior* b = actor(name)->GetBehavior(0);
        KxParent* s = b ? b->GetActiveState(b->GetMachine(0)) : nullptr;
        return s ? s->getName() : "(none)";
    }
    std::string text(const char* a, const char* attribute) {
        std::string v = "(missing)";
        actor(a)->GetAttribute(attribute, v);
        return v;
    }
    long number(const char* a, const char* attribute) {
        long v = -999;
        actor(a)->GetAttribute(attribute, v);
        return v;
    }
    int cameraActions() {
        return int(std::count_if(KxIcam::Actions().begin(), KxIcam::Actions().end(), [](const KxIcam::Action& a) {
            return a.actor == "chg1" && a.number == 40 && a.offset == NiPoint3::ZERO && a.type == 0 && a.seconds == 1.2f;
        }));
    }
    // The bike pressed on its first plunger during a run, stepped until it drives its belt.
    void pressBike() {
        send(nullptr, new KxEvent(43));
        send(actor("bike1"), new KxHitEvent(actor("crew1"), NiPoint3(0, 0, -5), node("bike1", "Plunger1"), 64));
        for (int i = 0; i < 30 && number("beltIn", "BeltSpeed") != 1; ++i) steps(1);
        ASSERT_EQ(number("beltIn", "BeltSpeed"), 1);
    }

    fs::path dir_;
    std::unique_ptr<host::Game> game_;
};

std::unique_ptr<TraceText> newTrace() {
    return std::make_unique<TraceText>(testing_support::TraceOptions{.guards = false, .actor = true});
}
Lines of(const Lines& all, std::initializer_list<const char*> actors) {
    Lines out;
    for (const std::string& l : all)
        for (const char* a : actors)
            if (l.rfind(std::string(a) + ": ", 0) == 0) out.push_back(l);
    return out;
}
Lines with(const Lines& all, std::initializer_list<const char*> words) {
    Lines out;
    for (const std::string& l : all)
        if (std::any_of(words.begin(), words.end(), [&](const char* w) { return l.find(w) != std::string::npos; }))
            out.push_back(l);
    return out;
}
Lines without(const Lines& all, std::initializer_list<const char*> words) {
    Lines out;
    for (const std::string& l : all)
        if (std::none_of(words.begin(), words.end(), [&](const char* w) { return l.find(w) != std::string::npos; }))
            out.push_back(l);
    return out;
}
std::string dump(const Lines& lines) {
    std::string s;
    for (const auto& l : lines) s += "        \"" + l + "\",\n";
    return s;
}
#define EXPECT_TRACE(got, ...)                                  \
    do {                                                        \
        const Lines got_ = got;                                 \
        const Lines want_ = __VA_ARGS__;                        \
        EXPECT_EQ(got_, want_) << "trace got:\n" << dump(got_); \
    } while (0)

void expectRotation(const NiMatrix3& got, const NiMatrix3& want, const char* what) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got.GetEntry(i, j), want.GetEntry(i, j), 1e-5f) << what << " " << i << j;
}

// A turn of a belt wheel away from its rest.
const NiMatrix3 kWheelTurn = NiMatrix3(3, 0.25f) * NiMatrix3(5, 0.9f);

}  // namespace

template <class Case>
concept NamedCase = requires(const Case& c) {
    { c.name } -> std::convertible_to<const char*>;
};
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}
#define CASE_NAMES [](const auto& i) { return std::string(i.param.name); }

// ================================================================ passing the drive on

struct ThroughCase {
    const char* name;
    const char* input;   // the belt node the bike's belt arrives at
    const char* output;  // the one the seat's belt leaves from
};
const ThroughCase kThrough[] = {
    {"InputAtBeltNode1", "BeltNode1", "BeltNode2"},
    {"InputAtBeltNode2", "BeltNode2", "BeltNode1"},
};
class ChangerThrough : public Changer, public ::testing::WithParamInterface<ThroughCase> {};

// The bike drives the input belt: the changer makes itself the output belt's driver and
// copies the speed; the output belt's echo is not passed back. The wheel plays after 0.4 s,
// the shake after 0.8 s, and from then on the output node takes the input node's turn.
TEST_P(ChangerThrough, PassesTheBikesDriveOnToTheSeatAndTurnsTheOutputNode) {
    const ThroughCase& c = GetParam();
    load(level(c.input, c.output));
    EXPECT_EQ(text("chg1", "BeltSinkSource"), "");  // both nodes taken by the belts
    EXPECT_EQ(text("beltIn", "DriveActor"), "bike1");
    EXPECT_EQ(text("beltOut", "DriveActor"), "(missing)");  // neither of its ends only drives
    const NiMatrix3 inputRest = node("chg1", c.input)->GetRotate();
    const NiMatrix3 outputRest = node("chg1", c.output)->GetRotate();
    const auto trace = newTrace();
    pressBike();
    EXPECT_TRACE(without(with(of(trace->Take(), {"chg1", "beltOut", "seat1"}), {"@31", "attr", "camera", "chg1: fire"}),
                         {"@25", "@0 k2"}),
                 {
                     "chg1: fire MainState>MainState @31 k2",
                     "beltOut: attr DriveActor=chg1",
                     "beltOut: attr BeltSpeed=1",
                     "chg1: camera action 40 type 0 for 1.20 s",
                     "beltOut: send chg1 @31",
                     "beltOut: send seat1 @31",
                     // the echo restarts the changer, and goes no further
                     "chg1: fire MainState>MainState @31 k2",
                     "chg1: camera action 40 type 0 for 1.20 s",
                     "seat1: fire OffState>ArmingState @31 k0",
                 });
    EXPECT_EQ(number("beltOut", "BeltSpeed"), 1);
    EXPECT_EQ(text("beltOut", "DriveActor"), "chg1");
    EXPECT_EQ(text("beltIn", "DriveActor"), "bike1");
    EXPECT_EQ(state("seat1"), "ArmingState");
    // The skills, counted in polls from the start; the output node at rest until the shake.
    int wheelAt = 0, shakeAt = 0;
    for (int poll = 1; poll <= 30; ++poll) {
        node("chg1", c.input)->SetRotate(inputRest * kWheelTurn);
        steps(1);
        const Lines got = trace->Take();
        if (!with(got, {"chg1: skill Top wheel start 0"}).empty()) wheelAt = poll;
        if (!with(got, {"chg1: skill shake start 0"}).empty()) shakeAt = poll;
        if (!shakeAt) expectRotation(node("chg1", c.output)->GetRotate(), outputRest, "before the shake");
    }
    EXPECT_GT(wheelAt * kFrame, 0.4f - 1e-4f);
    EXPECT_LE((wheelAt - 1) * kFrame, 0.4f + 1e-4f);
    EXPECT_GT(shakeAt * kFrame, 0.8f - 1e-4f);
    EXPECT_LE((shakeAt - 1) * kFrame, 0.8f + 1e-4f);
    expectRotation(node("chg1", c.output)->GetRotate(), outputRest * kWheelTurn, "turning");
    node("chg1", c.input)->SetRotate(inputRest);
    steps(1);
    expectRotation(node("chg1", c.output)->GetRotate(), outputRest, "back at rest");
}
INSTANTIATE_TEST_SUITE_P(Table, ChangerThrough, ::testing::ValuesIn(kThrough), CASE_NAMES);

struct SpeedCase {
    const char* name;
    long speed;    // written on the input belt while the changer runs
    bool running;  // afterwards
};
const SpeedCase kSpeeds[] = {
    {"OneAgainKeepsItRunning", 1, true},
    {"TwoCountsAsStoppedYetIsPassedOn", 2, false},
    {"ZeroStopsIt", 0, false},
};
class ChangerSpeed : public Changer, public ::testing::WithParamInterface<SpeedCase> {};

// Only a speed of exactly 1 drives the changer; any value is copied onto the output belt.
TEST_P(ChangerSpeed, OnlyExactlyOneDrivesItButEveryValueIsPassedOn) {
    const SpeedCase& c = GetParam();
    load(level());
    drive(1);
    steps(30);
    ASSERT_EQ(actor("chg1")->GetNumActivities(), 2);
    const int started = cameraActions();
    drive(c.speed);
    EXPECT_EQ(number("beltOut", "BeltSpeed"), c.speed);
    EXPECT_EQ(cameraActions() - started, c.running ? 2 : 0);
    EXPECT_EQ(actor("chg1")->GetNumActivities(), c.running ? 2 : 0);
    node("chg1", "BeltNode1")->SetRotate(node("chg1", "BeltNode1")->GetRotate() * kWheelTurn);
    const NiMatrix3 before = node("chg1", "BeltNode2")->GetRotate();
    steps(30);
    EXPECT_EQ(node("chg1", "BeltNode2")->GetRotate() != before, c.running);
}
INSTANTIATE_TEST_SUITE_P(Table, ChangerSpeed, ::testing::ValuesIn(kSpeeds), CASE_NAMES);

struct DriverCase {
    const char* name;
    const char* driver;  // null: the input belt has no "DriveActor"
};
const DriverCase kNotPassed[] = {
    {"NoDriveActor", nullptr},
    {"EmptyDriveActor", ""},
    {"DrivenByTheChangerItself", "chg1"},
};
class ChangerDriver : public Changer, public ::testing::WithParamInterface<DriverCase> {};

// A belt driven by nobody else passes nothing on, yet its speed still starts the changer.
TEST_P(ChangerDriver, InputNotDrivenByAnotherUnitIsNotPassedOn) {
    const DriverCase& c = GetParam();
    load(level());
    if (c.driver) actor("beltIn")->SetAttribute("DriveActor", c.driver, false);
    else actor("beltIn")->RemoveAttribute("DriveActor");
    const int started = cameraActions();
    drive(1);
    EXPECT_EQ(number("beltOut", "BeltSpeed"), -999);
    EXPECT_EQ(text("beltOut", "DriveActor"), "(missing)");
    EXPECT_EQ(cameraActions() - started, 1);
    steps(30);
    EXPECT_EQ(actor("chg1")->GetNumActivities(), 0);  // no input side to turn from: no skills either
}
INSTANTIATE_TEST_SUITE_P(Table, ChangerDriver, ::testing::ValuesIn(kNotPassed), CASE_NAMES);

// A belt it does not hold (its ends name no belt node of the changer) is not kept, yet its
// speed stops and starts the changer.
TEST_F(Changer, ABeltItDoesNotHoldStillStopsAndStartsIt) {
    load(level());
    drive(1);
    steps(30);
    ASSERT_EQ(actor("chg1")->GetNumActivities(), 2);
    const auto trace = newTrace();
    send(actor("chg1"), new KxActorEvent(actor("loose1"), 29));
    send("chg1", 47);
    actor("loose1")->SetAttribute("BeltSpeed", 0L, false);
    send(actor("chg1"), new KxActorEvent(actor("loose1"), 31));
    EXPECT_EQ(actor("chg1")->GetNumActivities(), 0);
    actor("loose1")->SetAttribute("BeltSpeed", 1L, false);
    send(actor("chg1"), new KxActorEvent(actor("loose1"), 31));
    steps(30);
    EXPECT_EQ(actor("chg1")->GetNumActivities(), 2);
    EXPECT_TRACE(with(of(trace->Take(), {"chg1"}), {"send", "camera", "attr"}),
                 {"chg1: send beltIn @82", "chg1: send beltOut @82", "chg1: camera action 40 type 0 for 1.20 s"});
}

// ================================================================ belts coming and going

struct RelayCase {
    const char* name;
    int code;
    int relayed;
};
const RelayCase kRelays[] = {{"Placed", 63, 83}, {"Rotated", 48, 84}, {"Moved", 47, 82}};
class ChangerRelay : public Changer, public ::testing::WithParamInterface<RelayCase> {};

// Moves of the changer go to each belt it holds, node 1's first, one event each.
TEST_P(ChangerRelay, RelaysMovesToBothBelts) {
    const RelayCase& c = GetParam();
    load(level());
    const auto trace = newTrace();
    send("chg1", c.code);
    const std::string code = " @" + std::to_string(c.relayed);
    EXPECT_TRACE(with(of(trace->Take(), {"chg1"}), {"send"}), {"chg1: send beltIn" + code, "chg1: send beltOut" + code});
}
INSTANTIATE_TEST_SUITE_P(Table, ChangerRelay, ::testing::ValuesIn(kRelays), CASE_NAMES);

// The input belt goes while the changer runs (the bike is turned): nothing turns any more,
// but the skills play on until the next speed change; moves go to the output belt only.
TEST_F(Changer, InputBeltGoneWhileRunningStopsTheTurnButNotTheSkills) {
    load(level());
    drive(1);
    steps(30);
    send("bike1", 48);
    steps(1);
    ASSERT_EQ(actor("beltIn"), nullptr);
    node("chg1", "BeltNode1")->SetRotate(node("chg1", "BeltNode1")->GetRotate() * kWheelTurn);
    const NiMatrix3 before = node("chg1", "BeltNode2")->GetRotate();
    steps(10);
    expectRotation(node("chg1", "BeltNode2")->GetRotate(), before, "no longer turned");
    EXPECT_EQ(actor("chg1")->GetNumActivities(), 2);
    const auto trace = newTrace();
    send("chg1", 47);
    EXPECT_TRACE(with(of(trace->Take(), {"chg1"}), {"send"}), {"chg1: send beltOut @82"});
}

// Without the output belt (its seat removed), drive still starts the changer and turns its
// output node; nothing is written anywhere.
TEST_F(Changer, WithoutAnOutputBeltDriveStillRunsTheChanger) {
    load(level());
    remove("seat1");
    steps(1);
    ASSERT_EQ(actor("beltOut"), nullptr);
    const auto trace = newTrace();
    drive(1);
    node("chg1", "BeltNode1")->SetRotate(node("chg1", "BeltNode1")->GetRotate() * kWheelTurn);
    const NiMatrix3 before = node("chg1", "BeltNode2")->GetRotate();
    steps(30);
    EXPECT_TRACE(with(of(trace->Take(), {"chg1"}), {"send", "attr"}), {});
    EXPECT_EQ(actor("chg1")->GetNumActivities(), 2);
    EXPECT_NE(node("chg1", "BeltNode2")->GetRotate(), before);
}

// A belt that names both of the changer's nodes is held at both; when it goes it is
// forgotten at both, so that nothing is relayed to it afterwards.
TEST_F(Changer, ABeltNamingBothNodesIsForgottenFromBoth) {
    load("space Loop\nactor W7181 chg1\nend\n"
         "actor CN6901 loop1\n  attr Actor1 s chg1-BeltNode1\n  attr Actor2 s chg1-BeltNode2\nend\n");
    const auto trace = newTrace();
    send("chg1", 47);
    remove("loop1");
    send("chg1", 47);
    EXPECT_TRACE(with(of(trace->Take(), {"chg1", "loop1"}), {"send"}),
                 {"chg1: send loop1 @82", "chg1: send loop1 @82", "loop1: send chg1 @30"});
}

// The changer removed: its belts delete themselves without telling it; nothing is lost.
TEST_F(Changer, RemovedWhileDrivenLeavesItsBeltsToGo) {
    load(level());
    drive(1);
    steps(30);
    remove("chg1");
    steps(1);
    EXPECT_EQ(actor("beltIn"), nullptr);
    EXPECT_EQ(actor("beltOut"), nullptr);
}

// ================================================================ shutdown and set-up

// Shutdown ends the skills; the dormant changer ignores belts and moves from then on.
TEST_F(Changer, ShutdownEndsTheSkillsAndTheChangerIgnoresEverythingAfter) {
    load(level());
    drive(1);
    steps(30);
    const auto trace = newTrace();
    send("chg1", 23);
    EXPECT_EQ(state("chg1"), "DormantState");
    EXPECT_EQ(actor("chg1")->GetNumActivities(), 0);
    drive(0);
    drive(1);
    send("chg1", 47);
    steps(30);
    EXPECT_TRACE(with(of(trace->Take(), {"chg1"}), {"send", "camera", "skill", "chg1: fire"}),
                 {"chg1: fire MainState>DormantState @23 k0", "chg1: skill Top wheel stop 0", "chg1: skill shake stop 0"});
}

struct MissingCase {
    const char* name;
    const char* type;
};
const MissingCase kMissing[] = {{"NoBeltNode1", "W7181NONODE1"}, {"NoBeltNode2", "W7181NONODE2"}};
class ChangerWithout : public Changer, public ::testing::WithParamInterface<MissingCase> {};

// A model without one of the belt nodes shuts itself down at set-up, its role written.
TEST_P(ChangerWithout, ShutsItselfDownAtSetUp) {
    const auto trace = newTrace();
    load(std::string("space T\nactor ") + GetParam().type + " chg1\nend\n");
    EXPECT_EQ(state("chg1"), "DormantState");
    EXPECT_EQ(text("chg1", "BeltSinkSource"), "BeltNode1,BeltNode2");
    send("chg1", 47);
    EXPECT_TRACE(with(of(trace->Take(), {"chg1"}), {"send chg1 @23", "fire", "enter"}),
                 {"chg1: send chg1 @23", "chg1: enter MainState", "chg1: fire MainState>DormantState @23 k0",
                  "chg1: enter DormantState"});
}
INSTANTIATE_TEST_SUITE_P(Table, ChangerWithout, ::testing::ValuesIn(kMissing), CASE_NAMES);
