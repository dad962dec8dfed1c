// The teeter-totter through its real plug-in, the platform and the game host: set-up, seats,
// orientation, ropes and removal with injected protocol events, and the tilt with real
// bodies landing on the board and the real crew member riding it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <concepts>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "TeeterRecord.h"
#include "TimedTrace.h"
#include "TraceText.h"
#include "gadgetcore/KxCompoundLogic.h"
#include "gadgetcore/KxRopeLogic.h"
#include "host/Game.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUpdate.h"
#include "statecore/Statecore.h"
#include "units/UnitProtocol.h"

namespace fs = std::filesystem;
using testing_support::PluginDir;
using testing_support::TimedTrace;
using Lines = std::vector<std::string>;

namespace {

const std::string kData = KX_DATA_DIR;
constexpr float kDt = 1.0f / 30.0f;
constexpr float kRest = 0.4712389f;  // 27 degrees
constexpr float kSeatSpan = 140.0f;   // between the two seats, along the board
constexpr const char* kFullList = "R4411,R4412,R4413,R4414,R4415,R4416,R4420,W7124,W7123,W7148,W7196,W7194";
constexpr const char* kAfterDismount = "R4411,R4412,R4413,R4414,R4415,R4416,R4420,W7124,W7123,W7148,W7196";

// Models besides the project's: a plain floor, and teeters that lack nodes they need.
struct ExtraModel {
    const char* type;
    const char* text;
};
const ExtraModel kExtraModels[] = {
    {"FLOOR", "class env\nnode floor - at 0 0 -5 box 2000 2000 5\n"},
    {"W7027NOTOP",
     "class unit\nbehaviour teeter_totter\nnode board - at 0 0 25 box 12 50 2\nnode place_unit_here1 board at 0 40 6\n"
     "node place_unit_here2 board at 0 -40 6\nnode RopeConn1 board at 0 48 4\nnode RopeConn2 board at 0 -48 4\n"},
    {"W7027NOSEAT",
     "class unit\nbehaviour teeter_totter\nnode top - at 0 0 25 box 12 50 2 0 0 4\nnode place_unit_here1 top at 0 40 6\n"
     "node RopeConn1 top at 0 48 4\nnode RopeConn2 top at 0 -48 4\n"},
    {"W7027NOROPE",
     "class unit\nbehaviour teeter_totter\nnode top - at 0 0 25 box 12 50 2 0 0 4\nnode place_unit_here1 top at 0 40 6\n"
     "node place_unit_here2 top at 0 -40 6\nnode RopeConn1 top at 0 48 4\n"},
};

// A teeter on a floor; the recorders (crew member, rope ends, ropes) are added by yard().
const char* kFloorAndTeeter =
    "space MainSpace\n"
    "actor FLOOR floor -\nend\n"
    "actor W7027 teeter1\nend\n";

// ---------------------------------------------------------------- a recorder
// What a recorder actor was sent, with the payload, as one line:
//   "76 on from teeter1", "38 from teeter1 (0.00 -5.00 9.00)", "82 from teeter1".
struct Got {
    std::string to, line;
    NiPoint3 point;
};
std::vector<Got>& received() {
    static std::vector<Got> all;
    return all;
}
std::string pointText(const NiPoint3& p) {
    char s[96];
    std::snprintf(s, sizeof s, "(%.2f %.2f %.2f)", p.x, p.y, p.z);
    return s;
}

struct RecorderRecord {};
void noteGot(RecorderRecord&, KxBehavior* b) {
    KxEvent* e = b->getEvent();
    if (!e || !b->getActor()) return;
    std::string line = std::to_string(e->GetCode());
    if (const auto* l = KxEventCast<KxLogicalEvent>(e)) line += l->GetFlag() ? " on" : " off";
    KxActor* from = units::eventActor(e);
    line += std::string(" from ") + (from ? from->GetInstanceName() : "nobody");
    if (const auto* h = KxEventCast<KxHitEvent>(e)) {
        if (h->GetObject()) line += std::string(" at ") + h->GetObject()->GetName();
        line += " " + pointText(h->GetPoint());
    }
    const auto* h = KxEventCast<KxHitEvent>(e);
    received().push_back({b->getActor()->GetInstanceName(), line, h ? h->GetPoint() : NiPoint3::ZERO});
}
// clang-format off
const frame::Layout<RecorderRecord> kRecorderLayout{
    "RecorderMachine",
    "Listening",
    {frame::Rows<RecorderRecord>::state("Listening", frame::Top)},
    {{"Listening", {kx::EV_ROPE_PULL, kx::EV_ACTIVATE, kx::EV_BOARD, kx::EV_SWITCH, kx::EV_DISMOUNT, kx::EV_CONN_END_MOVED,
                    kx::EV_CONN_END_PLACED, kx::EV_CONN_END_ROTATED, kx::EV_PROPEL},
      nullptr, noteGot, "Listening", frame::Internal}},
};
// clang-format on
class RecorderMachine final : public frame::Machine<RecorderRecord> {
public:
    RecorderMachine() : Machine(kRecorderLayout) {}
};
class RecorderBehavior final : public frame::Behavior<RecorderMachine> {
public:
    static constexpr const char* kName = "recorder";
    RecorderBehavior() : Behavior(kName) {}
};
frame::Unloader<RecorderBehavior::Machines> recorderUnloader;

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

bool has(const std::string& l, const char* part) { return l.find(part) != std::string::npos; }

bool nearly(const NiMatrix3& a, const NiMatrix3& b, float tolerance = 1e-5f) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(a.GetEntry(i, j) - b.GetEntry(i, j)) > tolerance) return false;
    return true;
}

// A game over the teeter and the real crew member, in a data directory of the project's
// models and the test's own.
class Teeter : public ::testing::Test {
protected:
    void SetUp() override {
        KxEventManager::ResetCounts();
        received().clear();
        // A fresh timer phase for every scenario (the platform keys it by the space's address).
        phaseReset_ = new KxSpace();
        KxUpdateSpace(phaseReset_, kDt);
        KxDirector::instance()->Reset();
        KxIcam::CleanUp();
        dir_ = testing_support::ScratchDir("kxteeter");
        fs::create_directories(dir_ / "models");
        fs::create_directories(dir_ / "audio");
        for (const auto& e : fs::directory_iterator(kData + "/models"))
            fs::copy_file(e.path(), dir_ / "models" / e.path().filename(), fs::copy_options::overwrite_existing);
        for (const ExtraModel& m : kExtraModels) std::ofstream(dir_ / "models" / m.type) << m.text;
        std::ofstream(dir_ / "audio" / "w7027.kxs") << "length 0.5\n";
        game_ = std::make_unique<host::Game>(host::GameOptions{PluginDir(), dir_.string(), kDt, 0});
        std::string error;
        for (const char* lib : {"w7027.so", "r4411.so"})
            ASSERT_TRUE(game_->Plugins().LoadFile(PluginDir() + "/" + lib, error)) << error;
    }
    void TearDown() override {
        if (game_) game_->Shutdown();
        // Nothing may be sent to an actor that is gone, on any path, shutdown included.
        EXPECT_EQ(KxEventManager::DroppedCount(), 0);
        trace_.reset();
        game_.reset();
        phaseReset_ = nullptr;
        KxIcam::CleanUp();
        fs::remove_all(dir_);
    }

    // Loads a level, whose attributes the host announces as the game flow's space loading
    // does; the trace starts here.
    void load(const std::string& text) {
        clearTrace();
        const std::string path = (dir_ / "level.lvl").string();
        std::ofstream(path) << text;
        std::string error;
        ASSERT_TRUE(game_->LoadLevel(path, error)) << error;
        phaseReset_ = nullptr;
    }
    // An actor that notes what it is sent, with nodes at local points.
    KxActor* recorder(const char* type, const char* name, const NiPoint3& at,
                      std::initializer_list<std::pair<const char*, NiPoint3>> nodes = {}) {
        NiPointer<KxActor> a = new KxUnit(type, name);
        a->SetTranslate(at);
        for (const auto& [n, where] : nodes) {
            NiNode* child = new NiNode(n);
            child->SetTranslate(where);
            a->AttachChild(child);
        }
        a->AddBehavior(new RecorderBehavior());
        space()->InsertActor(a);
        return a;
    }
    KxActor* rope(const char* name, const char* first, const char* firstNode, const char* last, const char* lastNode) {
        KxActor* r = recorder("CN6903", name, NiPoint3::ZERO);
        r->SetAttribute(units::kRopeFirstKey, first, false);
        r->SetAttribute(units::kRopeFirstNodeKey, firstNode, false);
        r->SetAttribute(units::kRopeLastKey, last, false);
        r->SetAttribute(units::kRopeLastNodeKey, lastNode, false);
        return r;
    }
    // The teeter with a crew member to seat, two far units and three ropes: the teeter is the
    // first unit of rope 1 (at RopeConn1) and of rope 3 (at RopeConn2), the last of rope 2.
    void yard(const std::string& more = "") {
        load(std::string(kFloorAndTeeter) + more);
        recorder("R4499", "crew1", NiPoint3(0, -300, 0));
        recorder("TESTBLOCK", "far1", NiPoint3(300, 0, 0), {{"top", NiPoint3(0, 0, 40)}});
        recorder("TESTBLOCK", "far2", NiPoint3(-300, 0, 0), {{"top", NiPoint3(0, 0, 40)}});
        rope("rope1", "teeter1", "RopeConn1", "far1", "top");
        rope("rope2", "far2", "top", "teeter1", "RopeConn2");
        rope("rope3", "teeter1", "RopeConn2", "far2", "top");
    }
    KxSpace* space() { return game_->Space(); }
    KxActor* actor(const char* name) { return space()->GetActorByInstanceName(name); }
    NiAVObject* node(const char* a, const char* name) { return actor(a)->GetObjectByName(name); }
    double now() const { return game_->UpdatesDone() * static_cast<double>(kDt); }
    void steps(int n) {
        std::string error;
        for (int i = 0; i < n; ++i) ASSERT_TRUE(game_->Step(error)) << error;
    }
    // Runs until the time (seconds), calling at() before each update.
    void runUntil(double seconds) {
        std::string error;
        while (now() < seconds - 1e-6) {
            if (at) at(now());
            ASSERT_TRUE(game_->Step(error)) << error;
        }
    }
    // One framework event, run to completion.
    void send(KxActor* to, KxEvent* e) {
        KxEventManager::SendEvent(to, e);
        KxEventManager::Drain();
    }
    void send(const char* to, int code) { send(actor(to), new KxEvent(code)); }
    void sendFrom(const char* to, const char* from, int code) { send(actor(to), new KxActorEvent(actor(from), code)); }
    void everyone(int code) { send(static_cast<KxActor*>(nullptr), new KxEvent(code)); }
    // Go, and the two running polls after which the board takes contacts, step-ons and pulls.
    void goAndSettle() {
        everyone(kx::EV_GO);
        steps(2);
    }
    void remove(const char* name) {
        space()->DelActor(actor(name));
        KxEventManager::Drain();
    }
    std::string state(const char* name) { return stateOf(actor(name)); }
    static std::string stateOf(KxActor* a) {
        KxBehavior* b = a ? a->GetBehavior(0) : nullptr;
        KxParent* s = b ? b->GetActiveState(b->GetMachine(0)) : nullptr;
        return s ? s->getName() : "(none)";
    }
    teeter::Record& record(const char* name = "teeter1") {
        KxBehavior* b = actor(name)->GetBehavior(0);
        return *static_cast<frame::Machine<teeter::Record>*>(b->GetMachine(0))->lookupRecord(b);
    }
    std::string text(const char* a, const char* attribute) {
        std::string v = "(missing)";
        actor(a)->GetAttribute(attribute, v);
        return v;
    }
    void setOrientation(const char* value, const char* teeter = "teeter1") {
        actor(teeter)->SetAttribute("Orientation", value, true);
        KxEventManager::Drain();
    }
    // What the drag does when it drops a rider on the teeter: the rider hangs at the seat and
    // the teeter is told (74).
    void seat(const char* rider, const char* seatNode = "place_unit_here2", const char* teeter = "teeter1") {
        KxActor* r = actor(rider);
        r->SetTranslate(NiPoint3::ZERO);
        testing_support::PutOnSeat(actor(teeter), r, static_cast<NiNode*>(node(teeter, seatNode)));
    }
    void announce(const char* rope) { sendFrom("teeter1", rope, kx::EV_ROPE_ATTACHED); }
    NiPoint3 up() { return node("teeter1", "top")->GetWorldRotate() * NiPoint3::UNIT_Z; }
    NiPoint3 pivot() { return node("teeter1", "top")->GetWorldTranslate(); }
    // A point of the board in the world: y along it (the +Y end is raised at "pos"), z above
    // the pivot (the top face is at 6).
    NiPoint3 onBoard(float y, float z = 6.0f, const char* teeter = "teeter1") {
        return node(teeter, "top")->LocalToWorld(NiPoint3(0.0f, y, z));
    }
    void stepOn(const NiPoint3& p, NiAVObject* picked = nullptr, const char* teeter = "teeter1") {
        send(actor(teeter), new KxHitEvent(actor("crew1"), p, picked, kx::EV_STEP_ON));
    }
    void pull(const char* rope, const char* end, const NiPoint3& direction) {
        send(actor("teeter1"), new KxHitEvent(actor(rope), direction, node("teeter1", end), kx::EV_ROPE_PULL));
    }
    void switchFrom(const char* who, bool on) { send(actor("teeter1"), new KxLogicalEvent(actor(who), on, kx::EV_SWITCH)); }
    // What the recorders were sent, as "<receiver>: <line>".
    static Lines got() {
        Lines out;
        for (const Got& g : received()) out.push_back(g.to + ": " + g.line);
        return out;
    }
    static Lines got(const char* who) {
        Lines out;
        for (const Got& g : received())
            if (g.to == who) out.push_back(g.line);
        return out;
    }
    static void forget() { received().clear(); }
    // The trace lines of one actor that pass keep, without the time stamp.
    Lines linesOf(const char* who, std::function<bool(const std::string&)> keep, bool stamped = false) const {
        Lines out;
        const std::string prefix = std::string(who) + ": ";
        for (const std::string& l : trace_->Stamped([&](const std::string& l) { return l.rfind(prefix, 0) == 0 && keep(l); }))
            out.push_back(stamped ? l : l.substr(l.find(' ') + 1));
        return out;
    }
    void clearTrace() {
        trace_.reset();  // the old sink goes first: the new one hangs where it hung
        trace_ = std::make_unique<TimedTrace>(*game_);
    }
    // How much higher the +Y end is than the -Y end.
    float tiltHeight(const char* teeter = "teeter1") {
        return node(teeter, "place_unit_here1")->GetWorldTranslate().z -
               node(teeter, "place_unit_here2")->GetWorldTranslate().z;
    }

    fs::path dir_;
    std::unique_ptr<host::Game> game_;
    std::unique_ptr<TimedTrace> trace_;
    std::function<void(double)> at;
    NiPointer<KxSpace> phaseReset_;
};

// The launch the rider gets for a torque of that size: along the board's up axis.
std::string launchLine(const NiPoint3& up, float size) { return "38 from teeter1 " + pointText(up * (1.2f * size)); }

}  // namespace

template <class Case>
concept NamedCase = requires(const Case& c) {
    { c.name } -> std::convertible_to<const char*>;
};
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}
#define CASE_NAMES [](const auto& info) { return std::string(info.param.name); }

// ================================================================ set-up

TEST_F(Teeter, SetupDeclaresRopeEndsAndSeatListAndRestsWithItsPlusYEndRaised) {
    load(kFloorAndTeeter);
    EXPECT_EQ(state("teeter1"), "TeeterPlacedState");
    EXPECT_TRACE(linesOf("teeter1", [](const std::string& l) { return has(l, "attr") || has(l, "enter"); }),
                 {"teeter1: attr Orientation=pos", "teeter1: attr RopeEnd=RopeConn1,RopeConn2",
                  "teeter1: enter MainState", "teeter1: enter TeeterPlacedState",
                  std::string("teeter1: attr SeatTypes=") + kFullList});
    EXPECT_EQ(actor("teeter1")->unitFlag, 1);
    int it = 0;
    EXPECT_STREQ(actor("teeter1")->GetNextUIAttribute(it), "Orientation");
    EXPECT_EQ(actor("teeter1")->GetNextUIAttribute(it), nullptr);
    // The first "Orientation" event turns the board to +27 degrees: the +Y end goes up.
    EXPECT_TRUE(nearly(node("teeter1", "top")->GetRotate(), NiMatrix3(3, -0.471f)));
    EXPECT_NEAR(tiltHeight(), kSeatSpan * std::sin(0.471f), 1e-3f);
}

struct MissingNodeCase {
    const char* name;
    const char* type;
    bool ropeRole;  // "RopeEnd" declared
    bool seats;     // a crew member is taken aboard
    bool tilts;     // "Orientation" turns the board, a step-on counts
};
class TeeterMissingNodes : public Teeter, public ::testing::WithParamInterface<MissingNodeCase> {};

// Each missing node switches off only what needs it.
TEST_P(TeeterMissingNodes, SwitchOffOnlyWhatNeedsThem) {
    const MissingNodeCase& c = GetParam();
    load(std::string("space MainSpace\nactor ") + c.type + " teeter1\nend\n");
    recorder("R4499", "crew1", NiPoint3(0, -300, 0));
    EXPECT_EQ(state("teeter1"), "TeeterPlacedState");
    EXPECT_EQ(actor("teeter1")->HasAttribute(KxRopeLogic::END_NAME), c.ropeRole);
    sendFrom("teeter1", "crew1", kx::EV_COMPOUND_ATTACH);
    EXPECT_EQ(text("teeter1", KxCompoundLogic::COMPOUND_NAME), c.seats ? "" : kFullList);
    EXPECT_EQ(got("crew1").size(), c.seats ? 1u : 0u);
    setOrientation("neg");
    if (NiAVObject* board = node("teeter1", "top")) {
        EXPECT_TRUE(nearly(board->GetRotate(), NiMatrix3(3, 0.471f)));
    }
    goAndSettle();
    stepOn(NiPoint3(0, -35, 50));
    EXPECT_EQ(record().torquesPos.size(), c.tilts ? 1u : 0u);
}
INSTANTIATE_TEST_SUITE_P(Models, TeeterMissingNodes,
                         ::testing::Values(MissingNodeCase{"complete", "W7027", true, true, true},
                                           MissingNodeCase{"noTop", "W7027NOTOP", true, true, false},
                                           MissingNodeCase{"oneSeat", "W7027NOSEAT", true, false, true},
                                           MissingNodeCase{"oneRopeNode", "W7027NOROPE", false, true, true}),
                         CASE_NAMES);

// ================================================================ seats

TEST_F(Teeter, BoardingNamesTheLowerSeatAndTheTeetersFacingAndTakesTheSeat) {
    yard("actor W7027 turned\n  at 0 200 0\n  rotate 0 0 1 0.5\nend\n");
    seat("crew1");
    EXPECT_TRACE(got("crew1"), {"65 from teeter1 at place_unit_here2 (0.00 1.00 0.00)"});
    EXPECT_EQ(text("teeter1", KxCompoundLogic::COMPOUND_NAME), "");
    // The facing is the unit's Y axis in the world; "neg" makes seat 1 the lower one.
    recorder("R4411", "crew2", NiPoint3(0, 300, 0));
    setOrientation("neg", "turned");
    send(actor("turned"), new KxActorEvent(actor("crew2"), kx::EV_COMPOUND_ATTACH));
    EXPECT_TRACE(got("crew2"), {"65 from turned at place_unit_here1 " + pointText(NiMatrix3(5, 0.5f) * NiPoint3::UNIT_Y)});
}

TEST_F(Teeter, LevelSeatsMakeSeatTwoTheLowerOne) {
    load("space MainSpace\nactor W7027NOTOP teeter1\nend\n");
    recorder("R4499", "crew1", NiPoint3::ZERO);
    sendFrom("teeter1", "crew1", kx::EV_COMPOUND_ATTACH);
    EXPECT_TRACE(got("crew1"), {"65 from teeter1 at place_unit_here2 (0.00 1.00 0.00)"});
}

struct SeatTypeCase {
    const char* name;
    const char* type;
    bool taken;
};
class TeeterSeatTypes : public Teeter, public ::testing::WithParamInterface<SeatTypeCase> {};

TEST_P(TeeterSeatTypes, TakeCrewAndTheListedUnitsOnly) {
    yard();
    KxActor* guest = recorder(GetParam().type, "guest", NiPoint3::ZERO);
    sendFrom("teeter1", "guest", kx::EV_COMPOUND_ATTACH);
    EXPECT_EQ(text("teeter1", KxCompoundLogic::COMPOUND_NAME), GetParam().taken ? "" : kFullList);
    EXPECT_EQ(record().rider == guest, GetParam().taken);
    sendFrom("teeter1", "guest", kx::EV_COMPOUND_DETACH);
    EXPECT_EQ(text("teeter1", KxCompoundLogic::COMPOUND_NAME), GetParam().taken ? kAfterDismount : kFullList);
}
INSTANTIATE_TEST_SUITE_P(Types, TeeterSeatTypes,
                         ::testing::Values(SeatTypeCase{"crew", "R4411", true}, SeatTypeCase{"anyCrewCode", "R4499", true},
                                           SeatTypeCase{"W7194", "W7194", true}, SeatTypeCase{"W7199", "W7199", true},
                                           SeatTypeCase{"W7124", "W7124", true}, SeatTypeCase{"bike", "W7175", false},
                                           SeatTypeCase{"lowerCaseCrew", "r4411", false},
                                           SeatTypeCase{"longerUnitCode", "W71240", false}),
                         CASE_NAMES);

// The rider is told to get off but stays named: a later turn of the board carries it to the
// new lower seat, its pose on the seat kept. The list lacks W7194 until Reset.
TEST_F(Teeter, DismountKeepsTheRiderUntilResetAndTheListLacksW7194) {
    yard();
    seat("crew1");
    actor("crew1")->SetTranslate(NiPoint3(1, 2, 3));
    actor("crew1")->Update();
    sendFrom("teeter1", "crew1", kx::EV_COMPOUND_DETACH);
    EXPECT_EQ(text("teeter1", KxCompoundLogic::COMPOUND_NAME), kAfterDismount);
    EXPECT_TRACE(got("crew1"), {"65 from teeter1 at place_unit_here2 (0.00 1.00 0.00)", "79 from teeter1"});
    EXPECT_EQ(record().rider, actor("crew1"));
    setOrientation("neg");
    EXPECT_EQ(actor("crew1")->GetParent(), node("teeter1", "place_unit_here1"));
    EXPECT_EQ(actor("crew1")->GetTranslate(), NiPoint3(1, 2, 3));
    send("teeter1", kx::EV_RESET);
    EXPECT_EQ(text("teeter1", KxCompoundLogic::COMPOUND_NAME), kFullList);
    EXPECT_EQ(record().rider, nullptr);
    EXPECT_EQ(actor("crew1")->attachedTo, nullptr);
}

// ================================================================ orientation

struct OrientationCase {
    const char* name;
    const char* value;
    float radians;  // the board's X rotation afterwards
    float angle;
    float motionDir;
};
class TeeterOrientation : public Teeter, public ::testing::WithParamInterface<OrientationCase> {};

// The board turns to the named side and each rope is detached and laid again: 82 to both
// ropes, then 83 to both, slot 0 first. A value of neither side turns nothing but still
// re-lays the ropes.
TEST_P(TeeterOrientation, TurnsTheBoardAndReLaysBothRopes) {
    const OrientationCase& c = GetParam();
    yard();
    announce("rope1");
    announce("rope2");
    setOrientation(c.value);
    EXPECT_TRUE(nearly(node("teeter1", "top")->GetRotate(), NiMatrix3(3, c.radians)));
    EXPECT_EQ(record().angle, c.angle);
    EXPECT_EQ(record().motionDir, c.motionDir);
    EXPECT_TRACE(got(), {"rope1: 82 from teeter1", "rope2: 82 from teeter1", "rope1: 83 from teeter1",
                         "rope2: 83 from teeter1"});
}
INSTANTIATE_TEST_SUITE_P(Values, TeeterOrientation,
                         ::testing::Values(OrientationCase{"neg", "neg", 0.471f, -27.0f, -1.0f},
                                           OrientationCase{"pos", "pos", -0.471f, 27.0f, 1.0f},
                                           OrientationCase{"other", "Neg", -0.471f, 27.0f, 1.0f}),
                         CASE_NAMES);

TEST_F(Teeter, OrientationIsIgnoredWhileTheBoardTilts) {
    yard();
    goAndSettle();
    stepOn(onBoard(35));
    ASSERT_TRUE(record().tilting);
    setOrientation("neg");
    EXPECT_EQ(record().motionDir, -1.0f);
    EXPECT_TRUE(nearly(node("teeter1", "top")->GetRotate(), NiMatrix3(3, -0.471f)));
}

// ================================================================ ropes

// Each slot names the unit and node at the rope's other end and the teeter's own node;
// moves are relayed to both ropes in slot order.
TEST_F(Teeter, RopesFindTheirFarUnitsAndMovesAreRelayedToBoth) {
    yard();
    announce("rope1");
    announce("rope2");
    const teeter::Record& r = record();
    EXPECT_EQ(r.ropes[0].rope, actor("rope1"));
    EXPECT_EQ(r.ropes[0].partnerActor, actor("far1"));
    EXPECT_EQ(r.ropes[0].partnerNode, node("far1", "top"));
    EXPECT_EQ(r.ropes[0].ownEndNode, node("teeter1", "RopeConn1"));
    EXPECT_EQ(r.ropes[1].rope, actor("rope2"));
    EXPECT_EQ(r.ropes[1].partnerActor, actor("far2"));
    EXPECT_EQ(r.ropes[1].ownEndNode, node("teeter1", "RopeConn2"));
    for (int code : {kx::EV_ROTATED, kx::EV_MOVED, kx::EV_PLACED}) send("teeter1", code);
    EXPECT_TRACE(got(), {"rope1: 84 from teeter1", "rope2: 84 from teeter1", "rope1: 82 from teeter1",
                         "rope2: 82 from teeter1", "rope1: 83 from teeter1", "rope2: 83 from teeter1"});
}

TEST_F(Teeter, AThirdRopeTakesSlotOneAndLosingSlotZeroMovesSlotOneDown) {
    yard();
    announce("rope1");
    announce("rope2");
    announce("rope3");
    const teeter::Record& r = record();
    EXPECT_EQ(r.ropes[1].rope, actor("rope3"));
    EXPECT_EQ(r.ropes[1].ownEndNode, node("teeter1", "RopeConn2"));
    sendFrom("teeter1", "rope1", kx::EV_ROPE_DETACHED);
    EXPECT_EQ(r.ropes[0].rope, actor("rope3"));
    EXPECT_EQ(r.ropes[0].partnerActor, actor("far2"));
    EXPECT_EQ(r.ropes[0].ownEndNode, node("teeter1", "RopeConn2"));
    EXPECT_EQ(r.ropes[1].rope, nullptr);
    EXPECT_EQ(r.ropes[1].partnerActor, nullptr);
    sendFrom("teeter1", "rope2", kx::EV_ROPE_DETACHED);  // not held: nothing changes
    EXPECT_EQ(r.ropes[0].rope, actor("rope3"));
    sendFrom("teeter1", "rope3", kx::EV_ROPE_DETACHED);
    EXPECT_EQ(r.ropes[0].rope, nullptr);
}

// A rope announcing itself again keeps its one slot, so its goodbye leaves nothing behind.
TEST_F(Teeter, RopeAnnouncedTwiceIsHeldOnceAndGoesWithItsGoodbye) {
    yard();
    announce("rope1");
    announce("rope1");
    EXPECT_EQ(record().ropes[1].rope, nullptr);
    EXPECT_EQ(record().ropes[0].partnerActor, actor("far1"));
    sendFrom("teeter1", "rope1", kx::EV_ROPE_DETACHED);
    send("teeter1", kx::EV_PLACED);
    EXPECT_TRACE(got(), {});
}

struct BadRopeCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> attributes;
};
class TeeterBadRopes : public Teeter, public ::testing::WithParamInterface<BadRopeCase> {};

// A rope whose ends cannot be found ends the teeter's part for good.
TEST_P(TeeterBadRopes, SendTheTeeterDormant) {
    yard();
    KxActor* bad = recorder("CN6903", "bad", NiPoint3::ZERO);
    for (const auto& [key, value] : GetParam().attributes) bad->SetAttribute(key, value, false);
    announce("bad");
    EXPECT_EQ(state("teeter1"), "DormantState");
    goAndSettle();
    stepOn(onBoard(35));
    EXPECT_TRUE(record().torquesNeg.empty());
}
INSTANTIATE_TEST_SUITE_P(
    Ropes, TeeterBadRopes,
    ::testing::Values(
        BadRopeCase{"noFirstUnit", {{"Conn0", "RopeConn1"}, {"Actor1", "far1"}, {"Conn1", "top"}}},
        BadRopeCase{"unknownFirstUnit", {{"Actor0", "nobody"}, {"Conn0", "top"}, {"Actor1", "teeter1"}, {"Conn1", "RopeConn1"}}},
        BadRopeCase{"firstNodeMissing", {{"Actor0", "teeter1"}, {"Conn0", "Hook"}, {"Actor1", "far1"}, {"Conn1", "top"}}},
        BadRopeCase{"noLastUnit", {{"Actor0", "teeter1"}, {"Conn0", "RopeConn1"}, {"Conn1", "top"}}},
        BadRopeCase{"lastNodeMissing", {{"Actor0", "teeter1"}, {"Conn0", "RopeConn1"}, {"Actor1", "far1"}, {"Conn1", "Hook"}}}),
    CASE_NAMES);

// ================================================================ removal

struct RemovalCase {
    const char* name;
    const char* removed;
    const char* state;
    Lines relayAfter;  // what a later 63 reaches
};
class TeeterRemoval : public Teeter, public ::testing::WithParamInterface<RemovalCase> {};

// A removed rope is forgotten like a detached one; a removed far unit takes its rope's slot
// with it (its rope goes too); any other actor changes nothing; the teeter's own removal ends
// it.
TEST_P(TeeterRemoval, ForgetsWhatIsGone) {
    const RemovalCase& c = GetParam();
    yard();
    announce("rope1");
    announce("rope2");
    seat("crew1");
    NiPointer<KxActor> teeter = actor("teeter1");
    remove(c.removed);
    EXPECT_EQ(stateOf(teeter), c.state);
    if (teeter != actor("teeter1")) return;
    forget();
    send("teeter1", kx::EV_PLACED);
    EXPECT_TRACE(got(), c.relayAfter);
}
INSTANTIATE_TEST_SUITE_P(
    Actors, TeeterRemoval,
    ::testing::Values(RemovalCase{"ropeOfSlot0", "rope1", "TeeterPlacedState", {"rope2: 83 from teeter1"}},
                      RemovalCase{"farUnitOfSlot0", "far1", "TeeterPlacedState", {"rope2: 83 from teeter1"}},
                      RemovalCase{"farUnitOfSlot1", "far2", "TeeterPlacedState", {"rope1: 83 from teeter1"}},
                      RemovalCase{"someoneElse", "floor", "TeeterPlacedState",
                                  {"rope1: 83 from teeter1", "rope2: 83 from teeter1"}},
                      RemovalCase{"itself", "teeter1", "DormantState", {}}),
    CASE_NAMES);

// A far unit that is gone is never told of a pull, nor a rider of its launch.
TEST_F(Teeter, RemovedRiderAndFarUnitAreNeverToldAgain) {
    yard();
    announce("rope1");
    seat("crew1");
    remove("crew1");
    remove("far1");
    EXPECT_EQ(record().rider, nullptr);
    goAndSettle();
    forget();
    stepOn(onBoard(35));
    EXPECT_TRUE(record().tilting);  // no rope left: the board flips by itself
    EXPECT_TRACE(got(), {});
}

// ================================================================ the tilt: step-ons

struct StepCase {
    const char* name;
    float y;          // where on the board (the +Y end is raised)
    bool picked;      // the timer's probe names the picked node
    int settlePolls;  // running polls before the step
    size_t neg, pos;  // entries on each side afterwards
    bool flips;
};
class TeeterSteps : public Teeter, public ::testing::WithParamInterface<StepCase> {};

// A step past the pivot onto the raised end flips the board and launches the rider along the
// board's up axis with 1.2 times the torque 300 × ((p - pivot) × -Z); a step on the lowered end
// only records its torque; the timer's probe and the first two running polls count nothing.
TEST_P(TeeterSteps, FlipOnlyFromTheRaisedEnd) {
    const StepCase& c = GetParam();
    yard();
    seat("crew1");
    everyone(kx::EV_GO);
    steps(c.settlePolls);
    forget();
    clearTrace();
    const NiPoint3 p = onBoard(c.y);
    const NiPoint3 upBefore = up();
    stepOn(p, c.picked ? node("teeter1", "top") : nullptr);
    const teeter::Record& r = record();
    EXPECT_EQ(r.torquesNeg.size(), c.neg);
    EXPECT_EQ(r.torquesPos.size(), c.pos);
    EXPECT_EQ(r.tilting, c.flips);
    const float size = 300.0f * std::fabs((p - pivot()).y);
    for (const auto* list : {&r.torquesNeg, &r.torquesPos})
        for (const teeter::TorqueEntry& t : *list) {
            EXPECT_NEAR(t.torque.Length(), size, 0.01f);
            EXPECT_EQ(t.actor, actor("crew1"));
        }
    if (c.flips) {
        EXPECT_EQ(r.motionDir, -1.0f);
        EXPECT_EQ(r.rider, nullptr);
        EXPECT_TRACE(got(), {"crew1: " + launchLine(upBefore, size)});
        EXPECT_TRACE(linesOf("teeter1", [](const std::string& l) { return has(l, "camera"); }),
                     {"teeter1: camera action 40 type 0 for 1.20 s"});
        EXPECT_TRUE(std::count(trace_->Lines().begin(), trace_->Lines().end(), "sound play w7027 gain 1") == 1);
    } else {
        EXPECT_TRACE(got(), {});
        EXPECT_EQ(r.rider, actor("crew1"));
    }
}
INSTANTIATE_TEST_SUITE_P(Steps, TeeterSteps,
                         ::testing::Values(StepCase{"raisedEnd", 35.0f, false, 2, 1, 0, true},
                                           StepCase{"loweredEnd", -35.0f, false, 2, 0, 1, false},
                                           StepCase{"timersProbe", 35.0f, true, 2, 0, 0, false},
                                           StepCase{"secondRunningPoll", 35.0f, false, 1, 0, 0, false},
                                           StepCase{"beforeGo", 35.0f, false, 0, 0, 0, false}),
                         CASE_NAMES);

// The board swings at 150 degrees a second and stops at the other rest angle: 54 degrees take
// 0.36 s, eleven polls; the rotation then is the one for -27 degrees.
TEST_F(Teeter, TheBoardSwingsToTheOtherRestAngleInElevenPolls) {
    yard();
    goAndSettle();
    stepOn(onBoard(35));
    std::vector<float> angles;
    for (int i = 0; i < 12; ++i) {
        steps(1);
        angles.push_back(record().angle);
    }
    EXPECT_NEAR(angles[0], 22.0f, 1e-3f);
    EXPECT_NEAR(angles[9], -23.0f, 1e-3f);
    EXPECT_EQ(angles[10], -27.0f);
    EXPECT_FALSE(record().tilting);
    EXPECT_TRUE(nearly(node("teeter1", "top")->GetRotate(), NiMatrix3(3, kRest)));
    EXPECT_NEAR(tiltHeight(), -kSeatSpan * std::sin(kRest), 1e-3f);
    // A step back on the end that is raised now swings it back.
    stepOn(onBoard(-35));
    EXPECT_TRUE(record().tilting);
    EXPECT_EQ(record().motionDir, 1.0f);
}

// Turned back at 7 degrees, the board comes to rest at +27 in exactly four steps of 5 degrees:
// reaching the rest angle without passing it, it stays tilting.
TEST_F(Teeter, AStepOnTheRisingEndTurnsTheBoardBackMidway) {
    yard();
    goAndSettle();
    stepOn(onBoard(35));
    steps(4);
    ASSERT_NEAR(record().angle, 7.0f, 1e-3f);
    stepOn(onBoard(-35));
    EXPECT_EQ(record().motionDir, 1.0f);
    steps(5);
    EXPECT_EQ(record().angle, 27.0f);
    EXPECT_TRUE(record().tilting);
    EXPECT_TRUE(nearly(node("teeter1", "top")->GetRotate(), NiMatrix3(3, -kRest)));
}

// ================================================================ the tilt: contacts

struct ContactSizeCase {
    const char* name;
    const char* type;  // null: a contact that names no actor
    bool body;
    float mass;
    NiPoint3 impact;
    float momentum;  // written when not 0 ... or -1 for "Momentum" 0
    float size;      // the torque's size
};
class TeeterContactSizes : public Teeter, public ::testing::WithParamInterface<ContactSizeCase> {};

// A body pushes with its mass times the impact speed into the board; a crew member with its
// whole momentum, or without a body with its "Momentum" (1 when it has none or it is 0).
TEST_P(TeeterContactSizes, PushWithTheirMomentum) {
    const ContactSizeCase& c = GetParam();
    yard();
    goAndSettle();
    KxActor* toucher = nullptr;
    if (c.type) {
        toucher = recorder(c.type, "toucher", NiPoint3(0, 0, 300));
        if (c.body) {
            KxDynBody* b = toucher->GetDynBody(true);
            b->SetMass(c.mass);
            b->impactVelocity = c.impact;
        }
        if (c.momentum != 0.0f) toucher->SetAttribute("Momentum", c.momentum < 0.0f ? 0.0f : c.momentum, false);
    }
    send(actor("teeter1"), new KxContactEvent(kx::EV_CONTACT, toucher, node("teeter1", "top"), onBoard(-35), -up()));
    ASSERT_EQ(record().torquesPos.size(), 1u);
    EXPECT_NEAR(record().torquesPos[0].torque.Length(), c.size, 0.05f);
    EXPECT_EQ(record().torquesPos[0].actor, toucher);
}
const float kUpZ = std::cos(0.471f);
INSTANTIATE_TEST_SUITE_P(
    Touchers, TeeterContactSizes,
    ::testing::Values(
        ContactSizeCase{"bodyFallingStraight", "TESTBALL", true, 2.0f, {0, 0, -300}, 0, 600.0f * kUpZ},
        ContactSizeCase{"crewWithBody", "R4411", true, 95.0f, {0, -30, -300}, 0, 95.0f * std::sqrt(90900.0f)},
        ContactSizeCase{"crewOnFoot", "R4411", false, 0, {}, 0, 1.0f},
        ContactSizeCase{"crewMomentumZero", "R4411", false, 0, {}, -1.0f, 1.0f},
        ContactSizeCase{"crewMomentum", "R4411", false, 0, {}, 250.0f, 250.0f},
        ContactSizeCase{"crewCodeInLowerCase", "r4411", false, 0, {}, 250.0f, 250.0f},
        ContactSizeCase{"unitWithoutBody", "W7175", false, 0, {}, 250.0f, 1.0f},
        ContactSizeCase{"nobody", nullptr, false, 0, {}, 0, 1.0f}),
    CASE_NAMES);

struct ContactRefusedCase {
    const char* name;
    float y, z;       // the point on the board
    bool alongUp;     // the normal is the board's (else straight down)
    bool byRider;
};
class TeeterContactRefused : public Teeter, public ::testing::WithParamInterface<ContactRefusedCase> {};

TEST_P(TeeterContactRefused, LeaveNoTorque) {
    const ContactRefusedCase& c = GetParam();
    yard();
    seat("crew1");
    goAndSettle();
    KxActor* toucher = c.byRider ? actor("crew1") : recorder("TESTBALL", "ball", NiPoint3(0, 0, 300));
    const NiPoint3 n = c.alongUp ? -up() : NiPoint3(0, 0, -1);
    send(actor("teeter1"), new KxContactEvent(kx::EV_CONTACT, toucher, node("teeter1", "top"), onBoard(c.y, c.z), n));
    EXPECT_TRUE(record().torquesNeg.empty());
    EXPECT_FALSE(record().tilting);
}
INSTANTIATE_TEST_SUITE_P(Contacts, TeeterContactRefused,
                         ::testing::Values(ContactRefusedCase{"normalOffTheBoardsAxis", 35, 6, false, false},
                                           ContactRefusedCase{"underFiveAbovePivot", 35, 4.9f, true, false},
                                           ContactRefusedCase{"theRidersOwn", 35, 6, true, true}),
                         CASE_NAMES);

struct BounceCase {
    const char* name;
    float height;       // of the contact above the unit's origin
    bool claimedElsewhere;
    bool bounces;
};
class TeeterBounce : public Teeter, public ::testing::WithParamInterface<BounceCase> {};

// A body striking more than about 52.9 above the unit's origin leaves with its speed along the
// impact direction mirrored about the board's up axis with its level part reversed, whichever
// teeter holds the claim; only the claimant records the torque.
TEST_P(TeeterBounce, MirrorsHighStrikes) {
    const BounceCase& c = GetParam();
    yard("actor W7027 teeter2\n  at 0 300 0\nend\n");
    goAndSettle();
    if (c.claimedElsewhere) stepOn(onBoard(-35, 6, "teeter2"), nullptr, "teeter2");
    KxActor* ball = recorder("TESTBALL", "ball", NiPoint3(0, 0, 300));
    KxDynBody* body = ball->GetDynBody(true);
    body->velocity = body->impactVelocity = NiPoint3(0, 0, -200);
    // A point on the board's axis that high: along up from the pivot.
    const float along = (c.height - pivot().z) / up().z;
    send(actor("teeter1"), new KxContactEvent(kx::EV_CONTACT, ball, node("teeter1", "top"), pivot() + up() * along, -up()));
    const NiPoint3 mirrored = NiPoint3(0, std::sin(2 * 0.471f), std::cos(2 * 0.471f)) * 200.0f;
    EXPECT_LT((body->velocity - (c.bounces ? mirrored : NiPoint3(0, 0, -200))).Length(), 1e-2f);
    EXPECT_EQ(record().torquesNeg.size() + record().torquesPos.size(), c.claimedElsewhere ? 0u : 1u);
}
INSTANTIATE_TEST_SUITE_P(Heights, TeeterBounce,
                         ::testing::Values(BounceCase{"high", 60.0f, false, true},
                                           BounceCase{"highClaimedByAnother", 60.0f, true, true},
                                           BounceCase{"low", 50.0f, false, false}),
                         CASE_NAMES);

// The first teeter to take a touch in a poll takes them all until a running poll clears the
// claim.
TEST_F(Teeter, OneTeeterTakesTheTouchesOfAPoll) {
    yard("actor W7027 teeter2\n  at 0 300 0\nend\n");
    goAndSettle();
    stepOn(onBoard(-35));
    stepOn(onBoard(-35, 6, "teeter2"), nullptr, "teeter2");
    EXPECT_EQ(record().torquesPos.size(), 1u);
    EXPECT_EQ(record("teeter2").torquesPos.size(), 0u);
    steps(1);
    stepOn(onBoard(-35, 6, "teeter2"), nullptr, "teeter2");
    EXPECT_EQ(record("teeter2").torquesPos.size(), 1u);
}

// ================================================================ the tilt with ropes

// With a rope, a flip waits: each rope is told where the teeter's end of it will be once the
// board has swung (where the node is at the other rest angle), and the board stays.
TEST_F(Teeter, AFlipWithRopesAsksEachRopeWhereItsEndWillBe) {
    // A second teeter in the same place, resting the other way, shows where the ends go.
    yard("actor W7027 mirror\n  attr Orientation s neg\nend\n");
    announce("rope1");
    announce("rope2");
    seat("crew1");
    goAndSettle();
    forget();
    stepOn(onBoard(35));
    EXPECT_TRUE(record().ropePending);
    EXPECT_FALSE(record().tilting);
    EXPECT_EQ(record().rider, actor("crew1"));
    EXPECT_TRACE(got(), {"rope1: 37 from teeter1 " + pointText(node("mirror", "RopeConn1")->GetWorldTranslate()),
                         "rope2: 37 from teeter1 " + pointText(node("mirror", "RopeConn2")->GetWorldTranslate())});
    // Without an answer the torques are held over the poll.
    steps(1);
    EXPECT_EQ(record().torquesNeg.size(), 1u);
}

struct Answer {
    const char* from;
    bool on;
};
struct SwitchCase {
    const char* name;
    int ropes;      // held: rope1 (far unit far1), then rope2 (far2)
    bool stepped;   // the teeter was stepped on this poll (else rope1 pulled it)
    std::vector<Answer> answers;
    Lines sent;     // what the far units and ropes were sent after the answers
    bool tilting;
};
class TeeterSwitches : public Teeter, public ::testing::WithParamInterface<SwitchCase> {};

// The answers to a flip that was handed to the ropes, in the same poll: with one rope, its
// answer decides and is answered; with two, the flip needs both far units' yes and both are
// told the outcome; after a pull the far unit at the other rope's end is answered. Only two
// answers count in a poll.
TEST_P(TeeterSwitches, DecideTheFlipByTheTable) {
    const SwitchCase& c = GetParam();
    yard();
    announce("rope1");
    if (c.ropes == 2) announce("rope2");
    seat("crew1");
    goAndSettle();
    if (c.stepped) stepOn(onBoard(35));
    else pull("rope1", "RopeConn1", NiPoint3(0, 0, -1));
    ASSERT_TRUE(record().ropePending || !c.stepped);
    forget();
    for (const Answer& a : c.answers) switchFrom(a.from, a.on);
    EXPECT_EQ(record().tilting, c.tilting);
    Lines sent;
    for (const std::string& l : got())
        if (!has(l, "crew1")) sent.push_back(l);
    EXPECT_TRACE(sent, c.sent);
    if (c.tilting) {
        EXPECT_FALSE(record().ropePending);
        EXPECT_EQ(record().motionDir, -1.0f);
        EXPECT_EQ(got("crew1").size(), 1u);  // the rider is launched
    }
}
INSTANTIATE_TEST_SUITE_P(
    Answers, TeeterSwitches,
    ::testing::Values(
        SwitchCase{"oneRopeYes", 1, true, {{"rope1", true}}, {"rope1: 76 on from teeter1"}, true},
        SwitchCase{"oneRopeNo", 1, true, {{"far1", false}}, {"far1: 76 off from teeter1"}, false},
        SwitchCase{"twoRopesBothYes", 2, true, {{"far1", true}, {"far2", true}},
                   {"far1: 76 on from teeter1", "far2: 76 on from teeter1"}, true},
        SwitchCase{"twoRopesOneNo", 2, true, {{"far1", true}, {"far2", false}},
                   {"far1: 76 off from teeter1", "far2: 76 off from teeter1"}, false},
        SwitchCase{"twoRopesThirdAnswerRefused", 2, true, {{"far1", false}, {"far2", false}, {"far2", true}},
                   {"far1: 76 off from teeter1", "far2: 76 off from teeter1"}, false},
        SwitchCase{"pulledOtherSaysYes", 2, false, {{"far2", true}}, {"far1: 76 on from teeter1"}, true},
        SwitchCase{"pulledOtherSaysNo", 2, false, {{"far2", false}}, {"far1: 76 off from teeter1"}, false}),
    CASE_NAMES);

TEST_F(Teeter, AnAnswerInAPollWithoutTouchOrPullIsRefused) {
    yard();
    announce("rope1");
    goAndSettle();
    stepOn(onBoard(35));
    steps(1);
    forget();
    switchFrom("rope1", true);
    EXPECT_FALSE(record().tilting);
    EXPECT_TRACE(got(), {});
}

// A yes that reaches a board already at the end it is asked for leaves it standing there,
// tilting, until a later flip; a turn of "Orientation" is ignored meanwhile.
TEST_F(Teeter, ABoardSwitchedTowardsTheEndItRestsAtStaysTilting) {
    yard();
    announce("rope1");
    goAndSettle();
    stepOn(onBoard(-35));  // asks for +27, where it rests
    switchFrom("rope1", true);
    EXPECT_TRUE(record().tilting);
    steps(3);
    EXPECT_EQ(record().angle, 27.0f);
    EXPECT_TRUE(record().tilting);
    setOrientation("neg");
    EXPECT_TRUE(nearly(node("teeter1", "top")->GetRotate(), NiMatrix3(3, -kRest)));
}

struct PullCase {
    const char* name;
    int ropes;
    const char* end;
    NiPoint3 direction;
    Lines sent;  // to far units and ropes
    bool tilting;
    bool pending;
};
class TeeterPulls : public Teeter, public ::testing::WithParamInterface<PullCase> {};

// A rope pulling the raised end down flips the board with a fixed torque of 800 and says yes
// to the far unit; a pull towards the side it rests on is answered no; with a second rope the
// flip is handed on to that rope.
TEST_P(TeeterPulls, FlipOrAnswer) {
    const PullCase& c = GetParam();
    yard("actor W7027 mirror\n  attr Orientation s neg\nend\n");
    announce("rope1");
    if (c.ropes == 2) announce("rope2");
    seat("crew1");
    goAndSettle();
    const NiPoint3 upBefore = up();
    forget();
    pull("rope1", c.end, c.direction);
    EXPECT_EQ(record().tilting, c.tilting);
    EXPECT_EQ(record().ropePending, c.pending);
    Lines sent;
    for (const std::string& l : got())
        if (!has(l, "crew1")) sent.push_back(l);
    Lines want = c.sent;
    for (std::string& l : want)
        if (const auto at = l.find("at the mirror's "); at != std::string::npos)
            l = l.substr(0, at) + pointText(node("mirror", l.substr(at + 16).c_str())->GetWorldTranslate());
    EXPECT_TRACE(sent, want);
    EXPECT_TRACE(got("crew1"), c.tilting ? Lines{launchLine(upBefore, 800.0f)} : Lines{});
}
INSTANTIATE_TEST_SUITE_P(
    Pulls, TeeterPulls,
    ::testing::Values(PullCase{"raisedEndDown", 1, "RopeConn1", {0, 0, -1}, {"far1: 76 on from teeter1"}, true, false},
                      PullCase{"raisedEndSideways", 1, "RopeConn1", {0, 1, -1}, {"far1: 76 on from teeter1"}, true, false},
                      PullCase{"loweredEndDown", 1, "RopeConn2", {0, 0, -1}, {"far1: 76 off from teeter1"}, false, false},
                      PullCase{"raisedEndUp", 1, "RopeConn1", {0, 0, 1}, {"far1: 76 off from teeter1"}, false, false},
                      PullCase{"handedToTheOtherRope", 2, "RopeConn1", {0, 0, -1}, {"rope2: 37 from teeter1 at the mirror's RopeConn2"},
                               false, true}),
    CASE_NAMES);

TEST_F(Teeter, ASecondPullInAPollIsRefusedAndBothFarUnitsAreToldNo) {
    yard();
    announce("rope1");
    announce("rope2");
    goAndSettle();
    pull("rope1", "RopeConn1", NiPoint3(0, 0, -1));
    forget();
    pull("rope2", "RopeConn2", NiPoint3(0, 0, -1));
    EXPECT_TRACE(got(), {"far1: 76 off from teeter1", "far2: 76 off from teeter1"});
}

// A far unit's own 37 carries neither a direction nor a node: it is not a pull.
TEST_F(Teeter, APartnersLogicalPullIsNotTaken) {
    yard();
    announce("rope1");
    goAndSettle();
    send(actor("teeter1"), new KxLogicalEvent(actor("far1"), true, kx::EV_ROPE_PULL));
    EXPECT_FALSE(record().tilting);
    EXPECT_EQ(record().pullCount, 0);
    EXPECT_TRACE(got(), {});
}

TEST_F(Teeter, WithoutBothRopeNodesNoPullIsTaken) {
    load("space MainSpace\nactor W7027NOROPE teeter1\nend\n");
    recorder("CN6903", "rope1", NiPoint3::ZERO);
    goAndSettle();
    send(actor("teeter1"), new KxHitEvent(actor("rope1"), NiPoint3(0, 0, -1), node("teeter1", "RopeConn1"), kx::EV_ROPE_PULL));
    EXPECT_FALSE(record().tilting);
}

// ================================================================ scenarios through the host

// A ball with a body, dropped from rest.
KxActor* dropBall(KxSpace* space, const char* name, const NiPoint3& where) {
    NiPointer<KxActor> ball = new KxUnit("TESTBALL", name);
    ball->SetTranslate(where);
    NiNode* body = new NiNode("body");
    NiCollisionVolume v;
    v.type = NiCollisionVolume::SPHERE;
    v.radius = 10.0f;
    body->SetCollisionVolume(v);
    ball->AttachChild(body);
    ball->AddBehavior(new RecorderBehavior());
    space->InsertActor(ball);
    ball->GetDynBody(true);
    return ball;
}

const char* kPlayground =
    "space MainSpace\n"
    "actor FLOOR floor -\nend\n"
    "actor W7027 teeter1\nend\n"
    "actor R4411 rider\n  at 0 -40 200\nend\n";

// The crew member rides the lowered end; a ball dropped on the raised end flips the board,
// which throws the rider up and outwards along the board's up axis at the crew member's
// least launch speed, and swings to -27 degrees in 0.36 s. The rider flies clear and lands.
TEST_F(Teeter, ABallLandingOnTheRaisedEndLaunchesTheRidingCrewMember) {
    load(kPlayground);
    seat("rider");
    ASSERT_EQ(state("rider"), "RideW7027State");
    EXPECT_EQ(actor("rider")->GetParent(), node("teeter1", "place_unit_here2"));
    const NiPoint3 launchAxis = up();
    NiPoint3 launched;
    at = [&](double t) {
        if (t > 0.09 && t < 0.11) everyone(kx::EV_GO);
        if (t > 0.19 && t < 0.21) dropBall(space(), "ball", NiPoint3(0, 35, 80));
        KxDynBody* body = actor("rider")->GetDynBody(false);
        if (body && launched == NiPoint3::ZERO) launched = body->velocity;
    };
    runUntil(3.0);
    EXPECT_TRACE(trace_->Stamped([](const std::string& l) {
                     return (has(l, "teeter1: send ") && !has(l, "@25")) || has(l, "teeter1: camera") ||
                            has(l, "sound play w7027") || has(l, "rider: enter");
                 }),
                 {"0.00 rider: enter MainState",
                  "0.00 rider: enter RestState",
                  "0.00 teeter1: send rider @65",
                  "0.00 rider: enter MainState",
                  "0.00 rider: enter BoardEntry",
                  "0.00 rider: enter UnitRideState",
                  "0.00 rider: enter UnitRideEntry",
                  "0.00 rider: enter UnitTypeChoice",
                  "0.00 rider: enter RideW7027State",
                  "0.40 sound play w7027 gain 1",
                  "0.40 teeter1: send rider @38",
                  "0.40 teeter1: camera action 40 type 0 for 1.20 s",
                  "0.40 rider: enter UnitRideExit",
                  "0.40 rider: enter MainChoice",
                  "0.40 rider: enter FallingState",
                  "1.67 rider: enter MainChoice",
                  "1.67 rider: enter LandingGoodState",
                  "2.07 rider: enter MainChoice",
                  "2.07 rider: enter RunningState"});
    // Thrown along the board's up axis at the start of the flip, 270 fast (the crew member's
    // least launch for a teeter), then falling.
    EXPECT_LT((launched.UnitVector() - launchAxis).Length(), 0.02f);
    EXPECT_NEAR(launched.Length(), 270.0f, 15.0f);
    EXPECT_EQ(actor("rider")->attachedTo, nullptr);
    EXPECT_LT(tiltHeight(), -30.0f);
    EXPECT_FALSE(record().tilting);
    EXPECT_NEAR(actor("rider")->GetWorldTranslate().z, 0.0f, 1.0f);
    EXPECT_LT(actor("rider")->GetWorldTranslate().y, -60.0f);
}

// A ball resting on the lowered end while another lands on the raised end: the flip throws
// the resting one, propelled along the board's up axis with 360 times the launch.
TEST_F(Teeter, AFlipPropelsWhatRestsOnTheRisingEnd) {
    load(kPlayground);
    everyone(kx::EV_GO);
    dropBall(space(), "resting", onBoard(-35, 16));
    steps(3);
    ASSERT_TRUE(got().empty());
    const NiPoint3 upBefore = up();
    dropBall(space(), "falling", NiPoint3(0, 35, 80));
    // Until the first flip: the strike's torque and the propel it sends.
    std::string error;
    while (received().empty() && now() < 1.0) ASSERT_TRUE(game_->Step(error)) << error;
    ASSERT_EQ(record().torquesNeg.size(), 1u);
    const float strike = record().torquesNeg.front().torque.Length();
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0].to, "resting");
    EXPECT_TRUE(has(received()[0].line, "85 from teeter1"));
    EXPECT_LT((received()[0].point - upBefore * (1.2f * 360.0f * strike)).Length(), 0.5f);
}

// A ball landing on the end that is down already leaves the board where it is.
TEST_F(Teeter, ABallLandingOnTheLoweredEndLeavesTheBoard) {
    load(kPlayground);
    seat("rider");
    everyone(kx::EV_GO);
    steps(2);
    dropBall(space(), "ball", NiPoint3(0, -35, 80));
    runUntil(1.5);
    EXPECT_EQ(state("rider"), "RideW7027State");
    EXPECT_FALSE(record().tilting);
    EXPECT_NEAR(tiltHeight(), kSeatSpan * std::sin(0.471f), 1e-3f);
}

// Stop after a flip: the teeter lets go of everything of the run; the attributes the game
// flow raises again after the reset turn the board back to its "Orientation".
TEST_F(Teeter, ResetAfterAFlipSetsTheTeeterUpAgain) {
    load(kPlayground);
    seat("rider");
    goAndSettle();
    dropBall(space(), "ball", NiPoint3(0, 35, 80));
    runUntil(1.2);
    ASSERT_LT(tiltHeight(), -30.0f);
    everyone(kx::EV_RESET);
    const teeter::Record& r = record();
    EXPECT_FALSE(r.running);
    EXPECT_FALSE(r.tilting);
    EXPECT_EQ(r.angle, 27.0f);
    EXPECT_EQ(r.pollsRunning, 0);
    EXPECT_EQ(text("teeter1", KxCompoundLogic::COMPOUND_NAME), kFullList);
    EXPECT_LT(tiltHeight(), -30.0f);  // the board waits for its attribute
    actor("teeter1")->SendAttributeEvents();
    KxEventManager::Drain();
    EXPECT_NEAR(tiltHeight(), kSeatSpan * std::sin(0.471f), 1e-3f);
    // Not running: the board stays put whatever lands on it.
    dropBall(space(), "ball2", NiPoint3(0, 35, 80));
    steps(30);
    EXPECT_NEAR(tiltHeight(), kSeatSpan * std::sin(0.471f), 1e-3f);
}

// A crew member that runs up the lowered end and over the pivot tips the board with the steps
// it sends on every poll; the board swings down under it and it runs off the far end.
TEST_F(Teeter, ACrewMemberRunningOverThePivotTipsTheBoard) {
    load("space MainSpace\nactor FLOOR floor -\nend\nactor W7027 teeter1\nend\n"
         "actor R4411 walker\n  at 0 -110 0\n  rotate 0 0 1 3.14159265\nend\n");
    float flippedAt = -1.0f, lastStepOnBoard = 0.0f;
    at = [&](double t) {
        if (t > 0.09 && t < 0.11) everyone(kx::EV_GO);
        if (flippedAt < 0.0f && record().tilting) flippedAt = static_cast<float>(t);
        if (actor("walker")->GetWorldTranslate().z > 1.0f) lastStepOnBoard = static_cast<float>(t);
    };
    runUntil(4.0);
    EXPECT_TRACE(trace_->Stamped([](const std::string& l) { return has(l, "walker: enter") || has(l, "sound play"); }),
                 {"0.00 walker: enter MainState", "0.00 walker: enter RestState", "0.10 walker: enter RunningState",
                  "2.13 sound play w7027 gain 1"});
    // It was on the board when the board tipped, and the board ended at -27 degrees.
    EXPECT_GT(lastStepOnBoard, flippedAt);
    EXPECT_NEAR(tiltHeight(), -kSeatSpan * std::sin(kRest), 1e-3f);
    EXPECT_GT(actor("walker")->GetWorldTranslate().y, 80.0f);
    EXPECT_NEAR(actor("walker")->GetWorldTranslate().z, 0.0f, 0.5f);
}

// Without its sound file the teeter tips silently; nothing else changes.
TEST_F(Teeter, WithoutItsSoundFileTheTeeterTipsSilently) {
    fs::remove(dir_ / "audio" / "w7027.kxs");
    yard();
    goAndSettle();
    stepOn(onBoard(35));
    EXPECT_TRUE(record().tilting);
    const Lines& all = trace_->Lines();
    EXPECT_EQ(std::count(all.begin(), all.end(), "sound missing w7027 audio/w7027.kxs"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "sound silent w7027 audio/w7027.kxs"), 1);
}
