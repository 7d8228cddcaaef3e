// The block format into a wave_file, through the library build of the frame
// reader (its messages are the library's).
#include "block_read.h"
#include "frame_reader.h"
#include "library_build.h"
#include "library_conventions.h"
#include "loaders.h"
#include "signal_columns.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace vortan::waveform {

// Reads the blocks into columns, then pairs them with their names in a wave_file. Each failure
// leaves through fail_with, which must not return: the code after it uses the chains and values
// unchecked.
wave_file load_block(byte_source& source, const std::string& path) {
    char error[error_text_size];
    write_null(error);
    library_host host(path.c_str(), error);
    // The chains are the reader's; they go on every path out.
    auto header = std::unique_ptr<header_frame, std::function<void(header_frame*)>>(
        init_header_frame(host), [&host](header_frame* h) { free_header_frames(host, h); });
    // The deleters hold a reference to host, so host has to be declared before both chains and is
    // destroyed after them.
    auto names = std::unique_ptr<name_list, std::function<void(name_list*)>>(
        init_name_list(host), [&host](name_list* n) { free_name_list(host, n); });
    if (!header || !names)
        fail_with("vortan_wave: out of memory for the header");
    column_values values;
    int num_sigs = 0;
    int num_samples = 0;
    switch (read_blocks(host, source, header.get(), names.get(), values, num_sigs, num_samples)) {
    case block_outcome::read:
        break;
    case block_outcome::no_memory:
        // read_blocks returns this outcome without telling the host, so the message is put into
        // error here before fail_with passes it on.
        host.fail(read_failure::no_memory_data_buffer);
        fail_with(error);
    case block_outcome::not_loaded:
    case block_outcome::no_names:
        fail_with(error);
    }

    wave_file out;
    out.format = "block";
    column_layout layout;
    for (int i = 0; i < num_sigs; ++i) {
        const name_list* node = name_at(names.get(), i);
        // A missing name becomes an empty one rather than being skipped, so that name i still
        // belongs to column i.
        layout.names.emplace_back(node != nullptr ? node->name : "");
        layout.complex.push_back(false);
    }
    // A negative count is raised to 0 first; cast directly, -1 would become the largest size_t.
    columns_to_signals(values, static_cast<std::size_t>(std::max(num_samples, 0)), layout, out);
    return out;
}

} // namespace vortan::waveform
