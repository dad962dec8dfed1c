// Actors, spaces, levels and the update loop, through the host's game with real plug-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "BadLevels.h"
#include "Harness.h"
#include "TraceText.h"
#include "data/DataFile.h"
#include "gadgetcore/KxCompoundLogic.h"
#include "host/Game.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxModel.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUpdate.h"

using testing_support::TestPluginDir;
using testing_support::TraceOptions;
using testing_support::TraceText;
using Lines = std::vector<std::string>;

namespace {

// Drives levels written as text through a host game, then checks actor state, saved files, error
// messages and recorded trace lines. The Stage fixture builds the game over a scratch directory. A
// test calls load first, looks actors up by instance name, acts on them, and then either advances
// time with steps of 1/30 s or delivers queued events with KxEventManager::Drain. A TraceText is
// declared just before the part whose events count, so moving it changes which lines a test
// compares. Tables of cases feed the parameterised tests; the timer test works on a bare KxSpace,
// and the model tests parse documents without a game.
const std::string kData = KX_DATA_DIR;

// A game over the test plug-ins and the project's data, with a level written by the test.
class Stage : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::ScratchDir("kxstage");
        std::filesystem::create_directories(dir_);
        game_ = std::make_unique<host::Game>(host::GameOptions{TestPluginDir(), kData, 1.0f / 30.0f, 0});
        std::string error;
        game_->LoadPlugins(error);  // the broken test libraries are reported; the good ones load
    }
    void TearDown() override {
        // The game goes before the directory its level was read from.
        game_.reset();
        std::filesystem::remove_all(dir_);
    }
    bool load(const std::string& text, std::string& error) {
        const std::string path = (dir_ / "level.lvl").string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before LoadLevel opens it. Each call overwrites the same level.lvl, which
        // lets a test load several levels in turn.
        std::ofstream(path) << text;
        return game_->LoadLevel(path, error);
    }
    void steps(int n) {
        std::string error;
        // A failed ASSERT in a helper returns from the helper only; the calling test carries on
        // with its next line. One pass is one update of 1/30 s, so steps(12) covers 0.4 s.
        for (int i = 0; i < n; ++i) ASSERT_TRUE(game_->Step(error)) << error;
    }
    // Looks the actor up afresh on every call and gives null once it has left the space, which the
    // deletion test relies on. It needs a loaded level, as Space() is dereferenced unchecked.
    KxActor* actor(const char* name) { return game_->Space()->GetActorByInstanceName(name); }

    std::filesystem::path dir_;
    std::unique_ptr<host::Game> game_;
};

// p2 overrides the model's Label and carries a List whose third entry is empty; p1 keeps the
// model's defaults. The probes stand 50 apart on X, so keeping a world pose and keeping a local
// one give different results.
const char* kTwoProbes =
    "space Test\n"
    "actor TESTENV env1 -\nend\n"
    "actor TESTPROBE p1\n  at 0 0 0\nend\n"
    "actor TESTPROBE p2\n  at 50 0 0\n  attr Label s \"second one\"\n  attr List s a,b,,d\nend\n";

TEST_F(Stage, AttributesAreTypedAndTheListFormIsIndexed) {
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    KxActor* p = actor("p2");
    ASSERT_TRUE(p);
    struct Case {
        const char* name;
        int index;
        bool found;
        const char* value;
    };
    // "a,b,,d" has four entries, at 0 to 3. Index 2 lies between the two commas: it is found and
    // empty, which is different from index 4, -1 or an unknown name, where nothing is found.
    const Case list[] = {{"List", 0, true, "a"}, {"List", 1, true, "b"}, {"List", 2, true, ""},
                         {"List", 3, true, "d"}, {"List", 4, false, "untouched"}, {"List", -1, false, "untouched"},
                         {"Missing", 0, false, "untouched"}};
    for (const Case& c : list) {
        // The starting text shows whether the call wrote to its output: a lookup that fails must
        // leave the caller's value alone.
        std::string v = "untouched";
        EXPECT_EQ(p->GetAttribute(c.name, c.index, v), c.found) << c.name << c.index;
        EXPECT_EQ(v, c.value) << c.name << c.index;
    }
    // Both start from a value that is not the default, so the 0 read below must have been written
    // by the call.
    long i = -7;
    float f = -7.0f;
    std::string s;
    EXPECT_TRUE(p->GetAttribute("Waving", i));  // the model's default
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(p->GetAttribute("Waving", f));
    EXPECT_TRUE(p->GetAttribute("Label", s));
    EXPECT_EQ(s, "second one");  // the level overrides the model
    i = -7;
    EXPECT_FALSE(p->GetAttribute("Label", i));  // text that is no number
    EXPECT_EQ(i, -7);
    p->SetAttribute("Speed", 2.5f, false);
    // The attribute was set as the float 2.5; read as a whole number it gives 2.
    EXPECT_TRUE(p->GetAttribute("Speed", i));
    EXPECT_EQ(i, 2);
    // Room for three characters and the terminating NUL: "second one" is cut to "sec", and the
    // call still reports the attribute as found.
    char small[4];
    EXPECT_TRUE(p->GetAttribute("Label", small, sizeof small));
    EXPECT_STREQ(small, "sec");
}

TEST_F(Stage, NotifiedWritesQueue25AndSendAttributeEventsNamesEach) {
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    KxActor* p = actor("p1");
    TraceText trace({.guards = false, .actor = true});
    p->SetAttribute("BeltSpeed", 1, true);
    p->SetAttribute("Quiet", 1, false);
    // The notification for BeltSpeed waits in the queue until here. Draining before
    // SendAttributeEvents keeps it apart from the events which that call raises.
    KxEventManager::Drain();
    p->SendAttributeEvents();
    KxEventManager::Drain();
    Lines got;
    for (auto& l : trace.Take())
        if (l.find("attr ") != std::string::npos) got.push_back(l);
    // The two lines with "=1" are the writes themselves, traced at once whether notified or not.
    // Then comes the single notification, for BeltSpeed, as Quiet was written with false. The last
    // four come from SendAttributeEvents: the attributes that p1 has from its model, then the two
    // set here in the order they were written.
    EXPECT_EQ(got, (Lines{"p1: attr BeltSpeed=1", "p1: attr Quiet=1", "p1: attr BeltSpeed", "p1: attr Waving",
                          "p1: attr Label", "p1: attr BeltSpeed", "p1: attr Quiet"}));
}

TEST_F(Stage, DeferredDeleteRaises24AndTheActorIsGone) {
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    TraceText trace({.guards = false, .actor = true});
    // The actor is only marked here; the update that follows takes it out of the space.
    game_->Space()->SetDeleted(actor("p1"));
    steps(1);
    EXPECT_EQ(actor("p1"), nullptr);
    Lines got = trace.Take();
    // Both probes must note the removal: the one that stays, and p1 itself, which still receives
    // the event about its own end.
    EXPECT_NE(std::find(got.begin(), got.end(), "p2: removed p1"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), "p1: removed p1"), got.end());
    EXPECT_EQ(KxEventManager::DroppedCount(), 0);
}

TEST_F(Stage, SkillsEndByThemselvesOnlyWithModeBit4) {
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    KxActor* p = actor("p1");
    struct Case {
        int mode;
        bool ends;
    };
    // Only the bit of value 4 decides: 20 is 16 + 4 and 22 is 16 + 4 + 2, so both end, while 16
    // and 18 (16 + 2) play on although other bits are set.
    for (Case c : {Case{0, false}, Case{16, false}, Case{18, false}, Case{4, true}, Case{20, true}, Case{22, true}}) {
        NiPointer<KxSkill> s = p->AddSkill("wave", c.mode);
        ASSERT_TRUE(s);
        TraceText trace({.guards = false});
        steps(12);  // 0.4 s, past the wave's 0.25 s
        // Either sign counts as an end: the probe's note of it, or the skill no longer being
        // active. A case that must not end therefore has to show neither.
        const bool ended = std::find(trace.Lines().begin(), trace.Lines().end(), "done wave (wave)") !=
                               trace.Lines().end() ||
                           !s->IsActive();
        EXPECT_EQ(ended, c.ends) << "mode " << c.mode;
        // Clears the skill before the next mode is tried; for one that has already ended this does
        // nothing.
        p->RemoveActivity(s);
    }
    EXPECT_EQ(p->AddSkill("no such skill", 4), nullptr);
}

// A stop is an end for an activity that would have ended by itself: 19 names it. Loops and
// held clips end without one; a null or finished activity is ignored.
TEST_F(Stage, StoppingAnActivityThatWouldEndRaises19) {
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    KxActor* p = actor("p1");
    struct Case {
        const char* skill;
        int mode;
        bool all;     // RemoveAllActivities rather than RemoveActivity
        // Counted over all the removals of a case, so a second stop of the same skill must not add
        // another.
        int raised;   // 19s queued
    };
    for (Case c : {Case{"wave", 4, false, 1}, Case{"wave", 20, true, 1}, Case{"wave", 0, false, 0},
                   Case{"wave", 16, true, 0}, Case{"walk", 4, false, 0}, Case{"walk", 22, true, 0}}) {
        // The smart pointer keeps the skill alive after the actor has dropped it, so that IsActive
        // can still be asked at the end.
        NiPointer<KxSkill> s = p->AddSkill(c.skill, c.mode);
        ASSERT_TRUE(s);
        TraceText trace({.offered = true, .guards = false});
        if (c.all) p->RemoveAllActivities();
        else p->RemoveActivity(s);
        p->RemoveActivity(s);        // finished: ignored
        p->RemoveActivity(nullptr);  // ignored
        // Delivers what the stops queued; the trace shows an event as offered only when it is
        // handed out.
        KxEventManager::Drain();
        int raised = 0;
        // Only lines that begin with "offer" count, because a transition taken on the same event
        // is traced with "@19" as well. The comparison adds 1 or 0 per line.
        for (const auto& l : trace.Lines()) raised += l.find("@19") != std::string::npos && l.rfind("offer", 0) == 0;
        EXPECT_EQ(raised, c.raised) << c.skill << " mode " << c.mode << (c.all ? " (all)" : "");
        EXPECT_FALSE(s->IsActive());
    }
}

// The state that waited for an activity hears its stop from an action; a state being left
// stopped waiting, and its exit code's stops raise nothing.
TEST_F(Stage, AStopFromExitCodeRaisesNothing) {
    struct Case {
        int code;         // sent 0.1 s after Go, while the wave plays
        bool waveEnded;   // the probe noted the wave's 19
    };
    // Both codes stop the wave while it plays. 76 does so from an action, so the state is still
    // there to hear the 19; 59 makes the probe leave the state, and the stop comes from the exit
    // code.
    for (Case c : {Case{76, true}, Case{59, false}}) {
        std::string error;
        // Loading inside the loop gives each case a new probe in its starting state. The probe is
        // alone in the level, so any 19 in the trace belongs to its wave.
        ASSERT_TRUE(load("space T\nactor TESTPROBE p1\nend\n", error)) << error;
        KxEventManager::SendEvent(nullptr, new KxEvent(43));
        KxEventManager::Drain();
        // Three updates are 0.1 s, well inside the wave's 0.25 s, so the code sent next finds it
        // playing.
        steps(3);
        TraceText trace({.offered = true, .guards = false});
        KxEventManager::SendEvent(actor("p1"), new KxEvent(c.code));
        KxEventManager::Drain();
        steps(12);  // past the wave's end had it played on
        bool noted = false, offered = false;
        for (const auto& l : trace.Lines()) {
            noted = noted || l == "done wave (wave)";
            offered = offered || l.find("@19") != std::string::npos;
        }
        EXPECT_EQ(noted, c.waveEnded) << c.code;
        // The offer is checked as well as the note: after 59 the event must not be raised at all,
        // which is more than the probe failing to react to it.
        EXPECT_EQ(offered, c.waveEnded) << c.code;
    }
}

TEST_F(Stage, MotionSkillMovesItsActorAlongItsFacing) {
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    KxActor* p = actor("p1");
    NiPointer<KxSkill> walk = p->AddSkill("walk", 0);
    steps(1);
    const NiPoint3 after1 = p->GetTranslate();
    EXPECT_NEAR(after1.y, -1.0f, 1e-4f);  // 30 units/s along -Y for 1/30 s
    // previousTranslation is where the actor stood before the update, and motionVector is a rate
    // per second: a move of 1 unit in 1/30 s reads as 30.
    EXPECT_NEAR(p->previousTranslation.y, 0.0f, 1e-6f);
    EXPECT_NEAR(p->motionVector.y, -30.0f, 1e-3f);
    // The factor takes effect from the next update, which covers 2 units instead of 1 and takes
    // the actor from -1 to -3.
    walk->skillFactor = 2.0f;
    steps(1);
    EXPECT_NEAR(p->GetTranslate().y, -3.0f, 1e-4f);
    EXPECT_NEAR(p->previousTranslation.y, after1.y, 1e-6f);
}

// What a model's skill does to its actor and nodes over time (TESTMOTION: "climb" 2 s rising
// 50/s and 10/s forward; "step" looping 0.5 s rising 20/s; "bob" looping the arm up 10 and
// back over 1 s; "swing" turning the arm a quarter about Z over 1 s and moving the hand out
// 4 in its second half).
struct MotionCase {
    const char* name;
    const char* skill;
    int mode;
    float factor;  // skillFactor
    int updates;   // of 1/30 s
    NiPoint3 actorAt;
    // Local translations, each relative to its parent node. At rest the arm is at (0, 0, 10) and
    // the hand at (5, 0, 0), so a turn of the arm does not show in handAt.
    NiPoint3 armAt, handAt;
    float armTurn;  // about Z, radians
    bool playing;
};
const MotionCase kMotionCases[] = {
    {"RiseAndSpeedMoveTheActorInItsFrame", "climb", 4, 1, 30, {0, -10, 50}, {0, 0, 10}, {5, 0, 0}, 0, true},
    {"APlayedOnceClipMovesNoFurtherThanItsEnd", "climb", 4, 1, 90, {0, -20, 100}, {0, 0, 10}, {5, 0, 0}, 0, false},
    {"AHeldClipStopsMovingAtItsEnd", "climb", 0, 1, 90, {0, -20, 100}, {0, 0, 10}, {5, 0, 0}, 0, true},
    {"SkillFactorScalesTheMotionsTime", "climb", 4, 0.5f, 60, {0, -10, 50}, {0, 0, 10}, {5, 0, 0}, 0, true},
    {"ALoopingClipMovesAsLongAsItPlays", "step", 4, 1, 45, {0, 0, 30}, {0, 0, 10}, {5, 0, 0}, 0, true},
    {"KeyPosesRunStraightBetweenKeys", "bob", 0, 1, 6, {0, 0, 0}, {0, 0, 14}, {5, 0, 0}, 0, true},
    {"ALoopingClipsPosesWrap", "bob", 0, 1, 36, {0, 0, 0}, {0, 0, 14}, {5, 0, 0}, 0, true},
    {"BeforeItsFirstKeyANodeHoldsTheFirstPose", "swing", 4, 1, 6, {0, 0, 0}, {0, 0, 10}, {5, 0, 0}, 0.31415927f, true},
    {"RotationsTurnAlongTheArc", "swing", 4, 1, 24, {0, 0, 0}, {0, 0, 10}, {7.4f, 0, 0}, 1.2566371f, true},
    {"TheEndPoseIsHeldAfterTheEnd", "swing", 4, 1, 45, {0, 0, 0}, {0, 0, 10}, {9, 0, 0}, 1.5707964f, false},
    {"SkillFactorScalesThePoses", "swing", 4, 2, 15, {0, 0, 0}, {0, 0, 10}, {9, 0, 0}, 1.5707964f, false},
};
class SkillMotion : public Stage, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(SkillMotion, MovesTheActorAndPosesItsNodes) {
    const MotionCase& c = GetParam();
    std::string error;
    ASSERT_TRUE(load("space T\nactor TESTMOTION m1\nend\n", error)) << error;
    KxActor* m = actor("m1");
    ASSERT_TRUE(m);
    NiPointer<KxSkill> s = m->AddSkill(c.skill, c.mode);
    ASSERT_TRUE(s);
    // Set before the first update, so the factor holds for the whole run of the clip.
    s->skillFactor = c.factor;
    steps(c.updates);
    const NiAVObject* arm = m->GetObjectByName("arm");
    const NiAVObject* hand = m->GetObjectByName("hand");
    EXPECT_NEAR((m->GetTranslate() - c.actorAt).Length(), 0.0f, 1e-3f) << m->GetTranslate().z;
    EXPECT_NEAR((arm->GetTranslate() - c.armAt).Length(), 0.0f, 1e-3f) << arm->GetTranslate().z;
    EXPECT_NEAR((hand->GetTranslate() - c.handAt).Length(), 0.0f, 1e-3f) << hand->GetTranslate().x;
    // Turns the X axis by the arm's rotation and by the wanted one and measures the gap between
    // the two results, so a turn in the wrong direction fails too.
    const NiPoint3 turned = arm->GetRotate() * NiPoint3::UNIT_X;
    const NiPoint3 wanted = KxAxisAngleRotation(NiPoint3::UNIT_Z, c.armTurn) * NiPoint3::UNIT_X;
    EXPECT_NEAR((turned - wanted).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(s->IsActive(), c.playing);
}
// The name function turns each row's name into a test name, so names in the table must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, SkillMotion, ::testing::ValuesIn(kMotionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stopped clip leaves its poses on the nodes, and the motion of the update is the actor's
// motion vector; an actor whose skills have no motion has none.
TEST_F(Stage, AStoppedClipLeavesItsPosesAndStillSkillsLeaveNoMotion) {
    std::string error;
    ASSERT_TRUE(load("space T\nactor TESTMOTION m1\nend\n", error)) << error;
    KxActor* m = actor("m1");
    NiPointer<KxSkill> bob = m->AddSkill("bob", 0);
    steps(6);
    // After 0.2 s the arm is at 14. The six updates that follow must neither move it on nor return
    // it to 10.
    m->RemoveActivity(bob);
    steps(6);
    EXPECT_NEAR(m->GetObjectByName("arm")->GetTranslate().z, 14.0f, 1e-3f);
    EXPECT_EQ(m->motionVector, NiPoint3::ZERO);
    NiPointer<KxSkill> climb = m->AddSkill("climb", 4);
    steps(1);
    // One update moves the actor by a thirtieth of this; the vector holds the speed per second, 10
    // forward along -Y and 50 up.
    EXPECT_NEAR((m->motionVector - NiPoint3(0, -10, 50)).Length(), 0.0f, 1e-2f);
    EXPECT_NEAR(m->previousTranslation.z, 0.0f, 1e-6f);
}

TEST_F(Stage, AttachKeepsWorldOrLocalPoseAndDetachKeepsWorld) {
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    KxActor* carrier = actor("p1");
    KxActor* rider = actor("p2");
    // The carrier is turned and moved first, so that its hand's frame differs from the world's.
    // With an untouched carrier, keeping the world pose and keeping the local pose would be harder
    // to tell apart.
    carrier->SetRotate(NiMatrix3(5, 1.5707964f));
    carrier->SetTranslate(NiPoint3(10, 0, 0));
    carrier->Update();
    NiNode* hand = static_cast<NiNode*>(carrier->GetObjectByName("hand"));
    ASSERT_TRUE(hand);
    rider->Update();
    // Taken after Update has refreshed the rider's world transform; it is what the attachment
    // below must preserve.
    const NiPoint3 world = rider->GetWorldTranslate();
    TraceText trace({.offered = true, .guards = false});
    carrier->AttachActor(rider, hand, true);
    EXPECT_EQ(rider->attachedTo, carrier);
    EXPECT_NEAR((rider->GetWorldTranslate() - world).Length(), 0.0f, 1e-3f);
    carrier->AttachActor(rider, hand, true);  // again: nothing changes
    // The cursor starts at 0 and is advanced by each call; null marks the end. The rider appears
    // once, even though it was attached twice.
    int it = 0;
    EXPECT_EQ(carrier->GetNextSubActor(it), rider);
    EXPECT_EQ(carrier->GetNextSubActor(it), nullptr);
    carrier->SetTranslate(NiPoint3(20, 0, 0));
    carrier->Update();
    // Updating the carrier also refreshed the rider's world transform, as the rider now hangs
    // below it; no Update of the rider is needed.
    const NiPoint3 carried = rider->GetWorldTranslate();
    EXPECT_NEAR((carried - world).Length(), 10.0f, 1e-3f);  // it went with its carrier
    carrier->DetachActor(rider);
    EXPECT_EQ(rider->attachedTo, nullptr);
    EXPECT_NEAR((rider->GetWorldTranslate() - carried).Length(), 0.0f, 1e-3f);
    carrier->DetachActor(rider);  // not attached: ignored
    // Keeping the local pose: the rider's translation becomes its offset from the hand.
    rider->SetTranslate(NiPoint3(1, 2, 3));
    carrier->AttachActor(rider, hand, false);
    EXPECT_NEAR((rider->GetTranslate() - NiPoint3(1, 2, 3)).Length(), 0.0f, 1e-6f);
    // Draining first brings out anything the attachments may have queued, so an empty trace means
    // that nothing was raised.
    KxEventManager::Drain();
    EXPECT_TRUE(trace.Lines().empty());  // attaching raises nothing
}

// Seating is the framework's: an actor that comes to hang on a unit whose seat list names its
// type is seated and the unit told (74); a seated actor that leaves the unit by any path is
// announced (75). Other attachments, and moves between a unit's nodes, raise nothing.
struct SeatCase {
    const char* name;
    // Written to both seats without a notification, so that no attribute event mixes with the
    // codes listed in told.
    const char* list;  // the seats' lists; null: none
    // A plain function pointer, so the lambdas in the table cannot capture; all they work on is
    // passed in.
    void (*play)(KxActor* seatA, KxActor* seatB, KxActor* rider, KxSpace* space);
    Lines told;  // what the framework sent (to whom and the code)
    bool seatedOnA;
};
// The cast is unchecked: the actor's model must have an object called "hand", and it must be a
// node.
NiNode* handOf(KxActor* a) { return static_cast<NiNode*>(a->GetObjectByName("hand")); }
// The order in told is part of each check. Moving from one seat to another gives 75 to the first
// before 74 to the second. Removing the rider announces the removal to everyone (24) before its
// seat hears 75. Attaching with a null node seats the rider just as attaching to the hand does.
const SeatCase kSeats[] = {
    {"ATypeOnTheListIsSeated", "TESTPROBE", [](KxActor* a, KxActor*, KxActor* r, KxSpace*) { a->AttachActor(r, handOf(a), true); },
     {"send seatA @74"}, true},
    {"ATypeOffTheListIsOnlyCarried", "R4411", [](KxActor* a, KxActor*, KxActor* r, KxSpace*) { a->AttachActor(r, nullptr, true); },
     {}, false},
    {"AUnitWithoutAListOnlyCarries", nullptr, [](KxActor* a, KxActor*, KxActor* r, KxSpace*) { a->AttachActor(r, nullptr, true); },
     {}, false},
    {"AnotherNodeOfTheSameSeatRaisesNothing", "TESTPROBE",
     [](KxActor* a, KxActor*, KxActor* r, KxSpace*) {
         a->AttachActor(r, handOf(a), true);
         a->AttachActor(r, nullptr, true);
     },
     {"send seatA @74"}, true},
    {"DetachedItLeaves", "TESTPROBE",
     [](KxActor* a, KxActor*, KxActor* r, KxSpace*) {
         a->AttachActor(r, nullptr, true);
         a->DetachActor(r);
     },
     {"send seatA @74", "send seatA @75"}, false},
    {"MovedToAnotherSeatItLeavesTheFirst", "TESTPROBE",
     [](KxActor* a, KxActor* b, KxActor* r, KxSpace*) {
         a->AttachActor(r, nullptr, true);
         b->AttachActor(r, nullptr, true);
     },
     {"send seatA @74", "send seatA @75", "send seatB @74"}, false},
    {"RemovedItLeaves", "TESTPROBE",
     [](KxActor* a, KxActor*, KxActor* r, KxSpace* space) {
         a->AttachActor(r, nullptr, true);
         space->DelActor(r);
     },
     {"send seatA @74", "send * @24", "send seatA @75"}, false},
    // The rider leaves the space with the seat it sits on, still seated; nobody is told.
    {"ASeatRemovedWithItsRiderTellsNobody", "TESTPROBE",
     [](KxActor* a, KxActor*, KxActor* r, KxSpace* space) {
         a->AttachActor(r, nullptr, true);
         space->DelActor(a);
     },
     {"send seatA @74", "send * @24"}, true},
};
class Seating : public Stage, public ::testing::WithParamInterface<SeatCase> {};
TEST_P(Seating, TheFrameworkTellsTheSeatWhoComesAndGoes) {
    const SeatCase& c = GetParam();
    std::string error;
    ASSERT_TRUE(load("space T\nactor TESTPROBE seatA\nend\nactor TESTPROBE seatB\n  at 50 0 0\nend\n"
                     "actor TESTPROBE rider\n  at 0 50 0\nend\n",
                     error))
        << error;
    KxActor* a = actor("seatA");
    KxActor* b = actor("seatB");
    KxActor* r = actor("rider");
    // The seat lists the types it takes, as a seat unit keeps its list.
    if (c.list)
        for (KxActor* seat : {a, b}) seat->SetAttribute(KxCompoundLogic::COMPOUND_NAME, c.list, false);
    // Some rows delete the seat or the rider from the space. These references keep both objects
    // alive for the IsRemoved and GetSeat calls after that; seatB is not deleted by any row.
    NiPointer<KxActor> keepA(a), keepR(r);
    TraceText trace({.guards = false, .actor = true});
    c.play(a, b, r, game_->Space());
    // The row that removes the seat itself leaves the queue undrained; the sends it expects are
    // traced without that.
    if (!a->IsRemoved()) KxEventManager::Drain();
    Lines told;
    for (const std::string& l : trace.Lines())
        if (l.starts_with("send ")) told.push_back(l);
    EXPECT_EQ(told, c.told);
    // A seat removed together with its rider still counts as the rider's seat, so that row expects
    // true although the seat has left the space.
    EXPECT_EQ(r->GetSeat() == a, c.seatedOnA);
}
INSTANTIATE_TEST_SUITE_P(Table, Seating, ::testing::ValuesIn(kSeats), [](const auto& i) { return std::string(i.param.name); });

// Whatever puts an actor in a space tells it so (17): a level's actors, and one added later.
TEST_F(Stage, EveryPlacedActorIsToldItWasPlaced) {
    // The trace starts before the load, because the level's own actors are placed during it.
    TraceText trace({.guards = false, .actor = true});
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    ASSERT_TRUE(game_->Space()->AddActor("TESTPROBE", "p3")) << KxSpace::LastError();
    KxEventManager::Drain();
    Lines placed;
    for (const std::string& l : trace.Lines())
        if (l.ends_with(" @17")) placed.push_back(l);
    // The level's actors come in the order of the file, and the one added later comes last.
    EXPECT_EQ(placed, (Lines{"send env1 @17", "send p1 @17", "send p2 @17", "send p3 @17"}));
}

// The order of one update: poll, activities (19), timer (56), in one trace.
TEST_F(Stage, UpdateLoopOrder) {
    std::string error;
    ASSERT_TRUE(load("space T\nactor TESTPROBE p1\nend\n", error)) << error;
    KxEventManager::SendEvent(nullptr, new KxEvent(43));
    KxEventManager::Drain();
    // Starts after the 43 has been delivered, so the transition that sets the wave going is not
    // among the compared lines.
    TraceText trace({.guards = false});
    steps(9);  // 0.3 s: the wave (0.25 s) ends in update 8; timers at 0.1, 0.2, 0.3
    Lines got;
    for (auto& l : trace.Take())
        if (l.rfind("fire", 0) == 0 || l.rfind("done", 0) == 0 || l.rfind("skill", 0) == 0) got.push_back(l);
    // The timer's period of 0.1 s is three updates, so 56 comes in updates 3, 6 and 9. The wave
    // passes 0.25 s in update 8 (8 / 30 = 0.267), which puts its end, the 19 and the probe's note
    // between the second 56 and the third.
    EXPECT_EQ(got, (Lines{"fire MainState>MainState @56 k2", "fire MainState>MainState @56 k2", "skill wave end 4",
                          "fire Moving>Moving @19 k2", "done wave (wave)", "fire MainState>MainState @56 k2"}));
}

// The timer's phase starts with the first space of the update, so each run sees its first
// 56 one period in, whatever ran before it: a new space starts it afresh even where it takes
// the address of the space before (as the allocator often hands it out again).
TEST(UpdateTimer, ANewSpaceStartsThePhaseAfreshEvenAtTheOldOnesAddress) {
    // Every space of this test is built in this buffer, so each has the same address for certain
    // and the result does not depend on the allocator. The alignas is needed because a plain byte
    // array need not suit a KxSpace.
    alignas(KxSpace) unsigned char storage[sizeof(KxSpace)];
    const float dt = 0.05f;  // two updates a period
    auto timersIn = [&](KxSpace* space, int updates) {
        TraceText trace({.guards = false});
        for (int i = 0; i < updates; ++i) EXPECT_TRUE(KxUpdateSpace(space, dt));
        const Lines lines = trace.Take();
        // Counts whole lines: the timer event goes to everyone, which the trace writes as "*".
        return std::count(lines.begin(), lines.end(), std::string("send * @56"));
    };
    struct Run {
        int updates;
        // With two updates to a period, 1 update gives none, 3 give one and 4 give two. Had the
        // half period left by the first run carried over, the second would fire in its updates 1
        // and 3 and count two instead of one.
        long timers;
    };
    // Runs that end half-way through a period, then one that starts on a whole one.
    for (const Run run : {Run{1, 0}, Run{3, 1}, Run{4, 2}}) {
        SCOPED_TRACE(run.updates);
        auto* space = new (storage) KxSpace();
        EXPECT_EQ(timersIn(space, run.updates), run.timers);
        // Placement new has no matching delete: the destructor is called by hand, and the buffer
        // is then free for the next space.
        space->~KxSpace();
    }
    // The director is one shared instance, so it is reset once the last space is gone, for the
    // tests that run after this one in the process.
    KxDirector::instance()->Reset();
}

TEST_F(Stage, SavedLevelLoadsBackIdentically) {
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    KxActor* p2 = actor("p2");
    p2->SetRotate(NiMatrix3(5, 0.75f));
    // Quotes and a backslash are the characters that a quoted value in a level file has to escape;
    // the value must come back unchanged.
    p2->SetAttribute("Quote", "say \"hi\" \\ there", false);
    // Attached with its local pose kept, so the saved file has to carry the parent as well as the
    // offset from the hand.
    actor("p1")->AttachActor(p2, static_cast<NiNode*>(actor("p1")->GetObjectByName("hand")), false);
    game_->Space()->SetOption("Training", "2");
    KxSpace::SetLevelDirectory(dir_.string());
    // 0 means success. The last argument allows an existing file to be replaced, which is why the
    // same call with false fails next.
    ASSERT_EQ(KxSpace::Save(game_->Space(), "saved", true), 0) << KxSpace::LastError();
    EXPECT_NE(KxSpace::Save(game_->Space(), "saved", false), 0);  // exists
    // A name may not lead out of the level directory or into a subdirectory; both are refused even
    // though overwriting is allowed.
    EXPECT_NE(KxSpace::Save(game_->Space(), "../escape", true), 0);
    EXPECT_NE(KxSpace::Save(game_->Space(), "a/b", true), 0);
    PuzInfo first, second;
    ASSERT_EQ(KxSpace::ReadPuzInfo("saved", first), 0) << KxSpace::LastError();
    // Load it into a second game and save again: the same file.
    host::Game other({TestPluginDir(), kData, 1.0f / 30.0f, 0});
    other.LoadPlugins(error);
    // The directory is a static setting shared by both games. It is set again so that the names
    // below resolve here, whatever building the second game did to it.
    KxSpace::SetLevelDirectory(dir_.string());
    ASSERT_TRUE(other.LoadLevel((dir_ / "saved.lvl").string(), error)) << error;
    KxActor* back = other.Space()->GetActorByInstanceName("p2");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->attachedTo, other.Space()->GetActorByInstanceName("p1"));
    std::string quote;
    EXPECT_TRUE(back->GetAttribute("Quote", quote));
    EXPECT_EQ(quote, "say \"hi\" \\ there");
    // The first space was called Test when it was saved. The name has to match before the two
    // files can be compared as whole texts.
    other.Space()->SetName("Test");
    ASSERT_EQ(KxSpace::Save(other.Space(), "again", true), 0) << KxSpace::LastError();
    std::ifstream a(dir_ / "saved.lvl"), b(dir_ / "again.lvl");
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration; {} stands for the end of the stream.
    std::string ta((std::istreambuf_iterator<char>(a)), {}), tb((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(ta, tb);
    ASSERT_EQ(KxSpace::ReadPuzInfo("again", second), 0);
    EXPECT_EQ(first.actors.size(), second.actors.size());
}

using testing_support::BadLevel;
using testing_support::kBadLevels;

class BadLevels : public ::testing::TestWithParam<BadLevel> {};

TEST_P(BadLevels, GiveFileLineAndWhatWasExpected) {
    const BadLevel& c = GetParam();
    // The process id keeps test processes that run at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("kxbad-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (std::string(c.name) + ".lvl")).string();
    // Binary mode writes the text byte for byte, so line ends stay as the case gives them.
    std::ofstream(path, std::ios::binary) << c.text;
    host::Game game({TestPluginDir(), kData, 1.0f / 30.0f, 0});
    std::string error;
    game.LoadPlugins(error);
    // LoadPlugins may have left text about the broken test libraries; it is cleared so that only
    // the level's message is compared.
    error.clear();
    EXPECT_FALSE(game.LoadLevel(path, error));
    // Path and message are joined with nothing between them, so the message in the table has to
    // bring its own separator.
    EXPECT_EQ(error, path + c.message);
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Table, BadLevels, ::testing::ValuesIn(kBadLevels),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadModel {
    const char* name;
    // A view, so the text must outlive the table. It also carries its length, which lets a case
    // contain a NUL byte.
    std::string_view text;
    const char* message;
};
// depth nodes, each on the one before; the 60,000-deep file used to overflow the stack.
std::string nestedNodes(int depth) {
    std::string text = "node n0 -\n";
    for (int i = 1; i < depth; ++i) text += "node n" + std::to_string(i) + " n" + std::to_string(i - 1) + "\n";
    return text;
}
// Every node is a root, so the limit on the count is reached without touching the one on depth:
// with 1025 nodes the last line is the first refused.
std::string flatNodes(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "node n" + std::to_string(i) + " -\n";
    return text;
}
using namespace std::string_view_literals;
// Named constants because the table only views their text; a temporary would be gone before the
// tests run. They stand above kBadModels so that they are initialised before it.
const std::string kNested60000 = nestedNodes(60000), kNested33 = nestedNodes(33), kFlat1025 = flatNodes(1025);
const BadModel kBadModels[] = {
    {"NodesTooDeep", kNested60000, ":33: nodes nested at most 32 deep"},
    {"NodesOneTooDeep", kNested33, ":33: nodes nested at most 32 deep"},
    {"TooManyNodes", kFlat1025, ":1025: at most 1024 nodes in a model"},
    {"NulInNumber", "node a - sphere 2\0" "5\n"sv, ":1: a positive radius after sphere"},
    {"UnknownKey", "colour red\n",
     ":1: class, behaviour, node, skill, key, attr, support, lever, slide, carry or body (not \"colour\")"},
    {"LeverWithoutNode", "lever\n", ":1: lever NODE"},
    {"SlideTwoNodes", "node a -\nslide a a\n", ":2: slide NODE"},
    {"LeverOfAnUnknownNode", "node a -\nlever grip\n", ":2: a node defined above (\"grip\" is not)"},
    {"SlideBeforeItsNode", "slide a\nnode a -\n", ":1: a node defined above (\"a\" is not)"},
    {"CarryWithoutTime", "node a -\ncarry a\n", ":2: carry NODE SECONDS (not negative)"},
    {"CarryNegativeTime", "node a -\ncarry a -1\n", ":2: carry NODE SECONDS (not negative)"},
    {"CarryTimeNotANumber", "node a -\ncarry a soon\n", ":2: carry NODE SECONDS (not negative)"},
    {"TwoPieces", "node a -\nlever a\nslide a\n", ":3: one lever, slide or carry line per model"},
    {"SupportTwoCoordinates", "support 1 2\n", ":1: support X Y Z"},
    {"BodyWithoutMass", "body\n", ":1: body MASS (more than 0)"},
    {"BodyOfNoMass", "body 0\n", ":1: body MASS (more than 0)"},
    {"BodyMassNotANumber", "body heavy\n", ":1: body MASS (more than 0)"},
    {"SupportNotANumber", "support 1 2 up\n", ":1: support X Y Z"},
    {"ForwardParent", "node a b\nnode b -\n", ":1: a parent node defined above (\"b\" is not)"},
    {"SelfParent", "node a a\n", ":1: a parent node defined above (\"a\" is not)"},
    {"DuplicateNode", "node a -\nnode a -\n", ":2: a node name not used above (\"a\" is)"},
    {"DegenerateBox", "node a - box 1 0 1\n", ":1: three positive half extents after box"},
    {"ZeroRadius", "node a - sphere 0\n", ":1: a positive radius after sphere"},
    {"BadSkill", "skill walk fast\n", ":1: skill NAME SECONDS [loop] [speed V] [turn T] [rise U]"},
    {"BadSkillRate", "skill walk 1 rise up\n", ":1: loop, speed V, turn T or rise U (not \"rise\")"},
    {"KeyBeforeAnySkill", "node a -\nkey a 0 at 0 0 0\n", ":2: a skill line above its keys"},
    {"KeyOfAnUnknownNode", "skill s 1\nkey b 0 at 0 0 0\n", ":2: a node defined above (\"b\" is not)"},
    {"KeyAfterTheClip", "node a -\nskill s 1\nkey a 1.5 at 0 0 0\n", ":3: a time from 0 to the skill's 1 seconds"},
    {"KeyWithoutAPose", "node a -\nskill s 1\nkey a 0\n", ":3: key NODE SECONDS [at X Y Z] [rotate AX AY AZ ANGLE]"},
    {"KeyOutOfOrder", "node a -\nskill s 1\nkey a 0.5 at 0 0 0\nkey a 0.2 at 1 0 0\n", ":4: keys of a node in time order"},
    {"KeyWithoutAnAxis", "node a -\nskill s 1\nkey a 0 rotate 0 0 0 1\n", ":3: an axis and an angle after rotate"},
    {"KeyWithTwoNumbers", "node a -\nskill s 1\nkey a 0 at 1 2\n", ":3: three numbers after at"},
    {"KeyUnknownPart", "node a -\nskill s 1\nkey a 0 scale 2\n", ":3: at or rotate (not \"scale\")"},
    {"BadClass", "class robot\n", ":1: class actor, unit or env"},
};
// GoogleTest finds this by its name and uses it to print a parameter, so a failure shows the
// case's name instead of the raw contents of the struct.
void PrintTo(const BadModel& c, std::ostream* os) { *os << c.name; }
class BadModels : public ::testing::TestWithParam<BadModel> {};

TEST_P(BadModels, GiveFileLineAndWhatWasExpected) {
    const BadModel& c = GetParam();
    kxdata::Document doc;
    std::string error;
    // Parsing has to succeed: these texts are well formed as documents, and the error must come
    // from FromDocument. "models/X" is only the name used in messages; no such file is opened.
    ASSERT_TRUE(doc.Parse(c.text, "models/X", error));
    KxModel m;
    EXPECT_FALSE(KxModel::FromDocument(doc, "X", m, error));
    EXPECT_EQ(error, std::string("models/X") + c.message);
}
INSTANTIATE_TEST_SUITE_P(Table, BadModels, ::testing::ValuesIn(kBadModels),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
