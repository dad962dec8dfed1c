// Sweeps and picks against levels of 100, 1,000 and 10,000 volumes: the broad phase should keep
// the cost per query nearly flat as a level grows (at most 3x for 10x the volumes). The levels
// keep one density (a volume per 100 x 100 of floor), as bigger levels are wider, not denser;
// a floor under everything and ten actors of three volumes each sit in every level.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "ni/NiNode.h"
#include "ni/NiPick.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"

namespace {

struct Level {
    NiPointer<KxSpace> space;
    float side = 0.0f;
    std::vector<NiPoint3> probes;  // where the queries start
};

NiNode* volumeNode(NiNode* parent, const NiPoint3& at, const NiCollisionVolume& v, float turn) {
    NiNode* n = new NiNode("block");
    n->SetTranslate(at);
    n->SetRotate(NiMatrix3(5, turn));
    n->SetCollisionVolume(v);
    parent->AttachChild(n);
    return n;
}

// Freed before main returns: the actors must go while the event queue still exists.
std::map<int, std::unique_ptr<Level>> g_levels;

Level& levelOf(int volumes) {
    auto& slot = g_levels[volumes];
    if (slot) return *slot;
    slot = std::make_unique<Level>();
    Level& l = *slot;
    l.space = new KxSpace();
    l.side = 100.0f * std::sqrt(float(volumes));
    std::mt19937 rng(volumes);
    std::uniform_real_distribution<float> across(-l.side / 2, l.side / 2), size(5, 30), height(0, 60), turn(-3.1f, 3.1f);
    KxEnv* env = new KxEnv("ENV", "env");
    l.space->InsertActor(env);
    NiCollisionVolume floor;
    floor.type = NiCollisionVolume::BOX;
    floor.halfExtents = {l.side, l.side, 5};
    volumeNode(env, {0, 0, -5}, floor, 0.0f);
    for (int i = 0; i < volumes; ++i) {
        NiCollisionVolume v;
        if (i % 4 == 0) {
            v.type = NiCollisionVolume::SPHERE;
            v.radius = size(rng);
        } else {
            v.type = NiCollisionVolume::BOX;
            v.halfExtents = {size(rng), size(rng), size(rng) / 2};
        }
        volumeNode(env, {across(rng), across(rng), height(rng)}, v, turn(rng));
    }
    for (int i = 0; i < 10; ++i) {
        KxActor* a = new KxActor("UNIT", "unit");
        a->SetTranslate({across(rng), across(rng), 0});
        for (int k = 0; k < 3; ++k) {
            NiCollisionVolume v;
            v.type = NiCollisionVolume::BOX;
            v.halfExtents = {10, 10, 10};
            volumeNode(a, {0, 0, 10.0f + 20 * k}, v, 0.0f);
        }
        l.space->InsertActor(a);
    }
    l.space->Update();
    KxCollisionChanged(l.space);
    for (int i = 0; i < 1024; ++i) l.probes.push_back({across(rng), across(rng), 0});
    return l;
}

// The crew's ground test: a sphere of 5 from 20 above the feet to 20 below.
void CollideSegmentDown(benchmark::State& state) {
    Level& l = levelOf(static_cast<int>(state.range(0)));
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const NiPoint3 feet = l.probes[i++ & 1023];
        float fraction;
        NiPoint3 normal, point;
        KxActor* actor;
        hits += l.space->CollideSegment(feet + NiPoint3(0, 0, 20), feet - NiPoint3(0, 0, 20), 5.0f, fraction, normal,
                                        point, actor, nullptr);
    }
    state.counters["hit%"] = 100.0 * double(hits) / double(state.iterations());
}

// The crew's way-ahead test: a sphere of 7 over 120 units, slanting down.
void CollideSegmentAhead(benchmark::State& state) {
    Level& l = levelOf(static_cast<int>(state.range(0)));
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const NiPoint3 start = l.probes[i++ & 1023] + NiPoint3(0, 0, 35);
        float fraction;
        NiPoint3 normal, point;
        KxActor* actor;
        hits += l.space->CollideSegment(start, start + NiPoint3(100, 0, -60), 7.0f, fraction, normal, point, actor,
                                        nullptr);
    }
    state.counters["hit%"] = 100.0 * double(hits) / double(state.iterations());
}

// A downward pick from high above, every hit along the ray collected and sorted.
void PickDown(benchmark::State& state) {
    Level& l = levelOf(static_cast<int>(state.range(0)));
    NiPick pick;
    pick.SetTarget(l.space);
    std::size_t i = 0, records = 0;
    for (auto _ : state) {
        pick.PickObjects(l.probes[i++ & 1023] + NiPoint3(0, 0, 500), {0, 0, -1});
        records += pick.GetResults().GetSize();
    }
    state.counters["hits"] = double(records) / double(state.iterations());
}

// A pick across the whole level: its cost grows with the level's width, as it must.
void PickAcross(benchmark::State& state) {
    Level& l = levelOf(static_cast<int>(state.range(0)));
    NiPick pick;
    pick.SetTarget(l.space);
    std::size_t i = 0, records = 0;
    for (auto _ : state) {
        const NiPoint3 p = l.probes[i++ & 1023];
        pick.PickObjects({-l.side, p.y, 20}, {1, 0, 0});
        records += pick.GetResults().GetSize();
    }
    state.counters["hits"] = double(records) / double(state.iterations());
}

// What the first sweep of every update pays: the level index rebuilt, then the sweep.
void FirstSweepOfAnUpdate(benchmark::State& state) {
    Level& l = levelOf(static_cast<int>(state.range(0)));
    float fraction;
    NiPoint3 normal, point;
    KxActor* actor;
    for (auto _ : state) {
        KxStepDynamics(l.space, 1.0f / 30.0f);  // no bodies, no movers: it only marks the index
        l.space->CollideSegment({0, 0, 20}, {0, 0, -20}, 5.0f, fraction, normal, point, actor, nullptr);
    }
    KxEventManager::Clear();
}

}  // namespace

BENCHMARK(CollideSegmentDown)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(CollideSegmentAhead)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(PickDown)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(PickAcross)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(FirstSweepOfAnUpdate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_levels.clear();
    KxEventManager::Clear();
    return 0;
}
