/*
 * Loads one waveform file into a process-wide store and answers name listing and value fetches
 * from it. A load empties the store, reads the blocks into header frames and value columns, builds
 * the name list from the headers, and marks the store loaded only when all of that has worked.
 * Listing and fetching first compare the caller's record with the store, then go through the name
 * index, where a signal's position in the list is also its column number. Everything shares the
 * one static store without locking, so calls must not overlap.
 */
#include "binwave_store.h"

#include "bulk_memory.h"
#include "column_values.h"
#include "frame_reader.h"
#include "library_build.h"
#include "library_conventions.h"
#include "name_index.h"

#include <cstring>

namespace vortan::waveform {

namespace {

// names_and_data_file_info: one loaded file per process. The values are kept
// as one column per signal (column_values), so a fetch is a contiguous copy
// rather than a walk over every value of the file.
struct names_and_data_file_info {
    // The name nodes, and the header frames while a load runs, come from the
    // arena and go with it at once.
    bulk_arena records;
    // Head of the name list, whose nodes lie in the arena; it is valid only until the next reset
    // of records.
    name_list* names = nullptr;
    name_index index;
    column_values values;
    // Set as the last stage of a successful load, so a store that is only partly filled is refused
    // by record_is_current.
    bool loaded = false;
    char filename[path_text_size] = "NULL";
    int num_sigs = 0;
    int num_samples = 0;
    // Position of the next name lssig gives out. Neither empty_store nor a load touches it, so a
    // host that wants a new file's names from the start calls reset_cur_sig_count first.
    int cur_sig_count = 0;
};

names_and_data_file_info store;

// The library build of the reader, with its small records from the store's
// arena: a file of 2,000 signals then costs one page fault for its names
// rather than one per 4 KiB of nodes.
class store_host final : public library_host {
  public:
    store_host(const char* path, char* error_text) : library_host(path, error_text) {}
    void* allocate(std::size_t count, std::size_t size) override {
        return store.records.allocate(count, size);
    }
    // Single records are not given back; their memory goes when empty_store resets the arena. This
    // makes free_header_frames with this host harmless to the name nodes in the same arena.
    void release(void*) noexcept override {}
};

// Drops the loaded file and puts the store back to its unloaded state. The list pointer and index
// are cleared before the arena is reset, so neither outlives the nodes. The listing position is
// left as it is.
void empty_store() {
    store.names = nullptr;
    store.index.clear();
    store.records.reset();
    store.values.clear();
    store.loaded = false;
    std::memcpy(store.filename, null_text, sizeof null_text);
    store.num_sigs = 0;
    store.num_samples = 0;
}

const char* or_empty(const char* text) {
    return text != nullptr ? text : "";
}

// Checks shared by lssig and evalsig, in their order; `signal` selects the
// message form (nullptr for lssig).
bool record_is_current(const sig_file_info* record, const char* signal, char* error_msg) {
    if (store.names == nullptr || !store.loaded) {
        write_need_pullwave(error_msg, signal);
        return false;
    }
    const char* path = record != nullptr ? record->filename : nullptr;
    // A null record arrives here as a null path. The lines below dereference record, so they
    // depend on same_path not matching a null path.
    if (!same_path(store.filename, path)) {
        write_stale_path(error_msg, signal, or_empty(path), store.filename);
        return false;
    }
    if (record->num_sigs != store.num_sigs) {
        write_stale_count(error_msg, signal, path, "num_sigs", store.num_sigs, record->num_sigs);
        return false;
    }
    // Only a fetch checks the sample count, since it sizes the caller's buffer; listing copies no
    // samples. evalsig passes its name through or_empty, so even a null name selects this check.
    if (signal != nullptr && record->num_samples != store.num_samples) {
        write_stale_count(error_msg, signal, path, "num_samples", store.num_samples,
                          record->num_samples);
        return false;
    }
    return true;
}

// Runs a whole load, from source when one is given and otherwise by opening the record's path.
// Returns 0 with the record's counts filled in, or 1 with the store empty and the record
// unchanged.
int load_into_store(sig_file_info* record, byte_source* source, char* error_msg) {
    // The previous file is dropped before the new path is even looked at, so a failed load does
    // not leave the old data available.
    empty_store();
    const char* path = record != nullptr ? record->filename : nullptr;
    // Has to come before the reader runs, because its messages are written only over "NULL".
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

    // This host has no message buffer, so a failed allocation of the first records is reported by
    // the code below, which names the missing one.
    store_host silent(nullptr, nullptr);
    header_frame* header = init_header_frame(silent);
    store.names = init_name_list(silent);
    const char* missing = header == nullptr        ? "header frame"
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

    store_host reader(path, error_msg);
    store.values.allow_helpers();
    int num_sigs = 0;
    int num_samples = 0;
    int result =
        source != nullptr
            ? load_blocks(reader, *source, header, store.values, &num_sigs, &num_samples)
            : load_blocks_from_file(reader, path, header, store.values, &num_sigs, &num_samples);
    // finish runs only after a successful read. If it fails, the load fails too, although the
    // blocks themselves were read.
    if (result == 0 && !store.values.finish()) {
        reader.fail(read_failure::no_memory_data_buffer);
        result = 1;
    }
    if (result == 0)
        result = extract_signal_names(reader, header, num_sigs, store.names);
    // The header frames are needed only until the names are extracted, so they are released here
    // on success and failure alike.
    free_header_frames(silent, header);
    if (result != 0) {
        // Nothing half-read stays behind: later calls see an empty store.
        empty_store();
        return 1;
    }
    store.loaded = true;
    store.num_sigs = num_sigs;
    store.num_samples = num_samples;
    // record cannot be null here, as a null record gave a null path and returned early.
    record->num_sigs = num_sigs;
    record->num_samples = num_samples;
    return 0;
}

} // namespace

int pullwave_from(sig_file_info* record, byte_source& source, char* error_msg) {
    char own[error_text_size];
    // A caller without a message buffer gets a local one, so the load can write messages without
    // testing for null.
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
    // With two signals, successive calls give name 0, name 1, "NULL", and then name 0 again,
    // because reaching the end also rewinds the position.
    if (store.cur_sig_count >= 0 && store.cur_sig_count < store.num_sigs) {
        const name_list* node = store.index.at(store.names, store.cur_sig_count);
        // Copies a fixed length whatever the name's length, so the caller's buffer must hold
        // NAME_LIST_NAME_SIZE bytes even for a short name.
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
    const int column = store.index.find(store.names, signal);
    // Covers both a name that was not found and a list position with no matching signal column.
    if (column < 0 || column >= store.num_sigs) {
        write_missing_signal(error_msg, signal, file_info->filename);
        return 1;
    }
    // A null buffer is accepted only when the file has no samples to copy.
    if (values == nullptr && store.num_samples > 0) {
        write_message(error_msg, "Error using evalsig('%s'):\n  -> no buffer for the samples",
                      signal);
        return 1;
    }
    // Writes num_samples doubles, which the caller's buffer must have room for.
    if (!store.values.copy_column(column, store.num_samples, values)) {
        write_frames_too_short(error_msg, signal);
        return 1;
    }
    return 0;
}

// Unlike the emptying done by a load, this also rewinds the listing.
void initialize(void) {
    empty_store();
    store.cur_sig_count = 0;
}

int reset_cur_sig_count(void) {
    store.cur_sig_count = 0;
    return 0;
}

} // extern "C"
