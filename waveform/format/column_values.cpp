#include "column_values.h"

#include "frame_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vortan::waveform {

namespace {

// A tile of about this many values (256 KiB of doubles) stays in the cache
// between its read and its transposition; with many signals it holds at
// least this many rows, so that each column gets a run of whole cache lines.
constexpr std::size_t tile_values = 32768;
constexpr std::size_t least_tile_rows = 64;

template <class T>
void transpose(const T* rows, std::size_t count, int signals, T* columns, std::int64_t stride,
               std::int64_t first_row) {
    for (int j = 0; j < signals; ++j) {
        T* out = columns + j * stride + first_row;
        const T* in = rows + j;
        for (std::size_t r = 0; r < count; ++r)
            out[r] = in[r * static_cast<std::size_t>(signals)];
    }
}

template <class T>
void copy_rows(const T* from, std::int64_t from_stride, T* to, std::int64_t to_stride, int signals,
               std::int64_t rows) {
    for (int j = 0; j < signals; ++j)
        std::memcpy(to + j * to_stride, from + j * from_stride,
                    static_cast<std::size_t>(rows) * sizeof(T));
}

} // namespace

bool column_values::start(int signals, int bits, std::int64_t expected_rows) {
    clear();
    bits_ = bits;
    signals_ = signals;
    if (signals_ <= 0) {
        // A block-format load fails on the signal count at its end; the
        // values only pass through one block's room.
        staging_values_ = DATA_FRAME_VALUES;
    } else {
        const auto n = static_cast<std::size_t>(signals_);
        const std::size_t tile_rows = std::max(least_tile_rows, tile_values / n);
        staging_values_ = tile_rows * n + DATA_FRAME_VALUES;
    }
    staging_.reset(new (std::nothrow) unsigned char[staging_values_ * item_size()]);
    if (!staging_)
        return false;
    return signals_ <= 0 || grow(std::max<std::int64_t>(expected_rows, 1));
}

void* column_values::room() {
    if (!staging_)
        return nullptr;
    if (signals_ <= 0)
        staged_ = 0;
    else if (staged_ + DATA_FRAME_VALUES > staging_values_ && !flush())
        return nullptr;
    return staging_.get() + staged_ * item_size();
}

void* column_values::data_block(reader_host& host, const header_frame* first_header, int bits,
                                std::size_t, std::size_t remaining) {
    if (!staging_) {
        // Room for every value the rest of the source can hold; untouched
        // room costs no memory. A source of unknown size starts small and
        // grows.
        const int signals = header_signal_count(first_header);
        const std::size_t item = bits == 64 ? 8 : 4;
        const std::size_t expected = remaining > 0 ? remaining / item : tile_values;
        const std::int64_t rows =
            signals > 0 ? static_cast<std::int64_t>(expected / static_cast<std::size_t>(signals))
                        : 0;
        if (!start(signals, bits, rows + 1)) {
            clear();
            host.fail(read_failure::no_memory_data_buffer);
            return nullptr;
        }
    }
    // A block holds at most DATA_FRAME_VALUES values, which room() keeps free.
    void* into = room();
    if (into == nullptr)
        host.fail(read_failure::no_memory_data_buffer);
    return into;
}

bool column_values::flush() {
    const auto n = static_cast<std::size_t>(signals_);
    const std::size_t count = staged_ / n;
    if (rows_ + static_cast<std::int64_t>(count) > stride_ &&
        !grow(rows_ + static_cast<std::int64_t>(count)))
        return false;
    if (bits_ == 64)
        transpose(reinterpret_cast<const double*>(staging_.get()), count, signals_,
                  columns_.as<double>(), stride_, rows_);
    else
        transpose(reinterpret_cast<const float*>(staging_.get()), count, signals_,
                  columns_.as<float>(), stride_, rows_);
    rows_ += static_cast<std::int64_t>(count);
    // The values of an unfinished row wait for the next block.
    const std::size_t left = staged_ - count * n;
    std::memmove(staging_.get(), staging_.get() + count * n * item_size(), left * item_size());
    staged_ = left;
    return true;
}

bool column_values::grow(std::int64_t rows_needed) {
    const std::int64_t stride = std::max(rows_needed, stride_ * 2);
    const auto bytes =
        static_cast<std::size_t>(stride) * static_cast<std::size_t>(signals_) * item_size();
    if (bytes / item_size() / static_cast<std::size_t>(signals_) !=
        static_cast<std::size_t>(stride))
        return false;
    bulk_buffer bigger;
    if (!bigger.allocate(bytes))
        return false;
    if (rows_ > 0) {
        if (bits_ == 64)
            copy_rows(columns_.as<double>(), stride_, bigger.as<double>(), stride, signals_, rows_);
        else
            copy_rows(columns_.as<float>(), stride_, bigger.as<float>(), stride, signals_, rows_);
    }
    columns_ = std::move(bigger);
    stride_ = stride;
    return true;
}

bool column_values::finish() {
    return signals_ <= 0 || !staging_ || flush();
}

void column_values::clear() {
    columns_.reset();
    staging_.reset();
    staging_values_ = 0;
    staged_ = 0;
    stride_ = 0;
    rows_ = 0;
    signals_ = 0;
    bits_ = 0;
}

bool column_values::copy_column(int column, std::int64_t rows, double* out) const {
    if (rows <= 0)
        return true;
    if (rows > rows_ || column < 0 || column >= signals_)
        return false;
    const auto n = static_cast<std::size_t>(rows);
    if (bits_ == 64) {
        std::memcpy(out, columns_.as<const double>() + column * stride_, n * sizeof(double));
    } else {
        const float* in = columns_.as<const float>() + column * stride_;
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<double>(in[i]);
    }
    return true;
}

} // namespace vortan::waveform
