// The readers' one byte seam: a file opened by path, a FILE* a caller keeps
// and a buffer in memory give the same lines, runs, skips and seeks, and
// the allocator's zeroed buffers are zero whichever memory they came from.
#include "bulk_memory.h"
#include "byte_source.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace vortan::waveform {
namespace {

// A header of lines, one longer than a line buffer, then binary values past
// the read buffer's size.
std::string sample_bytes() {
    std::string bytes = "Title: one\nPlotname: two\n" + std::string(700, 'x') + "\nBinary:\n";
    for (int i = 0; i < 100000; ++i)
        bytes += static_cast<char>(i * 7);
    return bytes;
}

// Reads the same steps from every kind of source.
std::string walk(byte_source& source) {
    std::string seen;
    char line[512];
    while (source.read_line(line, sizeof line)) {
        seen += "[" + std::string(line) + "]";
        if (std::string(line) == "Binary:\n")
            break;
    }
    seen += "rest " + std::to_string(source.remaining()) + ";";
    source.skip(1000);
    char run[300000];
    const std::size_t got = source.read(run, sizeof run);
    seen += "run " + std::to_string(got) + " " + std::string(run, run + 8) + ";";
    EXPECT_TRUE(source.seek(6));
    EXPECT_TRUE(source.read_line(line, sizeof line));
    seen += line;
    source.skip(UINT64_MAX); // past the end is the end
    seen += std::to_string(source.read(run, 1));
    EXPECT_TRUE(source.rewind());
    EXPECT_TRUE(source.read_line(line, 4));
    return seen + line;
}

TEST(byte_source, every_source_reads_alike) {
    const std::string bytes = sample_bytes();
    char path[] = "/tmp/byte_source_testXXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);

    memory_source memory(bytes.data(), bytes.size());
    const std::string expected = walk(memory);
    EXPECT_NE(expected.find("[Title: one\n][Plotname: two\n]"), std::string::npos);
    EXPECT_NE(expected.find("rest 100000;run 99000 "), std::string::npos) << expected;
    EXPECT_EQ(expected.substr(expected.size() - 9), " one\n0Tit");
    EXPECT_EQ(memory.in_memory().size(), bytes.size());

    file_source by_path(path);
    ASSERT_TRUE(by_path.is_open());
    EXPECT_EQ(walk(by_path), expected);
    EXPECT_TRUE(by_path.in_memory().empty());

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), std::fclose);
    ASSERT_TRUE(file);
    file_source borrowed(file.get());
    EXPECT_EQ(walk(borrowed), expected);
    std::remove(path);
}

TEST(byte_source, zeroed_buffers_are_zero_from_the_heap_and_from_mappings) {
    for (std::size_t bytes : {std::size_t{4096}, std::size_t{3} << 20}) {
        {
            // A block handed back dirty, for the next buffer of its size.
            bulk_buffer dirty;
            ASSERT_TRUE(dirty.allocate(bytes));
            std::fill_n(dirty.as<unsigned char>(), bytes, 0xAB);
        }
        bulk_buffer zeroed;
        ASSERT_TRUE(zeroed.allocate_zeroed(bytes));
        const auto* at = zeroed.as<unsigned char>();
        EXPECT_TRUE(std::all_of(at, at + bytes, [](unsigned char c) { return c == 0; })) << bytes;
    }
}

} // namespace
} // namespace vortan::waveform
