#pragma once

// Time measurement for the benchmarks. The machine is shared, and
// interference only ever adds time, so a figure is the best (or, where a
// benchmark says so, the median) of several runs. Processor time leaves out
// the waits for a core; wall-clock time is for work spread over threads or
// processes, whose processor time is the sum of theirs.
#include <algorithm>
#include <ctime>
#include <vector>

namespace bench {

inline double clock_seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

inline double cpu_now() {
    return clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
}

inline double wall_now() {
    return clock_seconds(CLOCK_MONOTONIC);
}

// Where a benchmark stores a result it computes only to be timed, so that
// the compiler cannot drop the work.
inline volatile double sink_value = 0.0;

// Seconds per call, the best of several batches of calls.
template <class F> double per_call(int batches, int calls, F&& body) {
    double best = 1e300;
    for (int b = 0; b < batches; ++b) {
        const double start = cpu_now();
        for (int i = 0; i < calls; ++i)
            body();
        best = std::min(best, (cpu_now() - start) / calls);
    }
    return best;
}

// The seconds of each of several runs of body, sorted, on the clock now.
template <class Now, class F> std::vector<double> sorted_runs(int runs, Now now, F&& body) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const double start = now();
        body();
        t.push_back(now() - start);
    }
    std::sort(t.begin(), t.end());
    return t;
}

template <class F> double best_cpu_seconds(int runs, F&& body) {
    return sorted_runs(runs, cpu_now, body).front();
}

template <class F> double best_wall_seconds(int runs, F&& body) {
    return sorted_runs(runs, wall_now, body).front();
}

template <class F> double median_wall_seconds(int runs, F&& body) {
    const std::vector<double> t = sorted_runs(runs, wall_now, body);
    return t[t.size() / 2];
}

} // namespace bench
