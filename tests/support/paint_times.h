#pragma once

// The counters of the page benchmarks: the median and the 95th percentile of the measured paints.

#include <algorithm>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

namespace quillon::testing
{
/** Sorts the times (milliseconds) and sets the counters "median_ms" and "p95_ms"; none without a time. */
inline void reportPaintTimes(benchmark::State& state, std::vector<double>& ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, std::size_t(std::ceil(0.95 * double(ms.size()))) - 1)];
}
} // namespace quillon::testing
