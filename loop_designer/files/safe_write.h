#pragma once

// Writing a file so that a failure part-way never costs the user the file
// that was there before: designs, plots' parts lists and the like.
#include <functional>
#include <optional>
#include <string>

namespace loop_files {

// Fills the (empty) scratch file at the path given; returns the cause of a
// failure, empty on success.
using scratch_writer = std::function<std::optional<std::string>(const std::string& scratch)>;

// Replaces path through a scratch file in the same folder: made, filled by
// write, synced to disk, then renamed over path. On any failure the scratch
// file is removed, path is left as it was, and the cause is returned ("No
// space left on device", ...); empty on success.
std::optional<std::string> replace_file_through(const std::string& path,
                                                const scratch_writer& write);

// The same for a file whose whole contents are at hand.
std::optional<std::string> replace_file_safely(const std::string& path,
                                               const std::string& contents);

} // namespace loop_files
