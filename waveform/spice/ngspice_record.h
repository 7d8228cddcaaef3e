// The ngspice raw reader as pullwave runs it: the shared raw-file core picks
// the plot, names the variables and reads the values; this side puts them
// into a SpiceData record and speaks to the host console in the extension's
// own words.
#pragma once

#include "ngspice_raw.hpp"
#include "spice_data.h"

// What the passes hand on to each other.
struct ngsp_state {
    ngspice_raw::plot_layout layout;
    int analysis_type = ngspice_raw::analysis_unknown;
};

enum class ngsp_sizing { not_raw, failed, created };

// Sizing pass. A file whose first line is not "Title: " is not_raw, and
// nothing is printed: the caller tries the HSPICE reader. failed has printed
// its message.
ngsp_sizing ngsp_allocate_sf(ngspice_raw::byte_source& src, ngsp_state& state, SpiceData*& sf);

// Variable pass: names, kinds, columns and widths into the record; 1, or 0
// after printing a message. The source is left at the plot's first value.
int ngsp_determine_variables(ngspice_raw::byte_source& src, SpiceData* sf, ngsp_state& state);

// Reading pass: the plot's points into the record's columns, one sweep. Sets
// rows_read to the points read whole; 1 after printing why reading stopped
// early, else 0.
int ngsp_read_columns(ngspice_raw::byte_source& src, SpiceData* sf, const ngsp_state& state,
                      int& rows_read);

// Splits repeated ramps of the independent variable into sweeps, looking at
// the rows_read points actually read only.
void ngsp_split_ramps(SpiceData* sf, int rows_read);
