#include "ngspice_raw.hpp"

#include "bulk_memory.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ngspice_raw {

namespace {

constexpr std::string_view title_prefix = "Title: ";
constexpr std::string_view plotname_prefix = "Plotname: ";
constexpr std::string_view flags_prefix = "Flags: ";
constexpr std::string_view variables_prefix = "No. Variables: ";
constexpr std::string_view points_prefix = "No. Points: ";
constexpr std::string_view list_prefix = "Variables:";
constexpr std::string_view binary_prefix = "Binary:";
constexpr std::string_view values_prefix = "Values:";

bool begins_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A line as read: up to the first NUL the piece holds, like the C string
// functions see it.
std::string_view line_of(const char* buf) {
    return std::string_view(buf, std::strlen(buf));
}

// Reads the decimal count that follows a prefix the way atoi would, but
// saturating instead of overflowing, so that absurd counts can be refused.
long long count_after(std::string_view line, std::string_view prefix) {
    const std::string rest(line.substr(prefix.size()));
    return std::strtoll(rest.c_str(), nullptr, 10);
}

bool wanted_analysis(int code) {
    return code == analysis_transient || code == analysis_ac || code == analysis_dc ||
           code == analysis_noise;
}

bool is_complex_flags(std::string_view line) {
    return begins_with(line.substr(flags_prefix.size()), "complex");
}

// The counts of the plot whose header is being read, kept for every plot so
// that the values of plots passed over can be skipped by their size instead
// of being scanned as if they were text.
struct plot_counts {
    long long vars = -1;
    long long points = -1;
    bool complex = false;

    void skip_values(byte_source& src) const {
        if (vars < 0 || points < 0)
            return;
        const std::uint64_t width = complex ? 16 : 8;
        const std::uint64_t per_point = static_cast<std::uint64_t>(vars) * width;
        const std::uint64_t pts = static_cast<std::uint64_t>(points);
        if (per_point != 0 && pts > UINT64_MAX / per_point) {
            src.skip(UINT64_MAX);
            return;
        }
        src.skip(pts * per_point);
    }
};

struct scan_result {
    long long vars = -1;
    long long points = -1;
    bool complex = false;
};

// One walk over the plot headers, taking the first plot `take` accepts. The
// walk ends at the taken plot's "Binary:" line: what follows is its values,
// which cannot change its counts.
template <typename Take> scan_result scan_headers(byte_source& src, Take take) {
    scan_result found;
    plot_counts current;
    bool in_plot = false;
    char buf[line_buffer_size];
    while (src.read_line(buf, sizeof buf)) {
        const std::string_view line = line_of(buf);
        if (begins_with(line, plotname_prefix)) {
            if (in_plot)
                break;
            current = plot_counts{};
            if (take(analysis_of(line.substr(plotname_prefix.size())))) {
                in_plot = true;
                found.complex = false;
            }
        } else if (begins_with(line, flags_prefix)) {
            current.complex = is_complex_flags(line);
            if (in_plot)
                found.complex = current.complex;
        } else if (begins_with(line, variables_prefix)) {
            current.vars = count_after(line, variables_prefix);
            if (in_plot)
                found.vars = current.vars;
        } else if (begins_with(line, points_prefix)) {
            current.points = count_after(line, points_prefix);
            if (in_plot)
                found.points = current.points;
        } else if (begins_with(line, binary_prefix)) {
            if (in_plot)
                break;
            current.skip_values(src);
        }
    }
    return found;
}

// Splits a list line into fields separated by blanks or tabs.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    auto is_sep = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < line.size()) {
        while (i < line.size() && is_sep(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_sep(line[i]))
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool index_is(std::string_view field, int want) {
    if (field.empty() || field.size() > 10)
        return false;
    long long v = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    return v == want;
}

void apply_device_rule(std::string& name) {
    if (name.empty() || name[0] != '@')
        return;
    name.erase(0, 1);
    for (char& c : name) {
        if (c == '[')
            c = '_';
        else if (c == ']')
            c = ' ';
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
}

} // namespace

int analysis_of(std::string_view text) {
    if (begins_with(text, "Transient Analysis"))
        return analysis_transient;
    if (begins_with(text, "AC Analysis"))
        return analysis_ac;
    if (begins_with(text, "DC transfer characteristic"))
        return analysis_dc;
    if (begins_with(text, "Operating Point"))
        return analysis_operating_point;
    if (begins_with(text, "Noise Spectral Density"))
        return analysis_noise;
    return analysis_unknown;
}

status size_plot(byte_source& src, plot_layout& layout) {
    layout = plot_layout{};
    char buf[line_buffer_size];
    if (!src.rewind() || !src.read_line(buf, sizeof buf) ||
        !begins_with(line_of(buf), title_prefix))
        return {failure::not_raw};

    src.rewind();
    scan_result found = scan_headers(src, wanted_analysis);
    if (found.vars == -1) {
        // No plot of a swept analysis: an operating point alone is still a
        // result worth reading.
        src.rewind();
        found = scan_headers(src, [](int code) { return code == analysis_operating_point; });
        if (found.vars != -1)
            layout.operating_point_flag = 1;
    }
    if (found.vars == -1)
        return {failure::num_signals_undefined};
    // Every kept value of a point is counted in an int, and so is 2n - 1.
    if (found.vars < 1 || found.vars > INT_MAX / 2)
        return {failure::count_out_of_range,
                static_cast<int>(std::clamp<long long>(found.vars, INT_MIN, INT_MAX))};
    const int n = static_cast<int>(found.vars);
    layout.num_sigs = n;
    layout.complex_data_flag = found.complex ? 1 : 0;
    layout.num_sig_vals = found.complex ? 2 * n - 1 : n;
    if (found.points == -1)
        return {failure::num_samples_undefined};
    if (found.points < 0 || found.points > INT_MAX)
        return {failure::count_out_of_range,
                static_cast<int>(std::clamp<long long>(found.points, INT_MIN, INT_MAX))};
    layout.num_samples = static_cast<int>(found.points);
    return {};
}

status name_variable(int index, std::string_view s, std::string_view t, naming_style style,
                     named_variable& out) {
    // The extension applies the rules to the independent variable as to any
    // other and names it after its kind at the end.
    const bool rename_first = style == naming_style::library && index == 0;
    std::string name(s);
    int kind = kind_other;
    if (t == "voltage") {
        kind = s == "v(i-sweep)" ? kind_current : kind_voltage;
        if (rename_first) {
            name = s == "v(i-sweep)" ? "CURRENT" : "VOLTAGE";
        } else if (begins_with(s, "v(")) {
            if (!ends_with(s, ")"))
                return {failure::voltage_label, 0, std::string(s)};
            name = std::string(s.substr(2, s.size() - 3));
        }
    } else if (t == "current") {
        kind = kind_current;
        if (rename_first) {
            name = "CURRENT";
        } else if (begins_with(s, "i(")) {
            if (!ends_with(s, ")"))
                return {failure::current_label, 0, std::string(s)};
            name = "i_" + std::string(s.substr(2, s.size() - 3));
        }
    } else if (t == "frequency") {
        kind = kind_frequency;
        if (s != "frequency")
            return {failure::frequency_name, 0, std::string(s)};
        name = "FREQUENCY";
    } else if (t == "time") {
        kind = kind_time;
        if (s != "time")
            return {failure::time_name, 0, std::string(s)};
        name = "TIME";
    } else if (rename_first) {
        name = "UNKNOWN";
    }
    apply_device_rule(name);
    if (style == naming_style::extension && index == 0) {
        switch (kind) {
        case kind_voltage:
            name = "VOLTAGE";
            break;
        case kind_current:
            name = "CURRENT";
            break;
        case kind_time:
            name = "TIME";
            break;
        case kind_frequency:
            name = "FREQUENCY";
            break;
        default:
            break;
        }
    }
    out.name = std::move(name);
    out.kind = kind;
    return {};
}

status read_variables(byte_source& src, const plot_layout& layout, naming_style style,
                      int& analysis_type, variable_sink& sink) {
    const int n = layout.num_sigs;
    bool selected = false;
    bool in_list = false;
    int i = 0;
    plot_counts current;
    char buf[line_buffer_size];
    src.rewind();
    while (src.read_line(buf, sizeof buf)) {
        const std::string_view line = line_of(buf);
        // Inside the list every line is a list line, whatever it begins with,
        // so that a list shorter than its count cannot swallow the header.
        if (selected && in_list && i < n) {
            const auto f = fields_of(line);
            if (f.empty() || !index_is(f[0], i))
                return {failure::misnumbered};
            if (f.size() < 3)
                return {failure::missing_field, i};
            named_variable v;
            if (status st = name_variable(i, f[1], f[2], style, v); !st.ok())
                return st;
            if (!sink.add(i, v.name, v.kind))
                return {failure::no_memory_names};
            ++i;
            continue;
        }
        if (begins_with(line, plotname_prefix)) {
            if (selected) {
                // The chosen plot ended without its values: reading on would
                // take the next plot's header for numbers.
                return {failure::no_values};
            }
            current = plot_counts{};
            analysis_type = analysis_of(line.substr(plotname_prefix.size()));
            selected =
                wanted_analysis(analysis_type) ||
                (analysis_type == analysis_operating_point && layout.operating_point_flag == 1);
        } else if (!selected) {
            // Plots passed over: their values are skipped by size.
            if (begins_with(line, flags_prefix))
                current.complex = is_complex_flags(line);
            else if (begins_with(line, variables_prefix))
                current.vars = count_after(line, variables_prefix);
            else if (begins_with(line, points_prefix))
                current.points = count_after(line, points_prefix);
            else if (begins_with(line, binary_prefix))
                current.skip_values(src);
        } else if (begins_with(line, list_prefix)) {
            in_list = true;
            i = 0;
        } else if (begins_with(line, binary_prefix)) {
            if (i < n)
                return {failure::list_incomplete};
            return {};
        } else if (begins_with(line, values_prefix)) {
            return {failure::text_values};
        } else if (begins_with(line, flags_prefix) && is_complex_flags(line) &&
                   analysis_type != analysis_ac) {
            return {failure::complex_not_ac};
        }
    }
    // The file ended inside the header: without a full list there is nothing
    // to name; with one, the data pass meets the end at its first value.
    if (i < n)
        return {failure::list_incomplete};
    return {};
}

status read_values(byte_source& src, const plot_layout& layout, int analysis_type,
                   value_sink& sink) {
    const std::uint64_t kept_per_point = static_cast<std::uint64_t>(layout.num_sig_vals);
    const bool drops_imaginary = analysis_type == analysis_ac;
    const std::uint64_t file_per_point = kept_per_point + (drops_imaginary ? 1 : 0);
    const std::uint64_t total_file =
        static_cast<std::uint64_t>(std::max(layout.num_samples, 0)) * file_per_point;
    if (kept_per_point == 0)
        return {};

    // Maps the first value of the file that could not be read to its message.
    auto eof_at = [&](std::uint64_t file_index) -> status {
        const std::uint64_t p = file_index % file_per_point;
        if (!drops_imaginary)
            return {failure::eof_at_field, static_cast<int>(p)};
        if (p == 1)
            return {failure::eof_at_field_ac, 0};
        return {failure::eof_at_field, static_cast<int>(p == 0 ? 0 : p - 1)};
    };

    // Values are read in large runs, which keeps the number of reads small,
    // and copied into the sink's room; in AC each point's second value is
    // left out on the way.
    constexpr std::size_t stage_values = 1 << 16;
    // The stage is read into over and over: nothing zeroed that the reads
    // overwrite, and for a large file one huge page, not 128 small ones to
    // fault in.
    vortan::waveform::bulk_buffer staging;
    if (!staging.allocate(
            static_cast<std::size_t>(std::min<std::uint64_t>(stage_values, total_file)) *
                sizeof(double),
            total_file >= vortan::waveform::bulk_load_bytes / sizeof(double)))
        return {failure::no_memory_values};
    double* const stage = staging.as<double>();
    std::uint64_t file_index = 0;
    while (file_index < total_file) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(stage_values, total_file - file_index));
        const std::size_t got = src.read(stage, want * sizeof(double)) / sizeof(double);
        std::size_t k = 0;
        while (k < got) {
            const std::uint64_t p = (file_index + k) % file_per_point;
            if (drops_imaginary && p == 1) {
                ++k;
                continue;
            }
            // The run of kept values up to the end of this point (AC) or of
            // what arrived.
            const std::uint64_t point_run = !drops_imaginary ? got - k
                                            : p == 0         ? 1
                                                             : file_per_point - p;
            const std::size_t run =
                static_cast<std::size_t>(std::min<std::uint64_t>(point_run, got - k));
            std::size_t put = 0;
            while (put < run) {
                std::span<double> room = sink.space();
                if (room.empty())
                    return {failure::no_memory_values};
                const std::size_t part = std::min(room.size(), run - put);
                std::memcpy(room.data(), stage + k + put, part * sizeof(double));
                sink.commit(part);
                put += part;
            }
            k += run;
        }
        file_index += got;
        if (got < want)
            return eof_at(file_index);
    }
    return {};
}

std::size_t count_sweep_ramps(const double* x, std::size_t rows) {
    if (rows < 2)
        return 1;
    const bool rising = x[1] > x[0];
    std::size_t ramps = 1;
    for (std::size_t i = 2; i < rows; ++i)
        ramps += rising ? x[i] < x[i - 1] : x[i] > x[i - 1];
    return ramps;
}

} // namespace ngspice_raw
