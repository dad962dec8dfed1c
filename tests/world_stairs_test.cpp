// The villain's stairs (mk0042) and ladder (mk0040) through their real plug-ins and the game
// host: whom they answer, with which event, at the limits of facing and place; missing dummy
// nodes; and the real crew member taking the stairs and the ladder on its run.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "CrewScene.h"
#include "DummySpheres.h"
#include "UnitScene.h"

namespace {

using namespace unit_test_support;

// A flight with only its top dummy, and a ladder with only its third.
const std::vector<ExtraModel> kClimbModels = {
    {"MK0098", "class unit\nbehaviour murk_stairs\nnode stairs_dummy2 - at 0 -60 50 rotate 0 0 1 3.1415927\n"},
    {"MK0097", "class unit\nbehaviour murk_ladder\nnode ladder_dummy3 - at 0 -5 0\n"},
};

const char* const kLevel =
    "space Climbs\n"
    "actor MK0042 stairs1\nend\n"
    "actor MK0040 ladder1\n  at 500 0 0\nend\n"
    "actor R4490 crew1 -\n  at 0 300 0\nend\n"
    "actor W7990 prop -\n  at 0 -300 0\nend\n";

NiMatrix3 turned(float heading) { return NiMatrix3(5, heading); }
// A turn about the vertical axis whose cosine is exactly c (m[1][1] is the cosine).
NiMatrix3 cosine(float c) {
    const float s = std::sqrt(1.0f - c * c);
    return NiMatrix3(c, s, 0, -s, c, 0, 0, 0, 1);
}

enum class Answer { Nothing, Wait, Climb };

struct ClimbCase {
    const char* name;
    const char* who;  // null: a sphere event without an actor
    int slot;         // the dummy whose sphere is entered; -1: a sphere of none
    NiPoint3 offset;  // from that dummy, in the world
    NiMatrix3 rotation;
    Answer answer;
    const char* node;  // climbing: the dummy named
};
void PrintTo(const ClimbCase& c, std::ostream* os) { *os << c.name; }

class Climbs : public UnitScene {
protected:
    Climbs() : UnitScene("mk0042.so", kClimbModels, {"mk0040.so"}) {}
    // The hit the platform raises when who enters the dummy's sphere, standing at the offset.
    template <std::size_t N>
    void enter(const char* piece, const climb::DummySpheres<N>& d, const ClimbCase& c) {
        NiAVObject* node = c.slot >= 0 ? d.nodes[c.slot] : nullptr;
        KxCollSphere* sphere = c.slot >= 0 ? d.spheres[c.slot] : nullptr;
        if (c.who) {
            KxActor* a = actor(c.who);
            a->SetTranslate((node ? node->GetWorldTranslate() : NiPoint3::ZERO) + c.offset);
            a->SetRotate(c.rotation);
            a->Update();
        }
        send(actor(piece), new KxSphereHitEvent(c.who ? actor(c.who) : nullptr, sphere, node));
    }
    void expectAnswer(const ClimbCase& c, int code) {
        const std::vector<Caught> caught = take();
        if (c.answer == Answer::Nothing) {
            EXPECT_TRUE(caught.empty());
            return;
        }
        ASSERT_EQ(caught.size(), 1u);
        EXPECT_EQ(caught[0].code, code);
        if (c.answer == Answer::Climb) {
            EXPECT_TRUE(nearly(caught[0].point, NiPoint3::UNIT_X));
            EXPECT_EQ(caught[0].object, c.node);
        } else {
            EXPECT_TRUE(nearly(caught[0].point, NiPoint3::ZERO));
            EXPECT_FALSE(caught[0].withObject);
        }
    }
};

// ---------------------------------------------------------------- the stairs
// "stairs_dummy1" at the actor's origin with the actor's axes; "stairs_dummy2" turned half
// round. The crew member's back axis (its Y) must run along the dummy's Y.
const ClimbCase kStairs[] = {
    {"OnTheStepItClimbs", "crew1", 0, {0, 0, 0}, turned(0), Answer::Climb, "stairs_dummy1"},
    {"JustShortOfFiveAheadItClimbs", "crew1", 0, {0, 4.9f, 0}, turned(0), Answer::Climb, "stairs_dummy1"},
    {"FiveAheadItIsToldToWait", "crew1", 0, {0, 5, 0}, turned(0), Answer::Wait, nullptr},
    {"JustShortOfEighteenBehindItClimbs", "crew1", 0, {0, -17.9f, 0}, turned(0), Answer::Climb, "stairs_dummy1"},
    {"EighteenBehindItIsToldToWait", "crew1", 0, {0, -18, 0}, turned(0), Answer::Wait, nullptr},
    {"FacingAtACosineOfExactly095GetsNothing", "crew1", 0, {0, 0, 0}, cosine(0.95f), Answer::Nothing, nullptr},
    {"FacingSlightlyMoreItClimbs", "crew1", 0, {0, 0, 0}, cosine(0.951f), Answer::Climb, "stairs_dummy1"},
    {"FacingTheOtherWayGetsNothing", "crew1", 0, {0, 0, 0}, turned(NI_PI), Answer::Nothing, nullptr},
    {"TooFarToItsSideGetsNothing", "crew1", 0, {20.3f, 0, 0}, turned(0), Answer::Nothing, nullptr},
    {"JustCloseEnoughToItsSideItClimbs", "crew1", 0, {20.2f, 0, 0}, turned(0), Answer::Climb, "stairs_dummy1"},
    {"TwentyFiveAboveGetsNothing", "crew1", 0, {0, 0, 25}, turned(0), Answer::Nothing, nullptr},
    {"JustUnderTwentyFiveBelowItClimbs", "crew1", 0, {0, 0, -24.9f}, turned(0), Answer::Climb, "stairs_dummy1"},
    {"TheTopDummyAnswersForItself", "crew1", 1, {0, 0, 0}, turned(NI_PI), Answer::Climb, "stairs_dummy2"},
    {"AnActorOfAnotherFamilyGetsNothing", "prop", 0, {0, 0, 0}, turned(0), Answer::Nothing, nullptr},
    {"ASphereOfNeitherDummyIsIgnored", "crew1", -1, {0, 0, 0}, turned(0), Answer::Nothing, nullptr},
    {"AHitWithoutAnActorIsIgnored", nullptr, 0, {0, 0, 0}, turned(0), Answer::Nothing, nullptr},
};
class StairsHit : public Climbs, public ::testing::WithParamInterface<ClimbCase> {};

TEST_P(StairsHit, TellsACrewMemberFacingAlongTheStairsWhetherItMayClimb) {
    const ClimbCase& c = GetParam();
    load(kLevel);
    const auto trace = newTrace();
    enter("stairs1", record<climb::MurkStairsRecord>("stairs1")->stairs, c);
    expectAnswer(c, kx::EV_CLIMB_STAIRS);
    // Only a crew member passes the guard; the action answers or not.
    Lines want;
    if (c.who && std::string(c.who) == "crew1") want.push_back("fire MainState>MainState @39 k2");
    if (c.answer != Answer::Nothing) want.push_back(std::string("send ") + c.who + " @14");
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "stairs1"), want);
}
INSTANTIATE_TEST_SUITE_P(Table, StairsHit, ::testing::ValuesIn(kStairs), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- the ladder
// "ladder_dummy1" 5 in front of the foot, turned half round: a crew member facing along -Y
// faces it; the offset is then the place in the dummy's own frame.
const ClimbCase kLadder[] = {
    {"InFrontFacingItItClimbs", "crew1", 0, {0, 10, 0}, turned(0), Answer::Climb, "ladder_dummy1"},
    {"AFacingJustOverTheCrewsOwnTestCounts", "crew1", 0, {0, 10, 0}, cosine(0.708f), Answer::Climb, "ladder_dummy1"},
    // 60 degrees off: the crew member would refuse the climb, so it is not told.
    {"AFacingOfHalfGetsNothing", "crew1", 0, {0, 10, 0}, cosine(0.5f), Answer::Nothing, nullptr},
    {"FacingAwayGetsNothing", "crew1", 0, {0, 10, 0}, turned(NI_PI), Answer::Nothing, nullptr},
    {"TwentyToTheSideGetsNothing", "crew1", 0, {20, 10, 0}, turned(0), Answer::Nothing, nullptr},
    {"JustInsideTwentyToTheSideItClimbs", "crew1", 0, {-19.9f, 10, 0}, turned(0), Answer::Climb, "ladder_dummy1"},
    {"FiveBehindGetsNothing", "crew1", 0, {0, -5, 0}, turned(0), Answer::Nothing, nullptr},
    {"JustShortOfFiveBehindItClimbs", "crew1", 0, {0, -4.9f, 0}, turned(0), Answer::Climb, "ladder_dummy1"},
    {"AnyActorIsAnswered", "prop", 0, {0, 10, 0}, turned(0), Answer::Climb, "ladder_dummy1"},
    {"TheFourthDummyAnswersForItself", "crew1", 3, {0, 10, 0}, turned(0), Answer::Climb, "ladder_dummy4"},
    {"TheThirdFacesTheOtherWay", "crew1", 2, {0, -10, 0}, turned(NI_PI), Answer::Climb, "ladder_dummy3"},
    {"ASphereOfNoDummyIsIgnored", "crew1", -1, {0, 10, 0}, turned(0), Answer::Nothing, nullptr},
    {"AHitWithoutAnActorIsIgnored", nullptr, 0, {0, 10, 0}, turned(0), Answer::Nothing, nullptr},
};
class LadderHit : public Climbs, public ::testing::WithParamInterface<ClimbCase> {};

TEST_P(LadderHit, TellsAnActorFacingTheLadderToClimb) {
    const ClimbCase& c = GetParam();
    load(kLevel);
    enter("ladder1", record<climb::MurkLadderRecord>("ladder1")->ladder, c);
    expectAnswer(c, kx::EV_CLIMB_LADDER);
}
INSTANTIATE_TEST_SUITE_P(Table, LadderHit, ::testing::ValuesIn(kLadder), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- missing dummies
// A missing dummy gets no sphere; the others work as usual, through the platform's own
// sphere test.
TEST_F(Climbs, AMissingDummyGetsNoSphereAndTheOthersWork) {
    load("space Missing\n"
         "actor MK0098 top\nend\n"
         "actor MK0097 back\n  at 500 0 0\nend\n"
         "actor R4491 crew1 -\n  at 0 -60 50\n  rotate 0 0 1 3.1415927\nend\n"
         "actor R4491 crew2 -\n  at 500 -15 -8\n  rotate 0 0 1 3.1415927\nend\n");
    const auto* stairs = record<climb::MurkStairsRecord>("top");
    EXPECT_EQ(stairs->stairs.nodes[0], nullptr);
    EXPECT_EQ(stairs->stairs.spheres[0], nullptr);
    EXPECT_NE(stairs->stairs.spheres[1], nullptr);
    const auto* ladder = record<climb::MurkLadderRecord>("back");
    for (int i : {0, 1, 3}) EXPECT_EQ(ladder->ladder.spheres[i], nullptr);
    EXPECT_NE(ladder->ladder.spheres[2], nullptr);
    steps(1);
    std::vector<std::string> got;
    for (const Caught& c : take()) got.push_back(std::to_string(c.code) + " " + c.object);
    EXPECT_EQ(got, (std::vector<std::string>{"14 stairs_dummy2", "15 ladder_dummy3"}));
}

// ---------------------------------------------------------------- with the real crew member
class ClimbCrew : public crew_test_support::CrewSceneBase {
protected:
    ClimbCrew() : CrewSceneBase({"r4411.so", "mk0042.so", "mk0040.so"}) {}
};

// On Go the stepper runs at the stairs' foot: told to wait while it nears the step, it climbs
// six steps up once it stands on it. The climber runs at the ladder's foot and climbs it.
TEST_F(ClimbCrew, TheRunningCrewMembersTakeTheStairsAndTheLadder) {
    load("world_climb", false);
    at = [&](double t) {
        if (std::fabs(t - 0.1) < 1e-3) send(nullptr, new KxEvent(kx::EV_GO));
    };
    runUntil(2.5);
    EXPECT_EQ(state("stepper"), "StairsUpState");
    EXPECT_EQ(actor("stepper")->attachedTo, actor("stairs"));
    EXPECT_EQ(state("climber"), "LadderUpState");
    Lines life;
    for (const std::string& l : lines([](const std::string& l) {
             return (crew_test_support::lifeLine(l) && !crew_test_support::contains(l, "camera")) &&
                    (crew_test_support::contains(l, "@14") || crew_test_support::contains(l, "@15") ||
                     crew_test_support::contains(l, "enter ") || crew_test_support::contains(l, "skill "));
         }))
        if (std::strtod(l.c_str(), nullptr) > 0.1) life.push_back(l);
    EXPECT_UNIT_TRACE(life, {
        "1.20 stairs: send stepper @14",  // 34 from the step: wait
        "1.23 stairs: send stepper @14",
        "1.27 stairs: send stepper @14",
        "1.30 stairs: send stepper @14",
        "1.33 stairs: send stepper @14",
        "1.33 ladder: send climber @15",
        "1.33 climber: skill running stop 18",
        "1.33 climber: enter LadderState",
        "1.33 climber: enter LadderEntry",
        "1.33 climber: enter LadderChoice",
        "1.33 climber: enter LadderUpState",
        "1.33 climber: skill ladder_up start 22",
        "1.37 stairs: send stepper @14",
        "1.40 stairs: send stepper @14",
        "1.43 stairs: send stepper @14",
        "1.47 stairs: send stepper @14",
        "1.50 stairs: send stepper @14",
        "1.53 stairs: send stepper @14",
        "1.57 stairs: send stepper @14",
        "1.60 stairs: send stepper @14",
        "1.63 stairs: send stepper @14",
        "1.67 stairs: send stepper @14",
        "1.70 stairs: send stepper @14",  // on the step: climb
        "1.70 stepper: skill running stop 18",
        "1.70 stepper: enter StairsState",
        "1.70 stepper: enter StairsEntry",
        "1.70 stepper: enter StairsChoice",
        "1.70 stepper: enter StairsUpState",
        "1.70 stepper: skill stepupr2l start 22",
        "2.20 stepper: skill stepupr2l end 22",
        "2.20 stepper: skill stepupl2r start 22",
    });
}

}  // namespace
