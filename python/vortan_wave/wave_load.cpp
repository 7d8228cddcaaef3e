#include "wave_load.h"

#include "format_choice.h"

#include "bulk_memory.h"
#include "column_values.h"
#include "frame_reader.h"
#include "hspice_reader.h"
#include "library_build.h"
#include "library_conventions.h"
#include "name_list.h"
#include "ngspice_raw.hpp"
#include "ngspice_raw_messages.hpp"
#include "spice_data.h"
#include "spice_data_host.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <span>
#include <sstream>

namespace vortan::python {

namespace {

using waveform::bulk_buffer;
using waveform::column_values;

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// The block reader keeps the file's byte order in a process-wide flag of its
// C interface, and the HSPICE reader keeps its block counters and console in
// process-wide state too: loads of those formats take turns. The ngspice
// core keeps everything in its arguments, so raw files load side by side.
std::mutex block_reader_turn;
std::mutex hspice_reader_turn;

[[noreturn]] void fail_with(const char* text) {
    throw load_error(text);
}

std::string cannot_open(const std::string& path) {
    char text[waveform::error_text_size];
    waveform::write_message(text, "Error using pullwave('%s'):\n  -> file can't be opened",
                            path.c_str());
    return text;
}

// A load's columns become the arrays' memory: one huge-page buffer that
// every array of the file shares and the last one to go frees.
struct column_layout {
    std::vector<std::string> names;
    std::vector<bool> complex;
};

void columns_to_signals(column_values& values, std::size_t rows, const column_layout& layout,
                        wave_file& out) {
    const bool any_complex =
        std::find(layout.complex.begin(), layout.complex.end(), true) != layout.complex.end();
    const auto rows64 = static_cast<std::int64_t>(rows);
    if (values.bits() == 64 && !any_complex && rows > 0 && values.rows() >= rows64) {
        // Real doubles: the store's columns are the arrays as they stand.
        std::int64_t stride = 0;
        auto buffer = std::make_shared<bulk_buffer>(values.take_columns(stride));
        for (std::size_t i = 0; i < layout.names.size(); ++i) {
            wave_signal s;
            s.name = layout.names[i];
            s.owner = buffer;
            s.data = buffer->as<double>() + i * static_cast<std::size_t>(stride);
            s.rows = rows;
            s.sweep_stride = rows;
            out.signals.push_back(std::move(s));
        }
        return;
    }
    // Floats become doubles, and a complex signal's parts, two columns,
    // become (re, im) pairs: one pass into a buffer of the arrays' own.
    std::size_t doubles = 0;
    for (bool c : layout.complex)
        doubles += (c ? 2 : 1) * rows;
    auto buffer = std::make_shared<bulk_buffer>();
    if (doubles > 0 && !buffer->allocate(doubles * sizeof(double)))
        fail_with("vortan_wave: out of memory for the arrays");
    double* at = buffer->as<double>();
    std::vector<double> part;
    int column = 0;
    for (std::size_t i = 0; i < layout.names.size(); ++i) {
        wave_signal s;
        s.name = layout.names[i];
        s.owner = buffer;
        s.data = at;
        s.rows = rows;
        s.sweep_stride = rows;
        s.complex = layout.complex[i];
        if (!s.complex) {
            if (rows > 0 && !values.copy_column(column, rows64, at))
                fail_with("vortan_wave: the file holds fewer values than it lists");
            ++column;
            at += rows;
        } else {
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

// ---- block format ---------------------------------------------------------

wave_file load_block(const std::string& path) {
    std::lock_guard turn(block_reader_turn);
    char error[waveform::error_text_size];
    waveform::write_null(error);
    waveform::library_host host(path.c_str(), error);
    // The chains are the reader's; they go on every path out.
    auto header = std::unique_ptr<header_frame, std::function<void(header_frame*)>>(
        waveform::init_header_frame(host),
        [&host](header_frame* h) { waveform::free_header_frames(host, h); });
    auto names = std::unique_ptr<name_list, std::function<void(name_list*)>>(
        waveform::init_name_list(host),
        [&host](name_list* n) { waveform::free_name_list(host, n); });
    if (!header || !names)
        fail_with("vortan_wave: out of memory for the header");
    column_values values;
    int num_sigs = 0;
    int num_samples = 0;
    int result = waveform::load_blocks_from_file(host, path.c_str(), header.get(), values,
                                                 &num_sigs, &num_samples);
    if (result == 0 && !values.finish()) {
        host.fail(waveform::read_failure::no_memory_data_buffer);
        result = 1;
    }
    if (result == 0)
        result = waveform::extract_signal_names(host, header.get(), num_sigs, names.get());
    if (result != 0)
        fail_with(error);

    wave_file out;
    out.format = "block";
    column_layout layout;
    for (int i = 0; i < num_sigs; ++i) {
        const name_list* node = waveform::name_at(names.get(), i);
        layout.names.emplace_back(node != nullptr ? node->name : "");
        layout.complex.push_back(false);
    }
    columns_to_signals(values, static_cast<std::size_t>(std::max(num_samples, 0)), layout, out);
    return out;
}

// ---- ngspice raw ----------------------------------------------------------

struct raw_names final : ngspice_raw::variable_sink {
    std::vector<std::pair<std::string, int>> variables;
    bool add(int index, std::string_view name, int kind) override {
        if (index == 0)
            variables.clear();
        variables.emplace_back(std::string(name), kind);
        return true;
    }
};

// The kept values, de-interleaved into columns as they arrive. The columns
// are sized for the points the header promises, but never for more than the
// rest of the file can hold.
struct raw_columns final : ngspice_raw::value_sink {
    raw_columns(column_values& values, int width, int points, std::uint64_t remaining)
        : values(values), width(width), points(points), remaining(remaining) {}
    column_values& values;
    int width;
    int points;
    std::uint64_t remaining;
    bool sized = false;

    std::span<double> space() override {
        if (!sized) {
            sized = true;
            std::int64_t rows = points;
            if (remaining > 0)
                rows = std::min<std::int64_t>(
                    rows, static_cast<std::int64_t>(remaining / (sizeof(double) * width)) + 1);
            if (!values.start(width, 64, rows))
                return {};
        }
        void* room = values.room();
        return room != nullptr ? std::span<double>(static_cast<double*>(room), values.room_values())
                               : std::span<double>();
    }
    void commit(std::size_t count) override { values.commit(count); }
};

const char* analysis_name(int code) {
    switch (code) {
    case ngspice_raw::analysis_transient:
        return "transient";
    case ngspice_raw::analysis_ac:
        return "ac";
    case ngspice_raw::analysis_dc:
        return "dc";
    case ngspice_raw::analysis_operating_point:
        return "op";
    case ngspice_raw::analysis_noise:
        return "noise";
    default:
        return "";
    }
}

wave_file load_ngspice(const std::string& path, std::FILE* file) {
    char error[waveform::error_text_size];
    waveform::write_null(error);
    ngspice_raw::plot_layout layout;
    auto fail = [&](const ngspice_raw::status& st) {
        ngspice_raw::write_load_failure(st, path.c_str(), layout.num_sigs, error);
        fail_with(error);
    };
    ngspice_raw::file_source src(file);
    ngspice_raw::status st = ngspice_raw::size_plot(src, layout);
    if (!st.ok())
        fail(st);
    raw_names names;
    int analysis = ngspice_raw::analysis_unknown;
    st = ngspice_raw::read_variables(src, layout, ngspice_raw::naming_style::library, analysis,
                                     names);
    if (!st.ok())
        fail(st);

    column_layout columns;
    int width = 0;
    for (const auto& [name, kind] : names.variables) {
        // In a complex plot every variable but the frequency keeps two values.
        const bool two = layout.complex_data_flag == 1 && kind != ngspice_raw::kind_frequency &&
                         kind != ngspice_raw::kind_time;
        columns.names.push_back(name);
        columns.complex.push_back(two);
        width += two ? 2 : 1;
    }
    if (width != layout.num_sig_vals)
        fail_with(("vortan_wave: the variables of '" + path + "' do not fit its values").c_str());

    column_values values;
    const auto points = static_cast<std::size_t>(std::max(layout.num_samples, 0));
    if (width > 0 && points > 0) {
        raw_columns sink(values, width, layout.num_samples, src.remaining());
        st = ngspice_raw::read_values(src, layout, analysis, sink);
        if (!values.finish() && st.ok())
            st = {ngspice_raw::failure::no_memory_values};
        if (!st.ok())
            fail(st);
    }

    wave_file out;
    out.format = "ngspice";
    out.analysis = analysis_name(analysis);
    columns_to_signals(values, points, columns, out);
    if (analysis == ngspice_raw::analysis_dc && !out.signals.empty()) {
        const std::size_t ramps = ngspice_raw::count_sweep_ramps(out.signals[0].data, points);
        if (ramps > 1) {
            for (wave_signal& s : out.signals) {
                s.rows = points / ramps;
                s.sweeps = ramps;
                s.sweep_stride = s.rows;
                s.swept = true;
            }
        }
    }
    return out;
}

// ---- HSPICE post format ---------------------------------------------------

// The reader's console while a load runs: its lines become the exception's
// text or, after a load that worked, warnings.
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
// its page faults would cost more than the reading.
struct hspice_columns {
    std::vector<std::shared_ptr<bulk_buffer>> buffers;

    static double* take(void* context, int column, std::size_t rows, std::size_t sweeps) {
        auto& self = *static_cast<hspice_columns*>(context);
        if (column < 0)
            return nullptr;
        if (self.buffers.size() <= static_cast<std::size_t>(column))
            self.buffers.resize(static_cast<std::size_t>(column) + 1);
        auto buffer = std::make_shared<bulk_buffer>();
        const std::size_t bytes = rows * sweeps * sizeof(double);
        if (!buffer->allocate(bytes))
            return nullptr;
        // Rows a reader does not reach stay zero. A fresh mapping is zero
        // already; a small buffer from the heap is not.
        if (bytes < (std::size_t{2} << 20))
            std::memset(buffer->data(), 0, bytes);
        self.buffers[static_cast<std::size_t>(column)] = buffer;
        return buffer->as<double>();
    }
    static void give_back(void* context, int column) {
        auto& self = *static_cast<hspice_columns*>(context);
        if (column >= 0 && static_cast<std::size_t>(column) < self.buffers.size())
            self.buffers[static_cast<std::size_t>(column)].reset();
    }
};

wave_file load_hspice(const std::string& path, std::FILE* file) {
    std::lock_guard turn(hspice_reader_turn);
    hspice_columns columns;
    const spice_column_store store{hspice_columns::take, hspice_columns::give_back, &columns};
    struct store_off {
        const spice_column_store* previous;
        ~store_off() { spice_set_column_store(previous); }
    } store_in_force{spice_set_column_store(&store)};
    std::string console;
    hspice_console = &console;
    struct console_off {
        ~console_off() { hspice_console = nullptr; }
    } off;
    const spice_data_host_scope host(
        {[](std::size_t count, std::size_t size) { return std::calloc(count, size); },
         [](void* p) { std::free(p); }, console_line});
    GLOBAL_VORTAN_FLAG = 0;
    hs_form = hs_reader_form::current;

    hs_source source(file);
    char format_name[HS_FORMAT_NAME_LEN] = "";
    std::unique_ptr<SpiceData, void (*)(SpiceData*)> sf(hs_allocate_sf(source, format_name),
                                                        free_SpiceData);
    const bool read = sf != nullptr && hs_determine_variables(source, sf.get(), format_name) != 0 &&
                      hs_read_sweeps(source, sf.get(), format_name) == 0;
    if (!read) {
        const std::string text = trimmed(console);
        fail_with(text.empty() ? cannot_open(path).c_str() : text.c_str());
    }

    wave_file out;
    out.format = "hspice";
    out.notes = lines_of(console);
    SpiceData& d = *sf;
    out.analysis = d.num_signals > 0 ? hspice_analysis(d.signal_kinds[0]) : "";
    const auto rows = static_cast<std::size_t>(std::max(d.num_rows, 0));
    const auto sweeps = static_cast<std::size_t>(std::max(d.num_sweeps, 0));
    const auto stride = static_cast<std::size_t>(std::max(d.row_capacity, 0));
    const bool swept = d.num_sweep_vars > 0 || sweeps > 1;
    for (int i = 0; i < d.num_signals; ++i) {
        wave_signal s;
        s.name = d.signal_name(i);
        s.rows = rows;
        s.sweeps = sweeps;
        s.swept = swept;
        s.complex = d.signal_width[i] == 2;
        const int k = d.signal_cols[i];
        const bool have = k >= 0 && k + (s.complex ? 1 : 0) < d.num_data_cols &&
                          d.column(k, 0) != nullptr &&
                          (!s.complex || d.column(k + 1, 0) != nullptr);
        if (!have || s.complex) {
            // A complex signal's parts lie in two columns; numpy wants them
            // side by side, which takes one pass. A signal without values
            // (no rows) is zeros of its shape.
            auto buffer = std::make_shared<bulk_buffer>();
            const std::size_t doubles = rows * sweeps * (s.complex ? 2 : 1);
            if (doubles > 0 && !buffer->allocate(doubles * sizeof(double)))
                fail_with("vortan_wave: out of memory for the arrays");
            double* to = buffer->as<double>();
            if (have) {
                for (std::size_t w = 0; w < sweeps; ++w) {
                    const double* re = d.column(k, static_cast<int>(w));
                    const double* im = d.column(k + 1, static_cast<int>(w));
                    for (std::size_t r = 0; r < rows; ++r) {
                        to[2 * (w * rows + r)] = re[r];
                        to[2 * (w * rows + r) + 1] = im[r];
                    }
                }
            } else if (doubles > 0) {
                std::memset(to, 0, doubles * sizeof(double));
            }
            s.data = to;
            s.owner = buffer;
            s.sweep_stride = rows;
        } else {
            // A column holds its sweeps one after the other: the matrix's
            // own layout, so the column becomes the array as it is. Every
            // signal of that column shares its buffer (the record forgets
            // it only once the signals hold it).
            s.data = d.column(k, 0);
            s.owner = columns.buffers.at(static_cast<std::size_t>(k));
            s.sweep_stride = stride;
        }
        out.signals.push_back(std::move(s));
    }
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

} // namespace

wave_file load_file(const std::string& path) {
    file_ptr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw load_error(cannot_open(path));
    unsigned char head[head_size] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    std::rewind(file.get());
    switch (kind_of(head, got)) {
    case file_kind::block:
        // The block reader opens the file itself, as its library does.
        file.reset();
        return load_block(path);
    case file_kind::ngspice:
        return load_ngspice(path, file.get());
    case file_kind::hspice:
        break;
    }
    return load_hspice(path, file.get());
}

} // namespace vortan::python
