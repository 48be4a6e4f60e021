#pragma once

// The console report of a benchmark run, followed by the ratios of named pairs of benchmarks measured in that run:
// absolute times on a shared machine vary from run to run, their ratios much less.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace TesselaBench {

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    struct Ratio
    {
        std::string what;
        std::string measured;
        std::string baseline;
        // The ratio is baseline / measured (a ratio of throughputs) instead of measured / baseline (of times).
        bool throughput = false;
    };

    explicit RatioReporter(std::vector<Ratio> ratios) : m_ratios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& reports) override
    {
        // Repetitions (--benchmark_repetitions) each count; their mean, median and spread are not runs of their own.
        for (const Run& run : reports) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                m_seconds[run.run_name.function_name].push_back(run.real_accumulated_time /
                                                                static_cast<double>(run.iterations));
        }
        ConsoleReporter::ReportRuns(reports);
    }

    // Seconds per iteration of a benchmark of this run, the median of its repetitions; 0 when it did not run.
    double seconds(const std::string& name) const
    {
        const auto it = m_seconds.find(name);
        if (it == m_seconds.end() || it->second.empty())
            return 0.0;
        std::vector<double> sorted = it->second;
        std::sort(sorted.begin(), sorted.end());
        const size_t middle = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }

    void printRatios() const
    {
        std::printf("\n");
        for (const Ratio& r : m_ratios) {
            const double measured = seconds(r.measured);
            const double baseline = seconds(r.baseline);
            if (measured <= 0 || baseline <= 0) {
                std::printf("%s: not measured\n", r.what.c_str());
                continue;
            }
            const double ratio = r.throughput ? baseline / measured : measured / baseline;
            std::printf("%s: %.2fx (%.1f us vs %.1f us)\n", r.what.c_str(), ratio, measured * 1e6, baseline * 1e6);
        }
    }

private:
    std::vector<Ratio> m_ratios;
    std::map<std::string, std::vector<double>> m_seconds;
};

} // namespace TesselaBench
