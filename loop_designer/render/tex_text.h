#pragma once

// The TeX-style markup of titles and labels, taken apart into runs of plain
// UTF-8 text, each on the baseline or raised or lowered: "\pi" and the other
// Greek letters become their Unicode characters, "\{" "\}" "\\" literal
// braces and backslash, "_x" "^x" one-character sub- and superscripts and
// "_{..}" "^{..}" whole groups. Nothing here draws; the text drawer lays the
// runs out.
#include <string>
#include <vector>

namespace loop_render {

enum class script { normal, sub, super };

struct text_run {
    std::string text; // UTF-8
    script position = script::normal;
    bool operator==(const text_run&) const = default;
};

// Adjacent runs of the same position are merged; an empty text gives no run.
// A command the markup does not know is kept as written ("\foo").
std::vector<text_run> tex_runs(const std::string& tex);

// The runs' texts joined: what a reader of the label sees, without positions.
std::string plain_text(const std::vector<text_run>& runs);

} // namespace loop_render
