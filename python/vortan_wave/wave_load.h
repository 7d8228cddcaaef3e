// The loads behind vortan_wave.load: any of the three waveform formats read
// by the suite's reader cores into buffers that numpy arrays then own.
//
// Nothing here knows Python: a load runs without the interpreter's lock and
// reports a failure as a load_error with the reader's own message; the
// binding turns the result into arrays and the error into FormatError.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vortan::python {

class load_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One signal: rows x sweeps values, column-major, sweep s starting
// `sweep_stride` values after sweep s - 1. Complex signals hold (re, im)
// pairs, so a value is two doubles. `owner` keeps the memory alive; every
// array made from it holds a reference, and the last one frees it.
struct wave_signal {
    std::string name;
    const double* data = nullptr;
    std::shared_ptr<void> owner;
    std::size_t rows = 0;
    std::size_t sweeps = 1;
    std::size_t sweep_stride = 0; // in values
    bool complex = false;
    bool swept = false; // a rows x sweeps matrix rather than a vector
};

struct wave_file {
    std::string format;   // "block", "ngspice" or "hspice"
    std::string analysis; // empty where the file does not say
    std::vector<wave_signal> signals;
    std::vector<wave_signal> sweep_values; // HSPICE sweep parameters, one value per sweep
    std::vector<std::string> notes;        // the reader's console lines of a load that worked
};

// Reads `path`, picking the reader by the file's first bytes. Throws
// load_error.
wave_file load_file(const std::string& path);

} // namespace vortan::python
