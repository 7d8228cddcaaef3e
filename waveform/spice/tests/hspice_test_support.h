// Runs the HSPICE reader's three passes over bytes in memory the way the host
// extension runs them, and keeps what it printed.
#pragma once

#include "hspice_reader.h"
#include "hspice_writer.h"
#include "spice_data.h"
#include "spice_data_host.h"

#include <memory>
#include <string>
#include <vector>

struct spice_data_deleter {
    void operator()(SpiceData* sf) const { free_SpiceData(sf); }
};
using spice_data_ptr = std::unique_ptr<SpiceData, spice_data_deleter>;

// Console lines printed while a capture is alive.
class console_capture {
  public:
    console_capture();
    ~console_capture();
    const std::string& text() const;

  private:
    spice_data_host_scope scope_;
};

struct hs_load_result {
    spice_data_ptr sf; // null when the sizing or header pass failed, or a sweep never began
    std::string console;
    std::string format_name;
};

hs_load_result hs_load(const std::string& bytes, hs_reader_form form = hs_reader_form::current);

// The same passes over the bytes written to a file and read through the
// source's own buffer, as the Python module reads them. An empty result when
// no temporary file can be had.
hs_load_result hs_load_file(const std::string& bytes);

// The header of a transient run with TIME, v(out) and i(vdd).
hs_header_desc transient_header();

// Value j of a sweep's row as stored (real part of column k).
double hs_value(const SpiceData& sf, int sweep, int row, int column);
