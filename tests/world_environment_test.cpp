// The level environment (KM5062, "testland") through its real plug-in and the game host:
// the path machines taking workers and sharks and playing, pausing, resuming and restarting
// their paths; the level animations, the credits and the goal; the tread, sky and flow
// scrolling; and the water, lava, goo and fog surfaces fed by the actor's attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "EnvironmentRecords.h"
#include "UnitScene.h"
#include "gadgetcore/KxTextureAnim.h"

namespace {

using namespace unit_test_support;
using namespace environment;

// Frame time that the expected values are worked out with. Each polled step is taken to last this
// long, so 9 steps must bring a path to 9/30 = 0.3 s.
constexpr float kDt = 1.0f / 30.0f;

// Environments lacking parts of the project's model: only the second handcart node and the
// first shark node; and one without any node or skill.
const ExtraModel kEnvModels[] = {
    {"ENVHALF",
     "class env\nbehaviour testland\nnode HandcartWorkerNode2 - at 0 100 0\nnode SharkNode1 - at 0 -100 0\n"
     "skill \"HandcartWorker1 Path1\" 10 loop\nskill \"HandcartWorker2 Path1\" 10 loop\n"
     "skill \"Shark1 Path1\" 10 loop\nskill \"Shark2 Path1\" 10 loop\n"},
    {"ENVBARE", "class env\nbehaviour testland\nnode floor - at 0 0 -5 box 100 100 5\n"},
};

// Two characters for each of the three path machines, so that each one fills both its nodes and
// leaves its waiting state on the first poll. The carts stand away from the origin and cart2 is
// turned by 1.0 about z, so the checks for a zero local position and an identity rotation fail if
// boarding does not replace the old placement.
const char* const kFullLevel =
    "space Yard\n"
    "actor KM5062 env1\nend\n"
    "actor H2007 cart1\n  at 50 0 0\nend\n"
    "actor H2007 cart2\n  at 60 0 0\n  rotate 0 0 1 1.0\nend\n"
    "actor MK0043 shark1\nend\n"
    "actor MK0043 shark2\nend\n"
    "actor H2004 waste1\nend\n"
    "actor H2004 waste2\nend\n";

// The options go in front of the first actor and the other actors after the environment. Both
// texts must be complete lines ending in a newline. The environment is named env1 here because the
// fixture's helpers look it up by that name.
std::string level(const char* env, const char* actors, const char* options = "") {
    return std::string("space Yard\n") + options + "actor " + env + " env1\nend\n" + actors;
}

// One environment actor runs several state machines side by side, each with its own record, told
// apart by index. The helpers look the actor and record up again on every call, so a test that
// removes or replaces characters still reads the current values.
class Environment : public UnitScene {
protected:
    Environment() : UnitScene("KM5062.so", {std::begin(kEnvModels), std::end(kEnvModels)}) {}
    KxActor* env() { return actor("env1"); }
    // Takes a name, unlike its siblings, because one test has two environments and compares their
    // records.
    HandcartWorkerRecord* carts(const char* who = "env1") { return record<HandcartWorkerRecord>(who, kHandcartIndex); }
    SharkRecord* sharks() { return record<SharkRecord>("env1", kSharkIndex); }
    WasteWorkerRecord* waste() { return record<WasteWorkerRecord>("env1", kWasteIndex); }
    LevelAnimationRecord* anims() { return record<LevelAnimationRecord>("env1", kLevelAnimIndex); }
    TreadScrollRecord* scroll() { return record<TreadScrollRecord>("env1", kTreadIndex); }
    SurfaceRecord* surfaces() { return record<SurfaceRecord>("env1", kSurfaceIndex); }
    // The names of the activities the environment actor holds, in its order.
    std::vector<std::string> activities() {
        std::vector<std::string> out;
        for (int i = 0; i < env()->GetNumActivities(); ++i) out.push_back(env()->GetActivity(i)->GetName());
        return out;
    }
    // Compares pointers, not names. A record may go on pointing at an activity that the actor has
    // already dropped, and this tells such a leftover from one that is really running.
    bool holds(const NiPointer<KxSkill>& activity) {
        for (int i = 0; i < env()->GetNumActivities(); ++i)
            if (env()->GetActivity(i) == activity.get()) return true;
        return false;
    }
    // Sends an event that names an actor to the environment alone. A null name gives an event with
    // no actor, which the worker machines and the shark machine treat differently.
    void tell(int code, const char* who) {
        send(env(), new KxActorEvent(who ? actor(who) : nullptr, code));
    }
    // Draining the queue lets the machines handle the announced change before the caller goes on,
    // so a record can be checked on the next line without a poll. The text overload below works
    // the same way.
    void setAttr(const char* name, float value) {
        env()->SetAttribute(name, value, true);
        KxEventManager::Drain();
    }
    void setAttr(const char* name, const char* value) {
        env()->SetAttribute(name, value, true);
        KxEventManager::Drain();
    }
    // What a texture animation last did to a node of the environment.
    KxScrollData* scrollOf(const char* node) { return KxScrollData::Of(env()->GetObjectByName(node), false); }
};

// Keeps only the activity lines of env1, in their order. Finding the prefix with rfind at position
// 0 is a starts-with test, so a line that merely contains the word is not taken.
Lines skillLines(const Lines& all) {
    Lines out;
    for (const std::string& l : linesOf(all, "env1"))
        if (l.rfind("skill ", 0) == 0) out.push_back(l);
    return out;
}

// ---------------------------------------------------------------- taking the characters
TEST_F(Environment, TakesTwoCharactersPerMachineOnTheFirstPollAndPlaysTheirPaths) {
    load(kFullLevel);
    const auto trace = newTrace();
    steps(1);
    // The guard takes the characters, then the machine goes on; the texture machines move
    // their textures on the same poll.
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "env1"), {
        "send cart1 @65",
        "send cart2 @65",
        "fire WaitForActorsState>FollowPathState @0 k0",
        "exit WaitForActorsState",
        "enter FollowPathState",
        "skill HandcartWorker1 Path1 start 0",
        "skill HandcartWorker2 Path1 start 0",
        "send shark1 @65",
        "send shark2 @65",
        "fire WaitForActorsState>FollowPathState @0 k0",
        "exit WaitForActorsState",
        "enter FollowPathState",
        "skill Shark1 Path1 start 0",
        "skill Shark2 Path1 start 0",
        "send waste1 @65",
        "send waste2 @65",
        "fire WaitForActorsState>FollowPathState @0 k0",
        "exit WaitForActorsState",
        "enter FollowPathState",
        "skill WasteWorker1 Path1 start 0",
        "skill WasteWorker2 Path1 start 0",
        "fire ScrollState>ScrollState @0 k2",
        "fire SurfaceState>SurfaceState @0 k2",
    });
    // Each character was told by the environment, with its node and no point.
    std::vector<Caught> caught = take();
    ASSERT_EQ(caught.size(), 6u);
    const char* nodes[] = {"HandcartWorkerNode1", "HandcartWorkerNode2", "SharkNode1", "SharkNode2",
                           "WasteWorkerNode1",    "WasteWorkerNode2"};
    // The order of the caught events is the order of the sends: handcart, shark and waste machine,
    // each with its first node before its second. That is why one index can pair an event with its
    // node.
    for (std::size_t i = 0; i < caught.size(); ++i) {
        EXPECT_EQ(caught[i].code, kx::EV_BOARD);
        EXPECT_EQ(caught[i].from, "env1");
        EXPECT_EQ(caught[i].object, nodes[i]);
        EXPECT_EQ(caught[i].point, NiPoint3::ZERO);
    }
    // Each hangs at its node's origin, turned as the node is.
    const struct {
        const char* who;
        const char* node;
    } hung[] = {{"cart1", "HandcartWorkerNode1"}, {"cart2", "HandcartWorkerNode2"}, {"shark2", "SharkNode2"}};
    for (const auto& h : hung) {
        KxActor* c = actor(h.who);
        NiAVObject* node = env()->GetObjectByName(h.node);
        EXPECT_EQ(c->GetParent(), node) << h.who;
        // The parent is the node, but the attachment names the environment actor itself; the two
        // are separate links and both have to be set.
        EXPECT_EQ(c->attachedTo, env()) << h.who;
        EXPECT_EQ(c->GetTranslate(), NiPoint3::ZERO) << h.who;
        EXPECT_TRUE(nearly(c->GetWorldTranslate(), node->GetWorldTranslate())) << h.who;
        EXPECT_EQ(c->GetRotate(), NiMatrix3::IDENTITY) << h.who;
        // The rotation is compared through the turned x axis and with a tolerance, as the world
        // matrices are products of several rotations and may differ by rounding.
        EXPECT_TRUE(nearly(c->GetWorldRotate() * NiPoint3::UNIT_X, node->GetWorldRotate() * NiPoint3::UNIT_X)) << h.who;
    }
    EXPECT_EQ(carts()->attachedActors, (std::vector<KxActor*>{actor("cart1"), actor("cart2")}));
}

// After the first poll: which state each machine is in and who was taken aboard.
struct TakeCase {
    const char* name;
    const char* env;
    const char* actors;
    const char* handcart;  // states after one poll
    const char* shark;
    const char* waste;
    // Instance names in the order the space lists its actors. The test uses them twice: as the
    // actors attached at the end of the poll, and by their number as the count of 65 events sent.
    std::vector<std::string> boarded;
};
const char* const kWait = "WaitForActorsState";
const char* const kFollow = "FollowPathState";
// The three states stand in the order handcart, shark, waste. The machines differ where nodes are
// lacking. A worker machine needs somebody aboard: with ENVHALF and no actors the handcart machine
// waits. The shark machine waits only when both its nodes exist: with ENVHALF it goes on with no
// shark, and with ENVBARE it goes on with no node at all.
const TakeCase kTakes[] = {
    // The one worker stays attached while its machine waits for a second.
    {"BothNodesAndOneWorkerKeepsWaitingWithItAttached", "KM5062", "actor H2007 cart1\nend\n", kWait, kWait, kWait, {"cart1"}},
    {"OnlyTheSecondNodeGoesOnOnceItHoldsACharacter", "ENVHALF", "actor H2007 cart1\nend\n", kFollow, kFollow, kWait, {"cart1"}},
    // With one shark node the shark machine goes on whether a shark was found or not.
    {"OneSharkNodeGoesOnWithoutAShark", "ENVHALF", "", kWait, kFollow, kWait, {}},
    {"OneSharkNodeTakesTheOneShark", "ENVHALF", "actor MK0043 shark1\nend\n", kWait, kFollow, kWait, {"shark1"}},
    {"BothSharkNodesWaitForTwoSharks", "KM5062", "actor MK0043 shark1\nend\n", kWait, kWait, kWait, {"shark1"}},
    {"NoNodesNeverTakeAnyone", "ENVBARE", "actor H2007 cart1\nend\nactor MK0043 shark1\nend\n", kWait, kFollow, kWait, {}},
    // Types compare without case; other units and other types are left alone.
    {"TypeCodesCompareWithoutCase", "KM5062", "actor h2004 waste1\nend\nactor H2004 waste2\nend\n", kWait, kWait, kFollow, {"waste1", "waste2"}},
};
void PrintTo(const TakeCase& c, std::ostream* os) { *os << c.name; }
class EnvironmentTakes : public Environment, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(EnvironmentTakes, TakesWhatItsNodesAndTheLevelAllow) {
    const TakeCase& c = GetParam();
    // The platform finds a model by its exact type code.
    std::ofstream(dir_ / "models" / "h2004") << "class unit\nnode body - box 5 5 5\n";
    load(level(c.env, c.actors));
    steps(1);
    EXPECT_EQ(state("env1", kHandcartIndex), c.handcart);
    EXPECT_EQ(state("env1", kSharkIndex), c.shark);
    EXPECT_EQ(state("env1", kWasteIndex), c.waste);
    int boarded = 0;
    // Adds 1 for each 65 that came from the environment, so other events caught in the same poll
    // do not disturb the count.
    for (const Caught& k : take()) boarded += k.code == kx::EV_BOARD && k.from == "env1";
    int it = 0;
    std::vector<std::string> attached;
    // The iterator is moved on by the call itself, which returns null after the last unit. The
    // attachment is read from the characters' side, independently of what the machine's record
    // says.
    while (KxActor* a = space()->GetNextActor(&KxUnit::m_RTTI, it))
        if (a->attachedTo == env()) attached.push_back(a->GetInstanceName());
    EXPECT_EQ(attached, c.boarded);
    EXPECT_EQ(boarded, static_cast<int>(c.boarded.size()));
    // Nothing changes on later polls.
    steps(3);
    EXPECT_EQ(state("env1", kHandcartIndex), c.handcart);
    // The first poll's events were taken out above, so anything found here would be new. A machine
    // that still waits with one worker aboard must not tell that worker again on every poll.
    EXPECT_EQ(take().size(), 0u);
}
INSTANTIATE_TEST_SUITE_P(Table, EnvironmentTakes, ::testing::ValuesIn(kTakes), [](const auto& i) { return std::string(i.param.name); });

// Waiting is not a one-time check: the machine searches again on each poll. The worker it already
// holds keeps the first place, and the newcomer gets the free second one.
TEST_F(Environment, AWaitingWorkerMachineTakesASecondWorkerAddedLater) {
    load(level("KM5062", "actor H2007 cart1\nend\n"));
    steps(2);
    EXPECT_EQ(state("env1", kHandcartIndex), kWait);
    KxActor* late = space()->AddActor("H2007", "cart2");
    ASSERT_NE(late, nullptr);
    // Lets the events raised by adding the actor be handled before the next poll looks for it.
    KxEventManager::Drain();
    steps(1);
    EXPECT_EQ(state("env1", kHandcartIndex), kFollow);
    EXPECT_EQ(carts()->actor1, actor("cart1"));
    EXPECT_EQ(carts()->actor2, late);
    EXPECT_EQ(late->attachedTo, env());
}

// A character already aboard one environment is not skipped by another. Both records end up naming
// the same two carts, while a character has room for a single attachment, so a record that names
// an actor does not prove that the actor still hangs there.
TEST_F(Environment, TwoEnvironmentsEachTakeTheSameCharacters) {
    load("space Yard\nactor KM5062 env1\nend\nactor KM5062 env2\nend\nactor H2007 cart1\nend\nactor H2007 cart2\nend\n");
    steps(1);
    for (const char* who : {"env1", "env2"}) {
        EXPECT_EQ(carts(who)->actor1, actor("cart1")) << who;
        EXPECT_EQ(carts(who)->actor2, actor("cart2")) << who;
    }
    // The later one holds them.
    EXPECT_EQ(actor("cart1")->attachedTo, actor("env2"));
}

// ---------------------------------------------------------------- pausing and resuming
// An 80 naming someone: which paths stop. Workers pause only their named character's path;
// sharks pause both whoever is named.
struct PauseCase {
    const char* name;
    const char* who;  // null: an event naming no actor
    Lines stopped;
};
// The expected lines follow the order of the machines, not the order of importance: handcart, then
// shark, then waste. This is why the shark lines come second for cart1 but first for waste2.
const PauseCase kPauses[] = {
    {"TheFirstCartPausesItsPathAndBothSharks", "cart1", {"skill HandcartWorker1 Path1 stop 0", "skill Shark1 Path1 stop 0", "skill Shark2 Path1 stop 0"}},
    {"TheSecondWastePausesItsPathAndBothSharks", "waste2", {"skill Shark1 Path1 stop 0", "skill Shark2 Path1 stop 0", "skill WasteWorker2 Path1 stop 0"}},
    {"ASharkPausesBothSharksOnly", "shark2", {"skill Shark1 Path1 stop 0", "skill Shark2 Path1 stop 0"}},
    {"NobodyNamedPausesTheSharksOnly", nullptr, {"skill Shark1 Path1 stop 0", "skill Shark2 Path1 stop 0"}},
};
void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }
class EnvironmentPauses : public Environment, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(EnvironmentPauses, PausesThePathsOfTheNamedCharacter) {
    const PauseCase& c = GetParam();
    load(kFullLevel);
    steps(10);
    // The trace begins after the paths have started, so it holds only what the 80 causes.
    const auto trace = newTrace();
    tell(kx::EV_DEACTIVATE, c.who);
    EXPECT_UNIT_TRACE(skillLines(trace->Take()), c.stopped);
}
INSTANTIATE_TEST_SUITE_P(Table, EnvironmentPauses, ::testing::ValuesIn(kPauses), [](const auto& i) { return std::string(i.param.name); });

TEST_F(Environment, APausedPathResumesWhereItWasPaused) {
    load(kFullLevel);
    steps(10);
    HandcartWorkerRecord* r = carts();
    tell(kx::EV_DEACTIVATE, "cart1");
    const float paused = r->pausedTime1;
    // Both cart paths began on the same poll and have advanced together, so the second one, which
    // is not paused, serves as the clock for the stored time of the first.
    EXPECT_NEAR(paused, r->path2->curTime, 1e-5f);
    EXPECT_GT(paused, 0.0f);
    // Pausing takes the activity off the actor while the record keeps it, which is what lets the
    // later 81 or equivalent activate event put the very same activity back.
    EXPECT_FALSE(holds(r->path1));
    steps(6);
    EXPECT_FLOAT_EQ(r->path1->curTime, paused);  // it stood still
    const auto trace = newTrace();
    tell(kx::EV_ACTIVATE, "cart1");
    // The sharks, paused by the same 80, resume with it.
    EXPECT_UNIT_TRACE(skillLines(trace->Take()), {"skill HandcartWorker1 Path1 resume 0", "skill Shark1 Path1 resume 0",
                                                  "skill Shark2 Path1 resume 0"});
    EXPECT_TRUE(holds(r->path1));
    EXPECT_FLOAT_EQ(r->path1->curTime, paused);
    steps(3);
    // Three polls after resuming add 3/30 = 0.1 s to the paused time. The six polls spent paused
    // must not be counted.
    EXPECT_NEAR(r->path1->curTime, paused + 3 * kDt, 1e-4f);
}

// With no pause before it, the stored time is still 0, so the activate event sends a path that has
// run for eight polls back to its beginning. Only the named worker's path is touched; its
// partner's runs on, and the activity stays on the actor.
TEST_F(Environment, AnActivateWithoutAPauseSetsTheWorkerPathBackToTheStoredTime) {
    load(kFullLevel);
    steps(8);
    tell(kx::EV_ACTIVATE, "waste1");
    EXPECT_FLOAT_EQ(waste()->path1->curTime, 0.0f);
    EXPECT_GT(waste()->path2->curTime, 0.0f);
    EXPECT_TRUE(holds(waste()->path1));
}

TEST_F(Environment, SharksPauseAndResumeTogether) {
    load(kFullLevel);
    steps(9);
    // The pause names a cart and the resume below names a waste worker. Neither is a shark, which
    // shows that the shark machine does not look at who is named.
    tell(kx::EV_DEACTIVATE, "cart2");
    SharkRecord* r = sharks();
    // Nine polls give 9/30 = 0.3 s, so the poll that starts a path already advances it by one
    // frame.
    EXPECT_NEAR(r->pausedTime1, 9 * kDt, 1e-4f);
    EXPECT_NEAR(r->pausedTime2, 9 * kDt, 1e-4f);
    steps(5);
    tell(kx::EV_ACTIVATE, "waste1");
    EXPECT_TRUE(holds(r->path1));
    EXPECT_TRUE(holds(r->path2));
    EXPECT_NEAR(r->path1->curTime, 9 * kDt, 1e-4f);
}

// ---------------------------------------------------------------- Stop
// Every machine that stops ends every activity of the actor; the ones that stop later win.
TEST_F(Environment, AStopLeavesTheActivitiesOfTheLastMachineThatEndsThemAll) {
    load(kFullLevel);
    steps(5);
    const auto trace = newTrace();
    everyone(kx::EV_RESET);
    // Each stopping machine first ends everything on the actor and then starts its own paths. The
    // waste machine comes last among those that do so, and therefore only its two paths are left.
    EXPECT_EQ(activities(), (std::vector<std::string>{"WasteWorker1 Path1", "WasteWorker2 Path1"}));
    // The others believe their paths run: they hold them, ended.
    EXPECT_NE(carts()->path1, nullptr);
    // A pointer in a record that is not null does not mean that the activity is playing; the
    // actor's own list has to be asked. The same holds for the level animations below.
    EXPECT_FALSE(holds(carts()->path1));
    EXPECT_NE(anims()->anims[0], nullptr);
    EXPECT_FALSE(holds(anims()->anims[0]));
    EXPECT_EQ(state("env1", kHandcartIndex), kFollow);
    EXPECT_EQ(state("env1", kSharkIndex), kFollow);
    const Lines env1 = linesOf(trace->Take(), "env1");
    // The shark restarts through its port.
    EXPECT_NE(std::find(env1.begin(), env1.end(), "fire MainState>RestartPort @59 k1"), env1.end());
    // A worker machine that is following its paths restarts by leaving and entering the same
    // state, without a port.
    EXPECT_NE(std::find(env1.begin(), env1.end(), "fire FollowPathState>FollowPathState @59 k1"), env1.end());
}

// On the bare model the worker machines are still waiting, while the shark machine has already
// gone on but holds nobody. Both conditions must keep a Stop from starting anything.
TEST_F(Environment, AStopIsIgnoredWhileAWorkerMachineWaitsAndBySharksNotTaken) {
    load(level("ENVBARE", ""));
    steps(2);
    const auto trace = newTrace();
    everyone(kx::EV_RESET);
    // Fires marked k2 handle an event without leaving or entering a state, so they are dropped.
    // What remains are the transitions that really restart a machine.
    Lines fired;
    for (const std::string& l : linesOf(trace->Take(), "env1"))
        if (l.rfind("fire ", 0) == 0 && l.find(" k2") == std::string::npos) fired.push_back(l);
    // Only the level animation restarts.
    EXPECT_UNIT_TRACE(fired, {"fire MainState>MainState @59 k1"});
}

TEST_F(Environment, SharkPauseTimesOutliveARestart) {
    load(kFullLevel);
    steps(6);
    tell(kx::EV_DEACTIVATE, "shark1");
    everyone(kx::EV_RESET);
    // The stored 6/30 = 0.2 s is still there after the restart, so a shark time above 0 does not
    // mean that the sharks are paused now. The cart's time is 0 because the 80 named a shark, and
    // that pauses no cart.
    EXPECT_NEAR(sharks()->pausedTime1, 6 * kDt, 1e-4f);
    EXPECT_FLOAT_EQ(carts()->pausedTime1, 0.0f);
    // A fresh shark path, from its beginning.
    EXPECT_FLOAT_EQ(sharks()->path1->curTime, 0.0f);
}

// A shark waiting for its second shark still restarts on Stop once one was taken.
TEST_F(Environment, ASharkWaitingForItsPartnerStartsItsPathsOnStop) {
    // The model has two shark nodes, so one shark alone leaves the machine waiting. A Stop takes
    // it out of that state all the same, unlike a worker machine, which ignores the Stop while it
    // waits.
    load(level("KM5062", "actor MK0043 shark1\nend\n"));
    steps(2);
    EXPECT_EQ(state("env1", kSharkIndex), kWait);
    everyone(kx::EV_RESET);
    EXPECT_EQ(state("env1", kSharkIndex), kFollow);
}

// ---------------------------------------------------------------- removed characters
TEST_F(Environment, ARemovedCharacterIsForgottenAndItsNodeTakesTheNextOne) {
    load(level("KM5062", "actor H2007 cart1\nend\n"));
    steps(1);
    ASSERT_EQ(carts()->actor1, actor("cart1"));
    // The record and its list hold plain pointers to the characters, so both must be cleared when
    // one leaves the space; otherwise the next poll would use an actor that is gone.
    remove("cart1");
    EXPECT_EQ(carts()->actor1, nullptr);
    EXPECT_TRUE(carts()->attachedActors.empty());
    // Two new carts are needed because both nodes are free again. The first one found takes the
    // place that cart1 left.
    ASSERT_NE(space()->AddActor("H2007", "cart3"), nullptr);
    ASSERT_NE(space()->AddActor("H2007", "cart4"), nullptr);
    KxEventManager::Drain();
    steps(1);
    EXPECT_EQ(carts()->actor1, actor("cart3"));
    EXPECT_EQ(carts()->actor2, actor("cart4"));
    EXPECT_EQ(state("env1", kHandcartIndex), kFollow);
}

TEST_F(Environment, RemovingCharactersWhileTheirPathsPlayLeavesNoneBehind) {
    load(kFullLevel);
    steps(3);
    // Takes one of two carts, both sharks and one of two waste workers, so the test covers a
    // machine left with one character as well as one left with none.
    for (const char* who : {"cart2", "shark1", "shark2", "waste1"}) remove(who);
    EXPECT_EQ(carts()->actor2, nullptr);
    EXPECT_EQ(sharks()->actor1, nullptr);
    EXPECT_EQ(sharks()->actor2, nullptr);
    EXPECT_EQ(waste()->actor1, nullptr);
    EXPECT_EQ(waste()->attachedActors, (std::vector<KxActor*>{actor("waste2")}));
    // Without a shark the shark machine no longer restarts on Stop; nothing names the gone.
    const auto trace = newTrace();
    everyone(kx::EV_RESET);
    tell(kx::EV_DEACTIVATE, "waste2");
    const Lines env1 = linesOf(trace->Take(), "env1");
    EXPECT_EQ(std::find(env1.begin(), env1.end(), "fire MainState>RestartPort @59 k1"), env1.end());
    // The remaining paths must be able to go on polling with some of their characters gone.
    steps(2);
}

// The characters still hang at the environment's nodes when it is removed. The polls afterwards
// run the level without it, and its name must no longer be found.
TEST_F(Environment, RemovingTheEnvironmentWithItsCharactersIsClean) {
    load(kFullLevel);
    steps(3);
    remove("env1");
    steps(2);
    EXPECT_EQ(actor("env1"), nullptr);
}

// ---------------------------------------------------------------- level animations
TEST_F(Environment, TheLevelAnimationsStartAtLoadAndTheGoalSwapsShutoffsForGoo) {
    // The trace must exist before the level is loaded, because these animations start during
    // loading and not on the first poll.
    const auto trace = newTrace();
    load(level("KM5062", ""));
    EXPECT_UNIT_TRACE(skillLines(trace->Take()), {
        "skill anim1 start 0", "skill anim2 start 0", "skill anim3 start 0", "skill anim4 start 0", "skill anim5 start 0",
        "skill shutoff1 start 0", "skill shutoff2 start 0", "skill shutoff3 start 0", "skill shutoff4 start 0",
        "skill shutoff5 start 0",
    });
    everyone(kx::EV_GOAL);
    EXPECT_UNIT_TRACE(skillLines(trace->Take()), {
        "skill shutoff1 stop 0", "skill shutoff2 stop 0", "skill shutoff3 stop 0", "skill shutoff4 stop 0",
        "skill shutoff5 stop 0", "skill goo disappear start 4",
    });
    // Played once, also after it ended, until the next Stop.
    steps(70);
    // Seventy polls are about 2.3 s, by which time the goo animation has ended. Its end is the
    // only new line, so this second goal neither starts it again nor stops the shutoffs twice.
    everyone(kx::EV_GOAL);
    EXPECT_UNIT_TRACE(skillLines(trace->Take()), {"skill goo disappear end 4"});
    everyone(kx::EV_RESET);
    const Lines reset = skillLines(trace->Take());
    // Counts single lines instead of comparing the whole trace, since a Stop also ends and
    // restarts other activities. The shutoffs come back, the goo animation does not, and the goal
    // after it may play the goo once more.
    EXPECT_EQ(std::count(reset.begin(), reset.end(), "skill shutoff1 start 0"), 1);
    EXPECT_EQ(std::count(reset.begin(), reset.end(), "skill goo disappear start 4"), 0);
    everyone(kx::EV_GOAL);
    const Lines again = skillLines(trace->Take());
    EXPECT_EQ(std::count(again.begin(), again.end(), "skill goo disappear start 4"), 1);
}

struct CreditsCase {
    const char* name;
    const char* options;
    bool plays;
};
const CreditsCase kCredits[] = {
    {"TheCreditsLevelPlaysTheCredits", "option Credits\n", true},
    {"AnotherLevelDoesNot", "option Training 0\n", false},
};
void PrintTo(const CreditsCase& c, std::ostream* os) { *os << c.name; }
class EnvironmentCredits : public Environment, public ::testing::WithParamInterface<CreditsCase> {};

TEST_P(EnvironmentCredits, PlaysTheCreditsOnceTheSpaceHasLoaded) {
    const CreditsCase& c = GetParam();
    load(level("KM5062", "", c.options));
    const auto trace = newTrace();
    everyone(kx::EV_SPACE_LOADED);
    everyone(kx::EV_SPACE_LOADED);  // a second while it runs starts nothing
    EXPECT_EQ(anims()->credits != nullptr, c.plays);
    // At 30 polls a second, 31 polls are just over 1.03 s, enough for the animation to reach its
    // end. The record must then drop its pointer, which is also null when nothing was ever played.
    steps(31);  // "credits" lasts one second
    EXPECT_EQ(anims()->credits, nullptr);
    const Lines lines = skillLines(trace->Take());
    if (c.plays) {
        EXPECT_UNIT_TRACE(lines, {"skill credits start 4", "skill credits end 4"});
    } else {
        EXPECT_UNIT_TRACE(lines, {});
    }
}
INSTANTIATE_TEST_SUITE_P(Table, EnvironmentCredits, ::testing::ValuesIn(kCredits), [](const auto& i) { return std::string(i.param.name); });

// Sends each event that would start or stop an animation to a model that has none of the skills.
// The pointers stay null, and no handler may rely on finding a skill.
TEST_F(Environment, AModelWithoutTheAnimationSkillsRunsWithoutThem) {
    load(level("ENVBARE", "", "option Credits\n"));
    everyone(kx::EV_SPACE_LOADED);
    everyone(kx::EV_GOAL);
    everyone(kx::EV_RESET);
    steps(3);
    LevelAnimationRecord* r = anims();
    EXPECT_EQ(r->anims[0], nullptr);
    EXPECT_EQ(r->shutoffs[4], nullptr);
    EXPECT_EQ(r->credits, nullptr);
    EXPECT_EQ(r->gooDisappear, nullptr);
    EXPECT_EQ(env()->GetNumActivities(), 0);
}

// ---------------------------------------------------------------- tread, sky and flow
TEST_F(Environment, TreadSkyAndFlowScrollOnEveryPollWithTheirBuiltInSpeeds) {
    load(level("KM5062", ""));
    steps(4);
    // The scroll data must be there before its fields are read, so the test stops here if the
    // first polls did not create it.
    ASSERT_NE(scrollOf("tread"), nullptr);
    // The whole subtree scrolls.
    EXPECT_NEAR(scrollOf("tread")->v, -6.0f * 4 * kDt, 1e-4f);
    EXPECT_NEAR(scrollOf("tread_links")->v, -6.0f * 4 * kDt, 1e-4f);
    EXPECT_NEAR(scrollOf("nonsolid_sky")->u, -0.03f * 4 * kDt, 1e-5f);
    EXPECT_NEAR(scrollOf("nonsolid_flow")->v, -1.0f * 4 * kDt, 1e-5f);
    EXPECT_EQ(scrollOf("tread")->updates, 4);
    EXPECT_FLOAT_EQ(scroll()->treadAnim.limit, 10.0f);
    // The offset wraps at the limit.
    steps(56);
    // Sixty polls are 2 s, so the raw offset is -12. Wrapped at 10 it becomes -2: the remainder
    // keeps the sign of the direction of travel.
    EXPECT_NEAR(scrollOf("tread")->v, std::fmod(-6.0f * 60 * kDt, 10.0f), 1e-3f);
}

struct SpeedCase {
    const char* name;
    const char* key;
    const char* value;  // a text: numbers read as floats
    // All three speeds are given in every row, so a value that reaches the wrong animation is
    // noticed as well as one that is lost.
    float tread, sky, flow;
};
// A key is matched without regard to case but as a whole, so one extra letter makes it unknown. A
// speed of 0 is a valid number and is taken, while a text that cannot be read as a number leaves
// the old speed.
const SpeedCase kSpeeds[] = {
    {"TreadSpeed", "tread_speed", "2.5", 2.5f, -0.03f, -1.0f},
    {"SkySpeedInAnotherCase", "SKY_Speed", "-0.5", -6.0f, -0.5f, -1.0f},
    {"FlowSpeed", "flow_speed", "0", -6.0f, -0.03f, 0.0f},
    {"AValueThatIsNoNumberIsIgnored", "tread_speed", "fast", -6.0f, -0.03f, -1.0f},
    {"AnotherKeyIsIgnored", "tread_speeds", "3", -6.0f, -0.03f, -1.0f},
};
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }
class EnvironmentSpeeds : public Environment, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(EnvironmentSpeeds, AnAnnouncedSpeedReachesItsAnimation) {
    const SpeedCase& c = GetParam();
    load(level("KM5062", ""));
    // No poll follows: the new speed has to be in the animation as soon as the attribute event has
    // been handled.
    setAttr(c.key, c.value);
    EXPECT_FLOAT_EQ(scroll()->treadAnim.speed, c.tread);
    EXPECT_FLOAT_EQ(scroll()->skyAnim.speed, c.sky);
    EXPECT_FLOAT_EQ(scroll()->flowAnim.speed, c.flow);
}
INSTANTIATE_TEST_SUITE_P(Table, EnvironmentSpeeds, ::testing::ValuesIn(kSpeeds), [](const auto& i) { return std::string(i.param.name); });

// After a goal the tread stands still only on an actor with "StopTread" (any value); a Stop
// sets it going again. The sky scrolls on.
struct StopTreadCase {
    const char* name;
    const char* attrs;
    bool stops;
};
// Only the presence of the attribute counts. Its type and value differ between the last two rows,
// and even a 0 or an empty text stops the tread.
const StopTreadCase kStopTreads[] = {
    {"WithoutStopTreadTheTreadScrollsOn", "", false},
    {"StopTreadOf0StillStopsIt", "  attr StopTread i 0\n", true},
    {"AnEmptyStopTreadStopsIt", "  attr StopTread s \"\"\n", true},
};
void PrintTo(const StopTreadCase& c, std::ostream* os) { *os << c.name; }
class EnvironmentStopTread : public Environment, public ::testing::WithParamInterface<StopTreadCase> {};

TEST_P(EnvironmentStopTread, AGoalStopsTheTreadOnlyWithStopTread) {
    const StopTreadCase& c = GetParam();
    // Attribute lines belong inside the actor's block, before its end, so this level is put
    // together here and not by the helper.
    load(std::string("space Yard\nactor KM5062 env1\n") + c.attrs + "end\n");
    steps(2);
    everyone(kx::EV_GOAL);
    steps(3);
    // Two polls before the goal and three after it make 5 updates. A tread that stands still keeps
    // its 2 and, once the Stop has set it going, reaches 3 where the others reach 6.
    EXPECT_EQ(scrollOf("tread")->updates, c.stops ? 2 : 5);
    EXPECT_EQ(scrollOf("nonsolid_sky")->updates, 5);
    EXPECT_EQ(scrollOf("nonsolid_flow")->updates, 5);
    everyone(kx::EV_RESET);
    steps(1);
    EXPECT_EQ(scrollOf("tread")->updates, c.stops ? 3 : 6);
}
INSTANTIATE_TEST_SUITE_P(Table, EnvironmentStopTread, ::testing::ValuesIn(kStopTreads), [](const auto& i) { return std::string(i.param.name); });

TEST_F(Environment, AModelWithoutTexturedNodesScrollsAndMovesNothing) {
    load(level("ENVBARE", ""));
    setAttr("tread_speed", 3.0f);
    setAttr("water_height", 1.0f);
    steps(3);
    EXPECT_EQ(scroll()->treadNode, nullptr);
    // Without a node the animation is never given its built-in speed, and an announced one is not
    // taken either, so the speed stays 0 and not -6 or 3. The water below also refuses the new
    // height but does hold its default of 2.
    EXPECT_FLOAT_EQ(scroll()->treadAnim.speed, 0.0f);
    EXPECT_EQ(surfaces()->waterNode, nullptr);
    EXPECT_FLOAT_EQ(surfaces()->waterAnim.height, 2.0f);
    EXPECT_EQ(KxScrollData::Of(env(), false), nullptr);
}

// The scroll takes its frame time from the space the actor is in now.
TEST_F(Environment, AnEnvironmentMovedToAnotherSpaceScrollsWithThatSpacesTime) {
    load(level("KM5062", ""));
    // One poll creates the scroll data, which the lookup further down expects to find.
    steps(1);
    // The smart pointer keeps the actor alive between leaving the first space and entering the
    // second, when no space holds it.
    NiPointer<KxActor> moved = env();
    NiPointer<KxSpace> other = new KxSpace;
    // A frame time far from 1/30 makes the source of the time visible: at the flow's speed of -1,
    // one poll moves it by -0.5 here and by only about -0.033 with the old space's time.
    other->frameTime = 0.5f;
    space()->DelActor(moved);
    KxEventManager::Drain();
    other->InsertActor(moved);
    KxScrollData* flow = KxScrollData::Of(moved->GetObjectByName("nonsolid_flow"), false);
    ASSERT_NE(flow, nullptr);
    const float before = flow->v;
    // The poll is sent to the actor directly, because stepping the fixture would drive its own
    // space, which the actor has left.
    send(moved, new KxEvent(kx::EV_TICK));
    EXPECT_NEAR(flow->v, before - 0.5f, 1e-5f);
    // Takes the actor out again and handles the resulting events while both the space and the
    // actor are still held by this test.
    other->DelActor(moved);
    KxEventManager::Drain();
}

// ---------------------------------------------------------------- surfaces
struct SurfaceSet {
    const char* key;
    const char* value;
};
struct SurfaceCase {
    const char* name;
    std::vector<SurfaceSet> sets;  // announced in order
    // These two member pointers choose the surface and the value to read, so one test body can
    // check any combination in the table.
    KxCircularTextAnim SurfaceRecord::*anim;
    float KxCircularTextAnim::*field;
    float expected;
};
// Each kind of value has its own rule: a time must be above 0, a height must be at least 0, and a
// scale may be anything. For the text speed the current value decides, not the new one. After 0
// the 0.5 is refused, and after -1 the 2 is refused, so a texture once set to 0 or below stays
// there.
const SurfaceCase kSurfaceCases[] = {
    {"ATimeAbove0IsTaken", {{"water_time", "2.5"}}, &SurfaceRecord::waterAnim, &KxCircularTextAnim::time, 2.5f},
    {"ATimeOf0IsRefused", {{"water_time", "0"}}, &SurfaceRecord::waterAnim, &KxCircularTextAnim::time, 4.0f},
    {"ANegativeTimeIsRefused", {{"water_time", "1.5"}, {"water_time", "-1"}}, &SurfaceRecord::waterAnim, &KxCircularTextAnim::time, 1.5f},
    {"AHeightOf0IsTaken", {{"water_height", "0"}}, &SurfaceRecord::waterAnim, &KxCircularTextAnim::height, 0.0f},
    {"ANegativeHeightIsRefused", {{"water_height", "-0.5"}}, &SurfaceRecord::waterAnim, &KxCircularTextAnim::height, 2.0f},
    {"ATextSpeedIsTakenWhileTheTextureMoves", {{"water_text_speed", "0.3"}}, &SurfaceRecord::waterAnim, &KxCircularTextAnim::textSpeed, 0.3f},
    {"AStandingTextureIsNeverSetMoving", {{"water_text_speed", "0"}, {"water_text_speed", "0.5"}}, &SurfaceRecord::waterAnim, &KxCircularTextAnim::textSpeed, 0.0f},
    {"ANegativeTextSpeedStaysOnce", {{"goo_text_speed", "-1"}, {"goo_text_speed", "2"}}, &SurfaceRecord::gooAnim, &KxCircularTextAnim::textSpeed, -1.0f},
    {"AnyTextScaleIsTaken", {{"Lava_Text_Scale", "-3"}}, &SurfaceRecord::lavaAnim, &KxCircularTextAnim::textScale, -3.0f},
    {"LavaHeight", {{"LAVA_HEIGHT", "7"}}, &SurfaceRecord::lavaAnim, &KxCircularTextAnim::height, 7.0f},
    {"GooTime", {{"goo_time", "9"}}, &SurfaceRecord::gooAnim, &KxCircularTextAnim::time, 9.0f},
    {"AValueThatIsNoNumberIsIgnored", {{"goo_height", "high"}}, &SurfaceRecord::gooAnim, &KxCircularTextAnim::height, 2.0f},
    {"TheFogTakesItsTextScale", {{"fog_text_scale", "4"}}, &SurfaceRecord::fogAnim, &KxCircularTextAnim::textScale, 4.0f},
    // The fog has no height or time keys: they stay as seeded.
    {"TheFogKeepsItsHeight", {{"fog_height", "5"}}, &SurfaceRecord::fogAnim, &KxCircularTextAnim::height, 0.0001f},
    {"TheFogKeepsItsTime", {{"fog_time", "5"}}, &SurfaceRecord::fogAnim, &KxCircularTextAnim::time, 30.0f},
};
void PrintTo(const SurfaceCase& c, std::ostream* os) { *os << c.name; }
class EnvironmentSurfaces : public Environment, public ::testing::WithParamInterface<SurfaceCase> {};

TEST_P(EnvironmentSurfaces, AnAnnouncedSurfaceValueIsTakenWithinItsRule) {
    const SurfaceCase& c = GetParam();
    load(level("KM5062", ""));
    // Each value is handled before the next is announced. The rows with two values depend on this,
    // since the second is judged against what the first left behind.
    for (const SurfaceSet& s : c.sets) setAttr(s.key, s.value);
    EXPECT_FLOAT_EQ((surfaces()->*c.anim).*c.field, c.expected);
}
INSTANTIATE_TEST_SUITE_P(Table, EnvironmentSurfaces, ::testing::ValuesIn(kSurfaceCases), [](const auto& i) { return std::string(i.param.name); });

TEST_F(Environment, EverySurfaceMovesOnEveryPoll) {
    load(level("KM5062", ""));
    // Differs from the default height of 2, so the rise also shows that the attribute is used.
    // Five polls are 1/6 s of a 4 s swell, an angle of 15 degrees, which gives 3 · 0.2588 = about
    // 0.776.
    setAttr("water_height", 3.0f);
    steps(5);
    for (const char* node : {"nonsolid_water", "lava", "nonsolid_goo", "nonsolid_fog"}) {
        ASSERT_NE(scrollOf(node), nullptr) << node;
        EXPECT_EQ(scrollOf(node)->updates, 5) << node;
    }
    // One swell every time seconds (4 by default): 5 polls in, sin(2π · 5/30 / 4).
    EXPECT_NEAR(scrollOf("nonsolid_water")->rise, 3.0f * std::sin(6.2831853f * 5 * kDt / 4.0f), 1e-4f);
    // The fog follows the same formula with its seeded height of 0.0001 and time of 30 s. The
    // result is only about 0.0000035, hence the much finer tolerance.
    EXPECT_NEAR(scrollOf("nonsolid_fog")->rise, 0.0001f * std::sin(6.2831853f * 5 * kDt / 30.0f), 1e-6f);
}

}  // namespace
