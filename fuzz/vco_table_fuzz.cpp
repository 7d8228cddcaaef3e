// Feeds arbitrary text to the measured-VCO table reader: it must answer with
// a table or a reason, never crash, and a table it accepts must hold what the
// noise budget relies on: at least two rows, finite numbers, offsets positive
// and increasing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/vco_table_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto table = loop_files::parse_vco_table(text);
    if (!table) {
        if (table.error.empty())
            std::abort();
        return 0;
    }
    const auto& rows = *table;
    if (rows.size() < 2)
        std::abort();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!std::isfinite(rows[i].offset) || !std::isfinite(rows[i].level) ||
            !(rows[i].offset > 0.0))
            std::abort();
        if (i > 0 && !(rows[i].offset > rows[i - 1].offset))
            std::abort();
    }
    return 0;
}
