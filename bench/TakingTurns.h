#pragma once
// The benchmark flags a size-against-size bench starts from: unless the command line says
// otherwise, the sizes' runs take turns (random interleaving), so that a machine busy for a
// while slows each size alike.
#include <cstring>
#include <vector>

namespace bench {

// argv with the interleaving flag added when none is given; the result lives as long as args.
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

}  // namespace bench
