// The block format's load as every door runs it: the frame reader loads the
// file into a column store, the staged rows are written out, and the names
// are taken from the header. The reader_host of the door decides the memory
// and the messages; the door decides what a failed step means to its caller.
#pragma once

#include "byte_source.h"
#include "column_values.h"
#include "frames.h"
#include "name_list.h"
#include "reader_host.h"

namespace vortan::waveform {

enum class block_outcome {
    read,
    not_loaded, // the load failed; the host has reported why
    no_memory,  // the staged rows could not be written out (nothing reported yet)
    no_names,   // the names could not be taken; the host has reported why
};

// `headers` and `names` are the first header frame and name node, made by the
// caller; the chains grow from them and stay the caller's to free.
block_outcome read_blocks(reader_host& host, byte_source& source, header_frame* headers,
                          name_list* names, column_values& values, int& num_sigs, int& num_samples);

// The same for the file at `path`. One that cannot be opened goes to
// host.fail(cannot_open) while nothing is held, as an extension's host error
// may leave at once.
block_outcome read_block_file(reader_host& host, const char* path, header_frame* headers,
                              name_list* names, column_values& values, int& num_sigs,
                              int& num_samples);

} // namespace vortan::waveform
