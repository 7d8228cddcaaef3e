// peak_thin: [x_new, y_new] = peak_thin(x, y)
//
// Thins a long trace to 4000 points for plotting: the rows are cut into 2000
// equal intervals and each interval keeps its smallest and its largest y, so
// no peak is lost however far the plot zooms out. Traces of 8000 rows or less
// (and traces whose x starts over, i.e. several sweeps stored one after the
// other) are not thinned; the caller gets -1, -1 and plots the data as it is.
//
// Only the plain MEX API is used, so the same file builds with MATLAB's mex.
#include "mex.h"
#include "peak_thin_core.h"

#include <cstddef>

namespace {

using peak_thin_core::column_matrix;

constexpr std::size_t kIntervals = 2000;
constexpr std::size_t kRowsOut = 2 * kIntervals;

// A double matrix we may read as rows x cols values. Sparse arrays pass
// mxIsDouble but store only their non-zeros, so reading them as full columns
// would run past their data; they are refused like any other non-double.
bool is_full_double(const mxArray* a) {
    return mxIsDouble(a) && !mxIsSparse(a);
}

column_matrix view_of(const mxArray* a) {
    const mwSize* dims = mxGetDimensions(a);
    return {mxGetPr(a), static_cast<std::size_t>(dims[0]), static_cast<std::size_t>(dims[1])};
}

void return_not_thinned(mxArray* plhs[]) {
    plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
    plhs[1] = mxCreateDoubleMatrix(1, 1, mxREAL);
    *mxGetPr(plhs[0]) = -1.0;
    *mxGetPr(plhs[1]) = -1.0;
}

} // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs != 2) {
        mexErrMsgTxt("Error in usage - should be:  [x_new,y_new] = peak_thin([x,y])");
    }
    if (!is_full_double(prhs[0])) {
        mexErrMsgTxt("Error: x must be double valued matrix");
    }
    if (!is_full_double(prhs[1])) {
        mexErrMsgTxt("Error: y must be double valued matrix");
    }
    if (nlhs != 2) {
        mexErrMsgTxt(
            "Error: missing output variable(s).  Usage:  [x_new,y_new] = peak_thin([x,y])");
    }
    if (mxGetNumberOfDimensions(prhs[0]) != 2) {
        mexErrMsgTxt("Error: number of dimensions of x must be 2!\n");
    }
    if (mxGetNumberOfDimensions(prhs[1]) != 2) {
        mexErrMsgTxt("Error: number of dimensions of y must be 2!\n");
    }
    const column_matrix x = view_of(prhs[0]);
    const column_matrix y = view_of(prhs[1]);
    if (x.rows != y.rows) {
        mexErrMsgTxt("Error: number of dimensions of x and y must be the same!\n");
    }

    // Without an x column there is nothing to test for repeats nor to plot
    // against, so such a trace is handed back unthinned.
    if (!peak_thin_core::thins(x, kIntervals)) {
        return_not_thinned(plhs);
        return;
    }

    plhs[0] = mxCreateDoubleMatrix(kRowsOut, x.cols, mxREAL);
    plhs[1] = mxCreateDoubleMatrix(kRowsOut, y.cols, mxREAL);
    peak_thin_core::thin(x, y, kIntervals, mxGetPr(plhs[0]), mxGetPr(plhs[1]));
}
