#pragma once
// What the size-against-size benches (stage_bench, road_bench, load_bench) share: their runs
// taking turns, the fastest repetition of each size, and the fixed-count mode for callgrind.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench {

// argv with the interleaving flag added when none is given, so that a machine busy for a while
// slows each size alike; the result lives as long as args.
inline char** TakingTurns(int& argc, char** argv, std::vector<char*>& args) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.assign(argv, argv + argc);
    bool given = false;
    for (int i = 1; i < argc; ++i) given = given || std::strstr(argv[i], "random_interleaving");
    if (!given) args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    return args.data();
}

// The console report, keeping for each size (the benchmark's argument) of one benchmark the
// time per iteration of its fastest repetition, divided by `per` (what an iteration holds).
class FastestReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { Wall, Processor };  // Processor: a busy machine's neighbours not counted
    FastestReporter(const char* function, Clock clock, double per = 1.0)
        : function_(function), clock_(clock), per_(per) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0 &&
                r.run_name.function_name == function_)
            {
                const double total = clock_ == Clock::Wall ? r.real_accumulated_time : r.cpu_accumulated_time;
                const double t = total / static_cast<double>(r.iterations) / per_;
                auto [it, added] = seconds.emplace(std::atol(r.run_name.args.c_str()), t);
                if (!added && t < it->second) it->second = t;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<long, double> seconds;  // size -> seconds, the fastest repetition

private:
    std::string function_;
    Clock clock_;
    double per_;
};

// Runs the benchmarks the command line names, the sizes taking turns; false when it holds an
// argument the library does not know (it says so).
inline bool RunTakingTurns(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    std::vector<char*> args;
    argv = TakingTurns(argc, argv, args);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

// The fixed-count mode's command line, "--count U SIZE_FLAG N" in either order: true with
// both read (U >= 0, 1 <= N <= maxSize), false for anything else.
inline bool ReadFixedCount(int argc, char** argv, const char* sizeFlag, long maxSize, long& count, long& size) {
    count = size = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        char* end = nullptr;
        const long v = std::strtol(argv[++i], &end, 10);
        if (!end || *end || v < 0) return false;
        if (arg == "--count") count = v;
        else if (arg == sizeFlag && v >= 1 && v <= maxSize) size = v;
        else return false;
    }
    return count >= 0 && size >= 0;
}

// Whether the command line asks for the fixed-count mode.
inline bool AsksFixedCount(int argc, char** argv, const char* sizeFlag) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--count") == 0 || std::strcmp(argv[i], sizeFlag) == 0) return true;
    return false;
}

}  // namespace bench
