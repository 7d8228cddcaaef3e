// The seam between the frame reader and the program it is built into.
//
// The block-format reader is one piece of code with two builds: the C library
// (binwave_lib) writes one message into the caller's buffer and takes memory
// from the heap; the host extension (pullwave_vortan) prints on the host
// console, raises a host error when the file cannot be opened, takes memory
// from the host and turns "." into "_" in names. Everything that differs
// between them goes through this interface, so the reader never knows which
// build it is in.
//
// library_host (library_build.h) and extension_host (extension_build.h) are
// the two builds; an extension only supplies the host's four primitives.
#pragma once

#include <cstddef>
#include <string_view>

namespace vortan::waveform {

// Every way a load or a name extraction can fail. Each build has a text for
// each condition (failure_texts.cpp).
enum class read_failure {
    cannot_open,
    empty,
    read_error,
    corrupted,
    version,
    no_header,
    bad_type,
    trailer,
    unsuccessful,
    too_few_type_codes,
    bad_block_length,         // negative length, or a data block of more than 2048 values
    short_data_block,         // a data block after one that held fewer than 2048 values
    many_short_header_blocks, // more than 64 header blocks of fewer than 1024 bytes
    bad_signal_count,         // header positions 0-3 read as zero or less
    too_many_samples,         // the sample count does not fit a 32-bit int
    name_too_long,            // a signal name of more than 255 characters
    no_memory_header_frame,
    no_memory_data_frame,
    no_memory_data_buffer,
    no_memory_name_node,
    no_memory_int_buffer,
};

class reader_host {
  public:
    // Zero-filled memory for `count` items of `size` bytes, or nullptr when
    // none can be had.
    virtual void* allocate(std::size_t count, std::size_t size) = 0;
    virtual void release(void* block) noexcept = 0;

    // Reports the reader's failure. The extension build does not return from
    // cannot_open (it raises a host error), so the reader calls it only while
    // it holds nothing that needs cleaning up.
    virtual void fail(read_failure what) = 0;

    // The old-layout notice: silent in the library, a console line in the
    // extension.
    virtual void note_old_layout() = 0;

    // Text of the diagnostic dumps (print_header_frames, print_name_list).
    virtual void console(std::string_view text) = 0;

    // The extension hands names to the host as field-friendly identifiers.
    virtual bool dots_to_underscores() const = 0;

    // Result of a failed operation: 1 in the library, -1 in the extension.
    virtual int failure_result() const = 0;

    // The older reader that some builds still carry: every block word is
    // read big-endian (the old layout) and the file's first word is not
    // looked at, so there is no old-layout notice and no empty, read error or
    // corrupted failure; a current-layout file then fails on its block type.
    virtual bool older_reader() const { return false; }

  protected:
    ~reader_host() = default;
};

} // namespace vortan::waveform
