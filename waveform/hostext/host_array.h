// Helpers over the MEX API shared by the host extensions of this folder. They
// use only the plain MEX calls, so the extensions keep building with MATLAB's
// mex as well as with Octave's mkoctfile --mex.
#pragma once

#include "mex.h"

#include <cstddef>

namespace vortan::hostext {

// The texts of the usage errors of a function called as x = name('filename').
struct path_call_usage {
    const char* missing_filename; // not exactly one argument
    const char* missing_output;   // not exactly one result
};

// Checks a call of the form x = name('filename') in the order the users know:
// the argument count, that the argument is text, then the result count. A
// failed check raises a host error and does not return.
void check_path_call(int nlhs, int nrhs, const mxArray* prhs[], const path_call_usage& usage);

// Copies the text of a path argument into buf, cut to size - 1 characters
// and NUL-terminated. Always leaves a terminated text in buf (empty when the
// host has no memory for the copy).
void get_path(const mxArray* arg, char* buf, std::size_t size);

template <std::size_t N> void get_path(const mxArray* arg, char (&buf)[N]) {
    get_path(arg, buf, N);
}

// A rows x 1 structure array with the fields "name" and "data", the shape in
// which the waveform extensions hand back their signals.
mxArray* create_signal_array(std::size_t rows);

// Sets element i's "name" to a new text holding name.
void set_signal_name(mxArray* signals, std::size_t i, const char* name);

// A rows x columns double matrix of zeros, for a result that the caller
// fills in place; nullptr when the host has no memory for it. Under Octave
// it is made by Octave's own zeros(), never by a zeros() of the user's.
mxArray* create_zero_matrix(std::size_t rows, std::size_t columns);

// A rows x 1 double column for a result that the caller fills completely
// next, in one pass; nullptr when the host has no memory for it.
mxArray* create_result_column(std::size_t rows);

// Hands data to element i's "data"; the structure owns it from then on.
void set_signal_data(mxArray* signals, std::size_t i, mxArray* data);

} // namespace vortan::hostext
