// What an update costs per actor: one KxUpdateSpace of a level of idle actors (the `idle`
// test plug-in, whose poll looks up its record and does nothing more), at 100, 1,000 and
// 10,000 actors. After the cases it prints what each tenfold step of actors costs, and checks
// that 1,000 to 10,000 actors cost at most 10.5 times the time of an update (the fastest of
// five runs of each size, the sizes taking turns).
//
//   stage_bench [benchmark flags]          the cases and the scaling check
//   stage_bench --count U --actors N       builds N idle actors, runs U updates and exits
//                                          (for callgrind: bench/callgrind_idle_poll.sh)
//
// The timer (56) is put out of reach, so that every update costs the same: the polls and
// the activity pass, which are what grow with the actors.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SizeBench.h"
#include "host/Game.h"
#include "host/HugePages.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUpdate.h"
#include "statecore/Statecore.h"

namespace bench {
namespace {

constexpr float kFrameTime = 1.0f / 30.0f;
// Ten times the actors, from this many, may cost this many times an update, no more.
constexpr long kScalingFrom = 1000;
constexpr double kScalingLimit = 10.5;

// A game over the idle plug-in alone, with a generated level of n TESTIDLE actors.
class IdleStage {
public:
    explicit IdleStage(int actors) : actors_(actors), game_(host::GameOptions{"", KX_DATA_DIR, kFrameTime, 0}) {
        const auto dir = std::filesystem::temp_directory_path();
        const std::string path = (dir / ("kx-stage-bench-" + std::to_string(::getpid()) + ".lvl")).string();
        {
            std::ofstream level(path);
            level << "space Bench\n";
            for (int i = 0; i < actors; ++i) level << "actor TESTIDLE idle" << i << "\nend\n";
        }
        KxSetTimerPeriod(1e9f);
        if (!game_.Plugins().LoadFile(KX_IDLE_PLUGIN, error_) || !game_.LoadLevel(path, error_)) {
            std::remove(path.c_str());
            return;
        }
        std::remove(path.c_str());
        int it = 0;
        int idle = 0;
        while (KxActor* a = game_.Space()->GetNextActor(nullptr, it))
            if (a->GetNumBehaviors() == 1 && a->GetBehavior(0)->IsStarted()) ++idle;
        if (idle != actors) error_ = std::to_string(idle) + " of " + std::to_string(actors) + " actors are idle";
    }

    bool ok() const { return error_.empty() && game_.Space(); }
    const std::string& error() const { return error_; }
    int actors() const { return actors_; }
    KxSpace* space() const { return game_.Space(); }

private:
    int actors_;
    host::Game game_;
    std::string error_;
};

}  // namespace

// The update loop, kept out of line and unmangled so that callgrind can name it in
// --toggle-collect.
extern "C" __attribute__((noinline)) bool bench_idle_updates(KxSpace* space, long count) {
    for (long k = 0; k < count; ++k)
        if (!KxUpdateSpace(space, kFrameTime)) return false;
    return true;
}

namespace {

// One game lives at a time (the platform's queue and director are global); it is kept while
// the benchmark asks for the same size again.
std::unique_ptr<IdleStage> g_stage;

IdleStage* stageOf(int actors) {
    if (!g_stage || g_stage->actors() != actors) {
        g_stage.reset();
        g_stage = std::make_unique<IdleStage>(actors);
    }
    return g_stage.get();
}

void BM_IdleUpdate(benchmark::State& state) {
    const int actors = static_cast<int>(state.range(0));
    IdleStage* stage = stageOf(actors);
    if (!stage->ok()) {
        state.SkipWithError(stage->error().c_str());
        return;
    }
    for (auto _ : state)
        if (!bench_idle_updates(stage->space(), 1)) {
            state.SkipWithError("the event queue looped");
            break;
        }
    state.SetItemsProcessed(state.iterations() * actors);
    state.counters["per_actor"] =
        benchmark::Counter(actors, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IdleUpdate)->Arg(100)->Arg(1000)->Arg(10000)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// True when the tenfold step from kScalingFrom actors costs at most kScalingLimit times the
// time (the other steps are shown).
bool checkScaling(const std::map<long, double>& seconds) {
    bool ok = seconds.count(kScalingFrom) && seconds.count(kScalingFrom * 10);
    for (const auto& [actors, t] : seconds) {
        auto next = seconds.find(actors * 10);
        if (next == seconds.end() || t <= 0.0) continue;
        const double ratio = next->second / t;
        const bool judged = actors == kScalingFrom, within = ratio <= kScalingLimit;
        std::printf("%ld -> %ld actors: %.2fx the time per update (%.1f -> %.1f ns per actor)%s%s %.1fx\n", actors,
                    next->first, ratio, t * 1e9 / actors, next->second * 1e9 / next->first,
                    judged ? ", " : ", not judged: ", within ? "within" : "over", kScalingLimit);
        if (judged) ok = ok && within;
    }
    return ok;
}

// ---------------------------------------------------------------- fixed-count mode
int usage() {
    std::fprintf(stderr,
                 "usage: stage_bench --count UPDATES --actors N\n"
                 "       stage_bench [benchmark flags]\n");
    return 2;
}

int runFixed(int argc, char** argv) {
    long count = -1, actors = -1;
    if (!ReadFixedCount(argc, argv, "--actors", 1000000, count, actors)) return usage();
    IdleStage stage(static_cast<int>(actors));
    if (!stage.ok()) {
        std::fprintf(stderr, "stage_bench: %s\n", stage.error().c_str());
        return 1;
    }
    if (!bench_idle_updates(stage.space(), count)) {
        std::fprintf(stderr, "stage_bench: the event queue looped\n");
        return 1;
    }
    std::printf("%ld idle actors, %ld updates\n", actors, count);
    return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    host::UseHugePages(argv);
    if (bench::AsksFixedCount(argc, argv, "--actors")) return bench::runFixed(argc, argv);
    bench::FastestReporter reporter("BM_IdleUpdate", bench::FastestReporter::Clock::Wall);
    if (!bench::RunTakingTurns(argc, argv, reporter)) return 1;
    bench::g_stage.reset();
    return bench::checkScaling(reporter.seconds) ? 0 : 1;
}
