#pragma once

// The design file on disk: one MAT-file (Level 5, uncompressed) holding the
// single variable varlist, a 1x1 structure of named values. Texts are written
// as 16-bit character arrays and read whether a writer stored them as 16-bit
// or as 8-bit/UTF-8 characters; numbers are 1x1 doubles. matio writes the
// file; reading is our own (mat5_reader.h), which takes any bytes.
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/value.h"

namespace loop_files {

using loop_runtime::field_value;

// Any failure to read or write a design file, with a message for the user.
struct design_file_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct design_field {
    std::string name;
    field_value value;
    bool operator==(const design_field&) const = default;
};
using design_values = std::vector<design_field>;

// Writes varlist with the fields in the order given, replacing any file at
// path. The new file is written beside it first, read back whole and then
// renamed over it, so a failed write never leaves a half-written design
// where a good one was, nor a scratch file; the error names path and cause.
// The parts inputs, when given, go into a second structure of texts beside
// varlist, which keeps its fields as they are so that older readers open
// the file as before.
void write_varlist(const std::string& path, const design_values& fields,
                   const design_values& parts_inputs = {});

// The name of that second structure.
inline constexpr const char* parts_inputs_variable = "parts_inputs";

// Reads the named fields of varlist, in the order asked for. Throws when the
// file is not a MAT-file, holds no varlist structure, lacks one of the
// fields, or holds a value no window field can take (an array of several
// numbers, say).
design_values read_varlist(const std::string& path, const std::vector<std::string>& names);

// The design and, when the file holds them, its parts inputs. Trouble with
// the parts inputs never stops the design from opening: their fields that
// read come back with a line for each that did not.
struct design_contents {
    design_values varlist;
    bool has_parts_inputs = false;
    design_values parts_inputs;
    std::vector<std::string> parts_problems;
};
design_contents read_design(const std::string& path, const std::vector<std::string>& names);

// UTF-8 and the 16-bit code units of character arrays; a lone surrogate
// becomes U+FFFD, and so does a byte that is not UTF-8.
std::u16string utf8_to_utf16(const std::string& s);
std::string utf16_to_utf8(const std::u16string& s);

} // namespace loop_files
