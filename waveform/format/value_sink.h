// Where the block-format reader puts the values of the data blocks while a
// load walks the file: the frame chain of the frame interface, or a store's
// own layout (column_values.h).
#pragma once

#include "reader_host.h"

#include <cstddef>

struct header_frame;

namespace vortan::waveform {

// Where the values of the data blocks go while a load walks the file: the
// frame chain of the frame interface, or a store's own layout.
class value_sink {
  public:
    // A data block of `count` values (at most 2048) of `bits` width begins;
    // the header text read so far is in the chain from `first_header`, and
    // `remaining` is what the source still holds in bytes (0 if unknown).
    // Returns where its values are read to, or nullptr after reporting the
    // failure to the host.
    virtual void* data_block(reader_host& host, const header_frame* first_header, int bits,
                             std::size_t count, std::size_t remaining) = 0;
    // `count` values of the block arrived there (fewer than asked at the end
    // of the file).
    virtual void block_read(std::size_t count) = 0;

  protected:
    ~value_sink() = default;
};

} // namespace vortan::waveform
