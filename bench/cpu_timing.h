#pragma once

// Processor-time measurement for the benchmarks: the machine is shared, and
// interference only ever adds time, so each figure is the best of batches.
#include <algorithm>
#include <ctime>

namespace bench {

inline double cpu_now() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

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

} // namespace bench
