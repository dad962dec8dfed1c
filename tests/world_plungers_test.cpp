// The villain's plunger activator (mk0019b), plunger door (mk0019a) and door panel (mk0004)
// through their real plug-ins and the game host: what presses the activator and whom it
// pushes, what a press activates, the door's count, wait, opening and pointer looks, the
// panel's relay; and the real crew member running into the activator that opens the door.
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "CrewScene.h"
#include "DoorPanelRecord.h"
#include "PlungerActivatorRecord.h"
#include "PlungerDoorRecord.h"
#include "UnitScene.h"
#include "stagecore/KxIcam.h"

namespace {

using namespace unit_test_support;
using ActivatorRecord = plunger_activator::PlungerActivatorRecord;
using DoorRecord = plunger_door::PlungerDoorRecord;
using PanelRecord = door_panel::DoorPanelRecord;

constexpr float kQuarter = 1.5707963f;

// Stand-ins for the villain (the whole code, either case) and an activator model without
// its plunger.
const std::vector<ExtraModel> kModels = {
    {"H2001", "class unit\n"},
    {"h2001", "class unit\n"},
    {"MK0019N", "class unit\nbehaviour murk_plunger_activator\nnode post - at 0 -10 20 box 10 5 20\n"
                "skill flash 1.0 loop\nskill plunger_in 0.4\nskill plunger_out 0.4\n"},
};

// An activator for the door "gate", the door, and the ones who walk into it.
const char* const kLevel =
    "space Plungers\n"
    "actor Mk0019b act1\n  attr Activate s gate\nend\n"
    "actor Mk0019a door1\n  at 200 0 0\n  attr Tagname s gate\n  attr Number i 1\nend\n"
    "actor R4490 crew1 -\n  at 0 100 0\nend\n"
    "actor H2001 murk1 -\n  at 0 100 0\nend\n"
    "actor h2001 murk2 -\n  at 0 100 0\nend\n"
    "actor W7990 prop1 -\n  at 0 100 0\nend\n";

class Plungers : public UnitScene {
protected:
    Plungers() : UnitScene("mk0019b.so", kModels, {"mk0019a.so", "mk0004.so"}) {}
    void SetUp() override {
        UnitScene::SetUp();
        KxIcam::CleanUp();
    }
    ActivatorRecord* activator(const char* name = "act1") { return record<ActivatorRecord>(name); }
    NiAVObject* plunger(const char* name = "act1") { return activator(name)->plungerNode; }
    // The plunger's axis and place in the world.
    NiPoint3 axis() { return plunger()->GetWorldRotate() * NiPoint3::UNIT_Y; }
    NiPoint3 plungerAt() { return plunger()->GetWorldTranslate(); }
    // Updates until the activator's press has played out (0.4 s).
    void pressPlaysOut() { steps(13); }
    void stepOn(const char* unit, const char* node, const NiPoint3& step, const char* who = "crew1") {
        NiAVObject* object = node ? actor(unit)->GetObjectByName(node) : nullptr;
        send(actor(unit), new KxHitEvent(actor(who), step, object, kx::EV_STEP_ON));
    }
    void activate(const char* unit, const char* from = "act1") {
        send(actor(unit), new KxActorEvent(actor(from), kx::EV_ACTIVATE));
    }
};

int countOf(const Lines& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// ---------------------------------------------------------------- the activator's life

// Armed by the announcement of its "Activate", pressed by a step from above, it plays
// "plunger_in", then activates the door, plays "plunger_out" and lights its key; Stop takes
// "TurnedOn" away and brings it back to flashing.
TEST_F(Plungers, APressPlaysInThenActivatesTheTaggedDoorAndStopArmsItAgain) {
    load(kLevel);
    EXPECT_EQ(state("act1"), "FlashState");  // the level's announcement armed it
    auto trace = newTrace();
    everyone(kx::EV_GO);
    stepOn("act1", "Plunger", {0, 0, -20});
    pressPlaysOut();
    long on = -1;
    EXPECT_TRUE(actor("act1")->GetAttribute("TurnedOn", on));
    EXPECT_EQ(on, 1);
    everyone(kx::EV_RESET);
    const Lines all = trace->Take();
    EXPECT_UNIT_TRACE(linesOf(all, "act1"), {
        "fire MainState>MainState @43 k2",
        "attr TurnedOn=0",
        "send act1 @25",
        "skill plunger_in start 4",
        "fire FlashState>PlungerInState @64 k0",
        "exit FlashState",
        "skill flash stop 0",
        "enter PlungerInState",
        "attr TurnedOn=1",
        "send act1 @25",
        "camera action 220 type 0 for 2.00 s",
        "skill plunger_in end 4",
        "fire PlungerInState>KeyOnState @19 k0",
        "exit PlungerInState",
        "enter KeyOnState",
        "send door1 @38",
        "skill plunger_out start 4",
        "skill key on start 4",
        "fire MainState>MainEntry @59 k1",
        "exit KeyOnState",
        "skill plunger_out stop 4",
        "skill key on stop 4",
        "exit MainState",
        "camera priority 0",
        "enter MainState",
        "enter MainEntry",
        "fire MainEntry>FlashState @59 k0",
        "enter FlashState",
        "skill flash start 0",
    });
    EXPECT_FALSE(actor("act1")->HasAttribute("TurnedOn"));
    EXPECT_FALSE(activator()->running);
    EXPECT_EQ(activator()->activationTag, "gate");
    EXPECT_EQ(state("door1"), "ReadyState");
}

// ---------------------------------------------------------------- what presses it, as a table

enum class Touch { Sphere, Contact, StepOn };
struct PressCase {
    const char* name;
    Touch touch;
    bool go;
    const char* who;      // null: an event without an actor
    bool body;            // the toucher falls or is thrown
    NiPoint3 velocity;    // of its body, or of its scene node without one
    float along;          // sphere: where it stands, along the plunger's axis from the plunger
    float heading;        // its turn about Z (0: facing -Y, its back toward the plunger's front)
    const char* node;     // contact: the activator's touched node; step-on: the struck node
    float pointAlong;     // contact: the contact point, along the axis from the plunger
    NiPoint3 step;        // step-on: the step's direction
    bool pressed, pushed;
};
const NiPoint3 kStill{0, 0, 0};
const NiPoint3 kRunningIn{0, -60, 0};
const NiPoint3 kDown{0, 0, -20};
// The axis is (0, 0.8, 0.6): a heading of 0.45 keeps a crew member's back within the 0.707
// cone (0.8 cos 0.45 = 0.72), 0.5 leaves it (0.70).
const PressCase kPresses[] = {
    // the sphere: someone standing in front of it, facing it
    {"StandingInFrontFacingItIsPushedAndPresses", Touch::Sphere, true, "crew1", false, kStill, 12, 0, nullptr, 0, {}, true, true},
    {"TheVillainIsPushedAndPresses", Touch::Sphere, true, "murk1", false, kStill, 12, 0, nullptr, 0, {}, true, true},
    {"TheVillainInLowerCaseToo", Touch::Sphere, true, "murk2", false, kStill, 12, 0, nullptr, 0, {}, true, true},
    {"JustOverEightInFrontIsEnough", Touch::Sphere, true, "crew1", false, kStill, 8.1f, 0, nullptr, 0, {}, true, true},
    {"JustUnderEightInFrontIsNot", Touch::Sphere, true, "crew1", false, kStill, 7.9f, 0, nullptr, 0, {}, false, false},
    {"TurnedJustWithinTheConeIsPushed", Touch::Sphere, true, "crew1", false, kStill, 12, 0.45f, nullptr, 0, {}, true, true},
    {"TurnedJustOutOfTheConeIsNot", Touch::Sphere, true, "crew1", false, kStill, 12, 0.5f, nullptr, 0, {}, false, false},
    {"FacingAcrossIsNot", Touch::Sphere, true, "crew1", false, kStill, 12, kQuarter, nullptr, 0, {}, false, false},
    {"CreepingCountsAsStanding", Touch::Sphere, true, "crew1", false, {0, -2, 0}, 12, 0, nullptr, 0, {}, true, true},
    {"WalkingIsNot", Touch::Sphere, true, "crew1", false, {0, -3, 0}, 12, 0, nullptr, 0, {}, false, false},
    {"OneWithABodyIsNot", Touch::Sphere, true, "crew1", true, kStill, 12, 0, nullptr, 0, {}, false, false},
    {"APropIsNot", Touch::Sphere, true, "prop1", false, kStill, 12, 0, nullptr, 0, {}, false, false},
    {"NoActorIsNot", Touch::Sphere, true, nullptr, false, kStill, 12, 0, nullptr, 0, {}, false, false},
    {"BeforeGoTheSphereDoesNothing", Touch::Sphere, false, "crew1", false, kStill, 12, 0, nullptr, 0, {}, false, false},
    // contacts: something coming against the plunger from the front
    {"ACrewMemberRunningIntoItIsPushedAndPresses", Touch::Contact, true, "crew1", false, kRunningIn, 0, 0, "Plunger", 3, {}, true, true},
    {"ACrewMemberFallingOntoItIsPushedAndPresses", Touch::Contact, true, "crew1", true, {0, -100, -50}, 0, 0, "Plunger", 3, {}, true, true},
    {"ABodyPressesWithoutAPush", Touch::Contact, true, "prop1", true, {0, -100, 0}, 0, 0, "Plunger", 3, {}, true, false},
    {"APropWithoutABodyIsNot", Touch::Contact, true, "prop1", false, kRunningIn, 0, 0, "Plunger", 3, {}, false, false},
    {"ACrewMemberNotFacingItIsNot", Touch::Contact, true, "crew1", false, kRunningIn, 0, kQuarter, "Plunger", 3, {}, false, false},
    {"MovingAwayIsNot", Touch::Contact, true, "crew1", false, {0, 60, 0}, 0, 0, "Plunger", 3, {}, false, false},
    {"StandingAgainstItIsNot", Touch::Contact, true, "crew1", false, kStill, 0, 0, "Plunger", 3, {}, false, false},
    {"TwoInFrontIsNotEnough", Touch::Contact, true, "crew1", false, kRunningIn, 0, 0, "Plunger", 1.9f, {}, false, false},
    {"TheCapIsNotThePlungerForAContact", Touch::Contact, true, "crew1", false, kRunningIn, 0, 0, "PlungerCap", 3, {}, false, false},
    {"ThePostIsNot", Touch::Contact, true, "crew1", false, kRunningIn, 0, 0, "post", 3, {}, false, false},
    {"NoNodeIsNot", Touch::Contact, true, "crew1", false, kRunningIn, 0, 0, nullptr, 3, {}, false, false},
    {"NoActorTouchesNothing", Touch::Contact, true, nullptr, false, kRunningIn, 0, 0, "Plunger", 3, {}, false, false},
    {"BeforeGoAContactDoesNothing", Touch::Contact, false, "crew1", false, kRunningIn, 0, 0, "Plunger", 3, {}, false, false},
    // steps: coming down onto it, run or not, no push
    {"AStepDownOntoItPresses", Touch::StepOn, true, "crew1", false, kStill, 0, 0, "Plunger", 0, kDown, true, false},
    {"AStepDownBeforeGoPressesToo", Touch::StepOn, false, "crew1", false, kStill, 0, 0, "Plunger", 0, kDown, true, false},
    {"AStepOntoItsCapIsOntoThePlunger", Touch::StepOn, true, "crew1", false, kStill, 0, 0, "PlungerCap", 0, kDown, true, false},
    {"AStepFromBelowIsNot", Touch::StepOn, true, "crew1", false, kStill, 0, 0, "Plunger", 0, {0, 0, 20}, false, false},
    {"AStepAlongItsFaceIsNot", Touch::StepOn, true, "crew1", false, kStill, 0, 0, "Plunger", 0, {20, 0, 0}, false, false},
    {"AStepOntoThePostIsNot", Touch::StepOn, true, "crew1", false, kStill, 0, 0, "post", 0, kDown, false, false},
    {"TheEveryPollFormWithoutANodeIsNot", Touch::StepOn, true, "crew1", false, kStill, 0, 0, nullptr, 0, kDown, false, false},
};
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }
class PlungerPress : public Plungers, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PlungerPress, PressesAndPushesOnlyFromTheFront) {
    const PressCase& c = GetParam();
    load(kLevel);
    if (c.go) everyone(kx::EV_GO);
    KxActor* who = c.who ? actor(c.who) : nullptr;
    if (who) {
        who->SetTranslate(plungerAt() + axis() * c.along);
        who->SetRotate(NiMatrix3(5, c.heading));
        who->Update();
        if (c.body) who->GetDynBody(true)->SetVelocity(c.velocity);
        else who->worldVelocity = c.velocity;
    }
    NiAVObject* node = c.node ? actor("act1")->GetObjectByName(c.node) : nullptr;
    auto trace = newTrace();
    switch (c.touch) {
    case Touch::Sphere: send(actor("act1"), new KxSphereHitEvent(who, nullptr, plunger())); break;
    case Touch::Contact:
        send(actor("act1"), new KxContactEvent(kx::EV_CONTACT, who, node, plungerAt() + axis() * c.pointAlong, -axis()));
        break;
    case Touch::StepOn: send(actor("act1"), new KxHitEvent(who, c.step, node, kx::EV_STEP_ON)); break;
    }
    const Lines lines = linesOf(trace->Take(), "act1");
    EXPECT_EQ(state("act1"), c.pressed ? "PlungerInState" : "FlashState");
    const int pushes = c.who ? countOf(lines, std::string("send ") + c.who + " @87") : 0;
    EXPECT_EQ(pushes, c.pushed ? 1 : 0) << dump(lines);
    EXPECT_EQ(countOf(lines, "skill plunger_in start 4"), c.pressed ? 1 : 0) << dump(lines);
}
INSTANTIATE_TEST_SUITE_P(Table, PlungerPress, ::testing::ValuesIn(kPresses), [](const auto& i) { return std::string(i.param.name); });

// Once pressed, and before it is armed, it goes on pushing whoever stands or runs in front of
// it during a run, without pressing again.
TEST_F(Plungers, ItPushesInEveryStateDuringARunButPressesOnce) {
    // Without its "Activate" the level leaves it unarmed; written later, it arms.
    std::string level = kLevel;
    level.replace(level.find("  attr Activate s gate\n"), std::strlen("  attr Activate s gate\n"), "");
    load(level.c_str());
    everyone(kx::EV_GO);
    KxActor* crew = actor("crew1");
    crew->SetTranslate(plungerAt() + axis() * 12.0f);
    crew->Update();
    auto trace = newTrace();
    sphereHit("act1", "crew1");  // unarmed: pushed only
    EXPECT_EQ(state("act1"), "UnarmedState");
    actor("act1")->SetAttribute("Activate", "gate", true);
    KxEventManager::Drain();
    stepOn("act1", "Plunger", kDown);
    sphereHit("act1", "crew1");  // pressing: pushed only
    pressPlaysOut();
    send(actor("act1"), new KxContactEvent(kx::EV_CONTACT, crew, plunger(), plungerAt() + axis() * 3.0f, -axis()));
    crew->worldVelocity = kRunningIn;
    send(actor("act1"), new KxContactEvent(kx::EV_CONTACT, crew, plunger(), plungerAt() + axis() * 3.0f, -axis()));
    stepOn("act1", "Plunger", kDown);
    const Lines lines = linesOf(trace->Take(), "act1");
    EXPECT_EQ(countOf(lines, "send crew1 @87"), 3) << dump(lines);
    EXPECT_EQ(countOf(lines, "send door1 @38"), 1) << dump(lines);
    EXPECT_EQ(state("act1"), "KeyOnState");
    // After Stop nobody is pushed, and the next run's press activates again.
    everyone(kx::EV_RESET);
    sphereHit("act1", "crew1");
    everyone(kx::EV_GO);
    stepOn("act1", "Plunger", kDown);
    pressPlaysOut();
    const Lines again = linesOf(trace->Take(), "act1");
    EXPECT_EQ(countOf(again, "send crew1 @87"), 0) << dump(again);
    EXPECT_EQ(countOf(again, "send door1 @38"), 1) << dump(again);
}

// Whatever activity ends first while it presses completes the press.
TEST_F(Plungers, AnyActivityEndingWhileItPressesCompletesThePress) {
    load(kLevel);
    stepOn("act1", "Plunger", kDown);
    send(actor("act1"), new KxActivityEvent(nullptr));
    EXPECT_EQ(state("act1"), "KeyOnState");
}

// ---------------------------------------------------------------- what a press activates

// One 38 per press to every other unit whose text "Tagname" is the tag exactly.
TEST_F(Plungers, APressActivatesEveryOtherUnitTaggedExactlyWithItsActivate) {
    load("space Tags\n"
         "actor Mk0019b act1\n  attr Activate s gate\n  attr Tagname s gate\nend\n"
         "actor R4490 a -\n  attr Tagname s gate\nend\n"
         "actor R4490 b -\n  attr Tagname s Gate\nend\n"
         "actor R4490 c -\n  attr Tagname s gate2\nend\n"
         "actor R4490 d -\n  attr Tagname i 5\nend\n"
         "actor R4490 e -\nend\n"
         "actor TESTCONN f -\n  attr Tagname s gate\nend\n"
         "actor W7990 g -\n  attr Tagname s gate\nend\n");
    stepOn("act1", "Plunger", kDown, "a");
    auto trace = newTrace();
    pressPlaysOut();
    Lines sends;
    for (const std::string& l : linesOf(trace->Take(), "act1"))
        if (l.rfind("send ", 0) == 0) sends.push_back(l);
    // "f" is no unit; the activator is tagged "gate" itself but never activates itself.
    EXPECT_UNIT_TRACE(sends, {"send a @38", "send g @38"});
}

// The camera looks at a press when the first other activator of the space is on, or when
// there is none; a third activator is never asked.
struct PartnerCase {
    const char* name;
    const char* level;
    bool camera;
};
const PartnerCase kPartners[] = {
    {"NoPartnerLooks", "actor Mk0019b act1\n  attr Activate s gate\nend\n", true},
    {"APartnerThatIsOnLooks", "actor Mk0019b act1\n  attr Activate s gate\nend\nactor Mk0019b act2\n  attr TurnedOn i 1\nend\n", true},
    {"APartnerThatIsOffDoesNot", "actor Mk0019b act1\n  attr Activate s gate\nend\nactor Mk0019b act2\n  attr TurnedOn i 0\nend\n", false},
    {"APartnerNeverTurnedOnDoesNot", "actor Mk0019b act1\n  attr Activate s gate\nend\nactor Mk0019b act2\nend\n", false},
    {"APartnerInCapitalsCounts", "actor Mk0019b act1\n  attr Activate s gate\nend\nactor MK0019N act2\nend\nactor Mk0019b act3\n  attr TurnedOn i 1\nend\n", true},
    {"OnlyTheFirstPartnerIsAsked", "actor Mk0019b act1\n  attr Activate s gate\nend\nactor Mk0019b act2\nend\nactor Mk0019b act3\n  attr TurnedOn i 1\nend\n", false},
    {"APartnerBeforeItCountsToo", "actor Mk0019b act2\n  attr TurnedOn i 1\nend\nactor Mk0019b act1\n  attr Activate s gate\nend\n", true},
};
void PrintTo(const PartnerCase& c, std::ostream* os) { *os << c.name; }
class PlungerPartner : public Plungers, public ::testing::WithParamInterface<PartnerCase> {};

TEST_P(PlungerPartner, TheCameraLooksAtAPressWhenThePartnerIsOn) {
    const PartnerCase& c = GetParam();
    load(std::string("space Partners\n") + c.level + "actor R4490 crew1 -\nend\n");
    auto trace = newTrace();
    stepOn("act1", "Plunger", kDown);
    EXPECT_EQ(countOf(linesOf(trace->Take(), "act1"), "camera action 220 type 0 for 2.00 s"), c.camera ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Table, PlungerPartner, ::testing::ValuesIn(kPartners), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- arming

TEST_F(Plungers, WithoutActivateItStaysUnarmedAndStopOnlyEndsTheRun) {
    load("space Unarmed\nactor Mk0019b act1\nend\nactor R4490 crew1 -\nend\n");
    everyone(kx::EV_GO);
    auto trace = newTrace();
    everyone(kx::EV_RESET);
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "act1"), {});
    EXPECT_EQ(state("act1"), "UnarmedState");
    EXPECT_FALSE(activator()->running);
    // Not pressed either: an unarmed activator has no transition for it.
    stepOn("act1", "Plunger", kDown);
    EXPECT_EQ(state("act1"), "UnarmedState");
}

// An empty "Activate" keeps it unarmed until Stop finds the attribute; its presses then
// activate nothing, not even the units whose "Tagname" is empty.
TEST_F(Plungers, AnEmptyActivateArmsOnlyAtStopAndActivatesNothing) {
    load("space Empty\nactor Mk0019b act1\nend\nactor R4490 crew1 -\n  attr Tagname s x\nend\n");
    actor("act1")->SetAttribute("Activate", "", true);
    actor("crew1")->SetAttribute("Tagname", "", false);
    KxEventManager::Drain();
    EXPECT_EQ(state("act1"), "UnarmedState");
    everyone(kx::EV_RESET);
    EXPECT_EQ(state("act1"), "FlashState");
    auto trace = newTrace();
    stepOn("act1", "Plunger", kDown);
    pressPlaysOut();
    EXPECT_EQ(state("act1"), "KeyOnState");
    for (const std::string& l : linesOf(trace->Take(), "act1")) EXPECT_EQ(l.find("@38"), std::string::npos) << l;
}

struct ArmingCase {
    const char* name;
    bool text;            // "Activate" written as text (else as a number)
    const char* later;    // a second value written afterwards, or null
    const char* tag;      // what it keeps
    const char* state;
};
const ArmingCase kArming[] = {
    {"TheFirstValueArmsIt", true, nullptr, "gate", "FlashState"},
    {"ALaterValueIsIgnored", true, "other", "gate", "FlashState"},
    {"ANumberIsNoTag", false, nullptr, "", "UnarmedState"},
};
void PrintTo(const ArmingCase& c, std::ostream* os) { *os << c.name; }
class PlungerArming : public Plungers, public ::testing::WithParamInterface<ArmingCase> {};

TEST_P(PlungerArming, TakesItsTagFromTheFirstTextActivate) {
    const ArmingCase& c = GetParam();
    load("space Arming\nactor Mk0019b act1\nend\n");
    if (c.text) actor("act1")->SetAttribute("Activate", "gate", true);
    else actor("act1")->SetAttribute("Activate", 7L, true);
    KxEventManager::Drain();
    if (c.later) actor("act1")->SetAttribute("Activate", c.later, true);
    KxEventManager::Drain();
    EXPECT_EQ(activator()->activationTag, c.tag);
    EXPECT_EQ(state("act1"), c.state);
}
INSTANTIATE_TEST_SUITE_P(Table, PlungerArming, ::testing::ValuesIn(kArming), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- failure handling

// Its sphere is around the plunger: an actor with a body volume there raises 39 on every
// update; one without a plunger has no sphere.
struct SphereCase {
    const char* name;
    const char* type;
    int hits;
};
const SphereCase kSpheres[] = {{"ThePlungerHasASphere", "Mk0019b", 3}, {"NoPlungerNoSphere", "MK0019N", 0}};
void PrintTo(const SphereCase& c, std::ostream* os) { *os << c.name; }
class PlungerSphere : public Plungers, public ::testing::WithParamInterface<SphereCase> {};

TEST_P(PlungerSphere, ItsSphereIsAroundThePlunger) {
    const SphereCase& c = GetParam();
    load(std::string("space Sphere\nactor ") + c.type + " act1\nend\nactor R4491 feet1 -\n  at 0 19 17\nend\n");
    auto trace = newTrace();
    steps(3);
    EXPECT_EQ(countOf(linesOf(trace->Take(), "act1"), "fire MainState>MainState @39 k2"), c.hits);
}
INSTANTIATE_TEST_SUITE_P(Table, PlungerSphere, ::testing::ValuesIn(kSpheres), [](const auto& i) { return std::string(i.param.name); });

// Without its plunger it has no sphere and can never be pressed, not even by a step whose
// event names no node.
TEST_F(Plungers, WithoutAPlungerNodeNothingPressesItOrIsPushed) {
    load("space NoPlunger\nactor MK0019N act1\n  attr Activate s gate\nend\nactor R4490 crew1 -\n  at 0 12 18\nend\n");
    everyone(kx::EV_GO);
    EXPECT_EQ(activator()->plungerNode, nullptr);
    auto trace = newTrace();
    sphereHit("act1", "crew1");
    send(actor("act1"), new KxContactEvent(kx::EV_CONTACT, actor("crew1"), nullptr, {0, 3, 18}, {0, -1, 0}));
    stepOn("act1", nullptr, kDown);
    stepOn("act1", "post", kDown);
    // The run's own pushes are asked, and answer nothing.
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "act1"), {"fire MainState>MainState @39 k2", "fire MainState>MainState @53 k2"});
    EXPECT_EQ(state("act1"), "FlashState");
}

// A sphere hit or contact raised for a crew member that leaves its space before the
// activator takes it pushes no one: nothing is ever sent to an actor that is gone.
TEST_F(Plungers, APushNeverGoesToACrewMemberThatHasLeft) {
    load(kLevel);
    everyone(kx::EV_GO);
    KxActor* crew = actor("crew1");
    crew->SetTranslate(plungerAt() + axis() * 12.0f);
    crew->Update();
    KxEventManager::SendEvent(actor("act1"), new KxSphereHitEvent(crew, nullptr, plunger()));
    crew->worldVelocity = kRunningIn;
    KxEventManager::SendEvent(actor("act1"), new KxContactEvent(kx::EV_CONTACT, crew, plunger(), plungerAt() + axis() * 3.0f, -axis()));
    space()->DelActor(crew);
    auto trace = newTrace();
    KxEventManager::Drain();
    const Lines lines = linesOf(trace->Take(), "act1");
    EXPECT_EQ(countOf(lines, "send crew1 @87"), 0) << dump(lines);
    EXPECT_EQ(state("act1"), "PlungerInState");  // the press itself stands
}

// ---------------------------------------------------------------- the door

const char* const kDoorLevel =
    "space Doors\n"
    "actor Mk0019b act1\nend\n"
    "actor Mk0019a door1\n  attr Tagname s gate\n  attr Number i 2\n  attr Goal s yes\nend\n";

// Tagged, it counts two activations, announces the goal, waits more than a second, opens
// with the camera on it and stays open; Stop closes it and two more are needed.
TEST_F(Plungers, TheDoorCountsToItsNumberAnnouncesTheGoalWaitsASecondAndOpens) {
    load(kDoorLevel);
    EXPECT_EQ(state("door1"), "ReadyState");  // tagged by the level's announcement
    auto trace = newTrace();
    activate("door1");
    EXPECT_EQ(state("door1"), "ReadyState");
    activate("door1");
    steps(31);
    EXPECT_EQ(state("door1"), "OpeningState");
    steps(45);
    everyone(kx::EV_RESET);
    activate("door1");
    EXPECT_EQ(state("door1"), "ReadyState");
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "door1"), {
        "fire ReadyState>UnlockedState @38 k0",
        "exit ReadyState",
        "skill neutral stop 4",
        "enter UnlockedState",
        "send * @90",
        "fire UnlockedState>OpeningState @0 k0",
        "exit UnlockedState",
        "enter OpeningState",
        "skill opening start 20",
        "camera action 230 type 1 for 0.00 s",
        "skill opening end 20",
        "fire OpeningState>OpenState @19 k0",
        "exit OpeningState",
        "enter OpenState",
        "skill open start 20",
        "fire MainState>MainEntry @59 k1",
        "exit OpenState",
        "skill open stop 20",
        "exit MainState",
        "enter MainState",
        "enter MainEntry",
        "fire MainEntry>ReadyState @59 k0",
        "enter ReadyState",
        "skill neutral start 4",
    });
    EXPECT_EQ(record<DoorRecord>("door1")->activationCount, 1);
}

// Activations queued together (one update's panels) past the door's number announce the
// goal once: the first that completes the count leaves ReadyState, and no other counts.
TEST_F(Plungers, TheDoorAnnouncesOneGoalForActivationsQueuedTogether) {
    load(kDoorLevel);
    auto trace = newTrace();
    for (int i = 0; i < 4; ++i) KxEventManager::SendEvent(actor("door1"), new KxActorEvent(actor("act1"), kx::EV_ACTIVATE));
    KxEventManager::Drain();
    steps(31);
    activate("door1");
    EXPECT_EQ(state("door1"), "OpeningState");
    EXPECT_EQ(countOf(linesOf(trace->Take(), "door1"), "send * @90"), 1);
}

struct CountCase {
    const char* name;
    const char* number;  // the "Number" attribute line, or empty for none
    int activations;
    const char* state;   // after them
};
const CountCase kCounts[] = {
    {"WithNumberTwoTheFirstWaits", "  attr Number i 2\n", 1, "ReadyState"},
    {"WithNumberTwoTheSecondUnlocks", "  attr Number i 2\n", 2, "UnlockedState"},
    {"WithoutNumberTheFirstUnlocks", "", 1, "UnlockedState"},
    {"WithNumberThreeTheThirdUnlocks", "  attr Number i 3\n", 3, "UnlockedState"},
    {"NumberZeroIsNeverReached", "  attr Number i 0\n", 5, "ReadyState"},
    {"ANegativeNumberIsNeverReached", "  attr Number i -1\n", 5, "ReadyState"},
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
class DoorCount : public Plungers, public ::testing::WithParamInterface<CountCase> {};

TEST_P(DoorCount, UnlocksOnTheActivationThatReachesItsNumber) {
    const CountCase& c = GetParam();
    load(std::string("space Count\nactor Mk0019b act1\nend\nactor Mk0019a door1\n  attr Tagname s gate\n") + c.number + "end\n");
    for (int i = 0; i < c.activations; ++i) activate("door1");
    EXPECT_EQ(state("door1"), c.state);
}
INSTANTIATE_TEST_SUITE_P(Table, DoorCount, ::testing::ValuesIn(kCounts), [](const auto& i) { return std::string(i.param.name); });

// Activations while it is untagged, unlocked, opening or open are not counted.
TEST_F(Plungers, TheDoorIgnoresActivationsUnlessReady) {
    load("space Ignore\nactor Mk0019b act1\nend\nactor Mk0019a door1\n  attr Number i 1\nend\n");
    activate("door1");
    EXPECT_EQ(state("door1"), "UntaggedState");
    actor("door1")->SetAttribute("Tagname", "gate", true);
    KxEventManager::Drain();
    activate("door1");
    EXPECT_EQ(state("door1"), "UnlockedState");
    const int counted = record<DoorRecord>("door1")->activationCount;
    for (const int polls : {0, 31, 46}) {  // unlocked, opening, open
        steps(polls);
        const std::string before = state("door1");
        activate("door1");
        EXPECT_EQ(state("door1"), before);
        EXPECT_EQ(record<DoorRecord>("door1")->activationCount, counted);
    }
    EXPECT_EQ(state("door1"), "OpenState");
}

// The wait ends at the first poll that has added up more than a second, not at exactly one.
TEST_F(Plungers, TheUnlockWaitEndsOnlyPastOneSecond) {
    load("space Wait\nactor Mk0019b act1\nend\nactor Mk0019a door1\n  attr Tagname s gate\nend\n");
    activate("door1");
    space()->frameTime = 0.25f;
    for (int i = 0; i < 4; ++i) send(actor("door1"), new KxEvent(kx::EV_TICK));
    EXPECT_EQ(record<DoorRecord>("door1")->openDelay, 1.0f);
    EXPECT_EQ(state("door1"), "UnlockedState");
    send(actor("door1"), new KxEvent(kx::EV_TICK));
    EXPECT_EQ(state("door1"), "OpeningState");
}

// A door without "Goal" opens without telling anyone; an empty "Tagname" tags it; one told
// as a number does not.
struct TagCase {
    const char* name;
    const char* attributes;
    const char* state;  // after the level's announcement and one activation
    int goals;
};
const TagCase kTags[] = {
    {"WithGoalTheGoalIsAnnounced", "  attr Tagname s gate\n  attr Goal s x\n", "UnlockedState", 1},
    {"WithoutGoalItOpensQuietly", "  attr Tagname s gate\n", "UnlockedState", 0},
    {"AGoalAsANumberIsNoGoal", "  attr Tagname s gate\n  attr Goal i 1\n", "UnlockedState", 0},
    {"AnEmptyTagnameTagsIt", "  attr Tagname s \"\"\n", "UnlockedState", 0},
    {"ANumberTagnameDoesNot", "  attr Tagname i 4\n", "UntaggedState", 0},
    {"WithoutTagnameItStaysUntagged", "  attr Number i 1\n", "UntaggedState", 0},
};
void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }
class DoorTag : public Plungers, public ::testing::WithParamInterface<TagCase> {};

TEST_P(DoorTag, TaggedByAnyTextTagnameAndTellsTheGoalOnlyWithGoal) {
    const TagCase& c = GetParam();
    load(std::string("space Tag\nactor Mk0019b act1\nend\nactor Mk0019a door1\n") + c.attributes + "end\n");
    auto trace = newTrace();
    activate("door1");
    EXPECT_EQ(state("door1"), c.state);
    EXPECT_EQ(countOf(linesOf(trace->Take(), "door1"), "send * @90"), c.goals);
}
INSTANTIATE_TEST_SUITE_P(Table, DoorTag, ::testing::ValuesIn(kTags), [](const auto& i) { return std::string(i.param.name); });

// A door without "Tagname" never leaves UntaggedState: Stop, which re-enters every tagged
// door at ReadyState, leaves it untagged and deaf to activations.
TEST_F(Plungers, ADoorWithoutTagnameStaysUntaggedAfterStop) {
    load("space NoTag\nactor Mk0019b act1\nend\nactor Mk0019a door1\nend\n");
    everyone(kx::EV_RESET);
    EXPECT_EQ(state("door1"), "UntaggedState");
    activate("door1");
    EXPECT_EQ(state("door1"), "UntaggedState");
}

// The pointer shows "rollover" over a waiting or open door and "neutral" off it; only the
// open door takes a selection, and only the first one.
TEST_F(Plungers, ThePointerAndTheSelectionShowOnAWaitingAndAnOpenDoor) {
    load("space Pointer\nactor Mk0019b act1\nend\nactor Mk0019a door1\nend\n");
    KxActor* door = actor("door1");
    auto trace = newTrace();
    send(door, new KxEvent(kx::EV_MOUSE_ENTER));  // untagged: nothing
    door->SetAttribute("Tagname", "gate", true);
    KxEventManager::Drain();
    send(door, new KxEvent(kx::EV_MOUSE_ENTER));
    send(door, new KxEvent(kx::EV_MOUSE_LEAVE));
    send(door, new KxEvent(kx::EV_SELECTED));  // not open yet: nothing
    activate("door1");
    send(door, new KxEvent(kx::EV_MOUSE_ENTER));  // unlocked: nothing
    steps(31 + 46);
    send(door, new KxEvent(kx::EV_MOUSE_ENTER));
    send(door, new KxEvent(kx::EV_SELECTED));
    send(door, new KxEvent(kx::EV_SELECTED));
    send(door, new KxEvent(kx::EV_MOUSE_LEAVE));
    Lines looks;
    for (const std::string& l : linesOf(trace->Take(), "door1"))
        if (l.rfind("skill ", 0) == 0 && l.find("open") == std::string::npos) looks.push_back(l);
    EXPECT_UNIT_TRACE(looks, {
        "skill neutral start 4",   // ready
        "skill neutral stop 4",    // the pointer comes
        "skill rollover start 4",
        "skill rollover stop 4",   // and goes
        "skill neutral start 4",
        "skill neutral stop 4",    // unlocked: all looks end
        "skill rollover start 4",  // open
        "skill selected start 0",
        "skill rollover stop 4",
        "skill neutral start 4",
    });
}

// ---------------------------------------------------------------- the door panel

const char* const kPanelLevel =
    "space Panels\n"
    "actor Mk0019b act1\nend\n"
    "actor Mk0004 panel1\n  attr Number i 3\nend\n"
    "actor Mk0019a door1\n  attr Tagname s gate\nend\n";

// Announced, it flashes and counts three; its key light goes on and it activates the door.
// After Stop it waits in neutral for the next announcement, then needs three more.
TEST_F(Plungers, ThePanelRelaysItsThirdActivationAndAfterStopCountsAfresh) {
    load(kPanelLevel);
    KxActor* panel = actor("panel1");
    actor("door1")->SendAttributeEvents();
    KxEventManager::Drain();
    auto trace = newTrace();
    panel->SetAttribute("Tagname", "p1", true);
    panel->SetAttribute("Activate", "gate", true);
    KxEventManager::Drain();
    activate("panel1");
    activate("panel1");
    EXPECT_EQ(state("panel1"), "FlashState");
    activate("panel1");
    EXPECT_EQ(state("door1"), "UnlockedState");
    everyone(kx::EV_RESET);
    activate("panel1");  // neutral: ignored
    panel->SendAttributeEvents();
    KxEventManager::Drain();
    activate("panel1");
    activate("panel1");
    EXPECT_EQ(state("panel1"), "FlashState");
    EXPECT_EQ(record<PanelRecord>("panel1")->activationCount, 2);
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "panel1"), {
        "attr Tagname=p1",
        "attr Activate=gate",
        "fire NeutralState>FlashState @25 k0",
        "exit NeutralState",
        "skill neutral stop 4",
        "enter FlashState",
        "skill flash start 0",
        "fire FlashState>KeyOnState @38 k0",
        "exit FlashState",
        "skill flash stop 0",
        "enter KeyOnState",
        "skill key1_on start 4",
        "send door1 @38",
        "fire MainState>MainEntry @59 k1",
        "exit KeyOnState",
        "skill key1_on stop 4",
        "exit MainState",
        "enter MainState",
        "enter MainEntry",
        "fire MainEntry>NeutralState @59 k0",
        "enter NeutralState",
        "skill neutral start 4",
        "fire NeutralState>FlashState @25 k0",
        "exit NeutralState",
        "skill neutral stop 4",
        "enter FlashState",
        "skill flash start 0",
    });
}

// Whichever of "Tagname" and "Activate" comes first, the second starts the flashing; a
// value that is not text is no announcement.
struct AnnounceCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> attributes;  // in order; a null value: a number
    const char* state;
};
const AnnounceCase kAnnouncements[] = {
    {"TagnameThenActivate", {{"Tagname", "p1"}, {"Activate", "gate"}}, "FlashState"},
    {"ActivateThenTagname", {{"Activate", "gate"}, {"Tagname", "p1"}}, "FlashState"},
    {"TagnameAlone", {{"Tagname", "p1"}}, "NeutralState"},
    {"ActivateAlone", {{"Activate", "gate"}}, "NeutralState"},
    {"AnEmptyActivateIsAnnounced", {{"Tagname", "p1"}, {"Activate", ""}}, "FlashState"},
    {"ANumberActivateIsNot", {{"Tagname", "p1"}, {"Activate", nullptr}}, "NeutralState"},
    {"ANumberTagnameIsNot", {{"Activate", "gate"}, {"Tagname", nullptr}}, "NeutralState"},
    {"ThenAnyAttributeWillDo", {{"Activate", "gate"}, {"Tagname", nullptr}, {"Tagname", "p1"}, {"Colour", "red"}}, "FlashState"},
};
void PrintTo(const AnnounceCase& c, std::ostream* os) { *os << c.name; }
class PanelAnnounce : public Plungers, public ::testing::WithParamInterface<AnnounceCase> {};

TEST_P(PanelAnnounce, FlashesOnceBothAttributesWereAnnounced) {
    const AnnounceCase& c = GetParam();
    load("space Announce\nactor Mk0019b act1\nend\nactor Mk0004 panel1\nend\n");
    for (const auto& [name, value] : c.attributes) {
        if (value) actor("panel1")->SetAttribute(name, value, true);
        else actor("panel1")->SetAttribute(name, 3L, true);
        KxEventManager::Drain();
    }
    EXPECT_EQ(state("panel1"), c.state);
}
INSTANTIATE_TEST_SUITE_P(Table, PanelAnnounce, ::testing::ValuesIn(kAnnouncements), [](const auto& i) { return std::string(i.param.name); });

// Its targets are the other units whose "Tagname" is its "Activate": never itself, and with
// an empty "Activate" the units with an empty "Tagname".
TEST_F(Plungers, ThePanelActivatesEveryOtherUnitTaggedWithItsActivate) {
    load("space Targets\n"
         "actor Mk0019b act1\nend\n"
         "actor Mk0004 panel1\n  attr Tagname s loop\n  attr Activate s loop\nend\n"
         "actor Mk0004 panel2\n  attr Tagname s x\n  attr Activate s \"\"\nend\n"
         "actor R4490 a -\n  attr Tagname s loop\nend\n"
         "actor R4490 b -\n  attr Tagname s \"\"\nend\n");
    auto trace = newTrace();
    activate("panel1");
    activate("panel2");
    Lines sends;
    for (const std::string& l : trace->Take())
        if (l.find(": send ") != std::string::npos) sends.push_back(l);
    EXPECT_UNIT_TRACE(sends, {"panel1: send a @38", "panel2: send b @38"});
    EXPECT_EQ(state("panel1"), "KeyOnState");
    activate("panel1");  // lit: ignored
    EXPECT_EQ(state("panel1"), "KeyOnState");
}

// An activator, a panel and a door in a row: the press is relayed by the panel to the door,
// which announces the goal and opens.
TEST_F(Plungers, APressRelayedByAPanelOpensTheDoor) {
    load("space Chain\n"
         "actor Mk0019b act1\n  attr Activate s p1\nend\n"
         "actor Mk0004 panel1\n  attr Tagname s p1\n  attr Activate s gate\nend\n"
         "actor Mk0019a door1\n  attr Tagname s gate\n  attr Goal s yes\nend\n"
         "actor R4490 crew1 -\nend\n");
    everyone(kx::EV_GO);
    auto trace = newTrace();
    stepOn("act1", "Plunger", kDown);
    pressPlaysOut();
    steps(31 + 46);
    Lines chain;
    for (const std::string& l : trace->Take())
        if (l.find(": send ") != std::string::npos && l.find("@25") == std::string::npos) chain.push_back(l);
    EXPECT_UNIT_TRACE(chain, {"act1: send panel1 @38", "panel1: send door1 @38", "door1: send * @90"});
    EXPECT_EQ(state("door1"), "OpenState");
}

// ---------------------------------------------------------------- with the real crew member

using crew_test_support::CrewSceneBase;
using crew_test_support::contains;
using crew_test_support::lifeLine;

class PlungersAndCrew : public CrewSceneBase {
protected:
    PlungersAndCrew() : CrewSceneBase({"r4411.so", "mk0019b.so", "mk0019a.so"}) {}
};

// On Go the crew member runs along -Y into the plunger: the contact presses it and pushes the
// crew member, whose wall turn gives way to the push: it turns about and runs back. When the
// press has played, the activator activates the door; the door announces the goal (the crew
// member celebrates), opens a second later and stays open. Stop closes the door and arms the
// activator again.
TEST_F(PlungersAndCrew, ACrewMemberRunningIntoThePlungerIsPushedBackAndTheDoorOpens) {
    load("world_plungers");
    KxActor* crew = actor("crew");
    float pushedAt = 0.0f, solvedAt = 0.0f;
    at = [&](double t) {
        if (t < 2.78 && t > 2.76) pushedAt = crew->GetWorldTranslate().y;
        if (t < 3.21 && t > 3.19) solvedAt = crew->GetWorldTranslate().y;
    };
    runUntil(6.1);
    EXPECT_TRACE(lines([](const std::string& l) {
                     return (lifeLine(l) || contains(l, "act1: fire") || contains(l, "door1: fire")) &&
                            !contains(l, "@39") && !contains(l, "@25") && l.rfind("0.00 ", 0) != 0;
                 }),
                 {
                     "0.00 act1: enter MainState",
                     "0.00 act1: enter UnarmedState",
                     "0.00 door1: enter MainState",
                     "0.00 door1: enter UntaggedState",
                     "0.00 crew: enter MainState",
                     "0.00 crew: enter RestState",
                     "0.00 crew: skill at_rest start 0",
                     "0.00 act1: exit UnarmedState",
                     "0.00 act1: enter FlashState",
                     "0.00 act1: skill flash start 0",
                     "0.00 door1: exit UntaggedState",
                     "0.00 door1: enter ReadyState",
                     "0.00 door1: skill neutral start 4",
                     "0.10 crew: camera priority 0",
                     "0.50 act1: fire MainState>MainState @43 k2",
                     "0.50 crew: camera action 30 type 1 for 0.00 s",
                     "0.50 crew: exit RestState",
                     "0.50 crew: skill at_rest stop 0",
                     "0.50 crew: enter RunningState",
                     "0.50 crew: skill running start 18",
                     "0.50 crew: camera action 30 type 1 for 0.00 s",
                     "2.77 crew: exit RunningState",
                     "2.77 crew: skill running stop 18",
                     "2.77 crew: enter MainChoice",
                     "2.77 crew: enter WallTurnState",
                     "2.77 crew: skill wallturn start 20",
                     "2.77 act1: send crew @87",
                     "2.77 act1: fire FlashState>PlungerInState @53 k0",
                     "2.77 act1: exit FlashState",
                     "2.77 act1: skill flash stop 0",
                     "2.77 act1: enter PlungerInState",
                     "2.77 act1: skill plunger_in start 4",
                     "2.77 act1: camera action 220 type 0 for 2.00 s",
                     "2.77 crew: exit WallTurnState",
                     "2.77 crew: skill wallturn stop 20",
                     "2.77 crew: exit MainState",
                     "2.77 crew: enter MainState",
                     "2.77 crew: enter ChoiceEntry",
                     "2.77 crew: enter MainChoice",
                     "2.77 crew: enter RunningState",
                     "2.77 crew: skill running start 18",
                     "2.77 crew: camera action 30 type 1 for 0.00 s",
                     "3.17 act1: skill plunger_in end 4",
                     "3.17 act1: fire PlungerInState>KeyOnState @19 k0",
                     "3.17 act1: exit PlungerInState",
                     "3.17 act1: enter KeyOnState",
                     "3.17 act1: send door1 @38",
                     "3.17 act1: skill plunger_out start 4",
                     "3.17 act1: skill key on start 4",
                     "3.17 door1: fire ReadyState>UnlockedState @38 k0",
                     "3.17 door1: exit ReadyState",
                     "3.17 door1: skill neutral stop 4",
                     "3.17 door1: enter UnlockedState",
                     "3.17 door1: send * @90",
                     "3.20 crew: exit RunningState",
                     "3.20 crew: skill running stop 18",
                     "3.20 crew: enter MainChoice",
                     "3.20 crew: enter SolvedState",
                     "3.20 crew: skill at_rest start 0",
                     "3.20 crew: camera zoom R4411",
                     "3.23 crew: skill at_rest stop 0",
                     "3.23 crew: skill victory start 0",
                     "3.57 act1: skill plunger_out end 4",
                     "4.17 door1: fire UnlockedState>OpeningState @0 k0",
                     "4.17 door1: exit UnlockedState",
                     "4.17 door1: enter OpeningState",
                     "4.17 door1: skill opening start 20",
                     "4.17 door1: camera action 230 type 1 for 0.00 s",
                     "5.67 door1: skill opening end 20",
                     "5.67 door1: fire OpeningState>OpenState @19 k0",
                     "5.67 door1: exit OpeningState",
                     "5.67 door1: enter OpenState",
                     "5.67 door1: skill open start 20",
                     "6.00 act1: fire MainState>MainEntry @59 k1",
                     "6.00 act1: exit KeyOnState",
                     "6.00 act1: skill key on stop 4",
                     "6.00 act1: exit MainState",
                     "6.00 act1: camera priority 0",
                     "6.00 act1: enter MainState",
                     "6.00 act1: enter MainEntry",
                     "6.00 act1: fire MainEntry>FlashState @59 k0",
                     "6.00 act1: enter FlashState",
                     "6.00 act1: skill flash start 0",
                     "6.00 door1: fire MainState>MainEntry @59 k1",
                     "6.00 door1: exit OpenState",
                     "6.00 door1: skill open stop 20",
                     "6.00 door1: exit MainState",
                     "6.00 door1: enter MainState",
                     "6.00 door1: enter MainEntry",
                     "6.00 door1: fire MainEntry>ReadyState @59 k0",
                     "6.00 door1: enter ReadyState",
                     "6.00 door1: skill neutral start 4",
                     "6.00 crew: exit SolvedState",
                     "6.00 crew: skill victory stop 0",
                     "6.00 crew: exit MainState",
                     "6.00 crew: camera priority 0",
                     "6.00 crew: enter MainState",
                     "6.00 crew: enter ChoiceEntry",
                     "6.00 crew: enter MainChoice",
                     "6.00 crew: enter RestState",
                     "6.00 crew: skill at_rest start 0",
                     "6.10 crew: camera priority 0",
                 });
    // Pushed back: it ran away from the plunger, along +Y, until the goal stopped it.
    EXPECT_GT(solvedAt, pushedAt + 20.0f) << pushedAt << " " << solvedAt;
    EXPECT_EQ(state("act1"), "FlashState");
    EXPECT_EQ(state("door1"), "ReadyState");
    EXPECT_FALSE(actor("act1")->HasAttribute("TurnedOn"));
}

}  // namespace
