// Feeds arbitrary text to the label markup parser: it must never crash or
// read past the text, even on broken UTF-8 or unclosed groups; its runs are
// never empty, neighbours differ in position, and the visible text is never
// longer than the markup (every command is longer than its character).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "render/tex_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<loop_render::text_run> runs = loop_render::tex_runs(text);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].text.empty())
            std::abort();
        if (i > 0 && runs[i].position == runs[i - 1].position)
            std::abort();
    }
    if (loop_render::plain_text(runs).size() > size)
        std::abort();
    return 0;
}
