// Writes a small block-format result file (9601) for the users' guide's C and
// Python examples and prints what those examples must print for it, worked
// out from the values written rather than read back.
//   write_run_file <path>
#include "blockformat_writer.h"

#include <cstdio>
#include <fstream>

using namespace vortan::waveform::testing;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write_run_file <path>\n", stderr);
        return 2;
    }
    file_model m;
    m.names = {"TIME", "v(out)", "i(vdd)"};
    const std::size_t rows = 3000; // more than one data block
    m.values = ramp(rows, m.names.size(), 0.125);
    const bytes content = write_file(m);
    std::ofstream(argv[1], std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()),
               static_cast<std::streamsize>(content.size()));
    for (std::size_t j = 0; j < m.names.size(); ++j) {
        const double last = static_cast<float>(m.values[(rows - 1) * m.names.size() + j]);
        std::printf("%s: %zu samples, last %g\n", m.names[j].c_str(), rows, last);
    }
    return 0;
}
