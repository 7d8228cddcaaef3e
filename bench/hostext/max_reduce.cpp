// max_reduce(a, b, ...): the largest value of all the double arrays given.
//
// The floor of bench_peak_thin: one pass over the same bytes with the least
// work per value, so that peak_thin's time reads as a share of the machine's
// read bandwidth. Four independent vector maxima keep the loads streaming.
#include "mex.h"

#include <cstddef>
#include <emmintrin.h>
#include <limits>

namespace {

double max_of(const double* v, std::size_t n, double best) {
    __m128d m0 = _mm_set1_pd(best), m1 = m0, m2 = m0, m3 = m0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        m0 = _mm_max_pd(m0, _mm_loadu_pd(v + i));
        m1 = _mm_max_pd(m1, _mm_loadu_pd(v + i + 2));
        m2 = _mm_max_pd(m2, _mm_loadu_pd(v + i + 4));
        m3 = _mm_max_pd(m3, _mm_loadu_pd(v + i + 6));
    }
    const __m128d m = _mm_max_pd(_mm_max_pd(m0, m1), _mm_max_pd(m2, m3));
    double lanes[2];
    _mm_storeu_pd(lanes, m);
    best = lanes[0] > lanes[1] ? lanes[0] : lanes[1];
    for (; i < n; ++i)
        best = v[i] > best ? v[i] : best;
    return best;
}

} // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    double best = -std::numeric_limits<double>::infinity();
    for (int k = 0; k < nrhs; ++k) {
        if (!mxIsDouble(prhs[k]) || mxIsSparse(prhs[k]))
            mexErrMsgTxt("max_reduce: full double arrays only");
        best = max_of(mxGetPr(prhs[k]), mxGetNumberOfElements(prhs[k]), best);
    }
    (void)nlhs;
    plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
    *mxGetPr(plhs[0]) = best;
}
