// The unit hint's match of the units of one type to their solution records: 16 and 64 units
// at random points of fields from crowded (every pair near) to sparse (few near pairs).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "interface/SolutionMatch.h"

namespace {

std::vector<float> randomTable(int n, float side, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> at(0.0f, side);
    std::vector<float> rx(n), ry(n), ux(n), uy(n);
    for (int i = 0; i < n; ++i) rx[i] = at(random), ry[i] = at(random), ux[i] = at(random), uy[i] = at(random);
    std::vector<float> d(static_cast<std::size_t>(n) * n);
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k)
            d[static_cast<std::size_t>(r) * n + k] = (rx[r] - ux[k]) * (rx[r] - ux[k]) + (ry[r] - uy[k]) * (ry[r] - uy[k]);
    return d;
}

// Arguments: units, field side. Each iteration matches one of 16 layouts in turn.
void BM_HintMatch(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const float side = static_cast<float>(state.range(1));
    std::vector<std::vector<float>> layouts;
    for (unsigned seed = 0; seed < 16; ++seed) layouts.push_back(randomTable(n, side, seed + 1));
    std::size_t i = 0;
    int capped = 0;
    for (auto _ : state) {
        const gameflow::SolutionMatch m = gameflow::matchSolution(n, layouts[i].data());
        benchmark::DoNotOptimize(m.secondMatch.data());
        capped += m.capped ? 1 : 0;
        i = (i + 1) % layouts.size();
    }
    state.counters["capped"] = benchmark::Counter(capped, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HintMatch)
    ->ArgsProduct({{16, 64}, {100, 200, 400, 800, 1600}})
    ->ArgNames({"units", "field"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
