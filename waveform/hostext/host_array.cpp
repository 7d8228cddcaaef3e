#include "host_array.h"

#include "bulk_memory.h"

#include <cstring>

namespace vortan::hostext {

void check_path_call(int nlhs, int nrhs, const mxArray* prhs[], const path_call_usage& usage) {
    if (nrhs != 1) {
        mexErrMsgTxt(usage.missing_filename);
    }
    if (!mxIsChar(prhs[0])) {
        mexErrMsgTxt("Error: filename must be a string");
    }
    if (nlhs != 1) {
        mexErrMsgTxt(usage.missing_output);
    }
}

void get_path(const mxArray* arg, char* buf, std::size_t size) {
    if (size == 0) {
        return;
    }
    std::memset(buf, 0, size);
    // MATLAB's mxGetString cuts a text that does not fit, but Octave's copies
    // nothing at all and leaves the buffer as it was. So the whole text is
    // fetched into a buffer that fits it and cut here, the same in both hosts.
    // Four bytes a character leave room for any multi-byte encoding.
    std::size_t chars = 1;
    const mwSize* dims = mxGetDimensions(arg);
    for (mwSize d = 0; d < mxGetNumberOfDimensions(arg); ++d) {
        chars *= static_cast<std::size_t>(dims[d]);
    }
    const std::size_t whole_size = 4 * chars + 1;
    auto* whole = static_cast<char*>(mxCalloc(whole_size, 1));
    if (whole == nullptr) {
        return;
    }
    mxGetString(arg, whole, static_cast<mwSize>(whole_size));
    std::strncpy(buf, whole, size - 1);
    mxFree(whole);
}

mxArray* create_signal_array(std::size_t rows) {
    const char* fields[] = {"name", "data"};
    return mxCreateStructMatrix(static_cast<mwSize>(rows), 1, 2, fields);
}

void set_signal_name(mxArray* signals, std::size_t i, const char* name) {
    mxSetField(signals, static_cast<mwIndex>(i), "name", mxCreateString(name));
}

mxArray* create_zero_matrix(std::size_t rows, std::size_t columns) {
#if defined(HAVE_OCTAVE)
    // Octave turns an extension's own arrays into arrays of its own when the
    // call returns: a zero-filled copy, made element by element. An array
    // that Octave made itself is handed back as it is, so its zeros() is the
    // cheaper start: one pass less over memory that is not yet paged in.
    // Through builtin(), so that a zeros() of the user's on the path is not
    // the one called.
    mxArray* args[3] = {mxCreateString("zeros"), mxCreateDoubleScalar(static_cast<double>(rows)),
                        mxCreateDoubleScalar(static_cast<double>(columns))};
    mxArray* matrix = nullptr;
    const int failed = mexCallMATLAB(1, &matrix, 3, args, "builtin");
    for (mxArray* arg : args) {
        mxDestroyArray(arg);
    }
    return failed == 0 ? matrix : nullptr;
#else
    return mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(columns), mxREAL);
#endif
}

mxArray* create_result_column(std::size_t rows) {
#if defined(HAVE_OCTAVE)
    return create_zero_matrix(rows, 1);
#else
    // Other hosts keep the extension's array as it is: it is taken
    // uninitialised, and its whole huge pages are advised before the first
    // write pages them in.
    mxArray* column =
        mxCreateUninitNumericMatrix(static_cast<mwSize>(rows), 1, mxDOUBLE_CLASS, mxREAL);
    if (column != nullptr)
        vortan::waveform::advise_huge_pages(mxGetPr(column), rows * sizeof(double));
    return column;
#endif
}

void set_signal_data(mxArray* signals, std::size_t i, mxArray* data) {
    mxSetField(signals, static_cast<mwIndex>(i), "data", data);
}

} // namespace vortan::hostext
