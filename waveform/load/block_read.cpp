/*
 * Runs a block load in a fixed order: values first, then their completion, then the signal names,
 * each step with its own outcome. The path variant opens the file and hands it to the source
 * variant. Loads share one process-wide lock, held only while the blocks are read.
 */
#include "block_read.h"

#include "frame_reader.h"

#include <mutex>

namespace vortan::waveform {

namespace {

// The frame reader keeps the file's byte order in a process-wide flag of its
// C interface: block loads take turns.
std::mutex block_reader_turn;

} // namespace

block_outcome read_blocks(reader_host& host, byte_source& source, header_frame* headers,
                          name_list* names, column_values& values, int& num_sigs,
                          int& num_samples) {
    {
        std::lock_guard turn(block_reader_turn);
        if (load_blocks(host, source, headers, values, &num_sigs, &num_samples) != 0)
            return block_outcome::not_loaded;
    }
    // Checked outside the lock, and not reported to the host: the caller has to turn no_memory
    // into a message.
    if (!values.finish())
        return block_outcome::no_memory;
    // Needs the header chain and num_sigs that load_blocks has filled in.
    if (extract_signal_names(host, headers, num_sigs, names) != 0)
        return block_outcome::no_names;
    return block_outcome::read;
}

block_outcome read_block_file(reader_host& host, const char* path, header_frame* headers,
                              name_list* names, column_values& values, int& num_sigs,
                              int& num_samples) {
    {
        file_source file(path);
        if (file.is_open())
            return read_blocks(host, file, headers, names, values, num_sigs, num_samples);
    }
    // Reported after the scope has closed the file source, because an extension host's error may
    // leave the call without running destructors.
    host.fail(read_failure::cannot_open);
    return block_outcome::not_loaded;
}

} // namespace vortan::waveform
