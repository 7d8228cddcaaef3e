// The library writer of the block format against the test-side writer that
// the reader tests stand on: the same signals and values give the same
// bytes, in both widths and both word orders, with rows split across data
// blocks; and the files it cannot write are refused with a message.
#include "block_writer.h"
#include "blockformat_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vortan::waveform {
namespace {

std::vector<unsigned char> read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path scratch(const char* name) {
    return std::filesystem::path(::testing::TempDir()) / name;
}

TEST(block_writer, writes_the_bytes_of_the_reference_writer) {
    struct case_ {
        int bits;
        testing::layout order;
        std::size_t rows;
        std::vector<std::string> names;
    };
    const std::vector<case_> cases = {
        {64, testing::layout::current, 1, {"TIME", "v"}},
        {64, testing::layout::current, 1500, {"TIME", "FOUT", "VTUNE"}}, // rows across blocks
        {64, testing::layout::old, 683, {"TIME", "a", "b"}},             // 2049 values
        {32, testing::layout::current, 1024, {"TIME", "x"}},             // exactly one block
        {32, testing::layout::old, 3, {"t", "v(out)", "i(vdd)", "w"}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.rows) + " rows");
        testing::file_model m;
        m.names = c.names;
        m.bits = c.bits;
        m.order = c.order;
        m.values = testing::ramp(c.rows, c.names.size());
        const testing::bytes expected = testing::write_file(m);

        const auto path = scratch("written.tr0");
        block_file_options options;
        options.bits = c.bits;
        options.order =
            c.order == testing::layout::old ? block_word_order::big : block_word_order::little;
        // Row by row, as a simulation hands them out.
        block_writer w(path.string(), c.names, options);
        for (std::size_t r = 0; r < c.rows; ++r)
            w.write_row(&m.values[r * c.names.size()]);
        w.finish();
        EXPECT_EQ(read_all(path), expected);
        // All at once.
        write_block_file(path.string(), c.names, m.values, options);
        EXPECT_EQ(read_all(path), expected);
    }
}

TEST(block_writer, a_long_header_goes_in_blocks_a_reader_frame_holds) {
    std::vector<std::string> names{"TIME"};
    for (int i = 0; i < 400; ++i)
        names.push_back("node_with_a_long_name_" + std::to_string(i));
    const std::string header = block_header_text(names, 64);
    ASSERT_GT(header.size(), 8192u);
    const auto path = scratch("long.tr0");
    write_block_file(path.string(), names, std::vector<double>(names.size(), 1.0));
    const auto bytes = read_all(path);
    // The first block's length word: a full frame; the text continues in a second.
    const int first = bytes[12] | bytes[13] << 8 | bytes[14] << 16 | bytes[15] << 24;
    EXPECT_EQ(first, 8192);
    const std::size_t second = 16 + 8192 + 4;
    EXPECT_EQ(bytes[second + 4], 112);
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 16 + 8192), header.substr(0, 8192));
}

TEST(block_writer, refuses_what_the_format_cannot_hold) {
    const auto path = scratch("refused.tr0").string();
    const std::vector<double> row{0.0, 1.0};
    struct case_ {
        std::vector<std::string> names;
        std::vector<double> values;
        std::string target;
        std::string message;
    };
    const std::vector<case_> cases = {
        {{}, {}, path, "a waveform file holds 1 to 9999 signals (0 given)"},
        {{"TIME", "v out"}, row, path, "signal name \"v out\" holds a blank"},
        {{"TIME", ""}, row, path, "signal name \"\" is empty or longer than 255"},
        {{"TIME", "v"},
         {},
         path,
         "the waveform file " + path + " needs whole rows, at least one (0 values for 2 signals)"},
        {{"TIME", "v"},
         {1.0, 2.0, 3.0},
         path,
         "the waveform file " + path + " needs whole rows, at least one (3 values for 2 signals)"},
        {{"TIME", "v"},
         row,
         "/nonexistent/folder/x.tr0",
         "cannot create /nonexistent/folder/x.tr0: No such file or directory"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            write_block_file(c.target, c.names, c.values);
            ADD_FAILURE() << "written";
        } catch (const block_write_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

} // namespace
} // namespace vortan::waveform
