// Collision and dynamics: sweeps, picks, the geometry tests, trigger spheres, bodies and
// contacts, through the real platform and, for the events, the host's game on test levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Harness.h"
#include "data/DataFile.h"
#include "host/Game.h"
#include "ni/NiNode.h"
#include "ni/NiPick.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxGeometry.h"
#include "stagecore/KxModel.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxTakeover.h"
#include "stagecore/KxUpdate.h"
#include "statecore/Statecore.h"

using testing_support::TestPluginDir;

namespace {

// Checks the collision platform at two levels. Scene builds a space by hand and asks it directly
// through sweeps and picks, while Game loads a small level text, runs the host's updates and reads
// the events actors received. In Scene tests, nodes and actors are placed first and update() then
// brings transforms and the collision index up to date before the first question. In Game tests,
// load() comes first, record() hangs a Recorder on an actor, steps() advances the shared update
// counter and seen() filters the shared log. Tables with parameters pin exact answers, and seeded
// random scenes compare the indexed search with a plain loop.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kHalfSqrt2 = 0.70710678f;

// Takes half extents, so box(10, 10, 10) is 20 wide and its faces lie 10 from the centre. Zero and
// negative values go through as given, because the sweep table has rows for a flat, a point and a
// flipped box.
NiCollisionVolume box(float hx, float hy, float hz) {
    NiCollisionVolume v;
    v.type = NiCollisionVolume::BOX;
    v.halfExtents = {hx, hy, hz};
    return v;
}
NiCollisionVolume sphere(float r) {
    NiCollisionVolume v;
    v.type = NiCollisionVolume::SPHERE;
    v.radius = r;
    return v;
}

// Compares each component by itself, so the tolerance is per axis and not a distance. A tolerance
// of 0 demands equal values, and a NaN in what was got fails.
void expectNear(const NiPoint3& got, const NiPoint3& want, float tol, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

// A space built by hand: ownerless nodes and bare actors, no plug-ins.
class Scene : public ::testing::Test {
protected:
    // The event manager is shared by the whole process, so what a test left waiting is cleared
    // here. This runs while the space member still exists, before the fixture is destroyed. Sweeps
    // and Picks override only SetUp and so inherit it.
    void TearDown() override { KxEventManager::Clear(); }

    // Hangs the node under the given parent, or directly under the space when parent is null,
    // which makes it level geometry without an owner. The parent keeps the node alive; the
    // returned pointer is only for further settings. World transforms are not refreshed here, so
    // call update() or the node's own Update() before asking about it.
    NiNode* node(const char* name, NiNode* parent, const NiPoint3& at, const NiCollisionVolume& v,
                 const NiMatrix3& rotate = NiMatrix3(), float scale = 1.0f) {
        NiNode* n = new NiNode(name);
        n->SetTranslate(at);
        n->SetRotate(rotate);
        n->SetScale(scale);
        n->SetCollisionVolume(v);
        (parent ? parent : space.get())->AttachChild(n);
        return n;
    }
    // The actor comes in bare, with no volume of its own. It can be hit only after node() has hung
    // a volume under it.
    KxActor* actor(const char* name, const NiPoint3& at) {
        KxActor* a = new KxActor("TEST", name);
        a->SetTranslate(at);
        space->InsertActor(a);
        return a;
    }
    // Transforms are refreshed first and the collision side is told afterwards, so that what it
    // takes up are the new world positions. The other order would leave level geometry known at
    // its old place.
    void update() {
        space->Update();
        KxCollisionChanged(space);
    }

    // The test framework makes a new fixture object for each test, so each test and each table row
    // starts with an empty space of its own.
    NiPointer<KxSpace> space = new KxSpace();
};

// ---------------------------------------------------------------- sweeps
struct SweepCase {
    // Also becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters and digits.
    const char* name;
    NiPoint3 start, end;
    float radius;
    const char* ignore;  // instance name, or null
    bool hit;
    // How far along the way from start to end the sphere's centre is at the first touch: 0 when it
    // touches already at the start, 1 when nothing is hit.
    float fraction;
    // Compared only when a hit is expected; rows that miss leave both empty.
    NiPoint3 point, normal;
    const char* actor;  // instance name; "" for ownerless geometry
};

// At x = 12 the centre is 2 beside the edge, so it touches when its height above the edge is
// sqrt(25 - 4) = 4.583, at z = 14.583. These two constants must stay above the table that uses
// them, since values in one source file are initialised in order of definition.
const float kEdgeZ = 10.0f + std::sqrt(21.0f);    // a sphere of 5 at x = 12 meets the edge at z = 10, x = 10
// Here the centre is 2 off in both x and y, which leaves sqrt(25 - 4 - 4) = 4.123 of height, so
// the touch comes at z = 14.123, a little later than at the edge.
const float kCornerZ = 10.0f + std::sqrt(17.0f);  // ... and at x = y = 12 the corner (10, 10, 10)

// Fractions follow from where the centre stops. FaceTop goes from z = 30 to 0 and touches at 10 +
// 5 = 15, so 15/30 = 0.5. FaceSide goes from -40 to 0 and stops at -15, so 25/40 = 0.625.
// NearestOfTwo stops at -11 on a way of 200, so 39/200 = 0.195. The trigger sphere row passes 30
// from the ball's centre, outside its solid radius of 10 plus 1 but inside the trigger radius of
// 50.
const SweepCase kSweeps[] = {
    {"FaceTop", {0, 0, 30}, {0, 0, 0}, 5, nullptr, true, 0.5f, {0, 0, 10}, {0, 0, 1}, ""},
    {"FaceSide", {-40, 0, 0}, {0, 0, 0}, 5, nullptr, true, 0.625f, {-10, 0, 0}, {-1, 0, 0}, ""},
    {"Edge", {12, 0, 30}, {12, 0, 0}, 5, nullptr, true, (30 - kEdgeZ) / 30, {10, 0, 10}, {0.4f, 0, (kEdgeZ - 10) / 5}, ""},
    {"Corner", {12, 12, 30}, {12, 12, 0}, 5, nullptr, true, (30 - kCornerZ) / 30, {10, 10, 10},
     {0.4f, 0.4f, (kCornerZ - 10) / 5}, ""},
    {"SphereOfAnActor", {100, 0, 50}, {100, 0, 0}, 5, nullptr, true, 0.7f, {100, 0, 10}, {0, 0, 1}, "ballActor"},
    {"TurnedScaledBox", {-50 * kHalfSqrt2, 100 - 50 * kHalfSqrt2, 0}, {0, 100, 0}, 5, nullptr, true, 0.7f,
     {-10 * kHalfSqrt2, 100 - 10 * kHalfSqrt2, 0}, {-kHalfSqrt2, -kHalfSqrt2, 0}, ""},
    {"TouchingAtTheStart", {0, 0, 15}, {0, 0, 100}, 5, nullptr, true, 0, {0, 0, 10}, {0, 0, 1}, ""},
    {"OverlappingAtTheStart", {0, 0, 12}, {0, 0, 100}, 5, nullptr, true, 0, {0, 0, 10}, {0, 0, 1}, ""},
    {"InsideAtTheStartTakesTheNearestFace", {0, 0, 8}, {50, 0, 8}, 1, nullptr, true, 0, {0, 0, 10}, {0, 0, 1}, ""},
    {"RadiusZeroIsARay", {0, 0, 30}, {0, 0, 0}, 0, nullptr, true, 2.0f / 3.0f, {0, 0, 10}, {0, 0, 1}, ""},
    {"NegativeRadiusIsARay", {0, 0, 30}, {0, 0, 0}, -3, nullptr, true, 2.0f / 3.0f, {0, 0, 10}, {0, 0, 1}, ""},
    {"ZeroLengthAwayFromAll", {0, 0, 50}, {0, 0, 50}, 5, nullptr, false, 1, {}, {}, ""},
    {"ZeroLengthTouching", {0, 0, 14}, {0, 0, 14}, 5, nullptr, true, 0, {0, 0, 10}, {0, 0, 1}, ""},
    {"NearestOfTwo", {-50, 0, 0}, {150, 0, 0}, 1, nullptr, true, 0.195f, {-10, 0, 0}, {-1, 0, 0}, ""},
    {"HiddenNode", {200, 0, 50}, {200, 0, -50}, 1, nullptr, false, 1, {}, {}, ""},
    {"UnderAHiddenNode", {200, 100, 50}, {200, 100, -50}, 1, nullptr, false, 1, {}, {}, ""},
    {"VolumesSwitchedOff", {300, 0, 50}, {300, 0, -50}, 1, nullptr, false, 1, {}, {}, ""},
    {"NonsolidName", {400, 0, 50}, {400, 0, -50}, 1, nullptr, false, 1, {}, {}, ""},
    {"UnderANonsolidName", {400, 100, 50}, {400, 100, -50}, 1, nullptr, false, 1, {}, {}, ""},
    {"IgnoredActor", {500, 0, 50}, {500, 0, -50}, 1, "wallActor", false, 1, {}, {}, ""},
    {"OtherActorIgnored", {500, 0, 50}, {500, 0, -50}, 1, "ballActor", true, 0.39f, {500, 0, 10}, {0, 0, 1}, "wallActor"},
    {"TriggerSpheresAreNotSolid", {100, 30, 50}, {100, 30, -50}, 1, nullptr, false, 1, {}, {}, ""},
    {"NothingThere", {1000, 1000, 0}, {1100, 1000, 0}, 5, nullptr, false, 1, {}, {}, ""},
    {"FlatBox", {0, -100, 30}, {0, -100, -30}, 5, nullptr, true, 25.0f / 60.0f, {0, -100, 0}, {0, 0, 1}, ""},
    {"PointBox", {0, -200, 30}, {0, -200, 0}, 5, nullptr, true, 25.0f / 30.0f, {0, -200, 0}, {0, 0, 1}, ""},
    {"NegativeHalfExtents", {0, -300, 30}, {0, -300, 0}, 5, nullptr, true, 0.5f, {0, -300, 10}, {0, 0, 1}, ""},
};

// Joins the hand-built space with a table parameter. The whole set of volumes is built again for
// each row, so a row can't influence the next.
class Sweeps : public Scene, public ::testing::WithParamInterface<SweepCase> {
protected:
    // The volumes stand far enough apart that a row meets just those it is about. Put a new volume
    // where no existing sweep passes, or expected fractions change; NearestOfTwo, for one, runs
    // along the X axis from -50 to 150 through both the block and the ball.
    void SetUp() override {
        node("block", nullptr, {0, 0, 0}, box(10, 10, 10));
        // The ball's volume sits on a node inside an actor, so a hit must answer that actor. The
        // block above hangs on the space itself and must answer none.
        KxActor* ball = actor("ballActor", {100, 0, 0});
        NiNode* b = node("ball", ball, {0, 0, 0}, sphere(10));
        // A scale of 2 makes the half extents of 5 into 10 in the world. Its row comes in along
        // the turned face's normal on a way of 50 and stops 15 from the centre, so the fraction is
        // 35/50 = 0.7; without the scale it would be 40/50.
        node("turned", nullptr, {0, 100, 0}, box(5, 5, 5), NiMatrix3(5, NI_PI / 4), 2.0f);
        node("hidden", nullptr, {200, 0, 0}, box(10, 10, 10))->SetAppCulled(true);
        // The parent has no volume of its own. It is there to show that hiding a node also takes
        // what hangs under it out of the sweeps.
        NiNode* hiddenParent = node("hiddenParent", nullptr, {200, 100, 0}, NiCollisionVolume());
        hiddenParent->SetAppCulled(true);
        node("under", hiddenParent, {0, 0, 0}, box(10, 10, 10));
        node("off", nullptr, {300, 0, 0}, box(10, 10, 10))->SetSubTreeBVsEnabled(false);
        node("nonsolid_water", nullptr, {400, 0, 0}, box(10, 10, 10));
        // The name that marks a node as not solid is on the parent only; the box under it has a
        // plain name and must be passed through all the same.
        node("inner", node("nonsolid_goo", nullptr, {400, 100, 0}, NiCollisionVolume()), {0, 0, 0}, box(10, 10, 10));
        node("wall", actor("wallActor", {500, 0, 0}), {0, 0, 0}, box(10, 10, 10));
        // A zero half extent makes a plate without thickness at z = 0. The sphere of 5 touches at
        // z = 5, which is 25 of the 60 units of the way.
        node("plate", nullptr, {0, -100, 0}, box(10, 10, 0));
        node("dot", nullptr, {0, -200, 0}, box(0, 0, 0));
        node("flipped", nullptr, {0, -300, 0}, box(-10, -10, -10));
        update();
        // The radius of 50 reaches well past the ball, which gives the row on trigger spheres
        // something to pass through. A failed assertion here makes the framework skip the test
        // body.
        ASSERT_TRUE(ball->AddCollSphere(b, 50.0f));
    }
};

TEST_P(Sweeps, AnswerTheFirstTouch) {
    const SweepCase& c = GetParam();
    KxActor* ignore = c.ignore ? space->GetActorByInstanceName(c.ignore) : nullptr;
    // Starts at a value no answer can have, so a call that returns without writing the fraction is
    // noticed on a miss as well as on a hit.
    float fraction = -1.0f;
    NiPoint3 normal, point;
    // A pointer that is neither null nor an actor shows whether the sweep writes the result. It
    // must never be followed, and the miss branch below expects it to have become null.
    KxActor* hit = reinterpret_cast<KxActor*>(0x1);
    EXPECT_EQ(space->CollideSegment(c.start, c.end, c.radius, fraction, normal, point, hit, ignore), c.hit);
    // Checked before the branch, so rows that miss also prove their fraction of 1.
    EXPECT_NEAR(fraction, c.fraction, 1e-5f);
    if (!c.hit) {
        EXPECT_EQ(hit, nullptr);
        return;
    }
    expectNear(point, c.point, 1e-4f, "point");
    expectNear(normal, c.normal, 1e-4f, "normal");
    EXPECT_NEAR(normal.Length(), 1.0f, 1e-5f);
    // Ownerless geometry is a hit with a null actor, which the table writes as an empty name. The
    // return value, not the actor, therefore tells whether there was a hit.
    EXPECT_STREQ(hit ? hit->GetInstanceName() : "", c.actor);
}

INSTANTIATE_TEST_SUITE_P(Table, Sweeps, ::testing::ValuesIn(kSweeps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scene, SweepsTakeInputThatIsNotFiniteAsNoHit) {
    node("block", nullptr, {0, 0, 0}, box(10, 10, 10));
    update();
    // Each end is a finite float, but the way between them is -6e38, beyond the largest float of
    // about 3.4e38. The difference overflows to infinity, so checking the end points alone would
    // not catch this case.
    const NiPoint3 big(3e38f, 0, 0);
    struct Case {
        NiPoint3 start, end;
        float radius;
    };
    for (const Case& c : {Case{{kNaN, 0, 0}, {0, 0, 0}, 1}, Case{{0, 0, 30}, {0, kInf, 0}, 1},
                          Case{{0, 0, 30}, {0, 0, 0}, kNaN}, Case{{0, 0, 30}, {0, 0, 0}, kInf},
                          Case{big, -big, 1}}) {
        // Begins at 0, which would read as a touch at the start, so the expected 1 proves that
        // refused input still gets the full answer of a miss.
        float fraction = 0.0f;
        NiPoint3 normal, point;
        KxActor* hit = reinterpret_cast<KxActor*>(0x1);
        EXPECT_FALSE(space->CollideSegment(c.start, c.end, c.radius, fraction, normal, point, hit, nullptr));
        EXPECT_EQ(fraction, 1.0f);
        EXPECT_EQ(hit, nullptr);
    }
}

// Three volumes each break in their own way: a position that is not a number, a rotation of zeros
// that flattens the box, and an infinite radius. None may be hit, and none may keep the search
// from finding the sound block.
TEST_F(Scene, VolumesWithBrokenTransformsAreSkipped) {
    node("nan", nullptr, {kNaN, 0, 0}, box(10, 10, 10));
    node("flat", nullptr, {0, 0, 0}, box(10, 10, 10), NiMatrix3(0, 0, 0, 0, 0, 0, 0, 0, 0));
    node("huge", nullptr, {0, 0, 0}, sphere(kInf));
    node("block", nullptr, {0, 50, 0}, box(10, 10, 10));
    update();
    float fraction;
    NiPoint3 normal, point;
    KxActor* hit;
    // Passes straight through the origin, where the flattened box and the infinite sphere are
    // placed. The sound block begins at y = 40 and is out of reach of a radius of 1.
    EXPECT_FALSE(space->CollideSegment({0, 0, 30}, {0, 0, -30}, 1, fraction, normal, point, hit, nullptr));
    EXPECT_TRUE(space->CollideSegment({0, 50, 30}, {0, 50, -30}, 1, fraction, normal, point, hit, nullptr));
    NiPick pick;
    pick.SetTarget(space);
    EXPECT_TRUE(pick.PickObjects({0, 50, 100}, {0, 0, -1}));
    // Exactly one entry: picks must leave out the infinite sphere too, although a ray from
    // anywhere would start inside it.
    EXPECT_EQ(pick.GetResults().GetSize(), 1u);
}

// Actors move between updates; level geometry that moves says so (or waits for the update).
TEST_F(Scene, SweepsSeeActorsWhereTheyAreNowAndLevelGeometryOnceTold) {
    NiNode* level = node("level", nullptr, {0, 0, 0}, box(10, 10, 10));
    KxActor* mover = actor("mover", {100, 0, 0});
    node("body", mover, {0, 0, 0}, box(10, 10, 10));
    update();
    float fraction;
    NiPoint3 normal, point;
    KxActor* hit;
    // Only the actor's own Update follows the move, without telling the space. The next sweep must
    // find it at its new place and the one after must find nothing at the old.
    mover->SetTranslate({300, 0, 0});
    mover->Update();
    EXPECT_TRUE(space->CollideSegment({300, 0, 30}, {300, 0, -30}, 1, fraction, normal, point, hit, nullptr));
    EXPECT_EQ(hit, mover);
    EXPECT_FALSE(space->CollideSegment({100, 0, 30}, {100, 0, -30}, 1, fraction, normal, point, hit, nullptr));
    level->SetTranslate({0, 300, 0});
    level->Update();
    // The space does not hear of a move of level geometry from the node's Update, so the mover has
    // to report it. The actor above needed no such call.
    KxCollisionChanged(space);
    EXPECT_TRUE(space->CollideSegment({0, 300, 30}, {0, 300, -30}, 1, fraction, normal, point, hit, nullptr));
    EXPECT_EQ(hit, nullptr);
    level->SetTranslate({0, 600, 0});
    level->Update();
    ASSERT_TRUE(KxUpdateSpace(space, 1.0f / 30.0f));  // an update re-indexes as well
    EXPECT_TRUE(space->CollideSegment({0, 600, 30}, {0, 600, -30}, 1, fraction, normal, point, hit, nullptr));
    // A new level node under the space is found once the space changes shape.
    node("added", nullptr, {0, 900, 0}, box(10, 10, 10))->Update();
    // Neither a report nor a space update came after the node was attached; attaching alone must
    // make the index take it in. The node's own Update was still needed to place it in the world.
    EXPECT_TRUE(space->CollideSegment({0, 900, 30}, {0, 900, -30}, 1, fraction, normal, point, hit, nullptr));
}

// The broad phase must find what a plain loop over every volume finds.
TEST_F(Scene, IndexedSweepsAndPicksAgreeWithEveryVolumeTried) {
    // All volumes hang under one actor, which lets the sweeps expect that actor on a hit and lets
    // the second pick below walk the same set of nodes from it.
    KxEnv* env = new KxEnv("TESTENV", "env");
    space->InsertActor(env);
    // A fixed seed repeats the same scene on each run of a build. Other compilers may draw the
    // arguments in another order and get another scene, which does no harm, since both sides of
    // each comparison look at the same one.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(-1000, 1000), up(0, 200), size(2, 40), angle(-3.14f, 3.14f);
    std::vector<NiNode*> nodes;
    for (int i = 0; i < 600; ++i) {
        const NiPoint3 at(across(rng), across(rng), up(rng));
        nodes.push_back(i % 3 ? node("v", env, at, box(size(rng), size(rng), size(rng)), NiMatrix3(5, angle(rng)))
                              : node("v", env, at, sphere(size(rng))));
    }
    // Its top lies at z = 0 and it is far wider than the other volumes, so the index has to handle
    // one volume that spans the area of hundreds of small ones.
    node("floor", env, {0, 0, -5}, box(1200, 1200, 5));
    nodes.push_back(static_cast<NiNode*>(env->GetObjectByName("floor")));
    update();
    for (int i = 0; i < 300; ++i) {
        const NiPoint3 start(across(rng), across(rng), up(rng) + 20);
        const NiPoint3 end = start + NiPoint3(across(rng), across(rng), -up(rng)) * 0.3f;
        // One sweep in four is a plain ray; the rest have radii from 0.5 to 10.
        const float radius = i % 4 ? size(rng) / 4 : 0.0f;
        // Any value above 1 stands for no hit, so the smallest fraction found and the question
        // whether there was a hit share one variable.
        float want = 2.0f;
        for (NiNode* n : nodes) {
            kxgeom::Shape s;
            kxgeom::SweepHit h;
            // The loop uses the geometry functions directly on each volume. It therefore proves
            // that the index loses nothing and adds nothing; that the touches themselves are right
            // is the concern of the sweep table.
            if (kxgeom::WorldShape(*n, s) && kxgeom::SweepSphere({start, radius}, end - start, s, h))
                want = std::min(want, h.fraction);
        }
        float fraction;
        NiPoint3 normal, point;
        KxActor* hit;
        const bool got = space->CollideSegment(start, end, radius, fraction, normal, point, hit, nullptr);
        ASSERT_EQ(got, want <= 1.0f) << "sweep " << i;
        if (got) {
            EXPECT_NEAR(fraction, want, 2e-6f) << "sweep " << i;
            EXPECT_EQ(hit, env);
        }
    }
    NiPick indexed, walked;
    indexed.SetTarget(space);
    walked.SetTarget(env);  // not a space: every node under it is tried
    for (int i = 0; i < 150; ++i) {
        const NiPoint3 origin(across(rng), across(rng), up(rng) + 100);
        // The direction is left at its drawn length. Its downward part lies between 0 and 2000, so
        // the rays range from steep to nearly level.
        NiPoint3 dir(across(rng), across(rng), -across(rng) - 1000);
        EXPECT_EQ(indexed.PickObjects(origin, dir), walked.PickObjects(origin, dir));
        // Must stop the test on a difference, because the loop below reads both result lists by
        // the same index.
        ASSERT_EQ(indexed.GetResults().GetSize(), walked.GetResults().GetSize()) << "pick " << i;
        for (unsigned k = 0; k < indexed.GetResults().GetSize(); ++k) {
            EXPECT_EQ(indexed.GetResults().GetAt(k)->object, walked.GetResults().GetAt(k)->object);
            EXPECT_NEAR(indexed.GetResults().GetAt(k)->distance, walked.GetResults().GetAt(k)->distance, 1e-3f);
        }
    }
}

// The actors' broad phase must find what a plain loop over every actor's volumes finds, however
// the volumes came to where they are: the actor moved, a node inside it moved by itself, a
// volume set or a node attached after the actor came in, a node taken away, an actor as wide
// as the level.
TEST_F(Scene, ActorsFoundByTheBroadPhaseAreThoseEveryVolumeTriedFinds) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> across(-3000, 3000), near(-60, 60), up(0, 200), size(2, 40), angle(-3.14f, 3.14f);
    // A volume and the actor it was built under. The list is the plain loop's view of the world,
    // so each volume added later must be entered here as well or the comparison fails.
    struct Part {
        KxActor* actor;
        NiNode* node;
    };
    std::vector<Part> parts;
    std::vector<KxActor*> actors;
    for (int i = 0; i < 300; ++i) {
        KxActor* a = actor("a", {across(rng), across(rng), up(rng)});
        actors.push_back(a);
        NiNode* arm = node("arm", a, {near(rng), near(rng), 0}, NiCollisionVolume(), NiMatrix3(5, angle(rng)));
        // This volume hangs two levels deep, under an arm with no volume of its own. Turning the
        // arm moves it without the actor's own transform changing.
        parts.push_back({a, node("v", arm, {near(rng), 0, 0}, i % 2 ? box(size(rng), size(rng), size(rng)) : sphere(size(rng)))});
        parts.push_back({a, node("w", a, {0, 0, size(rng)}, sphere(size(rng)))});
    }
    // The slab reaches beyond the range in which actors are placed, and its top is at z = -395.
    // Only the long sweeps get that deep: those of factor 1 end no lower than -180, while those of
    // factor 30 can drop 6000.
    KxActor* wide = actor("wide", {0, 0, -400});
    parts.push_back({wide, node("slab", wide, {0, 0, 0}, box(3500, 3500, 5))});
    update();
    // A detached node has no parent and is left out. Reading its parent is possible only because
    // the detached nodes are kept in a list further down.
    auto tried = [&](auto&& test) {
        for (const Part& p : parts)
            if (p.node->GetParent()) test(p);
    };
    // Asks 200 sweeps and 100 picks of the space as it stands. It makes no update first, so it
    // tests whether the index followed the changes by itself.
    auto check = [&](int round) {
        for (int i = 0; i < 200; ++i) {
            const NiPoint3 start(across(rng), across(rng), up(rng) + 20);
            const NiPoint3 end = start + NiPoint3(near(rng), near(rng), -up(rng)) * (i % 5 ? 1.0f : 30.0f);
            const float radius = i % 4 ? size(rng) / 4 : 0.0f;
            float want = 2.0f;
            tried([&](const Part& p) {
                kxgeom::Shape s;
                kxgeom::SweepHit h;
                if (kxgeom::WorldShape(*p.node, s) && kxgeom::SweepSphere({start, radius}, end - start, s, h))
                    want = std::min(want, h.fraction);
            });
            float fraction;
            NiPoint3 normal, point;
            KxActor* hit;
            const bool got = space->CollideSegment(start, end, radius, fraction, normal, point, hit, nullptr);
            ASSERT_EQ(got, want <= 1.0f) << "round " << round << ", sweep " << i;
            if (got) {
                EXPECT_NEAR(fraction, want, 2e-6f) << "round " << round << ", sweep " << i;
            }
        }
        NiPick pick;
        pick.SetTarget(space);
        for (int i = 0; i < 100; ++i) {
            const NiPoint3 origin(across(rng), across(rng), up(rng) + 100);
            // Straight down, nearly so, slanting, and level across the whole space.
            const NiPoint3 dirs[] = {{0, 0, -1}, {1e-4f, -2e-4f, -1}, {near(rng), near(rng), -60}, {1, near(rng) / 60, 0}};
            NiPoint3 dir = dirs[i % 4];
            dir.Unitize();
            std::vector<const NiAVObject*> want;
            tried([&](const Part& p) {
                kxgeom::Shape s;
                float d;
                NiPoint3 n;
                if (kxgeom::WorldShape(*p.node, s) && kxgeom::RayEntry(origin, dir, s, d, n)) want.push_back(p.node);
            });
            pick.PickObjects(origin, dir);
            std::vector<const NiAVObject*> got;
            for (unsigned k = 0; k < pick.GetResults().GetSize(); ++k) got.push_back(pick.GetResults().GetAt(k)->object);
            // The pick lists entries by distance and the loop in order of building, so both are
            // sorted by address before comparing. Entries are not merged, so a volume reported
            // twice would also fail.
            std::sort(want.begin(), want.end());
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, want) << "round " << round << ", pick " << i;
        }
    };
    check(0);
    std::vector<NiPointer<NiAVObject>> away;
    // No update() of the space follows anywhere in these rounds. Each change must reach the index
    // through the call that makes it, which is the rule this test keeps.
    for (int round = 1; round <= 4; ++round) {
        for (std::size_t i = 0; i < actors.size(); ++i) {
            KxActor* a = actors[i];
            // Each round gives each of the six cases to 50 of the 300 actors and shifts them by
            // one. Actor 0, for instance, gets cases 1, 2, 3 and 4 over the rounds: its arm moves,
            // the arm gets a volume, a node is attached, and its "w" is taken away.
            switch ((i + round) % 6) {
                case 0:  // the actor moves
                    a->SetTranslate(a->GetTranslate() + NiPoint3(near(rng) * 20, near(rng) * 20, 0));
                    a->Update();
                    break;
                case 1: {  // a node inside it moves by itself
                    NiAVObject* arm = a->GetObjectByName("arm");
                    // Only the arm is updated, so nothing passes through the actor's own Update.
                    // An index that watched actors alone would keep the old place of the volume
                    // under it.
                    arm->SetRotate(NiMatrix3(5, angle(rng)));
                    arm->SetTranslate({near(rng) * 3, near(rng) * 3, 0});
                    arm->Update();
                    break;
                }
                case 2:  // a volume set on a node that had none
                    // In four rounds an actor comes here at most once, so the check for an empty
                    // volume begins to matter when rounds are added: it keeps a node from being
                    // entered in the list twice. No Update follows, since the node itself has not
                    // moved.
                    if (NiAVObject* arm = a->GetObjectByName("arm"); arm->GetCollisionVolume().type == NiCollisionVolume::NONE) {
                        arm->SetCollisionVolume(sphere(size(rng)));
                        parts.push_back({a, static_cast<NiNode*>(arm)});
                    }
                    break;
                case 3:  // a node attached, and placed in the world
                    parts.push_back({a, node("x", a, {near(rng), near(rng), 0}, box(size(rng), 4, 4))});
                    parts.back().node->Update();
                    break;
                case 4:  // a node taken away (kept, so that the loop above can see it is gone)
                    // The detached node goes into a list of owning pointers. Without it the node
                    // could be freed while the plain loop still holds its raw pointer.
                    if (NiAVObject* w = a->GetObjectByName("w")) away.push_back(a->DetachChild(w));
                    break;
                default:  // still
                    break;
            }
        }
        check(round);
    }
}

// A detach brings the world transforms of the space up to date as a whole Update of the space
// would, though it recomputes only what changed: a local transform set and not yet updated
// takes effect, with what hangs under it.
TEST_F(Scene, ADetachLeavesTheSpaceAsAWholeUpdateWould) {
    KxActor* carrier = actor("carrier", {0, 0, 0});
    KxActor* rider = actor("rider", {0, 0, 0});
    carrier->AttachActor(rider, nullptr, false);
    KxActor* still = actor("still", {100, 0, 0});
    NiNode* part = node("part", still, {0, 0, 10}, sphere(1));
    KxActor* away = actor("away", {200, 0, 0});
    update();
    // Sets the local transform alone, so the world position is stale when the detach comes. The
    // node below is made stale too, and must end up at both changes together: (100, 50, 0) plus
    // (0, 0, 20) gives (100, 50, 20).
    still->SetTranslate({100, 50, 0});  // not updated
    part->SetTranslate({0, 0, 20});     // not updated either
    away->SetTranslate({200, 0, 7});
    away->Update();
    // This is the only call between the stale transforms and the checks; the detach itself has to
    // refresh them, even for actors that have nothing to do with it.
    carrier->DetachActor(rider);
    expectNear(still->GetWorldTranslate(), {100, 50, 0}, 1e-6f, "a stale actor");
    expectNear(part->GetWorldTranslate(), {100, 50, 20}, 1e-6f, "a stale node under it");
    expectNear(away->GetWorldTranslate(), {200, 0, 7}, 1e-6f, "an actor already up to date");
    expectNear(rider->GetWorldTranslate(), {0, 0, 0}, 1e-6f, "the rider keeps its place");
}

// A space's Update recomputes only what changed since, and leaves every world transform bit
// for bit as a walk of the whole space would, whatever changed: a stale actor, a stale node
// under an actor that is up to date, a node moved to another actor, scale and rotation, the
// space's own transform, a carried actor, an actor that came in afterwards.
TEST_F(Scene, ASpaceUpdateLeavesEveryTransformAsAWholeWalkWould) {
    struct World {
        const NiAVObject* object;
        NiPoint3 translate;
        NiMatrix3 rotate;
        float scale;
    };
    // Takes a picture of the whole tree from the space down. As the tree keeps its shape between
    // the two pictures of one change, the same index means the same object in both.
    auto worlds = [&] {
        std::vector<World> out;
        std::vector<const NiAVObject*> todo{space.get()};
        while (!todo.empty()) {
            const NiAVObject* o = todo.back();
            todo.pop_back();
            out.push_back({o, o->GetWorldTranslate(), o->GetWorldRotate(), o->GetWorldScale()});
            if (const NiNode* n = NiDynamicCast<NiNode>(o))
                for (unsigned i = 0; i < n->GetArrayCount(); ++i)
                    if (n->GetAt(i)) todo.push_back(n->GetAt(i));
        }
        return out;
    };
    // Compares raw bytes, so even a difference in the last bit or in the sign of a zero counts,
    // which comparing the numbers with == or a tolerance could hide.
    auto bits = [](const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); };
    KxActor* carrier = actor("carrier", {0, 0, 0});
    KxActor* rider = actor("rider", {0, 0, 0});
    carrier->AttachActor(rider, nullptr, false);
    KxActor* still = actor("still", {100, 0, 0});
    NiNode* part = node("part", still, {0, 0, 10}, sphere(1));
    NiNode* tip = node("tip", part, {0, 3, 0}, sphere(1));
    KxActor* other = actor("other", {-50, 20, 0});
    update();
    // The changes build on each other and are not undone, so their order is part of the test. A
    // new one should normally go at the end, where it leaves the states before it as they were.
    const std::vector<std::function<void()>> changes{
        [&] { still->SetTranslate({100, 50, 0}); },
        [&] { tip->SetTranslate({1, 2, 3}); },
        [&] { part->SetRotate(NiMatrix3(3, 0.3f)); part->SetScale(1.7f); },
        [&] { other->AttachChild(tip); },
        [&] { space->SetTranslate({5, -5, 2}); space->SetRotate(NiMatrix3(5, 0.2f)); },
        [&] { carrier->SetTranslate({0, 30, 0}); },
        [&] { node("late_part", actor("late", {7, 7, 7}), {0, 0, 1}, sphere(1)); },
        [&] { part->DetachChild(part->GetAt(0)); still->SetScale(0.5f); },
    };
    for (std::size_t k = 0; k < changes.size(); ++k) {
        changes[k]();
        space->Update();
        const std::vector<World> changed = worlds();
        // Naming the base class skips the space's own Update and walks the whole tree. It must
        // come after the first picture: done earlier, it would refresh what the shorter update
        // missed and hide the difference. It also leaves a fully refreshed tree for the next
        // change.
        space->NiNode::Update();
        const std::vector<World> whole = worlds();
        // The loop below reads both pictures by index, so unequal sizes must end the test here.
        ASSERT_EQ(changed.size(), whole.size()) << "change " << k;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            SCOPED_TRACE("change " + std::to_string(k) + ", " + whole[i].object->GetName());
            EXPECT_EQ(bits(&changed[i].translate, sizeof(NiPoint3)), bits(&whole[i].translate, sizeof(NiPoint3)));
            EXPECT_EQ(bits(&changed[i].rotate, sizeof(NiMatrix3)), bits(&whole[i].rotate, sizeof(NiMatrix3)));
            EXPECT_EQ(changed[i].scale, whole[i].scale);
        }
    }
}

// ---------------------------------------------------------------- picks
class Picks : public Scene {
protected:
    // Four volumes are stacked on the Z axis with their tops at 0, 25, 55 and 85, so that a ray
    // straight down meets them in a known order. The tilted box stands 50 to the side, out of that
    // ray's way.
    void SetUp() override {
        node("floor", nullptr, {0, 0, -5}, box(100, 100, 5));
        node("hidden", nullptr, {0, 0, 20}, box(5, 5, 5))->SetAppCulled(true);
        node("nonsolid_fog", nullptr, {0, 0, 50}, sphere(5));
        node("off", nullptr, {0, 0, 80}, box(5, 5, 5))->SetSubTreeBVsEnabled(false);
        node("tilted", nullptr, {50, 0, 20}, box(5, 5, 5), NiMatrix3(3, NI_PI / 4));
        update();
        pick.SetTarget(space);
    }
    // Names in the order of the results, so a comparison checks what was found and its order at
    // once.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (unsigned i = 0; i < pick.GetResults().GetSize(); ++i) out.push_back(pick.GetResults().GetAt(i)->object->GetName());
        return out;
    }
    // Its settings and results last from one call to the next within a test, but each test gets a
    // new one with the defaults.
    NiPick pick;
};

TEST_F(Picks, EntriesNearestFirstWithHiddenAndNonsolidIncluded) {
    // The direction has length 3, yet the distances expected below are in world units: a ray's
    // length must not scale them.
    ASSERT_TRUE(pick.PickObjects({0, 0, 200}, {0, 0, -3}));
    EXPECT_EQ(names(), (std::vector<std::string>{"off", "nonsolid_fog", "hidden", "floor"}));
    // From z = 200 down to the tops: 200 - 85, 200 - 55, 200 - 25 and 200 - 0. Unlike the sweeps,
    // the pick reports the hidden, the non-solid and the switched-off volume.
    const float distances[] = {115, 145, 175, 200};
    for (unsigned i = 0; i < 4; ++i) {
        const NiPick::Record* r = pick.GetResults().GetAt(i);
        EXPECT_NEAR(r->distance, distances[i], 1e-3f);
        expectNear(r->point, {0, 0, 200 - distances[i]}, 1e-3f, r->object->GetName());
        expectNear(r->normal, {0, 0, 1}, 1e-5f, r->object->GetName());
        EXPECT_EQ(r->instance, nullptr);
    }
    // Reading one past the last entry answers null and is allowed.
    EXPECT_EQ(pick.GetResults().GetAt(4), nullptr);
}

TEST_F(Picks, NormalsAreWorldNormalsFacingTheOrigin) {
    // The box turned an eighth of a turn about X shows the ray along -Y its edge: the normal is
    // one of the two faces' world normals, (0, ±0.707, ±0.707), and faces the origin.
    ASSERT_TRUE(pick.PickObjects({50, 100, 20}, {0, -1, 0}));
    ASSERT_EQ(names(), std::vector<std::string>{"tilted"});
    const NiPick::Record* r = pick.GetResults().GetAt(0);
    // The product of two points is their dot product; below zero, the normal points against the
    // ray.
    EXPECT_LT(r->normal * NiPoint3(0, -1, 0), 0.0f);
    EXPECT_NEAR(r->normal.Length(), 1.0f, 1e-5f);
    // The ray meets the edge where two faces join, so either face may give the normal. Only the
    // size of its parts is fixed, hence the absolute values.
    EXPECT_NEAR(std::fabs(r->normal.y), kHalfSqrt2, 1e-4f);
    EXPECT_NEAR(std::fabs(r->normal.z), kHalfSqrt2, 1e-4f);
    EXPECT_NEAR(r->distance, 100 - 5 * std::sqrt(2.0f), 1e-3f);  // the turned box's edge is 5√2 out
}

TEST_F(Picks, AnOriginInsideAVolumeSeesOnlyWhatLiesAhead) {
    ASSERT_TRUE(pick.PickObjects({0, 0, 20}, {0, 0, -1}));
    // The origin is the centre of the hidden box. That box is left out because the ray never
    // enters it from outside, and the two volumes above lie behind the ray.
    EXPECT_EQ(names(), std::vector<std::string>{"floor"});
    pick.frontOnly = false;  // then where the ray leaves the box it starts in comes first
    ASSERT_TRUE(pick.PickObjects({0, 0, 20}, {0, 0, -1}));
    EXPECT_EQ(names(), (std::vector<std::string>{"hidden", "floor"}));
    // The ray leaves through the bottom face, whose outward normal points down. The record has it
    // turned around to point up, back at the origin.
    expectNear(pick.GetResults().GetAt(0)->normal, {0, 0, 1}, 1e-5f, "exit normal faces the origin");
}

TEST_F(Picks, SettingsChangeWhatIsKept) {
    pick.pickType = NiPick::FIND_FIRST;
    ASSERT_TRUE(pick.PickObjects({0, 0, 200}, {0, 0, -1}));
    EXPECT_EQ(names(), std::vector<std::string>{"off"});
    pick.pickType = NiPick::FIND_ALL;
    pick.returnNormal = false;
    // The last argument keeps the earlier results, so "off" from the first pick stays and appears
    // a second time. The entry at index 1 comes from this pick, made with normals switched off,
    // and must hold an exact zero.
    ASSERT_TRUE(pick.PickObjects({0, 0, 200}, {0, 0, -1}, true));
    EXPECT_EQ(names(), (std::vector<std::string>{"off", "off", "nonsolid_fog", "hidden", "floor"}));
    expectNear(pick.GetResults().GetAt(1)->normal, NiPoint3::ZERO, 0, "no normal asked for");
    pick.ClearResultsArray();
    EXPECT_TRUE(pick.GetResults().IsEmpty());
}

TEST_F(Picks, NoTargetBadRaysAndMissesHitNothing) {
    // Fills the results first, so that the miss on the next line has something to clear.
    ASSERT_TRUE(pick.PickObjects({0, 0, 200}, {0, 0, -1}));
    EXPECT_FALSE(pick.PickObjects({0, 0, 200}, {0, 0, 1}));  // away from everything: results cleared
    EXPECT_TRUE(pick.GetResults().IsEmpty());
    EXPECT_FALSE(pick.PickObjects({0, 0, 200}, {0, 0, 0}));
    EXPECT_FALSE(pick.PickObjects({kNaN, 0, 200}, {0, 0, -1}));
    EXPECT_FALSE(pick.PickObjects({0, 0, 200}, {0, kInf, -1}));
    NiPick empty;
    EXPECT_FALSE(empty.PickObjects({0, 0, 200}, {0, 0, -1}));
    EXPECT_EQ(empty.GetTarget(), nullptr);
    pick.SetTarget(nullptr);
    EXPECT_FALSE(pick.PickObjects({0, 0, 200}, {0, 0, -1}));
}

// ---------------------------------------------------------------- geometry
kxgeom::Box cube(const NiPoint3& at, float half, const NiMatrix3& r = NiMatrix3()) {
    kxgeom::Box b;
    b.center = at;
    // Column i of a rotation is where it takes the local axis i, which makes the columns the box's
    // axes in the world.
    for (int i = 0; i < 3; ++i) b.axis[i] = r.GetCol(i);
    b.halfExtents = {half, half, half};
    return b;
}
kxgeom::Triangle tri(const NiPoint3& a, const NiPoint3& b, const NiPoint3& c) { return {{a, b, c}}; }

const float kRoot2 = std::sqrt(2.0f);

// An eighth of a turn about Y (the engine builds only X and Z turns).
NiMatrix3 yQuarter() { return NiMatrix3(kHalfSqrt2, 0, kHalfSqrt2, 0, 1, 0, -kHalfSqrt2, 0, kHalfSqrt2); }

struct OverlapCase {
    const char* name;
    // Kept as a function so that the geometry runs inside its own test and not while the table is
    // being built.
    std::function<bool()> test;
    bool overlaps;
};

const OverlapCase kOverlaps[] = {
    {"PointInside", [] { return kxgeom::PointInBox({0.5f, -0.5f, 0.9f}, cube({}, 1)); }, true},
    {"PointOnAFace", [] { return kxgeom::PointInBox({1, 0, 0}, cube({}, 1)); }, true},
    {"PointOutside", [] { return kxgeom::PointInBox({1.01f, 0, 0}, cube({}, 1)); }, false},
    {"PointInATurnedBox", [] { return kxgeom::PointInBox({1.3f, 0, 0}, cube({}, 1, NiMatrix3(5, NI_PI / 4))); }, true},
    {"PointNaN", [] { return kxgeom::PointInBox({kNaN, 0, 0}, cube({}, 1)); }, false},
    {"SpheresTouching", [] { return kxgeom::SphereSphere({{0, 0, 0}, 1}, {{2, 0, 0}, 1}); }, true},
    {"SpheresApart", [] { return kxgeom::SphereSphere({{0, 0, 0}, 1}, {{2.01f, 0, 0}, 1}); }, false},
    {"SphereAtABoxCorner", [] { return kxgeom::SphereBox({{1.5f, 1.5f, 1.5f}, 0.85f}, cube({}, 1)); }, false},
    {"SphereTouchingABoxCorner", [] { return kxgeom::SphereBox({{1.5f, 1.5f, 1.5f}, 0.87f}, cube({}, 1)); }, true},
    {"SphereInsideABox", [] { return kxgeom::SphereBox({{0, 0, 0}, 0.1f}, cube({}, 1)); }, true},
    {"BoxesFaceToFace", [] { return kxgeom::BoxBox(cube({}, 1), cube({2, 0, 0}, 1)); }, true},
    {"BoxesApartOnAFaceAxis", [] { return kxgeom::BoxBox(cube({}, 1), cube({2.01f, 0, 0}, 1)); }, false},
    {"TurnedBoxReachingIn", [] { return kxgeom::BoxBox(cube({}, 1), cube({2.3f, 0, 0}, 1, NiMatrix3(5, NI_PI / 4))); }, true},
    // A box on its edge over another on its edge, crossing: only the edges' cross product separates.
    {"BoxesApartOnlyAcrossTheirEdges",
     [] { return kxgeom::BoxBox(cube({}, 1, NiMatrix3(3, NI_PI / 4)), cube({0, 0, 2 * kRoot2 + 0.1f}, 1, yQuarter())); },
     false},
    {"BoxesCrossingAtTheirEdges",
     [] { return kxgeom::BoxBox(cube({}, 1, NiMatrix3(3, NI_PI / 4)), cube({0, 0, 2 * kRoot2 - 0.1f}, 1, yQuarter())); },
     true},
    {"DegenerateBoxesTouching", [] { return kxgeom::BoxBox(cube({}, 0), cube({1, 0, 0}, 1)); }, true},
    {"TrianglesCrossing", [] { return kxgeom::TriTri(tri({-1, 0, -1}, {1, 0, -1}, {0, 0, 1}), tri({0, -1, 0}, {0, 1, 0}, {0, 0, 2})); }, true},
    {"TrianglesApartOnlyAcrossTheirEdges",
     [] { return kxgeom::TriTri(tri({-1, 0, 0}, {1, 0, 0}, {0, 0, -1}), tri({0, -1, 0.1f}, {0, 1, 0.1f}, {0, 0, 1})); },
     false},
    {"TrianglesEdgeOnEdge",
     [] { return kxgeom::TriTri(tri({-1, 0, 0}, {1, 0, 0}, {0, 0, -1}), tri({0, -1, 0}, {0, 1, 0}, {0, 0, 1})); }, true},
    {"CoplanarTrianglesOverlapping",
     [] { return kxgeom::TriTri(tri({0, 0, 0}, {2, 0, 0}, {0, 2, 0}), tri({0.5f, 0.5f, 0}, {3, 0.5f, 0}, {0.5f, 3, 0})); }, true},
    {"CoplanarTrianglesApart",
     [] { return kxgeom::TriTri(tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), tri({1, 1, 0}, {2, 1, 0}, {1, 2, 0})); }, false},
    {"PointTriangleOnATriangle", [] { return kxgeom::TriTri(tri({0, 0, 0}, {2, 0, 0}, {0, 2, 0}), tri({0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0})); }, true},
    {"SegmentTriangleAboveATriangle", [] { return kxgeom::TriTri(tri({0, 0, 0}, {2, 0, 0}, {0, 2, 0}), tri({0.5f, 0.5f, 0.1f}, {1, 0.5f, 0.1f}, {1, 0.5f, 0.1f})); }, false},
    {"TriangleThroughABox", [] { return kxgeom::TriBox(tri({-5, -5, 0}, {5, -5, 0}, {0, 5, 0}), cube({}, 1)); }, true},
    {"TriangleOverABoxEdgeApartOnlyAcross",
     [] { return kxgeom::TriBox(tri({0, -1, kRoot2 + 0.1f}, {0, 1, kRoot2 + 0.1f}, {0, 0, 3}), cube({}, 1, NiMatrix3(3, NI_PI / 4))); },
     false},
    {"TriangleCrossingABoxEdge",
     [] { return kxgeom::TriBox(tri({0, -1, kRoot2 - 0.1f}, {0, 1, kRoot2 - 0.1f}, {0, 0, 3}), cube({}, 1, NiMatrix3(3, NI_PI / 4))); },
     true},
    {"TriangleWithNaN", [] { return kxgeom::TriBox(tri({kNaN, 0, 0}, {1, 0, 0}, {0, 1, 0}), cube({}, 1)); }, false},
};

class Overlaps : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(Overlaps, TouchingCounts) { EXPECT_EQ(GetParam().test(), GetParam().overlaps); }

INSTANTIATE_TEST_SUITE_P(Table, Overlaps, ::testing::ValuesIn(kOverlaps),
                         [](const auto& info) { return std::string(info.param.name); });

// What an actor moving by skills is told it touches: the point on the other shape, the normal
// from it toward the mover, how far apart they are.
TEST(Touching, GivesThePointOnTheOtherAndTheNormalTowardTheMover) {
    // The ball relies on a Shape being a sphere unless told otherwise; the two boxes have their
    // kind set below.
    kxgeom::Shape ball, block, low;
    ball.sphere = {{0, 0, 12}, 2};
    block.kind = low.kind = kxgeom::Shape::BOX;
    block.box = cube({}, 10);
    low.box = cube({3, 0, -20}, 10);  // its top face lies against the block's bottom
    kxgeom::Touch t;
    ASSERT_TRUE(kxgeom::Touching(ball, block, 1e-3f, t));
    expectNear(t.point, {0, 0, 10}, 1e-5f, "ball on block");
    expectNear(t.normal, {0, 0, 1}, 1e-5f, "ball on block");
    EXPECT_NEAR(t.separation, 0.0f, 1e-5f);
    // The same pair with the roles exchanged. The point stays where the surfaces meet, but the
    // normal turns over, since it points toward the first argument, the mover.
    ASSERT_TRUE(kxgeom::Touching(block, ball, 1e-3f, t));
    expectNear(t.point, {0, 0, 10}, 1e-5f, "block under ball");
    expectNear(t.normal, {0, 0, -1}, 1e-5f, "block under ball");
    ASSERT_TRUE(kxgeom::Touching(block, low, 1e-3f, t));
    expectNear(t.normal, {0, 0, 1}, 1e-5f, "block on low");
    // Two faces lying on each other share an area, so only the height of the point is fixed; x and
    // y may be anywhere in the common part.
    EXPECT_NEAR(t.point.z, -10.0f, 1e-5f);
    EXPECT_NEAR(t.separation, 0.0f, 1e-5f);
    ball.sphere.center = {0, 0, 5};  // deep inside: out through the nearest face
    ASSERT_TRUE(kxgeom::Touching(ball, block, 1e-3f, t));
    expectNear(t.normal, {0, 0, 1}, 1e-5f, "inside");
    // The centre is 5 below the top face and the ball has a radius of 2, so it must move 7 to come
    // free; depth is given as a negative separation.
    EXPECT_NEAR(t.separation, -7.0f, 1e-5f);
    ball.sphere.center = {0, 0, 12.5f};
    // The gap is now 0.5, well above the 0.001 that still counts as touching.
    EXPECT_FALSE(kxgeom::Touching(ball, block, 1e-3f, t));
    ball.sphere.radius = kNaN;
    EXPECT_FALSE(kxgeom::Touching(ball, block, 1e-3f, t));
}

// ---------------------------------------------------------------- events in a game
struct Seen {
    // The update in which the event arrived, counted from 1. The record copies names and values,
    // so tests can read it long after the event is gone.
    int update = 0;
    int code = 0;
    std::string receiver, other, node;
    NiPoint3 point, normal;
    // Set for a trigger sphere's event only; other events leave it null.
    KxCollSphere* sphere = nullptr;
    bool hasBody = false;
    NiPoint3 bodyVelocity;  // the receiver's, as it was at delivery
};

// Notes the framework's collision events an actor receives; may act on them.
class Recorder : public KxBehavior {
public:
    // Keeps references to the fixture's log and counter, so both must outlive the behaviour. The
    // counter is read when an event arrives, which stamps it with the update then running.
    Recorder(std::vector<Seen>& log, const int& update) : log_(log), update_(update) {}
    void processEvent(KxEvent* e) override {
        KxActor* self = getActor();
        Seen s;
        s.update = update_;
        s.code = e->GetCode();
        s.receiver = self->GetInstanceName();
        // Asks with false, so that looking does not give a body to an actor that has none.
        if (KxDynBody* b = self->GetDynBody(false)) {
            s.hasBody = true;
            s.bodyVelocity = b->velocity;
        }
        if (const auto* c = KxEventCast<KxContactEvent>(e)) {
            s.other = c->GetActor() ? c->GetActor()->GetInstanceName() : "";
            s.node = c->GetNode() ? c->GetNode()->GetName() : "";
            s.point = c->GetPoint();
            s.normal = c->GetNormal();
        } else if (const auto* h = KxEventCast<KxSphereHitEvent>(e)) {
            s.other = h->GetActor() ? h->GetActor()->GetInstanceName() : "";
            s.node = h->GetNode() ? h->GetNode()->GetName() : "";
            s.sphere = h->GetSphere();
        } else if (const auto* t = KxEventCast<KxHitEvent>(e)) {  // a piece's 40, 66 or 86
            s.other = t->GetActor() ? t->GetActor()->GetInstanceName() : "";
            s.node = t->GetObject() ? t->GetObject()->GetName() : "";
            s.point = t->GetPoint();
        } else {
            return;
        }
        // Logged before the callback runs, so the entry shows the velocity at delivery even when
        // the callback changes it.
        log_.push_back(s);
        if (onEvent) onEvent(e, self);
    }
    // May stay empty. It is called for the three kinds of collision event noted above; others
    // return before they get here.
    std::function<void(KxEvent*, KxActor*)> onEvent;

private:
    std::vector<Seen>& log_;
    const int& update_;
};

class Game : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::ScratchDir("kxcoll");
        std::filesystem::create_directories(dir_);
        game_ = std::make_unique<host::Game>(host::GameOptions{TestPluginDir(), KX_DATA_DIR, 1.0f / 30.0f, 0});
        std::string error;
        game_->LoadPlugins(error);
    }
    void TearDown() override {
        // The game goes first, while the log and the counter that its recorders refer to still
        // exist. Left to the destructor, members would go in reverse order and the log before the
        // game.
        game_.reset();
        std::filesystem::remove_all(dir_);
    }
    void load(const std::string& text) {
        const std::string path = (dir_ / "level.lvl").string();
        // The stream is a temporary, closed at the end of this line, so the whole text is on disk
        // before the level is loaded.
        std::ofstream(path) << text;
        std::string error;
        ASSERT_TRUE(game_->LoadLevel(path, error)) << error;
    }
    KxActor* actor(const char* name) { return game_->Space()->GetActorByInstanceName(name); }
    // Call it after load(), since the actor must exist, and before the steps to be observed, since
    // earlier events are not logged. The behaviour is handed to the actor; the returned pointer
    // serves to set onEvent.
    Recorder* record(const char* name) {
        Recorder* r = new Recorder(log_, update_);
        actor(name)->AddBehavior(r);
        return r;
    }
    void steps(int n) {
        std::string error;
        for (int i = 0; i < n; ++i) {
            // Counts before stepping, so events of the first step carry 1. A failed step leaves
            // this helper only, and the test itself goes on.
            ++update_;
            ASSERT_TRUE(game_->Step(error)) << error;
        }
    }
    // A negative update means any update. Entries keep the order in which they arrived, so front()
    // is the first event of its kind.
    std::vector<Seen> seen(const char* receiver, int code, int update = -1) const {
        std::vector<Seen> out;
        for (const Seen& s : log_)
            if (s.receiver == receiver && s.code == code && (update < 0 || s.update == update)) out.push_back(s);
        return out;
    }

    std::filesystem::path dir_;
    std::unique_ptr<host::Game> game_;
    std::vector<Seen> log_;
    int update_ = 0;
};

const char* kDrop =
    "space T\n"
    "actor TESTENV env1 -\nend\n"
    "actor TESTBALL ball -\n  at 0 0 100\nend\n";

TEST_F(Game, ADroppedBodyLandsRestsAndKeepsReporting) {
    load(kDrop);
    record("ball");
    KxDynBody* body = actor("ball")->GetDynBody(true);
    ASSERT_TRUE(body);
    EXPECT_EQ(actor("ball")->GetDynBody(true), body);
    // Two names for one storage: writing either mass or velocity name must change the other.
    EXPECT_EQ(&body->bodyMass, &body->mass);
    EXPECT_EQ(&body->bodyVelocity, &body->velocity);
    steps(40);
    const auto hits = seen("ball", 52);
    ASSERT_FALSE(hits.empty());
    // 100 units at 400 per s²: about 0.71 s, within the 22nd update.
    const int landed = hits.front().update;
    // Falling 100 takes sqrt(2 * 100 / 400) = 0.707 s, which is 21.2 updates, so the contact falls
    // in the 22nd. That leaves 40 - 22 + 1 = 19 events.
    EXPECT_EQ(landed, 22);
    EXPECT_EQ(hits.size(), std::size_t(40 - landed + 1));  // one every update from then on
    for (const Seen& s : hits) {
        EXPECT_EQ(s.other, "env1");
        EXPECT_EQ(s.node, "body");
        expectNear(s.normal, {0, 0, 1}, 1e-5f, "up");
        EXPECT_NEAR(s.point.z, 0.0f, 1e-3f);
    }
    EXPECT_TRUE(seen("ball", 53).empty());
    // At the landing the receiver saw the velocity the body struck with...
    EXPECT_NEAR(hits.front().bodyVelocity.z, -400.0f * landed / 30.0f, 0.05f);
    // ... which impactVelocity keeps; at rest the velocity has lost its downward part.
    EXPECT_NEAR(body->impactVelocity.z, -400.0f / 30.0f, 0.01f);  // the latest contact: gravity's press
    EXPECT_EQ(body->velocity, NiPoint3::ZERO);
    EXPECT_NEAR(actor("ball")->GetTranslate().z, 0.0f, 1e-3f);
    EXPECT_LT(body->moveVector.z, 0.0f);
}

TEST_F(Game, ImpactVelocityHoldsTheVelocityBeforeTheContact) {
    load(kDrop);
    record("ball");
    KxDynBody* body = actor("ball")->GetDynBody(true);
    steps(21);
    EXPECT_EQ(body->impactVelocity, NiPoint3::ZERO);  // no contact yet
    // After 21 updates this is -280. The next one adds gravity's -13.33 before the contact, so the
    // body strikes with -293.33, and that is what the impact velocity must hold.
    const NiPoint3 falling = body->velocity;
    steps(1);
    ASSERT_EQ(seen("ball", 52).size(), 1u);
    EXPECT_NEAR(body->impactVelocity.z, falling.z - 400.0f / 30.0f, 1e-3f);
    EXPECT_EQ(body->velocity, NiPoint3::ZERO);
}

TEST_F(Game, AReceiverThatSetsTheVelocityKeepsIt) {
    load(kDrop);
    Recorder* r = record("ball");
    KxDynBody* body = actor("ball")->GetDynBody(true);
    r->onEvent = [](KxEvent*, KxActor* self) {
        KxDynBody* b = self->GetDynBody(false);
        // Takes away twice the part along Z, which turns -293.3 into +293.3 and leaves x and y
        // alone. It works because the event comes before the platform removes the downward part,
        // and a velocity set by a receiver is then left as it is.
        b->SetVelocity(b->velocity - NiPoint3::UNIT_Z * (2.0f * (b->velocity * NiPoint3::UNIT_Z)));  // bounce
    };
    steps(22);
    ASSERT_EQ(seen("ball", 52).size(), 1u);
    EXPECT_NEAR(body->velocity.z, 400.0f * 22 / 30.0f, 0.05f);
    steps(1);
    EXPECT_GT(actor("ball")->GetTranslate().z, 5.0f);  // on its way up again
}

TEST_F(Game, BadBodyNumbersLeaveTheBodyWhereItIs) {
    load(kDrop);
    KxDynBody* body = actor("ball")->GetDynBody(true);
    body->SetVelocity({kNaN, 0, 0});
    steps(2);
    EXPECT_EQ(actor("ball")->GetTranslate(), NiPoint3(0, 0, 100));
    // Puts the velocity right again, so that the next step tests the infinite force by itself.
    body->SetVelocity(NiPoint3::ZERO);
    body->appliedForce = {0, 0, kInf};
    steps(1);
    EXPECT_EQ(actor("ball")->GetTranslate(), NiPoint3(0, 0, 100));
    // The infinite force is still set. With no mass it is ignored, so the ball starts to fall,
    // which also shows that the bad numbers did no lasting harm.
    body->SetMass(0.0f);  // a massless body feels no force, only gravity
    steps(1);
    EXPECT_LT(actor("ball")->GetTranslate().z, 100.0f);
    actor("ball")->RemoveDynBody();
    EXPECT_EQ(actor("ball")->GetDynBody(false), nullptr);
    actor("ball")->RemoveDynBody();
    // These last calls have no result to check: removing a body twice, a time that is not a number
    // and a missing space must simply return.
    KxStepDynamics(game_->Space(), kNaN);
    KxStepDynamics(nullptr, 1.0f);
}

TEST_F(Game, AppliedForcePersistsAndTheWorldGivesGravity) {
    load(kDrop);
    KxDynWorld* world = actor("ball")->GetDynWorld(true);
    ASSERT_TRUE(world);
    EXPECT_EQ(actor("env1")->GetDynWorld(false), world);
    EXPECT_EQ(world->gravity, NiPoint3(0, 0, -400));
    KxDynBody* body = actor("ball")->GetDynBody(true);
    body->SetMass(95.0f);
    // Twice the weight upward against gravity leaves a net 400 upward. The force is set once and
    // must act in each of the three updates.
    body->appliedForce = world->gravity * (-2.0f * body->mass);  // twice its weight, upward
    steps(3);
    EXPECT_NEAR(body->velocity.z, 400.0f * 3 / 30.0f, 1e-3f);
    // Half of 400 times 0.1 s squared is 2, so the height is 102. Stepping that moves by the end
    // velocity of each update would give 2.67, so this also fixes how positions are advanced.
    EXPECT_NEAR(actor("ball")->GetTranslate().z, 100.0f + 0.5f * 400.0f * 0.01f, 1e-3f);
}

// A heavy thing (a model's body line) stands until the run goes on, falls while it runs, and
// is no body again once the run is off; one that hangs on another actor goes with it.
TEST_F(Game, AHeavyThingIsABodyWhileTheRunIsOnAndItHangsOnNothing) {
    load("space T\nactor TESTENV env1 -\nend\nactor W7075 heavy -\n  at 0 0 100\nend\n"
         "actor TESTBLOCK block -\n  at 200 0 0\nend\nactor W7075 held -\n  at 0 0 40\n  carrier block\nend\n");
    KxActor* heavy = actor("heavy");
    KxActor* held = actor("held");
    steps(5);
    EXPECT_FALSE(heavy->GetDynBody(false)) << "not before Go";
    EXPECT_EQ(heavy->GetTranslate(), NiPoint3(0, 0, 100));
    // Setting the flag is enough; the body appears in the next update.
    game_->Space()->running = true;
    steps(1);
    ASSERT_TRUE(heavy->GetDynBody(false));
    EXPECT_EQ(heavy->GetDynBody(false)->mass, 10.0f);
    EXPECT_LT(heavy->GetTranslate().z, 100.0f) << "falling";
    EXPECT_FALSE(held->GetDynBody(false)) << "it hangs on the block";
    steps(30);
    EXPECT_NEAR(heavy->GetTranslate().z, 0.0f, 1e-3f) << "on the floor";
    // Nothing but the carrying kept the held one from being a body, so it must become one while
    // the run is still on.
    actor("block")->DetachActor(held);
    steps(1);
    EXPECT_TRUE(held->GetDynBody(false)) << "let go, it is a body";
    game_->Space()->running = false;
    // Puts it back in the air after the run is off. If a body were left over, the three steps
    // would make it fall from there.
    heavy->SetTranslate({0, 0, 100});
    heavy->Update();
    steps(3);
    EXPECT_FALSE(heavy->GetDynBody(false));
    EXPECT_FALSE(held->GetDynBody(false));
    EXPECT_EQ(heavy->GetTranslate(), NiPoint3(0, 0, 100)) << "it stands again where it is put";
}

// A hop off a step: a crew-sized sphere launched forward and up lands where a thrown ball would.
TEST_F(Game, ALaunchedBodyLandsWhereTheBallisticFormulaPutsIt) {
    load("space T\nactor TESTSTEP env1 -\nend\nactor TESTBALL crew -\n  at 0 -95 50\nend\n");
    record("crew");
    KxDynBody* body = actor("crew")->GetDynBody(true);
    body->SetMass(95.0f);
    body->SetVelocity({0, -66, 154});
    steps(40);
    const auto hits = seen("crew", 52);
    ASSERT_FALSE(hits.empty());
    // Centre from 60 down to 10: 154 t - 200 t² = -50.
    const float t = (154.0f + std::sqrt(154.0f * 154.0f + 4 * 200 * 50)) / 400.0f;
    // The time is (154 + 252.4) / 400 = 1.016 s, or 30.5 updates, so the landing comes in the
    // 31st. The point is then near y = -95 - 66 * 1.016 = -162.
    EXPECT_EQ(hits.front().update, static_cast<int>(std::ceil(t * 30)));
    expectNear(hits.front().point, {0, -95 - 66 * t, 0}, 1.0f, "landing");
    expectNear(hits.front().normal, {0, 0, 1}, 1e-5f, "the lower floor");
}

const char* kOnBlock =
    "space T\n"
    "actor TESTENV env1 -\nend\n"
    "actor TESTBLOCK block -\nend\n"
    "actor TESTBALL ball -\n  at 0 0 100\nend\n";

TEST_F(Game, TwoActorsTouchingGetOne53EachPerUpdate) {
    load(kOnBlock);
    record("ball");
    record("block");
    // Only the ball gets a body. The block has none and stands still, yet it must be told of the
    // touch as well.
    actor("ball")->GetDynBody(true);
    steps(40);
    const auto onBall = seen("ball", 53), onBlock = seen("block", 53);
    ASSERT_FALSE(onBall.empty());
    const int landed = onBall.front().update;
    EXPECT_EQ(onBall.size(), std::size_t(40 - landed + 1));
    EXPECT_EQ(onBlock.size(), onBall.size());
    for (int u = landed; u <= 40; ++u) {
        // Exactly one event for each side in each update, from the landing until the end, however
        // long the two stay in touch.
        ASSERT_EQ(seen("ball", 53, u).size(), 1u) << u;
        ASSERT_EQ(seen("block", 53, u).size(), 1u) << u;
    }
    const Seen& b = onBall.front();
    EXPECT_EQ(b.other, "block");
    EXPECT_EQ(b.node, "body");
    expectNear(b.normal, {0, 0, 1}, 1e-5f, "toward the ball");
    EXPECT_NEAR(b.point.z, 40.0f, 1e-3f);
    const Seen& k = onBlock.front();
    EXPECT_EQ(k.other, "ball");
    EXPECT_EQ(k.node, "top");
    expectNear(k.normal, {0, 0, -1}, 1e-5f, "toward the block");
    // Both sides are told the same point, while their normals are opposite, each pointing toward
    // its receiver.
    expectNear(k.point, b.point, 1e-5f, "one point");
    // Touching the level is a 52 and touching another actor a 53. The ball rests on the block and
    // never reaches the floor, so no 52 may come.
    EXPECT_TRUE(seen("ball", 52).empty());
}

TEST_F(Game, IgnoringEachOtherSuppressesContactsAndTheBodyPassesThrough) {
    load(kOnBlock);
    record("ball");
    record("block");
    actor("ball")->GetDynBody(true);
    steps(20);
    ASSERT_FALSE(seen("ball", 53).empty());
    // Said by the block alone, but the next line reads it from the ball: ignoring holds for both
    // sides.
    actor("block")->IgnoreCollWith(actor("ball"), true);
    EXPECT_TRUE(actor("ball")->IsIgnoringCollWith(actor("block")));
    log_.clear();
    // From 40 up, the floor is another 0.447 s away, about 14 updates, so 20 are enough to land.
    steps(20);
    EXPECT_TRUE(seen("ball", 53).empty());
    EXPECT_TRUE(seen("block", 53).empty());
    ASSERT_FALSE(seen("ball", 52).empty());  // it fell through onto the floor
    EXPECT_NEAR(actor("ball")->GetTranslate().z, 0.0f, 1e-3f);
    // The sweep itself still sees the block.
    float fraction;
    NiPoint3 normal, point;
    KxActor* hit;
    // The ball is left out here by the last argument alone. That the two actors ignore each other
    // affects contacts, not what a sweep reports.
    EXPECT_TRUE(game_->Space()->CollideSegment({0, 0, 100}, {0, 0, 30}, 1, fraction, normal, point, hit, actor("ball")));
    EXPECT_EQ(hit, actor("block"));
}

const char* kWalkers =
    "space T\n"
    "actor TESTENV env1 -\nend\n"
    "actor TESTPROBE p1\n  at 0 0 0\nend\n"
    "actor TESTPROBE p2\n  at 0 -60 0\n  rotate 0 0 1 3.14159265\nend\n";

TEST_F(Game, ActorsWalkingIntoEachOtherTouch) {
    load(kWalkers);
    record("p1");
    record("p2");
    // Both walk at 1 unit an update, one turned by half a turn, so the gap closes by 2 and the
    // touch near update 20 comes after 40 of the 60 units.
    NiPointer<KxSkill> w1 = actor("p1")->AddSkill("walk", 0), w2 = actor("p2")->AddSkill("walk", 0);
    steps(30);  // 60 apart, closing at 60 per s: touching from about the 20th update
    const auto on1 = seen("p1", 53), on2 = seen("p2", 53);
    ASSERT_FALSE(on1.empty());
    EXPECT_NEAR(on1.front().update, 20, 1);
    for (int u = on1.front().update; u <= 30; ++u) {
        ASSERT_EQ(seen("p1", 53, u).size(), 1u) << u;
        ASSERT_EQ(seen("p2", 53, u).size(), 1u) << u;
        // The floor is still felt during the touch and is reported once per update, beside the
        // event for the other actor.
        EXPECT_EQ(seen("p1", 52, u).size(), 1u) << "the floor, once";
    }
    EXPECT_EQ(on1.front().other, "p2");
    EXPECT_EQ(on2.front().other, "p1");
    EXPECT_GT(on1.front().normal.y, 0.99f);  // p1 stands on the +Y side
    EXPECT_LT(on2.front().normal.y, -0.99f);
}

TEST_F(Game, AWalkerTouchingFloorAndWallHearsOfTheWallAhead) {
    load("space T\nactor TESTENV env1 -\nend\nactor TESTPROBE p\n  at 0 -180 0\nend\n");
    record("p");
    NiPointer<KxSkill> walk = actor("p")->AddSkill("walk", 0);
    steps(10);  // the wall's face is 5 ahead: 1 per update
    const auto hits = seen("p", 52);
    ASSERT_EQ(hits.size(), 10u);
    for (const Seen& s : hits) {
        EXPECT_EQ(s.other, "env1");
        // One event per update even when floor and wall are both touched. Up to update 4 it is the
        // floor's; from update 5, when the 5 units are used up, the wall ahead takes its place.
        const NiPoint3 want = s.update < 5 ? NiPoint3(0, 0, 1) : NiPoint3(0, 1, 0);
        expectNear(s.normal, want, 1e-4f, "update " + std::to_string(s.update));
    }
    actor("p")->RemoveActivity(walk);
    log_.clear();
    steps(2);
    EXPECT_TRUE(seen("p", 52).empty());  // standing still: not a mover
}

const char* kTrigger =
    "space T\n"
    "actor TESTENV env1 -\nend\n"
    "actor TESTBALL post -\nend\n"
    "actor TESTBALL visitor -\n  at 35 0 0\nend\n";

TEST_F(Game, ASphereHitRepeatsEveryUpdateWhileAnotherActorIsInside) {
    load(kTrigger);
    record("post");
    record("visitor");
    KxActor* post = actor("post");
    NiAVObject* body = post->GetObjectByName("body");
    // The visitor's ball is centred at x = 35 with a radius of 10, so it reaches in to 25, inside
    // the sphere of 30. Its centre stays outside: reaching in with a volume is enough.
    KxCollSphere* sphere = post->AddCollSphere(body, 30.0f);
    ASSERT_TRUE(sphere);
    EXPECT_EQ(sphere->GetNode(), body);
    EXPECT_EQ(sphere->GetOwner(), post);
    steps(3);
    const auto hits = seen("post", 39);
    ASSERT_EQ(hits.size(), 3u);
    for (int u = 1; u <= 3; ++u) EXPECT_EQ(seen("post", 39, u).size(), 1u);
    EXPECT_EQ(hits.front().other, "visitor");
    EXPECT_EQ(hits.front().sphere, sphere);
    EXPECT_EQ(hits.front().node, "body");
    // Only the owner of the sphere is told; the one who enters hears nothing.
    EXPECT_TRUE(seen("visitor", 39).empty());

    actor("visitor")->IgnoreCollWith(post, true);
    log_.clear();
    steps(3);
    EXPECT_TRUE(seen("post", 39).empty());
    // Taken back by the other actor than the one who set it, which shows again that the pair
    // shares one setting.
    post->IgnoreCollWith(actor("visitor"), false);
    steps(1);
    EXPECT_EQ(seen("post", 39).size(), 1u);

    body->SetSubTreeBVsEnabled(false);
    log_.clear();
    steps(2);
    EXPECT_TRUE(seen("post", 39).empty());
    // Switches the volumes on again before hiding the node, so that each of the two is shown to
    // silence the sphere by itself.
    body->SetSubTreeBVsEnabled(true);
    body->SetAppCulled(true);
    steps(2);
    EXPECT_TRUE(seen("post", 39).empty());
    body->SetAppCulled(false);
    actor("visitor")->GetObjectByName("body")->SetSubTreeBVsEnabled(false);  // nothing of it to enter
    steps(2);
    EXPECT_TRUE(seen("post", 39).empty());
}

TEST_F(Game, SpheresCentreOnTheActorAndRefuseForeignNodesAndBadRadii) {
    load(kTrigger);
    record("post");
    KxActor* post = actor("post");
    // A sphere may centre only on a node of its own actor; another actor's node gives null, like a
    // radius that is zero, negative or not a number.
    EXPECT_EQ(post->AddCollSphere(actor("visitor")->GetObjectByName("body"), 30.0f), nullptr);
    EXPECT_EQ(post->AddCollSphere(nullptr, kNaN), nullptr);
    EXPECT_EQ(post->AddCollSphere(nullptr, 0.0f), nullptr);
    EXPECT_EQ(post->AddCollSphere(nullptr, -5.0f), nullptr);
    KxCollSphere* small = post->AddCollSphere(nullptr, 20.0f);  // (35, 0, 10) is 36.4 away: reaches 30
    KxCollSphere* wide = post->AddCollSphere(post, 30.0f);
    ASSERT_TRUE(small && wide);
    steps(1);
    const auto hits = seen("post", 39);
    // The nearest part of the visitor is 36.4 - 10 = 26.4 from the actor's origin, so the sphere
    // of 20 stays silent and the one of 30 answers alone.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits.front().sphere, wide);
    EXPECT_EQ(hits.front().node, "post");
}

// ---------------------------------------------------------------- pieces that take a runner over

// What a runner's touch of a piece raises in place of the contact: the piece's event with the
// point and node its rule gives, or nothing (a plain contact).
struct TakeoverCase {
    const char* name;
    const char* model;
    NiPoint3 runnerAt;
    float heading;  // the runner's turn about Z: 0 faces -Y, pi faces +Y
    enum Setup { Plain, Hanging, NodeGone, NoCrew } setup;
    // Paired with a null node below, a code of 66 means that a slide lets the runner pass: no
    // plain contact, but nothing to ride either.
    int code;  // 0: a plain contact
    // What it holds depends on the code: for 40 the way from the runner to the grip, for 66 the
    // direction of the slide, for 86 the carry time in x.
    NiPoint3 point;
    const char* node;
};
// Makes a failing test print the row's name instead of the raw bytes of the struct.
void PrintTo(const TakeoverCase& c, std::ostream* os) { *os << c.name; }

const char* kLeverModel = "class unit\nnode plate - at 0 0 25 box 10 2 10\nnode grip - at 0 -14 0\nlever grip\n";
const char* kSlideModel =
    "class unit\nnode gate - at 0 -10 20 box 30 10 20\nnode chute - rotate 1 0 0 -0.6981317\nslide chute\n";
const char* kCarryModel =
    "class unit\nnode booth - at 0 0 25 box 20 20 25\nnode drop - at 0 -60 0 rotate 0 0 1 3.1415927\ncarry drop 1.5\n";
// Cosine and sine of 40 degrees, both negative, which matches the chute's turn of -0.698 radians
// about X in the model above.
const NiPoint3 kDown(0.0f, -0.76604444f, -0.64278761f);  // the chute's way: 40 degrees down along -Y
constexpr float kPi = 3.14159265f;

// The lever's point is the grip's place less the runner's: -14 - (-30) = 16 from one side and -14
// - 30 = -44 from the other. For the slide, a heading of 50 degrees off its way is taken and one
// of 61 is not, so the two rows enclose the limit.
const TakeoverCase kTakeovers[] = {
    {"ALeverTakesARunnerToItsGrip", kLeverModel, {0, -30, 0}, kPi, TakeoverCase::Plain, 40, {0, 16, 0}, "grip"},
    {"ALeverTakesARunnerFromAnySide", kLeverModel, {0, 30, 0}, 0.0f, TakeoverCase::Plain, 40, {0, -44, 0}, "grip"},
    {"ASlideMetAlongItSetsTheRunnerAtItsTopWithItsWayDown", kSlideModel, {0, 10, 100}, 0.0f, TakeoverCase::Plain, 66,
     kDown, "chute"},
    {"ASlideMet50DegreesOffItsWayStillTakesTheRunner", kSlideModel, {0, 10, 0}, 0.8726646f, TakeoverCase::Plain, 66,
     kDown, "chute"},
    {"ASlideMet61DegreesOffItsWayLetsTheRunnerPass", kSlideModel, {0, 10, 0}, 1.0646508f, TakeoverCase::Plain, 66,
     NiPoint3::ZERO, nullptr},
    {"ASlideMetAcrossLetsTheRunnerPass", kSlideModel, {30, -10, 0}, kPi / 2, TakeoverCase::Plain, 66, NiPoint3::ZERO,
     nullptr},
    {"ASlideMetUpItLetsTheRunnerPass", kSlideModel, {0, -30, 0}, kPi, TakeoverCase::Plain, 66, NiPoint3::ZERO,
     nullptr},
    {"ACarrierHoldsTheRunnerForItsTimeAndDropsItAtItsNode", kCarryModel, {0, 30, 0}, 0.0f, TakeoverCase::Plain, 86,
     {1.5f, 0, 0}, "drop"},
    {"ACarryOfNoTimeIsStillACarry", "class unit\nnode drop -\ncarry drop 0\n", {0, 30, 0}, 0.0f,
     TakeoverCase::Plain, 86, NiPoint3::ZERO, "drop"},
    {"AnActorOfNoPieceIsAPlainContact", "class unit\nnode top - at 0 0 20 box 20 20 20\n", {0, 30, 0}, 0.0f,
     TakeoverCase::Plain, 0, NiPoint3::ZERO, nullptr},
    {"ARunnerHangingOnThePieceIsNotTakenAgain", kSlideModel, {0, 10, 0}, 0.0f, TakeoverCase::Hanging, 0,
     NiPoint3::ZERO, nullptr},
    {"AUnitRollingIntoAPieceIsAPlainContact", kLeverModel, {0, -30, 0}, kPi, TakeoverCase::NoCrew, 0, NiPoint3::ZERO,
     nullptr},
    {"APieceWhoseNodeIsGoneIsAPlainContact", kLeverModel, {0, -30, 0}, kPi, TakeoverCase::NodeGone, 0, NiPoint3::ZERO,
     nullptr},
};

class Takeovers : public ::testing::TestWithParam<TakeoverCase> {};

TEST_P(Takeovers, RaiseThePiecesEventOrNothing) {
    const TakeoverCase& c = GetParam();
    kxdata::Document doc;
    std::string error;
    ASSERT_TRUE(doc.Parse(c.model, "models/PIECE", error)) << error;
    KxModel model;
    ASSERT_TRUE(KxModel::FromDocument(doc, "PIECE", model, error)) << error;
    NiPointer<KxSpace> space = new KxSpace();
    NiPointer<KxActor> piece = new KxUnit("PIECE", "piece");
    piece->ApplyModel(model);
    piece->SetTranslate({0, 0, 0});
    // The type name decides whether this is a crew member: R4411 is taken over, while W7057 is a
    // unit that gets plain contacts.
    NiPointer<KxActor> runner = new KxUnit(c.setup == TakeoverCase::NoCrew ? "W7057" : "R4411", "runner");
    runner->SetTranslate(c.runnerAt);
    runner->SetRotate(NiMatrix3(5, c.heading));
    space->AttachChild(piece);
    space->AttachChild(runner);
    // Needed before the question is asked: grip, chute and runner were placed by local transforms,
    // and the rule compares them in the world.
    space->Update();
    if (c.setup == TakeoverCase::Hanging)
        piece->AttachActor(runner, static_cast<NiNode*>(piece->GetObjectByName(model.takeover.node.c_str())), true);
    // The model still names the node, but a search in the piece no longer finds it. The answer
    // must then be a plain contact.
    if (c.setup == TakeoverCase::NodeGone) piece->GetObjectByName(model.takeover.node.c_str())->SetName("WasGrip");
    KxTakeoverHit hit;
    // The answer is true also for a slide that lets the runner pass, because the plain contact is
    // replaced there too. Only the node tells the two apart.
    EXPECT_EQ(KxTakeoverOf(runner, piece, hit), c.code != 0);
    EXPECT_EQ(hit.code, c.code);
    expectNear(hit.point, c.point, 1e-4f, "the point");
    EXPECT_STREQ(hit.node ? hit.node->GetName() : nullptr, c.node);
    space->DetachChild(runner);
    space->DetachChild(piece);
}
INSTANTIATE_TEST_SUITE_P(Table, Takeovers, ::testing::ValuesIn(kTakeovers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Takeovers, NoRunnerOrNoPieceOrItselfIsNothing) {
    NiPointer<KxActor> a = new KxUnit("R4411", "a");
    KxTakeoverHit hit;
    EXPECT_FALSE(KxTakeoverOf(a, nullptr, hit));
    EXPECT_FALSE(KxTakeoverOf(nullptr, a, hit));
    EXPECT_FALSE(KxTakeoverOf(a, a, hit));
    EXPECT_EQ(hit.code, 0);
}

TEST(Takeovers, ModelsReadTheirPieceLine) {
    for (const auto& [text, kind, node, seconds] :
         {std::tuple{kLeverModel, KxModelTakeover::LEVER, "grip", 0.0f},
          std::tuple{kSlideModel, KxModelTakeover::SLIDE, "chute", 0.0f},
          std::tuple{kCarryModel, KxModelTakeover::CARRIER, "drop", 1.5f},
          std::tuple{"class unit\n", KxModelTakeover::NONE, "", 0.0f}}) {
        kxdata::Document doc;
        std::string error;
        ASSERT_TRUE(doc.Parse(text, "models/PIECE", error)) << error;
        KxModel m;
        ASSERT_TRUE(KxModel::FromDocument(doc, "PIECE", m, error)) << error;
        EXPECT_EQ(m.takeover.kind, kind) << text;
        EXPECT_EQ(m.takeover.node, node) << text;
        // A model whose line names no time must read as 0, as must one without any such line.
        EXPECT_EQ(m.takeover.seconds, seconds) << text;
    }
}

// In a game: a crew member running into a carrier hears of the carry (once an update, while it
// touches) and neither hears of a contact with it nor gives it one; ignoring the carrier, it
// hears nothing. Another mover (a probe walking into a second carrier) and a body falling onto
// it touch it as anything.
const char* kCarriersAhead =
    "space T\n"
    "actor TESTENV env1 -\nend\n"
    "actor TESTCARRIER carrier -\nend\n"
    "actor R4411 runner stage_probe\n  at 0 40 0\nend\n"
    "actor TESTCARRIER second -\n  at 200 0 0\nend\n"
    "actor TESTPROBE probe\n  at 200 40 0\nend\n"
    "actor TESTBALL ball -\n  at 200 0 100\nend\n";

TEST_F(Game, ACrewMemberRunningIntoACarrierHearsOfTheCarryInPlaceOfTheContact) {
    load(kCarriersAhead);
    for (const char* who : {"runner", "carrier", "second", "probe", "ball"}) record(who);
    actor("ball")->GetDynBody(true);
    NiPointer<KxSkill> run = actor("runner")->AddSkill("running", 18);
    NiPointer<KxSkill> walk = actor("probe")->AddSkill("walk", 0);
    steps(15);  // the booth's face is 10 ahead of the runner's prick (2 an update) and the probe (1)
    const auto carries = seen("runner", 86);
    ASSERT_FALSE(carries.empty());
    EXPECT_NEAR(carries.front().update, 5, 1);
    // The carry repeats once in each update for as long as the touch lasts, just as a contact
    // would.
    for (int u = carries.front().update; u <= 15; ++u) ASSERT_EQ(seen("runner", 86, u).size(), 1u) << u;
    EXPECT_EQ(carries.front().other, "carrier");
    EXPECT_EQ(carries.front().node, "drop");
    expectNear(carries.front().point, {1.5f, 0, 0}, 0.0f, "the carry time");
    EXPECT_TRUE(seen("runner", 53).empty());
    // The carrier gets no contact either, so the takeover replaces the event on both sides.
    EXPECT_TRUE(seen("carrier", 53).empty());
    EXPECT_FALSE(seen("runner", 52).empty()) << "the floor is still felt";
    // The probe is no crew member, the ball no runner: both touch the second carrier.
    steps(20);
    EXPECT_FALSE(seen("probe", 53).empty());
    EXPECT_TRUE(seen("probe", 86).empty());
    EXPECT_FALSE(seen("ball", 53).empty());
    EXPECT_TRUE(seen("ball", 86).empty());
    // The second carrier does hear contacts, from the probe and the ball. The silence of the first
    // was therefore due to who touched it and not to the model.
    EXPECT_FALSE(seen("second", 53).empty());
    // A runner that ignores the carrier hears nothing of it.
    actor("runner")->IgnoreCollWith(actor("carrier"), true);
    log_.clear();
    steps(3);
    EXPECT_TRUE(seen("runner", 86).empty());
    EXPECT_TRUE(seen("runner", 53).empty());
    // Standing still it runs no more.
    actor("runner")->IgnoreCollWith(actor("carrier"), false);
    // Ignoring was taken back on the line before, so the silence that follows comes from standing
    // still alone.
    actor("runner")->RemoveActivity(run);
    log_.clear();
    steps(3);
    EXPECT_TRUE(seen("runner", 86).empty());
}

}  // namespace
