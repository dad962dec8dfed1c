// The anti-gravity device (w7188) through its real plug-in and the game host, powered through
// the real electric cord: warming up, the field and whom it lifts or propels, bodies leaving
// it and being put down, cord events, relays, Reset, removal and models without their nodes;
// and the real crew member lifted off a powered device.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "AntigravRecord.h"
#include "UnitScene.h"

namespace {

using namespace unit_test_support;
using Record = antigrav::AntigravRecord;

// The device's field: 40 around its origin (its "Dummy"), up to 3000 above it.
constexpr float kRadius = 40.0f;
constexpr float kMass = 2.0f;
// Twice a mass of 2 against gravity (0, 0, -400): up.
const NiPoint3 kLiftOf2(0, 0, 1600);

const char* const kBall = "class unit\nnode ball - sphere 5\n";
const std::vector<ExtraModel> kModels = {
    {"W7188NODUMMY", "class unit\nbehaviour antigrav_device\nnode pad - at 0 0 5 box 30 30 5\nnode Outlet - at 0 30 5\n"
                     "skill neutral 0.5\nskill \"Blue Light on\" 0.5\nskill on 1.0 loop\n"},
    {"W7188NOOUTLET", "class unit\nbehaviour antigrav_device\nnode pad - at 0 0 5 box 30 30 5\nnode Dummy - at 40 0 0\n"
                      "skill neutral 0.5\nskill \"Blue Light on\" 0.5\nskill on 1.0 loop\n"},
    // The types the field takes besides crew members, and a few it must not.
    {"W7148", kBall}, {"W7124", kBall}, {"W7123", kBall}, {"Z0001", kBall}, {"W7031b", kBall}, {"W7075", kBall},
    {"W7196", kBall}, {"R44ZZ", kBall}, {"r4411", kBall}, {"W7031", kBall}, {"W7031B", kBall}, {"W7148X", kBall},
    {"R4500", kBall},
};

// A device on the origin, its cord from a powering unit, and what may stand over it: a crew
// member, a body of an accepted type and one of another type, all far off until placed.
std::string deviceLevel(const char* deviceType = "W7188", const std::string& more = "") {
    return std::string("space Devices\n") + "actor " + deviceType + " dev1\nend\n" +
           "actor TESTUNIT gen1 -\n  at -150 0 0\n  attr ElectricSource s Outlet\nend\n"
           "actor CN6902 cord1\n  attr Actor1 s gen1-Outlet\n  attr Actor2 s dev1-Outlet\nend\n"
           "actor R4490 crew1 -\n  at 500 500 0\nend\n"
           "actor W7148 box1 -\n  at 600 600 0\nend\n"
           "actor W7990 prop1 -\n  at 700 700 0\nend\n"
           "actor TESTUNIT fakecord1 -\n  at 800 800 0\nend\n" +
           more;
}

class Device : public UnitScene {
protected:
    Device() : UnitScene("w7188.so", kModels, {"cn6902.so"}) {}
    // Loaded, set up on the first poll, and the cord attached.
    void setUp(const std::string& level = deviceLevel()) {
        load(level);
        steps(1);
    }
    Record* dev() { return record<Record>("dev1"); }
    // What the powering unit writes on the cord.
    void power(long on) {
        actor("cord1")->SetAttribute("On", on, true);
        KxEventManager::Drain();
    }
    // The device's poll alone: nothing else moves.
    void poll(int n = 1) {
        for (int i = 0; i < n; ++i) send(actor("dev1"), new KxEvent(kx::EV_TICK));
    }
    void levitating() {
        power(1);
        for (int i = 0; i < 100 && state("dev1") != "LevitatingState"; ++i) poll();
        ASSERT_EQ(state("dev1"), "LevitatingState");
    }
    KxDynBody* body(const char* name, float mass = kMass) {
        KxDynBody* b = actor(name)->GetDynBody(true);
        b->SetMass(mass);
        return b;
    }
    NiPoint3 force(const char* name) { return actor(name)->GetDynBody(false)->appliedForce; }
    bool listed(const char* name) {
        for (const auto& a : dev()->levitated)
            if (a.get() == actor(name)) return true;
        return false;
    }
    int propels() {
        int n = 0;
        for (const Caught& c : take()) n += c.code == kx::EV_PROPEL;
        return n;
    }
};

// ---------------------------------------------------------------- powering up

// The cord attaches (32), then its power comes (34): each restarts the power choice; with
// power the device warms up for more than a second, lights up, and more than 0.4 s later
// plays "on" with its field switched on.
TEST_F(Device, WithPowerItWarmsUpLightsUpAndSwitchesItsFieldOn) {
    const auto trace = newTrace();
    setUp();
    power(1);
    steps(31);
    EXPECT_EQ(state("dev1"), "BlueLightState");
    steps(13);
    EXPECT_EQ(state("dev1"), "LevitatingState");
    Lines lines = linesOf(trace->Take(), "dev1");
    EXPECT_UNIT_TRACE(lines, {
                                 "attr ElectricSink=Outlet",
                                 "send dev1 @25",
                                 "enter MainState",
                                 "enter SetupState",
                                 // the cord attaches as the level is announced
                                 "fire MainState>PowerEntry @32 k1",
                                 "exit SetupState",
                                 "exit MainState",
                                 "enter MainState",
                                 "enter PowerEntry",
                                 "fire PowerEntry>PowerChoice @32 k0",
                                 "enter PowerChoice",
                                 "fire PowerChoice>OffState @32 k0",
                                 "enter OffState",
                                 "skill neutral start 4",
                                 // its power comes
                                 "fire MainState>PowerEntry @34 k1",
                                 "exit OffState",
                                 "skill neutral stop 4",
                                 "exit MainState",
                                 "enter MainState",
                                 "enter PowerEntry",
                                 "fire PowerEntry>PowerChoice @34 k0",
                                 "enter PowerChoice",
                                 "fire PowerChoice>WarmUpState @34 k0",
                                 "enter WarmUpState",
                                 "fire WarmUpState>BlueLightState @0 k0",
                                 "exit WarmUpState",
                                 "enter BlueLightState",
                                 "skill Blue Light on start 4",
                                 "fire BlueLightState>LevitatingState @0 k0",
                                 "exit BlueLightState",
                                 "enter LevitatingState",
                                 "skill on start 0",
                                 "fire LevitatingState>LevitatingState @0 k2",
                                 "skill Blue Light on end 4",  // played once; nothing waits for it
                             });
    EXPECT_EQ(dev()->cord.get(), actor("cord1"));
    EXPECT_TRUE(actor("dev1")->IsIgnoringCollWith(actor("cord1")));
    EXPECT_FLOAT_EQ(dev()->fieldRadius, kRadius);
    EXPECT_EQ(dev()->fieldHeight, 3000.0f);
}

// The wait of each stage, in polls of 1/30 s: more than 1.0 s, then more than 0.4 s.
TEST_F(Device, TheWarmUpAndTheLightWaitForMoreThanTheirTime) {
    setUp();
    power(1);
    int warm = 0, light = 0;
    while (state("dev1") == "WarmUpState" && warm < 100) {
        poll();
        ++warm;
    }
    while (state("dev1") == "BlueLightState" && light < 100) {
        poll();
        ++light;
    }
    EXPECT_EQ(state("dev1"), "LevitatingState");
    // Thirty thirtieths add up to a little over 1.0 in 32-bit floats; twelve to just under 0.4.
    EXPECT_EQ(warm, 30);
    EXPECT_EQ(light, 13);
}

// ---------------------------------------------------------------- the field, as a table
struct LiftCase {
    const char* name;
    const char* who;
    float mass;  // 0: no dynamic body
    NiPoint3 at;  // the centre of its bound, from the device's origin
    bool lifted;  // listed, with twice its weight upward, once
    int propels;  // over three polls
};
const LiftCase kLifts[] = {
    {"ABodyTenAboveIsLiftedOnce", "box1", kMass, {0, 0, 10}, true, 0},
    {"ABodyJustInsideTheRadiusIsLifted", "box1", kMass, {0, 39.9f, 10}, true, 0},
    {"ABodyExactlyAtTheRadiusIsOutside", "box1", kMass, {kRadius, 0, 10}, false, 0},
    {"ABodyDiagonallyOutsideIsOutside", "box1", kMass, {30, 30, 10}, false, 0},
    {"ABodyLevelWithTheDeviceIsOutside", "box1", kMass, {0, 0, 0}, false, 0},
    {"ABodyBelowTheDeviceIsOutside", "box1", kMass, {0, 0, -10}, false, 0},
    {"ABodyJustUnderTheFieldsTopIsLifted", "box1", kMass, {0, 0, 2999}, true, 0},
    {"ABodyAtTheFieldsTopIsOutside", "box1", kMass, {0, 0, 3000}, false, 0},
    {"ACrewMemberWithABodyIsLifted", "crew1", 95.0f, {0, 0, 50}, true, 0},
    {"ACrewMemberWithoutABodyIsPropelledOnEveryPoll", "crew1", 0, {0, 0, 50}, false, 3},
    {"JustUnderEightyAboveIsStillPropelled", "crew1", 0, {0, 0, 79.9f}, false, 3},
    {"EightyAboveIsTooHighToBePropelled", "crew1", 0, {0, 0, 80}, false, 0},
    {"ACrewMemberOutsideTheFieldIsNotPropelled", "crew1", 0, {50, 0, 10}, false, 0},
    // Without a body, only crew members are propelled: the test is by type, not by body.
    {"AnAcceptedTypeWithoutABodyIsPropelledToo", "box1", 0, {0, 0, 10}, false, 3},
    {"AnotherTypeIsNeverTouched", "prop1", kMass, {0, 0, 10}, false, 0},
    {"AnotherTypeWithoutABodyIsNeverPropelled", "prop1", 0, {0, 0, 10}, false, 0},
};
void PrintTo(const LiftCase& c, std::ostream* os) { *os << c.name; }
class DeviceLift : public Device, public ::testing::WithParamInterface<LiftCase> {};

TEST_P(DeviceLift, TheFieldLiftsBodiesOnceAndPropelsTheRestOnEveryPoll) {
    const LiftCase& c = GetParam();
    setUp();
    levitating();
    if (c.mass > 0) body(c.who, c.mass);
    place(c.who, c.at);
    take();
    poll(3);
    const std::vector<Caught> caught = take();
    EXPECT_EQ(static_cast<int>(caught.size()), c.propels);
    for (const Caught& e : caught) {
        EXPECT_EQ(e.code, kx::EV_PROPEL);
        EXPECT_EQ(e.from, "dev1");
        EXPECT_TRUE(nearly(e.point, {0, 0, 30}));
        EXPECT_FALSE(e.withObject);
    }
    EXPECT_EQ(listed(c.who), c.lifted);
    if (c.mass > 0) {
        // Once: twice its weight up, not three times over three polls.
        const NiPoint3 want = c.lifted ? NiPoint3(0, 0, 2 * 400 * c.mass) : NiPoint3::ZERO;
        EXPECT_TRUE(nearly(force(c.who), want)) << force(c.who).z;
    }
}
INSTANTIATE_TEST_SUITE_P(Table, DeviceLift, ::testing::ValuesIn(kLifts), [](const auto& i) { return std::string(i.param.name); });

// Which types the field takes: crew members ("R44", case included) and seven codes, whole.
struct TypeCase {
    const char* type;
    bool lifted;
};
const TypeCase kTypes[] = {
    {"R44ZZ", true},  {"W7124", true},  {"W7123", true},  {"Z0001", true},   {"W7148", true},
    {"W7031b", true}, {"W7075", true},  {"W7196", true},  {"r4411", false},  {"W7031", false},
    {"W7031B", false}, {"W7148X", false}, {"R4500", false}, {"W7990", false},
};
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.type; }
class DeviceType : public Device, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(DeviceType, OnlyCrewMembersAndTheListedTypesAreLifted) {
    const TypeCase& c = GetParam();
    setUp(deviceLevel("W7188", std::string("actor ") + c.type + " it1 -\n  at 0 0 10\nend\n"));
    body("it1");
    levitating();
    poll();
    EXPECT_EQ(listed("it1"), c.lifted);
}
INSTANTIATE_TEST_SUITE_P(Table, DeviceType, ::testing::ValuesIn(kTypes), [](const auto& i) { return std::string(i.param.type); });

// ---------------------------------------------------------------- leaving, power off, Reset

// A lifted body stays listed and is left alone while it stays inside; once it leaves, upward
// or sideways, it is unlisted and pushed down with 3.5 times its weight; coming back in, it
// is lifted again.
struct LeaveCase {
    const char* name;
    NiPoint3 to;
    bool stays;
};
const LeaveCase kLeaves[] = {
    {"RisingWithinTheFieldStaysListed", {10, 0, 2500}, true},
    {"RisingAboveTheFieldLeavesIt", {0, 0, 3100}, false},
    {"DriftingOutSidewaysLeavesIt", {0, 45, 10}, false},
    {"FallingBelowTheDeviceLeavesIt", {0, 0, -1}, false},
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }
class DeviceLeave : public Device, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(DeviceLeave, ABodyLeavingTheFieldIsPushedDown) {
    const LeaveCase& c = GetParam();
    setUp();
    levitating();
    body("box1");
    place("box1", {0, 0, 10});
    poll();
    ASSERT_TRUE(listed("box1"));
    place("box1", c.to);
    poll(3);
    EXPECT_EQ(listed("box1"), c.stays);
    // 1600 up, then 3.5 * 2 * 400 = 2800 down.
    EXPECT_TRUE(nearly(force("box1"), c.stays ? kLiftOf2 : NiPoint3(0, 0, -1200))) << force("box1").z;
    place("box1", {0, 0, 10});
    poll();
    EXPECT_TRUE(listed("box1"));
    EXPECT_TRUE(nearly(force("box1"), c.stays ? kLiftOf2 : NiPoint3(0, 0, 400))) << force("box1").z;
}
INSTANTIATE_TEST_SUITE_P(Table, DeviceLeave, ::testing::ValuesIn(kLeaves), [](const auto& i) { return std::string(i.param.name); });

// How the field goes off: every listed body gets twice its weight down (its lift undone),
// others are left alone, "on" and "Blue Light on" end; the power cut leaves the device in
// OffState, Reset too although the cord is still powered.
struct OffCase {
    const char* name;
    bool reset;  // false: the power is cut
};
const OffCase kOffs[] = {{"ThePowerIsCut", false}, {"Reset", true}};
void PrintTo(const OffCase& c, std::ostream* os) { *os << c.name; }
class DeviceOff : public Device, public ::testing::WithParamInterface<OffCase> {};

TEST_P(DeviceOff, TheFieldGoingOffPutsEveryLiftedBodyDown) {
    const OffCase& c = GetParam();
    setUp();
    levitating();
    body("box1");
    place("box1", {0, 0, 10});
    body("crew1", 95.0f);
    place("crew1", {0, 20, 100});
    body("prop1");
    place("prop1", {0, -20, 10});
    poll();
    ASSERT_EQ(dev()->levitated.size(), 2u);
    const auto trace = newTrace();
    if (c.reset) {
        everyone(kx::EV_RESET);
    } else {
        power(0);
    }
    const std::string code = c.reset ? "59" : "34";
    Lines want = {"fire MainState>" + std::string(c.reset ? "SetupEntry" : "PowerEntry") + " @" + code + " k1",
                  "exit LevitatingState",
                  "skill on stop 0",
                  "skill Blue Light on stop 4",
                  "exit MainState",
                  "enter MainState"};
    const Lines tail = c.reset ? Lines{"enter SetupEntry", "fire SetupEntry>SetupChoice @59 k0", "enter SetupChoice",
                                       "fire SetupChoice>OffState @59 k0"}
                               : Lines{"enter PowerEntry", "fire PowerEntry>PowerChoice @34 k0", "enter PowerChoice",
                                       "fire PowerChoice>OffState @34 k0"};
    want.insert(want.end(), tail.begin(), tail.end());
    want.push_back("enter OffState");
    want.push_back("skill neutral start 4");
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "dev1"), want);
    EXPECT_TRUE(dev()->levitated.empty());
    EXPECT_TRUE(nearly(force("box1"), NiPoint3::ZERO)) << force("box1").z;
    EXPECT_TRUE(nearly(force("crew1"), NiPoint3::ZERO)) << force("crew1").z;
    EXPECT_TRUE(nearly(force("prop1"), NiPoint3::ZERO));
    EXPECT_EQ(dev()->onActivity, nullptr);
    EXPECT_EQ(dev()->blueLightActivity, nullptr);
    EXPECT_EQ(actor("dev1")->GetNumActivities(), 1);  // "neutral"
    poll(60);
    EXPECT_EQ(state("dev1"), "OffState");
    EXPECT_EQ(propels(), 0);
}
INSTANTIATE_TEST_SUITE_P(Table, DeviceOff, ::testing::ValuesIn(kOffs), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- cord events and relays

// Every cord event restarts the power choice; a detach forgets only the cord it names.
struct CordCase {
    const char* name;
    int code;
    const char* from;  // the event's actor
    long fromPower;    // written on the sender first; -1: no "On" at all
    const char* held;  // the cord held afterwards (null: none)
    const char* after;
};
const CordCase kCords[] = {
    {"ItsOwnCordsDetachForgetsItAndTurnsItOff", kx::EV_CORD_DETACHED, "cord1", 1, nullptr, "OffState"},
    {"AnotherCordsDetachKeepsItsCordAndWarmsUpAgain", kx::EV_CORD_DETACHED, "fakecord1", 0, "cord1", "WarmUpState"},
    {"APowerEventRestartsTheWarmUp", kx::EV_CORD_POWER, "cord1", 1, "cord1", "WarmUpState"},
    {"AnUnpoweredCordAttachingTurnsItOff", kx::EV_CORD_ATTACHED, "fakecord1", 0, "fakecord1", "OffState"},
    {"ACordWithoutOnCountsAsUnpowered", kx::EV_CORD_ATTACHED, "fakecord1", -1, "fakecord1", "OffState"},
    {"APoweredCordAttachingWarmsItUp", kx::EV_CORD_ATTACHED, "fakecord1", 1, "fakecord1", "WarmUpState"},
};
void PrintTo(const CordCase& c, std::ostream* os) { *os << c.name; }
class DeviceCord : public Device, public ::testing::WithParamInterface<CordCase> {};

TEST_P(DeviceCord, EveryCordEventRestartsThePowerChoice) {
    const CordCase& c = GetParam();
    setUp();
    levitating();
    body("box1");
    place("box1", {0, 0, 10});
    poll();
    KxActor* from = actor(c.from);
    if (c.fromPower < 0) {
        from->RemoveAttribute("On");
    } else {
        from->SetAttribute("On", c.fromPower, false);
    }
    send(actor("dev1"), new KxActorEvent(from, c.code));
    EXPECT_EQ(state("dev1"), c.after);
    EXPECT_EQ(dev()->cord.get(), c.held ? actor(c.held) : nullptr);
    EXPECT_EQ(actor("dev1")->IsIgnoringCollWith(from), c.held && std::string(c.held) == c.from);
    // The field went off on the way: the body was put down.
    EXPECT_TRUE(dev()->levitated.empty());
    EXPECT_TRUE(nearly(force("box1"), NiPoint3::ZERO));
}
INSTANTIATE_TEST_SUITE_P(Table, DeviceCord, ::testing::ValuesIn(kCords), [](const auto& i) { return std::string(i.param.name); });

// The real cord removed: it tells the device, which forgets it and turns off.
TEST_F(Device, ARemovedCordIsForgottenAndTheDeviceTurnsOff) {
    setUp();
    levitating();
    remove("cord1");
    EXPECT_EQ(state("dev1"), "OffState");
    EXPECT_EQ(dev()->cord, nullptr);
    const auto trace = newTrace();
    send(actor("dev1"), new KxEvent(kx::EV_MOVED));
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "dev1"), {"fire MainState>MainState @47 k2"});
}

// The play interface's moves go on to the held cord, and to nothing without one.
struct RelayCase {
    const char* name;
    int code;
    int relayed;
};
const RelayCase kRelays[] = {
    {"RotatedIsRelayedAsConnEndRotated", kx::EV_ROTATED, kx::EV_CONN_END_ROTATED},
    {"MovedIsRelayedAsConnEndMoved", kx::EV_MOVED, kx::EV_CONN_END_MOVED},
    {"PlacedIsRelayedAsConnEndPlaced", kx::EV_PLACED, kx::EV_CONN_END_PLACED},
};
void PrintTo(const RelayCase& c, std::ostream* os) { *os << c.name; }
class DeviceRelay : public Device, public ::testing::WithParamInterface<RelayCase> {};

TEST_P(DeviceRelay, MovesGoOnToTheCord) {
    const RelayCase& c = GetParam();
    load(deviceLevel());  // the stand-in is the cord
    steps(1);
    for (bool withCord : {true, false}) {
        SCOPED_TRACE(withCord ? "with a cord" : "without a cord");
        if (withCord) send(actor("dev1"), new KxActorEvent(actor("fakecord1"), kx::EV_CORD_ATTACHED));
        else send(actor("dev1"), new KxActorEvent(actor("fakecord1"), kx::EV_CORD_DETACHED));
        const auto trace = newTrace();
        send(actor("dev1"), new KxEvent(c.code));
        Lines want = {"fire MainState>MainState @" + std::to_string(c.code) + " k2"};
        if (withCord) want.push_back("send fakecord1 @" + std::to_string(c.relayed));
        EXPECT_UNIT_TRACE(linesOf(trace->Take(), "dev1"), want);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, DeviceRelay, ::testing::ValuesIn(kRelays), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- failures and removal

// Without "Dummy" or "Outlet" the set-up choice leads to NoObjectsState, at every Reset too.
class DeviceNodes : public Device, public ::testing::WithParamInterface<const char*> {};

TEST_P(DeviceNodes, AModelWithoutItsNodesWaitsInNoObjectsState) {
    load(deviceLevel(GetParam()));
    steps(31);
    // The level's cord, attached as the level is announced, leads it through its power choice
    // (which asks for no nodes); a Reset is a set-up choice.
    everyone(kx::EV_RESET);
    EXPECT_EQ(state("dev1"), "NoObjectsState");
    steps(1);
    EXPECT_EQ(state("dev1"), "NoObjectsState");
}
INSTANTIATE_TEST_SUITE_P(Table, DeviceNodes, ::testing::Values("W7188NODUMMY", "W7188NOOUTLET"),
                         [](const auto& i) { return std::string(i.param); });

// A device without "Dummy" still takes its cord's power, but its field has no radius: nothing
// is ever inside it.
TEST_F(Device, WithoutDummyTheFieldIsEmpty) {
    setUp(deviceLevel("W7188NODUMMY"));
    EXPECT_EQ(dev()->fieldRadius, 0.0f);
    levitating();
    body("box1");
    place("box1", {0, 0, 10});
    place("crew1", {0, 0, 10});
    poll(3);
    EXPECT_TRUE(dev()->levitated.empty());
    EXPECT_EQ(propels(), 0);
}

// A lifted actor that is removed leaves the list at once; an actor that comes later is lifted
// as a newcomer.
TEST_F(Device, ARemovedLiftedActorIsForgottenAndANewOneIsLifted) {
    setUp();
    levitating();
    body("box1");
    place("box1", {0, 0, 10});
    poll();
    ASSERT_TRUE(listed("box1"));
    remove("box1");
    EXPECT_TRUE(dev()->levitated.empty());
    NiPointer<KxActor> newcomer = space()->AddActor("W7148", "box2");
    ASSERT_NE(newcomer.get(), nullptr);
    KxEventManager::Drain();
    body("box2");
    place("box2", {0, 0, 10});
    poll();
    EXPECT_TRUE(listed("box2"));
    EXPECT_TRUE(nearly(force("box2"), kLiftOf2));
}

// The device itself removed while its field lifts a body: the body is put down, as when the
// field goes off, and keeps none of the device's force.
TEST_F(Device, ARemovedDeviceSetsItsLiftedBodiesDown) {
    setUp();
    levitating();
    body("box1");
    place("box1", {0, 0, 10});
    poll();
    ASSERT_TRUE(listed("box1"));
    ASSERT_TRUE(nearly(force("box1"), kLiftOf2));
    remove("dev1");
    EXPECT_TRUE(nearly(force("box1"), NiPoint3::ZERO)) << force("box1").z;
}

// ---------------------------------------------------------------- with the real crew member

class DeviceAndCrew : public UnitScene {
protected:
    DeviceAndCrew() : UnitScene("w7188.so", {}, {"cn6902.so", "r4411.so"}) {}
};

// A crew member stands on the pad of a device powered through the real cord. Once the field
// is on and the run starts, the device propels it (85); in the air it has a body, which the
// field lifts with twice its weight: it rises faster and faster. The power is cut: its lift
// is undone, it falls back onto the pad and lands on its feet.
TEST_F(DeviceAndCrew, ACrewMemberOnAPoweredDeviceIsLiftedAndComesDownWhenThePowerIsCut) {
    load("space MainSpace\n"
         "actor TESTENV floor -\nend\n"
         "actor W7188 dev1\nend\n"
         "actor TESTUNIT gen1 -\n  at -150 0 0\n  attr ElectricSource s Outlet\nend\n"
         "actor CN6902 cord1\n  attr Actor1 s gen1-Outlet\n  attr Actor2 s dev1-Outlet\nend\n"
         "actor R4411 crew\n  at 0 0 10\nend\n");
    steps(1);
    const auto trace = newTrace();
    actor("cord1")->SetAttribute("On", 1L, true);  // the powering unit starts
    KxEventManager::Drain();
    steps(50);
    ASSERT_EQ(state("dev1"), "LevitatingState");
    EXPECT_EQ(state("crew"), "RestState");  // propelled before the run: it stays
    everyone(kx::EV_GO);
    KxActor* crew = actor("crew");
    steps(2);
    EXPECT_EQ(state("crew"), "FallingState");
    auto* dev = record<Record>("dev1");
    ASSERT_EQ(dev->levitated.size(), 1u);
    EXPECT_EQ(dev->levitated[0].get(), crew);
    // Half a second later, lifted: well above the pad and still rising.
    steps(15);
    const float z1 = crew->GetWorldTranslate().z;
    steps(5);
    const float z2 = crew->GetWorldTranslate().z;
    EXPECT_GT(z1, 50.0f);
    EXPECT_GT(z2 - z1, 0.0f);
    EXPECT_EQ(state("crew"), "FallingState");
    actor("cord1")->SetAttribute("On", 0L, true);
    KxEventManager::Drain();
    EXPECT_EQ(state("dev1"), "OffState");
    EXPECT_TRUE(dev->levitated.empty());
    ASSERT_NE(crew->GetDynBody(false), nullptr);
    EXPECT_TRUE(nearly(crew->GetDynBody(false)->appliedForce, NiPoint3::ZERO));
    for (int i = 0; i < 200 && state("crew") == "FallingState"; ++i) steps(1);
    EXPECT_EQ(state("crew"), "LandingGoodState");
    EXPECT_NEAR(crew->GetWorldTranslate().z, 10.0f, 0.5f);  // on the pad
    const Lines crewLines = linesOf(trace->Lines(), "crew");
    EXPECT_EQ(std::count(crewLines.begin(), crewLines.end(), "fire MainState>ChoiceEntry @85 k1"), 1);
}

}  // namespace
