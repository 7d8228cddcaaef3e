// The ngspice raw file reader: one core shared by every front door that reads
// raw files. It picks the plot, names the variables and reads the values, and
// reports what went wrong as a failure code with its details; each front door
// turns that into its own words (a library's error buffer, a host console) and
// keeps the names and values where it wants them through the sinks below.
//
// A raw file is a text header per plot followed by that plot's values as
// native doubles ("Binary:"). The header is read in lines of at most
// line_buffer_size - 1 bytes, as ngspice itself writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "byte_source.h"

namespace ngspice_raw {

// The reader takes its bytes through the waveform readers' one seam.
using vortan::waveform::byte_source;
using vortan::waveform::file_source;
using vortan::waveform::memory_source;

constexpr int line_buffer_size = 512;

// Analysis codes, as the front doors report them.
enum analysis_code : int {
    analysis_unknown = -1,
    analysis_transient = 0,
    analysis_ac = 1,
    analysis_dc = 2,
    analysis_operating_point = 3,
    analysis_noise = 4,
};

// Kinds of variable, as the host extension records them.
enum variable_kind : int {
    kind_other = 0,
    kind_time = 1,
    kind_voltage = 2,
    kind_current = 3,
    kind_frequency = 4,
};

enum class failure {
    none,
    not_raw,               // first line is not "Title: "
    num_signals_undefined, // no "No. Variables: " in the chosen plot
    num_samples_undefined, // no "No. Points: " in the chosen plot
    count_out_of_range,    // a count the reader cannot hold; `field` is the count
    complex_not_ac,        // complex flags outside an AC analysis
    misnumbered,           // a list line's index is not its position
    missing_field,         // a list line without name or type; `field` is its index
    list_incomplete,       // the values begin before the list has all its lines
    voltage_label,         // `text` is the name as listed
    current_label,         // `text` is the name as listed
    frequency_name,        // `text` is the name as listed
    time_name,             // `text` is the name as listed
    text_values,           // the plot's values are text ("Values:")
    no_values,             // the next plot begins before the chosen plot's values
    eof_at_field,          // `field` is the kept column that could not be read
    eof_at_field_ac,       // the dropped imaginary part of column 0 could not be read
    no_memory_names,       // a name sink could not take a name
    no_memory_values,      // a value sink could not make room
};

struct status {
    status() = default;
    status(failure what, int field = 0, std::string text = {})
        : what(what), field(field), text(std::move(text)) {}

    failure what = failure::none;
    int field = 0;
    std::string text;

    bool ok() const { return what == failure::none; }
};

// What the sizing pass finds out about the plot the file will be read for.
struct plot_layout {
    int num_sigs = 0;     // variables listed, the independent variable included
    int num_sig_vals = 0; // values kept per point
    int num_samples = 0;  // points
    int complex_data_flag = 0;
    int operating_point_flag = 0;
};

// How the independent variable gets its name: the library renames it while
// applying the rules; the host extension applies the rules as to any other
// variable and then names it after its kind.
enum class naming_style { library, extension };

struct named_variable {
    std::string name;
    int kind = kind_other;
};

// Takes the variables in list order. False when it has no room left.
class variable_sink {
  public:
    virtual ~variable_sink() = default;
    virtual bool add(int index, std::string_view name, int kind) = 0;
};

// Takes the kept values in file order. space() offers room for the next
// values (empty when memory runs out); commit() says how many were put there.
class value_sink {
  public:
    virtual ~value_sink() = default;
    virtual std::span<double> space() = 0;
    virtual void commit(std::size_t count) = 0;
};

int analysis_of(std::string_view plotname_text);

// Sizing pass: chooses the plot (the first transient, AC, DC or noise plot,
// else the first operating point) and sizes it.
status size_plot(byte_source& src, plot_layout& layout);

// Applies the naming rules to variable `index`, named `name` with type word
// `type`.
status name_variable(int index, std::string_view name, std::string_view type, naming_style style,
                     named_variable& out);

// Variable pass: names the chosen plot's variables into `sink` and leaves the
// source just after the plot's "Binary:" line. `analysis_type` follows the
// plot names met on the way.
status read_variables(byte_source& src, const plot_layout& layout, naming_style style,
                      int& analysis_type, variable_sink& sink);

// Data pass: reads num_samples points from the current position and hands
// the kept values to `sink`. In an AC analysis the independent variable's
// imaginary part is read and dropped. Values read before a failure stay with
// the sink.
status read_values(byte_source& src, const plot_layout& layout, int analysis_type,
                   value_sink& sink);

// A nested DC run writes its inner sweep once per outer value, one ramp of
// the first variable after another: every fall (or rise, for a falling ramp)
// starts the next sweep. The number of ramps among the first `rows` values
// of x; fewer than two points give no direction and count as one.
std::size_t count_sweep_ramps(const double* x, std::size_t rows);

} // namespace ngspice_raw
