/*
 * Loads one ngspice plot into a SpiceData record in passes that share an ngsp_state. Sizing fills
 * the layout and creates the record, the variable pass adds names, kinds, widths and the analysis
 * type, the reading pass places the values, and the ramp split may then regroup the rows into
 * sweeps. They must run in that order, since each relies on what the earlier ones left in the
 * state or the record. The shared core does the parsing and delivers its results through the two
 * sink classes, and report() words the failures for the console.
 */
#include "ngspice_record.h"

#include "spice_data_host.h"

#include <array>
#include <string>

namespace {

using ngspice_raw::failure;

// sf may be null, as it is during sizing when no record exists yet; only the incomplete-list
// message looks at it, and it then prints 0. A not_raw status prints nothing, because the caller
// may still try another reader.
void report(const ngspice_raw::status& st, const SpiceData* sf) {
    const char* text = st.text.c_str();
    switch (st.what) {
    case failure::none:
    case failure::not_raw:
        break;
    case failure::num_signals_undefined:
        spice_printf("Error:  num_signals is undefined!\n");
        break;
    case failure::num_samples_undefined:
        spice_printf("Error:  data_cols is undefined!\n");
        break;
    case failure::count_out_of_range:
        spice_printf("Error:  variable or point count %d in ngspice rawfile is out of range\n",
                     st.field);
        break;
    case failure::complex_not_ac:
        spice_printf("Error:  complex data encountered but not AC analysis\n");
        break;
    case failure::misnumbered:
        spice_printf("Error:  variable list in ngspice rawfile is not numbered correctly\n");
        break;
    case failure::missing_field:
        spice_printf("Error:  variable %d in ngspice rawfile is listed without a name or a type\n",
                     st.field);
        break;
    case failure::list_incomplete:
        spice_printf("Error:  variable list in ngspice rawfile ends before its %d variables are "
                     "listed\n",
                     sf != nullptr ? sf->num_signals : 0);
        break;
    case failure::voltage_label:
        spice_printf("Error:  voltage_signal '%s' is not labeled correctly\n", text);
        break;
    case failure::current_label:
        spice_printf("Error:  current_signal '%s' is not labeled correctly\n", text);
        break;
    case failure::frequency_name:
        spice_printf("Error:  frequency signal name must be 'frequency'\n");
        spice_printf("        instead of '%s'\n", text);
        break;
    case failure::time_name:
        spice_printf("Error:  time signal name must be 'time'\n");
        spice_printf("        instead of '%s'\n", text);
        break;
    case failure::text_values:
        spice_printf("Error:  ngspice rawfile holds its values as text ('Values:'); only binary "
                     "raw files can be read\n");
        break;
    case failure::no_values:
        spice_printf("Error:  plot in ngspice rawfile ends without its values ('Binary:' line "
                     "missing)\n");
        break;
    case failure::eof_at_field:
        spice_printf("error in ngsp_read_column for data vars: unexpected EOF at field %d\n",
                     st.field);
        break;
    case failure::eof_at_field_ac:
        spice_printf("error in ngsp_read_column for data vars: unexpected EOF at field 0\n");
        break;
    case failure::no_memory_names:
    case failure::no_memory_values:
        spice_printf("error in 'ngsp_read_column':  mxCalloc call failed - \n");
        spice_printf("  not enough memory!!\n");
        break;
    }
}

// Names, kinds, columns and widths of the variables, in list order.
class record_variables final : public ngspice_raw::variable_sink {
  public:
    record_variables(SpiceData* sf, bool complex_plot) : sf_(sf), complex_(complex_plot) {}

    // The index check protects the per-signal arrays, which hold exactly num_signals entries; an
    // index outside them is refused with false before anything is written.
    bool add(int index, std::string_view name, int kind) override {
        if (index < 0 || index >= sf_->num_signals) {
            return false;
        }
        // A string_view need not end in a NUL, but spice_copy_name expects a C string, so the name
        // goes through a std::string.
        const std::string copy(name);
        spice_copy_name(sf_->signal_name(index), copy.c_str());
        sf_->signal_kinds[index] = kind;
        sf_->signal_cols[index] = index;
        // In a complex plot a voltage, current or other signal has a real and an imaginary part
        // and takes two values per point; any other kind takes one, as does every signal of a real
        // plot.
        const bool two_values =
            complex_ && (kind == ngspice_raw::kind_voltage || kind == ngspice_raw::kind_current ||
                         kind == ngspice_raw::kind_other);
        sf_->signal_width[index] = two_values ? 2 : 1;
        return true;
    }

  private:
    SpiceData* sf_;
    bool complex_;
};

// The kept values arrive point after point; value k of a point goes to
// column k, at the point's row.
class record_columns final : public ngspice_raw::value_sink {
  public:
    explicit record_columns(SpiceData* sf) : sf_(sf) {}

    // Lends out the whole staging array. The values written to its front count only once commit()
    // is told how many there are, and the next batch overwrites them.
    std::span<double> space() override { return stage_; }

    // placed_ runs on across batches, so a point may be split between two commits. With 3 columns,
    // the value placed when placed_ is 7 goes to row 2, column 1. num_data_cols must not be zero.
    void commit(std::size_t count) override {
        const auto cols = static_cast<unsigned long long>(sf_->num_data_cols);
        for (std::size_t i = 0; i < count; ++i, ++placed_) {
            const unsigned long long row = placed_ / cols;
            // Values beyond the allocated rows are dropped instead of being written past the end
            // of a column. With a capacity of 0 this also keeps the null column pointer from being
            // used.
            if (row < static_cast<unsigned long long>(sf_->row_capacity)) {
                sf_->column(static_cast<int>(placed_ % cols), 0)[row] = stage_[i];
            }
        }
    }

    // Counts only whole points: 7 values over 3 columns make 2 rows, and the seventh value is left
    // out of the count.
    int rows() const {
        return static_cast<int>(placed_ / static_cast<unsigned long long>(sf_->num_data_cols));
    }

  private:
    SpiceData* sf_;
    std::array<double, 2048> stage_{};
    unsigned long long placed_ = 0;
};

} // namespace

ngsp_sizing ngsp_allocate_sf(ngspice_raw::byte_source& src, ngsp_state& state, SpiceData*& sf) {
    sf = nullptr;
    const ngspice_raw::status st = ngspice_raw::size_plot(src, state.layout);
    // Tested ahead of the general failure check, which would print through report() and return
    // failed instead.
    if (st.what == failure::not_raw) {
        return ngsp_sizing::not_raw;
    }
    if (!st.ok()) {
        report(st, nullptr);
        return ngsp_sizing::failed;
    }
    const ngspice_raw::plot_layout& l = state.layout;
    // The plot starts as a single sweep of num_samples rows without sweep variables. A null result
    // has already had its message printed by init_SpiceData.
    sf = init_SpiceData(l.num_sigs, 0, l.num_sig_vals, l.num_samples, 1, 0, 0, -1,
                        l.operating_point_flag);
    return sf != nullptr ? ngsp_sizing::created : ngsp_sizing::failed;
}

int ngsp_determine_variables(ngspice_raw::byte_source& src, SpiceData* sf, ngsp_state& state) {
    record_variables sink(sf, state.layout.complex_data_flag == 1);
    const ngspice_raw::status st = ngspice_raw::read_variables(
        src, state.layout, ngspice_raw::naming_style::extension, state.analysis_type, sink);
    // Stored before the status is checked, so the record carries the analysis type even when this
    // pass fails.
    sf->analysis_kind = state.analysis_type;
    if (!st.ok()) {
        report(st, sf);
        return 0;
    }
    return 1;
}

int ngsp_read_columns(ngspice_raw::byte_source& src, SpiceData* sf, const ngsp_state& state,
                      int& rows_read) {
    rows_read = 0;
    sf->cur_sweep = 0;
    sf->cur_row = 0;
    // The widths must fit the columns the sizing pass counted; a plot whose
    // kinds say otherwise cannot be laid out and is not read.
    int width_sum = 0;
    for (int i = 0; i < sf->num_signals; ++i) {
        width_sum += sf->signal_width[i];
    }
    // Widths of 1, 2 and 2 need 5 columns: a record with 5 passes, while one with 4 is refused
    // before any value is read.
    if (width_sum > sf->num_data_cols) {
        spice_printf("error in 'ngsp_read_column': data overflow\n");
        return 1;
    }
    record_columns sink(sf);
    const ngspice_raw::status st =
        ngspice_raw::read_values(src, state.layout, state.analysis_type, sink);
    // Set before the status is checked, so the points read whole before an early end are still
    // reported to the caller along with the failure.
    rows_read = sink.rows();
    sf->cur_row = rows_read;
    if (!st.ok()) {
        report(st, sf);
        return 1;
    }
    return 0;
}

void ngsp_split_ramps(SpiceData* sf, int rows_read) {
    // Rows past those read are zeros, not a ramp; fewer than two points give
    // no direction and stay one sweep.
    if (rows_read < 2 || sf->num_data_cols < 1 || sf->column(0, 0) == nullptr) {
        return;
    }
    // Column 0 holds the independent variable, whose restarts mark the sweeps.
    const int sweeps =
        static_cast<int>(ngspice_raw::count_sweep_ramps(sf->column(0, 0), std::size_t(rows_read)));
    if (sweeps > 1) {
        // Only the counts change and no value moves: 303 rows holding 3 ramps become 3 sweeps of
        // 101 rows, one after another in the same buffers. row_capacity keeps the size given at
        // creation.
        sf->num_sweeps = sweeps;
        sf->num_rows = sf->row_capacity / sweeps;
    }
}
