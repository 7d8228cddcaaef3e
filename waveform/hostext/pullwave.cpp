// pullwave: x = pullwave('filename') loads an ngspice raw file, an HSPICE
// post-format 9601 file or the suite's own 9601 output into a structure array
// of named signals. The readers fill a SpiceData record; this file checks the
// call, picks the reader by the file's content and turns the record into the
// host's arrays.
#include "host_array.h"
#include "hspice_reader.h"
#include "pullwave_form.h"
#include "pullwave_matrices.h"
#include "pullwave_ngspice.h"
#include "spice_data.h"
#include "spice_data_host.h"

#include "bulk_memory.h"
#include "mex.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

enum class load_outcome { result, no_result, ngspice_error };

load_outcome read_hspice(hs_source& source, SpiceData*& sf, pullwave_matrices& matrices);

// The whole of a plain file, read from its start into `into`; 0 when it is
// not a plain file, is empty, or the memory cannot be had.
std::size_t read_whole(std::FILE* file, vortan::waveform::bulk_buffer& into) {
    const int fd = fileno(file);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        ::lseek(fd, 0, SEEK_SET) != 0 || !into.allocate(static_cast<std::size_t>(st.st_size))) {
        return 0;
    }
    // A file that shrank meanwhile ends where the read ends, as it would
    // for the reader.
    return vortan::waveform::read_fully(fd, into.data(), static_cast<std::size_t>(st.st_size));
}

// Reads the open file into a record; the caller closes the file and raises
// any host error afterwards, so that nothing is left open.
load_outcome read_file(std::FILE* file, SpiceData*& sf, bool& ngspice,
                       pullwave_matrices& matrices) {
    sf = nullptr;
    ngspice_raw::file_source raw(file);
    ngsp_state state;
    switch (ngsp_allocate_sf(raw, state, sf)) {
    case ngsp_sizing::failed:
        return load_outcome::ngspice_error;
    case ngsp_sizing::created: {
        ngspice = true;
        if (ngsp_determine_variables(raw, sf, state) == 0) {
            return load_outcome::ngspice_error;
        }
        clean_up_names(sf);
        int rows_read = 0;
        if (ngsp_read_columns(raw, sf, state, rows_read) != 0) {
            mexPrintf("error:  premature break\n");
        }
        if (sf->num_sweeps != 1) {
            mexPrintf("Error in 'main': num_sweeps != 1 for ngspice\n");
            return load_outcome::ngspice_error;
        }
        if (sf->num_sweep_vars != 0) {
            mexPrintf("Error in 'main': num_sweep_vars != 0 for ngspice\n");
            return load_outcome::ngspice_error;
        }
        ngsp_split_ramps(sf, rows_read);
        return load_outcome::result;
    }
    case ngsp_sizing::not_raw:
        break;
    }

    ngspice = false;
    // The HSPICE passes go over the values twice (the rows of every sweep are
    // counted before they are read), so the file is read from disk once, in
    // large reads into huge-page memory, and both passes read it there. A
    // file that cannot be had whole is read as it is.
    vortan::waveform::bulk_buffer whole;
    const std::size_t size = read_whole(file, whole);
    if (size > 0) {
        hs_source source(whole.data(), size);
        return read_hspice(source, sf, matrices);
    }
    hs_source source(file);
    return read_hspice(source, sf, matrices);
}

// Installs a column store for the records created in a scope.
class column_store_scope {
  public:
    explicit column_store_scope(const spice_column_store* store)
        : previous_(spice_set_column_store(store)) {}
    ~column_store_scope() { spice_set_column_store(previous_); }
    column_store_scope(const column_store_scope&) = delete;
    column_store_scope& operator=(const column_store_scope&) = delete;

  private:
    const spice_column_store* previous_;
};

load_outcome read_hspice(hs_source& source, SpiceData*& sf, pullwave_matrices& matrices) {
    char format_name[HS_FORMAT_NAME_LEN] = "";
    {
        const column_store_scope into_results(matrices.store());
        sf = hs_allocate_sf(source, format_name);
    }
    if (sf == nullptr || hs_determine_variables(source, sf, format_name) == 0) {
        return load_outcome::no_result;
    }
    clean_up_names(sf);
    if (hs_read_sweeps(source, sf, format_name) != 0) {
        return load_outcome::no_result;
    }
    return load_outcome::result;
}

} // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    GLOBAL_VORTAN_FLAG = 0;
    vortan::hostext::check_path_call(
        nlhs, nrhs, prhs,
        {"Error: missing filename. Usage:  x = pullwave('filename')",
         "Error: missing output variable.  Usage:  x = pullwave('filename')"});

    // Working memory and console lines go to the host for this call.
    spice_data_set_host({host_calloc, host_free, host_print});
    hs_form = pullwave_reader_form;

    if (!first_run) {
        print_banner();
        first_run = true;
    }

    char path[1000];
    vortan::hostext::get_path(prhs[0], path);
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        mexErrMsgTxt("Error:  file can't be opened");
    }

    // The HSPICE record's columns are these matrices; they outlive it.
    pullwave_matrices matrices;
    SpiceData* sf = nullptr;
    bool ngspice = false;
    const load_outcome outcome = read_file(file, sf, ngspice, matrices);
    std::fclose(file);

    if (outcome == load_outcome::result) {
        plhs[0] = build_result(*sf, ngspice ? nullptr : &matrices);
    }
    free_SpiceData(sf);
    if (outcome == load_outcome::ngspice_error) {
        mexErrMsgTxt("error trying to read in ngspice raw file");
    }
}
