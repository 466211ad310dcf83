#pragma once

// Frames of the real game in its window, timed as the loop draws them, and the steps of a
// frame timed alone (the hover refresh, a spreading reveal, text layout), as Google Benchmark
// benchmarks on the game of BenchGame.h.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace Bench {

void registerBenchmarks();

// The bombs of the spreading reveal's Complex board: few, so that one reveal spreads far.
inline constexpr int spreadingBombs = 16;

// Seconds in one of the unit.
double timeUnitSeconds(benchmark::TimeUnit unit);

// Collects the medians of every benchmark, printing nothing.
class MedianCollector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                errors[run.run_name.function_name] = run.error_message;
            }
            if (run.run_type != Run::RT_Aggregate) {
                continue;
            }
            // Seconds per iteration, by name and argument.
            const std::string& args = run.run_name.args;
            const std::string key = run.run_name.function_name + (args.empty() ? "" : "/" + args);
            if (run.aggregate_name == "median") {
                medians[key] = run.GetAdjustedRealTime() * timeUnitSeconds(run.time_unit);
                cpuMedians[key] = run.GetAdjustedCPUTime() * timeUnitSeconds(run.time_unit);
            } else if (run.aggregate_name == "fastest") {
                fastest[key] = run.GetAdjustedRealTime() * timeUnitSeconds(run.time_unit);
            }
        }
    }
    std::map<std::string, double> medians;    // wall time
    std::map<std::string, double> cpuMedians; // time of the benchmark's own thread
    // The fastest repetition: this machine's speed comes and goes with whatever else runs on
    // its host, so a median far above it says the run was disturbed, not the game slower.
    std::map<std::string, double> fastest;
    std::map<std::string, std::string> errors;
};

} // namespace Bench
