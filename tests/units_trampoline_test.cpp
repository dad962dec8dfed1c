// The trampoline (w7023) through its real plug-in and the game host: which contacts bounce,
// the bounce itself, its "neutral" / "light on" / "on" show and Reset; a ball dropped onto
// the net by the platform's dynamics; and the real crew member hopping onto it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "CrewScene.h"
#include "TrampolineRecord.h"
#include "UnitScene.h"

namespace {

using namespace unit_test_support;
using Record = trampoline::TrampolineRecord;

// The net (the model's "DummyNetCenter") lies 40 above the trampoline's origin.
constexpr float kNet = 40.0f;

const char* const kLevel =
    "space Trampolines\n"
    "actor W7023 tramp1\nend\n"
    "actor TESTBALL ball1 -\n  at 200 0 0\nend\n"
    "actor R4490 crew1 -\n  at -200 0 0\nend\n";

class Trampoline : public UnitScene {
protected:
    Trampoline()
        : UnitScene("w7023.so", {{"W7023NONET", "class unit\nbehaviour trampoline\nnode frame - at 0 0 20 box 30 30 20\n"
                                                "skill neutral 1.0 loop\nskill \"light on\" 1.0 loop\nskill on 0.8\n"}}) {}
    Record* tramp() { return record<Record>("tramp1"); }
    // A body for the actor, moving as given.
    KxDynBody* body(const char* who, const NiPoint3& velocity, const NiPoint3& move, float param = 1.0f) {
        KxDynBody* b = actor(who)->GetDynBody(true);
        b->velocity = velocity;
        b->moveVector = move;
        b->bodyParam = param;
        return b;
    }
    // What the platform sends the trampoline when the actor touches it.
    void contact(const char* who, const NiPoint3& point, const NiPoint3& normal) {
        send(actor("tramp1"), new KxContactEvent(kx::EV_CONTACT, who ? actor(who) : nullptr, nullptr, point, normal));
    }
};

// Without the noise of the light timer's poll.
Lines quiet(const Lines& all) {
    Lines out;
    for (const std::string& l : all)
        if (l.find("@0 k2") == std::string::npos) out.push_back(l);
    return out;
}

// ---------------------------------------------------------------- one contact, as a table
struct ContactCase {
    const char* name;
    const char* who;  // null: a contact without an actor
    bool hasBody;
    NiPoint3 velocity, move;
    float param;
    NiPoint3 point, normal;  // the normal points toward the trampoline
    bool accepted;
    NiPoint3 after;  // the body's velocity afterwards
};
const NiPoint3 kDown(0, 0, -1);
const ContactCase kContacts[] = {
    {"ABodyComingDownOnTheNetBouncesBackFaster", "ball1", true, {3, 0, -100}, {3, 0, -100}, 1, {0, 0, kNet}, kDown, true, {3, 0, 107}},
    {"ACrewMemberBouncesLikeAnyBodyAndBeforeAnyGo", "crew1", true, {0, -66, -178}, {0, -66, -178}, 0.12f, {10, -5, kNet}, kDown, true, {0, -66, 190.46f}},
    {"ANormalOfMinus098IsNotDownEnough", "ball1", true, {0, 0, -100}, {0, 0, -100}, 1, {0, 0, kNet}, {0.199f, 0, -0.98f}, false, {0, 0, -100}},
    {"ANormalJustBelowMinus098Bounces", "ball1", true, {0, 0, -100}, {0, 0, -100}, 1, {0, 0, kNet}, {0.194f, 0, -0.981f}, true, {0, 0, 107}},
    {"FourAboveTheNetIsTooFar", "ball1", true, {0, 0, -100}, {0, 0, -100}, 1, {0, 0, kNet + 4}, kDown, false, {0, 0, -100}},
    {"JustUnderFourAboveBounces", "ball1", true, {0, 0, -100}, {0, 0, -100}, 1, {0, 0, kNet + 3.9f}, kDown, true, {0, 0, 107}},
    {"FourBelowTheNetIsTooFar", "ball1", true, {0, 0, -100}, {0, 0, -100}, 1, {0, 0, kNet - 4}, kDown, false, {0, 0, -100}},
    // Accepted, shown, but left alone: 10 |w|² is not above |v|².
    {"ABodyThatHardlyMovesIsShownButNotBounced", "ball1", true, {0, 0, -100}, {0, 0, -31.6f}, 1, {0, 0, kNet}, kDown, true, {0, 0, -100}},
    {"ASmallBodyParamMakesTheMoveCountMore", "ball1", true, {0, 0, -100}, {0, 0, -10}, 0.3f, {0, 0, kNet}, kDown, true, {0, 0, 107}},
    // The test is multiplied out: a body parameter of 0 divides by nothing and bounces.
    {"ABodyParamOf0Bounces", "ball1", true, {0, 0, -100}, {0, 0, -100}, 0, {0, 0, kNet}, kDown, true, {0, 0, 107}},
    {"AnActorWithoutABodyIsIgnored", "ball1", false, {}, {}, 1, {0, 0, kNet}, kDown, false, {}},
    {"AContactWithoutAnActorIsIgnored", nullptr, false, {}, {}, 1, {0, 0, kNet}, kDown, false, {}},
};
void PrintTo(const ContactCase& c, std::ostream* os) { *os << c.name; }
class TrampolineContact : public Trampoline, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(TrampolineContact, BouncesABodyThatComesDownOnTheNet) {
    const ContactCase& c = GetParam();
    load(kLevel);
    KxDynBody* b = c.hasBody ? body(c.who, c.velocity, c.move, c.param) : nullptr;
    const auto trace = newTrace();
    contact(c.who, c.point, c.normal);
    if (b) {
        EXPECT_TRUE(nearly(b->velocity, c.after, 1e-3f)) << b->velocity.x << " " << b->velocity.y << " " << b->velocity.z;
        EXPECT_EQ(b->moveVector, c.move);
    }
    if (c.accepted) {
        EXPECT_UNIT_TRACE(linesOf(trace->Take(), "tramp1"), {"fire NetState>NetState @53 k2", "skill neutral stop 4",
                                                             "skill light on start 4", "skill on start 4"});
    } else {
        EXPECT_UNIT_TRACE(linesOf(trace->Take(), "tramp1"), {});
    }
}
INSTANTIATE_TEST_SUITE_P(Table, TrampolineContact, ::testing::ValuesIn(kContacts), [](const auto& i) { return std::string(i.param.name); });

// A contact event of another class under code 53 is no contact.
TEST_F(Trampoline, A53ThatIsNoContactEventIsIgnored) {
    load(kLevel);
    body("ball1", {0, 0, -100}, {0, 0, -100});
    const auto trace = newTrace();
    send(actor("tramp1"), new KxHitEvent(actor("ball1"), {0, 0, kNet}, nullptr, kx::EV_CONTACT));
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "tramp1"), {});
}

// A model without "DummyNetCenter" never bounces anything.
TEST_F(Trampoline, WithoutItsNetCenterNothingBounces) {
    load("space Trampolines\nactor W7023NONET tramp1\nend\nactor TESTBALL ball1 -\n  at 200 0 0\nend\n");
    KxDynBody* b = body("ball1", {0, 0, -100}, {0, 0, -100});
    const auto trace = newTrace();
    contact("ball1", {0, 0, kNet}, kDown);
    EXPECT_EQ(b->velocity, NiPoint3(0, 0, -100));
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "tramp1"), {});
    EXPECT_EQ(state("tramp1"), "NetState");
}

// ---------------------------------------------------------------- the show

// A typical life: "neutral" from the start; a bounce swaps it for "light on" and "on"; "on"
// is dropped when it ends (0.8 s), "light on" after just over half a second (sixteen polls),
// when "neutral" comes back; a second bounce meanwhile restarts nothing.
TEST_F(Trampoline, LifeShowsLightOnForHalfASecondAndOnOnce) {
    const auto trace = newTrace();
    load(kLevel);
    EXPECT_EQ(actor("tramp1")->frameworkFlag, 1);
    body("ball1", {0, 0, -100}, {0, 0, -100});
    contact("ball1", {0, 0, kNet}, kDown);
    steps(10);
    const float lightTime = tramp()->lightTime;
    contact("ball1", {0, 0, kNet}, kDown);
    EXPECT_EQ(tramp()->lightTime, lightTime);
    steps(20);
    EXPECT_UNIT_TRACE(quiet(linesOf(trace->Take(), "tramp1")), {
                                                                   "enter MainState",
                                                                   "enter NetState",
                                                                   "skill neutral start 4",
                                                                   "fire NetState>NetState @53 k2",
                                                                   "skill neutral stop 4",
                                                                   "skill light on start 4",
                                                                   "skill on start 4",
                                                                   "fire NetState>NetState @53 k2",
                                                                   // sixteen polls after the first bounce
                                                                   "skill light on stop 4",
                                                                   "skill neutral start 4",
                                                                   // the clip of "on" ends by itself
                                                                   "skill on end 4",
                                                                   "fire NetState>NetState @19 k2",
                                                               });
    EXPECT_EQ(tramp()->onActivity.get(), nullptr);
    EXPECT_EQ(tramp()->lightOnActivity.get(), nullptr);
    EXPECT_NE(tramp()->neutralActivity.get(), nullptr);
    EXPECT_EQ(tramp()->lightTime, 0.0f);
}

// Reset re-enters the net state: "neutral" starts afresh and the light clock restarts;
// "light on" and "on" go on and end as usual.
TEST_F(Trampoline, ResetRestartsNeutralAndLeavesTheBouncesShow) {
    load(kLevel);
    body("ball1", {0, 0, -100}, {0, 0, -100});
    contact("ball1", {0, 0, kNet}, kDown);
    steps(5);
    const auto trace = newTrace();
    everyone(kx::EV_RESET);
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "tramp1"), {
                                                            "fire MainState>NetEntry @59 k1",
                                                            "exit NetState",
                                                            "exit MainState",
                                                            "enter MainState",
                                                            "enter NetEntry",
                                                            "fire NetEntry>NetState @59 k0",
                                                            "enter NetState",
                                                            "skill neutral start 4",
                                                        });
    EXPECT_EQ(tramp()->lightTime, 0.0f);
    EXPECT_NE(tramp()->lightOnActivity.get(), nullptr);
    EXPECT_NE(tramp()->onActivity.get(), nullptr);
    steps(16);  // the light clock started again at Reset
    EXPECT_UNIT_TRACE(quiet(linesOf(trace->Take(), "tramp1")), {"skill light on stop 4"});
    EXPECT_EQ(tramp()->lightOnActivity.get(), nullptr);
    EXPECT_NE(tramp()->neutralActivity.get(), nullptr);  // the one Reset started is kept
    steps(10);
    EXPECT_UNIT_TRACE(quiet(linesOf(trace->Take(), "tramp1")), {"skill on end 4", "fire NetState>NetState @19 k2"});
}

// ---------------------------------------------------------------- through the dynamics

// A ball dropped from 60 above the net: the platform reports the contact with the net, the
// trampoline reverses the ball's fall 1.07 times as fast, and the ball rises higher than it
// was dropped from.
TEST_F(Trampoline, ABallDroppedOnTheNetRisesHigherThanItFell) {
    load("space Trampolines\nactor W7023 tramp1\nend\nactor TESTBALL ball1 -\n  at 0 0 100\nend\n");
    KxDynBody* b = actor("ball1")->GetDynBody(true);
    float impact = 0.0f, bounced = 0.0f, highest = 0.0f;
    for (int i = 0; i < 90; ++i) {
        const float before = b->velocity.z;
        steps(1);
        if (!bounced && b->velocity.z > 0.0f) {
            impact = b->impactVelocity.z;
            bounced = b->velocity.z;
            EXPECT_LT(before, 0.0f);
        }
        if (bounced) highest = std::max(highest, actor("ball1")->GetWorldTranslate().z);
    }
    ASSERT_LT(impact, 0.0f);
    EXPECT_NEAR(bounced, -1.07f * impact, 1e-2f);
    EXPECT_GT(highest, 100.0f);
}

// ---------------------------------------------------------------- with the real crew member

using crew_test_support::CrewSceneBase;
using crew_test_support::contains;
using crew_test_support::lifeLine;

class TrampolineAndCrew : public CrewSceneBase {
protected:
    TrampolineAndCrew() : CrewSceneBase({"r4411.so", "w7023.so"}) {}
};

// On Go the crew member runs to the step's free edge, hops off and comes down on the net
// (40 up, face up: for the crew member the net's, not a landing); the trampoline throws it
// up again, faster than it came down, and it flies on over the trampoline's far side to land
// on the floor and run on.
TEST_F(TrampolineAndCrew, ACrewMemberHoppingOntoTheNetIsThrownUpAgain) {
    load("units_trampoline");
    KxActor* crew = actor("crew");
    float impact = 0.0f, goingUp = 0.0f, lowest = 1000.0f, highestAfter = 0.0f;
    bool wasFalling = false;
    at = [&](double) {
        KxDynBody* b = crew->GetDynBody(false);
        if (!b) return;
        const float z = crew->GetWorldTranslate().z;
        if (goingUp) {
            highestAfter = std::max(highestAfter, z);
            return;
        }
        lowest = std::min(lowest, z);
        if (wasFalling && b->velocity.z > 0.0f) {
            goingUp = b->velocity.z;
            impact = b->impactVelocity.z;
        }
        wasFalling = b->velocity.z < 0.0f;
    };
    runUntil(5.0);
    EXPECT_TRACE(lines([](const std::string& l) {
                     return (lifeLine(l) && !contains(l, " @25")) || (contains(l, "trampoline: fire") && !contains(l, "@0 k2"));
                 }),
                 {
                     "0.00 trampoline: enter MainState",
                     "0.00 trampoline: enter NetState",
                     "0.00 trampoline: skill neutral start 4",
                     "0.00 crew: enter MainState",
                     "0.00 crew: enter RestState",
                     "0.00 crew: skill at_rest start 0",
                     "0.10 crew: camera priority 0",
                     "0.50 crew: camera action 30 type 1 for 0.00 s",
                     "0.50 crew: exit RestState",
                     "0.50 crew: skill at_rest stop 0",
                     "0.50 crew: enter RunningState",
                     "0.50 crew: skill running start 18",
                     "0.50 crew: camera action 30 type 1 for 0.00 s",
                     "1.90 crew: exit RunningState",
                     "1.90 crew: skill running stop 18",
                     "1.90 crew: enter MainChoice",
                     "1.90 crew: enter HopState",
                     "1.90 crew: skill hop_a start 4",
                     "2.30 crew: skill hop_a end 4",
                     "2.30 crew: exit HopState",
                     "2.30 crew: enter FallingState",
                     "2.30 crew: skill hop_b start 4",
                     "2.30 crew: camera action 30 type 1 for 0.00 s",
                     "2.60 crew: skill hop_b end 4",
                     "2.60 crew: skill falling start 0",
                     // on the net: the crew member falls on, the trampoline bounces it
                     "3.13 trampoline: fire NetState>NetState @53 k2",
                     "3.13 trampoline: skill neutral stop 4",
                     "3.13 trampoline: skill light on start 4",
                     "3.13 trampoline: skill on start 4",
                     "3.67 trampoline: skill light on stop 4",
                     "3.67 trampoline: skill neutral start 4",
                     "3.93 trampoline: skill on end 4",
                     "3.93 trampoline: fire NetState>NetState @19 k2",
                     "4.30 crew: exit FallingState",
                     "4.30 crew: skill falling stop 0",
                     "4.30 crew: enter MainChoice",
                     "4.30 crew: enter LandingGoodState",
                     "4.30 crew: skill landing_good start 4",
                     "4.70 crew: skill landing_good end 4",
                     "4.70 crew: exit LandingGoodState",
                     "4.70 crew: enter MainChoice",
                     "4.70 crew: enter RunningState",
                     "4.70 crew: skill running start 18",
                     "4.70 crew: camera action 30 type 1 for 0.00 s",
                 });
    EXPECT_NEAR(lowest, kNet, 1.0f);  // it came down onto the net
    ASSERT_LT(impact, 0.0f);
    EXPECT_NEAR(goingUp, -1.07f * impact, 1e-2f);
    EXPECT_GT(highestAfter, 80.0f);
    const NiPoint3 p = crew->GetWorldTranslate();
    EXPECT_LT(p.y, -150.0f - 30.0f);  // beyond the trampoline's far side
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
}

}  // namespace
