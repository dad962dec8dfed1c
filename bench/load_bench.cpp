// What loading a level costs as it grows: a generated level of 1,000, 10,000 and 100,000
// actors is read and built into a space (the file read, each actor made from its model, half
// of them carried by the one before, then the space's update and the queue drained). After
// the cases it checks that ten times the actors cost at most eleven times the time, and that
// 100,000 actors load in under two seconds, by the fastest of five runs of each size, the sizes
// taking turns. Each size is loaded once untimed first, and every load starts with the caches
// holding other data.
//
//   load_bench [benchmark flags]
//   load_bench --actors N      loads a level of N actors once and exits (for callgrind: the
//                              load is bench_load_once, e.g. --toggle-collect=bench_load_once)
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "SizeBench.h"
#include "host/HugePages.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxModel.h"
#include "stagecore/KxSpace.h"

namespace bench {
namespace {

constexpr double kScalingLimit = 11.0;
constexpr long kLargest = 100000;
constexpr double kLargestLimitSeconds = 2.0;

// Writes the level of n actors: units with a position and an attribute, each followed by a
// probe it carries. No behaviours: the cost measured is the platform's.
std::string writeLevel(long n) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kx-load-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".lvl"))
                                 .string();
    std::ofstream level(path);
    level << "space Bench\n";
    for (long i = 0; i < n; ++i) {
        if (i % 2 == 0) {
            level << "actor TESTUNIT u" << i << " -\n  at " << i % 1000 << " " << i / 1000 << " 0\n"
                  << "  attr Label s unit" << i << "\nend\n";
        } else {
            level << "actor TESTPROBE p" << i << " -\n  carrier u" << i - 1 << "\nend\n";
        }
    }
    return path;
}

// Reads and builds the level; false with a message.
bool load(const std::string& path, NiPointer<KxSpace>& space, std::string& error) {
    PuzInfo info;
    if (KxSpace::ReadPuzInfoFile(path, info) != 0) {
        error = KxSpace::LastError();
        return false;
    }
    space = new KxSpace();
    space->LoadPuzMisc(info);
    for (int i = 0; i < static_cast<int>(info.actors.size()); ++i)
        if (!space->LoadPuzActor(info, i)) {
            error = KxSpace::LastError();
            return false;
        }
    space->Update();
    if (!KxEventManager::Drain()) {
        error = KxEventManager::OverflowMessage();
        return false;
    }
    return true;
}

extern "C" __attribute__((noinline)) bool bench_load_once(const char* path, NiPointer<KxSpace>* space,
                                                          std::string* error) {
    return load(path, *space, *error);
}

int loadOnce(long actors) {
    KxModelLibrary::SetDirectory(std::string(KX_DATA_DIR) + "/models");
    const std::string path = writeLevel(actors);
    NiPointer<KxSpace> space;
    std::string error;
    const bool ok = bench_load_once(path.c_str(), &space, &error);
    std::remove(path.c_str());
    if (!ok) {
        std::fprintf(stderr, "load_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("%d actors loaded\n", space->GetNumActors());
    space = nullptr;
    KxEventManager::Clear();
    return 0;
}

// The allocator keeps the small blocks a freed level leaves and sorts them out at the next
// large request: without this the next load, timed, would pay for the last teardown.
void settleHeap() {
    void* large = std::malloc(64 << 10);
    benchmark::DoNotOptimize(large);
    std::free(large);
}

// A game loads a level after other work has filled the caches, never straight after loading
// the same level: each timed load starts with the caches holding something else (twice the
// size of a large last-level cache), or a small level would be measured from the cache and a
// large one from memory.
void evictCaches() {
    static std::vector<unsigned char> other(128u << 20);
    for (std::size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<unsigned char>(other[i] + 1);
    benchmark::DoNotOptimize(other.data());
}

void BM_LoadLevel(benchmark::State& state) {
    const long actors = state.range(0);
    KxModelLibrary::SetDirectory(std::string(KX_DATA_DIR) + "/models");
    const std::string path = writeLevel(actors);
    std::string error;
    {
        // One load before the timed ones, so that every size is measured with the memory the
        // process already has rather than the first touch of fresh pages.
        NiPointer<KxSpace> warm;
        if (!load(path, warm, error)) state.SkipWithError(error.c_str());
        warm = nullptr;
        KxEventManager::Clear();
        settleHeap();
        evictCaches();
    }
    for (auto _ : state) {
        NiPointer<KxSpace> space;
        if (!load(path, space, error)) break;
        state.PauseTiming();
        if (space->GetNumActors() != actors) error = std::to_string(space->GetNumActors()) + " actors were built";
        space = nullptr;  // the actors go with the space
        KxEventManager::Clear();
        settleHeap();
        evictCaches();
        state.ResumeTiming();
        if (!error.empty()) break;
    }
    std::remove(path.c_str());
    if (!error.empty()) state.SkipWithError(error.c_str());
    state.SetItemsProcessed(state.iterations() * actors);
}
BENCHMARK(BM_LoadLevel)->Arg(1000)->Arg(10000)->Arg(kLargest)->Repetitions(5)->Unit(benchmark::kMillisecond);

bool check(const std::map<long, double>& seconds) {
    bool ok = !seconds.empty();
    for (const auto& [actors, t] : seconds) {
        auto next = seconds.find(actors * 10);
        if (next == seconds.end() || t <= 0.0) continue;
        const double ratio = next->second / t;
        const bool within = ratio <= kScalingLimit;
        std::printf("%ld -> %ld actors: %.2fx the time per load (%.2f -> %.2f us per actor), %s %.0fx\n", actors,
                    next->first, ratio, t * 1e6 / actors, next->second * 1e6 / next->first,
                    within ? "within" : "OVER", kScalingLimit);
        ok = ok && within;
    }
    auto largest = seconds.find(kLargest);
    if (largest != seconds.end()) {
        const bool within = largest->second < kLargestLimitSeconds;
        std::printf("%ld actors load in %.3f s, %s %.0f s\n", kLargest, largest->second, within ? "within" : "OVER",
                    kLargestLimitSeconds);
        ok = ok && within;
    }
    return ok;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    host::UseHugePages(argv);
    if (argc == 3 && std::string(argv[1]) == "--actors") {
        char* end = nullptr;
        const long n = std::strtol(argv[2], &end, 10);
        if (*end != '\0' || n <= 0) {
            std::fprintf(stderr, "usage: load_bench --actors N (N a positive whole number)\n");
            return 2;
        }
        return bench::loadOnce(n);
    }
    // Processor time: on a busy machine the wall clock measures the neighbours too.
    bench::FastestReporter reporter("BM_LoadLevel", bench::FastestReporter::Clock::Processor);
    if (!bench::RunTakingTurns(argc, argv, reporter)) return 1;
    return bench::check(reporter.seconds) ? 0 : 1;
}
