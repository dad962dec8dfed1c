// The units of the main road (spinner bike, belt, eject seat, stop tile) through their real
// plug-ins, the platform and the game host, with a crew stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Harness.h"
#include "TimedTrace.h"
#include "TraceText.h"
#include "gadgetcore/KxBeltLogic.h"
#include "gadgetcore/KxCompoundLogic.h"
#include "host/Game.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSkill.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSpace.h"
#include "statecore/Statecore.h"
#include "units/UnitProtocol.h"

namespace fs = std::filesystem;
using testing_support::PluginDir;
using testing_support::TestPluginDir;
using testing_support::TraceText;
using Lines = std::vector<std::string>;

namespace {

const std::string kData = KX_DATA_DIR;
// Levels that need the test plug-ins or stand-in models live with the tests.
const std::string kTestLevels = KX_TEST_LEVEL_DIR;
const char* const kUnitPlugins[] = {"W7175.so", "cn6901.so", "w7201.so", "W7208.so"};
constexpr const char* kSeatTypes = "R4403,R4404,R4405,R4406,R4407,R4408,R4411,R4412,R4413,R4414,R4415,R4416";

// Models the tests need besides the project's: units that lack nodes they need.
struct ExtraModel {
    const char* type;
    const char* text;
};
const ExtraModel kExtraModels[] = {
    {"W7175NOPLUNGER2", "class unit\nbehaviour spinner_bike\nnode Plunger1 - at 0 0 30\nnode BeltNode - at 20 0 15\n"},
    {"W7175NOBELTNODE",
     "class unit\nbehaviour spinner_bike\nnode Plunger1 - at -15 0 34\nnode Plunger2 - at 15 0 34\n"},
    {"W7201NOTILT", "class unit\nbehaviour eject_seat\nnode BeltNode - at 15 0 10\nskill neutral 0.5\n"},
};

// The bike, the seat and the belt between them, with an idle crew stand-in and a prop that
// is no crew member.
const char* kRoad =
    "space Road\n"
    "actor W7175 bike1\nend\n"
    "actor W7201 seat1\n  at 100 0 0\nend\n"
    "actor CN6901 belt1\n  attr Actor1 s bike1-BeltNode\n  attr Actor2 s seat1-BeltNode\nend\n"
    "actor R4499 crew1\n  at -15 -5 45\nend\n"
    "actor R4499 crew2\n  at 0 60 0\nend\n"
    "actor TESTPROBE prop1 -\n  at 0 -60 0\nend\n";

// A game over the four unit plug-ins and the crew stand-in, in a data directory of the
// project's models and the test's own.
class Road : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = fs::temp_directory_path() / ("kxunits-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "models");
        for (const std::string& from : {kData + "/models", std::string(KX_STANDIN_MODELS)})
            for (const auto& e : fs::directory_iterator(from))
                fs::copy_file(e.path(), dir_ / "models" / e.path().filename(), fs::copy_options::overwrite_existing);
        for (const ExtraModel& m : kExtraModels) std::ofstream(dir_ / "models" / m.type) << m.text;
        host::GameOptions options;
        options.pluginDir = PluginDir();
        options.dataDir = dir_.string();
        options.frameTime = 1.0f / 30.0f;
        game_ = std::make_unique<host::Game>(options);
        std::string error;
        for (const char* lib : kUnitPlugins) ASSERT_TRUE(game_->Plugins().LoadFile(PluginDir() + "/" + lib, error)) << error;
        ASSERT_TRUE(game_->Plugins().LoadFile(TestPluginDir() + "/crew_standin.so", error)) << error;
        KxConnLogic::ClearForcedInvalid();
    }
    void TearDown() override {
        if (game_) game_->Shutdown();
        // Nothing may ever be sent to an actor that is gone, on any path, shutdown included.
        EXPECT_EQ(KxEventManager::DroppedCount(), 0);
        game_.reset();
        KxConnLogic::ClearForcedInvalid();
        fs::remove_all(dir_);
    }

    // Loads a level; the host announces its attributes, as the game flow's space loading does.
    void load(const std::string& text) {
        const std::string path = (dir_ / "level.lvl").string();
        std::ofstream(path) << text;
        loadFile(path);
    }
    void loadFile(const std::string& path) {
        std::string error;
        ASSERT_TRUE(game_->LoadLevel(path, error)) << error;
    }
    void steps(int n) {
        std::string error;
        for (int i = 0; i < n; ++i) ASSERT_TRUE(game_->Step(error)) << error;
    }
    KxActor* actor(const char* name) { return game_->Space()->GetActorByInstanceName(name); }
    NiAVObject* node(const char* a, const char* name) { return actor(a)->GetObjectByName(name); }
    // One framework event, run to completion.
    void send(KxActor* to, KxEvent* e) {
        KxEventManager::SendEvent(to, e);
        KxEventManager::Drain();
    }
    void send(const char* to, int code) { send(actor(to), new KxEvent(code)); }
    void everyone(int code) { send(static_cast<KxActor*>(nullptr), new KxEvent(code)); }
    void remove(const char* name) {
        game_->Space()->DelActor(actor(name));
        KxEventManager::Drain();
    }
    // The active state of the actor's (only) machine.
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
    KxConnGeom* geometry(const char* belt) { return KxConnGeom::Of(actor(belt)); }
    // A plunger's world axis, the one the bike's tests measure along.
    NiPoint3 axisOf(const char* plunger) { return node("bike1", plunger)->GetWorldRotate() * NiPoint3::UNIT_Y; }
    NiPoint3 at(const char* a, const char* n) { return node(a, n)->GetWorldTranslate(); }
    // Puts the actor at a world position with a rotation about Z (degrees).
    void place(const char* a, const NiPoint3& p, float degrees = 0.0f) {
        KxActor* x = actor(a);
        x->SetTranslate(p);
        x->SetRotate(NiMatrix3(5, degrees * NI_PI / 180.0f));
        x->Update();
    }
    // The first poll: the units take their set-up choices.
    void firstPoll() { steps(1); }
    // The bike pressed on its first plunger by a step from above, run until it drives.
    void pressBike() {
        send(actor("bike1"), new KxHitEvent(actor("crew1"), NiPoint3(0, 0, -5), node("bike1", "Plunger1"), 64));
        for (int i = 0; i < 30 && state("bike1") != "BikeRunningState"; ++i) steps(1);
        ASSERT_EQ(state("bike1"), "BikeRunningState");
    }

    fs::path dir_;
    std::unique_ptr<host::Game> game_;
};

// The lines of the named actors (their names cut off unless keepName).
Lines of(const Lines& all, std::initializer_list<const char*> actors, bool keepName = true) {
    Lines out;
    for (const std::string& l : all)
        for (const char* a : actors) {
            const std::string prefix = std::string(a) + ": ";
            if (l.rfind(prefix, 0) == 0) out.push_back(keepName ? l : l.substr(prefix.size()));
        }
    return out;
}
// The lines that contain any of the words.
Lines with(const Lines& all, std::initializer_list<const char*> words) {
    Lines out;
    for (const std::string& l : all)
        for (const char* w : words)
            if (l.find(w) != std::string::npos) {
                out.push_back(l);
                break;
            }
    return out;
}
Lines without(const Lines& all, std::initializer_list<const char*> words) {
    Lines out;
    for (const std::string& l : all)
        if (std::none_of(words.begin(), words.end(), [&](const char* w) { return l.find(w) != std::string::npos; }))
            out.push_back(l);
    return out;
}
bool contains(const Lines& all, const std::string& line) {
    return std::find(all.begin(), all.end(), line) != all.end();
}
std::string dump(const Lines& lines) {
    std::string s;
    for (const auto& l : lines) s += "        \"" + l + "\",\n";
    return s;
}
// A trace compared whole; on a difference the trace got is printed as it would be written.
#define EXPECT_TRACE(got, ...)                                             \
    do {                                                                   \
        const Lines got_ = got;                                            \
        const Lines want_ = __VA_ARGS__;                                   \
        EXPECT_EQ(got_, want_) << "trace got:\n" << dump(got_);            \
    } while (0)

std::unique_ptr<TraceText> newTrace() { return std::make_unique<TraceText>(testing_support::TraceOptions{.guards = false, .actor = true}); }

}  // namespace

// The cases of every table print as their names.
template <class Case>
concept NamedCase = requires(const Case& c) {
    { c.name } -> std::convertible_to<const char*>;
};
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// ================================================================ the spinner bike

TEST_F(Road, ModelPlungersLeanBackSoThatAStepFromAboveComesDownAgainstThem) {
    load(kRoad);
    for (const char* p : {"Plunger1", "Plunger2", "Plunger3", "Plunger4"}) {
        const NiPoint3 a = axisOf(p);
        EXPECT_NEAR(a.x, 0.0f, 1e-4f) << p;
        EXPECT_NEAR(a.y, 0.8f, 1e-4f) << p;
        EXPECT_NEAR(a.z, 0.6f, 1e-4f) << p;
    }
    EXPECT_EQ(text("bike1", "BeltSource"), "");  // the belt took the node's entry
    EXPECT_EQ(actor("bike1")->unitFlag, 1);
}

// The set-up choice points of the bike and the seat, as loaded: the engine's lookup by
// branch name gives the branches of the shared set-up branch operation.
TEST_F(Road, SetupChoicesBranchAsTheSharedSetupOperation) {
    load(kRoad);
    for (const char* unit : {"bike1", "seat1"}) {
        KxBehavior* b = actor(unit)->GetBehavior(0);
        KxParent* start = b->GetActiveState(b->GetMachine(0));  // the first state, before any poll
        ASSERT_TRUE(start && start->getNumTrans() == 1) << unit;
        KxParent* target = start->getTrans(0)->getTarget();
        ASSERT_EQ(target->getNodeType(), KxNodeType::ChoicePoint) << unit;
        auto* choice = static_cast<KxChoicePoint*>(target);
        for (const char* name : {"ToNoObjects", "ToOff", "toOff", "ToOff ", ""}) {
            EXPECT_EQ(choice->branchTransition(name), units::setupBranchTransition(choice, name)) << unit << " " << name;
        }
        EXPECT_NE(units::setupBranchTransition(choice, "ToOff"), nullptr) << unit;
    }
}


namespace {
// Without the noise of a run: notified writes (their attr line says it), the belt's motion
// on every poll, and timers.
Lines quiet(const Lines& all) {
    Lines out;
    for (const std::string& l : all) {
        const bool notify = (l.rfind("send ", 0) == 0 || l.find(": send ") != std::string::npos) && l.size() > 4 &&
                            l.compare(l.size() - 4, 4, " @25") == 0;
        if (!notify && l.find("@0 k2") == std::string::npos && l.find("@56") == std::string::npos) out.push_back(l);
    }
    return out;
}
}  // namespace

// A typical life: Go, pressed by a step on the first plunger, driving the belt, Reset, shut
// down (which writes nothing on the belt).
TEST_F(Road, BikeLifeDrivesItsBeltUntilResetAndShutsDownQuietly) {
    load(kRoad);
    firstPoll();
    const auto trace = newTrace();
    everyone(43);
    pressBike();
    everyone(59);
    send("bike1", 23);
    steps(2);
    EXPECT_TRACE(quiet(of(trace->Take(), {"bike1", "belt1"})),
                 {
                     "bike1: fire MainState>MainState @43 k2",
                     "bike1: fire BikeNeutralState>BikePressState @64 k0",
                     "bike1: exit BikeNeutralState",
                     "bike1: skill neutral stop 4",
                     "bike1: enter BikePressState",
                     "bike1: skill plunger1_in start 4",
                     "bike1: camera action 40 type 0 for 2.00 s",
                     "bike1: skill plunger1_in end 4",
                     "bike1: fire BikePressState>BikeRunningState @19 k0",
                     "bike1: exit BikePressState",
                     "bike1: enter BikeRunningState",
                     "bike1: skill smoke start 0",
                     "bike1: skill belt node start 16",
                     "bike1: skill plunger1_out start 4",
                     "belt1: attr BeltSpeed=1",
                     "belt1: fire AttachedState>AttachedState @25 k2",
                     "belt1: send bike1 @31",
                     "belt1: send seat1 @31",
                     // Reset: the running state's exit first, then the reset's stop.
                     "bike1: fire MainState>BikeResetPort @59 k1",
                     "bike1: exit BikeRunningState",
                     "bike1: skill smoke stop 0",
                     "bike1: skill belt node stop 16",
                     "bike1: skill plunger1_out stop 4",
                     "bike1: exit MainState",
                     "belt1: attr BeltSpeed=0",
                     "bike1: enter MainState",
                     "bike1: enter BikeResetPort",
                     "bike1: fire BikeResetPort>BikeSetupChoice @59 k0",
                     "bike1: enter BikeSetupChoice",
                     "bike1: fire BikeSetupChoice>BikeNeutralState @59 k0",
                     "bike1: enter BikeNeutralState",
                     "bike1: attr BeltSource=BeltNode",
                     "bike1: skill neutral start 4",
                     "belt1: fire AttachedState>AttachedState @25 k2",
                     "belt1: send bike1 @31",
                     "belt1: send seat1 @31",
                     // Shutdown writes nothing on the belt.
                     "bike1: fire MainState>DormantState @23 k0",
                     "bike1: exit BikeNeutralState",
                     "bike1: skill neutral stop 4",
                     "bike1: exit MainState",
                     "bike1: enter DormantState",
                 });
}

// ---------------------------------------------------------------- the step on a plunger
struct StepCase {
    const char* name;
    const char* node;  // null: a step that names no node
    NiPoint3 direction;
    const char* animation;  // null: refused
};
const StepCase kSteps[] = {
    {"Plunger1FromAbove", "Plunger1", {0, 0, -5}, "plunger1_in"},
    {"ItsCapCountsAsPlunger1", "Plunger1Cap", {0, 0, -5}, "plunger1_in"},
    {"Plunger3PlaysTheFirstPress", "Plunger3", {0, 0, -5}, "plunger1_in"},
    {"Plunger2PlaysTheSecondPress", "Plunger2", {0, 0, -5}, "plunger2_in"},
    {"Plunger4PlaysTheSecondPress", "Plunger4", {0, 0, -5}, "plunger2_in"},
    {"FromBelowIsRefused", "Plunger1", {0, 0, 5}, nullptr},
    {"AcrossItsAxisIsRefused", "Plunger1", {1, 0, 0}, nullptr},
    {"TheFrameIsNoPlunger", "body", {0, 0, -5}, nullptr},
    {"NoNodeIsNoPress", nullptr, {0, 0, -5}, nullptr},
};
class BikeStep : public Road, public ::testing::WithParamInterface<StepCase> {};

// The step on a plunger presses without a run (the other two presses need one).
TEST_P(BikeStep, PressesByTheStepsDirectionAgainstThePlungersAxis) {
    const StepCase& c = GetParam();
    load(kRoad);
    firstPoll();
    const auto trace = newTrace();
    send(actor("bike1"), new KxHitEvent(actor("crew1"), c.direction, c.node ? node("bike1", c.node) : nullptr, 64));
    const Lines skills = with(of(trace->Take(), {"bike1"}, false), {"start"});
    if (c.animation) {
        EXPECT_EQ(state("bike1"), "BikePressState");
        EXPECT_EQ(skills, (Lines{std::string("skill ") + c.animation + " start 4"}));
        ASSERT_FALSE(KxIcam::Actions().empty());
        const KxIcam::Action& camera = KxIcam::Actions().back();
        EXPECT_EQ(camera.actor, "bike1");
        EXPECT_EQ(camera.number, 40);
        EXPECT_EQ(camera.offset, NiPoint3::ZERO);
        EXPECT_EQ(camera.type, 0);
        EXPECT_FLOAT_EQ(camera.seconds, 2.0f);
    } else {
        EXPECT_EQ(state("bike1"), "BikeNeutralState");
        EXPECT_TRUE(skills.empty()) << dump(skills);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, BikeStep, ::testing::ValuesIn(kSteps), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- the sphere around plunger 2
struct SphereCase {
    const char* name;
    const char* who;     // the actor that stands in the sphere
    float above;         // along plunger 2's axis
    float turn;          // about Z, degrees
    bool walking;
    bool body;
    bool running;
    bool presses;
};
const SphereCase kSpheres[] = {
    {"CrewStandingAbovePresses", "crew2", 12, 0, false, false, true, true},
    {"NotDuringARun", "crew2", 12, 0, false, false, false, false},
    {"TooLowAlongTheAxis", "crew2", 6, 0, false, false, true, false},
    {"NotUprightAlongTheAxis", "crew2", 12, 90, false, false, true, false},
    {"Walking", "crew2", 12, 0, true, false, true, false},
    {"WithABody", "crew2", 12, 0, false, true, true, false},
    {"NoCrewMember", "prop1", 12, 0, false, false, true, false},
};
class BikeSphere : public Road, public ::testing::WithParamInterface<SphereCase> {};

// The platform raises 39 while the actor overlaps the sphere around plunger 2.
TEST_P(BikeSphere, PressesForAnUprightCrewMemberStandingAbovePlunger2) {
    const SphereCase& c = GetParam();
    load(kRoad);
    firstPoll();
    if (c.running) everyone(43);
    place(c.who, at("bike1", "Plunger2") + axisOf("Plunger2") * c.above, c.turn);
    if (c.walking) actor(c.who)->AddSkill("walk", 0);
    if (c.body) actor(c.who)->GetDynBody(true);
    const auto trace = newTrace();
    steps(1);
    const Lines got = of(trace->Take(), {"bike1", c.who});
    EXPECT_EQ(state("bike1"), c.presses ? "BikePressState" : "BikeNeutralState");
    EXPECT_EQ(contains(got, std::string(c.who) + ": got 87 from bike1"), c.presses) << dump(got);
    EXPECT_EQ(contains(got, "bike1: skill plunger2_in start 4"), c.presses) << dump(got);
}
INSTANTIATE_TEST_SUITE_P(Table, BikeSphere, ::testing::ValuesIn(kSpheres), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- contact with a plunger
struct ContactCase {
    const char* name;
    const char* who;
    const char* node;
    float above;    // the contact point along the plunger's axis
    float moving;   // the toucher's velocity along the axis
    bool body;      // the velocity is its body's
    bool running;
    bool tiltPlunger2Up;  // plunger 2's axis straight up: the bike's own Y no longer along it
    const char* animation;  // null: refused
    bool pushed;
};
const ContactCase kContacts[] = {
    {"Plunger1AboveItsLimitZero", "crew2", "Plunger1", 1.0f, -10, false, true, false, "plunger1_in", false},
    {"Plunger1AtItsLimit", "crew2", "Plunger1", -0.5f, -10, false, true, false, nullptr, false},
    {"Plunger2BelowItsLimitTwo", "crew2", "Plunger2", 1.0f, -10, false, true, false, nullptr, false},
    {"Plunger2AboveItsLimitPushesTheCrewMember", "crew2", "Plunger2", 3.0f, -10, false, true, false, "plunger2_in", true},
    {"Plunger2WhenTheBikeIsNotUprightAlongIt", "crew2", "Plunger2", 3.0f, -10, false, true, true, nullptr, false},
    {"MovingAwayFromThePlunger", "crew2", "Plunger1", 1.0f, 10, false, true, false, nullptr, false},
    {"StandingStill", "crew2", "Plunger1", 1.0f, 0, false, true, false, nullptr, false},
    {"NotDuringARun", "crew2", "Plunger1", 1.0f, -10, false, false, false, nullptr, false},
    {"ABodyPressesPlunger2WithoutAPush", "prop1", "Plunger2", 3.0f, -10, true, true, false, "plunger2_in", false},
    {"NeitherBodyNorCrew", "prop1", "Plunger1", 1.0f, -10, false, true, false, nullptr, false},
    {"Plunger3TakesNoContact", "crew2", "Plunger3", 1.0f, -10, false, true, false, nullptr, false},
};
class BikeContact : public Road, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(BikeContact, PressesAboveThePlungersHeightLimitWhenMovingOntoIt) {
    const ContactCase& c = GetParam();
    load(kRoad);
    firstPoll();
    if (c.running) everyone(43);
    if (c.tiltPlunger2Up) {
        node("bike1", "Plunger2")->SetRotate(NiMatrix3(3, -NI_PI / 2));
        actor("bike1")->Update();
        ASSERT_NEAR(axisOf("Plunger2").z, 1.0f, 1e-5f);
    }
    const NiPoint3 axis = axisOf(c.node);
    KxActor* who = actor(c.who);
    if (c.body) who->GetDynBody(true)->velocity = axis * c.moving;
    else who->worldVelocity = axis * c.moving;
    const auto trace = newTrace();
    send(actor("bike1"), new KxContactEvent(53, who, node("bike1", c.node), at("bike1", c.node) + axis * c.above, -axis));
    const Lines got = of(trace->Take(), {"bike1", c.who});
    EXPECT_EQ(state("bike1"), c.animation ? "BikePressState" : "BikeNeutralState") << dump(got);
    if (c.animation) {
        EXPECT_TRUE(contains(got, std::string("bike1: skill ") + c.animation + " start 4")) << dump(got);
    }
    EXPECT_EQ(contains(got, std::string(c.who) + ": got 87 from bike1"), c.pushed) << dump(got);
}
INSTANTIATE_TEST_SUITE_P(Table, BikeContact, ::testing::ValuesIn(kContacts), [](const auto& i) { return std::string(i.param.name); });

// While the bike runs, what would press plunger 2 only pushes the crew member away.
TEST_F(Road, BikePushesWithoutAPressWhileItRuns) {
    load(kRoad);
    firstPoll();
    everyone(43);
    pressBike();
    const NiPoint3 axis = axisOf("Plunger2");
    const auto trace = newTrace();
    // A landing on plunger 2 (above 2.0, moving onto it, upright along it), then on plunger 1.
    actor("crew2")->worldVelocity = axis * -10.0f;
    send(actor("bike1"), new KxContactEvent(53, actor("crew2"), node("bike1", "Plunger2"), at("bike1", "Plunger2") + axis * 3.0f, -axis));
    send(actor("bike1"), new KxContactEvent(53, actor("crew2"), node("bike1", "Plunger1"), at("bike1", "Plunger1") + axis * 3.0f, -axis));
    // Standing in the sphere above plunger 2.
    place("crew2", at("bike1", "Plunger2") + axis * 12.0f);
    steps(1);
    EXPECT_TRACE(quiet(of(trace->Take(), {"bike1", "crew2"})),
                 {
                     "bike1: fire MainState>MainState @53 k2",
                     "bike1: send crew2 @87",
                     "crew2: fire MainState>MainState @87 k2",
                     "crew2: got 87 from bike1",
                     "bike1: fire MainState>MainState @53 k2",  // plunger 1: nothing
                     "bike1: fire MainState>MainState @39 k2",
                     "bike1: send crew2 @87",
                     "crew2: fire MainState>MainState @87 k2",
                     "crew2: got 87 from bike1",
                 });
    EXPECT_EQ(state("bike1"), "BikeRunningState");
}

// The held belt: a 30 from it while running stops it before the bike forgets it; the bike
// runs on. A 30 from another belt is ignored. Moves are relayed to the held belt only.
TEST_F(Road, BikeWritesBeltSpeedOnlyOnTheBeltItHolds) {
    load(kRoad);
    firstPoll();
    everyone(43);
    pressBike();
    ASSERT_EQ(number("belt1", "BeltSpeed"), 1);
    const auto trace = newTrace();
    send(actor("bike1"), new KxActorEvent(actor("crew2"), 30));
    send(actor("bike1"), new KxEvent(63));
    send(actor("bike1"), new KxActorEvent(actor("belt1"), 30));
    send(actor("bike1"), new KxEvent(63));
    EXPECT_TRACE(without(quiet(of(trace->Take(), {"bike1", "belt1"})), {"belt1: fire", "belt1: send"}),
                 {
                     "bike1: fire MainState>MainState @30 k2",  // from crew2: ignored
                     "bike1: fire MainState>MainState @63 k2",
                     "bike1: send belt1 @83",
                     "bike1: fire MainState>MainState @30 k2",
                     "belt1: attr BeltSpeed=0",
                     "bike1: fire MainState>MainState @63 k2",  // no belt held: nothing relayed
                 });
    EXPECT_EQ(number("belt1", "BeltSpeed"), 0);
    EXPECT_EQ(state("bike1"), "BikeRunningState");
}

// Relays go to the held belt: 63, 48, 47 become 83, 84, 82.
TEST_F(Road, BikeRelaysMovesToItsBeltAs83_84_82) {
    load(kRoad);
    firstPoll();
    const auto trace = newTrace();
    for (int code : {63, 47, 63, 48}) send("bike1", code);
    EXPECT_TRACE(with(of(trace->Take(), {"bike1"}, false), {"send belt1 @8"}),
                 {"send belt1 @83", "send belt1 @82", "send belt1 @83", "send belt1 @84"});
}

struct MissingCase {
    const char* name;
    const char* type;
};
const MissingCase kMissingBikeNodes[] = {{"NoPlunger2", "W7175NOPLUNGER2"}, {"NoBeltNode", "W7175NOBELTNODE"}};
class BikeWithout : public Road, public ::testing::WithParamInterface<MissingCase> {};

// A bike whose model lacks a plunger or its belt node rests without objects and never
// drives; it declares its belt source all the same.
TEST_P(BikeWithout, RestsWithoutObjectsAndNeverDrives) {
    load(std::string("space T\nactor ") + GetParam().type + " bike1\nend\nactor R4499 crew1\nend\n");
    firstPoll();
    EXPECT_EQ(state("bike1"), "BikeNoObjectsState");
    EXPECT_EQ(text("bike1", "BeltSource"), "BeltNode");
    everyone(43);
    if (NiAVObject* p1 = node("bike1", "Plunger1"))
        send(actor("bike1"), new KxHitEvent(actor("crew1"), NiPoint3(0, 0, -5), p1, 64));
    steps(15);
    EXPECT_EQ(state("bike1"), "BikeNoObjectsState");
    everyone(59);
    EXPECT_EQ(state("bike1"), "BikeNoObjectsState");
}
INSTANTIATE_TEST_SUITE_P(Table, BikeWithout, ::testing::ValuesIn(kMissingBikeNodes), [](const auto& i) { return std::string(i.param.name); });

// ================================================================ the belt

namespace {
// The road without the belt's ends: the tests write them as the connection tool does.
const char* kLooseBelt =
    "space Road\n"
    "actor W7175 bike1\nend\n"
    "actor W7201 seat1\n  at 100 0 0\nend\n"
    "actor CN6901 belt1\nend\n"
    "actor R4499 crew1\n  at -15 -5 45\nend\n";
}  // namespace

struct AttachCase {
    const char* name;
    const char* first;
    const char* second;
    int direction;  // MoveNodes' while the bike drives
};
const AttachCase kAttachOrders[] = {
    {"BikeIsEnd0", "bike1-BeltNode", "seat1-BeltNode", 0},
    {"SeatIsEnd0", "seat1-BeltNode", "bike1-BeltNode", 1},
};
class BeltAttach : public Road, public ::testing::WithParamInterface<AttachCase> {};

// "Actor1" attaches one end and waits; "Actor2" completes the belt, lays it and makes the
// bike, the end that only drives, its driver whichever end it is.
TEST_P(BeltAttach, AttachesFromActor1AndActor2AndChoosesTheDrivingEnd) {
    const AttachCase& c = GetParam();
    load(kLooseBelt);
    const auto trace = newTrace();
    actor("belt1")->SetAttribute("Actor1", c.first, true);
    KxEventManager::Drain();
    EXPECT_EQ(state("belt1"), "UnconnectedState");
    EXPECT_EQ(geometry("belt1"), nullptr);
    actor("belt1")->SetAttribute("Actor2", c.second, true);
    KxEventManager::Drain();
    const std::string end0(c.first, std::strchr(c.first, '-')), end1(c.second, std::strchr(c.second, '-'));
    EXPECT_TRACE(quiet(of(trace->Take(), {"belt1"}, false)),
                 {
                     "attr Actor1=" + std::string(c.first),
                     "send " + end0 + " @29",
                     "attr Actor2=" + std::string(c.second),
                     "send " + end1 + " @29",
                     "attr DriveActor=bike1",
                     "fire UnconnectedState>AttachedState @25 k0",
                     "exit UnconnectedState",
                     "enter AttachedState",
                     "fire AttachedState>AttachedState @25 k2",  // "DriveActor": no speed, nothing sent
                 });
    ASSERT_NE(geometry("belt1"), nullptr);
    EXPECT_EQ(geometry("belt1")->builds, 1);
    EXPECT_EQ(geometry("belt1")->rebuilds, 1);
    // Running, the belt moves its nodes on every poll, from the bike's end.
    firstPoll();
    everyone(43);
    pressBike();
    const int before = geometry("belt1")->moves;
    steps(3);
    EXPECT_EQ(geometry("belt1")->moves, before + 3);
    EXPECT_EQ(geometry("belt1")->lastDirection, c.direction);
    everyone(59);
    steps(3);
    EXPECT_EQ(geometry("belt1")->moves, before + 3);  // stopped
}
INSTANTIATE_TEST_SUITE_P(Table, BeltAttach, ::testing::ValuesIn(kAttachOrders), [](const auto& i) { return std::string(i.param.name); });

// Every notified write of "BeltSpeed" becomes one 31, one event to end 0 then end 1; none
// before the belt is attached.
TEST_F(Road, BeltTurnsEveryBeltSpeedWriteIntoOne31ForBothEnds) {
    load(kLooseBelt);
    const auto trace = newTrace();
    actor("belt1")->SetAttribute("BeltSpeed", 1, true);
    KxEventManager::Drain();
    actor("belt1")->SetAttribute("Actor1", "bike1-BeltNode", true);
    actor("belt1")->SetAttribute("Actor2", "seat1-BeltNode", true);
    KxEventManager::Drain();
    trace->Take();
    for (int speed : {1, 1, 0}) {
        actor("belt1")->SetAttribute("BeltSpeed", speed, true);
        KxEventManager::Drain();
    }
    actor("belt1")->SetAttribute("Colour", "red", true);
    KxEventManager::Drain();
    EXPECT_TRACE(with(of(trace->Take(), {"belt1"}, false), {"send"}),
                 {"send bike1 @31", "send seat1 @31", "send bike1 @31", "send seat1 @31", "send bike1 @31",
                  "send seat1 @31"});
}

// A dragged end: the belt follows it on every poll, and is laid again where it may lie,
// keeping its speed and driver.
TEST_F(Road, BeltFollowsADraggedEndAndIsLaidAgainWhereItMayLie) {
    load(kRoad);
    firstPoll();
    actor("belt1")->SetAttribute("BeltSpeed", 1, true);
    KxEventManager::Drain();
    const auto trace = newTrace();
    send(actor("belt1"), new KxActorEvent(actor("crew1"), 82));  // not an end: nothing
    EXPECT_EQ(state("belt1"), "AttachedState");
    send("seat1", 47);
    const int built = geometry("belt1")->builds;
    const int moved = geometry("belt1")->moves;
    place("seat1", NiPoint3(120, 30, 0));
    steps(2);
    EXPECT_EQ(geometry("belt1")->builds, built + 2);
    EXPECT_EQ(geometry("belt1")->moves, moved);  // no motion while detached
    send("seat1", 63);
    EXPECT_TRACE(quiet(of(trace->Take(), {"belt1", "seat1"})),
                 {
                     "seat1: fire MainState>MainState @47 k2",
                     "seat1: send belt1 @82",
                     "belt1: fire AttachedState>DetachedState @82 k0",
                     "belt1: exit AttachedState",
                     "belt1: enter DetachedState",
                     "seat1: fire MainState>MainState @63 k2",
                     "seat1: send belt1 @83",
                     "belt1: fire DetachedState>AttachedState @83 k0",
                     "belt1: exit DetachedState",
                     "belt1: enter AttachedState",
                 });
    EXPECT_EQ(number("belt1", "BeltSpeed"), 1);
    EXPECT_EQ(text("belt1", "DriveActor"), "bike1");
    const NiPoint3 laid = geometry("belt1")->course.back();
    EXPECT_NEAR(laid.x, 135.0f, 1e-3f);  // the seat's belt node where it was dropped
    EXPECT_NEAR(laid.y, 30.0f, 1e-3f);
}

struct DeleteCase {
    const char* name;
    const char* what;  // "drop", "turn", "remove:<instance>"
    Lines trace;       // the belt's
};
// Each path ends with the space removing the belt: 24 naming itself, with nobody left to tell.
const Lines kRemovedItself = {
    "fire MainState>MainEntry @24 k1", "exit DeletedState", "exit MainState", "attr BeltSpeed=0",
    "enter MainState",                 "enter MainEntry",   "fire MainEntry>DeletedState @24 k0",
    "enter DeletedState",
};
Lines then(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
const DeleteCase kDeletes[] = {
    {"DroppedWhereItMayNotLie", "drop",
     then({"fire AttachedState>DetachedState @82 k0", "exit AttachedState", "enter DetachedState",
           // the re-lay test fails: stopped, both ends told, marked deleted; it stays detached
           "attr BeltSpeed=0", "send bike1 @30", "send seat1 @30",
           "attr BeltSpeed=0",  // the bike stops the belt it forgets
           "fire MainState>MainEntry @24 k1", "exit DetachedState", "exit MainState", "attr BeltSpeed=0",
           "enter MainState", "enter MainEntry", "fire MainEntry>DeletedState @24 k0", "enter DeletedState"},
          {})},
    {"AnEndTurned", "turn",
     then({"fire AttachedState>DeletedState @84 k0", "exit AttachedState", "attr BeltSpeed=0", "send bike1 @30",
           "send seat1 @30", "enter DeletedState", "attr BeltSpeed=0"},
          kRemovedItself)},
    {"TheBikeRemoved", "remove:bike1",
     then({"fire MainState>MainEntry @24 k1", "exit AttachedState", "exit MainState", "attr BeltSpeed=0",
           "send seat1 @30",  // the bike is leaving: not told
           "enter MainState", "enter MainEntry", "fire MainEntry>DeletedState @24 k0", "enter DeletedState"},
          kRemovedItself)},
    {"TheSeatRemoved", "remove:seat1",
     then({"fire MainState>MainEntry @24 k1", "exit AttachedState", "exit MainState", "attr BeltSpeed=0",
           "send bike1 @30", "enter MainState", "enter MainEntry", "fire MainEntry>DeletedState @24 k0",
           "enter DeletedState", "attr BeltSpeed=0"},
          kRemovedItself)},
    {"ItselfRemoved", "remove:belt1",
     {"fire MainState>MainEntry @24 k1", "exit AttachedState", "exit MainState", "attr BeltSpeed=0", "send bike1 @30",
      "send seat1 @30", "enter MainState", "enter MainEntry", "fire MainEntry>DeletedState @24 k0",
      "enter DeletedState"}},  // the bike writes nothing on a belt that has left its space
    {"AnUnrelatedActorRemoved", "remove:crew1", {}},
};
class BeltDeletes : public Road, public ::testing::WithParamInterface<DeleteCase> {};

// Each way a belt goes: stopped, the ends that remain told with one 30, and gone from the
// space; nothing is sent to an end that is being removed.
TEST_P(BeltDeletes, StopsTellsTheEndsThatRemainAndGoes) {
    const DeleteCase& c = GetParam();
    const std::string what = c.what;
    load(kRoad);
    firstPoll();
    everyone(43);
    pressBike();
    const auto trace = newTrace();
    if (what == "drop") {
        KxConnLogic::ForceConnectionInvalid(actor("belt1"), true);
        send("seat1", 47);
        send("seat1", 63);
    } else if (what == "turn") {
        send("seat1", 48);
    } else {
        remove(what.substr(7).c_str());
    }
    steps(1);
    EXPECT_TRACE(quiet(of(trace->Take(), {"belt1"}, false)), c.trace);
    const bool stays = what == "remove:crew1";
    EXPECT_EQ(actor("belt1") != nullptr, stays);
    if (actor("seat1")) {
        EXPECT_EQ(actor("seat1")->IsIgnoringCollWith(actor("belt1")), stays);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, BeltDeletes, ::testing::ValuesIn(kDeletes), [](const auto& i) { return std::string(i.param.name); });

struct EndValueCase {
    const char* name;
    const char* value;
};
const EndValueCase kBadEnds[] = {
    {"NoDash", "bike1BeltNode"},      {"EmptyInstance", "-BeltNode"},  {"UnknownInstance", "nobody-BeltNode"},
    {"UnknownNode", "bike1-NoSuchNode"}, {"NotARoleNode", "bike1-Plunger1"}, {"Empty", ""},
};
class BeltEnd : public Road, public ::testing::WithParamInterface<EndValueCase> {};

// An end value that names no unit, or no connection node of it, attaches nothing; the
// belt waits for a good one.
TEST_P(BeltEnd, ThatNamesNothingAttachesNothing) {
    load(kLooseBelt);
    const auto trace = newTrace();
    actor("belt1")->SetAttribute("Actor1", GetParam().value, true);
    actor("belt1")->SetAttribute("Actor2", "seat1-BeltNode", true);
    KxEventManager::Drain();
    EXPECT_EQ(with(of(trace->Take(), {"belt1"}, false), {"send"}), (Lines{"send seat1 @29"}));
    EXPECT_EQ(state("belt1"), "UnconnectedState");
    actor("belt1")->SetAttribute("Actor1", "bike1-BeltNode", true);
    KxEventManager::Drain();
    EXPECT_EQ(state("belt1"), "AttachedState");
    EXPECT_EQ(text("belt1", "DriveActor"), "bike1");
}
INSTANTIATE_TEST_SUITE_P(Table, BeltEnd, ::testing::ValuesIn(kBadEnds), [](const auto& i) { return std::string(i.param.name); });

// Shutdown clears the belt without telling anybody.
TEST_F(Road, BeltShutdownClearsWithoutTellingItsEnds) {
    load(kRoad);
    const auto trace = newTrace();
    send("belt1", 23);
    remove("seat1");
    EXPECT_TRACE(quiet(of(trace->Take(), {"belt1"}, false)),
                 {"fire MainState>DormantState @23 k0", "exit AttachedState", "exit MainState", "enter DormantState"});
    EXPECT_EQ(geometry("belt1"), nullptr);
}

// Both ends go at once (removed in one breath): no end is told, nothing is dropped.
TEST_F(Road, BeltWhoseEndsAreBothRemovedSendsNothingToThem) {
    load(kRoad);
    const auto trace = newTrace();
    game_->Space()->DelActor(actor("bike1"));
    game_->Space()->DelActor(actor("seat1"));
    KxEventManager::Drain();
    steps(2);
    EXPECT_EQ(actor("belt1"), nullptr);
    EXPECT_EQ(with(of(trace->Take(), {"belt1"}, false), {"send bike1", "send seat1"}), Lines{});
}

// ================================================================ the eject seat

namespace {
// What the unit drag does when it drops a crew member on the seat.
void seat(KxActor* seatActor, KxActor* rider) {
    testing_support::PutOnSeat(seatActor, rider, static_cast<NiNode*>(seatActor->GetObjectByName("place_tilt_here")));
}
}  // namespace

struct BoardCase {
    const char* name;
    const char* who;
    float seatTurn;  // degrees about Z
    bool boards;
    const char* note;  // what the rider notes
};
const BoardCase kBoards[] = {
    {"CrewMemberFacingTheSeatsY", "crew2", 0, true, "crew2: got 65 from seat1 at place_tilt_here (0.00 1.00 0.00)"},
    {"TheSeatTurned", "crew2", 90, true, "crew2: got 65 from seat1 at place_tilt_here (1.00 0.00 0.00)"},
    {"NoCrewMember", "prop1", 0, false, nullptr},
};
class SeatBoard : public Road, public ::testing::WithParamInterface<BoardCase> {};

// A crew member put on the seat is taken aboard with the seat's Y axis and the seat node, and
// the seat takes nobody else until it is taken off again.
TEST_P(SeatBoard, TakesACrewMemberAboardAndNobodyElse) {
    const BoardCase& c = GetParam();
    load(kRoad);
    place("seat1", NiPoint3(100, 0, 0), c.seatTurn);
    firstPoll();
    EXPECT_EQ(text("seat1", KxCompoundLogic::COMPOUND_NAME), kSeatTypes);
    const auto trace = newTrace();
    seat(actor("seat1"), actor(c.who));
    EXPECT_EQ(text("seat1", KxCompoundLogic::COMPOUND_NAME), c.boards ? "" : kSeatTypes);
    send(actor("seat1"), new KxActorEvent(actor(c.who), 75));
    const Lines got = of(trace->Take(), {c.who});
    if (c.boards) {
        EXPECT_TRACE(with(got, {"got"}), {c.note, std::string(c.who) + ": got 79 from seat1"});
    } else {
        EXPECT_TRUE(got.empty()) << dump(got);
    }
    EXPECT_EQ(text("seat1", KxCompoundLogic::COMPOUND_NAME), kSeatTypes);
}
INSTANTIATE_TEST_SUITE_P(Table, SeatBoard, ::testing::ValuesIn(kBoards), [](const auto& i) { return std::string(i.param.name); });

// A belt attached or lost re-enters the seat's top state: with a rider aboard it stays closed.
TEST_F(Road, AnOccupiedSeatStaysClosedWhenItsBeltComesOrGoes) {
    load(kRoad);
    firstPoll();
    seat(actor("seat1"), actor("crew2"));
    ASSERT_EQ(text("seat1", KxCompoundLogic::COMPOUND_NAME), "");
    send(actor("seat1"), new KxActorEvent(actor("belt1"), 30));
    EXPECT_EQ(state("seat1"), "OffState");
    EXPECT_EQ(text("seat1", KxCompoundLogic::COMPOUND_NAME), "");
    send(actor("seat1"), new KxActorEvent(actor("belt1"), 29));
    EXPECT_EQ(text("seat1", KxCompoundLogic::COMPOUND_NAME), "");
    send(actor("seat1"), new KxActorEvent(actor("crew2"), 75));  // a stand-in the list does not name
    EXPECT_EQ(text("seat1", KxCompoundLogic::COMPOUND_NAME), kSeatTypes) << "free again once it is taken off";
}

// A typical life: the belt starts to run, the seat lights up, after more than a second it
// launches and activates its rider, then stays finished until Reset puts it back.
TEST_F(Road, SeatArmsOnBeltSpeedLaunchesItsRiderAndWaitsForReset) {
    load(kRoad);
    firstPoll();
    seat(actor("seat1"), actor("crew2"));
    EXPECT_TRUE(actor("seat1")->IsIgnoringCollWith(actor("belt1")));
    everyone(43);
    const auto trace = newTrace();
    send(actor("bike1"), new KxHitEvent(actor("crew1"), NiPoint3(0, 0, -5), node("bike1", "Plunger1"), 64));
    steps(70);
    EXPECT_EQ(state("seat1"), "DoneState");
    everyone(59);
    EXPECT_TRACE(quiet(without(of(trace->Take(), {"seat1", "crew2"}), {"crew2: fire", "crew2: exit", "crew2: enter"})),
                 {
                     "seat1: fire OffState>ArmingState @31 k0",
                     "seat1: exit OffState",
                     "seat1: skill neutral stop 4",
                     "seat1: enter ArmingState",
                     "crew2: camera action 30 type 1 for 0.00 s",
                     "seat1: skill lights on start 4",
                     "seat1: skill lights on end 4",
                     "seat1: fire ArmingState>LaunchingState @0 k0",  // more than 1.0 s later
                     "seat1: exit ArmingState",
                     "seat1: enter LaunchingState",
                     "seat1: skill launching start 4",
                     "seat1: send crew2 @38",
                     "crew2: got 38 from seat1",
                     "seat1: skill launching end 4",
                     "seat1: fire LaunchingState>DoneState @19 k0",
                     "seat1: exit LaunchingState",
                     "seat1: enter DoneState",
                     "seat1: skill done start 20",
                     "seat1: fire MainState>SetupEntry @59 k1",
                     "seat1: exit DoneState",
                     "seat1: skill done stop 20",
                     "seat1: exit MainState",
                     "seat1: attr SeatTypes=" + std::string(kSeatTypes),
                     "seat1: enter MainState",
                     "seat1: enter SetupEntry",
                     "seat1: fire SetupEntry>SetupChoice @59 k0",
                     "seat1: enter SetupChoice",
                     "seat1: fire SetupChoice>OffState @59 k0",
                     "seat1: enter OffState",
                     "seat1: skill neutral start 4",
                     "seat1: attr SeatTypes=" + std::string(kSeatTypes),
                 });
    EXPECT_EQ(state("seat1"), "OffState");
    EXPECT_EQ(actor("crew2")->attachedTo, nullptr);
    EXPECT_EQ(text("seat1", KxCompoundLogic::COMPOUND_NAME), kSeatTypes);
}

// In LaunchingState only the end of the launch counts; a speed of 0 arms nothing.
TEST_F(Road, SeatWaitsForItsOwnLaunchToEndAndIgnoresAStoppedBelt) {
    load(kRoad);
    firstPoll();
    seat(actor("seat1"), actor("crew2"));
    send(actor("seat1"), new KxActorEvent(actor("belt1"), 31));  // "BeltSpeed" missing: 0
    EXPECT_EQ(state("seat1"), "OffState");
    actor("belt1")->SetAttribute("BeltSpeed", 1, true);
    KxEventManager::Drain();
    EXPECT_EQ(state("seat1"), "ArmingState");
    ASSERT_FALSE(KxIcam::Actions().empty());
    const KxIcam::Action camera = KxIcam::Actions().back();  // queued for the rider
    EXPECT_EQ(camera.actor, "crew2");
    EXPECT_EQ(camera.number, 30);
    EXPECT_EQ(camera.offset, NiPoint3(0, -1, 0));
    EXPECT_EQ(camera.type, 1);
    EXPECT_FLOAT_EQ(camera.seconds, 0.0f);
    steps(31);
    ASSERT_EQ(state("seat1"), "LaunchingState");
    NiPointer<KxSkill> other = actor("seat1")->AddSkill("neutral", 0);
    send(actor("seat1"), new KxActivityEvent(other));
    EXPECT_EQ(state("seat1"), "LaunchingState");
    steps(20);
    EXPECT_EQ(state("seat1"), "DoneState");
    actor("belt1")->SetAttribute("BeltSpeed", 1, true);  // a finished seat arms only after Reset
    KxEventManager::Drain();
    EXPECT_EQ(state("seat1"), "DoneState");
}

// Only the held belt is forgotten; a 30 from another belt still re-enters the top state.
TEST_F(Road, SeatForgetsOnlyTheBeltItHolds) {
    load(kRoad);
    firstPoll();
    const auto trace = newTrace();
    send(actor("seat1"), new KxActorEvent(actor("crew1"), 30));
    EXPECT_TRUE(actor("seat1")->IsIgnoringCollWith(actor("belt1")));
    for (int code : {63, 48}) send("seat1", code);  // 48 deletes the belt
    EXPECT_FALSE(actor("seat1")->IsIgnoringCollWith(actor("belt1")));
    send("seat1", 47);  // no belt held: nothing relayed
    EXPECT_TRACE(without(quiet(of(trace->Take(), {"seat1"}, false)), {"attr SeatTypes"}),
                 {
                     // a 30 from another actor: the held belt is kept, the top state re-entered
                     "fire MainState>MainState @30 k1",
                     "exit OffState",
                     "skill neutral stop 4",
                     "exit MainState",
                     "enter MainState",
                     "enter OffState",
                     "skill neutral start 4",
                     "fire MainState>MainState @63 k2",
                     "send belt1 @83",
                     "fire MainState>MainState @48 k2",
                     "send belt1 @84",
                     "attr BeltSink=BeltNode",  // the belt gives its node back as it goes
                     "fire MainState>MainState @30 k1",
                     "exit OffState",
                     "skill neutral stop 4",
                     "exit MainState",
                     "enter MainState",
                     "enter OffState",
                     "skill neutral start 4",
                     "fire MainState>MainState @47 k2",
                 });
}

// A seat model without "place_tilt_here" sends itself 23 at set-up, rests without objects and
// boards nobody, though its list empties.
TEST_F(Road, SeatWithoutItsTiltNodeRestsWithoutObjectsAndBoardsNobody) {
    const auto trace = newTrace();
    load("space T\nactor W7201NOTILT seat1\nend\nactor R4499 crew2\nend\n");
    firstPoll();
    EXPECT_EQ(state("seat1"), "NoObjectsState");
    EXPECT_EQ(text("seat1", "BeltSink"), "BeltNode");
    KxEventManager::SendEvent(actor("seat1"), new KxActorEvent(actor("crew2"), 74));
    KxEventManager::Drain();
    EXPECT_EQ(text("seat1", KxCompoundLogic::COMPOUND_NAME), "");
    everyone(59);
    EXPECT_EQ(state("seat1"), "NoObjectsState");
    EXPECT_TRACE(quiet(with(of(trace->Take(), {"seat1", "crew2"}), {"send", "got"})), {"seat1: send seat1 @23"});
}

// A rider removed from the game is forgotten, so that a later Reset does not reach for it.
TEST_F(Road, SeatForgetsARiderThatIsRemoved) {
    load(kRoad);
    firstPoll();
    seat(actor("seat1"), actor("crew2"));
    remove("crew2");
    steps(1);
    everyone(59);
    EXPECT_EQ(state("seat1"), "OffState");
    EXPECT_EQ(text("seat1", KxCompoundLogic::COMPOUND_NAME), kSeatTypes);
}

// ================================================================ the stop tile

struct GoalCase {
    const char* name;
    const char* who;  // null: a sphere event without an actor
    bool body;
    bool running;
    bool announces;
};
const GoalCase kGoals[] = {
    {"CrewMemberDuringARun", "crew2", false, true, true},
    {"BeforeGo", "crew2", false, false, false},
    {"CrewMemberWithABody", "crew2", true, true, false},
    {"NoCrewMember", "prop1", false, true, false},
    {"NoActor", nullptr, false, true, false},
};
class GoalHit : public Road, public ::testing::WithParamInterface<GoalCase> {};

TEST_P(GoalHit, AnnouncesOnlyForACrewMemberWithoutABodyDuringARun) {
    const GoalCase& c = GetParam();
    load(std::string(kRoad) + "actor W7208 goal1\n  at 0 -200 0\nend\n");
    firstPoll();
    if (c.running) everyone(43);
    if (c.body) actor(c.who)->GetDynBody(true);
    const auto trace = newTrace();
    send(actor("goal1"), new KxSphereHitEvent(c.who ? actor(c.who) : nullptr, nullptr, nullptr));
    const Lines got = with(trace->Take(), {"send * @90", "got 90"});
    if (c.announces)
        EXPECT_TRACE(got, {"goal1: send * @90", "crew1: got 90", "crew2: got 90"});
    else
        EXPECT_TRUE(got.empty()) << dump(got);
}
INSTANTIATE_TEST_SUITE_P(Table, GoalHit, ::testing::ValuesIn(kGoals), [](const auto& i) { return std::string(i.param.name); });

// Once per run: its own 90 coming back silences it (so does any other 90); Stop and Go
// make it watch again; Reset before any Go changes nothing.
TEST_F(Road, StopTileAnnouncesOncePerRun) {
    load(std::string(kRoad) + "actor W7208 goal1\n  at 0 -200 0\nend\n");
    firstPoll();
    const auto trace = newTrace();
    auto hit = [&](const char* who) { send(actor("goal1"), new KxSphereHitEvent(actor(who), nullptr, nullptr)); };
    everyone(59);
    hit("crew1");
    everyone(43);
    hit("crew1");
    hit("crew2");
    everyone(59);
    everyone(43);
    everyone(90);  // someone else's goal
    hit("crew2");
    everyone(59);
    everyone(43);
    hit("crew2");
    EXPECT_TRACE(with(of(trace->Take(), {"goal1"}), {"send * @90"}), {"goal1: send * @90", "goal1: send * @90"});
}

// Hits queued together (two crew members entering in one update) announce once: the tile
// falls silent as it announces, before its own 90 comes back; after Stop and Go, once again.
TEST_F(Road, StopTileAnnouncesOnceForHitsQueuedTogether) {
    load(std::string(kRoad) + "actor W7208 goal1\n  at 0 -200 0\nend\n");
    firstPoll();
    const auto trace = newTrace();
    auto together = [&](std::initializer_list<const char*> who) {
        for (const char* w : who) KxEventManager::SendEvent(actor("goal1"), new KxSphereHitEvent(actor(w), nullptr, nullptr));
        KxEventManager::Drain();
    };
    everyone(43);
    together({"crew1", "crew2", "crew1"});
    together({"crew2"});
    everyone(59);
    everyone(43);
    together({"crew2", "crew1"});
    EXPECT_TRACE(with(of(trace->Take(), {"goal1"}), {"send * @90"}), {"goal1: send * @90", "goal1: send * @90"});
}

// ================================================================ scenarios through the game host

namespace {
using testing_support::TimedTrace;

// What a scenario shows: state changes (not the internal firings), the protocol's events
// between actors, and what the crew stand-ins take. (The stand-in's step on every timer is
// left out: the test looks at the first one by itself.)
bool roadLine(const std::string& l) {
    static const char* const kEvents[] = {" @29", " @30", " @31", " @38", " @65", " @79", " @87", " @90"};
    if (l.find(": enter ") != std::string::npos) return true;
    if (l.find(": send ") != std::string::npos)
        return std::any_of(std::begin(kEvents), std::end(kEvents), [&](const char* e) {
            return l.size() >= std::strlen(e) && l.compare(l.size() - std::strlen(e), std::strlen(e), e) == 0;
        });
    return l.find(": got ") != std::string::npos || l.find("attr BeltSpeed") != std::string::npos;
}
}  // namespace

// The stand-in steps on the bike's first plunger (its cap, a part of the plunger), the bike
// drives the belt, the belt drives the seat, and the seat launches the stand-in riding it;
// Stop puts every unit back.
TEST_F(Road, MainRoadThroughTheGameHost) {
    TimedTrace trace(*game_);
    loadFile(kTestLevels + "/units_road.lvl");
    seat(actor("seat1"), actor("rider1"));
    std::string error;
    ASSERT_TRUE(game_->LoadScript(kTestLevels + "/units_road.script", error)) << error;
    steps(150);
    EXPECT_TRACE(trace.Stamped(roadLine),
                 {
                     "0.00 bike1: enter MainState",
                     "0.00 bike1: enter BikeStartState",
                     "0.00 seat1: enter MainState",
                     "0.00 seat1: enter SetupState",
                     "0.00 belt1: enter MainState",
                     "0.00 belt1: enter UnconnectedState",
                     "0.00 crew1: enter MainState",
                     "0.00 crew1: enter Waiting",
                     "0.00 rider1: enter MainState",
                     "0.00 rider1: enter Waiting",
                     // the space is announced: the belt attaches to both ends
                     "0.00 belt1: send bike1 @29",
                     "0.00 belt1: send seat1 @29",
                     "0.00 belt1: enter AttachedState",
                     "0.00 seat1: enter MainState",  // the seat keeps its belt by re-entering
                     "0.00 seat1: enter SetupState",
                     // the drop onto the seat
                     "0.00 seat1: send rider1 @65",
                     "0.00 rider1: got 65 from seat1 at place_tilt_here (0.00 1.00 0.00)",
                     "0.03 bike1: enter BikeSetupChoice",
                     "0.03 bike1: enter BikeNeutralState",
                     "0.03 seat1: enter SetupChoice",
                     "0.03 seat1: enter OffState",
                     // Go; the stand-in's first step lands on the cap of the first plunger
                     "0.50 crew1: enter Running",
                     "0.50 rider1: enter Running",
                     "0.60 bike1: enter BikePressState",
                     "1.00 bike1: enter BikeRunningState",
                     "1.00 belt1: attr BeltSpeed=1",
                     "1.00 belt1: send bike1 @31",
                     "1.00 belt1: send seat1 @31",
                     "1.00 seat1: enter ArmingState",
                     "2.00 seat1: enter LaunchingState",
                     "2.00 seat1: send rider1 @38",
                     "2.00 rider1: got 38 from seat1",
                     "2.47 seat1: enter DoneState",
                     // Stop
                     "4.00 belt1: attr BeltSpeed=0",
                     "4.00 bike1: enter MainState",
                     "4.00 bike1: enter BikeResetPort",
                     "4.00 bike1: enter BikeSetupChoice",
                     "4.00 bike1: enter BikeNeutralState",
                     "4.00 seat1: enter MainState",
                     "4.00 seat1: enter SetupEntry",
                     "4.00 seat1: enter SetupChoice",
                     "4.00 seat1: enter OffState",
                     "4.00 crew1: enter Waiting",
                     "4.00 rider1: enter Waiting",
                     "4.00 belt1: send bike1 @31",
                     "4.00 belt1: send seat1 @31",
                 });
    const Lines stepOns = trace.Stamped([](const std::string& l) { return l.find("send bike1 @64") != std::string::npos; });
    ASSERT_FALSE(stepOns.empty());
    EXPECT_EQ(stepOns.front(), "0.60 crew1: send bike1 @64");  // the first timer of the run
    EXPECT_EQ(actor("rider1")->attachedTo, nullptr);           // Stop took it off the seat
}

// A walker that reaches the stop tile during a run makes it announce the goal to every
// actor, once; in the second run the first walker is there at once and the second too late.
TEST_F(Road, GoalThroughTheGameHost) {
    TimedTrace trace(*game_);
    loadFile(kTestLevels + "/units_goal.lvl");
    std::string error;
    ASSERT_TRUE(game_->LoadScript(kTestLevels + "/units_goal.script", error)) << error;
    steps(120);
    EXPECT_TRACE(trace.Stamped([](const std::string& l) {
                     return l.find("send * @90") != std::string::npos || l.find("got 90") != std::string::npos;
                 }),
                 {
                     "1.57 goal1: send * @90",
                     "1.57 walker1: got 90",
                     "1.57 walker2: got 90",
                     "2.53 goal1: send * @90",
                     "2.53 walker1: got 90",
                     "2.53 walker2: got 90",
                 });
    // The second walker did reach the sphere in the second run, and stayed unannounced.
    const NiPoint3 body = actor("walker2")->GetObjectByName("body")->GetWorldTranslate();
    EXPECT_LT((body - actor("goal1")->GetWorldTranslate()).Length(), 30.0f);
}
