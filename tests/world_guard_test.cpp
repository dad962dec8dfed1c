// The villain's guards (h2002 "baddie_gaurd", h2006 "h2006") through their real plug-ins and
// the game host: whom they grab and how they turn, the hold and the let-go, taken orbs and
// the transform, the goal of each kind, the idle variation, Stop, removed crew members and
// missing nodes; and the real crew member captured by each kind.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "CrewScene.h"
#include "GuardRecord.h"
#include "UnitScene.h"
#include "crt/KxRand.h"

namespace {

using namespace unit_test_support;
using Record = guard::GuardRecord;

// ---------------------------------------------------------------- the two kinds
struct GuardKindCase {
    const char* name;
    const char* plugin;
    const char* type;
    const char* behaviour;
    const char* idle;
    bool goalRests;
    bool wideReach;  // 65 rather than 40
};
void PrintTo(const GuardKindCase& c, std::ostream* os) { *os << c.name; }
const GuardKindCase kKinds[] = {
    {"BaddieGaurd", "h2002.so", "H2002", "baddie_gaurd", "fidget_a", false, true},
    {"OrbGuard", "h2006.so", "H2006", "h2006", "monitoring", true, false},
};

// Crew members of the guarded family (one with a small sphere at its feet, that trigger
// spheres see), and guards without their nodes.
const std::vector<ExtraModel> kGuardModels = {
    {"R4419", "class unit\n"},
    {"R4418", "class unit\nnode feet - at 0 0 1 sphere 1\n"},
    {"H2090", "class unit\nskill at_rest 1.0 loop\n"},
    {"H2091", "class unit\nnode translation -\nskill at_rest 1.0 loop\nskill grabbing 1.0 loop\n"},
};

std::string guardLevel(const GuardKindCase& k, const char* numOrbs = nullptr) {
    std::string l = "space Guards\nactor " + std::string(k.type) + " guard1\n";
    if (numOrbs) l += std::string("  attr num_orbs i ") + numOrbs + "\n";
    return l +
           "end\n"
           "actor R4419 crew1 -\n  at 0 50 0\nend\n"
           "actor R4419 crew2 -\n  at 0 -50 0\nend\n"
           "actor R4490 other -\n  at 50 0 0\nend\n";
}

class GuardScene : public UnitScene {
protected:
    explicit GuardScene(const GuardKindCase& k) : UnitScene(k.plugin, kGuardModels), kind(k) {}
    Record* guard(const char* name = "guard1") { return record<Record>(name); }
    KxActor* self() { return actor("guard1"); }
    NiNode* placeNode() { return static_cast<NiNode*>(self()->GetObjectByName("place_unit_here")); }
    // What the crew member does on 81: it hangs at the guard's node.
    void hangAt(const char* who) { self()->AttachActor(actor(who), placeNode(), true); }
    void grab(const char* who) { sphereHit("guard1", who); }
    void orbTaken(int n = 1) {
        for (int i = 0; i < n; ++i) send(self(), new KxActorEvent(nullptr, kx::EV_ORB_TAKEN));
    }
    const GuardKindCase& kind;
};

class GuardKind : public GuardScene, public ::testing::WithParamInterface<GuardKindCase> {
protected:
    GuardKind() : GuardScene(GetParam()) {}
};
#define KINDS ::testing::ValuesIn(kKinds), [](const auto& i) { return std::string(i.param.name); }

// ---------------------------------------------------------------- one grab, as a table
struct GrabCase {
    const char* name;
    int polls;
    bool goal;
    const char* who;  // null: a sphere event without an actor
    NiPoint3 at;      // from the guard's feet
    bool body;
    bool grabbed;
    NiPoint3 back;  // grabbed: the guard's world Y, pointing away from the crew member
};
void PrintTo(const GrabCase& c, std::ostream* os) { *os << c.name; }
const GrabCase kGrabs[] = {
    {"FromTheThirdPollACrewMemberIsGrabbed", 3, false, "crew1", {0, 50, 0}, false, true, {0, -1, 0}},
    {"ItFacesTheCrewMemberWhereverItStands", 3, false, "crew1", {50, 0, 0}, false, true, {-1, 0, 0}},
    {"ExactlyBelowItKeepsItsRotation", 3, false, "crew1", {0, 0, -20}, false, true, {0, 1, 0}},
    {"TwoPollsAreTooFew", 2, false, "crew1", {0, 50, 0}, false, false, {}},
    {"FortyBelowIsOutOfReach", 3, false, "crew1", {0, 50, -40}, false, false, {}},
    {"JustAboveFortyBelowIsGrabbed", 3, false, "crew1", {0, 50, -39.9f}, false, true, {0, -1, 0}},
    {"TenAboveIsOutOfReach", 3, false, "crew1", {0, 50, 10}, false, false, {}},
    {"JustBelowTenAboveIsGrabbed", 3, false, "crew1", {0, 50, 9.9f}, false, true, {0, -1, 0}},
    {"AnotherCrewFamilyIsLeftAlone", 3, false, "other", {0, 50, 0}, false, false, {}},
    {"ACrewMemberWithABodyIsLeftAlone", 3, false, "crew1", {0, 50, 0}, true, false, {}},
    {"AfterTheGoalNobodyIsGrabbed", 3, true, "crew1", {0, 50, 0}, false, false, {}},
    {"AHitWithoutAnActorIsIgnored", 3, false, nullptr, {0, 50, 0}, false, false, {}},
};
class GuardGrab : public GuardScene, public ::testing::WithParamInterface<std::tuple<GuardKindCase, GrabCase>> {
protected:
    GuardGrab() : GuardScene(std::get<0>(GetParam())) {}
};

TEST_P(GuardGrab, GrabsACrewMemberOfItsFamilyInReachAndTurnsToIt) {
    const GrabCase& c = std::get<1>(GetParam());
    load(guardLevel(kind));
    steps(c.polls);
    if (c.goal) everyone(kx::EV_GOAL);
    if (c.who) {
        place(c.who, c.at);
        if (c.body) actor(c.who)->GetDynBody(true);
    }
    const auto trace = newTrace();
    grab(c.who);
    const std::vector<Caught> caught = take();
    if (c.grabbed) {
        EXPECT_EQ(state("guard1"), "GrabbingState");
        ASSERT_EQ(caught.size(), 1u);
        EXPECT_EQ(caught[0].code, kx::EV_CAPTURE);
        EXPECT_EQ(caught[0].from, "guard1");
        EXPECT_EQ(caught[0].object, "place_unit_here");
        EXPECT_TRUE(nearly(caught[0].point, NiPoint3::ZERO));
        EXPECT_EQ(guard()->heldActor, actor(c.who));
        EXPECT_EQ(guard()->grabbedActors, std::vector<KxActor*>{actor(c.who)});
        const NiPoint3 back = self()->GetWorldRotate() * NiPoint3::UNIT_Y;
        EXPECT_TRUE(nearly(back, c.back)) << back.x << " " << back.y << " " << back.z;
        EXPECT_TRUE(nearly(self()->GetWorldRotate() * NiPoint3::UNIT_Z, NiPoint3::UNIT_Z));
        EXPECT_UNIT_TRACE(linesOf(trace->Take(), "guard1"),
                          {std::string("send ") + c.who + " @81", "fire AtRestState>GrabbingState @39 k0",
                           "exit AtRestState", "skill at_rest stop 0", "enter GrabbingState",
                           "skill grabbing start 0"});
    } else {
        EXPECT_EQ(state("guard1"), "AtRestState");
        EXPECT_TRUE(caught.empty());
        EXPECT_EQ(guard()->heldActor, nullptr);
        EXPECT_TRUE(guard()->grabbedActors.empty());
        EXPECT_UNIT_TRACE(linesOf(trace->Take(), "guard1"), {});
    }
}
INSTANTIATE_TEST_SUITE_P(Table, GuardGrab, ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kGrabs)),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

// ---------------------------------------------------------------- reach
// The reach is the kind's sphere: 65 for "baddie_gaurd", 40 for "h2006", seen by the
// platform's own sphere test.
TEST_P(GuardKind, ReachesAsFarAsItsSphere) {
    load(guardLevel(kind) + "actor R4418 near -\n  at 0 35 0\nend\nactor R4418 far -\n  at 0 -55 0\nend\n");
    steps(3);
    // The first in the space's order is grabbed on the third poll; held, the guard grabs
    // nobody else, and back at rest it waits three polls again.
    EXPECT_EQ(guard()->grabbedActors, std::vector<KxActor*>{actor("near")});
    steps(4);
    std::vector<KxActor*> want{actor("near")};
    if (kind.wideReach) want.push_back(actor("far"));
    EXPECT_EQ(guard()->grabbedActors, want);
}

// ---------------------------------------------------------------- the hold
// It holds while the crew member hangs at it, rests once it is let go of, never grabs the same
// one again in the run, and Stop lets go of the held one and makes everyone grabbable again.
TEST_P(GuardKind, HoldsWhileTheCrewMemberHangsAtItAndStopLetsGo) {
    load(guardLevel(kind));
    steps(3);
    grab("crew1");
    hangAt("crew1");
    steps(3);
    EXPECT_EQ(state("guard1"), "GrabbingState");
    self()->DetachActor(actor("crew1"));
    steps(1);
    EXPECT_EQ(state("guard1"), "AtRestState");
    EXPECT_EQ(guard()->heldActor, nullptr);
    steps(3);
    grab("crew1");
    EXPECT_EQ(state("guard1"), "AtRestState");
    grab("crew2");
    hangAt("crew2");
    EXPECT_EQ(state("guard1"), "GrabbingState");

    const auto trace = newTrace();
    everyone(kx::EV_RESET);
    EXPECT_EQ(actor("crew2")->attachedTo, nullptr);
    EXPECT_EQ(state("guard1"), "AtRestState");
    EXPECT_TRUE(guard()->grabbedActors.empty());
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "guard1"),
                      {"fire MainState>ResetPort @59 k1", "exit GrabbingState", "skill grabbing stop 0",
                       "exit MainState", "enter MainState", "enter ResetPort", "fire ResetPort>AtRestState @59 k0",
                       "enter AtRestState", "skill at_rest start 0"});
    take();
    steps(3);
    grab("crew1");
    EXPECT_EQ(state("guard1"), "GrabbingState");
}

// Without the crew member's own attach (no "place_unit_here", or a crew member that does not
// take the capture) the next poll returns it to rest.
TEST_P(GuardKind, ACrewMemberThatDoesNotHangAtItIsLetGoAtTheNextPoll) {
    load(guardLevel(kind));
    steps(3);
    grab("crew1");
    EXPECT_EQ(state("guard1"), "GrabbingState");
    steps(1);
    EXPECT_EQ(state("guard1"), "AtRestState");
}

// ---------------------------------------------------------------- removed crew members
// A crew member removed while held, or after being grabbed, is forgotten: the guard follows
// no pointer to it (the sanitizer build sees one) and rests again.
TEST_P(GuardKind, ARemovedCrewMemberIsForgotten) {
    load(guardLevel(kind));
    steps(3);
    grab("crew2");
    self()->DetachActor(actor("crew2"));
    steps(1);
    grab("crew1");
    hangAt("crew1");
    remove("crew1");
    remove("crew2");
    EXPECT_EQ(guard()->heldActor, nullptr);
    EXPECT_TRUE(guard()->grabbedActors.empty());
    steps(1);
    EXPECT_EQ(state("guard1"), "AtRestState");
    everyone(kx::EV_RESET);
    steps(3);
    EXPECT_EQ(state("guard1"), "AtRestState");
}

// ---------------------------------------------------------------- taken orbs
struct OrbCase {
    const char* name;
    const char* numOrbs;  // null: the level gives none
    int polls;            // before the orbs come
    bool holding, crewLost;
    int orbs;
    const char* state;
    int counted;
};
void PrintTo(const OrbCase& c, std::ostream* os) { *os << c.name; }
const OrbCase kOrbs[] = {
    {"OneOrbTransformsAGuardThatNeedsOne", "1", 3, false, false, 1, "TransformState", 1},
    {"OneOfTwoDoesNot", "2", 3, false, false, 1, "AtRestState", 1},
    {"TheSecondOfTwoDoes", "2", 3, false, false, 2, "TransformState", 2},
    {"WithoutNumOrbsItCountsToTheOneItWrites", nullptr, 3, false, false, 1, "TransformState", 1},
    {"BeforeItWritesNumOrbsAnOrbCountsButCannotTransform", nullptr, 1, false, false, 1, "AtRestState", 1},
    {"HoldingACrewMemberItDoesNotTransform", "1", 3, true, false, 1, "GrabbingState", 1},
    {"AfterALostCrewMemberItDoesNotTransform", "1", 3, false, true, 1, "AtRestState", 1},
    {"TransformedAFurtherOrbChangesNothing", "1", 3, false, false, 2, "TransformState", 2},
};
class GuardOrbs : public GuardScene, public ::testing::WithParamInterface<OrbCase> {
protected:
    GuardOrbs() : GuardScene(kKinds[0]) {}
};

TEST_P(GuardOrbs, TransformsWhenTheTakenOrbsReachNumOrbs) {
    const OrbCase& c = GetParam();
    load(guardLevel(kind, c.numOrbs));
    steps(c.polls);
    if (c.holding) {
        grab("crew1");
        hangAt("crew1");
    }
    if (c.crewLost) everyone(kx::EV_CREW_LOST);
    orbTaken(c.orbs);
    EXPECT_EQ(state("guard1"), c.state);
    EXPECT_EQ(guard()->orbCount, c.counted);
    EXPECT_EQ(guard()->transformed, std::string(c.state) == "TransformState");
}
INSTANTIATE_TEST_SUITE_P(Table, GuardOrbs, ::testing::ValuesIn(kOrbs), [](const auto& i) { return std::string(i.param.name); });

// "num_orbs" is written (1, notified) on the second rest poll when the level gives none, and
// left alone when it does.
TEST_P(GuardKind, WritesNumOrbsOnItsSecondPollWhenMissing) {
    load(guardLevel(kind));
    steps(1);
    EXPECT_FALSE(self()->HasAttribute("num_orbs"));
    const auto trace = newTrace();
    steps(1);
    int orbs = 0;
    EXPECT_TRUE(self()->GetAttribute("num_orbs", orbs));
    EXPECT_EQ(orbs, 1);
    EXPECT_EQ(linesOf(trace->Take(), "guard1"), (Lines{"fire AtRestState>AtRestState @0 k2", "attr num_orbs=1", "send guard1 @25"}));
}

// The transform plays six times as fast with the guard's volumes off; when it ends the guard
// hides with its shadow; Stop shows it again.
TEST_P(GuardKind, TransformsHidesAndStopShowsItAgain) {
    load(guardLevel(kind, "1"));
    steps(3);
    const auto trace = newTrace();
    orbTaken();
    ASSERT_TRUE(guard()->transformActivity);
    EXPECT_EQ(guard()->transformActivity->skillFactor, 6.0f);
    EXPECT_FALSE(self()->GetObjectByName("translation")->GetBVsEnabled());
    steps(15);  // 3 s of "transform" at six times the speed
    EXPECT_TRUE(self()->GetAppCulled());
    // Hidden and without volumes, it grabs nobody.
    grab("crew1");
    EXPECT_EQ(state("guard1"), "TransformState");
    everyone(kx::EV_RESET);
    EXPECT_FALSE(self()->GetAppCulled());
    EXPECT_TRUE(self()->GetObjectByName("translation")->GetBVsEnabled());
    EXPECT_EQ(guard()->orbCount, 0);
    EXPECT_FALSE(guard()->transformed);
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "guard1"),
                      {"fire MainState>TransformPort @88 k1", "exit AtRestState", "skill at_rest stop 0",
                       "exit MainState", "enter MainState", "enter TransformPort",
                       "fire TransformPort>TransformState @88 k0", "enter TransformState",
                       "skill transform start 4", "skill transform end 4", "fire TransformState>TransformState @19 k2",
                       "shadow off", "fire MainState>ResetPort @59 k1", "exit TransformState", "shadow on",
                       "exit MainState", "enter MainState", "enter ResetPort", "fire ResetPort>AtRestState @59 k0",
                       "enter AtRestState", "skill at_rest start 0"});
}

// ---------------------------------------------------------------- the goal
// Both note the goal and grab nobody after it; "h2006" also drops back to rest at once. A
// guard that lost a crew member, or transformed, ignores it.
TEST_P(GuardKind, TheGoalEndsTheGrabbing) {
    load(guardLevel(kind));
    steps(3);
    grab("crew1");
    const auto trace = newTrace();
    everyone(kx::EV_GOAL);
    EXPECT_TRUE(guard()->goalReached);
    if (kind.goalRests) {
        EXPECT_EQ(state("guard1"), "AtRestState");
        EXPECT_UNIT_TRACE(linesOf(trace->Take(), "guard1"),
                          {"fire MainState>ResetPort @90 k1", "exit GrabbingState", "skill grabbing stop 0",
                           "exit MainState", "enter MainState", "enter ResetPort",
                           "fire ResetPort>AtRestState @90 k0", "enter AtRestState", "skill at_rest start 0"});
    } else {
        EXPECT_EQ(state("guard1"), "GrabbingState");
        EXPECT_UNIT_TRACE(linesOf(trace->Take(), "guard1"), {"fire MainState>MainState @90 k2"});
    }
    steps(4);
    grab("crew2");
    EXPECT_EQ(state("guard1"), "AtRestState");
    everyone(kx::EV_RESET);
    EXPECT_FALSE(guard()->goalReached);
}

TEST_P(GuardKind, ALostCrewMemberMakesItIgnoreTheGoal) {
    load(guardLevel(kind));
    steps(3);
    everyone(kx::EV_CREW_LOST);
    everyone(kx::EV_GOAL);
    EXPECT_TRUE(guard()->crewLost);
    EXPECT_FALSE(guard()->goalReached);
    grab("crew1");
    EXPECT_EQ(state("guard1"), "GrabbingState");
}

// ---------------------------------------------------------------- the idle variation
// Seeded from the space's elapsed time (0 at the start), the first rest lasts the second draw
// times 30/32767 s; then the kind's variation plays once and "at_rest" comes back.
TEST_P(GuardKind, PlaysItsIdleVariationAfterTheDrawnRest) {
    kxcrt::srand(0);
    kxcrt::rand();
    const float wait = static_cast<float>(kxcrt::rand() * 0.0009155552842799158);
    int polls = 0;
    for (float rested = 0.0f; !(rested > wait); ++polls) rested += 1.0f / 30.0f;
    const auto trace = newTrace();
    load(guardLevel(kind));
    EXPECT_EQ(guard()->restWait, wait);
    steps(polls - 1);
    EXPECT_TRUE(guard()->resting);
    steps(1);
    EXPECT_FALSE(guard()->resting);
    steps(61);  // the 2 s of the variation
    Lines skills;
    for (const std::string& l : linesOf(trace->Take(), "guard1"))
        if (l.rfind("skill ", 0) == 0 && skills.size() < 5) skills.push_back(l);
    EXPECT_EQ(skills, (Lines{"skill at_rest start 0", "skill at_rest stop 0", std::string("skill ") + kind.idle + " start 4",
                             std::string("skill ") + kind.idle + " end 4", "skill at_rest start 0"}));
}

// ---------------------------------------------------------------- missing nodes
// Without "translation" it has no sphere and grabs nobody; without "place_unit_here" it turns
// and holds, but sends nothing, so the next poll lets go.
TEST_P(GuardKind, MissingNodesLeaveItHarmless) {
    const std::string b = kind.behaviour;
    load("space Bare\n"
         "actor H2090 bare " + b + "\nend\n"
         "actor H2091 handless " + b + "\nend\n"
         "actor R4419 crew1 -\n  at 0 30 0\nend\n");
    steps(3);
    sphereHit("bare", "crew1");
    sphereHit("handless", "crew1");
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(state("bare"), "AtRestState");
    EXPECT_EQ(state("handless"), "GrabbingState");
    steps(1);
    EXPECT_EQ(state("handless"), "AtRestState");
}

INSTANTIATE_TEST_SUITE_P(Kinds, GuardKind, KINDS);

// ---------------------------------------------------------------- with the real crew member
struct CaptureScenario {
    const char* name;
    const char* captor;  // the guard moved into the crew member's way
    const char* other;   // moved out of it
    const char* held;
    const char* skill;
};
void PrintTo(const CaptureScenario& c, std::ostream* os) { *os << c.name; }
const CaptureScenario kScenarios[] = {
    {"TheGuardHoldsItAsAGuard", "guard", "overall", "CapturedByGuardState", "guard"},
    {"TheOverallGuardHoldsItAsAnOverallWorker", "overall", "guard", "CapturedByOverallWorkerState", "overall Worker"},
};

class GuardCrew : public crew_test_support::CrewSceneBase, public ::testing::WithParamInterface<CaptureScenario> {
protected:
    GuardCrew() : CrewSceneBase({"r4411.so", "h2002.so", "h2006.so"}) {}
};

// The crew member runs on Go into the guard's reach and is grabbed: the guard turns to it and
// holds it at "place_unit_here"; the crew member announces its loss, which the guard notes.
// Stop lets it go; put back where the run began, it is grabbed again on the next run.
TEST_P(GuardCrew, TheRunningCrewMemberIsCapturedAndStopFreesIt) {
    const CaptureScenario& c = GetParam();
    load("world_guard", false);
    KxActor* crew = actor("crew");
    KxActor* captor = actor(c.captor);
    actor(c.other)->SetTranslate({300, 0, 0});
    actor(c.other)->Update();
    captor->SetTranslate({0, 0, 0});
    captor->Update();
    auto captorRecord = [&] {
        KxBehavior* b = captor->GetBehavior(0);
        return static_cast<frame::Machine<Record>*>(b->GetMachine(0))->lookupRecord(b);
    };
    at = [&](double t) {
        if (std::fabs(t - 0.1) < 1e-3) send(nullptr, new KxEvent(kx::EV_GO));
        if (std::fabs(t - 2.0) < 1e-3) {
            EXPECT_EQ(state("crew"), c.held);
            EXPECT_EQ(crew->attachedTo, captor);
            EXPECT_TRUE(nearly(crew->GetWorldTranslate(), NiPoint3(0, 20, 0)));
            EXPECT_TRUE(nearly(captor->GetWorldRotate() * NiPoint3::UNIT_Y, NiPoint3(0, -1, 0)));
            EXPECT_TRUE(captorRecord()->crewLost);
            send(nullptr, new KxEvent(kx::EV_RESET));
            EXPECT_EQ(crew->attachedTo, nullptr);
            EXPECT_EQ(state(c.captor), "AtRestState");
            EXPECT_FALSE(captorRecord()->crewLost);
            // The game flow puts it back where the run began.
            crew->SetTranslate({0, 100, 0});
            crew->SetRotate(NiMatrix3());
            crew->Update();
        }
        if (std::fabs(t - 2.5) < 1e-3) send(nullptr, new KxEvent(kx::EV_GO));
    };
    runUntil(3.5);
    EXPECT_EQ(state(c.captor), "GrabbingState");
    EXPECT_EQ(state("crew"), c.held);
    EXPECT_EQ(crew->attachedTo, captor);
    // The first capture, as both see it: every line of the update in which the guard grabbed.
    const std::string g = std::string(c.captor) + ": ";
    const Lines all = lines([&](const std::string& l) {
        return crew_test_support::lifeLine(l) && (crew_test_support::contains(l, "crew: ") ||
                                                  crew_test_support::contains(l, g.c_str()));
    });
    std::string stamp;
    for (const std::string& l : all)
        if (stamp.empty() && l.find(g + "send crew @81") != std::string::npos) stamp = l.substr(0, 5);
    ASSERT_FALSE(stamp.empty());
    EXPECT_GT(std::strtod(stamp.c_str(), nullptr), 0.1);
    Lines grab;
    for (const std::string& l : all)
        if (l.rfind(stamp, 0) == 0) grab.push_back(l.substr(5));
    EXPECT_UNIT_TRACE(grab, {g + "send crew @81", g + "exit AtRestState", g + "skill at_rest stop 0",
                             g + "enter GrabbingState", g + "skill grabbing start 0", "crew: exit RunningState",
                             "crew: skill running stop 18", "crew: exit MainState", "crew: enter MainState",
                             "crew: enter ChoiceEntry", "crew: enter MainChoice", "crew: enter CapturedState",
                             "crew: send * @91", "crew: camera zoom R4411", "crew: enter CapturedEntry",
                             "crew: enter CaptorChoice", std::string("crew: enter ") + c.held,
                             std::string("crew: skill ") + c.skill + " start 0"});
}
INSTANTIATE_TEST_SUITE_P(Table, GuardCrew, ::testing::ValuesIn(kScenarios), [](const auto& i) { return std::string(i.param.name); });

}  // namespace
