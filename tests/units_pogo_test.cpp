// The pogo generator (w7045) through its real plug-in and the game host: its set-up, the
// three presses and the pushes, the start-up that switches its cord on, Reset, the cord it
// keeps and relays to, and a generator that powers the real anti-gravity device through the
// real electric cord.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "PogoRecord.h"
#include "TimedTrace.h"
#include "UnitScene.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxIcam.h"

namespace {

using namespace unit_test_support;
using Record = pogo::PogoGenRecord;

constexpr float kQuarter = 1.5707963f;
constexpr float kHalf = 3.1415927f;
// Plunger2 in the generator's model; every plunger's axis points up and back.
const NiPoint3 kPlunger2(0, 0, 24);
const NiPoint3 kAxis(0, 0.8f, 0.6f);
const NiPoint3 kDown(0, 0, -1);

// Generators that lack a node, and one whose cap carries a node with a long name.
std::string pogoModel(const char* without, const char* more = "") {
    std::string text = "class unit\nbehaviour pogo_gen\n";
    for (const char* n : {"Plunger1", "Plunger1a", "Plunger2", "Plunger2a", "Plunger3", "Plunger3a"}) {
        if (std::string(n) == without) continue;
        const bool cap = n[8] == 'a';
        const std::string parent = cap && std::string(n).substr(0, 8) != without ? std::string(n).substr(0, 8) : "-";
        text += std::string("node ") + n + " " + parent + (cap ? " at 0 0 4 sphere 2\n" : " at 0 0 24 rotate 1 0 0 -0.6435011 sphere 4\n");
    }
    return text + more + "node Outlet - at 0 15 10\nskill neutral 0.5\nskill plunger2_in 0.4\n";
}
const std::vector<ExtraModel>& models() {
    static const std::vector<std::string> texts = {
        pogoModel("Plunger1"), pogoModel("Plunger2"), pogoModel("Plunger3"), pogoModel("Plunger2a"),
        pogoModel("", "node Plunger2aa Plunger2a at 0 0 1\nnode PlungerX - at 0 0 40\n")};
    static const std::vector<ExtraModel> list = {
        {"W7045NO1", texts[0].c_str()}, {"W7045NO2", texts[1].c_str()}, {"W7045NO3", texts[2].c_str()},
        {"W7045NOCAP2", texts[3].c_str()}, {"W7045LONG", texts[4].c_str()},
    };
    return list;
}

const char* const kLevel =
    "space Pogo\n"
    "actor W7045 pogo1\nend\n"
    "actor R4490 crew1 -\n  at 0 200 2\nend\n"
    "actor W7990 prop1 -\n  at 200 0 2\nend\n"
    "actor W7990 wire1 -\n  at 0 -200 2\nend\n"
    "actor W7990 wire2 -\n  at 0 -300 2\nend\n";

enum class Press { Sphere, Contact, StepOn };

class Pogo : public UnitScene {
protected:
    Pogo() : UnitScene("w7045.so", models(), {"cn6902.so", "w7188.so"}) {}
    void loadPogo(const std::string& text = kLevel) {
        load(text);
        steps(1);
    }
    Record* pogo() { return record<Record>("pogo1"); }
    NiAVObject* node(const char* name) { return actor("pogo1")->GetObjectByName(name); }
    KxCollSphere* sphere(int plunger) {
        return plunger == 1 ? pogo()->sphere1 : plunger == 2 ? pogo()->sphere2 : plunger == 3 ? pogo()->sphere3 : nullptr;
    }
    void tick() { send(actor("pogo1"), new KxEvent(kx::EV_TICK)); }
    // Sends the event and answers whom the generator pushed away (87) meanwhile.
    std::vector<std::string> pushedBy(KxEvent* e) {
        const auto trace = newTrace();
        send(actor("pogo1"), e);
        std::vector<std::string> pushed;
        for (const std::string& l : linesOf(trace->Take(), "pogo1"))
            if (l.size() > 9 && l.compare(l.size() - 4, 4, " @87") == 0) pushed.push_back(l.substr(5, l.size() - 9));
        return pushed;
    }
    void stepOn(const char* nodeName, const NiPoint3& direction = kDown) {
        send(actor("pogo1"), new KxHitEvent(actor("crew1"), direction, node(nodeName), kx::EV_STEP_ON));
    }
    long cordPower(const char* cord) {
        long on = -1;
        actor(cord)->GetAttribute("On", on);
        return on;
    }
};

// ---------------------------------------------------------------- set-up
TEST_F(Pogo, SetUpDeclaresItsOutletAndWaitsInNeutral) {
    const auto trace = newTrace();
    loadPogo();
    KxActor* self = actor("pogo1");
    std::string outlet;
    EXPECT_TRUE(self->GetAttribute("ElectricSource", outlet));
    EXPECT_EQ(outlet, "Outlet");
    EXPECT_EQ(self->unitFlag, 1);
    EXPECT_NE(pogo()->sphere1, nullptr);
    EXPECT_NE(pogo()->sphere2, nullptr);
    EXPECT_NE(pogo()->sphere3, nullptr);
    EXPECT_EQ(pogo()->plunger3a, node("Plunger3a"));
    EXPECT_FALSE(pogo()->isRunning);
    // The model's plungers lean back: their axis points up and back.
    EXPECT_TRUE(nearly(node("Plunger2")->GetWorldRotate() * NiPoint3::UNIT_Y, kAxis));
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "pogo1"), {
                                                           "attr ElectricSource=Outlet",
                                                           "send pogo1 @25",
                                                           "enter MainState",
                                                           "enter PogoStartState",
                                                           "fire PogoStartState>PogoSetupChoice @0 k0",
                                                           "exit PogoStartState",
                                                           "enter PogoSetupChoice",
                                                           "fire PogoSetupChoice>PogoNeutralState @0 k0",
                                                           "enter PogoNeutralState",
                                                           "skill neutral start 4",
                                                       });
}

struct ModelCase {
    const char* name;
    const char* type;
    const char* state;
    bool spheres;
};
const ModelCase kModelCases[] = {
    {"WithoutPlunger1", "W7045NO1", "PogoNoObjectsState", false},
    {"WithoutPlunger2", "W7045NO2", "PogoNoObjectsState", false},
    {"WithoutPlunger3", "W7045NO3", "PogoNoObjectsState", false},
    {"WithoutACapItStillWorks", "W7045NOCAP2", "PogoNeutralState", true},
};
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }
class PogoModel : public Pogo, public ::testing::WithParamInterface<ModelCase> {};

// A missing plunger leaves the generator in PogoNoObjectsState without a sphere: nothing
// presses it, and Reset brings it back there.
TEST_P(PogoModel, AMissingPlungerLeavesItWithoutObjects) {
    const ModelCase& c = GetParam();
    loadPogo(std::string("space Pogo\nactor ") + c.type + " pogo1\nend\nactor R4490 crew1 -\n  at 0 200 2\nend\n");
    EXPECT_EQ(state("pogo1"), c.state);
    EXPECT_EQ(pogo()->sphere1 != nullptr, c.spheres);
    EXPECT_EQ(pogo()->sphere3 != nullptr, c.spheres);
    if (c.spheres) return;
    everyone(kx::EV_GO);
    stepOn("Plunger3a");
    stepOn("Plunger1a");
    EXPECT_EQ(state("pogo1"), c.state);
    everyone(kx::EV_RESET);
    EXPECT_EQ(state("pogo1"), c.state);
}
INSTANTIATE_TEST_SUITE_P(Table, PogoModel, ::testing::ValuesIn(kModelCases), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- the presses, as a table
struct PressCase {
    const char* name;
    Press form;
    bool go;
    const char* who;       // the actor in the sphere or touching
    int plunger;           // sphere of plunger 1 to 3 (0: an unknown sphere); contact node
    const char* node;      // step-on: the node stepped on; contact: another node than the plunger
    NiPoint3 offset;       // sphere: the actor from the plunger; contact: the point from it; step-on: the direction
    float heading;         // of the actor
    bool body;
    NiPoint3 velocity;     // the body's, or the actor's own without one
    int pressed;           // 0: refused
    bool pushed;
};
const PressCase kPresses[] = {
    // In a sphere: a crew member standing upright more than 8 above the plunger along its axis.
    {"StandingOnPlunger2", Press::Sphere, true, "crew1", 2, nullptr, {0, 0, 15}, 0, false, {}, 2, true},
    {"StandingOnPlunger3", Press::Sphere, true, "crew1", 3, nullptr, {0, 0, 15}, 0, false, {}, 3, true},
    {"StandingTooLow", Press::Sphere, true, "crew1", 2, nullptr, {0, 0, 13}, 0, false, {}, 0, false},
    {"StandingFacingTheOtherWay", Press::Sphere, true, "crew1", 2, nullptr, {0, 0, 15}, kHalf, false, {}, 0, false},
    {"StillMoving", Press::Sphere, true, "crew1", 2, nullptr, {0, 0, 15}, 0, false, {0, 0, -3}, 0, false},
    {"FallingWithABody", Press::Sphere, true, "crew1", 2, nullptr, {0, 0, 15}, 0, true, {}, 0, false},
    {"NoCrewMemberInTheSphere", Press::Sphere, true, "prop1", 2, nullptr, {0, 0, 15}, 0, false, {}, 0, false},
    {"AnUnknownSphere", Press::Sphere, true, "crew1", 0, nullptr, {0, 0, 15}, 0, false, {}, 0, false},
    {"InTheSphereBeforeGo", Press::Sphere, false, "crew1", 2, nullptr, {0, 0, 15}, 0, false, {}, 0, false},
    // Touching: more than 2 above the plunger along its axis, coming down onto it.
    {"CrewLandingOnPlunger2", Press::Contact, true, "crew1", 2, nullptr, {0, 0, 5}, 0, true, {0, 0, -100}, 2, true},
    {"CrewLandingOnPlunger1", Press::Contact, true, "crew1", 1, nullptr, {0, 0, 5}, 0, true, {0, 0, -100}, 1, true},
    {"CrewWithoutABodyComingDown", Press::Contact, true, "crew1", 2, nullptr, {0, 0, 5}, 0, false, {0, 0, -50}, 2, true},
    {"ABodyLandingIsNotPushed", Press::Contact, true, "prop1", 2, nullptr, {0, 0, 5}, 0, true, {0, 0, -100}, 2, false},
    {"CrewLeaningAwayFromTheAxis", Press::Contact, true, "crew1", 2, nullptr, {0, 0, 5}, kQuarter, true, {0, 0, -100}, 0, false},
    {"TouchingTooLow", Press::Contact, true, "crew1", 2, nullptr, {0, 0, 3}, 0, true, {0, 0, -100}, 0, false},
    {"MovingUpAway", Press::Contact, true, "crew1", 2, nullptr, {0, 0, 5}, 0, true, {0, 0, 100}, 0, false},
    {"TouchingACap", Press::Contact, true, "crew1", 2, "Plunger2a", {0, 0, 5}, 0, true, {0, 0, -100}, 0, false},
    {"NeitherCrewNorBody", Press::Contact, true, "prop1", 2, nullptr, {0, 0, 5}, 0, false, {0, 0, -100}, 0, false},
    {"TouchingBeforeGo", Press::Contact, false, "crew1", 2, nullptr, {0, 0, 5}, 0, true, {0, 0, -100}, 0, false},
    // Stepping on: the step comes down against the plunger's axis, on it or its cap.
    {"SteppingOnPlunger2sCap", Press::StepOn, true, "crew1", 0, "Plunger2a", kDown, 0, false, {}, 2, false},
    {"SteppingOnPlunger1", Press::StepOn, true, "crew1", 0, "Plunger1", kDown, 0, false, {}, 1, false},
    {"SteppingOnPlunger3sCap", Press::StepOn, true, "crew1", 0, "Plunger3a", kDown, 0, false, {}, 3, false},
    {"SteppingOnBeforeGoPresses", Press::StepOn, false, "crew1", 0, "Plunger2", kDown, 0, false, {}, 2, false},
    {"SteppingUpward", Press::StepOn, true, "crew1", 0, "Plunger2", {0, 0, 1}, 0, false, {}, 0, false},
    {"SteppingOnTheHousing", Press::StepOn, true, "crew1", 0, "housing", kDown, 0, false, {}, 0, false},
    {"ThePollsFormWithoutAnObject", Press::StepOn, true, "crew1", 0, nullptr, kDown, 0, false, {}, 0, false},
};
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }
class PogoPress : public Pogo, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PogoPress, APressStartsItsAnimationAndLeavesNeutral) {
    const PressCase& c = GetParam();
    loadPogo();
    if (c.go) everyone(kx::EV_GO);
    KxActor* a = actor(c.who);
    const char* plungerNames[] = {"Plunger1", "Plunger1", "Plunger2", "Plunger3"};
    NiAVObject* plunger = node(plungerNames[c.plunger]);
    if (c.body) a->GetDynBody(true)->SetVelocity(c.velocity);
    else a->worldVelocity = c.velocity;
    KxIcam::CleanUp();
    const int camerasBefore = KxIcam::ActionList.count;
    KxEvent* e = nullptr;
    switch (c.form) {
    case Press::Sphere:
        place(c.who, plunger->GetWorldTranslate() + c.offset, c.heading);
        e = new KxSphereHitEvent(a, sphere(c.plunger), plunger);
        break;
    case Press::Contact:
        place(c.who, plunger->GetWorldTranslate() + c.offset, c.heading);
        e = new KxContactEvent(kx::EV_CONTACT, a, c.node ? node(c.node) : plunger, plunger->GetWorldTranslate() + c.offset,
                               -NiPoint3::UNIT_Z);
        break;
    case Press::StepOn: e = new KxHitEvent(a, c.offset, c.node ? node(c.node) : nullptr, kx::EV_STEP_ON); break;
    }
    EXPECT_EQ(pushedBy(e), c.pushed ? std::vector<std::string>{c.who} : std::vector<std::string>{});
    if (!c.pressed) {
        EXPECT_EQ(state("pogo1"), "PogoNeutralState");
        EXPECT_EQ(pogo()->plungerSkill, nullptr);
        return;
    }
    EXPECT_EQ(state("pogo1"), "PogoPressState");
    EXPECT_EQ(pogo()->pressedPlunger, c.pressed);
    ASSERT_NE(pogo()->plungerSkill, nullptr);
    EXPECT_EQ(pogo()->plungerSkill->GetName(), "plunger" + std::to_string(c.pressed) + "_in");
    EXPECT_EQ(pogo()->plungerSkill->GetMode(), 4);
    // Only a step on a plunger moves the camera.
    EXPECT_EQ(KxIcam::ActionList.count - camerasBefore, c.form == Press::StepOn ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Table, PogoPress, ::testing::ValuesIn(kPresses), [](const auto& i) { return std::string(i.param.name); });

// "Plunger3a" (nine characters) counts as a plunger by itself; a longer name does not and its
// parent is tried; a short name off the plungers counts as none of them.
struct NameCase {
    const char* name;
    const char* node;
    int pressed;
};
const NameCase kNames[] = {
    {"ANineCharacterCapCounts", "Plunger2a", 2},
    {"ATenCharacterNameGivesWayToItsParent", "Plunger2aa", 2},
    {"APlungerNameOfNoPlunger", "PlungerX", 0},
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
class PogoPlungerName : public Pogo, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PogoPlungerName, SteppingOnANodeFindsItsPlunger) {
    const NameCase& c = GetParam();
    loadPogo("space Pogo\nactor W7045LONG pogo1\nend\nactor R4490 crew1 -\n  at 0 200 2\nend\n");
    ASSERT_NE(node(c.node), nullptr);
    stepOn(c.node);
    EXPECT_EQ(state("pogo1"), c.pressed ? "PogoPressState" : "PogoNeutralState");
    if (c.pressed) {
        EXPECT_EQ(pogo()->pressedPlunger, c.pressed);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, PogoPlungerName, ::testing::ValuesIn(kNames), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- pushes without a press

// Once the generator has left neutral, a crew member standing or landing upright on a
// plunger during a run is still pushed away, without a press; one leaning away is not.
TEST_F(Pogo, AfterThePressCrewMembersAreStillPushedAway) {
    loadPogo();
    everyone(kx::EV_GO);
    stepOn("Plunger2");
    ASSERT_EQ(state("pogo1"), "PogoPressState");
    KxActor* crew = actor("crew1");
    NiAVObject* plunger = node("Plunger2");
    const std::vector<std::string> crew1 = {"crew1"};
    place("crew1", kPlunger2 + NiPoint3(0, 0, 15));
    EXPECT_EQ(pushedBy(new KxSphereHitEvent(crew, pogo()->sphere2, plunger)), crew1);
    place("crew1", kPlunger2 + NiPoint3(0, 0, 12));  // too low
    EXPECT_TRUE(pushedBy(new KxSphereHitEvent(crew, pogo()->sphere2, plunger)).empty());
    crew->GetDynBody(true)->SetVelocity({0, 0, -100});
    auto landing = [&] { return new KxContactEvent(kx::EV_CONTACT, crew, plunger, kPlunger2 + NiPoint3(0, 0, 5), -NiPoint3::UNIT_Z); };
    EXPECT_EQ(pushedBy(landing()), crew1);
    place("crew1", kPlunger2 + NiPoint3(0, 0, 15), kQuarter);
    EXPECT_TRUE(pushedBy(landing()).empty());
    // Before Go, or after Reset, nobody is pushed.
    everyone(kx::EV_RESET);
    place("crew1", kPlunger2 + NiPoint3(0, 0, 15));
    EXPECT_TRUE(pushedBy(landing()).empty());
    EXPECT_EQ(state("pogo1"), "PogoNeutralState");
}

// ---------------------------------------------------------------- the start-up

class PogoPowered : public Pogo {
protected:
    // A generator whose outlet a real cord joins to a real anti-gravity device.
    void loadPowered() {
        loadPogo(std::string(kLevel) +
                 "actor W7188 dev1\n  at 100 0 0\nend\n"
                 "actor CN6902 cord1\n  attr Actor1 s pogo1-Outlet\n  attr Actor2 s dev1-Outlet\nend\n");
        ASSERT_EQ(pogo()->cord.get(), actor("cord1"));
    }
};

// A step on a plunger: press (0.4 s), release for just over half a second (the top light),
// starting (the base light, the cord switched on, so the device warms up) until "starting"
// ends, then running until Reset, which switches the cord off twice: in the reset and in the
// neutral entry.
TEST_F(PogoPowered, APressStartsTheGeneratorWhichPowersItsCordUntilReset) {
    loadPowered();
    EXPECT_TRUE(actor("pogo1")->IsIgnoringCollWith(actor("cord1")));
    everyone(kx::EV_GO);
    testing_support::TimedTrace trace(*game_);
    stepOn("Plunger1a");
    steps(75);
    EXPECT_EQ(state("pogo1"), "PogoRunningState");
    EXPECT_EQ(cordPower("cord1"), 1);
    EXPECT_EQ(state("dev1"), "LevitatingState");
    everyone(kx::EV_RESET);
    EXPECT_EQ(cordPower("cord1"), 0);
    EXPECT_EQ(state("dev1"), "OffState");
    // The generator's life, the cord's power and the device switching on and lifting, in order.
    auto concerned = [](const std::string& l) {
        return l.rfind("pogo1: ", 0) == 0 || l.rfind("cord1: attr On=", 0) == 0 || l == "dev1: enter WarmUpState" || l == "dev1: enter LevitatingState";
    };
    EXPECT_UNIT_TRACE(trace.Stamped(concerned), {
                          "0.00 pogo1: skill plunger1_in start 4",
                          "0.00 pogo1: camera action 40 type 0 for 1.80 s",
                          "0.00 pogo1: fire PogoNeutralState>PogoPressState @64 k0",
                          "0.00 pogo1: exit PogoNeutralState",
                          "0.00 pogo1: skill neutral stop 4",
                          "0.00 pogo1: enter PogoPressState",
                          "0.43 pogo1: skill plunger1_in end 4",
                          "0.43 pogo1: fire PogoPressState>PogoReleaseState @19 k0",
                          "0.43 pogo1: exit PogoPressState",
                          "0.43 pogo1: enter PogoReleaseState",
                          "0.43 pogo1: skill plunger1_out start 4",
                          "0.43 pogo1: skill Blue lights Top on start 4",
                          "0.83 pogo1: skill plunger1_out end 4",
                          "0.93 pogo1: skill Blue lights Top on end 4",
                          "0.97 pogo1: fire PogoReleaseState>PogoStartingState @0 k0",
                          "0.97 pogo1: exit PogoReleaseState",
                          "0.97 pogo1: enter PogoStartingState",
                          "0.97 pogo1: skill starting start 4",
                          "0.97 pogo1: skill Blue lights Base on start 4",
                          "0.97 cord1: attr On=1",
                          "0.97 pogo1: send cord1 @25",
                          "0.97 dev1: enter WarmUpState",
                          "1.43 pogo1: skill Blue lights Base on end 4",
                          "1.93 pogo1: skill starting end 4",
                          "1.93 pogo1: fire PogoStartingState>PogoRunningState @19 k0",
                          "1.93 pogo1: exit PogoStartingState",
                          "1.93 pogo1: enter PogoRunningState",
                          "1.93 pogo1: skill on start 0",
                          "2.37 dev1: enter LevitatingState",
                          "2.53 pogo1: fire MainState>PogoResetPort @59 k1",
                          "2.53 pogo1: exit PogoRunningState",
                          "2.53 pogo1: skill on stop 0",
                          "2.53 pogo1: exit MainState",
                          "2.53 cord1: attr On=0",
                          "2.53 pogo1: send cord1 @25",
                          "2.53 pogo1: enter MainState",
                          "2.53 pogo1: enter PogoResetPort",
                          "2.53 pogo1: fire PogoResetPort>PogoSetupChoice @59 k0",
                          "2.53 pogo1: enter PogoSetupChoice",
                          "2.53 pogo1: fire PogoSetupChoice>PogoNeutralState @59 k0",
                          "2.53 pogo1: enter PogoNeutralState",
                          "2.53 pogo1: skill neutral start 4",
                          "2.53 cord1: attr On=0",
                          "2.53 pogo1: send cord1 @25",
                      });
}

// Half a second in the release is not yet enough; the poll that passes it starts up.
TEST_F(PogoPowered, TheReleaseEndsOnlyOnceItHasLastedLongerThanHalfASecond) {
    loadPowered();
    stepOn("Plunger2");
    KxSkill* press = pogo()->plungerSkill;
    ASSERT_NE(press, nullptr);
    send(actor("pogo1"), new KxActivityEvent(press));
    ASSERT_EQ(state("pogo1"), "PogoReleaseState");
    EXPECT_STREQ(pogo()->plungerSkill->GetName(), "plunger2_out");
    space()->frameTime = 0.125f;  // sums to 0.5 exactly
    for (int i = 0; i < 4; ++i) tick();
    EXPECT_EQ(pogo()->releaseTime, 0.5f);
    EXPECT_EQ(state("pogo1"), "PogoReleaseState");
    tick();
    EXPECT_EQ(state("pogo1"), "PogoStartingState");
    EXPECT_EQ(pogo()->plungerSkill, nullptr);
    EXPECT_EQ(cordPower("cord1"), 1);
}

// While starting, only the end of "starting" moves on; another activity's end is ignored.
TEST_F(PogoPowered, OnlyTheEndOfStartingLeadsToRunning) {
    loadPowered();
    stepOn("Plunger3");
    send(actor("pogo1"), new KxActivityEvent(pogo()->plungerSkill));
    space()->frameTime = 0.25f;
    for (int i = 0; i < 3; ++i) tick();
    ASSERT_EQ(state("pogo1"), "PogoStartingState");
    send(actor("pogo1"), new KxActivityEvent(pogo()->baseLightSkill));
    send(actor("pogo1"), new KxActivityEvent(pogo()->topLightSkill));
    EXPECT_EQ(state("pogo1"), "PogoStartingState");
    KxSkill* starting = pogo()->startingSkill;
    ASSERT_NE(starting, nullptr);
    send(actor("pogo1"), new KxActivityEvent(starting));
    EXPECT_EQ(state("pogo1"), "PogoRunningState");
    EXPECT_EQ(pogo()->startingSkill, nullptr);
    ASSERT_NE(pogo()->runSkill, nullptr);
    EXPECT_STREQ(pogo()->runSkill->GetName(), "on");
}

// Reset in every state of the start-up brings it back to neutral with the cord off and
// every skill released.
struct ResetCase {
    const char* name;
    int polls;  // of 0.25 s after the press animation ended
    bool pressEnded;
    const char* before;
};
const ResetCase kResets[] = {
    {"WhilePressing", 0, false, "PogoPressState"},
    {"WhileReleasing", 1, true, "PogoReleaseState"},
    {"WhileStarting", 3, true, "PogoStartingState"},
};
void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }
class PogoReset : public PogoPowered, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(PogoReset, ResetReturnsToNeutralWithTheCordOff) {
    const ResetCase& c = GetParam();
    loadPowered();
    everyone(kx::EV_GO);
    stepOn("Plunger2");
    if (c.pressEnded) send(actor("pogo1"), new KxActivityEvent(pogo()->plungerSkill));
    space()->frameTime = 0.25f;
    for (int i = 0; i < c.polls; ++i) tick();
    ASSERT_EQ(state("pogo1"), c.before);
    everyone(kx::EV_RESET);
    EXPECT_EQ(state("pogo1"), "PogoNeutralState");
    EXPECT_FALSE(pogo()->isRunning);
    EXPECT_EQ(cordPower("cord1"), 0);
    for (KxSkill* s : {pogo()->plungerSkill.get(), pogo()->startingSkill.get(), pogo()->baseLightSkill.get(),
                       pogo()->topLightSkill.get(), pogo()->runSkill.get()})
        EXPECT_EQ(s, nullptr);
    EXPECT_EQ(actor("pogo1")->GetNumActivities(), 1);  // "neutral"
}
INSTANTIATE_TEST_SUITE_P(Table, PogoReset, ::testing::ValuesIn(kResets), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- the cord

// The generator keeps the cord that announces itself, relays moves to it one event each,
// ignores a 33 from another cord and forgets its own on its 33.
TEST_F(Pogo, ItKeepsItsCordRelaysToItAndForgetsItOnlyOnItsOwnDetach) {
    loadPogo();
    KxActor* self = actor("pogo1");
    const auto trace = newTrace();
    for (int code : {kx::EV_PLACED, kx::EV_ROTATED, kx::EV_MOVED}) send(self, new KxEvent(code));  // nobody to tell
    send(self, new KxActorEvent(actor("wire1"), kx::EV_CORD_ATTACHED));
    EXPECT_TRUE(self->IsIgnoringCollWith(actor("wire1")));
    for (int code : {kx::EV_PLACED, kx::EV_ROTATED, kx::EV_MOVED}) send(self, new KxEvent(code));
    send(self, new KxActorEvent(actor("wire2"), kx::EV_CORD_DETACHED));
    EXPECT_EQ(pogo()->cord.get(), actor("wire1"));
    send(self, new KxActorEvent(actor("wire1"), kx::EV_CORD_DETACHED));
    EXPECT_EQ(pogo()->cord, nullptr);
    EXPECT_FALSE(self->IsIgnoringCollWith(actor("wire1")));
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "pogo1"), {
                                                           "fire MainState>MainState @63 k2",
                                                           "fire MainState>MainState @48 k2",
                                                           "fire MainState>MainState @47 k2",
                                                           "fire MainState>MainState @32 k2",
                                                           "fire MainState>MainState @63 k2",
                                                           "send wire1 @83",
                                                           "fire MainState>MainState @48 k2",
                                                           "send wire1 @84",
                                                           "fire MainState>MainState @47 k2",
                                                           "send wire1 @82",
                                                           "fire MainState>MainState @33 k2",
                                                           "fire MainState>MainState @33 k2",
                                                       });
}

// A cord that leaves the game without its detach (here one that never speaks) is still held,
// but nothing is written or relayed to it any more: an event queued for it would outlive it.
TEST_F(Pogo, ACordThatLeftTheGameIsNeverWrittenTo) {
    loadPogo();
    KxActor* self = actor("pogo1");
    send(self, new KxActorEvent(actor("wire1"), kx::EV_CORD_ATTACHED));
    everyone(kx::EV_GO);
    NiPointer<KxActor> wire = actor("wire1");
    remove("wire1");
    const auto trace = newTrace();
    send(self, new KxEvent(kx::EV_MOVED));
    stepOn("Plunger2");
    send(self, new KxActivityEvent(pogo()->plungerSkill));
    for (int i = 0; i < 20; ++i) tick();
    everyone(kx::EV_RESET);
    for (const std::string& l : trace->Take()) EXPECT_EQ(l.find("wire1"), std::string::npos) << l;
    EXPECT_EQ(pogo()->cord.get(), wire.get());
}

// Removing the cord's far end deletes the cord, which tells the generator: it forgets the
// cord and powers nothing; removing the generator takes the cord with it.
TEST_F(PogoPowered, RemovingEitherEndDeletesTheCordAndTheGeneratorForgetsIt) {
    loadPowered();
    NiPointer<KxActor> cord = actor("cord1");
    remove("dev1");
    steps(2);
    EXPECT_EQ(actor("cord1"), nullptr);
    EXPECT_EQ(pogo()->cord, nullptr);
    EXPECT_FALSE(actor("pogo1")->IsIgnoringCollWith(cord));
    everyone(kx::EV_GO);
    stepOn("Plunger2");
    steps(80);
    EXPECT_EQ(state("pogo1"), "PogoRunningState");
}

TEST_F(PogoPowered, RemovingTheGeneratorDeletesItsCord) {
    loadPowered();
    remove("pogo1");
    steps(2);
    EXPECT_EQ(actor("cord1"), nullptr);
}

}  // namespace
