#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Runs the benchmarks of the program with their repetitions in random turns, so that a busy spell
// of the machine falls on both sides of a comparison, and reports through the given reporter.
inline int runInterleavedBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
