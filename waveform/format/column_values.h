// A load's values de-interleaved into one contiguous column per signal.
//
// The file holds its values row by row (sample 0 of every signal, then
// sample 1, ...); a host asks for them signal by signal. Walking the rows for
// every signal would read the whole file once per signal, so the store turns
// the rows into columns once, while it loads: each data block is read into a
// small staging tile, and whole rows of the tile are written out column by
// column while the tile is still in the cache. The columns live in one bulk
// buffer sized from the file, in the stored width (32-bit samples stay
// floats until they are handed out), so a fetch is one contiguous copy.
#pragma once

#include "bulk_memory.h"
#include "load_threads.h"
#include "value_sink.h"

#include <cstdint>

namespace vortan::waveform {

class column_values final : public value_sink {
  public:
    column_values() = default;
    ~column_values() { clear(); }
    column_values(const column_values&) = delete;
    column_values& operator=(const column_values&) = delete;

    // Lets large loads and copies take helper threads (load_threads.h) from
    // now on. A host that runs loads side by side on threads of its own
    // keeps the cores busy itself, and leaves this off.
    void allow_helpers() { helpers_allowed_ = true; }

    // The de-interleaving on its own, for readers that know their row width
    // up front: `signals` values per row of `bits` width, room made for
    // `expected_rows` rows (more rows grow it). False when the memory cannot
    // be had.
    bool start(int signals, int bits, std::int64_t expected_rows);
    // Room in the staging tile for at least one more value (whole rows that
    // are staged are written out first), or nullptr when memory runs out.
    void* room();
    std::size_t room_values() const { return staging_values_ - staged_; }
    void commit(std::size_t count) { staged_ += count; }

    // The block-format load's sink: the row width comes from the header.
    void* data_block(reader_host& host, const header_frame* first_header, int bits,
                     std::size_t count, std::size_t remaining) override;
    void block_read(std::size_t count) override { commit(count); }

    // Writes out the rows still staged; call once after a successful load.
    // False when the memory for them cannot be had.
    bool finish();
    // Empties the store of values and releases its memory.
    void clear();
    // Hands the columns' memory to the caller, who then owns it (a host
    // whose arrays can be the columns themselves saves a copy of every
    // value): column c starts `stride` values in, values of the stored
    // width. The store is empty afterwards.
    bulk_buffer take_columns(std::int64_t& stride);

    int bits() const { return bits_; }
    std::int64_t rows() const { return rows_; }
    // Copies the first `rows` values of column `column` into `out`, widened
    // to double. False when fewer rows are held.
    bool copy_column(int column, std::int64_t rows, double* out) const;

  private:
    bool flush(bool last = false);
    bool flush_beside(std::size_t count);
    static void write_out(void* self, const void* tile, std::size_t count, std::int64_t first_row);
    bool grow(std::int64_t rows_needed);
    std::size_t item_size() const { return bits_ == 64 ? 8 : 4; }
    unsigned char* tile() const { return staging_.as<unsigned char>() + slot_ * tile_bytes_; }

    bulk_buffer columns_;
    // The staging tile; for a large load that runs alone, a ring of them,
    // which a helper thread writes out while the load fills the next: the
    // file's read and the de-interleave overlap.
    bulk_buffer staging_;
    std::size_t tile_bytes_ = 0;
    std::size_t slot_ = 0;
    tile_pipeline pipeline_;
    page_prefault prefault_;
    running_load load_;
    bool helpers_allowed_ = false;
    std::size_t staging_values_ = 0;
    std::size_t staged_ = 0;
    std::int64_t stride_ = 0; // rows each column has room for
    std::int64_t rows_ = 0;   // rows written out
    int signals_ = 0;
    int bits_ = 0;
};

} // namespace vortan::waveform
