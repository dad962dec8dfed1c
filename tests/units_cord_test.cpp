// The electric cord through its real plug-in, the platform and the game host: attaching,
// passing power on, the running spark, dragging, turning and removal. Its ends are plain
// test units that declare their outlets in the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Harness.h"
#include "TraceText.h"
#include "gadgetcore/KxConnLogic.h"
#include "host/Game.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "statecore/Statecore.h"

namespace fs = std::filesystem;
using testing_support::PluginDir;
using testing_support::TraceText;
using Lines = std::vector<std::string>;

namespace {

const std::string kData = KX_DATA_DIR;

// Cords whose spark node is elsewhere, or missing.
struct ExtraModel {
    const char* type;
    const char* text;
};
const ExtraModel kExtraModels[] = {
    // The spark in a turned holder, after a subtree without it; its name in capitals.
    {"CN6902NESTED",
     "class actor\nbehaviour Cord\nnode wire - at 0 0 0\nnode wireEnd wire at 1 0 0\n"
     "node holder - at 5 -7 3 rotate 0 0 1 0.7\nnode ANIMATION holder at 0 0 0\nskill neutral 0.5\nskill On 1.0 loop\n"},
    {"CN6902NOSPARK", "class actor\nbehaviour Cord\nnode wire - at 0 0 0\nskill neutral 0.5\nskill On 1.0 loop\n"},
};

// A source and a sink 100 units apart along X, their outlets at (0, -10, 10) and
// (100, -10, 10), each outlet's Y axis the world's, and a sink that no cord joins. The cord's
// ends are written by the test unless the level gives them.
std::string level(const char* cordType = "CN6902", const std::string& ends = "", const std::string& more = "") {
    return "space Cords\n" + more +
           "actor TESTUNIT gen1 -\n  attr ElectricSource s Outlet\nend\n"
           "actor TESTUNIT dev1 -\n  at 100 0 0\n  attr ElectricSink s Outlet\nend\n"
           "actor TESTUNIT other1 -\n  at 0 100 0\n  attr ElectricSink s Outlet\nend\n"
           "actor " + cordType + " cord1\n" + ends + "end\n";
}
const char* kJoined = "  attr Actor1 s gen1-Outlet\n  attr Actor2 s dev1-Outlet\n";

class Cords : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = fs::temp_directory_path() / ("kxcord-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "models");
        for (const auto& e : fs::directory_iterator(kData + "/models"))
            fs::copy_file(e.path(), dir_ / "models" / e.path().filename(), fs::copy_options::overwrite_existing);
        for (const ExtraModel& m : kExtraModels) std::ofstream(dir_ / "models" / m.type) << m.text;
        host::GameOptions options;
        options.pluginDir = PluginDir();
        options.dataDir = dir_.string();
        game_ = std::make_unique<host::Game>(options);
        std::string error;
        ASSERT_TRUE(game_->Plugins().LoadFile(PluginDir() + "/cn6902.so", error)) << error;
        KxConnLogic::ClearForcedInvalid();
    }
    void TearDown() override {
        cord_ = nullptr;
        if (game_) game_->Shutdown();
        // Nothing may ever be sent to an actor that is gone, on any path.
        EXPECT_EQ(KxEventManager::DroppedCount(), 0);
        game_.reset();
        KxConnLogic::ClearForcedInvalid();
        fs::remove_all(dir_);
    }

    // Loads a level (the host announces its attributes).
    void load(const std::string& text) {
        const std::string path = (dir_ / "level.lvl").string();
        std::ofstream(path) << text;
        std::string error;
        ASSERT_TRUE(game_->LoadLevel(path, error)) << error;
        cord_ = actor("cord1");
    }
    void steps(int n) {
        std::string error;
        for (int i = 0; i < n; ++i) ASSERT_TRUE(game_->Step(error)) << error;
    }
    KxActor* actor(const char* name) { return game_->Space()->GetActorByInstanceName(name); }
    void send(KxActor* to, KxEvent* e) {
        KxEventManager::SendEvent(to, e);
        KxEventManager::Drain();
    }
    // A unit relaying a move to the cord.
    void relay(const char* from, int code) { send(cord_, new KxActorEvent(actor(from), code)); }
    void write(const char* attribute, int value) {
        cord_->SetAttribute(attribute, long(value), true);
        KxEventManager::Drain();
    }
    void write(const char* attribute, const char* value) {
        cord_->SetAttribute(attribute, value, true);
        KxEventManager::Drain();
    }
    void remove(const char* name) {
        game_->Space()->DelActor(actor(name));
        KxEventManager::Drain();
    }
    // The cord's active state; it may have left the space.
    std::string state() {
        KxBehavior* b = cord_->GetBehavior(0);
        KxParent* s = b ? b->GetActiveState(b->GetMachine(0)) : nullptr;
        return s ? s->getName() : "(none)";
    }
    std::string text(const char* attribute) {
        std::string v = "(missing)";
        cord_->GetAttribute(attribute, v);
        return v;
    }
    long number(const char* attribute) {
        long v = -999;
        cord_->GetAttribute(attribute, v);
        return v;
    }
    NiAVObject* spark(const char* name = "animation") { return cord_->GetObjectByName(name); }
    KxConnGeom* geometry() { return KxConnGeom::Of(cord_); }
    void place(const char* a, const NiPoint3& p) {
        actor(a)->SetTranslate(p);
        actor(a)->Update();
    }

    fs::path dir_;
    std::unique_ptr<host::Game> game_;
    NiPointer<KxActor> cord_;
};

std::unique_ptr<TraceText> newTrace() {
    return std::make_unique<TraceText>(testing_support::TraceOptions{.guards = false, .actor = true});
}
// The cord's own lines, its name cut off.
Lines cordLines(const Lines& all) {
    Lines out;
    for (const std::string& l : all)
        if (l.rfind("cord1: ", 0) == 0) out.push_back(l.substr(7));
    return out;
}
Lines with(const Lines& all, std::initializer_list<const char*> words) {
    Lines out;
    for (const std::string& l : all)
        if (std::any_of(words.begin(), words.end(), [&](const char* w) { return l.find(w) != std::string::npos; }))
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

void expectNear(const NiPoint3& got, const NiPoint3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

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

// ================================================================ attaching

struct AttachCase {
    const char* name;
    const char* first;
    const char* second;
};
const AttachCase kAttachOrders[] = {
    {"SourceIsEnd0", "gen1-Outlet", "dev1-Outlet"},
    {"SinkIsEnd0", "dev1-Outlet", "gen1-Outlet"},
};
class CordAttach : public Cords, public ::testing::WithParamInterface<AttachCase> {};

// "Actor1" attaches one end and waits; "Actor2" completes the cord, lays it and names the
// source as its driver, whichever end it is.
TEST_P(CordAttach, AttachesFromActor1AndActor2AndNamesTheSourceItsDriver) {
    const AttachCase& c = GetParam();
    const auto trace = newTrace();
    load(level());
    write("Actor1", c.first);
    EXPECT_EQ(state(), "UnconnectedState");
    EXPECT_EQ(geometry(), nullptr);
    write("Actor2", c.second);
    const std::string end0(c.first, std::strchr(c.first, '-')), end1(c.second, std::strchr(c.second, '-'));
    EXPECT_TRACE(cordLines(trace->Take()),
                 {
                     "skill neutral start 4",
                     "enter MainState",
                     "enter UnconnectedState",
                     "attr Actor1=" + std::string(c.first),
                     "send " + end0 + " @32",
                     "attr Actor2=" + std::string(c.second),
                     "send " + end1 + " @32",
                     "attr DriveActor=gen1",
                     "send cord1 @25",
                     "fire UnconnectedState>AttachedState @25 k0",
                     "exit UnconnectedState",
                     "enter AttachedState",
                     "fire AttachedState>AttachedState @25 k2",  // "DriveActor": nothing to pass on
                 });
    ASSERT_NE(geometry(), nullptr);
    EXPECT_EQ(geometry()->builds, 1);
    EXPECT_EQ(geometry()->rebuilds, 1);
    EXPECT_EQ(text("DriveActor"), "gen1");
}
INSTANTIATE_TEST_SUITE_P(Table, CordAttach, ::testing::ValuesIn(kAttachOrders), CASE_NAMES);

struct EndValueCase {
    const char* name;
    const char* value;
};
const EndValueCase kBadEnds[] = {
    {"NoDash", "gen1Outlet"},          {"EmptyInstance", "-Outlet"},     {"UnknownInstance", "nobody-Outlet"},
    {"UnknownNode", "gen1-NoSuchNode"}, {"NotAnOutlet", "gen1-BeltNode"}, {"Empty", ""},
};
class CordEnd : public Cords, public ::testing::WithParamInterface<EndValueCase> {};

// An end value that names no unit, or no outlet of it, attaches nothing; the cord waits for
// a good one.
TEST_P(CordEnd, ThatNamesNothingAttachesNothing) {
    load(level());
    const auto trace = newTrace();
    write("Actor1", GetParam().value);
    write("Actor2", "dev1-Outlet");
    EXPECT_EQ(with(cordLines(trace->Take()), {"send dev1", "send gen1"}), (Lines{"send dev1 @32"}));
    EXPECT_EQ(state(), "UnconnectedState");
    write("Actor1", "gen1-Outlet");
    EXPECT_EQ(state(), "AttachedState");
    EXPECT_EQ(text("DriveActor"), "gen1");
}
INSTANTIATE_TEST_SUITE_P(Table, CordEnd, ::testing::ValuesIn(kBadEnds), CASE_NAMES);

// ================================================================ power

// Every change of "On", whatever its value, goes to end 1 first; "On" plays while powered.
// Before the cord is attached, and while an end is dragged, nothing is passed on.
TEST_F(Cords, PassesEveryPowerChangeToEnd1FirstWhileAttached) {
    load(level());
    const auto trace = newTrace();
    write("On", 1);  // not attached yet
    write("Actor1", "gen1-Outlet");
    write("Actor2", "dev1-Outlet");
    trace->Take();
    write("On", 1);
    write("On", 1);
    write("On", 0);
    write("Colour", "red");
    relay("gen1", 82);
    write("On", 1);  // dragged: not passed on
    EXPECT_TRACE(with(cordLines(trace->Take()), {"@34", "skill On"}),
                 {"send dev1 @34", "send gen1 @34", "skill On start 16", "send dev1 @34", "send gen1 @34",
                  "send dev1 @34", "send gen1 @34", "skill On stop 16"});
    EXPECT_EQ(state(), "DetachedState");
}

struct SparkCase {
    const char* name;
    const char* cordType;
    const char* sparkName;
    NiPoint3 sourceAt;  // the source unit's position; the sink stays at (100, 0, 0)
    NiPoint3 appears;   // where the spark is put
    NiPoint3 x, y, z;   // its world axes
};
const SparkCase kSparks[] = {
    // The spark's Y axis points from the sink's outlet to the source's; its Z axis is up.
    {"AlongX", "CN6902", "animation", {0, 0, 0}, {0, 1, 10}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    {"InATurnedHolder", "CN6902NESTED", "ANIMATION", {0, 0, 0}, {0, 1, 10}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    // Straight above the sink: no Z axis can come from the stretch; it is taken from X.
    {"StraightUp", "CN6902", "animation", {100, 0, 100}, {100, 1, 110}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
};
class CordSpark : public Cords, public ::testing::WithParamInterface<SparkCase> {};

// Power on puts the spark 11 units out along the source's outlet Y axis, turned along the
// stretch, wherever the spark node hangs in the cord's model.
TEST_P(CordSpark, AppearsAtTheSourceTurnedAlongTheCord) {
    const SparkCase& c = GetParam();
    load(level(c.cordType));
    place("gen1", c.sourceAt);
    write("Actor1", "gen1-Outlet");
    write("Actor2", "dev1-Outlet");
    write("On", 1);
    NiAVObject* s = spark(c.sparkName);
    ASSERT_NE(s, nullptr);
    expectNear(s->GetWorldTranslate(), c.appears, "position");
    const NiMatrix3& r = s->GetWorldRotate();
    expectNear(r * NiPoint3::UNIT_X, c.x, "X axis");
    expectNear(r * NiPoint3::UNIT_Y, c.y, "Y axis");
    expectNear(r * NiPoint3::UNIT_Z, c.z, "Z axis");
}
INSTANTIATE_TEST_SUITE_P(Table, CordSpark, ::testing::ValuesIn(kSparks), CASE_NAMES);

// Powered, the spark covers 0.92 of the stretch between the outlets' points (10.9 units out)
// per second; beyond the sink's point it starts again 0.5 units beyond the source's. Power
// off leaves it where it is.
TEST_F(Cords, SparkRunsFromSourceToSinkOverAndOver) {
    load(level("CN6902", kJoined));
    write("On", 1);
    const float step = 0.92f * 100.0f / 30.0f;
    std::vector<float> xs;
    for (int i = 0; i < 36; ++i) {
        steps(1);
        const NiPoint3 at = spark()->GetWorldTranslate();
        EXPECT_NEAR(at.y, 1.4f, 1e-3f) << i;
        EXPECT_NEAR(at.z, 10.0f, 1e-3f) << i;
        xs.push_back(at.x);
    }
    // Put 0.1 off the stretch, the spark starts at once from the source's restart point.
    for (int i = 0; i < 33; ++i) EXPECT_NEAR(xs[i], step * float(i + 1), 1e-2f) << i;
    for (int i = 33; i < 36; ++i) EXPECT_NEAR(xs[i], step * float(i - 32), 1e-2f) << i;
    write("On", 0);
    const NiPoint3 stopped = spark()->GetWorldTranslate();
    steps(3);
    EXPECT_EQ(spark()->GetWorldTranslate(), stopped);
}

// Reset puts the spark back at the source's point; the cord stays attached and powered, so
// the spark runs on from there.
TEST_F(Cords, ResetPutsTheSparkBackAndKeepsThePower) {
    load(level("CN6902", kJoined));
    write("On", 1);
    steps(5);
    send(nullptr, new KxEvent(59));
    expectNear(spark()->GetWorldTranslate(), {0, 0.9f, 10}, "after reset");
    EXPECT_EQ(state(), "AttachedState");
    steps(1);
    expectNear(spark()->GetWorldTranslate(), {0.92f * 100.0f / 30.0f, 0.9f, 10}, "running on");
}

struct NoSparkCase {
    const char* name;
    const char* cordType;
    const char* ends;
    bool playsOn;
};
const NoSparkCase kNoSparks[] = {
    {"ModelWithoutSpark", "CN6902NOSPARK", kJoined, false},
    // Both ends may take power: neither is the driver, so the spark has no source to run from.
    {"NoDriver", "CN6902", "  attr Actor1 s both1-Outlet\n  attr Actor2 s dev1-Outlet\n", true},
};
class CordWithoutSpark : public Cords, public ::testing::WithParamInterface<NoSparkCase> {};

// Without a spark node, or without a driver, power is still passed on and the spark shows
// nothing; it runs once a driver is named and power changes again.
TEST_P(CordWithoutSpark, PassesPowerOnAndShowsNoSpark) {
    const NoSparkCase& c = GetParam();
    load(level(c.cordType, c.ends, "actor TESTUNIT both1 -\n  attr ElectricSource s Outlet\n  attr ElectricSink s Outlet\nend\n"));
    ASSERT_EQ(state(), "AttachedState");
    const auto trace = newTrace();
    write("On", 1);
    const Lines got = cordLines(trace->Take());
    EXPECT_EQ(with(got, {"@34"}).size(), 2u) << dump(got);
    EXPECT_EQ(with(got, {"skill On start"}).size(), c.playsOn ? 1u : 0u) << dump(got);
    if (NiAVObject* s = spark()) {
        const NiPoint3 before = s->GetWorldTranslate();
        steps(3);
        EXPECT_EQ(s->GetWorldTranslate(), before);  // unplaced, not running
        write("DriveActor", "both1");
        write("On", 1);
        steps(1);
        expectNear(s->GetWorldTranslate(), {0.92f * 100.0f / 30.0f, 1.4f, 10}, "once the driver is known");
    }
}
INSTANTIATE_TEST_SUITE_P(Table, CordWithoutSpark, ::testing::ValuesIn(kNoSparks), CASE_NAMES);

// ================================================================ moving an end

// A dragged end: the cord follows it on every poll and is laid again where it is dropped;
// a move relayed by a unit that is no end changes nothing.
TEST_F(Cords, FollowsADraggedEndAndIsLaidAgainWhereItFits) {
    load(level("CN6902", kJoined));
    write("On", 1);
    relay("other1", 82);
    EXPECT_EQ(state(), "AttachedState");
    const auto trace = newTrace();
    relay("dev1", 82);
    const int built = geometry()->builds;
    place("dev1", NiPoint3(120, 30, 0));
    steps(2);
    EXPECT_EQ(geometry()->builds, built + 2);
    relay("dev1", 83);
    EXPECT_TRACE(with(cordLines(trace->Take()), {"fire", "send", "attr"}),
                 {"fire AttachedState>DetachedState @82 k0", "fire DetachedState>DetachedState @0 k2",
                  "fire DetachedState>DetachedState @0 k2", "fire DetachedState>AttachedState @83 k0"});
    EXPECT_EQ(geometry()->builds, built + 3);
    EXPECT_EQ(number("On"), 1);
    EXPECT_EQ(text("DriveActor"), "gen1");
    EXPECT_NEAR(geometry()->course.back().x, 120.0f, 1e-3f);
}

struct RelayCase {
    const char* name;
    int code;      // 84 while attached, 83 after a drag
    bool fits;
};
const RelayCase kRelays[] = {
    {"TurnedWhereItFits", 84, true},
    {"TurnedWhereItDoesNot", 84, false},
    {"DroppedWhereItFits", 83, true},
    {"DroppedWhereItDoesNot", 83, false},
};
class CordRelay : public Cords, public ::testing::WithParamInterface<RelayCase> {};

// Where the cord still fits it is laid again and tells nobody; where it does not, it
// switches off, tells both ends and stays where it is until the space removes it.
TEST_P(CordRelay, LaysItselfAgainOrGoes) {
    const RelayCase& c = GetParam();
    load(level("CN6902", kJoined));
    write("On", 1);
    if (c.code == 83) relay("dev1", 82);
    if (!c.fits) KxConnLogic::ForceConnectionInvalid(cord_, true);
    const int built = geometry()->builds;
    const auto trace = newTrace();
    relay("dev1", c.code);
    EXPECT_EQ(state(), c.fits || c.code == 84 ? "AttachedState" : "DetachedState");
    steps(1);
    const Lines got = with(cordLines(trace->Take()), {"send", "attr"});
    if (c.fits) {
        EXPECT_TRACE(got, {});
        EXPECT_EQ(geometry()->builds, built + 1);
        EXPECT_EQ(state(), "AttachedState");
        EXPECT_NE(actor("cord1"), nullptr);
    } else {
        // The space's removal comes back as 24 naming the cord: nobody is left to tell.
        EXPECT_TRACE(got, {"attr On=0", "send cord1 @25", "send gen1 @33", "send dev1 @33", "attr On=0"});
        EXPECT_EQ(actor("cord1"), nullptr);
        EXPECT_EQ(state(), "DormantState");
    }
}
INSTANTIATE_TEST_SUITE_P(Table, CordRelay, ::testing::ValuesIn(kRelays), CASE_NAMES);

// ================================================================ removal

struct RemovalCase {
    const char* name;
    const char* removed;
    Lines trace;         // the cord's sends and writes
    bool leavesSpace;    // the cord is gone from the space after the update
};
const RemovalCase kRemovals[] = {
    // The end being removed is not told; the cord goes from the space too.
    {"TheSource", "gen1", {"attr On=0", "send cord1 @25", "send dev1 @33"}, true},
    {"TheSink", "dev1", {"attr On=0", "send cord1 @25", "send gen1 @33"}, true},
    // Its own "On" is written without a notice that would outlive it.
    {"ItselfRemoved", "cord1", {"attr On=0", "send gen1 @33", "send dev1 @33"}, true},
    {"AnUnrelatedUnit", "other1", {}, false},
};
class CordRemoval : public Cords, public ::testing::WithParamInterface<RemovalCase> {};

// An end or the cord removed: no power, the ends that remain told, its logic and geometry
// cleared, dormant.
TEST_P(CordRemoval, SwitchesOffTellsTheEndsThatRemainAndGoesDormant) {
    const RemovalCase& c = GetParam();
    load(level("CN6902", kJoined));
    write("On", 1);
    const auto trace = newTrace();
    remove(c.removed);
    steps(1);
    EXPECT_TRACE(with(cordLines(trace->Take()), {"send", "attr"}), c.trace);
    EXPECT_EQ(actor("cord1") == nullptr, c.leavesSpace);
    EXPECT_EQ(state(), c.leavesSpace ? "DormantState" : "AttachedState");
    EXPECT_EQ(geometry() == nullptr, c.leavesSpace);
    EXPECT_EQ(number("On"), c.leavesSpace ? 0 : 1);
}
INSTANTIATE_TEST_SUITE_P(Table, CordRemoval, ::testing::ValuesIn(kRemovals), CASE_NAMES);

// A cord carried by its source is left in no space when the source goes: it takes itself off
// the node it hangs under, tells only the sink and goes dormant.
TEST_F(Cords, CarriedCordLeavesItsCarrierWhenTheCarrierEndIsRemoved) {
    load(level("CN6902", std::string(kJoined) + "  carrier gen1 body\n"));
    ASSERT_NE(cord_->GetParent(), nullptr);
    ASSERT_EQ(state(), "AttachedState");
    const auto trace = newTrace();
    remove("gen1");
    steps(1);
    EXPECT_TRACE(with(cordLines(trace->Take()), {"send", "attr"}), {"attr On=0", "send dev1 @33"});
    EXPECT_EQ(cord_->GetParent(), nullptr);
    EXPECT_EQ(state(), "DormantState");
    EXPECT_EQ(geometry(), nullptr);
}

// Shutdown is not the cord's: it stays attached until its actor goes.
TEST_F(Cords, IgnoresShutdown) {
    load(level("CN6902", kJoined));
    send(cord_, new KxEvent(23));
    EXPECT_EQ(state(), "AttachedState");
    EXPECT_NE(geometry(), nullptr);
}
