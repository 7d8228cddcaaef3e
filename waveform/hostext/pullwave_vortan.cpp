// pullwave_vortan: x = pullwave_vortan('filename')
//
// Loads one of the suite's block-format result files (9601 or 9602) into a
// num_sigs x 1 structure array with the fields "name" and "data", one element
// per signal in file order, the independent variable first. The file is read
// by the load core's block load, the frame reader in its extension build.
#include "block_read.h"
#include "column_values.h"
#include "frame_reader.h"
#include "host_array.h"
#include "mex.h"
#include "mex_reader_host.h"
#include "pullwave_vortan_form.h"

#include <cstddef>

namespace {

using namespace vortan::waveform;
using vortan::hostext::mex_reader_host;

// The path goes through a buffer of this size: at most 254 characters of it
// are used, as users of this function have always had it.
constexpr std::size_t kPathBuffer = 255;

const vortan::hostext::path_call_usage kUsage = {
    "Error: missing filename. Usage:  x = pullwave_vortan('filename')",
    "Error: missing output variable.  Usage:  x = pullwave_vortan('filename')",
};

// The header and name chains and the values of one call. Freed explicitly
// before the call returns or raises its error: a host error does not unwind
// in every host, and the host reclaims what mxCalloc gave only at the end of
// the call. The values are de-interleaved into columns while the file is
// read, in the readers' bulk memory, so that each result is then filled in
// one contiguous pass.
struct chains {
    explicit chains(mex_reader_host& reader) : host(reader) {}
    mex_reader_host& host;
    header_frame* headers = nullptr;
    name_list* names = nullptr;
    column_values values;

    void free_all() {
        free_header_frames(host, headers);
        free_name_list(host, names);
        headers = nullptr;
        names = nullptr;
        values.clear();
    }
};

void fail_call(chains& file, const char* message) {
    file.free_all();
    mexErrMsgTxt(message);
}

} // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    mex_reader_host host(pullwave_vortan_older_reader);
    chains file(host);
    // The first data frame is no longer read into, but is still made first
    // so that a host out of memory sees the same message as before.
    data_frame* first_data = init_data_frame(host);
    if (first_data == nullptr) {
        return;
    }
    free_data_frames(host, first_data);
    file.headers = init_header_frame(host);
    file.names = init_name_list(host);
    if (file.headers == nullptr || file.names == nullptr) {
        // The reader has printed which record could not be had.
        file.free_all();
        return;
    }

    vortan::hostext::check_path_call(nlhs, nrhs, prhs, kUsage);
    char path[kPathBuffer];
    vortan::hostext::get_path(prhs[0], path);

    int num_sigs = 0;
    int num_samples = 0;
    file.values.allow_helpers();
    // An unopenable file raises its own host error inside the load. Too few
    // type codes leave names missing; a result built from them would be
    // wrong, so the call ends as a failed load does.
    if (read_block_file(host, path, file.headers, file.names, file.values, num_sigs, num_samples) !=
        block_outcome::read) {
        fail_call(file, "File not read");
    }

    const std::size_t sigs = static_cast<std::size_t>(num_sigs);
    const std::size_t samples = static_cast<std::size_t>(num_samples);
    plhs[0] = vortan::hostext::create_signal_array(sigs);
    std::size_t i = 0;
    for (const name_list* node = file.names; node != nullptr && i < sigs; node = node->next) {
        vortan::hostext::set_signal_name(plhs[0], i++, node->name);
    }

    auto** handles = static_cast<mxArray**>(mxCalloc(sigs, sizeof(mxArray*)));
    bool have_memory = handles != nullptr;
    for (std::size_t j = 0; have_memory && j < sigs; ++j) {
        handles[j] = vortan::hostext::create_result_column(samples);
        have_memory = handles[j] != nullptr;
    }
    if (!have_memory) {
        // The names are already in the result; the caller gets them without
        // data rather than nothing at all.
        mexPrintf("error in pullwave_vortan:  calloc call failed - \n");
        mexPrintf("  not enough memory!!\n");
        file.free_all();
        return;
    }

    for (std::size_t j = 0; j < sigs; ++j) {
        if (!file.values.copy_column(static_cast<int>(j), num_samples, mxGetPr(handles[j]))) {
            // The matrices are not handed back; the host frees them.
            mexPrintf("error: data frame too short!\n");
            file.free_all();
            return;
        }
    }
    for (std::size_t j = 0; j < sigs; ++j) {
        vortan::hostext::set_signal_data(plhs[0], j, handles[j]);
    }
    mxFree(handles);
    file.free_all();
}
