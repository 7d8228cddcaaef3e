// What a load core read makes of any waveform file: its signals as columns
// of doubles in memory that the caller's arrays can then own (numpy's, in
// the Python module), with what the file says of itself.
//
// Nothing here knows a host: a load reports a failure as a load_error
// carrying the reader's own message; each door turns it into its own kind of
// error.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vortan::waveform {

class load_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a signal is, where the file says so (the SPICE formats do; the block
// format does not). The SPICE readers' kind codes map onto it one to one.
enum class signal_kind { unknown, time, voltage, current, frequency };

inline signal_kind signal_kind_of(int spice_code) {
    return spice_code >= 1 && spice_code <= 4 ? static_cast<signal_kind>(spice_code)
                                              : signal_kind::unknown;
}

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
    signal_kind kind = signal_kind::unknown;
};

struct wave_file {
    std::string format;   // "block", "ngspice" or "hspice"
    std::string analysis; // empty where the file does not say
    std::vector<wave_signal> signals;
    std::vector<wave_signal> sweep_values; // HSPICE sweep parameters, one value per sweep
    std::vector<std::string> notes;        // the reader's console lines of a load that worked
};

} // namespace vortan::waveform
