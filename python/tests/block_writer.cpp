// Writes a block-format file for the Python tests with the suite's writer:
// block_writer OUT BITS ORDER ROWS NAME... (BITS 32 for 9601, 64 for 9602;
// ORDER current or old). The values are the test writer's ramp: value i of
// the row-major stream is i * 0.25 - 3.
#include "block_writer.h"
#include "blockformat_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: block_writer OUT BITS current|old ROWS NAME...\n");
        return 2;
    }
    using namespace vortan::waveform;
    block_file_options options;
    options.bits = std::atoi(argv[2]);
    options.order =
        std::strcmp(argv[3], "old") == 0 ? block_word_order::big : block_word_order::little;
    const std::vector<std::string> names(argv + 5, argv + argc);
    try {
        write_block_file(argv[1], names,
                         testing::ramp(static_cast<std::size_t>(std::atol(argv[4])), names.size()),
                         options);
    } catch (const block_write_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
