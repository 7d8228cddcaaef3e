// rawwave_lib: the C function interface over the ngspice raw reader. It holds
// one loaded file per process and answers listing and fetching calls from
// it; the reading itself is the shared core's.
#include "rawwave_lib.h"
#include "rawwave_store.hpp"

#include "column_values.h"
#include "library_conventions.h"
#include "name_index.h"
#include "name_list.h"
#include "ngspice_raw.hpp"
#include "ngspice_raw_messages.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#define RAWWAVE_API extern "C" __attribute__((visibility("default")))

namespace {

using namespace vortan::waveform;

// The load's progress: listing and fetching answer only from a store whose
// three passes have all succeeded, so a failed load leaves nothing that a
// later call could take for a file.
enum class stage { empty, sized, named, loaded };

struct names_and_data_file_info {
    name_list* names = nullptr;
    name_index index;
    // The kept values as one column per kept value of a point, so that a
    // fetch is a contiguous copy.
    column_values values;
    char filename[path_text_size] = "NULL";
    int num_sigs = 0;
    int num_sig_vals = 0;
    int num_samples = 0;
    int complex_data_flag = 0;
    int analysis_type = 0;
    int operating_point_flag = 0;
    int cur_sig_count = 0;

    stage progress = stage::empty;
};

names_and_data_file_info store;

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

const char* or_empty(const char* s) {
    return s ? s : "";
}

void empty_store() {
    store.index.clear();
    free_name_list(store.names);
    store.names = nullptr;
    store.values.clear();
    write_null(store.filename);
    store.num_sigs = 0;
    store.num_sig_vals = 0;
    store.num_samples = 0;
    store.complex_data_flag = 0;
    store.analysis_type = 0;
    store.operating_point_flag = 0;
    store.progress = stage::empty;
}

ngspice_raw::plot_layout store_layout() {
    ngspice_raw::plot_layout layout;
    layout.num_sigs = store.num_sigs;
    layout.num_sig_vals = store.num_sig_vals;
    layout.num_samples = store.num_samples;
    layout.complex_data_flag = store.complex_data_flag;
    layout.operating_point_flag = store.operating_point_flag;
    return layout;
}

// Names go into the store's list: the first into its first node, each
// further one into a node linked after the previous one.
struct store_names final : ngspice_raw::variable_sink {
    name_list* last = nullptr;
    bool add(int index, std::string_view name, int) override {
        if (index == 0) {
            // A list given again starts over.
            free_name_list(store.names->next);
            store.names->next = nullptr;
        }
        name_list* node = index == 0 ? store.names : init_name_list();
        if (!node)
            return false;
        const std::size_t len = std::min(name.size(), sizeof node->name - 1);
        std::memcpy(node->name, name.data(), len);
        node->name[len] = '\0';
        if (index > 0)
            last->next = node;
        last = node;
        return true;
    }
};

// Values go into the store's columns, de-interleaved a tile at a time. The
// columns are sized on the first value: for the points the header promises,
// but never for more than the rest of the file can hold, so a header that
// claims too many points costs no memory before its values run out.
struct store_columns final : ngspice_raw::value_sink {
    explicit store_columns(std::uint64_t remaining) : remaining(remaining) {}
    std::uint64_t remaining;
    bool started = false;
    std::span<double> space() override {
        if (!started) {
            started = true;
            const auto width = static_cast<std::uint64_t>(store.num_sig_vals);
            std::int64_t rows = store.num_samples;
            if (remaining > 0 && width > 0)
                rows = std::min<std::int64_t>(
                    rows, static_cast<std::int64_t>(remaining / (sizeof(double) * width)) + 1);
            if (!store.values.start(store.num_sig_vals, 64, rows))
                return {};
        }
        void* room = store.values.room();
        if (!room)
            return {};
        return {static_cast<double*>(room), store.values.room_values()};
    }
    void commit(std::size_t count) override { store.values.commit(count); }
};

// Makes sure the store has its first frame and first name node, the ones a
// load fills first. False after writing the message when memory runs out.
bool make_first_records(const char* path, char* error) {
    if (!store.names && !(store.names = init_name_list())) {
        write_message(
            error,
            "Error using pullwave('%s'):\n  -> unable to allocate memory for signal list\n  "
            "---> Insufficient memory to load in file",
            or_empty(path));
        return false;
    }
    return true;
}

bool path_fits(const char* path, char* error) {
    if (!path) {
        write_message(error, "Error using pullwave:\n  -> no file name given");
        return false;
    }
    if (std::strlen(path) >= path_text_size) {
        write_path_too_long(error, path);
        return false;
    }
    return true;
}

int size_from(ngspice_raw::byte_source& src, const char* path, char* error) {
    store.progress = stage::empty;
    ngspice_raw::plot_layout layout;
    const ngspice_raw::status st = ngspice_raw::size_plot(src, layout);
    if (!st.ok()) {
        ngspice_raw::write_load_failure(st, path, store.num_sigs, error);
        return 1;
    }
    if (!path_fits(path, error))
        return 1;
    copy_path(store.filename, path);
    store.analysis_type = ngspice_raw::analysis_unknown;
    store.num_sigs = layout.num_sigs;
    store.num_sig_vals = layout.num_sig_vals;
    store.num_samples = layout.num_samples;
    store.complex_data_flag = layout.complex_data_flag;
    store.operating_point_flag = layout.operating_point_flag;
    store.cur_sig_count = 0;
    store.progress = stage::sized;
    return 0;
}

int name_from(ngspice_raw::byte_source& src, const char* path, char* error) {
    const bool was_sized = store.progress >= stage::sized;
    store.progress = stage::empty;
    if (!make_first_records(path, error))
        return 1;
    // A second run of this pass starts the list over.
    store.index.clear();
    free_name_list(store.names->next);
    store.names->next = nullptr;
    store.names->name[0] = '\0';
    store_names sink;
    const ngspice_raw::status st = ngspice_raw::read_variables(
        src, store_layout(), ngspice_raw::naming_style::library, store.analysis_type, sink);
    if (!st.ok()) {
        ngspice_raw::write_load_failure(st, path, store.num_sigs, error);
        return 1;
    }
    if (was_sized)
        store.progress = stage::named;
    return 0;
}

int read_from(ngspice_raw::byte_source& src, const char* path, char* error) {
    const bool was_named = store.progress >= stage::named;
    store.progress = stage::empty;
    if (!make_first_records(path, error))
        return 1;
    store.values.clear();
    store.values.allow_helpers();
    store_columns sink(src.remaining());
    ngspice_raw::status st =
        ngspice_raw::read_values(src, store_layout(), store.analysis_type, sink);
    // The rows read so far are written out on failure too.
    if (!store.values.finish() && st.ok())
        st = {ngspice_raw::failure::no_memory_values};
    if (!st.ok()) {
        ngspice_raw::write_load_failure(st, path, store.num_sigs, error);
        return 1;
    }
    if (was_named)
        store.progress = stage::loaded;
    return 0;
}

int load_from(ngspice_raw::byte_source& src, const char* path, char* error) {
    if (!make_first_records(path, error))
        return 1;
    if (size_from(src, path, error) || name_from(src, path, error) || read_from(src, path, error)) {
        empty_store();
        return 1;
    }
    return 0;
}

// pullwave's first steps: a fresh store for the file, or the message why not.
bool begin_pull(sig_file_info* info, char* error) {
    if (!info) {
        write_message(error, "Error using pullwave:\n  -> no file record given");
        return false;
    }
    if (!path_fits(info->filename, error))
        return false;
    empty_store();
    copy_path(store.filename, info->filename);
    if (!make_first_records(info->filename, error)) {
        empty_store();
        return false;
    }
    write_null(error);
    return true;
}

void finish_pull(sig_file_info* info) {
    info->num_sigs = store.num_sigs;
    info->num_samples = store.num_samples;
    info->num_sig_vals = store.num_sig_vals;
    info->analysis_type = store.analysis_type;
    info->complex_data_flag = store.complex_data_flag;
    info->operating_point_flag = store.operating_point_flag;
}

// The checks every fetch makes before it looks for the signal, in order.
// Each mismatch means the caller's record describes another load.
bool fetch_allowed(const sig_file_info* info, const char* signal, char* error) {
    const char* sig = or_empty(signal);
    if (store.progress != stage::loaded) {
        write_need_pullwave(error, sig);
        return false;
    }
    const char* path = info ? or_empty(info->filename) : "";
    if (!info || !same_path(store.filename, info->filename)) {
        write_stale_path(error, sig, path, store.filename);
        return false;
    }
    const struct {
        const char* name;
        int stored;
        int assumed;
    } counts[] = {
        {"num_sigs", store.num_sigs, info->num_sigs},
        {"num_samples", store.num_samples, info->num_samples},
        {"num_sig_vals", store.num_sig_vals, info->num_sig_vals},
        {"analysis_type", store.analysis_type, info->analysis_type},
        {"complex_data_flag", store.complex_data_flag, info->complex_data_flag},
        {"operating_point_flag", store.operating_point_flag, info->operating_point_flag},
    };
    for (const auto& c : counts) {
        if (c.stored != c.assumed) {
            write_stale_count(error, sig, path, c.name, c.stored, c.assumed);
            return false;
        }
    }
    if (!signal) {
        write_message(error, "Error using evalsig:\n  -> no signal name given");
        return false;
    }
    return true;
}

// The signal's position in the name list, or -1 after the message.
int find_signal(const sig_file_info* info, const char* signal, char* error) {
    const int index = store.index.find(store.names, signal);
    if (index < 0 || index >= store.num_sigs) {
        write_missing_signal(error, signal, info->filename);
        return -1;
    }
    return index;
}

bool buffers_given(const char* signal, const double* a, const double* b, char* error) {
    if (!a || !b) {
        write_message(error, "Error using evalsig('%s'):\n  -> no value buffer given", signal);
        return false;
    }
    return true;
}

// Copies column `column` of every point into `out`.
bool copy_column(const char* signal, int column, double* out, char* error) {
    if (!store.values.copy_column(column, store.num_samples, out)) {
        write_frames_too_short(error, signal);
        return false;
    }
    return true;
}

// One of the reading steps on a file the host opened.
int run_pass(std::FILE* file, const char* path, char* error,
             int (*pass)(ngspice_raw::byte_source&, const char*, char*)) {
    if (!file) {
        write_message(error, "Error using pullwave('%s'):\n  -> file can't be opened",
                      or_empty(path));
        return 1;
    }
    ngspice_raw::file_source src(file);
    return pass(src, path, error);
}

} // namespace

namespace rawwave {

int pull_from_source(sig_file_info* info, char* error, ngspice_raw::byte_source& src) {
    if (!error)
        return 1;
    if (!begin_pull(info, error))
        return 1;
    if (load_from(src, info->filename, error))
        return 1;
    finish_pull(info);
    return 0;
}

} // namespace rawwave

RAWWAVE_API int pullwave(sig_file_info* info, char* error) {
    if (!error)
        return 1;
    if (!begin_pull(info, error))
        return 1;
    if (load_data_from_file(info->filename, error))
        return 1;
    finish_pull(info);
    return 0;
}

RAWWAVE_API int load_data_from_file(const char* filename, char* error) {
    if (!path_fits(filename, error))
        return 1;
    file_ptr file(std::fopen(filename, "rb"));
    if (!file) {
        write_message(error, "Error using pullwave('%s'):\n  -> file can't be opened", filename);
        empty_store();
        return 1;
    }
    ngspice_raw::file_source src(file.get());
    return load_from(src, filename, error);
}

RAWWAVE_API int ngsp_allocate_sf(FILE* file, const char* filename, char* error) {
    return run_pass(file, filename, error, size_from);
}

RAWWAVE_API int ngsp_determine_variables(FILE* file, const char* filename, char* error) {
    return run_pass(file, filename, error, name_from);
}

RAWWAVE_API int ngsp_read_data(FILE* file, const char* filename, char* error) {
    return run_pass(file, filename, error, read_from);
}

RAWWAVE_API int fread_double_values(double* value, FILE* file) {
    if (!value || !file)
        return 0;
    return std::fread(value, sizeof(double), 1, file) == 1 ? 1 : 0;
}

RAWWAVE_API int lssig(sig_file_info* info, char* name, char* error) {
    if (!error)
        return 1;
    if (store.progress != stage::loaded) {
        write_need_pullwave(error, nullptr);
        return 1;
    }
    if (!info || !same_path(store.filename, info->filename)) {
        write_stale_path(error, nullptr, info ? or_empty(info->filename) : "", store.filename);
        return 1;
    }
    if (info->num_sigs != store.num_sigs) {
        write_stale_count(error, nullptr, info->filename, "num_sigs", store.num_sigs,
                          info->num_sigs);
        return 1;
    }
    if (!name) {
        write_message(error, "Error using lssig:\n  -> no name buffer given");
        return 1;
    }
    const name_list* node = store.index.at(store.names, store.cur_sig_count);
    if (store.cur_sig_count < store.num_sigs && node) {
        std::memcpy(name, node->name, name_text_size);
        ++store.cur_sig_count;
    } else {
        write_null(name);
        store.cur_sig_count = 0;
    }
    return 0;
}

RAWWAVE_API int evalsig(sig_file_info* info, const char* signal, double* values, char* error) {
    if (!error)
        return 1;
    if (!fetch_allowed(info, signal, error))
        return 1;
    const int k = find_signal(info, signal, error);
    if (k < 0 || !buffers_given(signal, values, values, error))
        return 1;
    // In a complex plot a variable past the first holds two columns; the
    // real-valued fetch gives its real part rather than a neighbour's column.
    const int column = store.complex_data_flag && k > 0 ? 2 * k - 1 : k;
    return copy_column(signal, column, values, error) ? 0 : 1;
}

RAWWAVE_API int evalsig_complex(sig_file_info* info, const char* signal, double* real_parts,
                                double* imag_parts, char* error) {
    if (!error)
        return 1;
    if (!fetch_allowed(info, signal, error))
        return 1;
    if (store.complex_data_flag != 1) {
        write_message(
            error,
            "Error using evalsig('%s'):\n  ->  an internal call was made to return complex "
            "values, but complex_data_flag = %d and not 1\n  --> error occurred for ngspice "
            "output file '%s'",
            signal, store.complex_data_flag, info->filename);
        return 1;
    }
    const int k = find_signal(info, signal, error);
    if (k < 0 || !buffers_given(signal, real_parts, imag_parts, error))
        return 1;
    if (k == 0) {
        // The independent variable is real: its imaginary part was dropped
        // when the file was read.
        if (!copy_column(signal, 0, real_parts, error))
            return 1;
        std::fill_n(imag_parts, store.num_samples, 0.0);
        return 0;
    }
    if (!copy_column(signal, 2 * k - 1, real_parts, error) ||
        !copy_column(signal, 2 * k, imag_parts, error))
        return 1;
    return 0;
}

RAWWAVE_API void initialize(void) {
    empty_store();
    store.cur_sig_count = 0;
}

RAWWAVE_API int reset_cur_sig_count(void) {
    store.cur_sig_count = 0;
    return 0;
}

RAWWAVE_API data_frame* init_data_frame(void) {
    // The values live in the same allocation as the frame.
    void* block = std::calloc(1, sizeof(data_frame) + RAWWAVE_FRAME_VALUES * sizeof(double));
    if (!block)
        return nullptr;
    auto* frame = static_cast<data_frame*>(block);
    frame->vals = reinterpret_cast<double*>(static_cast<char*>(block) + sizeof(data_frame));
    frame->fill = 0;
    frame->capacity = RAWWAVE_FRAME_VALUES;
    frame->next = nullptr;
    return frame;
}

RAWWAVE_API void free_data_frames(data_frame* first) {
    while (first) {
        data_frame* next = first->next;
        std::free(first);
        first = next;
    }
}
