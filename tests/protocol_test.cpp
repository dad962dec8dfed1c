// The unit protocol's shared functions, on real actors of a level and a real machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "Harness.h"
#include "TraceText.h"
#include "frame/Frame.h"
#include "host/Game.h"
#include "ni/NiPick.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"

namespace {

using testing_support::TestPluginDir;
using testing_support::TraceText;
using Lines = std::vector<std::string>;

// Gives each test a game of its own: SetUp writes a small level into a temporary directory and
// loads it, TearDown destroys the game and then the directory. The tests get actors by instance
// name and use the pointers only while game_ lives.
class Protocol : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run at the same time out of
        // each other's directories.
        dir_ = std::filesystem::temp_directory_path() /
               ("kxprotocol-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        game_ = std::make_unique<host::Game>(host::GameOptions{TestPluginDir(), KX_DATA_DIR, 1.0f / 30.0f, 0});
        const std::string path = (dir_ / "level.lvl").string();
        // The stream is a temporary, so it closes at the end of this statement and the file is
        // complete before LoadLevel reads it. Only winch gets a BeltSpeed, and belt stands alone
        // at x 50; later tests count on both.
        std::ofstream(path) << "space Test\n"
                               "actor TESTENV env1 -\nend\n"
                               "actor TESTUNIT winch\n  at 0 0 0\n  attr BeltSpeed i 1\nend\n"
                               "actor TESTUNIT belt\n  at 50 0 0\nend\n"
                               "actor TESTUNIT rope\n  at 100 0 0\nend\n"
                               "actor TESTCREW crew\nend\n";
        std::string error;
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a
        // level that did not load. TearDown still runs.
        ASSERT_TRUE(game_->LoadLevel(path, error)) << error;
    }
    void TearDown() override {
        // The game goes first, so that nothing of the level is alive when its directory is
        // removed.
        game_.reset();
        std::filesystem::remove_all(dir_);
    }
    KxActor* actor(const char* name) { return game_->Space()->GetActorByInstanceName(name); }
    // The sends a trace saw, as "receiver @code".
    static Lines sends(TraceText& t) {
        // rfind with start 0 matches only at the front of the line. Cutting the five characters of
        // the prefix turns "send belt @83" into "belt @83", the form the tests compare.
        Lines out;
        for (const std::string& l : t.Take())
            if (l.rfind("send ", 0) == 0) out.push_back(l.substr(5));
        return out;
    }

    std::filesystem::path dir_;
    std::unique_ptr<host::Game> game_;
};

// ---------------------------------------------------------------- plungers and type codes
TEST_F(Protocol, PlungerNodeIsTheNodeOrTheNearestAncestorThatPasses) {
    KxActor* u = actor("winch");
    struct Case {
        const char* node;
        const char* plunger;  // null: none
    };
    const Case cases[] = {
        {"Plunger1", "Plunger1"},   // eight characters
        {"Plunger", "Plunger"},     // seven
        {"cap", "Plunger1"},        // a child
        {"bolt", "Plunger1"},       // a grandchild
        {"PlungerXY", nullptr},     // nine characters: neither it nor its parents
        {"knob", nullptr},          // under a name that is too long
        {"plunger2", nullptr},      // lower case
        {"BeltNode", nullptr},
    };
    for (const Case& c : cases) {
        NiAVObject* n = u->GetObjectByName(c.node);
        // A node missing from the model must stop the test: isPlungerNode answers null for null,
        // so a wrong name would pass as one of the cases that expect none.
        ASSERT_TRUE(n) << c.node;
        NiAVObject* p = units::isPlungerNode(n);
        if (c.plunger) {
            ASSERT_TRUE(p) << c.node;
            EXPECT_STREQ(p->GetName(), c.plunger) << c.node;
            EXPECT_EQ(p, u->GetObjectByName(c.plunger));
        } else {
            EXPECT_EQ(p, nullptr) << c.node;
        }
    }
    EXPECT_EQ(units::isPlungerNode(nullptr), nullptr);
}

TEST(ProtocolTypes, CrewUnitConnectionAndCutterCodes) {
    struct Case {
        const char* code;
        bool crew, unit, connection, cutter;
    };
    // The columns are crew, unit, connection and cutter. In these cases the first three go by how
    // the code begins, with case observed: R44 is enough for crew, R4311 is not. A cutter needs
    // the whole code, so W7120A is a unit but no cutter.
    const Case cases[] = {
        {"R4411", true, false, false, false},  {"R4403", true, false, false, false},
        {"R44", true, false, false, false},    {"r4411", false, false, false, false},
        {"R4311", false, false, false, false}, {"R4", false, false, false, false},
        {"W7120", false, true, false, true},   {"W7122", false, true, false, true},
        {"W7121", false, true, false, false},  {"W7120A", false, true, false, false},
        {"w7120", false, false, false, false}, {"CN6901", false, false, true, false},
        {"Cn6901", false, false, false, false}, {"", false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(units::isCrewType(c.code), c.crew) << c.code;
        EXPECT_EQ(units::isUnitType(c.code), c.unit) << c.code;
        EXPECT_EQ(units::isConnectionType(c.code), c.connection) << c.code;
        EXPECT_EQ(units::isRopeCutterType(c.code), c.cutter) << c.code;
    }
    EXPECT_FALSE(units::isCrewType(nullptr));
    EXPECT_FALSE(units::isCrewMember(nullptr));
    EXPECT_FALSE(units::isRopeCutterType(nullptr));
}

// ---------------------------------------------------------------- connection end values
TEST(ProtocolEnds, ParseSplitsAtTheFirstDash) {
    struct Case {
        const char* value;
        bool parsed;
        const char* instance;
        const char* node;
    };
    // Only the first dash splits, so a node name may hold dashes but an instance name may not. An
    // empty part on either side still counts as parsed; a value with no dash, or null, is refused.
    const Case cases[] = {
        {"Actor3-BeltNode", true, "Actor3", "BeltNode"},
        {"Actor3-Belt-Node", true, "Actor3", "Belt-Node"},
        {"-BeltNode", true, "", "BeltNode"},  // parsed, but names no unit
        {"Actor3-", true, "Actor3", ""},
        {"-", true, "", ""},
        {"Actor3BeltNode", false, "old", "old"},
        {"", false, "old", "old"},
        {nullptr, false, "old", "old"},
    };
    for (const Case& c : cases) {
        const std::string shown = c.value ? c.value : "(null)";
        // Both fields start as "old", which shows that a refused value leaves them alone and that
        // an empty part is really written as empty.
        units::ConnectionEnd end{"old", "old"};
        EXPECT_EQ(units::parseConnectionEnd(c.value, end), c.parsed) << shown;
        EXPECT_EQ(end.instance, c.instance) << shown;
        EXPECT_EQ(end.node, c.node) << shown;
    }
}

TEST_F(Protocol, FindConnectionEndNamesAUnitOfTheSpaceOrNone) {
    std::string many;
    // Gives 1800 characters. The split at the first dash leaves "winch" and a node name of 1794
    // characters, and the long value must still find its unit.
    for (int i = 0; i < 300; ++i) many += "winch-";
    struct Case {
        const char* name;
        std::string value;
        const char* unit;  // null: none
        const char* node;
    };
    const Case cases[] = {
        {"a unit and its node", "winch-BeltNode", "winch", "BeltNode"},
        {"a node that holds a dash", "winch-Belt-Node", "winch", "Belt-Node"},
        {"no dash", "winchBeltNode", nullptr, "untouched"},
        {"an empty instance name", "-BeltNode", nullptr, "untouched"},
        {"an unknown instance", "nobody-BeltNode", nullptr, "untouched"},
        {"other case", "Winch-BeltNode", nullptr, "untouched"},
        {"hundreds of dashes", many, "winch", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string node = "untouched";
        KxActor* a = units::findConnectionEnd(game_->Space(), c.value.c_str(), node);
        // An instance name that is empty, unknown or in another case gives no unit, and the preset
        // node text must then be unchanged.
        EXPECT_EQ(a, c.unit ? actor(c.unit) : nullptr);
        if (c.node) {
            EXPECT_EQ(node, c.node);
        }
    }
    std::string node;
    EXPECT_EQ(units::findConnectionEnd(nullptr, "winch-BeltNode", node), nullptr);
    EXPECT_EQ(units::findConnectionEnd(game_->Space(), nullptr, node), nullptr);

    KxActor* w = actor("winch");
    // The reverse of the parse: instance name, dash, node name. A missing node leaves the dash in
    // place, so "winch-" still parses, with an empty node; a missing unit gives an empty text,
    // which does not.
    EXPECT_EQ(units::connectionEndValue(w, w->GetObjectByName("RopeConn1")), "winch-RopeConn1");
    EXPECT_EQ(units::connectionEndValue(w, nullptr), "winch-");  // an end without a node
    EXPECT_EQ(units::connectionEndValue(nullptr, nullptr), "");
}

// ---------------------------------------------------------------- roles
TEST_F(Protocol, RolesAreDeclaredWithNotificationAndCountedByEntries) {
    KxActor* w = actor("winch");
    TraceText trace({.guards = false});
    units::declareRoles(w, {{units::kRopeSource, "RopeConn1"}, {units::kBeltSink, "BeltNode"}, {nullptr, "x"},
                            {units::kRopeEnd, nullptr}});
    // Four roles go in but only two sends come out: an entry with a null role or a null node is
    // passed over. Each of the other two reports its attribute change with 25.
    EXPECT_EQ(sends(trace), (Lines{"winch @25", "winch @25"}));
    units::declareRoles(nullptr, {{units::kRopeSource, "RopeConn1"}});

    std::string many;
    for (int i = 0; i < 500; ++i) many += (i ? "," : "") + std::to_string(i);
    struct Case {
        std::string value;  // "(none)": no attribute
        int entries;
    };
    // Only entries with text count: "a,,b" gives 2 and a lone comma 0, the same as an empty or
    // absent attribute.
    const Case cases[] = {{"BeltNode", 1}, {"BeltNode1,BeltNode2", 2}, {"", 0},     {"a,,b", 2},
                          {",", 0},        {"(none)", 0},              {many, 500}};
    for (const Case& c : cases) {
        // Clears the value of the case before, without which "(none)" would count old entries.
        w->RemoveAttribute("BeltSinkSource");
        if (c.value != "(none)") w->SetAttribute("BeltSinkSource", c.value.c_str(), false);
        EXPECT_EQ(units::countRoleEntries(w, "BeltSinkSource"), c.entries) << c.value.substr(0, 20);
    }
    EXPECT_EQ(units::countRoleEntries(nullptr, "BeltSink"), 0);
    EXPECT_EQ(units::countRoleEntries(w, nullptr), 0);
    // The unit menu's eight buttons, in its order.
    const Lines names(std::begin(units::kConnectionRoleNames), std::end(units::kConnectionRoleNames));
    EXPECT_EQ(names, (Lines{"BeltSink", "BeltSinkSource", "BeltSource", "ElectricSink", "ElectricSource", "RopeEnd",
                            "RopeSink", "RopeSource"}));
}

// ---------------------------------------------------------------- relay
TEST_F(Protocol, RelaySendsOneNewEventToEachConnectionHeld) {
    KxActor* w = actor("winch");
    KxActor* belt = actor("belt");
    KxActor* rope = actor("rope");
    struct Case {
        int code;
        // The arrays behind these lists live as long as cases does, because the braces initialise
        // the members directly. A copy of a Case that outlives the array would not keep its list
        // alive.
        std::initializer_list<KxActor*> held;
        Lines sent;
    };
    // The pairs are 63 to 83, 48 to 84 and 47 to 82. Sends follow the order of the held list, null
    // entries are skipped, and a code without a pair sends nothing.
    const Case cases[] = {
        {63, {belt, rope}, {"belt @83", "rope @83"}},
        {48, {belt, rope}, {"belt @84", "rope @84"}},
        {47, {belt, rope}, {"belt @82", "rope @82"}},
        {63, {nullptr, rope}, {"rope @83"}},  // no belt held: nothing for it
        {63, {nullptr, nullptr}, {}},
        {25, {belt, rope}, {}},  // not a move
        {83, {belt, rope}, {}},  // a relayed code is not relayed again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TraceText trace({.guards = false});
        const long before = KxEvent::LiveCount();
        EXPECT_EQ(units::connectionRelay(w, c.code, c.held), static_cast<int>(c.sent.size()));
        // Counted before Drain, while the sent events are still alive: two receivers mean two
        // objects, unlike sendToEach, which shares one.
        EXPECT_EQ(KxEvent::LiveCount() - before, static_cast<long>(c.sent.size()));  // one event each
        EXPECT_EQ(sends(trace), c.sent);
        KxEventManager::Drain();
    }
    EXPECT_EQ(units::connectionRelay(nullptr, 63, {belt}), 0);
    EXPECT_EQ(units::relayCode(0), -1);
}

TEST_F(Protocol, SendToEachMakesOneEventForAllItsReceivers) {
    KxActor* w = actor("winch");
    TraceText trace({.guards = false});
    const long before = KxEvent::LiveCount();
    EXPECT_EQ(units::sendToEach(w, kx::EV_BELT_DETACHED, {actor("belt"), nullptr, actor("rope")}), 2);
    EXPECT_EQ(KxEvent::LiveCount() - before, 1);
    EXPECT_EQ(units::sendToEach(w, kx::EV_BELT_DETACHED, {nullptr, nullptr}), 0);
    EXPECT_EQ(KxEvent::LiveCount() - before, 1);  // nothing made for nobody
    EXPECT_FALSE(units::sendActorEvent(nullptr, w, kx::EV_ROPE_DETACHED));  // never a broadcast
    EXPECT_EQ(sends(trace), (Lines{"belt @30", "rope @30"}));
    KxEventManager::Drain();
    // Back to the first count, so the shared event is released once both deliveries are done with.
    EXPECT_EQ(KxEvent::LiveCount(), before);
}

// ---------------------------------------------------------------- power
TEST_F(Protocol, ReadBeltSpeedReadsTheSendersAttribute) {
    KxActor* w = actor("winch");  // its level gives it BeltSpeed 1
    KxActor* b = actor("belt");
    struct Case {
        const char* name;
        const char* value;  // null: no attribute; "#..." a number
        long number;
        int speed;
    };
    // A "#" takes the number column, other text is stored as text. Text that reads as a number
    // counts, so "2" gives 2, while "fast" gives 0. The last number, 10,000,000,000, does not fit
    // an int and is held at INT_MAX, not wrapped.
    const Case cases[] = {
        {"running", "#", 1, 1},          {"stopped", "#", 0, 0},
        {"no attribute", nullptr, 0, 0}, {"text that is no number", "fast", 0, 0},
        {"a number as text", "2", 0, 2}, {"too large", "#", 10'000'000'000L, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b->RemoveAttribute("BeltSpeed");
        if (c.value && *c.value == '#') b->SetAttribute("BeltSpeed", c.number, false);
        else if (c.value) b->SetAttribute("BeltSpeed", c.value, false);
        KxEventRef e(new KxActorEvent(b, kx::EV_BELT_SPEED));
        EXPECT_EQ(units::readBeltSpeed(e.get()), c.speed);
    }
    // An event that carries no actor, a null event and an actor event with a null sender all read
    // as 0.
    KxEventRef plain(new KxEvent(kx::EV_BELT_SPEED));
    EXPECT_EQ(units::readBeltSpeed(plain.get()), 0);
    EXPECT_EQ(units::readBeltSpeed(nullptr), 0);
    KxEventRef nobody(new KxActorEvent(nullptr, kx::EV_BELT_SPEED));
    EXPECT_EQ(units::readBeltSpeed(nobody.get()), 0);
    // A hit event names its sender as well, so winch's BeltSpeed of 1 is read through it.
    KxEventRef hit(new KxHitEvent(w, NiPoint3(), nullptr, kx::EV_BELT_SPEED));
    EXPECT_EQ(units::readBeltSpeed(hit.get()), 1);
    w->SetAttribute("On", 1, false);
    KxEventRef power(new KxActorEvent(w, kx::EV_CORD_POWER));
    EXPECT_EQ(units::readCordPower(power.get()), 1);

    // The driver's writes always notify the connection.
    TraceText trace({.guards = false});
    EXPECT_TRUE(units::writeBeltSpeed(b, 1));
    EXPECT_TRUE(units::writeCordPower(b, 0));
    EXPECT_FALSE(units::writeBeltSpeed(nullptr, 1));
    EXPECT_EQ(sends(trace), (Lines{"belt @25", "belt @25"}));
    long speed = -1;
    EXPECT_TRUE(b->GetAttribute("BeltSpeed", speed));
    EXPECT_EQ(speed, 1);
    KxEventManager::Drain();
}

// ---------------------------------------------------------------- set-up choice
struct SetupRecord {
    KxState* history = nullptr;
};
using SetupRow = frame::Rows<SetupRecord>;
// Branches named apart from the names asked, so that only their places can decide.
const frame::Layout<SetupRecord> kSetupLayout{
    "SetupProbeMachine",
    "SetupState",
    {
        SetupRow::composite("MainState", frame::Top, &SetupRecord::history),
        SetupRow::state("SetupState", "MainState"),
        SetupRow::state("NoObjectsState", "MainState"),
        SetupRow::state("OffState", "MainState"),
        SetupRow::choice("SetupChoice", "MainState", [](SetupRecord&, KxBehavior*) { return "ToOff"; }),
        SetupRow::choice("HalfChoice", "MainState", [](SetupRecord&, KxBehavior*) { return "ToOff"; }),
    },
    {
        {"SetupState", {0}, nullptr, nullptr, "SetupChoice"},
        {"SetupChoice", {}, nullptr, nullptr, "NoObjectsState", frame::External, "first"},
        {"SetupChoice", {}, nullptr, nullptr, "OffState", frame::External, "second"},
        {"HalfChoice", {}, nullptr, nullptr, "NoObjectsState", frame::External, "only"},
    }};
// Built directly by the test, without plug-in or actor, since only the node and branch structure
// is looked at.
class SetupProbeMachine : public frame::Machine<SetupRecord> {
public:
    SetupProbeMachine() : frame::Machine<SetupRecord>(kSetupLayout) {}
};

TEST(ProtocolSetup, BranchLookupByPlaceForTheTwoNames) {
    SetupProbeMachine machine;
    ASSERT_TRUE(machine.valid()) << machine.layoutError();
    auto* choice = static_cast<KxChoicePoint*>(machine.node("SetupChoice"));
    auto* half = static_cast<KxChoicePoint*>(machine.node("HalfChoice"));
    KxParent* noObjects = machine.node("NoObjectsState");
    KxParent* off = machine.node("OffState");
    struct Case {
        const char* name;
        KxParent* target;  // null: no branch
    };
    // The name asked picks a place, not a label: "ToNoObjects" the first branch and "ToOff" the
    // second. It has to match exactly, so other case, a trailing space or a missing letter gives
    // none, and the branches' own labels do not work either.
    const Case cases[] = {
        {"ToNoObjects", noObjects}, {"ToOff", off},   {"tooff", nullptr}, {"TOOFF", nullptr},
        {"ToOff ", nullptr},        {"ToNoObject", nullptr}, {"", nullptr}, {"first", nullptr},
        {"second", nullptr},
    };
    for (const Case& c : cases) {
        KxTransition* t = units::setupBranchTransition(choice, c.name);
        EXPECT_EQ(t ? t->getTarget() : nullptr, c.target) << "'" << c.name << "'";
    }
    EXPECT_EQ(units::setupBranchTransition(choice, nullptr), nullptr);
    EXPECT_EQ(units::setupBranchTransition(nullptr, "ToOff"), nullptr);
    EXPECT_EQ(units::setupBranchTransition(half, "ToOff"), nullptr);  // it has no second branch
    // One branch is enough for the first place, so this name still works on a choice where the
    // second is missing.
    EXPECT_EQ(units::setupBranchTransition(half, "ToNoObjects")->getTarget(), noObjects);
}

// ---------------------------------------------------------------- seats
TEST_F(Protocol, SeatFacingIsTheTurnedYAxis) {
    KxActor* w = actor("winch");
    w->Update();
    EXPECT_EQ(units::seatFacing(w), NiPoint3::UNIT_Y);
    // The angle is a quarter turn in radians. It lays the turned y axis along x, which the check
    // on f.x confirms; fabs there accepts either sense of the turn.
    w->SetRotate(NiMatrix3(5, 1.5707964f));
    // The world rotation is worked out by Update, so the new local rotation shows only after it.
    w->Update();
    const NiPoint3 f = units::seatFacing(w);
    const NiPoint3 expected = w->GetWorldRotate() * NiPoint3::UNIT_Y;
    EXPECT_NEAR((f - expected).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(f.x), 1.0f, 1e-5f);
    EXPECT_EQ(units::seatFacing(nullptr), NiPoint3::UNIT_Y);
}

// ---------------------------------------------------------------- ground picks
TEST_F(Protocol, DownPickReportsEveryEntryBelowNearestFirst) {
    // makeDownPick hands over a plain pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<NiPick> pick(units::makeDownPick());
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->pickType, NiPick::FIND_ALL);
    EXPECT_EQ(pick->sortType, NiPick::SORT);
    EXPECT_EQ(pick->intersectType, NiPick::TRIANGLE_INTERSECT);
    EXPECT_TRUE(pick->frontOnly);
    EXPECT_FALSE(pick->returnTexture);
    EXPECT_TRUE(pick->returnNormal);
    EXPECT_FALSE(pick->returnColor);
    EXPECT_EQ(pick->GetTarget(), nullptr);  // the caller sets it before each pick
    EXPECT_FALSE(pick->PickObjects(NiPoint3(50, 0, 100), NiPoint3(0, 0, -1)));

    // Straight down onto the unit "belt" (its body's top at 20) standing on the floor (top 0).
    pick->SetTarget(game_->Space());
    ASSERT_TRUE(pick->PickObjects(NiPoint3(50, 0, 100), NiPoint3(0, 0, -1)));
    const NiPick::Results& hits = pick->GetResults();
    ASSERT_EQ(hits.GetSize(), 2u);
    EXPECT_EQ(hits.GetAt(0)->object, actor("belt")->GetObjectByName("body"));
    // The ray starts at height 100: 100 - 20 = 80 to the body's top, and 100 - 0 = 100 to the
    // floor, so the body has to come first.
    EXPECT_NEAR(hits.GetAt(0)->distance, 80.0f, 1e-3f);
    EXPECT_STREQ(hits.GetAt(1)->object->GetName(), "floor");
    EXPECT_NEAR(hits.GetAt(1)->distance, 100.0f, 1e-3f);
    EXPECT_NEAR((hits.GetAt(1)->normal - NiPoint3::UNIT_Z).Length(), 0.0f, 1e-5f);
}

}  // namespace
