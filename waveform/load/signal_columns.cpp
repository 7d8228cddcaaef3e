/*
 * Turns a filled column store into signals that share one buffer, by one of two routes. Real
 * doubles are handed over without copying, by taking the store's own memory; anything else is
 * copied column by column into a new buffer. In both, each signal holds a reference to the shared
 * buffer and a pointer to its own part of it.
 */
#include "signal_columns.h"

#include "loaders.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace vortan::waveform {

namespace {

signal_kind kind_of(const column_layout& layout, std::size_t i) {
    return i < layout.kinds.size() ? layout.kinds[i] : signal_kind::unknown;
}

} // namespace

void columns_to_signals(column_values& values, std::size_t rows, const column_layout& layout,
                        wave_file& out) {
    const bool any_complex =
        std::find(layout.complex.begin(), layout.complex.end(), true) != layout.complex.end();
    const auto rows64 = static_cast<std::int64_t>(rows);
    // A store with fewer rows than asked for must not be handed over, as the signals would reach
    // past its values. It goes to the copying route, where a failed copy ends the load.
    if (values.bits() == 64 && !any_complex && rows > 0 && values.rows() >= rows64) {
        // Real doubles: the store's columns are the arrays as they stand.
        std::int64_t stride = 0;
        // The call also sets the stride, the distance between column starts, which may exceed the
        // row count. With a stride of 128 and 100 rows, signal 2 starts at double 256.
        auto buffer = std::make_shared<bulk_buffer>(values.take_columns(stride));
        for (std::size_t i = 0; i < layout.names.size(); ++i) {
            wave_signal s;
            s.name = layout.names[i];
            s.owner = buffer;
            s.data = buffer->as<double>() + i * static_cast<std::size_t>(stride);
            s.rows = rows;
            s.sweep_stride = rows;
            s.kind = kind_of(layout, i);
            out.signals.push_back(std::move(s));
        }
        return;
    }
    // Floats become doubles, and a complex signal's parts, two columns,
    // become (re, im) pairs: one pass into a buffer of the arrays' own.
    std::size_t doubles = 0;
    // For 100 rows, one real and one complex signal need 100 + 200 = 300 doubles.
    for (bool c : layout.complex)
        doubles += (c ? 2 : 1) * rows;
    auto buffer = std::make_shared<bulk_buffer>();
    if (doubles > 0 && !buffer->allocate(doubles * sizeof(double)))
        fail_with("vortan_wave: out of memory for the arrays");
    double* at = buffer->as<double>();
    std::vector<double> part;
    // Counts store columns, not signals: a real, a complex and another real signal start at
    // columns 0, 1 and 3.
    int column = 0;
    for (std::size_t i = 0; i < layout.names.size(); ++i) {
        wave_signal s;
        s.name = layout.names[i];
        s.owner = buffer;
        s.data = at;
        s.rows = rows;
        s.sweep_stride = rows;
        s.complex = layout.complex[i];
        s.kind = kind_of(layout, i);
        if (!s.complex) {
            if (rows > 0 && !values.copy_column(column, rows64, at))
                fail_with("vortan_wave: the file holds fewer values than it lists");
            ++column;
            at += rows;
        } else {
            // A column is copied out in one contiguous run, so each half passes through this
            // scratch space before it is interleaved: row 3 lands in at[6] and at[7].
            part.resize(rows);
            for (int half = 0; half < 2; ++half) {
                if (rows > 0 && !values.copy_column(column + half, rows64, part.data()))
                    fail_with("vortan_wave: the file holds fewer values than it lists");
                for (std::size_t r = 0; r < rows; ++r)
                    at[2 * r + half] = part[r];
            }
            column += 2;
            at += 2 * rows;
        }
        out.signals.push_back(std::move(s));
    }
}

} // namespace vortan::waveform
