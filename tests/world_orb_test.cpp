// The mind-control orb (mk0014) through its real plug-in and the game host: who takes it and
// when, which baddies hear of it, its spin, Stop and a missing centre; and the real crew
// member taking it on its way, which transforms the guard that stood in its way.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "CrewScene.h"
#include "MindControlOrbRecord.h"
#include "UnitScene.h"

namespace {

using namespace unit_test_support;
using Record = orb::MindControlOrbRecord;

// Baddies and others without a behaviour: a unit of the "H" family, one whose code begins
// with a small "h", an "H" actor that is no unit, and an orb without its centre.
const std::vector<ExtraModel> kOrbModels = {
    {"H7777", "class unit\n"},
    {"h7777", "class unit\n"},
    {"H7778", "class actor\n"},
    {"MK0099", "class unit\nbehaviour mind_control_orb\nskill at_rest 1.0 loop\nskill reward 1.5\n"},
};

const char* const kLevel =
    "space Orbs\n"
    "actor MK0014 orb1\nend\n"
    "actor R4490 crew1 -\n  at 0 30 0\nend\n"
    "actor W7990 prop -\n  at 30 0 0\nend\n"
    "actor H7777 baddie -\n  at 300 0 0\nend\n"
    "actor h7777 lower -\n  at 300 50 0\nend\n"
    "actor H7778 notunit -\n  at 300 100 0\nend\n";

class Orb : public UnitScene {
protected:
    Orb() : UnitScene("mk0014.so", kOrbModels) {}
    Record* orb(const char* name = "orb1") { return record<Record>(name); }
};

// ---------------------------------------------------------------- taking it, as a table
struct TakeCase {
    const char* name;
    bool go;
    int polls;
    const char* who;  // null: a sphere event without an actor
    bool carried;
    bool taken;
};
void PrintTo(const TakeCase& c, std::ostream* os) { *os << c.name; }
const TakeCase kTakes[] = {
    {"DuringARunFromTheThirdPollACrewMemberTakesIt", true, 3, "crew1", false, true},
    {"BeforeGoNobodyTakesIt", false, 3, "crew1", false, false},
    {"TwoPollsAreTooFew", true, 2, "crew1", false, false},
    {"ACarriedCrewMemberDoesNotTakeIt", true, 3, "crew1", true, false},
    {"AnActorOfAnotherFamilyDoesNotTakeIt", true, 3, "prop", false, false},
    {"AHitWithoutAnActorIsIgnored", true, 3, nullptr, false, false},
};
class OrbTake : public Orb, public ::testing::WithParamInterface<TakeCase> {};

// Taken, it plays "reward", loses its shadow and tells every unit of the "H" family, and
// nobody else.
TEST_P(OrbTake, ACrewMemberTakesItDuringARun) {
    const TakeCase& c = GetParam();
    load(kLevel);
    if (c.go) everyone(kx::EV_GO);
    steps(c.polls);
    if (c.carried) actor("prop")->AttachActor(actor("crew1"), nullptr, true);
    const auto trace = newTrace();
    sphereHit("orb1", c.who);
    if (c.taken) {
        EXPECT_EQ(state("orb1"), "RewardState");
        EXPECT_UNIT_TRACE(linesOf(trace->Take(), "orb1"),
                          {"fire SpinningState>RewardState @39 k0", "exit SpinningState", "skill at_rest stop 0",
                           "enter RewardState", "skill reward start 4", "send baddie @88", "shadow off"});
    } else {
        EXPECT_EQ(state("orb1"), "SpinningState");
        EXPECT_UNIT_TRACE(linesOf(trace->Take(), "orb1"), {});
    }
}
INSTANTIATE_TEST_SUITE_P(Table, OrbTake, ::testing::ValuesIn(kTakes), [](const auto& i) { return std::string(i.param.name); });

// Once taken it stays so for the run; Stop sets it spinning again with its shadow, and it
// waits for the next Go and three polls.
TEST_F(Orb, OnceARunUntilStop) {
    load(kLevel);
    everyone(kx::EV_GO);
    steps(3);
    sphereHit("orb1", "crew1");
    steps(60);
    sphereHit("orb1", "crew1");
    EXPECT_EQ(state("orb1"), "RewardState");
    const auto trace = newTrace();
    everyone(kx::EV_RESET);
    EXPECT_EQ(state("orb1"), "SpinningState");
    EXPECT_FALSE(orb()->running);
    EXPECT_EQ(orb()->pollCount, 0.0f);
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "orb1"),
                      {"fire MainState>ResetPort @59 k1", "exit RewardState", "shadow on", "exit MainState",
                       "enter MainState", "enter ResetPort", "fire ResetPort>SpinningState @59 k0",
                       "enter SpinningState", "skill at_rest start 0"});
    steps(3);
    sphereHit("orb1", "crew1");
    EXPECT_EQ(state("orb1"), "SpinningState");
    everyone(kx::EV_GO);
    sphereHit("orb1", "crew1");
    EXPECT_EQ(state("orb1"), "RewardState");
}

// ---------------------------------------------------------------- the spin
struct SpinCase {
    const char* name;
    float frameTime;
    int polls;
    float turned;  // radians about the vertical axis
};
void PrintTo(const SpinCase& c, std::ostream* os) { *os << c.name; }
const SpinCase kSpins[] = {
    {"OneAndAHalfRadiansASecond", 1.0f / 30.0f, 10, 0.5f},
    {"ALongerFrameTurnsItFurther", 0.1f, 3, 0.45f},
    {"NoFrameTimeNoTurn", 0.0f, 5, 0.0f},
};
class OrbSpin : public Orb, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(OrbSpin, TurnsByItsRateTimesTheFrameTime) {
    const SpinCase& c = GetParam();
    load(kLevel);
    space()->frameTime = c.frameTime;
    for (int i = 0; i < c.polls; ++i) send(actor("orb1"), new KxEvent(kx::EV_TICK));
    const NiPoint3 y = actor("orb1")->GetWorldRotate() * NiPoint3::UNIT_Y;
    const NiPoint3 want = NiMatrix3(5, c.turned) * NiPoint3::UNIT_Y;
    EXPECT_TRUE(nearly(y, want, 1e-4f)) << y.x << " " << y.y;
    EXPECT_EQ(orb()->pollCount, static_cast<float>(c.polls));
}
INSTANTIATE_TEST_SUITE_P(Table, OrbSpin, ::testing::ValuesIn(kSpins), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- the real sphere
// A crew member with a volume standing at the orbs: the one with its "DummyCenter" is taken
// through its own sphere, the one without has none.
TEST_F(Orb, WithoutItsCentreItCannotBeTaken) {
    load("space Spheres\n"
         "actor MK0014 orb1\nend\n"
         "actor MK0099 bare\n  at 200 0 0\nend\n"
         "actor R4491 crew1 -\n  at 0 0 0\nend\n"
         "actor R4491 crew2 -\n  at 200 0 0\nend\n");
    everyone(kx::EV_GO);
    steps(4);
    EXPECT_EQ(state("orb1"), "RewardState");
    EXPECT_EQ(state("bare"), "SpinningState");
}

// ---------------------------------------------------------------- with the real crew member
class OrbCrew : public crew_test_support::CrewSceneBase {
protected:
    OrbCrew() : CrewSceneBase({"r4411.so", "mk0014.so", "h2002.so"}) {}
};

// The crew member runs through the orb on its way; the guard ahead, who needs one orb,
// transforms and vanishes, and the crew member runs on through where it stood.
TEST_F(OrbCrew, TheCrewMemberTakesTheOrbAndTheGuardAheadVanishes) {
    load("world_orb", false);
    KxActor* crew = actor("crew");
    KxActor* guard = actor("guard");
    at = [&](double t) {
        if (std::fabs(t - 0.1) < 1e-3) send(nullptr, new KxEvent(kx::EV_GO));
    };
    runUntil(4.0);
    EXPECT_EQ(state("orb"), "RewardState");
    EXPECT_EQ(state("guard"), "TransformState");
    EXPECT_TRUE(guard->GetAppCulled());
    EXPECT_EQ(state("crew"), "RunningState");
    EXPECT_LT(crew->GetWorldTranslate().y, -60.0f);
    EXPECT_EQ(crew->attachedTo, nullptr);
    Lines events;
    for (const std::string& l : lines([](const std::string& l) {
             return crew_test_support::contains(l, "@88") || crew_test_support::contains(l, "shadow") ||
                    crew_test_support::contains(l, "skill transform") || crew_test_support::contains(l, "@81");
         }))
        events.push_back(l.substr(5));
    EXPECT_UNIT_TRACE(events, {"orb: send guard @88", "orb: shadow off", "guard: fire MainState>TransformPort @88 k1",
                               "guard: fire TransformPort>TransformState @88 k0", "guard: skill transform start 4",
                               "guard: skill transform end 4", "guard: shadow off"});
}

}  // namespace
