#include "column_values.h"

#include "frame_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vortan::waveform {

namespace {

// A tile of about this many values (256 KiB of doubles) stays in the cache
// between its read and its transposition; with many signals it holds at
// least this many rows, so that each column gets a run of whole cache lines.
constexpr std::size_t tile_values = 32768;
constexpr std::size_t least_tile_rows = 64;
// The ring of tiles of a load with a helper thread, at most.
constexpr std::size_t ring_bytes = std::size_t{2} << 20;

// Rows of `signals` values to columns. A group of columns at a time: each row
// gives a short contiguous run (one cache line of floats), and each column of
// the group is written in order, so neither side is read or written with a
// stride that leaves the cache line before it is used up.
template <class T, int group>
void transpose_group(const T* rows, std::size_t count, std::size_t signals, T* columns,
                     std::size_t stride) {
    for (std::size_t r = 0; r < count; ++r) {
        const T* in = rows + r * signals;
#pragma GCC unroll 16
        for (int g = 0; g < group; ++g)
            columns[static_cast<std::size_t>(g) * stride + r] = in[g];
    }
}

template <class T>
void transpose_plain(const T* rows, std::size_t count, std::size_t n, T* out, std::size_t s) {
    constexpr int group = 64 / sizeof(T);
    std::size_t j = 0;
    for (; j + group <= n; j += group)
        transpose_group<T, group>(rows + j, count, n, out + j * s, s);
    for (; j < n; ++j)
        transpose_group<T, 1>(rows + j, count, n, out + j * s, s);
}

#if defined(__SSE2__)
// The columns are written once and read only when a host fetches them, so
// they bypass the cache: streaming stores of whole cache lines cost no read
// of the line first, which plain stores into fresh memory do. Each step
// turns a line's worth of rows of a few columns into one full line per
// column; `out` and the row count are line-aligned (see flush).
template <class T, std::size_t group, class Kernel>
void transpose_lines_by(const T* rows, std::size_t count, std::size_t n, T* out, std::size_t s,
                        Kernel line_of_group) {
    constexpr std::size_t line_rows = 64 / sizeof(T);
    for (std::size_t r = 0; r < count; r += line_rows) {
        const T* in = rows + r * n;
        T* to = out + r;
        std::size_t j = 0;
        for (; j + group <= n; j += group)
            line_of_group(in + j, n, to + j * s, s);
        for (; j < n; ++j)
            for (std::size_t b = 0; b < line_rows; ++b)
                to[j * s + b] = in[b * n + j];
    }
    _mm_sfence();
}

// 16 rows of 4 columns of floats: four 4 x 4 transpositions.
void transpose_lines(const float* rows, std::size_t count, std::size_t n, float* out,
                     std::size_t s) {
    transpose_lines_by<float, 4>(rows, count, n, out, s,
                                 [](const float* in, std::size_t n, float* to, std::size_t s) {
                                     for (std::size_t b = 0; b < 16; b += 4) {
                                         __m128 r0 = _mm_loadu_ps(in + (b + 0) * n);
                                         __m128 r1 = _mm_loadu_ps(in + (b + 1) * n);
                                         __m128 r2 = _mm_loadu_ps(in + (b + 2) * n);
                                         __m128 r3 = _mm_loadu_ps(in + (b + 3) * n);
                                         _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                                         _mm_stream_ps(to + b, r0);
                                         _mm_stream_ps(to + s + b, r1);
                                         _mm_stream_ps(to + 2 * s + b, r2);
                                         _mm_stream_ps(to + 3 * s + b, r3);
                                     }
                                 });
}

// 8 rows of 2 columns of doubles: four 2 x 2 transpositions.
void transpose_lines(const double* rows, std::size_t count, std::size_t n, double* out,
                     std::size_t s) {
    transpose_lines_by<double, 2>(rows, count, n, out, s,
                                  [](const double* in, std::size_t n, double* to, std::size_t s) {
                                      for (std::size_t b = 0; b < 8; b += 2) {
                                          const __m128d a = _mm_loadu_pd(in + b * n);
                                          const __m128d c = _mm_loadu_pd(in + (b + 1) * n);
                                          _mm_stream_pd(to + b, _mm_unpacklo_pd(a, c));
                                          _mm_stream_pd(to + s + b, _mm_unpackhi_pd(a, c));
                                      }
                                  });
}
#else
template <class T>
void transpose_lines(const T* rows, std::size_t count, std::size_t n, T* out, std::size_t s) {
    transpose_plain(rows, count, n, out, s);
}
#endif

// Rows [0, count) of the tile to rows [first_row, first_row + count) of the
// columns. Whole lines go the fast way; only the last flush of a load has a
// part line left.
template <class T>
void transpose(const T* rows, std::size_t count, int signals, T* columns, std::int64_t stride,
               std::int64_t first_row) {
    constexpr std::size_t line_rows = 64 / sizeof(T);
    const auto n = static_cast<std::size_t>(signals);
    const auto s = static_cast<std::size_t>(stride);
    T* out = columns + first_row;
    const std::size_t lines = count / line_rows * line_rows;
    transpose_lines(rows, lines, n, out, s);
    transpose_plain(rows + lines * n, count - lines, n, out + lines, s);
}

// 32-bit samples handed out as doubles. The host's array is written once
// and is usually far larger than the cache, so whole runs of it are streamed
// past the cache rather than read in first.
void widen(const float* in, std::size_t n, double* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    if (reinterpret_cast<std::uintptr_t>(out) % 16 != 0 && n > 0) {
        out[0] = static_cast<double>(in[0]);
        i = 1;
    }
    for (; i + 4 <= n; i += 4) {
        const __m128 v = _mm_loadu_ps(in + i);
        _mm_stream_pd(out + i, _mm_cvtps_pd(v));
        _mm_stream_pd(out + i + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
    }
    _mm_sfence();
#endif
    for (; i < n; ++i)
        out[i] = static_cast<double>(in[i]);
}

// A column handed out whole is as large as the load was: its copy, into
// memory that the host has not touched yet, is split over two threads when
// it is at least this large.
constexpr std::size_t split_copy_bytes = std::size_t{4} << 20;

template <class T> struct column_copy {
    const T* in;
    double* out;
    std::size_t middle; // where the second thread starts
    std::size_t n;
};

template <class T> void copy_values(const T* in, std::size_t n, double* out) {
    if constexpr (sizeof(T) == sizeof(double))
        std::memcpy(out, in, n * sizeof(double));
    else
        widen(in, n, out);
}

template <class T> void copy_column_values(const T* in, std::size_t n, double* out, bool in_two) {
    if (!in_two || n * sizeof(double) < split_copy_bytes) {
        copy_values(in, n, out);
        return;
    }
    // The halves meet on a cache line of the output.
    const auto line_offset = reinterpret_cast<std::uintptr_t>(out + n / 2) % 64 / sizeof(double);
    column_copy<T> copy{in, out, n / 2 - line_offset, n};
    run_in_two(
        [](void* c) {
            const auto& p = *static_cast<column_copy<T>*>(c);
            copy_values(p.in, p.middle, p.out);
        },
        [](void* c) {
            const auto& p = *static_cast<column_copy<T>*>(c);
            copy_values(p.in + p.middle, p.n - p.middle, p.out + p.middle);
        },
        &copy);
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
        // No more rows than the load is expected to hold, so that a small
        // file needs only a small tile.
        const auto n = static_cast<std::size_t>(signals_);
        const auto expected = static_cast<std::size_t>(std::max<std::int64_t>(expected_rows, 1));
        const std::size_t tile_rows = std::min(std::max(least_tile_rows, tile_values / n),
                                               std::max(expected, least_tile_rows));
        staging_values_ = tile_rows * n + DATA_FRAME_VALUES;
    }
    // The tile is reused for the whole load: for a large one, one huge page
    // rather than a few hundred small ones to fault in.
    const auto expected_bytes = static_cast<std::size_t>(std::max<std::int64_t>(expected_rows, 0)) *
                                static_cast<std::size_t>(std::max(signals_, 0)) * item_size();
    const bool large = expected_bytes >= bulk_load_bytes;
    load_.begin();
    tile_bytes_ = (staging_values_ * item_size() + 63) / 64 * 64;
    // A large load that runs alone, with a core to spare, gets a ring of
    // tiles and a helper to write them out: as many as fit in a huge page,
    // so that the ring stays in the cache and costs the load no memory to
    // speak of.
    int slots = 1;
    if (helpers_allowed_ && large && signals_ > 0 && load_.alone() && core_to_spare())
        slots = static_cast<int>(
            std::clamp<std::size_t>(ring_bytes / tile_bytes_, 4, tile_pipeline::most_slots));
    if (!staging_.allocate(tile_bytes_ * static_cast<std::size_t>(slots), large))
        return false;
    if (slots > 1)
        pipeline_.start(&column_values::write_out, this, slots);
    if (signals_ <= 0)
        return true;
    if (!grow(std::max<std::int64_t>(expected_rows, 1)))
        return false;
    // The helper's core also takes the zeroing of the columns' fresh pages.
    if (slots > 1)
        prefault_.start(columns_.data(), static_cast<std::size_t>(signals_),
                        static_cast<std::size_t>(std::max<std::int64_t>(expected_rows, 1)) *
                            item_size(),
                        static_cast<std::size_t>(stride_) * item_size());
    return true;
}

void* column_values::room() {
    if (staging_.data() == nullptr)
        return nullptr;
    if (signals_ <= 0)
        staged_ = 0;
    else if (staged_ + DATA_FRAME_VALUES > staging_values_ && !flush())
        return nullptr;
    return tile() + staged_ * item_size();
}

void* column_values::data_block(reader_host& host, const header_frame* first_header, int bits,
                                std::size_t, std::size_t remaining) {
    if (staging_.data() == nullptr) {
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

bool column_values::flush(bool last) {
    const auto n = static_cast<std::size_t>(signals_);
    // Whole cache lines of every column, but for the last flush: each
    // column's part of the tile then starts on a line, which the streaming
    // stores need.
    const std::size_t line_rows = 64 / item_size();
    std::size_t count = staged_ / n;
    if (!last)
        count = count / line_rows * line_rows;
    if (!last && pipeline_.running() && load_.alone())
        return flush_beside(count);
    // The helper may still be writing out earlier tiles, and grow() may move
    // the columns.
    pipeline_.drain();
    if (rows_ + static_cast<std::int64_t>(count) > stride_ &&
        !grow(rows_ + static_cast<std::int64_t>(count)))
        return false;
    write_out(this, tile(), count, rows_);
    rows_ += static_cast<std::int64_t>(count);
    // The values of an unfinished row wait for the next block.
    const std::size_t left = staged_ - count * n;
    std::memmove(tile(), tile() + count * n * item_size(), left * item_size());
    staged_ = left;
    return true;
}

void column_values::write_out(void* self, const void* tile, std::size_t count,
                              std::int64_t first_row) {
    auto& v = *static_cast<column_values*>(self);
    if (v.bits_ == 64)
        transpose(static_cast<const double*>(tile), count, v.signals_, v.columns_.as<double>(),
                  v.stride_, first_row);
    else
        transpose(static_cast<const float*>(tile), count, v.signals_, v.columns_.as<float>(),
                  v.stride_, first_row);
}

// The tile's whole rows go to the helper, and the load goes on in the next
// tile of the ring, starting with the values of the unfinished row.
bool column_values::flush_beside(std::size_t count) {
    if (rows_ + static_cast<std::int64_t>(count) > stride_) {
        pipeline_.drain();
        if (!grow(rows_ + static_cast<std::int64_t>(count)))
            return false;
    }
    const unsigned char* full = tile();
    slot_ = static_cast<std::size_t>(pipeline_.pass(static_cast<int>(slot_), full, count, rows_));
    rows_ += static_cast<std::int64_t>(count);
    const std::size_t done = count * static_cast<std::size_t>(signals_);
    const std::size_t left = staged_ - done;
    std::memcpy(tile(), full + done * item_size(), left * item_size());
    staged_ = left;
    return true;
}

bool column_values::grow(std::int64_t rows_needed) {
    // Columns a whole number of pages apart would all map to the same few
    // cache sets, and the columns that a transposition writes at once would
    // evict each other; an odd number of cache lines between column starts
    // spreads them over every set.
    const auto line_values = static_cast<std::int64_t>(64 / item_size());
    std::int64_t stride = std::max(rows_needed, stride_ * 2);
    stride = (stride + line_values - 1) / line_values;
    stride = (stride | 1) * line_values;
    const auto bytes =
        static_cast<std::size_t>(stride) * static_cast<std::size_t>(signals_) * item_size();
    if (bytes / item_size() / static_cast<std::size_t>(signals_) !=
        static_cast<std::size_t>(stride))
        return false;
    bulk_buffer bigger;
    prefault_.stop();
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
    const bool done = signals_ <= 0 || staging_.data() == nullptr || flush(true);
    prefault_.stop();
    pipeline_.stop();
    load_.end();
    return done;
}

void column_values::clear() {
    prefault_.stop();
    pipeline_.stop();
    load_.end();
    columns_.reset();
    staging_.reset();
    tile_bytes_ = 0;
    slot_ = 0;
    staging_values_ = 0;
    staged_ = 0;
    stride_ = 0;
    rows_ = 0;
    signals_ = 0;
    bits_ = 0;
}

bulk_buffer column_values::take_columns(std::int64_t& stride) {
    stride = stride_;
    bulk_buffer columns = std::move(columns_);
    clear();
    return columns;
}

bool column_values::copy_column(int column, std::int64_t rows, double* out) const {
    if (rows <= 0)
        return true;
    if (rows > rows_ || column < 0 || column >= signals_)
        return false;
    const auto n = static_cast<std::size_t>(rows);
    if (bits_ == 64)
        copy_column_values(columns_.as<const double>() + column * stride_, n, out,
                           helpers_allowed_);
    else
        copy_column_values(columns_.as<const float>() + column * stride_, n, out, helpers_allowed_);
    return true;
}

} // namespace vortan::waveform
