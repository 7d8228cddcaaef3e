// HSPICE post-format files into a wave_file. The reader's console lines
// become the load_error's text or, after a load that worked, notes.
#include "bulk_memory.h"
#include "hspice_call_scope.h"
#include "loaders.h"
#include "spice_data.h"
#include "spice_record.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace vortan::waveform {

namespace {

// The reader's console while a load runs (the call scope makes loads take
// turns, so one pointer serves).
std::string* hspice_console = nullptr;

void console_line(const char* text) {
    if (hspice_console != nullptr)
        hspice_console->append(text);
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \n") + 1 - first);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!trimmed(line).empty())
            lines.push_back(trimmed(line));
    return lines;
}

const char* hspice_analysis(int kind) {
    switch (kind) {
    case SPICE_KIND_TIME:
        return "transient";
    case SPICE_KIND_FREQUENCY:
        return "ac";
    default:
        return "dc";
    }
}

// The reader's value columns, each a bulk buffer that the arrays then own:
// huge pages, like every other load's values. Taken from the C heap instead,
// each column of a large file would be a fresh mapping of 4 KiB pages
// wherever the process returns freed memory at once (dask's workers do), and
// its page faults would cost more than the reading. Rows a reader does not
// reach stay zero.
struct hspice_columns {
    std::vector<std::shared_ptr<bulk_buffer>> buffers;

    static double* take(void* context, int column, std::size_t rows, std::size_t sweeps) {
        auto& self = *static_cast<hspice_columns*>(context);
        if (column < 0)
            return nullptr;
        if (self.buffers.size() <= static_cast<std::size_t>(column))
            self.buffers.resize(static_cast<std::size_t>(column) + 1);
        auto buffer = std::make_shared<bulk_buffer>();
        if (!buffer->allocate_zeroed(rows * sweeps * sizeof(double)))
            return nullptr;
        self.buffers[static_cast<std::size_t>(column)] = buffer;
        return buffer->as<double>();
    }
    static void give_back(void* context, int column) {
        auto& self = *static_cast<hspice_columns*>(context);
        if (column >= 0 && static_cast<std::size_t>(column) < self.buffers.size())
            self.buffers[static_cast<std::size_t>(column)].reset();
    }
};

struct record_deleter {
    void operator()(SpiceData* sf) const { free_SpiceData(sf); }
};

wave_signal signal_of(const SpiceData& d, int i, const hspice_columns& columns) {
    const auto rows = static_cast<std::size_t>(std::max(d.num_rows, 0));
    const auto sweeps = static_cast<std::size_t>(std::max(d.num_sweeps, 0));
    wave_signal s;
    s.name = d.signal_name(i);
    s.rows = rows;
    s.sweeps = sweeps;
    s.swept = d.num_sweep_vars > 0 || sweeps > 1;
    s.complex = d.signal_width[i] == 2;
    s.kind = signal_kind_of(d.signal_kinds[i]);
    const int k = d.signal_cols[i];
    const bool have = k >= 0 && k + (s.complex ? 1 : 0) < d.num_data_cols &&
                      d.column(k, 0) != nullptr && (!s.complex || d.column(k + 1, 0) != nullptr);
    if (have && !s.complex) {
        // A column holds its sweeps one after the other: the matrix's own
        // layout, so the column becomes the array as it is. Every signal of
        // that column shares its buffer (the record forgets it only once
        // the signals hold it).
        s.data = d.column(k, 0);
        s.owner = columns.buffers.at(static_cast<std::size_t>(k));
        s.sweep_stride = static_cast<std::size_t>(std::max(d.row_capacity, 0));
        return s;
    }
    // A complex signal's parts lie in two columns; numpy wants them side by
    // side, which takes one pass. A signal without values (no rows) is zeros
    // of its shape.
    auto buffer = std::make_shared<bulk_buffer>();
    const std::size_t doubles = rows * sweeps * (s.complex ? 2 : 1);
    if (doubles > 0 && !(have ? buffer->allocate(doubles * sizeof(double))
                              : buffer->allocate_zeroed(doubles * sizeof(double))))
        fail_with("vortan_wave: out of memory for the arrays");
    double* to = buffer->as<double>();
    for (std::size_t w = 0; have && w < sweeps; ++w) {
        const double* re = d.column(k, static_cast<int>(w));
        const double* im = d.column(k + 1, static_cast<int>(w));
        for (std::size_t r = 0; r < rows; ++r) {
            to[2 * (w * rows + r)] = re[r];
            to[2 * (w * rows + r) + 1] = im[r];
        }
    }
    s.data = to;
    s.owner = buffer;
    s.sweep_stride = rows;
    return s;
}

} // namespace

wave_file load_hspice(byte_source& source, const std::string& path) {
    hspice_columns columns;
    const spice_column_store store{hspice_columns::take, hspice_columns::give_back, &columns};
    std::string console;
    hspice_call_scope scope(
        {[](std::size_t count, std::size_t size) { return std::calloc(count, size); },
         [](void* p) { std::free(p); }, console_line},
        hs_reader_form::current);
    hspice_console = &console;
    struct console_off {
        ~console_off() { hspice_console = nullptr; }
    } off;

    const std::unique_ptr<SpiceData, record_deleter> sf(
        read_hspice_record(scope, source, &store, false));
    if (!sf) {
        const std::string text = trimmed(console);
        fail_with(text.empty() ? cannot_open(path).c_str() : text.c_str());
    }

    wave_file out;
    out.format = "hspice";
    out.notes = lines_of(console);
    const SpiceData& d = *sf;
    out.analysis = d.num_signals > 0 ? hspice_analysis(d.signal_kinds[0]) : "";
    for (int i = 0; i < d.num_signals; ++i)
        out.signals.push_back(signal_of(d, i, columns));
    const auto sweeps = static_cast<std::size_t>(std::max(d.num_sweeps, 0));
    for (int v = 0; v < d.num_sweep_vars; ++v) {
        auto values =
            std::make_shared<std::vector<double>>(d.sweep_values(v), d.sweep_values(v) + sweeps);
        wave_signal s;
        s.name = d.sweep_name(v);
        s.data = values->data();
        s.owner = values;
        s.rows = sweeps;
        s.sweep_stride = sweeps;
        out.sweep_values.push_back(std::move(s));
    }
    return out;
}

} // namespace vortan::waveform
