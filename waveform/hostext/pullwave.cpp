// pullwave: x = pullwave('filename') loads an ngspice raw file, an HSPICE
// post-format 9601 file or the suite's own 9601 output into a structure array
// of named signals. The load core picks the reader and fills a SpiceData
// record; this file checks the call and turns the record into the host's
// arrays.
#include "host_array.h"
#include "hspice_call_scope.h"
#include "pullwave_form.h"
#include "pullwave_matrices.h"
#include "spice_data.h"
#include "spice_record.h"

#include "bulk_memory.h"
#include "byte_source.h"
#include "mex.h"

#include <cstring>

namespace {

// Set once the banner has been printed since the host loaded the extension.
bool first_run = false;

void* host_calloc(std::size_t count, std::size_t size) {
    return mxCalloc(static_cast<mwSize>(count), static_cast<mwSize>(size));
}

void host_free(void* p) {
    mxFree(p);
}

void host_print(const char* text) {
    mexPrintf("%s", text);
}

void print_banner() {
    mexPrintf("******************************************************************\n");
    mexPrintf("  pullwave: loads ngspice, HSPICE and Vortan simulation results\n");
    mexPrintf("  Part of the Vortan toolbox for circuit and system simulation.\n");
    mexPrintf("  Distributed free of charge and WITHOUT ANY WARRANTY; see the\n");
    mexPrintf("  license terms that come with the Vortan suite.\n");
    mexPrintf("******************************************************************\n");
}

// Signal names lose the characters the host does not take in a name.
void clean_up_names(SpiceData* sf) {
    for (int i = 0; i < sf->num_signals; ++i) {
        for (char* c = sf->signal_name(i); *c != '\0'; ++c) {
            if (std::strchr(".()+[]-*#/,", *c) != nullptr) {
                *c = '_';
            }
        }
    }
}

// Signal i as a num_rows x num_sweeps matrix. A record column holds its
// sweeps one after the other, which is the matrix's own layout. An HSPICE
// record's columns are the result's matrices already (filled in place); an
// ngspice record's column memory, taken from the host, becomes the matrix's
// without a copy. An ngspice record keeps every point in one sweep's columns,
// where each complex signal before this one takes one column more than its
// list position; its regrouped sweeps are the same memory read as a matrix.
mxArray* signal_matrix(SpiceData& sf, int i, pullwave_matrices* matrices, int complex_before) {
    const bool two = sf.signal_width[i] == 2;
    const mxComplexity kind = two ? mxCOMPLEX : mxREAL;
    const int k = sf.signal_cols[i] + (matrices == nullptr ? complex_before : 0);
    const auto rows = static_cast<mwSize>(sf.num_rows);
    const auto sweeps = static_cast<mwSize>(sf.num_sweeps);
    if (k < 0 || k + (two ? 1 : 0) >= sf.num_data_cols || sf.column(k, 0) == nullptr ||
        (two && sf.column(k + 1, 0) == nullptr)) {
        // No rows, or columns that another signal has already taken: a
        // matrix of zeros of the right shape.
        return mxCreateDoubleMatrix(rows, sweeps, kind);
    }
    if (matrices != nullptr && !two) {
        mxArray* m = matrices->take(sf, k);
        return m != nullptr ? m : mxCreateDoubleMatrix(rows, sweeps, kind);
    }
    if (matrices != nullptr) {
        // The two parts of a complex signal were filled as two real
        // matrices; the complex one takes them over in one pass each.
        const std::size_t bytes = static_cast<std::size_t>(rows) * sweeps * sizeof(double);
        mxArray* m = mxCreateUninitNumericMatrix(rows, sweeps, mxDOUBLE_CLASS, mxCOMPLEX);
        if (m == nullptr) {
            return mxCreateDoubleMatrix(rows, sweeps, kind);
        }
        vortan::waveform::advise_huge_pages(mxGetPr(m), bytes);
        vortan::waveform::advise_huge_pages(mxGetPi(m), bytes);
        std::memcpy(mxGetPr(m), sf.column(k, 0), bytes);
        std::memcpy(mxGetPi(m), sf.column(k + 1, 0), bytes);
        return m;
    }
    mxArray* m = mxCreateDoubleMatrix(0, 0, kind);
    mxSetM(m, rows);
    mxSetN(m, sweeps);
    // Even an empty matrix holds a block of its own, which setting the data
    // does not free: freed here, or every loaded signal would leave it behind.
    mxFree(mxGetPr(m));
    mxSetPr(m, sf.take_column(k));
    if (two) {
        mxFree(mxGetPi(m));
        mxSetPi(m, sf.take_column(k + 1));
    }
    return m;
}

mxArray* build_result(SpiceData& sf, pullwave_matrices* matrices) {
    mxArray* out = vortan::hostext::create_signal_array(
        static_cast<std::size_t>(sf.num_signals + sf.num_sweep_vars));
    int complex_before = 0;
    for (int i = 0; i < sf.num_signals; ++i) {
        vortan::hostext::set_signal_name(out, static_cast<std::size_t>(i), sf.signal_name(i));
        vortan::hostext::set_signal_data(out, static_cast<std::size_t>(i),
                                         signal_matrix(sf, i, matrices, complex_before));
        if (sf.signal_width[i] == 2) {
            ++complex_before;
        }
    }
    for (int v = 0; v < sf.num_sweep_vars; ++v) {
        const auto at = static_cast<std::size_t>(sf.num_signals + v);
        vortan::hostext::set_signal_name(out, at, sf.sweep_name(v));
        mxArray* row = mxCreateDoubleMatrix(1, static_cast<mwSize>(sf.num_sweeps), mxREAL);
        if (sf.num_sweeps > 0) {
            std::memcpy(mxGetPr(row), sf.sweep_values(v),
                        static_cast<std::size_t>(sf.num_sweeps) * sizeof(double));
        }
        vortan::hostext::set_signal_data(out, at, row);
    }
    return out;
}

} // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    using vortan::waveform::record_outcome;
    vortan::hostext::check_path_call(
        nlhs, nrhs, prhs,
        {"Error: missing filename. Usage:  x = pullwave('filename')",
         "Error: missing output variable.  Usage:  x = pullwave('filename')"});

    if (!first_run) {
        print_banner();
        first_run = true;
    }

    char path[1000];
    vortan::hostext::get_path(prhs[0], path);
    bool opened = false;
    record_outcome outcome = record_outcome::no_result;
    {
        vortan::waveform::file_source file(path);
        opened = file.is_open();
        if (opened) {
            // Working memory and console lines go to the host for the reading
            // and the record's life. The scope puts the reader's globals back
            // before any host error can leave the call.
            hspice_call_scope call({host_calloc, host_free, host_print}, pullwave_reader_form);
            // The HSPICE record's columns are these matrices; they outlive it.
            pullwave_matrices matrices;
            SpiceData* sf = nullptr;
            bool ngspice = false;
            outcome =
                vortan::waveform::read_spice_record(call, file, matrices.store(), sf, ngspice);
            if (outcome == record_outcome::result) {
                clean_up_names(sf);
                plhs[0] = build_result(*sf, ngspice ? nullptr : &matrices);
            }
            free_SpiceData(sf);
        }
    }
    if (!opened) {
        mexErrMsgTxt("Error:  file can't be opened");
    }
    if (outcome == record_outcome::ngspice_error) {
        mexErrMsgTxt("error trying to read in ngspice raw file");
    }
}
