// The connection logics, seats, beams and surface animations, on real actors of a level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Harness.h"
#include "gadgetcore/KxBeamLogic.h"
#include "gadgetcore/KxBeltLogic.h"
#include "gadgetcore/KxCompoundLogic.h"
#include "gadgetcore/KxElectricCordLogic.h"
#include "gadgetcore/KxGlowEffect.h"
#include "gadgetcore/KxRopeLogic.h"
#include "gadgetcore/KxTextureAnim.h"
#include "host/Game.h"
#include "ni/NiProperty.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxModel.h"
#include "stagecore/KxSpace.h"
#include "statecore/Statecore.h"

namespace {

using testing_support::TestPluginDir;

// A level with the test environment; each test adds the units it needs.
class Gadget : public ::testing::Test {
protected:
    // The directory name joins the process id and the test name, so tests running in parallel
    // processes do not write over one another's level file.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("kxgadget-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        // The frame time of 1/30 s given here is the one the surface animation test counts with:
        // its sums for scroll and swell hold only for this value.
        game_ = std::make_unique<host::Game>(host::GameOptions{TestPluginDir(), KX_DATA_DIR, 1.0f / 30.0f, 0});
        const std::string path = (dir_ / "level.lvl").string();
        // The stream is a temporary that ends with this statement, so the file is flushed and
        // closed before LoadLevel reads it.
        std::ofstream(path) << "space Test\nactor TESTENV env1 -\nend\n";
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so the
        // bodies can take a loaded level for granted.
        ASSERT_TRUE(game_->LoadLevel(path, error)) << error;
    }
    // The forced-invalid marks and the beam script are static and would reach into the next test
    // of the process, so they are cleared here. The game goes before its directory is removed.
    void TearDown() override {
        KxConnLogic::ClearForcedInvalid();
        KxBeamLogic::ClearScript();
        game_.reset();
        std::filesystem::remove_all(dir_);
    }
    KxSpace* space() { return game_->Space(); }
    // A unit at (x, y, 0) with the given role attributes (written quietly).
    KxActor* unit(const char* name, float x, float y, std::initializer_list<std::pair<const char*, const char*>> roles,
                  const char* type = "TESTUNIT") {
        // The type decides which model and which code the actor has; the name is the instance
        // name. Seat lists are matched against the type, while the cut tests read the instance
        // name.
        KxActor* a = space()->AddActor(type, name);
        // EXPECT is used because gtest's ASSERT macros return without a value and do not compile
        // in a function that returns a pointer. The null return below takes over the stopping.
        EXPECT_TRUE(a) << KxSpace::LastError();
        if (!a) return nullptr;
        a->SetTranslate(NiPoint3(x, y, 0.0f));
        // Update carries the new translation into the world transforms of the nodes below, which
        // the geometry and beam tests read.
        a->Update();
        for (auto& [key, value] : roles) a->SetAttribute(key, value, false);
        return a;
    }
    // The preset text tells a missing attribute from an emptied one. The belt test needs this: a
    // role whose last entry was taken must read as "", not as absent.
    static std::string text(const KxActor* a, const char* key) {
        std::string v = "(missing)";
        a->GetAttribute(key, v);
        return v;
    }

    std::filesystem::path dir_;
    // Owns the level and, through it, the space. The raw actor pointers of the tests are not
    // owners, which is why a unit that must outlast its deletion is held in an NiPointer.
    std::unique_ptr<host::Game> game_;
};

// Any letter other than b and c gives a rope, so a mistyped kind in a table does not fail here but
// runs as a rope.
std::unique_ptr<KxConnLogic> makeLogic(char kind) {
    if (kind == 'b') return std::make_unique<KxBeltLogic>();
    if (kind == 'c') return std::make_unique<KxElectricCordLogic>();
    return std::make_unique<KxRopeLogic>();
}

// ---------------------------------------------------------------- attaching one end
struct RoleCase {
    const char* name;
    char kind;  // b belt, c cord, r rope
    // An initializer_list does not own its pairs. Their arrays live as long as the table that is
    // initialised with them, so the rows may be read by reference, but a row copied out of the
    // table must not outlive it.
    std::initializer_list<std::pair<const char*, const char*>> roles;
    const char* node;
    bool attached;
    // Bit 1 stands for a sink and bit 2 for a source, so an end that can be either has 3. A
    // refused end leaves 0.
    unsigned char flags;
    // Null when the end is accepted; EXPECT_STREQ takes two null pointers as equal, so accepted
    // and refused rows share one check.
    const char* tag;  // the refusal's status tag
};

// Each row gets a new unit and a new logic, so no row depends on the one before. The flags come
// from which role attributes list the asked node: BeltNode listed under both BeltSource and
// BeltSink gives 2 | 1 = 3, the same as one BeltSinkSource entry.
TEST_F(Gadget, AttachTakesTheRoleFlagsFromTheUnitsRoleAttributes) {
    // Two refusals are easily confused. TAG_NO_POINT means that no fitting role lists the node, as
    // with BeltNode1 when only BeltNode is listed. TAG_NO_NODE means that the model has no such
    // node even though a role lists it, as with Nose, and it also answers an empty name.
    const RoleCase cases[] = {
        {"belt source", 'b', {{"BeltSource", "BeltNode"}}, "BeltNode", true, 2, nullptr},
        {"belt sink", 'b', {{"BeltSink", "BeltNode"}}, "BeltNode", true, 1, nullptr},
        {"belt either", 'b', {{"BeltSinkSource", "BeltNode1,BeltNode2"}}, "BeltNode2", true, 3, nullptr},
        {"listed as source and sink", 'b', {{"BeltSource", "BeltNode"}, {"BeltSink", "BeltNode"}}, "BeltNode", true, 3,
         nullptr},
        {"cord source", 'c', {{"ElectricSource", "Outlet"}}, "Outlet", true, 2, nullptr},
        {"cord sink", 'c', {{"ElectricSink", "Outlet"}}, "Outlet", true, 1, nullptr},
        {"rope source", 'r', {{"RopeSource", "RopeConn1"}}, "RopeConn1", true, 2, nullptr},
        {"rope sink", 'r', {{"RopeSink", "RopeConn1"}}, "RopeConn1", true, 1, nullptr},
        {"rope end", 'r', {{"RopeEnd", "RopeConn1,RopeConn2"}}, "RopeConn2", true, 3, nullptr},
        {"another kind's role", 'b', {{"ElectricSource", "Outlet"}}, "Outlet", false, 0, KxConnLogic::TAG_NO_POINT},
        {"a node no role lists", 'b', {{"BeltSource", "BeltNode"}}, "BeltNode1", false, 0, KxConnLogic::TAG_NO_POINT},
        {"a listed node the model lacks", 'b', {{"BeltSource", "Nose"}}, "Nose", false, 0, KxConnLogic::TAG_NO_NODE},
        {"a rope cannot start at a through point", 'r', {{KxRopeLogic::THROUGH_NAME, "RopeConn1"}}, "RopeConn1", false,
         0, KxConnLogic::TAG_ROLES},
        {"an entry differing in case", 'b', {{"BeltSource", "beltnode"}}, "BeltNode", false, 0,
         KxConnLogic::TAG_NO_POINT},
        {"no node name", 'b', {{"BeltSource", "BeltNode"}}, "", false, 0, KxConnLogic::TAG_NO_NODE},
    };
    int n = 0;
    for (const RoleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Units of earlier rows stay in the space until the test ends, so a counter gives each one
        // its own name: u0, u1 and so on.
        KxActor* u = unit(("u" + std::to_string(n++)).c_str(), 0, 0, c.roles);
        auto logic = makeLogic(c.kind);
        EXPECT_EQ(logic->Attach(u, c.node, space()), c.attached);
        EXPECT_EQ(logic->GetNumActors(), c.attached ? 1 : 0);
        // Asked also after a refusal, when the logic has no end 0: the flags of an absent end must
        // read as 0.
        EXPECT_EQ(logic->GetRoleFlags(0), c.flags);
        EXPECT_STREQ(logic->GetStatusTag(), c.tag);
        // Without an end 0 there is no node to take a name from, so refused rows stop at the
        // checks above.
        if (c.attached) {
            EXPECT_STREQ(logic->GetConnNode(0)->GetName(), c.node);
        }
    }
}

// The refusals are tried while the second end is still open, so none of them can be due to a full
// belt. Only afterwards is the belt completed and the full case tested.
TEST_F(Gadget, RefusedEndsLeaveTheLogicAsItWas) {
    KxActor* bike = unit("bike", 0, 0, {{"BeltSource", "BeltNode"}});
    KxActor* seat = unit("seat", 40, 0, {{"BeltSink", "BeltNode"}});
    KxActor* other = unit("other", 80, 0, {{"BeltSink", "BeltNode"}});
    // A pure source like the bike. Two of them would leave the belt without a sink, so the pair is
    // refused although the unit's role and node are both fine.
    KxActor* source = unit("source", 0, 40, {{"BeltSource", "BeltNode"}});
    NiPointer<KxActor> gone = unit("gone", 0, 80, {{"BeltSink", "BeltNode"}});  // outlives its space
    space()->DelActor(gone);
    // Drain delivers the queued events, so the deletion has run its course before the unit is
    // offered to a belt.
    KxEventManager::Drain();

    KxBeltLogic belt;
    ASSERT_TRUE(belt.Attach(bike, "BeltNode", space()));
    struct Case {
        const char* name;
        KxActor* actor;
        KxSpace* space;
        const char* tag;
    };
    // A second space that holds no units. The seat refused with it is the same seat that is
    // accepted further down with its own space, so the space alone makes the difference.
    KxSpace elsewhere;
    const Case refused[] = {
        {"no actor", nullptr, space(), KxConnLogic::TAG_NO_UNIT},
        {"an actor in no space", gone, space(), KxConnLogic::TAG_NO_UNIT},
        {"an actor of another space", seat, &elsewhere, KxConnLogic::TAG_NO_UNIT},
        {"the same unit again", bike, space(), KxConnLogic::TAG_SAME_UNIT},
        {"two pure sources", source, space(), KxConnLogic::TAG_ROLES},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(belt.Attach(c.actor, "BeltNode", c.space));
        EXPECT_STREQ(belt.GetStatusTag(), c.tag);
        // Count and first end are read after each refusal: a failed Attach must neither take the
        // open place nor disturb the end that is already there.
        EXPECT_EQ(belt.GetNumActors(), 1);
        EXPECT_EQ(belt.GetActor(0), bike);
    }
    ASSERT_TRUE(belt.Attach(seat, "BeltNode", space()));
    // This unit is a proper sink within reach, so the belt being full is the only ground left for
    // refusing it.
    EXPECT_FALSE(belt.Attach(other, "BeltNode", space()));
    EXPECT_STREQ(belt.GetStatusTag(), KxConnLogic::TAG_FULL);
    EXPECT_EQ(belt.GetNumActors(), 2);
}

// ---------------------------------------------------------------- the ends over a belt's life
TEST_F(Gadget, CompleteValidityAndLookupsFollowTheEnds) {
    // The steps run in order on one belt, each starting from the state the last one left. Complete
    // only says that both ends are set; ActorsValid also asks that the units are still in the
    // space. They part when the seat leaves: Complete stays true, ActorsValid turns false.
    KxActor* bike = unit("bike", 0, 0, {{"BeltSource", "BeltNode"}});
    KxActor* seat = unit("seat", 40, 0, {{"BeltSink", "BeltNode"}});
    KxBeltLogic belt;
    struct Step {
        const char* name;
        // A plain function pointer, to which only lambdas without captures convert. That is why
        // the belt, both units and the space are handed in as arguments.
        void (*act)(KxBeltLogic&, KxActor*, KxActor*, KxSpace*);
        bool complete, actorsValid, bikeAttached, seatAttached;
        int actors;
    };
    const Step steps[] = {
        {"empty", [](KxBeltLogic&, KxActor*, KxActor*, KxSpace*) {}, false, false, false, false, 0},
        {"first end", [](KxBeltLogic& l, KxActor* b, KxActor*, KxSpace* s) { l.Attach(b, "BeltNode", s); }, false,
         false, true, false, 1},
        {"second end", [](KxBeltLogic& l, KxActor*, KxActor* t, KxSpace* s) { l.Attach(t, "BeltNode", s); }, true,
         true, true, true, 2},
        {"a unit leaves the space",
         [](KxBeltLogic&, KxActor*, KxActor* t, KxSpace* s) {
             s->DelActor(t);
             KxEventManager::Drain();
         },
         true, false, true, true, 2},
        {"cleared", [](KxBeltLogic& l, KxActor*, KxActor*, KxSpace*) { l.Clear(); }, false, false, false, false, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act(belt, bike, seat, space());
        EXPECT_EQ(belt.Complete(), s.complete);
        EXPECT_EQ(belt.ActorsValid(), s.actorsValid);
        EXPECT_EQ(belt.IsAttached(bike), s.bikeAttached);
        EXPECT_EQ(belt.IsAttached(seat), s.seatAttached);
        // Null must not count as attached even while an end is empty and may itself be held as
        // null.
        EXPECT_FALSE(belt.IsAttached(nullptr));
        EXPECT_EQ(belt.GetNumActors(), s.actors);
        EXPECT_EQ(belt.GetActor(0), s.actors > 0 ? bike : nullptr);
        EXPECT_EQ(belt.GetActor(1), s.actors > 1 ? seat : nullptr);
        // Indexes on both sides of the valid range, 0 and 1, give null and no fault, so callers
        // may ask without checking the count first.
        EXPECT_EQ(belt.GetActor(-1), nullptr);
        EXPECT_EQ(belt.GetActor(2), nullptr);
        EXPECT_EQ(belt.GetConnNode(0), s.actors > 0 ? bike->GetObjectByName("BeltNode") : nullptr);
        // The seat is looked into only while the belt counts two ends. After Clear its pointer is
        // merely compared, in IsAttached.
        EXPECT_EQ(belt.GetConnNode(1), s.actors > 1 ? seat->GetObjectByName("BeltNode") : nullptr);
        EXPECT_EQ(belt.GetConnNode(2), nullptr);
    }
}

TEST_F(Gadget, ConnectionValidFollowsTheSpanAndItsTestHook) {
    // Both Outlets are shifted from their units by the same amount, so that shift cancels out and
    // the length of the cord equals the device's x.
    KxActor* pogo = unit("pogo", 0, 0, {{"ElectricSource", "Outlet"}});
    KxActor* device = unit("device", 60, 0, {{"ElectricSink", "Outlet"}});
    KxActor* cordActor = space()->AddActor("TESTCONN", "cord");
    KxActor* otherCord = space()->AddActor("TESTCONN", "cord2");
    KxElectricCordLogic cord;
    // With no ends there is no span to measure, and the answer is false rather than an error.
    EXPECT_FALSE(cord.ConnectionValid(cordActor));  // no ends yet
    ASSERT_TRUE(cord.Attach(pogo, "Outlet", space()));
    ASSERT_TRUE(cord.Attach(device, "Outlet", space()));
    struct Case {
        const char* name;
        float deviceX;                  // moves the powered unit; both Outlets sit at y -10
        const KxActor* forced;          // forced invalid by the hook; "all" below
        bool forceAll;
        bool valid;
    };
    // The longest span itself still counts as valid and one unit more does not, so the upper limit
    // is inclusive. There is a lower limit too: at 0.5 the ends count as lying on one point and
    // the cord is invalid.
    const Case cases[] = {
        {"60 apart", 60, nullptr, false, true},
        {"at the longest span", KxElectricCordLogic::MAX_SPAN, nullptr, false, true},
        {"beyond it", KxElectricCordLogic::MAX_SPAN + 1.0f, nullptr, false, false},
        {"on one point", 0.5f, nullptr, false, false},
        {"forced false for this cord", 60, cordActor, false, false},
        {"forced false for another cord", 60, otherCord, false, true},
        {"forced false for every cord", 60, nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The marks add up across calls, so each row starts without those of the row before;
        // otherwise the row for another cord would still find this cord forced invalid.
        KxConnLogic::ClearForcedInvalid();
        if (c.forced) KxConnLogic::ForceConnectionInvalid(c.forced, true);
        // A null actor stands for every connection, in contrast to a mark set for one connection
        // actor.
        if (c.forceAll) KxConnLogic::ForceConnectionInvalid(nullptr, true);
        device->SetTranslate(NiPoint3(c.deviceX, 0, 0));  // read without an Update: the logic is current
        // True in each row, even where the connection is invalid: span and hook touch only
        // ConnectionValid, while ActorsValid looks at the units alone.
        EXPECT_TRUE(cord.ActorsValid());
        EXPECT_EQ(cord.ConnectionValid(cordActor), c.valid);
    }
    KxConnLogic::ClearForcedInvalid();
    KxConnLogic::ForceConnectionInvalid(cordActor, true);
    // Passing false takes back the mark of this one cord, without ClearForcedInvalid. The cord is
    // then judged by its span again, and 60 is within it.
    KxConnLogic::ForceConnectionInvalid(cordActor, false);
    device->SetTranslate(NiPoint3(60, 0, 0));
    EXPECT_TRUE(cord.ConnectionValid(cordActor));
}

// ---------------------------------------------------------------- rope course
TEST_F(Gadget, RopeCountsItsThroughPointsAmongItsActorsInCourseOrder) {
    // The belt role is there to be ignored: the rope reads only rope roles, so this end's flags
    // stay at ROLE_SOURCE with no sink bit added.
    KxActor* winch = unit("winch", 0, 0, {{"RopeSource", "RopeConn1"}, {"BeltSink", "BeltNode"}});
    KxActor* hook1 = unit("hook1", 50, 0, {{KxRopeLogic::THROUGH_NAME, "RopeConn1"}});
    KxActor* hook2 = unit("hook2", 100, 0, {{KxRopeLogic::THROUGH_NAME, "RopeConn1"}});
    KxActor* teeter = unit("teeter", 150, 0, {{"RopeEnd", "RopeConn1,RopeConn2"}});
    KxActor* late = unit("late", 200, 0, {{"RopeEnd", "RopeConn1"}});
    KxRopeLogic rope;
    struct Step {
        KxActor* unit;
        const char* node;
        bool complete;
        int throughPoints;
    };
    // A through point lengthens the course but does not close it. The rope is complete only when a
    // unit with an end role follows, so the count of through points goes 0, 1, 2 and stays at 2
    // when the teeter closes the rope.
    const Step steps[] = {{winch, "RopeConn1", false, 0},
                          {hook1, "RopeConn1", false, 1},
                          {hook2, "RopeConn1", false, 2},
                          {teeter, "RopeConn2", true, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.unit->GetInstanceName());
        ASSERT_TRUE(rope.Attach(s.unit, s.node, space()));
        EXPECT_EQ(rope.Complete(), s.complete);
        EXPECT_EQ(rope.GetNumThroughPoints(), s.throughPoints);
    }
    // Every unit of the rope is one of its actors, in course order.
    const KxActor* course[] = {winch, hook1, hook2, teeter};
    // Fatal, because the loop and the checks below index up to actor 3.
    ASSERT_EQ(rope.GetNumActors(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rope.GetActor(i), course[i]) << i;
        EXPECT_TRUE(rope.IsAttached(course[i])) << i;
    }
    EXPECT_EQ(rope.GetRoleFlags(0), KxConnLogic::ROLE_SOURCE);
    // RopeEnd lets a unit be either end, so the closing end carries both bits, 2 | 1 = 3.
    EXPECT_EQ(rope.GetRoleFlags(3), KxConnLogic::ROLE_SOURCE | KxConnLogic::ROLE_SINK);
    EXPECT_TRUE(rope.IsThroughPoint(1));
    EXPECT_FALSE(rope.IsThroughPoint(3));
    // Both ends are left out of this list, so its indexes lag one behind those of GetActor:
    // through[0] is actor 1 and through[1] is actor 2.
    const auto through = rope.GetThroughPoints();
    ASSERT_EQ(through.size(), 2u);
    EXPECT_EQ(through[0].actor, hook1);
    EXPECT_EQ(through[1].actor, hook2);
    EXPECT_EQ(through[1].node, hook2->GetObjectByName("RopeConn1"));
    EXPECT_STREQ(rope.GetConnNode(3)->GetName(), "RopeConn2");
    EXPECT_TRUE(rope.ActorsValid());
    // Complete: nothing more is taken.
    EXPECT_FALSE(rope.Attach(late, "RopeConn1", space()));
    // The late unit has a fitting role and a listed node, so only the completed course speaks
    // against it.
    EXPECT_STREQ(rope.GetStatusTag(), KxConnLogic::TAG_FULL);
    EXPECT_FALSE(rope.IsAttached(late));
}

// ---------------------------------------------------------------- role entries
TEST_F(Gadget, BeltTakesTheRoleEntryOutAndRestoreGivesItBack) {
    // A belt takes the node it occupies out of the unit's role attribute, and this is what keeps a
    // second belt off the node. The entry comes back through RestoreActorAttribute, through Clear
    // or when the logic is destroyed, and the steps below go through all three.
    KxActor* bike = unit("bike", 0, 0, {{"BeltSource", "BeltNode"}});
    KxActor* changer = unit("changer", 40, 0, {{"BeltSinkSource", "BeltNode1,BeltNode2"}});
    KxActor* seat = unit("seat", 80, 0, {{"BeltSink", "BeltNode"}});
    {
        // The inner scope ends the belt's life before the test does, so that giving back on
        // destruction can be checked after it.
        KxBeltLogic belt;
        ASSERT_TRUE(belt.Attach(changer, "BeltNode1", space()));
        EXPECT_EQ(text(changer, "BeltSinkSource"), "BeltNode2");
        // The changer is already end 0 and its role covers both sink and source, so a pure source
        // can join as end 1.
        ASSERT_TRUE(belt.Attach(bike, "BeltNode", space()));
        EXPECT_EQ(text(bike, "BeltSource"), "");
        // A taken node carries no second belt.
        KxBeltLogic second;
        EXPECT_FALSE(second.Attach(bike, "BeltNode", space()));
        EXPECT_STREQ(second.GetStatusTag(), KxConnLogic::TAG_NO_POINT);

        // The entry must return to its old position. Appending it would give "BeltNode2,BeltNode1"
        // and change the order the unit wrote.
        belt.RestoreActorAttribute(0);
        EXPECT_EQ(text(changer, "BeltSinkSource"), "BeltNode1,BeltNode2");  // back in its place
        belt.RestoreActorAttribute(0);                                      // once only
        belt.RestoreActorAttribute(7);                                      // out of range: nothing
        EXPECT_EQ(text(changer, "BeltSinkSource"), "BeltNode1,BeltNode2");
        // The unit wrote its role again meanwhile: giving back lists the node once.
        bike->SetAttribute("BeltSource", "BeltNode", false);
        // Clear gives back end 1's entry. End 0's was handed back above and must not be added a
        // second time.
        belt.Clear();
        EXPECT_EQ(text(bike, "BeltSource"), "BeltNode");

        // A cleared belt can be used again. This time the other node is taken, so BeltNode1 is
        // what stays in the list.
        ASSERT_TRUE(belt.Attach(changer, "BeltNode2", space()));
        ASSERT_TRUE(belt.Attach(seat, "BeltNode", space()));
        EXPECT_EQ(text(changer, "BeltSinkSource"), "BeltNode1");
        EXPECT_EQ(text(seat, "BeltSink"), "");
    }  // a logic that goes gives back what it still holds
    EXPECT_EQ(text(changer, "BeltSinkSource"), "BeltNode1,BeltNode2");
    EXPECT_EQ(text(seat, "BeltSink"), "BeltNode");

    // Cords and ropes take nothing: the connection tool gives back only a belt's entries.
    KxActor* pogo = unit("pogo", 0, 40, {{"ElectricSource", "Outlet"}});
    KxElectricCordLogic cord;
    ASSERT_TRUE(cord.Attach(pogo, "Outlet", space()));
    // The role still lists the node after attaching, so for a cord, unlike a belt, the attribute
    // does not show whether the outlet is in use.
    EXPECT_EQ(text(pogo, "ElectricSource"), "Outlet");
    KxActor* winch = unit("winch", 40, 40, {{"RopeSource", "RopeConn1"}});
    KxRopeLogic rope;
    ASSERT_TRUE(rope.Attach(winch, "RopeConn1", space()));
    EXPECT_EQ(text(winch, "RopeSource"), "RopeConn1");
}

// ---------------------------------------------------------------- the connection tool's form
TEST_F(Gadget, ToolAttachChoosesTheNearestFreeNodeAndReplacesTheOpenEnd) {
    // The form of Attach that takes a point serves hovering: it picks a node by its distance to
    // the point and, once the first end is set, exchanges the open end on each call. The form that
    // takes a node name refuses a complete belt with TAG_FULL instead.
    KxActor* changer = unit("changer", 0, 0, {{"BeltSinkSource", "BeltNode1,BeltNode2"}});
    KxActor* seat1 = unit("seat1", 60, 0, {{"BeltSink", "BeltNode"}});
    KxActor* seat2 = unit("seat2", 0, 60, {{"BeltSink", "BeltNode"}});
    KxActor* plain = unit("plain", 60, 60, {});
    KxActor* far = unit("far", 1000, 0, {{"BeltSink", "BeltNode"}});
    KxBeltLogic belt;
    // BeltNode2 sits at (-10, 0, 10): a click left of the changer takes it.
    ASSERT_TRUE(belt.Attach(changer, NiPoint3(-30, 0, 10), space()));
    // The click at (-30, 0, 10) is 20 away from BeltNode2, and that node leaves the role list just
    // as when it is named outright.
    EXPECT_STREQ(belt.GetConnNode(0)->GetName(), "BeltNode2");
    EXPECT_EQ(text(changer, "BeltSinkSource"), "BeltNode1");

    struct Hover {
        const char* name;
        KxActor* actor;
        bool accepted;
        const char* tag;
        // Null after a refusal: a hover that fails empties the open end and does not keep the unit
        // of the hover before.
        KxActor* end1;  // what the open end holds afterwards
    };
    // The order matters. Refusals follow an accepted sink, so they show that the open end is let
    // go, and the last row shows that the belt still takes a unit after four refusals in a row.
    const Hover hovers[] = {
        {"a sink", seat1, true, nullptr, seat1},
        {"another sink replaces it", seat2, true, nullptr, seat2},
        {"the first unit itself", changer, false, KxConnLogic::TAG_SAME_UNIT, nullptr},
        {"a unit without a point", plain, false, KxConnLogic::TAG_NO_POINT, nullptr},
        {"nothing", nullptr, false, KxConnLogic::TAG_NO_UNIT, nullptr},
        {"too far", far, false, KxConnLogic::TAG_TOO_LONG, nullptr},
        {"back over a sink", seat1, true, nullptr, seat1},
    };
    for (const Hover& h : hovers) {
        SCOPED_TRACE(h.name);
        // The point is the same for each hover, so what changes the outcome is the unit. The far
        // unit is refused for where it stands, not for where the click was.
        EXPECT_EQ(belt.Attach(h.actor, NiPoint3(60, 60, 10), space()), h.accepted);
        EXPECT_STREQ(belt.GetStatusTag(), h.tag);
        EXPECT_EQ(belt.GetActor(0), changer);
        EXPECT_EQ(belt.GetActor(1), h.end1);
        EXPECT_EQ(belt.Complete(), h.end1 != nullptr);
    }
    // Only the open end's unit has its entry out.
    EXPECT_EQ(text(seat1, "BeltSink"), "");
    // The seat was the open end for one hover. Its entry had to come back when the next hover
    // replaced it, or the node would stay blocked by a belt that is not there.
    EXPECT_EQ(text(seat2, "BeltSink"), "BeltNode");
    EXPECT_EQ(text(far, "BeltSink"), "BeltNode");
    // Completion: the tool gives both entries back before the belt actor takes them.
    belt.RestoreActorAttribute(0);
    // With both entries listed again, another belt logic can attach to the same nodes; as long as
    // this one held them out it would be refused with TAG_NO_POINT.
    belt.RestoreActorAttribute(1);
    EXPECT_EQ(text(changer, "BeltSinkSource"), "BeltNode1,BeltNode2");
    EXPECT_EQ(text(seat1, "BeltSink"), "BeltNode");
}

TEST_F(Gadget, ToolBuildsARopeUnitByUnitWithPushActor) {
    // Hovering and clicking build the rope together: Attach puts a unit in the open place and
    // PushActor fixes it there, so that the next Attach opens a new place and does not exchange
    // the unit.
    KxActor* winch = unit("winch", 0, 0, {{"RopeSource", "RopeConn1"}});
    KxActor* hook = unit("hook", 50, 0, {{KxRopeLogic::THROUGH_NAME, "RopeConn1"}});
    KxActor* barrel = unit("barrel", 100, 0, {{"RopeSink", "RopeConn1"}});
    KxActor* teeter = unit("teeter", 100, 50, {{"RopeEnd", "RopeConn1,RopeConn2"}});
    KxRopeLogic rope;
    ASSERT_TRUE(rope.Attach(winch, NiPoint3(0, 0, 20), space()));
    ASSERT_TRUE(rope.Attach(hook, NiPoint3(50, 0, 20), space()));  // the hover
    // A rope with a hovered through point counts as valid while it is still incomplete. A caller
    // that wants a finished rope therefore has to ask Complete as well.
    EXPECT_TRUE(rope.ActorsValid());
    EXPECT_FALSE(rope.Complete());
    // Without this call the barrel would replace the hook, and the rope would run straight from
    // the winch with two units.
    rope.PushActor();  // the click keeps it
    ASSERT_TRUE(rope.Attach(barrel, NiPoint3(100, 0, 20), space()));
    EXPECT_TRUE(rope.Complete());
    // The point at y 40 lies on the side of RopeConn2. The rope is complete already, yet the hover
    // may still exchange its last unit.
    ASSERT_TRUE(rope.Attach(teeter, NiPoint3(100, 40, 20), space()));  // the hover moved on
    EXPECT_STREQ(rope.GetConnNode(2)->GetName(), "RopeConn2");  // the teeter's nearer node
    EXPECT_FALSE(rope.IsAttached(barrel));
    ASSERT_TRUE(rope.Complete());
    // Winch, hook and teeter. The barrel left no trace, and the fixed hook was not touched by the
    // two hovers after it.
    ASSERT_EQ(rope.GetNumActors(), 3);
    const auto through = rope.GetThroughPoints();
    ASSERT_EQ(through.size(), 1u);
    EXPECT_EQ(through[0].actor, hook);
}

// ---------------------------------------------------------------- geometry
TEST_F(Gadget, GeometryIsOneCountedChildOfTheConnection) {
    KxActor* bike = unit("bike", 0, 0, {{"BeltSource", "BeltNode"}});
    KxActor* seat = unit("seat", 40, 0, {{"BeltSink", "BeltNode"}});
    KxActor* beltActor = space()->AddActor("TESTCONN", "belt");
    KxBeltLogic belt;
    // The logic counts calls, the geometry counts what was done to it. This call has no actor and
    // so reaches only the first count, which makes the logic's numbers one higher below: 4 builds
    // against 3, and 3 rebuilds against 2.
    belt.BuildGeom(nullptr, true);  // nothing to lay on: counted only
    ASSERT_TRUE(belt.Attach(bike, "BeltNode", space()));
    ASSERT_TRUE(belt.Attach(seat, "BeltNode", space()));
    belt.BuildGeom(beltActor, true);
    belt.BuildGeom(beltActor, true);
    belt.BuildGeom(beltActor, false);
    // Three builds on the same actor leave a single child: later calls reuse the geometry and do
    // not add another one beside it.
    ASSERT_EQ(beltActor->GetArrayCount(), 1u);
    KxConnGeom* geom = KxConnGeom::Of(beltActor);
    ASSERT_TRUE(geom);
    EXPECT_EQ(geom, belt.GetGeom());
    EXPECT_EQ(geom->builds, 3);
    EXPECT_EQ(geom->rebuilds, 2);
    EXPECT_EQ(belt.GetGeomCalls().build, 4);
    EXPECT_EQ(belt.GetGeomCalls().rebuild, 3);
    ASSERT_EQ(geom->course.size(), 2u);
    // The course is made of the world positions of the two nodes. BeltNode sits at (0, 10, 10)
    // from its unit, so the seat at x 40 gives (40, 10, 10).
    EXPECT_NEAR((geom->course[0] - NiPoint3(0, 10, 10)).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((geom->course[1] - NiPoint3(40, 10, 10)).Length(), 0.0f, 1e-4f);

    belt.MoveNodes(0);
    belt.MoveNodes(0);
    // Two moves one way and one the other leave a net of one step, and a step is 1/32 of the
    // phase.
    belt.MoveNodes(1);
    EXPECT_EQ(geom->moves, 3);
    EXPECT_EQ(geom->lastDirection, 1);
    EXPECT_NEAR(geom->phase, 1.0f / 32.0f, 1e-6f);

    belt.ClearGeom(beltActor);
    EXPECT_EQ(KxConnGeom::Of(beltActor), nullptr);
    // The logic forgets the geometry as well and does not keep pointing at a child that has been
    // taken off. The call counts stay.
    EXPECT_EQ(belt.GetGeom(), nullptr);
    EXPECT_EQ(belt.GetGeomCalls().clear, 1);
    EXPECT_EQ(belt.GetGeomCalls().moveNodes, 3);

    // The rope's looks, and geometry put back after its actor shed its children.
    KxActor* ropeActor = space()->AddActor("TESTCONN", "rope");
    KxRopeLogic rope;
    // The look belongs to the logic and can be read before any geometry exists; a swap then
    // changes both the logic and what is drawn.
    EXPECT_EQ(rope.GetLook(), "plain");
    rope.BuildGeom(ropeActor, true);
    rope.SwapTexturesSlack(ropeActor);
    EXPECT_EQ(rope.GetLook(), "slack");
    EXPECT_EQ(KxConnGeom::Of(ropeActor)->look, "slack");
    // Holds a reference, since the actor's may be the only other one and DetachChild gives that
    // up.
    NiPointer<KxConnGeom> kept = KxConnGeom::Of(ropeActor);
    ropeActor->DetachChild(kept);
    rope.SwapTexturesTaut(ropeActor);
    rope.OrientPulleys();
    // The same geometry object must come back, not a new one. It shows the taut look and the
    // pulley turn that were asked for while it was off its actor.
    rope.BuildGeom(ropeActor, false);
    EXPECT_EQ(KxConnGeom::Of(ropeActor), kept.get());
    EXPECT_EQ(kept->look, "taut");
    EXPECT_EQ(kept->pulleyTurns, 1);
    EXPECT_EQ(rope.GetGeomCalls().slack, 1);
    EXPECT_EQ(rope.GetGeomCalls().taut, 1);
}

// ---------------------------------------------------------------- seats
TEST_F(Gadget, CanAttachAgainstSeatLists) {
    // The lists name type codes, so what has to match is TESTCREW and not the instance name
    // "crew".
    KxActor* crew = unit("crew", 0, 0, {}, "TESTCREW");
    KxActor* seat = unit("seat", 40, 0, {});
    std::string many;
    // The text ends with a comma. Adding a code therefore makes a separate entry, and used as it
    // is the list ends with an empty one.
    for (int i = 0; i < 400; ++i) many += "W" + std::to_string(7000 + i) + ",";
    struct Case {
        const char* name;
        std::string list;  // "(none)": the seat has no list
        bool attaches;
    };
    // An entry must match as a whole and in the same case: TESTCREW2 and TESTCRE are both refused,
    // although one contains the code and the other begins it. An empty list means an occupied seat
    // and refuses like a missing one.
    const Case cases[] = {
        {"listed alone", "TESTCREW", true},
        {"listed among others", "R4411,TESTCREW,W7124", true},
        {"empty entries around it", ",,TESTCREW,", true},
        {"a rider aboard", "", false},
        {"no list", "(none)", false},
        {"other case", "testcrew", false},
        {"a longer code", "TESTCREW2", false},
        {"a shorter code", "TESTCRE", false},
        {"hundreds of entries, the last one it", many + "TESTCREW", true},
        {"hundreds of entries, none it", many, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken off first, so that the row without a list does not inherit the list of the row
        // before.
        seat->RemoveAttribute(KxCompoundLogic::COMPOUND_NAME);
        if (c.list != "(none)") seat->SetAttribute(KxCompoundLogic::COMPOUND_NAME, c.list.c_str(), false);
        EXPECT_EQ(KxCompoundLogic::CanAttach(crew, seat), c.attaches);
    }
    // Both types are listed, so the null units and the seat offered to itself cannot be refused
    // for want of an entry.
    seat->SetAttribute(KxCompoundLogic::COMPOUND_NAME, "TESTCREW,TESTUNIT", false);
    EXPECT_FALSE(KxCompoundLogic::CanAttach(nullptr, seat));
    EXPECT_FALSE(KxCompoundLogic::CanAttach(crew, nullptr));
    EXPECT_FALSE(KxCompoundLogic::CanAttach(seat, seat));
    // A unit never sits on what it carries.
    seat->AttachActor(crew, nullptr, true);
    // The crew lists the seat's own type, which would be enough if the crew were not already
    // attached to that seat. Accepting it would close a loop in the tree of actors.
    crew->SetAttribute(KxCompoundLogic::COMPOUND_NAME, "TESTUNIT", false);
    EXPECT_FALSE(KxCompoundLogic::CanAttach(seat, crew));
}

// Constants alone are compared, so this test needs no level and does without the fixture.
TEST(GadgetKeys, RoleConstantsEqualTheirLiteralKeysAndTheOthersAreDistinct) {
    EXPECT_STREQ(KxBeltLogic::SOURCE_NAME, "BeltSource");
    EXPECT_STREQ(KxBeltLogic::SINK_NAME, "BeltSink");
    EXPECT_STREQ(KxRopeLogic::SOURCE_NAME, "RopeSource");
    EXPECT_STREQ(KxRopeLogic::SINK_NAME, "RopeSink");
    EXPECT_STREQ(KxRopeLogic::END_NAME, "RopeEnd");
    const char* keys[] = {"BeltSource",     "BeltSink", "BeltSinkSource", "ElectricSource", "ElectricSink",
                          "RopeSource",     "RopeSink", "RopeEnd",        "Actor1",         "Actor2",
                          "Act",            "Actor0",   "Conn0",          "Conn1",          "DriveActor",
                          "BeltSpeed",      "On",       "Orientation",    "Locked"};
    // If the through-point key or the seat-list key equalled one of these, one attribute would
    // carry two meanings and writing one would overwrite the other.
    for (const char* k : keys) {
        EXPECT_STRNE(KxRopeLogic::THROUGH_NAME, k);
        EXPECT_STRNE(KxCompoundLogic::COMPOUND_NAME, k);
    }
    EXPECT_STRNE(KxRopeLogic::THROUGH_NAME, KxCompoundLogic::COMPOUND_NAME);
}

// ---------------------------------------------------------------- bad input
TEST_F(Gadget, LongListsAreTakenUpToTheLimitNeverACrash) {
    // A role listing hundreds of entries still offers its node at the end.
    std::string entries;
    // The entries are n0 to n499, so BeltNode comes as the 501st and is found only if the whole
    // list is read.
    for (int i = 0; i < 500; ++i) entries += "n" + std::to_string(i) + ",";
    // The joined string is a temporary whose c_str() stays valid until the end of the full
    // expression. By then unit() has written the attribute, so the pointer is not used after its
    // string is gone.
    KxActor* bike = unit("bike", 0, 0, {{"BeltSource", (entries + "BeltNode").c_str()}});
    KxBeltLogic belt;
    EXPECT_TRUE(belt.Attach(bike, "BeltNode", space()));
    EXPECT_TRUE(belt.Attach(unit("seat", 30, 0, {{"BeltSink", (entries + "BeltNode").c_str()}}), NiPoint3(30, 10, 10),
                            space()));
    std::string left;
    bike->GetAttribute("BeltSource", left);
    // Taking out the last entry also takes the comma before it, so what remains is the list
    // without its trailing comma.
    EXPECT_EQ(left, entries.substr(0, entries.size() - 1));

    // A rope over hundreds of through points stops at its limit; the rest is refused.
    KxRopeLogic rope;
    ASSERT_TRUE(rope.Attach(unit("winch", 0, 100, {{"RopeSource", "RopeConn1"}}), "RopeConn1", space()));
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        // x runs from 0 to 380 in steps of 20 and then starts again, which keeps the hooks near
        // one another however many there are.
        KxActor* hook =
            unit(("hook" + std::to_string(i)).c_str(), float(i % 20) * 20, 200, {{KxRopeLogic::THROUGH_NAME, "RopeConn1"}});
        if (!rope.Attach(hook, "RopeConn1", space())) ++refused;
    }
    EXPECT_EQ(rope.GetNumActors(), KxRopeLogic::MAX_UNITS);
    // The winch takes one of the MAX_UNITS places, so MAX_UNITS - 1 hooks fit and the rest of the
    // 300 are refused.
    EXPECT_EQ(refused, 300 - (KxRopeLogic::MAX_UNITS - 1));
    // Full without being complete: the places are all taken by the start and its through points,
    // and no end has closed the course.
    EXPECT_FALSE(rope.Complete());
    EXPECT_STREQ(rope.GetStatusTag(), KxConnLogic::TAG_FULL);
}

// ---------------------------------------------------------------- beams
TEST_F(Gadget, FireLaserBeamFollowsItsScriptHook) {
    KxActor* laser = unit("laser", 0, 0, {});
    KxActor* other = unit("other", 0, 300, {});
    KxActor* target = unit("target", 500, 0, {}, "TESTTARGET");
    // The scripted hit names this node, and the beam must hand back the same pointer, not merely
    // one of the same name.
    NiAVObject* plate = target->GetObjectByName("plate");
    KxBeamLogic beam;
    // The flag chooses between two separate texture sets, full and low, and the number is the
    // frame within the set.
    beam.AddTexture("laserbeam0.tga", false, 0);
    beam.AddTexture("laserbeam1.tga", false, 1);
    beam.AddTexture("laserbeamlow0.tga", true, 0);

    // The script decides the outcome, not the scene: the beam is fired along -Y from x 0, while
    // the target stands at x 500, far off that line.
    KxBeamLogic::ScriptHit(laser, target, plate, NiPoint3(1, 2, 3));
    KxBeamLogic::ScriptMiss(other);
    struct Case {
        const char* name;
        KxActor* firer;
        bool struck;
        KxActor* actor;
        NiAVObject* object;
        NiPoint3 point;
    };
    // A miss still reports a point, the end of the beam's reach. The firer at y 300 shoots along
    // -Y, which gives 300 - RANGE at the height of the origin, 25.
    const Case cases[] = {
        {"scripted hit", laser, true, target, plate, NiPoint3(1, 2, 3)},
        {"scripted miss", other, false, nullptr, nullptr, NiPoint3(0, 300 - KxBeamLogic::RANGE, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NiPoint3 origin = c.firer->GetTranslate() + NiPoint3(0, 0, 25);
        // The direction has length 2, but the miss ends one RANGE away and not two, so the
        // direction is brought to unit length first.
        EXPECT_EQ(beam.FireLaserBeam(c.firer, origin, NiPoint3(0, -2, 0)), c.struck);
        EXPECT_EQ(beam.hitActor, c.actor);
        EXPECT_EQ(beam.hitObject, c.object);
        EXPECT_NEAR((beam.hitPoint - c.point).Length(), 0.0f, 1e-3f);
        // The drawn beam hangs below the actor that fired, and its end lies where the hit is
        // reported.
        KxBeamGeom* drawn = KxBeamGeom::Of(c.firer);
        ASSERT_TRUE(drawn);
        EXPECT_NEAR((drawn->end - c.point).Length(), 0.0f, 1e-3f);
    }
    // A zero direction casts nothing.
    EXPECT_FALSE(beam.FireLaserBeam(laser, NiPoint3(0, 0, 25), NiPoint3(0, 0, 0)));
    EXPECT_EQ(beam.hitActor, nullptr);

    // Looks and frames: the drawn beam shows the current texture.
    KxBeamLogic::ClearScript();
    beam.SwapTextureProperty(false);
    beam.FlipTexture(3, false);  // two full textures: frame 1
    // Taken as steps round two frames, 3 leads from 0 to 1, and 1 - 4 = -3 comes out at 1 again. A
    // plain C++ remainder of a negative number would give -1 here, which is no frame.
    beam.FlipTexture(-4, false);
    EXPECT_EQ(beam.GetFrame(false), 1);
    EXPECT_EQ(beam.CurrentTexture(), "laserbeam1.tga");
    beam.SwapTextureProperty(true);
    EXPECT_EQ(beam.CurrentTexture(), "laserbeamlow0.tga");
    // The beam is still below the actor of the last real cast: the cast with a zero direction,
    // though asked of the laser, did not move it.
    EXPECT_EQ(KxBeamGeom::Of(other)->texture, "laserbeamlow0.tga");
    // The reset word makes the next cast draw afresh.
    const int redraws = beam.redraws;
    // The beam hung below the other unit until now, so this cast draws it afresh below the laser.
    // The next finds it in place and only moves it, so the two add one redraw.
    beam.FireLaserBeam(laser, NiPoint3(0, 0, 25), NiPoint3(0, -1, 0));
    beam.FireLaserBeam(laser, NiPoint3(0, 0, 25), NiPoint3(0, -1, 0));
    EXPECT_EQ(beam.redraws, redraws + 1);
    beam.resetWord = 0;
    beam.FireLaserBeam(laser, NiPoint3(0, 0, 25), NiPoint3(0, -1, 0));
    EXPECT_EQ(beam.redraws, redraws + 2);
    EXPECT_EQ(KxBeamGeom::Of(other), nullptr);  // one beam: it moved to the last firer
}

TEST_F(Gadget, FireLaserBeamStrikesWhatTheLevelPutsInItsWay) {
    // The environment's wall stands across y -205..-195, 0..100 high; a target's post stands
    // at y -104..-96 up to 40 high, its plate above it at 40..50, y -102..-98.
    KxActor* laser = unit("laser", 0, 0, {});
    KxActor* target = unit("target", 0, -100, {}, "TESTTARGET");
    KxActor* env = space()->envActor;
    KxBeamLogic beam;
    struct Case {
        const char* name;
        float height;
        NiPoint3 direction;
        bool hideTarget;
        KxActor* actor;
        const char* object;  // null: none
        float hitY;
    };
    // The beam runs along -Y, so it meets the near face of each thing: -96 for the post, -98 for
    // the plate, -195 for the wall. At height 120 it passes above both the target and the wall,
    // which ends at 100, and reaches the full range.
    const Case cases[] = {
        {"the post", 25, {0, -1, 0}, false, target, "post", -96},
        {"the plate above it", 45, {0, -3, 0}, false, target, "plate", -98},
        {"the wall behind a hidden target", 25, {0, -1, 0}, true, env, "wall", -195},
        {"over the wall", 120, {0, -1, 0}, false, nullptr, nullptr, -KxBeamLogic::RANGE},
        {"nothing the other way", 25, {0, 1, 0}, false, nullptr, nullptr, KxBeamLogic::RANGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each row, so the rows after the hidden one have the target visible again.
        target->SetAppCulled(c.hideTarget);
        // From inside the laser's own body: its own volumes never stop its beam.
        const bool struck = beam.FireLaserBeam(laser, NiPoint3(0, 0, c.height), c.direction);
        // The return value and hitActor must agree: a hit names its actor and a miss leaves null.
        EXPECT_EQ(struck, c.actor != nullptr);
        EXPECT_EQ(beam.hitActor, c.actor);
        if (c.object) {
            ASSERT_TRUE(beam.hitObject);
            EXPECT_STREQ(beam.hitObject->GetName(), c.object);
        } else {
            EXPECT_EQ(beam.hitObject, nullptr);
        }
        EXPECT_NEAR(beam.hitPoint.y, c.hitY, 0.01f);
        // The directions are level, so the beam has to arrive at the height it left from.
        EXPECT_NEAR(beam.hitPoint.z, c.height, 0.01f);
    }
    EXPECT_EQ(beam.casts, 5);
    EXPECT_EQ(beam.redraws, 1);  // the beam node is laid once and moved after
    ASSERT_TRUE(KxBeamGeom::Of(laser));
    EXPECT_EQ(KxBeamGeom::Of(laser)->casts, 5);
    // A laser outside any space casts nothing.
    NiPointer<KxActor> lost = unit("lost", 0, 0, {});
    space()->DelActor(lost);
    // The drained queue comes last; the actor pointer stays usable here because the NiPointer
    // holds it after its removal from the space.
    EXPECT_FALSE(beam.FireLaserBeam(lost, NiPoint3(0, 0, 25), NiPoint3(0, -1, 0)));
    EXPECT_EQ(beam.hitActor, nullptr);
    KxEventManager::Drain();
}

// What a beam strikes that a moving body passes: collision objects hidden on purpose (a name
// ending in "CollObj") and a rope's course; what both pass: ordinary hidden or nonsolid
// nodes and the courses of belts. The beam runs along -Y 25 above the floor; a thing stands
// at y -100 with one extra node 25 up, and the wall stands behind at -195.
struct BeamRuleCase {
    const char* name;
    const char* parent;  // a node between the thing and the extra node; null for none
    bool hideParent;
    const char* node;  // the extra node, with a box of half size 3; null for none
    bool hideNode;
    char course;  // 'r' a rope's course, 'b' a belt's, 0 none: across the beam at courseHeight
    float courseHeight;
    const char* struck;  // the object the beam strikes: a name, "course", or "wall"
    float hitY;
};
const BeamRuleCase kBeamRules[] = {
    {"a visible node", nullptr, false, "plate", false, 0, 0, "plate", -97},
    {"a hidden collision object", nullptr, false, "LaserCollObj", true, 0, 0, "LaserCollObj", -97},
    {"whatever the case of its name", nullptr, false, "lasercollobj", true, 0, 0, "lasercollobj", -97},
    {"a spent one too", nullptr, false, "WasLaserCollObj", true, 0, 0, "WasLaserCollObj", -97},
    {"a node below a hidden collision object", "LaserCollObj", true, "fuse", false, 0, 0, "fuse", -97},
    {"a hidden ordinary node", nullptr, false, "plate", true, 0, 0, "wall", -195},
    {"a node below a hidden ordinary node", "arm", true, "plate", false, 0, 0, "wall", -195},
    {"a collision object below a hidden ordinary node", "arm", true, "LaserCollObj", false, 0, 0, "wall", -195},
    {"a nonsolid ordinary node", nullptr, false, "nonsolid_plate", false, 0, 0, "wall", -195},
    {"a rope's course", nullptr, false, nullptr, false, 'r', 25, "course", -100},
    {"a rope's course within reach", nullptr, false, nullptr, false, 'r', 26.4f, "course", -100},
    {"a rope's course out of reach", nullptr, false, nullptr, false, 'r', 26.6f, "wall", -195},
    {"a belt's course", nullptr, false, nullptr, false, 'b', 25, "wall", -195},
};

TEST_F(Gadget, ABeamStrikesHiddenCollisionObjectsAndRopesWhereBodiesPass) {
    KxActor* laser = unit("laser", 0, 0, {});
    KxActor* env = space()->envActor;
    KxBeamLogic beam;
    for (const BeamRuleCase& c : kBeamRules) {
        SCOPED_TRACE(c.name);
        KxActor* thing = unit("thing", 0, -100, {});
        ASSERT_TRUE(thing);
        NiNode* under = thing;
        if (c.parent) {
            under = new NiNode(c.parent);
            under->SetTranslate(NiPoint3(0, 0, 25));
            under->SetAppCulled(c.hideParent);
            thing->AttachChild(under);
        }
        if (c.node) {
            NiNode* n = new NiNode(c.node);
            // With a parent, the parent already carries the height of 25; setting it here too
            // would lift the box to 50, above the beam.
            if (!c.parent) n->SetTranslate(NiPoint3(0, 0, 25));
            NiCollisionVolume box;
            box.type = NiCollisionVolume::BOX;
            box.halfExtents = NiPoint3(3, 3, 3);
            n->SetCollisionVolume(box);
            n->SetAppCulled(c.hideNode);
            under->AttachChild(n);
        }
        // The nodes were attached after unit() had updated the actor, so their world positions are
        // brought up to date before the beam and the sweep look at them.
        thing->Update();
        // The course runs across the beam between two ends at x -30 and 30.
        KxActor* connection = nullptr;
        std::unique_ptr<KxConnLogic> logic;
        if (c.course) {
            // A rope takes RopeEnd at both of its ends, whereas the belt needs one pure source and
            // one pure sink to be accepted.
            const char* role = c.course == 'r' ? "RopeEnd" : nullptr;
            KxActor* a = unit("end0", -30, -100, {{role ? role : "BeltSource", "Outlet"}});
            KxActor* b = unit("end1", 30, -100, {{role ? role : "BeltSink", "Outlet"}});
            for (KxActor* e : {a, b}) {
                // Outlet lies at y -10 and z +10 from its unit. A unit at y -90 and courseHeight -
                // 10 therefore puts the end of the course at y -100 and exactly at courseHeight.
                e->SetTranslate(NiPoint3(e->GetTranslate().x, -90, c.courseHeight - 10));
                e->Update();
            }
            logic = makeLogic(c.course);
            connection = space()->AddActor("TESTCONN", "connection");
            ASSERT_TRUE(logic->Attach(a, "Outlet", space()));
            ASSERT_TRUE(logic->Attach(b, "Outlet", space()));
            logic->BuildGeom(connection, true);
            ASSERT_TRUE(KxConnGeom::Of(connection));
        }
        const NiPoint3 origin(0, 0, 25), direction(0, -1, 0);
        // Fatal for each row, since the wall stands behind whatever is tested and there is always
        // something to strike.
        ASSERT_TRUE(beam.FireLaserBeam(laser, origin, direction));
        const std::string struck = c.struck;
        if (struck == "wall") {
            EXPECT_EQ(beam.hitActor, env);
            ASSERT_TRUE(beam.hitObject);
            EXPECT_STREQ(beam.hitObject->GetName(), "wall");
        } else if (struck == "course") {
            EXPECT_EQ(beam.hitActor, connection);
            // For a rope the beam names the connection actor and its course geometry, not one of
            // the units at the ends.
            EXPECT_EQ(beam.hitObject, KxConnGeom::Of(connection));
        } else {
            EXPECT_EQ(beam.hitActor, thing);
            ASSERT_TRUE(beam.hitObject);
            EXPECT_EQ(beam.hitObject->GetName(), struck);
        }
        EXPECT_NEAR(beam.hitPoint.y, c.hitY, 0.01f);
        // A body's sweep along the same line keeps its rules: only the visible solid node
        // stops it before the wall.
        float fraction = 1.0f;
        NiPoint3 normal, point;
        KxActor* hitByBody = nullptr;
        // The sweep uses the beam's own line, length and radius and leaves out the laser, so a
        // different answer can only come from different rules about what counts as solid.
        ASSERT_TRUE(space()->CollideSegment(origin, origin + direction * KxBeamLogic::RANGE, KxBeamLogic::RADIUS,
                                            fraction, normal, point, hitByBody, laser));
        // True for the first row alone. The other rows with a plate hide it or put it below a
        // hidden parent, and collision objects and courses do not stop a body.
        const bool bodyStopsAtNode = c.node && !c.hideNode && !c.parent && std::string(c.node) == "plate";
        EXPECT_EQ(hitByBody, bodyStopsAtNode ? thing : env);
        // The next row uses the same names again. Rows without a course have no ends and no
        // connection, so a missing name is passed over.
        for (const char* name : {"thing", "end0", "end1", "connection"})
            if (KxActor* a = space()->GetActorByInstanceName(name)) space()->DelActor(a);
        logic.reset();
    }
    KxEventManager::Drain();
}

// ---------------------------------------------------------------- cutters
// Notes the cuts (67) its actor is told of.
struct Cut {
    // Names are kept as copies because the cutter may be deleted while the list is still read.
    std::string cutter, object;
    // Holds the direction and length of the cutter's edge as the event gives them, not the place
    // of the cut.
    NiPoint3 point;
};
class CutRecorder : public KxBehavior {
public:
    // Keeps a reference to the caller's list, which must therefore outlive the actor that carries
    // this behaviour.
    explicit CutRecorder(std::vector<Cut>& log) : log_(log) {}
    void processEvent(KxEvent* e) override {
        // The actor receives other events too; only for this code is the cast to a hit event below
        // expected to succeed.
        if (e->GetCode() != 67) return;
        const auto* h = KxEventCast<KxHitEvent>(e);
        ASSERT_TRUE(h);
        log_.push_back({h->GetActor() ? h->GetActor()->GetInstanceName() : "",
                        h->GetObject() ? h->GetObject()->GetName() : "", h->GetPoint()});
    }

private:
    std::vector<Cut>& log_;
};

// A rope's course runs along X from (-30, -100, 20) to (30, -100, 20); a cutter stands near
// it. The upright W7120's edge rises from 2 to 62 above its origin; the level blade of the
// W7122 runs 40 wide along its X, 30 above its origin.
struct CutCase {
    const char* name;
    const char* type;
    NiPoint3 at;
    float turn;  // about the vertical
    bool cut;
};
// The course lies at height 20. An edge 9.5 beside it cuts and one at 10.5 does not, so the reach
// ends between them. It does not help upwards: at z 19 the edge starts at 21, one above the
// course, and does not cut. The level blade at z -10 lies at 20 and cuts only when a quarter turn
// sets it across the course.
const CutCase kCuts[] = {
    {"an upright edge through the span", "W7120", {0, -100, 0}, 0, true},
    {"an edge within reach beside it", "W7120", {10, -109.5f, 0}, 0, true},
    {"an edge out of reach beside it", "W7120", {10, -110.5f, 0}, 0, false},
    {"an edge wholly above it", "W7120", {0, -100, 19}, 0, false},
    {"an edge on its line beyond its end", "W7120", {45, -100, 0}, 0, false},
    {"a level edge along the span", "W7122", {0, -100, -10}, 0, false},
    {"a level edge turned across it", "W7122", {0, -100, -10}, 1.5707963f, true},
    {"no edge at all", "TESTUNIT", {0, -100, 0}, 0, false},
};

class Cuts : public Gadget {
protected:
    // The two ends and the course of a rope (or a belt) between them, watched for cuts.
    void lay(char kind = 'r') {
        KxActor* a = unit("end0", -30, -90, {{kind == 'r' ? "RopeEnd" : "BeltSource", "Outlet"}});
        KxActor* b = unit("end1", 30, -90, {{kind == 'r' ? "RopeEnd" : "BeltSink", "Outlet"}});
        for (KxActor* e : {a, b}) {
            // Raises the ends by 10. Together with the Outlet's offset this puts the course at y
            // -100 and height 20, where the table of cuts expects it.
            e->SetTranslate(e->GetTranslate() + NiPoint3(0, 0, 10));
            e->Update();
        }
        logic_ = makeLogic(kind);
        rope_ = space()->AddActor("TESTCONN", "rope");
        ASSERT_TRUE(logic_->Attach(a, "Outlet", space()));
        ASSERT_TRUE(logic_->Attach(b, "Outlet", space()));
        logic_->BuildGeom(rope_, true);
        // Added once the course is laid, and writing into the fixture's list, which lives on until
        // after the level is gone.
        rope_->AddBehavior(new CutRecorder(cuts_));
    }
    KxActor* cutter(const char* type, const NiPoint3& at, float turn = 0.0f) {
        KxActor* c = unit("cutter", at.x, at.y, {}, type);
        // unit() places actors on the floor, so the height is set here along with the turn, and a
        // further Update follows for the world positions of the edge.
        c->SetTranslate(at);
        c->SetRotate(KxAxisAngleRotation(NiPoint3(0, 0, 1), turn));
        c->Update();
        return c;
    }
    void test() {
        // A cut is sent as an event, so the queue has to be drained before the recorder has
        // anything to show.
        KxTestCuts(space());
        KxEventManager::Drain();
    }
    void TearDown() override {
        // The logic lets go of its ends while the space still exists; the base class destroys the
        // game after that. The rope pointer is only a view of an actor owned by the space.
        rope_ = nullptr;
        logic_.reset();
        Gadget::TearDown();
    }
    std::unique_ptr<KxConnLogic> logic_;
    KxActor* rope_ = nullptr;
    std::vector<Cut> cuts_;
};

// One rope serves the whole table. Its units stay put and each row brings a new blade, so a cut is
// due to that blade's position alone.
TEST_F(Cuts, ACourseCrossingACuttersEdgeWithinReachIsCut) {
    lay();
    for (const CutCase& c : kCuts) {
        SCOPED_TRACE(c.name);
        cuts_.clear();
        KxActor* blade = cutter(c.type, c.at, c.turn);
        test();
        ASSERT_EQ(cuts_.size(), c.cut ? 1u : 0u);
        if (c.cut) {
            EXPECT_EQ(cuts_[0].cutter, "cutter");
            EXPECT_EQ(cuts_[0].object, "Blade");
            // The edge, from "Blade" to "BladeTip", in the world.
            const NiPoint3 edge = blade->GetObjectByName("BladeTip")->GetWorldTranslate() -
                                  blade->GetObjectByName("Blade")->GetWorldTranslate();
            EXPECT_NEAR((cuts_[0].point - edge).Length(), 0.0f, 1e-4f);
        }
        // Removed before the next row, so that no more than one cutter stands by the rope and the
        // count can only be 0 or 1.
        space()->DelActor(blade);
    }
}

TEST_F(Cuts, OnlyComingToCrossCutsAndOnlyRopesAreCut) {
    lay();
    KxActor* blade = cutter("W7120", {0, -100, 0});
    test();
    test();  // still crossing: no second cut
    EXPECT_EQ(cuts_.size(), 1u);
    // Fifty away and out of reach, which ends the crossing. Without a test run in this position
    // the return would look like one unbroken crossing and would not cut.
    blade->SetTranslate(NiPoint3(0, -150, 0));
    blade->Update();
    test();
    EXPECT_EQ(cuts_.size(), 1u);
    blade->SetTranslate(NiPoint3(0, -100, 0));
    blade->Update();
    test();  // back across it
    EXPECT_EQ(cuts_.size(), 2u);
    // The course taken off (as a broken rope sheds it) is not cut; laid again where it was,
    // it still crosses the blade and is not cut anew (a rope mended across a blade stays
    // whole until one of them moves).
    rope_->DetachChild(KxConnGeom::Of(rope_));
    test();
    EXPECT_EQ(cuts_.size(), 2u);
    logic_->BuildGeom(rope_, true);
    test();
    EXPECT_EQ(cuts_.size(), 2u);
    // A fresh course laid across it is cut at once.
    space()->DelActor(rope_);
    // lay() creates units of the same names, so the old ends go first. The blade stays where it
    // is, across the place of the new course.
    for (const char* name : {"end0", "end1"}) space()->DelActor(space()->GetActorByInstanceName(name));
    lay();
    test();
    EXPECT_EQ(cuts_.size(), 3u);
    // A belt across the same blade is never cut.
    space()->DelActor(rope_);
    for (const char* name : {"end0", "end1"}) space()->DelActor(space()->GetActorByInstanceName(name));
    // Emptied so that the last check speaks about the belt alone and not about the three cuts of
    // the ropes before it.
    cuts_.clear();
    lay('b');
    test();
    EXPECT_TRUE(cuts_.empty());
}

// ---------------------------------------------------------------- surfaces and glow
TEST_F(Gadget, SurfaceAnimationsRecordWhatTheyWouldShow) {
    KxActor* env = space()->envActor;
    ASSERT_TRUE(env);
    NiPointer<NiNode> tread = new NiNode("tread");
    NiPointer<NiNode> belt = new NiNode("belt");
    NiPointer<NiNode> bare = new NiNode("bare");
    // Only this node gets a texture. The bare one beside it shows that the walk visits nodes it
    // has nothing to do on.
    belt->AttachProperty(new NiTextureProperty);
    tread->AttachChild(belt);
    tread->AttachChild(bare);
    env->AttachChild(tread);

    KxLinTextureAnim anim;
    anim.space = space();
    anim.speed = -6.0f;
    anim.selector = 2;
    // The sign is dropped: a limit is a size, while the direction of the scroll comes from the
    // speed.
    anim.SetLimit(-10.0f);
    EXPECT_EQ(anim.limit, 10.0f);
    KxTreeTraverser walk;
    walk.SetRoot(tread);
    walk.SetCallback(&anim);
    // The walk visits the root itself and both children, and the count does not depend on what the
    // callback does with them.
    EXPECT_EQ(walk.Traverse(), 3);
    walk.Traverse();
    KxScrollData* d = KxScrollData::Of(belt, false);
    ASSERT_TRUE(d);
    // Two walks make two frames: -6 * 2/30 = -0.4, well within the limit of 10. With selector 2
    // the scroll goes into v and leaves u at 0.
    EXPECT_NEAR(d->v, -0.4f, 1e-5f);  // two frames of 1/30 s at -6
    EXPECT_EQ(d->u, 0.0f);
    EXPECT_EQ(KxScrollData::Of(bare, false), nullptr);  // no texture, nothing to scroll
    // The switch is static and holds for all animations of this kind, so it is set back at once.
    // The third walk must leave the count of updates at 2.
    KxLinTextureAnim::m_bEnabled = false;
    walk.Traverse();
    KxLinTextureAnim::m_bEnabled = true;
    EXPECT_EQ(d->updates, 2);

    KxCircularTextAnim water;
    water.Update();  // not seeded: nothing
    water.Seed(bare);
    water.time = 1.0f;
    water.height = 2.0f;
    // A swell of 1 s takes 30 frames, so 15 frames bring it to the middle, where the rise passes
    // through 0. The wider tolerance allows for rounding summed over the steps.
    for (int i = 0; i < 15; ++i) water.Update();  // half a swell
    // Unlike the linear scroll, the swell records on a node without a texture.
    KxScrollData* w = KxScrollData::Of(bare, false);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->updates, 15);
    EXPECT_NEAR(w->rise, 0.0f, 1e-3f);
    KxCircularTextAnim::m_bEnabled = false;
    water.Update();
    KxCircularTextAnim::m_bEnabled = true;
    EXPECT_EQ(w->updates, 15);

    KxGlowEffect glow;
    // The count is static and other tests may have raised it, so only the difference is checked.
    // It also shows that the refused null actor was not counted.
    const long before = KxGlowEffect::AppliedCount();
    EXPECT_FALSE(glow.Apply(nullptr));
    KxActor* u = unit("u", 0, 0, {});
    EXPECT_TRUE(glow.Apply(u));
    // GetProperty finds a property by type number and returns the base class, so the cast is right
    // only for the type asked for here.
    auto* m = static_cast<NiMaterialProperty*>(u->GetProperty(NiMaterialProperty::ms_iType));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->emissive, glow.color);
    EXPECT_EQ(KxGlowEffect::AppliedCount(), before + 1);
}

}  // namespace
