// SpiceData: what pullwave's readers (HSPICE post format and ngspice raw) read
// a file into, and what the extension builds its result from.
//
// The record is sized once, from counting passes over the file, and filled
// without growing. Its memory comes from the host of spice_data_host.h.
#pragma once

#include <cstddef>

// Where a record's value columns come from when a host hands out memory of
// its own for them: the host extension's result matrices, which the reading
// pass then fills in place instead of filling buffers that are copied later.
// Without a store the columns come zero-filled from spice_calloc.
struct spice_column_store {
    // Zero-filled memory for column k: rows x sweeps doubles, column-major;
    // null when it cannot be had.
    double* (*take)(void* context, int column, std::size_t rows, std::size_t sweeps);
    // The record is freed while still holding column k (a column taken out
    // with take_column is not given back).
    void (*give_back)(void* context, int column);
    void* context;
};

// Name buffers hold at most 999 characters and the closing NUL.
constexpr int SPICE_NAME_LEN = 1000;

// Signal kinds.
enum : int {
    SPICE_KIND_OTHER = 0,
    SPICE_KIND_TIME = 1,
    SPICE_KIND_VOLTAGE = 2,
    SPICE_KIND_CURRENT = 3,
    SPICE_KIND_FREQUENCY = 4,
};

struct SpiceData {
    char* signal_names = nullptr; // num_signals buffers of SPICE_NAME_LEN bytes
    char* sweep_names = nullptr;  // num_sweep_vars buffers of SPICE_NAME_LEN bytes, or none
    int* signal_kinds = nullptr;  // num_signals
    int analysis_kind = -1;       // ngspice analysis code, -1 when created
    int op_flag = 0;              // 1 when an ngspice operating point was read
    int num_signals = 0;
    int num_data_cols = 0; // values per row
    int num_rows = 0;      // rows per sweep
    int num_main_vars = 0;
    int cur_row = 0;
    int cur_sweep = 0;
    int num_sweeps = 0;
    int num_sweep_vars = 0;
    int num_sweep_params = 0;
    int* signal_cols = nullptr;  // num_signals: column of each signal's first value in a row
    int* signal_width = nullptr; // num_signals: 1, or 2 for a complex signal
    int block_values = 0;        // values in the current data block

    // Column k of sweep s is buffer k + num_data_cols * s. The buffers of one
    // column k lie together, sweep after sweep, in one allocation of
    // num_sweeps * row_capacity doubles: the column-major num_rows x num_sweeps
    // matrix the extension hands to the host, without a copy. row_capacity is
    // num_rows as created and stays so when a reader later regroups the rows
    // into sweeps.
    double** column_bufs = nullptr; // num_data_cols allocations, or none when empty
    int row_capacity = 0;
    double* sweep_store = nullptr; // num_sweep_vars buffers of num_sweeps doubles
    const spice_column_store* column_store = nullptr; // where the columns came from, or none

    char* signal_name(int i) { return signal_names + static_cast<std::size_t>(i) * SPICE_NAME_LEN; }
    const char* signal_name(int i) const {
        return signal_names + static_cast<std::size_t>(i) * SPICE_NAME_LEN;
    }
    char* sweep_name(int v) { return sweep_names + static_cast<std::size_t>(v) * SPICE_NAME_LEN; }
    const char* sweep_name(int v) const {
        return sweep_names + static_cast<std::size_t>(v) * SPICE_NAME_LEN;
    }
    // Column k of sweep s; null when the record holds no rows.
    double* column(int k, int s) {
        return column_bufs[k] == nullptr
                   ? nullptr
                   : column_bufs[k] + static_cast<std::size_t>(s) * row_capacity;
    }
    const double* column(int k, int s) const {
        return column_bufs[k] == nullptr
                   ? nullptr
                   : column_bufs[k] + static_cast<std::size_t>(s) * row_capacity;
    }
    // Buffer `index` of the columns (index = column + num_data_cols * sweep).
    double* columns(long long index) {
        return column(static_cast<int>(index % num_data_cols),
                      static_cast<int>(index / num_data_cols));
    }
    const double* columns(long long index) const {
        return column(static_cast<int>(index % num_data_cols),
                      static_cast<int>(index / num_data_cols));
    }
    // Hands column k's allocation (every sweep of it) to the caller, who frees
    // it through the host or gives it to a host array; the record forgets it.
    double* take_column(int k) {
        double* buf = column_bufs[k];
        column_bufs[k] = nullptr;
        return buf;
    }
    long long column_count() const {
        return static_cast<long long>(num_data_cols) * static_cast<long long>(num_sweeps);
    }
    double* sweep_values(int v) { return sweep_store + static_cast<std::size_t>(v) * num_sweeps; }
    const double* sweep_values(int v) const {
        return sweep_store + static_cast<std::size_t>(v) * num_sweeps;
    }
};

// Creates a record with every buffer zero-filled and analysis_kind -1, or
// prints why it cannot and returns null.
SpiceData* init_SpiceData(int num_signals, int num_main_vars, int num_data_cols, int num_rows,
                          int num_sweeps, int num_sweep_vars, int num_sweep_params,
                          int block_values, int op_flag);

// The store in force for the records created from now on; none until set.
// Returns the store it replaces.
const spice_column_store* spice_set_column_store(const spice_column_store* store);

// Frees the record with all its buffers; null is allowed. Columns that came
// from a store and are still the record's are given back to it.
void free_SpiceData(SpiceData* sf);

// Copies text into a name buffer, cut to the 999 characters it holds.
void spice_copy_name(char* buffer, const char* text);
