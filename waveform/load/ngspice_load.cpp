// ngspice raw files into a wave_file, through the raw-file core in the
// library's naming and words.
#include "library_conventions.h"
#include "loaders.h"
#include "ngspice_raw.hpp"
#include "ngspice_raw_messages.hpp"
#include "signal_columns.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

namespace vortan::waveform {

namespace {

// Collects names and kinds in the order they arrive. Index 0 empties the list, so if the variables
// are delivered a second time they replace the first set instead of doubling it.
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

    // The store is sized on the first request, not in the constructor. An empty span tells the
    // reader that there is no memory, either for the columns or for the next stretch of values.
    std::span<double> space() override {
        if (!sized) {
            sized = true;
            std::int64_t rows = points;
            // Whole rows left in the file, plus one for a partial row. With 2400 bytes left and a
            // width of 3, 2400 / 24 + 1 = 101 rows are set aside even if the header promises a
            // million. A remaining count of 0 leaves the header's figure as it is. The width is
            // above 0 here, since the sink is made only then.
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

} // namespace

// Takes three steps over the same source in a fixed order: the layout is sized first, the
// variables are read with it, and the values need both the layout and the analysis found on the
// way.
wave_file load_ngspice(byte_source& src, const std::string& path) {
    char error[error_text_size];
    write_null(error);
    ngspice_raw::plot_layout layout;
    // Captures the layout by reference, so the message uses the signal count known when the step
    // failed. It leaves by exception, and nothing after a call to it runs.
    auto fail = [&](const ngspice_raw::status& st) {
        ngspice_raw::write_load_failure(st, path.c_str(), layout.num_sigs, error);
        fail_with(error);
    };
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
    // Counts the columns as the values will fill them: a complex plot with a frequency and two
    // voltages has 1 + 2 + 2 = 5.
    for (const auto& [name, kind] : names.variables) {
        // In a complex plot every variable but the frequency keeps two values.
        const bool two = layout.complex_data_flag == 1 && kind != ngspice_raw::kind_frequency &&
                         kind != ngspice_raw::kind_time;
        columns.names.push_back(name);
        columns.kinds.push_back(signal_kind_of(kind));
        columns.complex.push_back(two);
        width += two ? 2 : 1;
    }
    // The sink splits the values by this width, so a mismatch with the layout would shift values
    // into the wrong columns.
    if (width != layout.num_sig_vals)
        fail_with(("vortan_wave: the variables of '" + path + "' do not fit its values").c_str());

    column_values values;
    const auto points = static_cast<std::size_t>(std::max(layout.num_samples, 0));
    // A plot without points skips the reading and still yields its signals, each with zero rows.
    if (width > 0 && points > 0) {
        raw_columns sink(values, width, layout.num_samples, src.remaining());
        st = ngspice_raw::read_values(src, layout, analysis, sink);
        // The store is finished even after a failed read, but that read's own status is kept; a
        // failure to finish counts as lack of memory only when the read went well.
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
        // Nested DC sweeps arrive as one long column, and the ramps of the first signal show where
        // it divides. With 30 points and 3 ramps each signal becomes 10 rows by 3 sweeps, starting
        // at values 0, 10 and 20. Only the shape changes; no value is moved.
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

} // namespace vortan::waveform
