#pragma once

// Reading the design variable out of a MAT-file (Level 5) ourselves.
//
// Design files come from colleagues, mail and downloads, so Open must take
// any bytes. A general MAT-file library trusts the sizes a file states and
// allocates for them before it has checked that the file holds that much,
// and hands back structures whose field data may be missing; guarding it
// from outside would mean parsing the same layout twice. This reader knows
// only what a design needs (one 1x1 structure of texts and single numbers),
// checks every stated size against the bytes that are really there before it
// uses it, and never allocates more than the file's size plus what one
// bounded unpacking of a compressed variable gives. Writing stays with
// matio, whose output we control.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/design_file.h"

namespace loop_files::mat5 {

// The most a design file may weigh: a design is a few kilobytes, and a file
// far larger than any design is not read into memory at all.
inline constexpr std::size_t largest_design_file = 16u << 20;

// The most a compressed variable may unpack to, for a file of the given size:
// a small multiple of the file plus room for any design a user can type.
inline std::size_t unpack_budget(std::size_t file_size) {
    return (1u << 20) + 16 * file_size;
}

// The file's bytes, refusing what is not a regular file (a folder, a FIFO
// that would block, a device) and anything larger than a design file can be.
std::string file_bytes(const std::string& path);

// Reads the named fields of the structure varlist from a MAT-file's bytes,
// in the order asked for; path only names the file in messages. Throws
// design_file_error with the file and the cause on any damage.
design_values read_varlist_bytes(std::string_view bytes, const std::string& path,
                                 const std::vector<std::string>& names);

// A second, optional structure beside the design: its fields as they read,
// and a line for each field (or for the whole) that did not.
struct side_structure {
    design_values fields;
    std::vector<std::string> problems;
};

// Reads the 1x1 structure name from a MAT-file's bytes; empty when the file
// holds no such variable. Never throws: a damaged or odd structure gives its
// problems and whatever fields read.
std::optional<side_structure>
read_side_structure_bytes(std::string_view bytes, const std::string& path, const std::string& name);

} // namespace loop_files::mat5
