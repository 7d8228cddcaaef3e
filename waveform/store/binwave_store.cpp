#include "binwave_store.h"

#include "frame_reader.h"
#include "library_build.h"
#include "library_conventions.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace vortan::waveform {

namespace {

// names_and_data_file_info: one loaded file per process.
struct names_and_data_file_info {
    name_list* names = nullptr;
    data_frame* frames = nullptr;
    char filename[path_text_size] = "NULL";
    int num_sigs = 0;
    int num_samples = 0;
    int cur_sig_count = 0;
};

// Where each frame sits, so that a row's value is reached by its position
// instead of walking every value before it. Built once per load; when the
// frames are not all full (a file that breaks the 2048-value rule) or the
// table cannot be had, fetching walks the chain instead, with the same result.
struct frame_table {
    std::vector<const data_frame*> frames;
    std::int64_t total_values = 0;
    bool uniform = false;
};

names_and_data_file_info store;
frame_table table;

void empty_store() {
    library_host heap;
    free_name_list(heap, store.names);
    free_data_frames(heap, store.frames);
    store.names = nullptr;
    store.frames = nullptr;
    std::memcpy(store.filename, null_text, sizeof null_text);
    store.num_sigs = 0;
    store.num_samples = 0;
    table.frames.clear();
    table.frames.shrink_to_fit();
    table.total_values = 0;
    table.uniform = false;
}

void build_table() {
    table.total_values = 0;
    table.uniform = true;
    for (const data_frame* f = store.frames; f != nullptr; f = f->next) {
        table.total_values += f->count;
        if (f->next != nullptr && f->count != DATA_FRAME_VALUES)
            table.uniform = false;
    }
    try {
        table.frames.clear();
        if (table.uniform)
            for (const data_frame* f = store.frames; f != nullptr; f = f->next)
                table.frames.push_back(f);
    } catch (const std::bad_alloc&) {
        table.frames.clear();
        table.uniform = false;
    }
}

inline double value_at(const data_frame* frame, std::int64_t offset) {
    return frame->bits == 64 ? frame->dvals[offset] : static_cast<double>(frame->fvals[offset]);
}

// Copies column `column` of every row into `out`. False when the values end
// before the last row does; the rows that exist have been copied by then.
bool copy_column(int column, double* out) {
    const std::int64_t width = store.num_sigs;
    const std::int64_t rows = store.num_samples;
    const std::int64_t total = table.total_values;
    if (table.uniform && !table.frames.empty()) {
        for (std::int64_t row = 0; row < rows; ++row) {
            const std::int64_t p = row * width + column;
            if (p >= total)
                return false;
            out[row] = value_at(table.frames[static_cast<std::size_t>(p / DATA_FRAME_VALUES)],
                                p % DATA_FRAME_VALUES);
        }
    } else {
        const data_frame* frame = store.frames;
        std::int64_t start = 0;
        for (std::int64_t row = 0; row < rows; ++row) {
            const std::int64_t p = row * width + column;
            while (frame != nullptr && p >= start + frame->count) {
                start += frame->count;
                frame = frame->next;
            }
            if (frame == nullptr)
                return false;
            out[row] = value_at(frame, p - start);
        }
    }
    // The walk runs through every column of the last row too.
    return rows * width <= total;
}

const char* or_empty(const char* text) {
    return text != nullptr ? text : "";
}

// Checks shared by lssig and evalsig, in their order; `signal` selects the
// message form (nullptr for lssig).
bool record_is_current(const sig_file_info* record, const char* signal, char* error_msg) {
    if (store.names == nullptr || store.frames == nullptr) {
        write_need_pullwave(error_msg, signal);
        return false;
    }
    const char* path = record != nullptr ? record->filename : nullptr;
    if (!same_path(store.filename, path)) {
        write_stale_path(error_msg, signal, or_empty(path), store.filename);
        return false;
    }
    if (record->num_sigs != store.num_sigs) {
        write_stale_count(error_msg, signal, path, "num_sigs", store.num_sigs, record->num_sigs);
        return false;
    }
    if (signal != nullptr && record->num_samples != store.num_samples) {
        write_stale_count(error_msg, signal, path, "num_samples", store.num_samples,
                          record->num_samples);
        return false;
    }
    return true;
}

int load_into_store(sig_file_info* record, byte_source* source, char* error_msg) {
    empty_store();
    const char* path = record != nullptr ? record->filename : nullptr;
    write_null(error_msg);
    if (path == nullptr) {
        write_message(error_msg, "Error using pullwave(''):\n  -> file can't be opened");
        return 1;
    }
    if (!copy_path(store.filename, path)) {
        write_path_too_long(error_msg, path);
        std::memcpy(store.filename, null_text, sizeof null_text);
        return 1;
    }

    library_host silent;
    store.frames = init_data_frame(silent);
    header_frame* header = init_header_frame(silent);
    store.names = init_name_list(silent);
    const char* missing = store.frames == nullptr  ? "data frame"
                          : header == nullptr      ? "header frame"
                          : store.names == nullptr ? "signal list"
                                                   : nullptr;
    if (missing != nullptr) {
        write_message(error_msg,
                      "Error using pullwave('%s'):\n  -> unable to allocate memory for %s\n  ---> "
                      "Insufficient memory to load in file",
                      path, missing);
        free_header_frames(silent, header);
        empty_store();
        return 1;
    }

    library_host reader(path, error_msg);
    int num_sigs = 0;
    int num_samples = 0;
    int result =
        source != nullptr
            ? load_frames(reader, *source, header, store.frames, &num_sigs, &num_samples)
            : load_data_from_file(reader, path, header, store.frames, &num_sigs, &num_samples);
    if (result == 0)
        result = extract_signal_names(reader, header, num_sigs, store.names);
    free_header_frames(silent, header);
    if (result != 0) {
        // Nothing half-read stays behind: later calls see an empty store.
        empty_store();
        return 1;
    }
    store.num_sigs = num_sigs;
    store.num_samples = num_samples;
    record->num_sigs = num_sigs;
    record->num_samples = num_samples;
    build_table();
    return 0;
}

} // namespace

int pullwave_from(sig_file_info* record, byte_source& source, char* error_msg) {
    char own[error_text_size];
    return load_into_store(record, &source, error_msg != nullptr ? error_msg : own);
}

} // namespace vortan::waveform

using namespace vortan::waveform;

extern "C" {

int pullwave(sig_file_info* file_info, char* error_msg) {
    char own[error_text_size];
    return load_into_store(file_info, nullptr, error_msg != nullptr ? error_msg : own);
}

int lssig(sig_file_info* file_info, char* signal_name, char* error_msg) {
    char own[error_text_size];
    if (error_msg == nullptr)
        error_msg = own;
    if (!record_is_current(file_info, nullptr, error_msg))
        return 1;
    if (signal_name == nullptr)
        return 1;
    if (store.cur_sig_count >= 0 && store.cur_sig_count < store.num_sigs) {
        const name_list* node = name_at(store.names, store.cur_sig_count);
        std::memcpy(signal_name, node->name, NAME_LIST_NAME_SIZE - 1);
        signal_name[NAME_LIST_NAME_SIZE - 1] = '\0';
        ++store.cur_sig_count;
    } else {
        write_null(signal_name);
        store.cur_sig_count = 0;
    }
    return 0;
}

int evalsig(sig_file_info* file_info, const char* signal_name, double* values, char* error_msg) {
    char own[error_text_size];
    if (error_msg == nullptr)
        error_msg = own;
    const char* signal = or_empty(signal_name);
    if (!record_is_current(file_info, signal, error_msg))
        return 1;
    const int column = find_name(store.names, signal);
    if (column < 0 || column >= store.num_sigs) {
        write_missing_signal(error_msg, signal, file_info->filename);
        return 1;
    }
    if (values == nullptr && store.num_samples > 0) {
        write_message(error_msg, "Error using evalsig('%s'):\n  -> no buffer for the samples",
                      signal);
        return 1;
    }
    if (!copy_column(column, values)) {
        write_frames_too_short(error_msg, signal);
        return 1;
    }
    return 0;
}

void initialize(void) {
    empty_store();
    store.cur_sig_count = 0;
}

int reset_cur_sig_count(void) {
    store.cur_sig_count = 0;
    return 0;
}

} // extern "C"
