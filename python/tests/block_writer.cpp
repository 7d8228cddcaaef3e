// Writes a block-format file for the Python tests with the suite's test
// writer: block_writer OUT BITS ORDER ROWS NAME... (BITS 32 for 9601, 64 for
// 9602; ORDER current or old). The values are the writer's ramp: value i of
// the row-major stream is i * 0.25 - 3.
#include "blockformat_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: block_writer OUT BITS current|old ROWS NAME...\n");
        return 2;
    }
    using namespace vortan::waveform::testing;
    file_model m;
    m.bits = std::atoi(argv[2]);
    m.order = std::strcmp(argv[3], "old") == 0 ? layout::old : layout::current;
    m.names.assign(argv + 5, argv + argc);
    m.values = ramp(static_cast<std::size_t>(std::atol(argv[4])), m.names.size());
    const bytes file = write_file(m);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size())
        return 1;
    return std::fclose(out) == 0 ? 0 : 1;
}
