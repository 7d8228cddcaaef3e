// Reader of HSPICE post-format 9601 files, and of the suite's own 9601 output,
// into a SpiceData record.
//
// Three passes: the sizing pass (hs_allocate_sf) decides the byte order, joins
// the header text, checks the version, counts columns, rows and sweeps and
// creates the record with exact sizes; the header pass (hs_determine_variables)
// names and classifies the signals; the reading pass (hs_read_column, driven
// per sweep by hs_read_sweeps) fills the record. Every problem is a console
// line through spice_data_host.h.
#pragma once

#include "hspice_source.h"
#include "spice_data.h"

#include <cstdint>

// At most this many header blocks are walked looking for the end-of-header mark.
constexpr int MAX_HEADER_BLOCKS = 100;

// The format-name buffer passed between the passes holds at least this many bytes.
constexpr int HS_FORMAT_NAME_LEN = 11;

// 1 while the file being read is the suite's own output (its values are never
// byte-reversed). The extension sets it to 0 at the start of each call.
extern int GLOBAL_VORTAN_FLAG;

// Values read from the current data block and values it holds; one pair for
// the counting pass, one for the reading pass.
struct hs_block_counter {
    int count_for_null_event = 0;
    int next_block_size = 0;
};
extern hs_block_counter hs_sizing_counter;
extern hs_block_counter hs_reading_counter;

// Which form of the reader runs. The older form is the one the Octave build of
// the extension carried: no 64-bit check, plainer first-header messages, and
// the suite's output read only in its old big-endian layout, with fixed-size
// data blocks and no end marks.
enum class hs_reader_form { current, older };
extern hs_reader_form hs_form;

// Reads count 32-bit integers, big-endian unless the format name is
// "hspice_win"; returns the number of whole integers read, or -1 when the
// temporary buffer cannot be had.
int fread_int_values(const char* format_name, std::int32_t* array, int count, hs_source& f);

// Reads one float, reversing its bytes for "hspice" unless the file is the
// suite's own output; 1, or 0 at the end of the file.
int fread_float_values(const char* format_name, float* value, hs_source& f);

// Sizing pass: writes "hspice" or "hspice_win" into format_name (the older
// form may write "vortan") and returns a new record, or prints why not and
// returns null.
SpiceData* hs_allocate_sf(hs_source& f, char* format_name);

// Header pass: 1 with the record's names, kinds, columns and widths filled and
// the source at the first data value; 0 after printing a message.
int hs_determine_variables(hs_source& f, SpiceData* sf, const char* format_name);

// Checks the token list of the header (text from position 256) and returns
// num_data_cols, or -1 after printing a message.
int hs_determine_num_data_rows(const char* text, int num_signals, int num_main_vars, int* iv_code,
                               int num_sweep_params, int* num_sweep_vars);

// Fills kinds, columns, widths and names from the token list; 1 on success,
// 0 after printing a message.
int hs_process_header(const char* text, SpiceData* sf);

// One row of the counting pass, not kept: 0 row read, 1 end of file or short
// row, 2 end mark met.
int hs_validate_column(hs_source& f, int num_data_cols, int row, int num_sweep_vars,
                       int block_values, const char* format_name);

// Reads one row of sweep cur_sweep into the record: 0, or 1 after printing a
// message or when the sweep is full.
int hs_read_column(hs_source& f, SpiceData* sf, const char* format_name);

// Before sweep s > 0: passes over the rest of the previous sweep up to and
// including its end mark and takes the next block's value count. 0, or 1
// after "error: premature file end".
int hs_next_sweep(hs_source& f, SpiceData* sf, const char* format_name);

// The reading pass as the extension runs it: every sweep, row by row. A sweep
// cut short ends with "error:  premature break" and the rest of it stays zero.
// 0, or 1 when the file ended before a sweep began (no result then).
int hs_read_sweeps(hs_source& f, SpiceData* sf, const char* format_name);
