// Feeds arbitrary text to the mask table reader: it must answer with a table
// or the empty table, never crash, and a table it reads must be well formed
// and read back to the same numbers from the text the window keeps of it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/mask_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    loop_runtime::matrix t = loop_files::read_mask_table(text);
    if (t.data.size() != t.rows * t.cols)
        std::abort();
    loop_runtime::matrix back = loop_files::read_mask_table(loop_files::table_text(t));
    if (back.rows != t.rows || back.cols != t.cols)
        std::abort();
    for (std::size_t i = 0; i < t.data.size(); ++i)
        if (!(back.data[i] == t.data[i] || (std::isnan(back.data[i]) && std::isnan(t.data[i]))))
            std::abort();
    return 0;
}
