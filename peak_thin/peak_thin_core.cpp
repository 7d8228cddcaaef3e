#include "peak_thin_core.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace peak_thin_core {

namespace {

// Several sweeps stored one after the other bring x back to its first value;
// thinning across the seam would mix the sweeps, so such traces are left
// alone. A NaN cannot be ordered against the first value and counts as a
// repeat, which is why the test is "neither below nor above".
bool first_x_repeats(const column_matrix& x) {
    const double* x0 = x.column(0);
    const double first = x0[0];
    std::size_t r = 1;
#if defined(__SSE2__)
    // The same test on a run of values at a time, with no branch inside the
    // run: the column is read at the machine's bandwidth and the answer is
    // looked at once per run.
    constexpr std::size_t run = 32;
    const __m128d f = _mm_set1_pd(first);
    for (; r + run <= x.rows; r += run) {
        __m128d hit = _mm_setzero_pd();
        for (std::size_t i = 0; i < run; i += 2) {
            const __m128d v = _mm_loadu_pd(x0 + r + i);
            hit = _mm_or_pd(hit, _mm_and_pd(_mm_cmpnlt_pd(v, f), _mm_cmpngt_pd(v, f)));
        }
        if (_mm_movemask_pd(hit) != 0) {
            return true;
        }
    }
#endif
    for (; r < x.rows; ++r) {
        if (!(x0[r] < first || x0[r] > first)) {
            return true;
        }
    }
    return false;
}

// Smallest and largest value of rows [begin, end) of one column, by the rule
// the plots rely on: scanning in row order, a value replaces the running
// minimum unless it is >= it, and the running maximum unless it is <= it. So
// a comparison with a NaN counts as true: a NaN takes the place of the running
// minimum and maximum and the next value replaces it, and of equal values
// (+0 and -0) the first one stays.
void interval_min_max_in_order(const double* col, std::size_t begin, std::size_t end, double& lo,
                               double& hi) {
    lo = col[begin];
    hi = col[begin];
    for (std::size_t l = begin; l < end; ++l) {
        const double v = col[l];
        if (!(v >= lo)) {
            lo = v;
        }
        if (!(v <= hi)) {
            hi = v;
        }
    }
}

// The same result, fast: the scan above is one long chain of dependent
// compares, which leaves the processor waiting. Without NaNs the rule is a
// plain minimum and maximum, so it is split over independent lanes that the
// compiler can keep in vector registers. The lanes cannot tell which of two
// equal values came first and see no NaN, so an interval that holds a NaN or
// ends with a zero extreme (where +0 and -0 differ) is scanned again in order.
#if defined(__SSE2__)
// Eight lanes in four vector registers each for the minimum, the maximum and
// the unordered test. minpd(v, lo) is exactly "v < lo ? v : lo" and maxpd(v,
// hi) "v > hi ? v : hi", so the lanes follow the rule for every number; a
// NaN slips past them and is caught by the unordered test instead.
void interval_min_max(const double* col, std::size_t begin, std::size_t end, double& lo,
                      double& hi) {
    const __m128d start = _mm_set1_pd(col[begin]);
    __m128d lo0 = start, lo1 = start, lo2 = start, lo3 = start;
    __m128d hi0 = start, hi1 = start, hi2 = start, hi3 = start;
    __m128d nan0 = _mm_cmpunord_pd(start, start), nan1 = nan0;
    std::size_t l = begin;
    for (; l + 8 <= end; l += 8) {
        const __m128d v0 = _mm_loadu_pd(col + l);
        const __m128d v1 = _mm_loadu_pd(col + l + 2);
        const __m128d v2 = _mm_loadu_pd(col + l + 4);
        const __m128d v3 = _mm_loadu_pd(col + l + 6);
        lo0 = _mm_min_pd(v0, lo0);
        lo1 = _mm_min_pd(v1, lo1);
        lo2 = _mm_min_pd(v2, lo2);
        lo3 = _mm_min_pd(v3, lo3);
        hi0 = _mm_max_pd(v0, hi0);
        hi1 = _mm_max_pd(v1, hi1);
        hi2 = _mm_max_pd(v2, hi2);
        hi3 = _mm_max_pd(v3, hi3);
        // Unordered when either lane pair holds a NaN: one test for two.
        nan0 = _mm_or_pd(nan0, _mm_cmpunord_pd(v0, v1));
        nan1 = _mm_or_pd(nan1, _mm_cmpunord_pd(v2, v3));
    }
    const __m128d lo_v = _mm_min_pd(_mm_min_pd(lo0, lo1), _mm_min_pd(lo2, lo3));
    const __m128d hi_v = _mm_max_pd(_mm_max_pd(hi0, hi1), _mm_max_pd(hi2, hi3));
    bool nan_seen = _mm_movemask_pd(_mm_or_pd(nan0, nan1)) != 0;
    double lanes[2];
    _mm_storeu_pd(lanes, lo_v);
    lo = lanes[0] < lanes[1] ? lanes[0] : lanes[1];
    _mm_storeu_pd(lanes, hi_v);
    hi = lanes[0] > lanes[1] ? lanes[0] : lanes[1];
    for (; l < end; ++l) {
        const double v = col[l];
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
        nan_seen = nan_seen || v != v;
    }
    if (nan_seen || lo == 0.0 || hi == 0.0) {
        interval_min_max_in_order(col, begin, end, lo, hi);
    }
}
#else
void interval_min_max(const double* col, std::size_t begin, std::size_t end, double& lo,
                      double& hi) {
    constexpr std::size_t kLanes = 8;
    double lane_lo[kLanes];
    double lane_hi[kLanes];
    double lane_nan[kLanes];
    for (std::size_t i = 0; i < kLanes; ++i) {
        lane_lo[i] = col[begin];
        lane_hi[i] = col[begin];
        lane_nan[i] = 0.0;
    }
    std::size_t l = begin;
    for (; l + kLanes <= end; l += kLanes) {
        for (std::size_t i = 0; i < kLanes; ++i) {
            const double v = col[l + i];
            lane_lo[i] = v < lane_lo[i] ? v : lane_lo[i];
            lane_hi[i] = v > lane_hi[i] ? v : lane_hi[i];
            // v - v is 0 for every number and NaN for a NaN or an infinity;
            // the sum stays 0 unless one of those turned up.
            lane_nan[i] += v - v;
        }
    }
    lo = col[begin];
    hi = col[begin];
    double nan_seen = lo - lo;
    for (std::size_t i = 0; i < kLanes; ++i) {
        lo = lane_lo[i] < lo ? lane_lo[i] : lo;
        hi = lane_hi[i] > hi ? lane_hi[i] : hi;
        nan_seen += lane_nan[i];
    }
    for (; l < end; ++l) {
        const double v = col[l];
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
        nan_seen += v - v;
    }
    if (nan_seen != 0.0 || lo == 0.0 || hi == 0.0) {
        interval_min_max_in_order(col, begin, end, lo, hi);
    }
}
#endif

} // namespace

bool thins(const column_matrix& x, std::size_t intervals) {
    return intervals > 0 && x.rows > 4 * intervals && x.cols > 0 && !first_x_repeats(x);
}

void thin(const column_matrix& x, const column_matrix& y, std::size_t intervals, double* x_new,
          double* y_new) {
    const std::size_t rows_out = 2 * intervals;
    const std::size_t m = x.rows;
    // Half an interval; for 2000 intervals this is m * 0.00025, bit for bit.
    const double w = static_cast<double>(m) * (1.0 / static_cast<double>(rows_out));
    const std::size_t iw = static_cast<std::size_t>(w);
    // u stays a double: restarting each interval from a truncated position
    // would let the intervals drift and leave the last rows out.
    double u = 0.0;
    for (std::size_t k = 0; k < intervals; ++k) {
        const std::size_t iu = static_cast<std::size_t>(u);
        const double end = u + 2 * w;
        std::size_t iend = static_cast<std::size_t>(end);
        if (iend > m) {
            iend = m;
        }
        for (std::size_t j = 0; j < x.cols; ++j) {
            const double* col = x.column(j);
            x_new[j * rows_out + 2 * k] = col[iu];
            x_new[j * rows_out + 2 * k + 1] = col[iu + iw];
        }
        for (std::size_t j = 0; j < y.cols; ++j) {
            double lo;
            double hi;
            interval_min_max(y.column(j), iu, iend, lo, hi);
            y_new[j * rows_out + 2 * k] = lo;
            y_new[j * rows_out + 2 * k + 1] = hi;
        }
        u = end;
    }
}

} // namespace peak_thin_core
