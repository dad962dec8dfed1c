// What a busy level costs per update: N copies of the road (its ground, the spinner bike, the
// belt, the eject seat, the stop tile, the crew member who presses the bike and the one who
// rides the seat) side by side, each far enough from the others that nothing of one reaches
// another. The game boots into the level through the game flow, with every real plug-in, as
// a player's game does; Go is a click on the panel's GoStop button; then 300 updates are
// timed: the presser running and pressing, the bike driving the belt, the seat launching its
// rider, the rider falling onto the stop tile, contacts and trigger spheres firing.
//
//   road_bench [benchmark flags]         the cases (10, 100, 1,000 roads, three runs each, the
//                                        sizes taking turns),
//                                        then the checks on the fastest run of each: 100 to
//                                        1,000 roads cost at most 10.5 times the time of an
//                                        update, and 1,000 roads update within one 60 Hz frame
//   road_bench --count U --roads N       builds N roads, runs U updates from Go and exits
//                                        (for callgrind: bench/callgrind_roads.sh)
//
// Each case checks that every rider ended on its own stop tile, so that a faster update is
// never one that stopped playing the road.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "SizeBench.h"
#include "host/Game.h"
#include "host/HugePages.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxSpace.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr float kFrameTime = 1.0f / 30.0f;
constexpr int kUpdatesFromGo = 300;
constexpr int kActorsPerRoad = 7;
// Roads stand on a square grid this far apart: the ground reaches 1,000 from its centre.
constexpr int kRoadSpacing = 2500;
// Ten times the roads, from this many, may cost this many times an update, no more; and the
// largest level's update must fit in one frame at 60 Hz.
constexpr long kScalingFrom = 100;
constexpr double kScalingLimit = 10.5;
constexpr long kFrameGoalRoads = 1000;
constexpr double kFrameGoalSeconds = 1.0 / 60.0;
// The level loads one actor per update; past this many updates it has failed to.
constexpr int kLoadSlack = 600;
// Updates between the level standing and Go.
constexpr int kLookUpdates = 30;

// One road, its actors named with the suffix i, its bike at x y (the layout of the first
// mission).
void writeRoad(std::ofstream& out, int i, int x, int y) {
    const std::string n = std::to_string(i);
    out << "actor TESTSTEP ground" << n << " -\n  at " << x << ' ' << y + 600 << " 0\nend\n"
        << "actor W7175 bike" << n << "\n  at " << x << ' ' << y << " 0\nend\n"
        << "actor W7201 seat" << n << "\n  at " << x + 100 << ' ' << y << " 0\nend\n"
        << "actor CN6901 belt" << n << "\n  attr Actor1 s bike" << n << "-BeltNode\n  attr Actor2 s seat" << n
        << "-BeltNode\nend\n"
        << "actor R4411 presser" << n << "\n  at " << x - 15 << ' ' << y + 1 << " 40\nend\n"
        << "actor R4411 rider" << n << "\n  carrier seat" << n << " place_tilt_here\nend\n"
        << "actor W7208 goal" << n << "\n  at " << x + 100 << ' ' << y - 280 << " 0\nend\n";
}

// A data directory of its own: the installation's files linked in, and a level directory
// with the installation's levels beside the generated road level. Removed with the stage.
class DataDir {
public:
    explicit DataDir(int roads) {
        char pattern[] = "/tmp/kx-road-bench-XXXXXX";
        if (!::mkdtemp(pattern)) {
            error_ = "cannot make a scratch directory";
            return;
        }
        dir_ = pattern;
        std::error_code ec;
        const fs::path data = KX_DATA_DIR;
        fs::create_directory(dir_ / "levels", ec);
        for (fs::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename() != "levels") fs::create_directory_symlink(it->path(), dir_ / it->path().filename(), ec);
        for (fs::directory_iterator it(data / "levels", ec), end; !ec && it != end; it.increment(ec))
            fs::create_symlink(it->path(), dir_ / "levels" / it->path().filename(), ec);
        if (ec) {
            error_ = "cannot link the data directory: " + ec.message();
            return;
        }
        std::ofstream level(dir_ / "levels" / "bench_roads.lvl");
        level << "space MainSpace\n";
        const int columns = static_cast<int>(std::ceil(std::sqrt(double(roads))));
        for (int i = 0; i < roads; ++i) writeRoad(level, i, (i % columns) * kRoadSpacing, (i / columns) * kRoadSpacing);
        std::ofstream boot(dir_ / "boot_roads.lvl");
        boot << "space Boot\noption LoadRequest\noption AutoLoadPuzzle bench_roads\nactor TESTIDLE flow GV3107\nend\n";
        if (!level || !boot) error_ = "cannot write the levels";
    }
    ~DataDir() {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    const std::string& error() const { return error_; }
    std::string path() const { return dir_.string(); }
    std::string file(const char* name) const { return (dir_ / name).string(); }

private:
    fs::path dir_;
    std::string error_;
};

// A game played into the road level up to Go.
class RoadStage {
public:
    explicit RoadStage(int roads) : roads_(roads), data_(roads) {
        if (!data_.error().empty()) {
            error_ = data_.error();
            return;
        }
        game_ = std::make_unique<host::Game>(host::GameOptions{KX_PLUGIN_DIR, data_.path(), kFrameTime, 0});
        if (!game_->LoadPlugins(error_) || !game_->LoadSettings(error_) ||
            !game_->LoadLevel(data_.file("boot_roads.lvl"), error_))
            return;
        // The game flow loads the level one actor an update; Go once it stands.
        for (int k = 0; !loaded(); ++k) {
            if (k > roads * kActorsPerRoad + kLoadSlack) {
                error_ = "the road level did not load";
                return;
            }
            if (!game_->Step(error_)) return;
        }
        // A player looks at the level a moment before Go; the crew settle where they stand.
        const double at = (game_->UpdatesDone() + kLookUpdates) * double(kFrameTime);
        {
            std::ofstream script(data_.file("go.script"));
            script << "at " << at << " click GoStop\n";
        }
        if (!game_->LoadScript(data_.file("go.script"), error_)) return;
        for (int k = 0; k <= kLookUpdates; ++k)
            if (!game_->Step(error_)) return;
        if (!space_->running || !game_->ScriptFaults().empty()) error_ = "Go did not start the run";
    }
    ~RoadStage() { game_.reset(); }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    int roads() const { return roads_; }
    host::Game& game() { return *game_; }

    // Every rider on its own stop tile.
    bool Played(std::string& why) const {
        for (int i = 0; i < roads_; ++i) {
            const std::string n = std::to_string(i);
            KxActor* rider = space_->GetActorByInstanceName(("rider" + n).c_str());
            KxActor* goal = space_->GetActorByInstanceName(("goal" + n).c_str());
            if (!rider || !goal) {
                why = "road " + n + " lost its rider or stop tile";
                return false;
            }
            const NiPoint3 d = rider->GetWorldTranslate() - goal->GetWorldTranslate();
            if (std::fabs(d.x) > 30.0f || std::fabs(d.y) > 30.0f) {
                why = "the rider of road " + n + " is not on its stop tile";
                return false;
            }
        }
        return true;
    }

private:
    bool loaded() {
        for (KxSpace* s : game_->Spaces())
            if (s != game_->Space() && std::strcmp(s->GetName(), "MainSpace") == 0 &&
                s->GetNumActors() >= roads_ * kActorsPerRoad && !s->holdFlag && !s->GetAppCulled()) {
                space_ = s;
                return true;
            }
        return false;
    }

    int roads_;
    DataDir data_;
    std::unique_ptr<host::Game> game_;
    KxSpace* space_ = nullptr;
    std::string error_;
};

}  // namespace

// The updates from Go, kept out of line and unmangled so that callgrind can name it in
// --toggle-collect.
extern "C" __attribute__((noinline)) bool bench_road_updates(host::Game* game, long count, std::string* error) {
    for (long k = 0; k < count; ++k)
        if (!game->Step(*error)) return false;
    return true;
}

namespace {

// One run from Go per iteration: the game is built again for each, outside the timing.
void BM_RoadUpdate(benchmark::State& state) {
    const int roads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto stage = std::make_unique<RoadStage>(roads);
        if (!stage->ok()) {
            state.SkipWithError(stage->error().c_str());
            return;
        }
        std::string error;
        state.ResumeTiming();
        const bool stepped = bench_road_updates(&stage->game(), kUpdatesFromGo, &error);
        state.PauseTiming();
        if (!stepped || !stage->Played(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        stage.reset();
        state.ResumeTiming();
    }
    state.counters["per_update"] = benchmark::Counter(
        kUpdatesFromGo, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["per_actor"] = benchmark::Counter(double(kUpdatesFromGo) * roads * kActorsPerRoad,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoadUpdate)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

bool checkScaling(const std::map<long, double>& seconds) {
    bool ok = seconds.count(kScalingFrom) && seconds.count(kScalingFrom * 10);
    for (const auto& [roads, t] : seconds) {
        std::printf("%ld roads: %.3f ms per update, %.1f ns per actor\n", roads, t * 1e3,
                    t * 1e9 / double(roads * kActorsPerRoad));
        auto next = seconds.find(roads * 10);
        if (next == seconds.end() || t <= 0.0) continue;
        const double ratio = next->second / t;
        const bool judged = roads == kScalingFrom, within = ratio <= kScalingLimit;
        std::printf("%ld -> %ld roads: %.2fx the time per update%s%s %.1fx\n", roads, next->first, ratio,
                    judged ? ", " : ", not judged: ", within ? "within" : "over", kScalingLimit);
        if (judged) ok = ok && within;
    }
    if (auto goal = seconds.find(kFrameGoalRoads); goal != seconds.end()) {
        const bool within = goal->second < kFrameGoalSeconds;
        std::printf("%ld roads: %.2f ms per update, %s one 60 Hz frame (%.1f ms)\n", kFrameGoalRoads,
                    goal->second * 1e3, within ? "within" : "over", kFrameGoalSeconds * 1e3);
        ok = ok && within;
    }
    return ok;
}

// ---------------------------------------------------------------- fixed-count mode
int usage() {
    std::fprintf(stderr,
                 "usage: road_bench --count UPDATES --roads N\n"
                 "       road_bench [benchmark flags]\n");
    return 2;
}

int runFixed(int argc, char** argv) {
    long count = -1, roads = -1;
    if (!ReadFixedCount(argc, argv, "--roads", 100000, count, roads)) return usage();
    RoadStage stage(static_cast<int>(roads));
    if (!stage.ok()) {
        std::fprintf(stderr, "road_bench: %s\n", stage.error().c_str());
        return 1;
    }
    std::string error;
    // Each update timed alone as well: a level's cost is also its slowest frame.
    std::vector<double> each;
    each.reserve(static_cast<std::size_t>(count));
    // Under callgrind with --instr-atstart=no only the updates are instrumented: loading a
    // large level runs at near native speed.
    CALLGRIND_START_INSTRUMENTATION;
    const auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < count; ++k) {
        const auto before = std::chrono::steady_clock::now();
        if (!bench_road_updates(&stage.game(), 1, &error)) {
            std::fprintf(stderr, "road_bench: %s\n", error.c_str());
            return 1;
        }
        each.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    CALLGRIND_STOP_INSTRUMENTATION;
    if (count >= kUpdatesFromGo && !stage.Played(error)) {
        std::fprintf(stderr, "road_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("%ld roads, %ld updates from Go: %.3f ms per update", roads, count,
                count > 0 ? seconds * 1e3 / double(count) : 0.0);
    if (!each.empty()) {
        std::vector<double> sorted = each;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t slowest = std::max_element(each.begin(), each.end()) - each.begin();
        std::printf(", median %.3f ms, slowest %.3f ms (update %zu from Go)", sorted[sorted.size() / 2] * 1e3,
                    sorted.back() * 1e3, slowest + 1);
    }
    std::printf("\n");
    return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    host::UseHugePages(argv);
    if (bench::AsksFixedCount(argc, argv, "--roads")) return bench::runFixed(argc, argv);
    // Seconds per update: an iteration is the updates from Go.
    bench::FastestReporter reporter("BM_RoadUpdate", bench::FastestReporter::Clock::Wall, bench::kUpdatesFromGo);
    if (!bench::RunTakingTurns(argc, argv, reporter)) return 1;
    return bench::checkScaling(reporter.seconds) ? 0 : 1;
}
