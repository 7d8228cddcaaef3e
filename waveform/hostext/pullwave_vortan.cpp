// pullwave_vortan: x = pullwave_vortan('filename')
//
// Loads one of the suite's block-format result files (9601 or 9602) into a
// num_sigs x 1 structure array with the fields "name" and "data", one element
// per signal in file order, the independent variable first. The file is read
// by the same frame reader as binwave_lib, in its extension build.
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

// The three chains of one call. Freed explicitly before the call returns or
// raises its error: a host error does not unwind in every host, and the host
// reclaims what mxCalloc gave only at the end of the call.
struct chains {
    mex_reader_host& host;
    header_frame* headers = nullptr;
    data_frame* data = nullptr;
    name_list* names = nullptr;

    void free_all() {
        free_header_frames(host, headers);
        free_data_frames(host, data);
        free_name_list(host, names);
        headers = nullptr;
        data = nullptr;
        names = nullptr;
    }
};

// Copies `count` stored values into the signals' columns, in row order: value
// p of the stream belongs to signal p mod num_sigs, row p / num_sigs. Widening
// a float to double is exact.
template <typename T>
void spread(const T* values, std::size_t count, std::size_t num_sigs, double* const* columns,
            std::size_t& sig, std::size_t& row) {
    for (std::size_t p = 0; p < count; ++p) {
        columns[sig][row] = static_cast<double>(values[p]);
        if (++sig == num_sigs) {
            sig = 0;
            ++row;
        }
    }
}

// De-interleaves the value stream in one pass over the data frames, writing
// every signal's column at once. False when the frames hold fewer values than
// the counts promised; the reader refuses the files that would do that (a
// short data block before the last), so this only guards the copy.
bool deinterleave(const data_frame* frame, std::size_t num_sigs, std::size_t num_samples,
                  double* const* columns) {
    std::size_t left = num_sigs * num_samples;
    std::size_t sig = 0;
    std::size_t row = 0;
    while (left > 0) {
        if (frame == nullptr) {
            return false;
        }
        std::size_t held = frame->count > 0 ? static_cast<std::size_t>(frame->count) : 0;
        std::size_t take = held < left ? held : left;
        if (frame->bits == 64) {
            spread(frame->dvals, take, num_sigs, columns, sig, row);
        } else {
            spread(frame->fvals, take, num_sigs, columns, sig, row);
        }
        left -= take;
        frame = frame->next;
    }
    return true;
}

void fail_call(chains& file, const char* message) {
    file.free_all();
    mexErrMsgTxt(message);
}

} // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    mex_reader_host host(pullwave_vortan_older_reader);
    chains file{host};
    file.data = init_data_frame(host);
    file.headers = init_header_frame(host);
    file.names = init_name_list(host);
    if (file.data == nullptr || file.headers == nullptr || file.names == nullptr) {
        // The reader has printed which record could not be had.
        file.free_all();
        return;
    }

    vortan::hostext::check_path_call(nlhs, nrhs, prhs, kUsage);
    char path[kPathBuffer];
    vortan::hostext::get_path(prhs[0], path);

    int num_sigs = 0;
    int num_samples = 0;
    // An unopenable file raises its own host error inside the reader.
    if (load_data_from_file(host, path, file.headers, file.data, &num_sigs, &num_samples) != 0) {
        fail_call(file, "File not read");
    }
    // Too few type codes leave names missing; a result built from them would
    // be wrong, so the call ends as a failed load does.
    if (extract_signal_names(host, file.headers, num_sigs, file.names) != 0) {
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
    auto** columns = static_cast<double**>(mxCalloc(sigs, sizeof(double*)));
    bool have_memory = handles != nullptr && columns != nullptr;
    for (std::size_t j = 0; have_memory && j < sigs; ++j) {
        handles[j] = mxCreateDoubleMatrix(static_cast<mwSize>(samples), 1, mxREAL);
        have_memory = handles[j] != nullptr;
        if (have_memory) {
            columns[j] = mxGetPr(handles[j]);
        }
    }
    if (!have_memory) {
        // The names are already in the result; the caller gets them without
        // data rather than nothing at all.
        mexPrintf("error in pullwave_vortan:  calloc call failed - \n");
        mexPrintf("  not enough memory!!\n");
        file.free_all();
        return;
    }

    if (!deinterleave(file.data, sigs, samples, columns)) {
        // The matrices are not handed back; the host frees them.
        mexPrintf("error: data frame too short!\n");
        file.free_all();
        return;
    }
    for (std::size_t j = 0; j < sigs; ++j) {
        vortan::hostext::set_signal_data(plhs[0], j, handles[j]);
    }
    mxFree(columns);
    mxFree(handles);
    file.free_all();
}
