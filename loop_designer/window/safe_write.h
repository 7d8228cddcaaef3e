#pragma once

// Writing a file so that a failure part-way never costs the user the file
// that was there before.
#include <optional>
#include <string>

namespace loop_window {

// Writes contents to path through a temporary file in the same folder:
// written, flushed and synced, then renamed over path. On any failure the
// temporary file is removed, path is left as it was, and the cause is
// returned ("No space left on device", ...); empty on success.
std::optional<std::string> replace_file_safely(const std::string& path,
                                               const std::string& contents);

} // namespace loop_window
