// Frame reader: layouts, widths, split headers, partial files, every failure
// text of both builds, and the choices for oversized blocks, bad counts and
// long names. Fixtures come from the test-side writer, read from memory.
#include "blockformat_writer.h"
#include "failure_texts.h"
#include "frame_reader.h"
#include "reader_hosts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vortan::waveform {
namespace {

using testing::bytes;
using testing::counting_library_host;
using testing::file_model;
using testing::layout;
using testing::recording_extension_host;

// Fills the path into the library messages. The bytes of most tests come from memory, and no file
// of this name is opened.
constexpr const char* path = "/data/run.tr0";

// What one load plus name extraction produced, copied out of the chains.
struct outcome {
    // Loads and name extractions give 0, 1 or -1, so -99 marks a step that did not run: names
    // keeps it after a failed load, and both keep it when a first node could not be made.
    int load = -99;
    int names = -99;
    int num_sigs = 0;
    int num_samples = 0;
    // A load leaves the flag at 0 or 1, so -1 means that no load took place.
    int old_flag = -1;
    std::vector<std::string> signal_names;
    std::vector<double> values; // every value held, widened, in chain order
    // One entry for each data frame, in chain order, as for bits; the tests read the block sizes
    // from it.
    std::vector<int> counts;
    std::vector<int> bits;
    std::string header;
};

// Makes the first node of each chain, loads, extracts the names, copies the results out and frees
// the chains through the same host. The three nodes are allocated before anything else, which the
// allocation failure test counts on when it skips its first three rounds.
outcome run(reader_host& host, const bytes& file) {
    outcome r;
    header_frame* header = init_header_frame(host);
    data_frame* data = init_data_frame(host);
    name_list* names = init_name_list(host);
    // One missing node ends the run, but the others may exist, so all three are handed back and a
    // null pointer may be among them. The outcome returned still holds its -99 marks.
    if (header == nullptr || data == nullptr || names == nullptr) {
        free_header_frames(host, header);
        free_data_frames(host, data);
        free_name_list(host, names);
        return r;
    }
    memory_source source(file.data(), file.size());
    r.load = load_frames(host, source, header, data, &r.num_sigs, &r.num_samples);
    // Copied at once, because the flag is shared by all loads and the next run overwrites it.
    r.old_flag = VORTAN_OLD_FILE_FLAG;
    // Extraction needs the signal count that the load delivers, so it runs after a load that
    // succeeded.
    if (r.load == 0) {
        r.names = extract_signal_names(host, header, r.num_sigs, names);
        if (r.names == 0)
            for (const name_list* n = names; n != nullptr; n = n->next)
                r.signal_names.emplace_back(n->name);
    }
    // Each piece is taken by its length and not up to a NUL, so text split across frames joins
    // without gaps. This also runs after a failed load, when the chain holds whatever was read
    // until then.
    for (const header_frame* h = header; h != nullptr; h = h->next)
        r.header.append(h->text, static_cast<std::size_t>(h->len));
    // After a failed load the data chain is not looked at, so counts, bits and values stay empty.
    if (r.load == 0)
        for (const data_frame* d = data; d != nullptr; d = d->next) {
            r.counts.push_back(d->count);
            r.bits.push_back(d->bits);
            // The frame's own width selects the array. A float widens to double without change, so
            // one vector serves both widths and can be compared exactly.
            for (int i = 0; i < d->count; ++i)
                r.values.push_back(d->bits == 64 ? d->dvals[i] : d->fvals[i]);
        }
    free_header_frames(host, header);
    free_data_frames(host, data);
    free_name_list(host, names);
    return r;
}

struct library_run {
    outcome result;
    std::string message;
};

// Loads the bytes as the library build would and keeps the message. fail_at is the number, from 0,
// of the allocation that the host refuses; -1 refuses none.
library_run run_library(const bytes& file, int fail_at = -1) {
    char error[error_text_size];
    // Puts the text NULL in the buffer, so a message that still reads NULL afterwards means that
    // no failure was reported.
    write_null(error);
    counting_library_host host(path, error, fail_at);
    library_run r{run(host, file), ""};
    // Copied after run() has returned, since the host writes into this local buffer during the
    // load.
    r.message = error;
    return r;
}

// Gives the message expected for a failure: the library's text with the test path filled in.
std::string library_message(read_failure what) {
    char text[error_text_size];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The format comes from a function and is not a literal, so the compiler's warning about that
    // is turned off around this one call.
    std::snprintf(text, sizeof text, library_text(what), path);
#pragma GCC diagnostic pop
    return text;
}

// --- well-formed files --------------------------------------------------

struct layout_case {
    int bits;
    layout order;
};

class well_formed : public ::testing::TestWithParam<layout_case> {};

// Writes 1000 rows of three signals and expects every value, name and count back. The four
// parameter sets pair each sample width with each word order, so a mistake in one pairing shows
// under its own test name.
TEST_P(well_formed, values_names_and_counts_come_out_as_written) {
    file_model m;
    m.bits = GetParam().bits;
    m.order = GetParam().order;
    m.names = {"TIME", "v(out)", "x.out"};
    m.values = testing::ramp(1000, 3);
    // A double that no float holds proves 9602 values are kept as stored.
    if (m.bits == 64)
        m.values[4] = 0.1;
    library_run r = run_library(testing::write_file(m));
    ASSERT_EQ(r.result.load, 0) << r.message;
    ASSERT_EQ(r.result.names, 0) << r.message;
    // The text from write_null is still there, so a successful load leaves the caller's buffer
    // alone.
    EXPECT_EQ(r.message, "NULL");
    EXPECT_EQ(r.result.num_sigs, 3);
    EXPECT_EQ(r.result.num_samples, 1000);
    EXPECT_EQ(r.result.old_flag, m.order == layout::old ? 1 : 0);
    EXPECT_EQ(r.result.signal_names, m.names);
    // 1000 rows of three make 3000 values: one full block of 2048 and a rest of 952. As 2048 is no
    // multiple of 3, one row is split across the two blocks.
    EXPECT_EQ(r.result.counts, (std::vector<int>{2048, 952}));
    EXPECT_EQ(r.result.bits, (std::vector<int>(2, m.bits)));
    // Stops the test on a wrong size, so that the loop below cannot index past the values read.
    ASSERT_EQ(r.result.values.size(), m.values.size());
    for (std::size_t i = 0; i < m.values.size(); ++i)
        ASSERT_EQ(r.result.values[i], m.values[i]) << "value " << i;
}

INSTANTIATE_TEST_SUITE_P(layouts_and_widths, well_formed,
                         ::testing::Values(layout_case{32, layout::current},
                                           layout_case{32, layout::old},
                                           layout_case{64, layout::current},
                                           layout_case{64, layout::old}));

TEST(frame_reader, incomplete_last_row_is_ignored) {
    file_model m;
    // 2149 values for three signals are 716 whole rows (2148 values) and one value over. The
    // sample count leaves that value out, while the frames still hold it: 2048 and 101.
    m.values = testing::ramp(1, 2149, 1.0);
    library_run r = run_library(testing::write_file(m));
    ASSERT_EQ(r.result.load, 0) << r.message;
    EXPECT_EQ(r.result.num_sigs, 3);
    EXPECT_EQ(r.result.num_samples, 716);
    EXPECT_EQ(r.result.counts, (std::vector<int>{2048, 101}));
}

TEST(frame_reader, header_split_over_blocks_keeps_names_whole) {
    file_model m;
    m.names = {"TIME", "first_signal", "second"};
    m.values = testing::ramp(10, 3);
    std::string text = testing::header_text(m.names);
    std::size_t name = text.find("first_signal");
    // Cut inside the version's neighbourhood? No: the first block keeps
    // positions 0-19; cut inside the type list and inside a name.
    m.header_cuts = {text.find('1', 264) + 2, name + 5, name + 6};
    library_run r = run_library(testing::write_file(m));
    ASSERT_EQ(r.result.load, 0) << r.message;
    ASSERT_EQ(r.result.names, 0) << r.message;
    EXPECT_EQ(r.result.signal_names, m.names);
    // The joined frames must give the text byte for byte, with nothing added or lost at a cut.
    EXPECT_EQ(r.result.header, text);
}

TEST(frame_reader, header_after_data_adds_text_but_not_values) {
    file_model m;
    m.values = testing::ramp(700, 3); // 2100 values: blocks of 2048 and 52
    bytes file;
    std::string text = testing::header_text(m.names);
    // Put together block by block, because write_file puts all header blocks before the data.
    testing::append_header_blocks(file, m, text);
    testing::append_data_block(file, m, 0, 2048);
    testing::append_data_block(file, m, 2048, 52);
    std::string late = "late header text";
    // The block of 52 values is still the last data block, so a header block behind it does not
    // break the rule about short blocks.
    testing::append_block(file, layout::current, 4, 112, late.data(), late.size());
    library_run r = run_library(file);
    ASSERT_EQ(r.result.load, 0) << r.message;
    EXPECT_EQ(r.result.num_samples, 700);
    EXPECT_EQ(r.result.header, text + late);
}

TEST(frame_reader, oversized_header_block_fills_further_frames) {
    file_model m;
    m.names = {"TIME"};
    for (int i = 0; i < 900; ++i)
        m.names.push_back("signal_number_" + std::to_string(i));
    m.values = testing::ramp(3, m.names.size());
    std::string text = testing::header_text(m.names);
    // Without cuts the text is written as one block, so this length makes the reader spread a
    // single block over at least three frames.
    ASSERT_GT(text.size(), 2u * HEADER_FRAME_TEXT_SIZE);
    library_run r = run_library(testing::write_file(m));
    ASSERT_EQ(r.result.load, 0) << r.message;
    ASSERT_EQ(r.result.names, 0) << r.message;
    EXPECT_EQ(r.result.header, text);
    EXPECT_EQ(r.result.signal_names, m.names);
    // Three rows of 901 signals are 2703 values in blocks of 2048 and 655, so a row wider than
    // some blocks is long still counts correctly.
    EXPECT_EQ(r.result.num_samples, 3);
}

// --- files that end early -----------------------------------------------

struct cut_case {
    const char* where;
    std::size_t keep_from_end; // bytes cut off the end of a two-row-block file
    int samples;
};

TEST(frame_reader, file_cut_short_reads_what_is_there) {
    file_model m;
    m.values = testing::ramp(1365, 3, 1.0); // 4095 values: blocks of 2048 and 2047
    bytes full = testing::write_file(m);
    // The file ends with a 16-byte block head, 2047 floats and a 4-byte trailer. Cutting 4 + 4000
    // bytes removes the trailer and 1000 floats, which leaves 2048 + 1047 = 3095 values or 1031
    // rows. The last cut leaves 6 bytes of the block head, so the first block alone counts: 2048 /
    // 3 = 682 rows.
    const cut_case cases[] = {
        {"inside the last trailer", 2, (2048 + 2047) / 3},
        {"at the last block's trailer", 4, (2048 + 2047) / 3},
        {"inside the second data block", 4 + 4 * 1000, (2048 + 1047) / 3},
        {"inside the second block header", 4 + 4 * 2047 + 10, 2048 * 1 / 3 + 0},
    };
    for (const cut_case& c : cases) {
        bytes file(full.begin(), full.end() - static_cast<std::ptrdiff_t>(c.keep_from_end));
        library_run r = run_library(file);
        ASSERT_EQ(r.result.load, 0) << c.where << ": " << r.message;
        EXPECT_EQ(r.result.num_samples, c.samples) << c.where;
        // A file that ends early in its data is a normal result, with no message.
        EXPECT_EQ(r.message, "NULL") << c.where;
    }
}

// --- data blocks short of a frame ------------------------------------------

// A file of data blocks of the given sizes (values each, 9601) for two
// signals; a negative size stands for a header block between data blocks.
bytes blocks_of(const std::vector<int>& sizes) {
    file_model m;
    m.names = {"TIME", "v1"};
    // Adds up the positive sizes, so a header marker does not reserve any values.
    std::size_t total = 0;
    for (int n : sizes)
        total += n > 0 ? static_cast<std::size_t>(n) : 0;
    // One long row, because only the stream of values matters here; the row width for the reader
    // comes from the two names in the header.
    m.values = testing::ramp(1, total, 1.0);
    bytes out;
    testing::append_header_blocks(out, m, testing::header_of(m));
    std::size_t first = 0;
    for (int n : sizes) {
        if (n < 0) {
            // Takes no values, so first stays where it is and the next data block continues the
            // stream.
            testing::append_block(out, layout::current, 4, 112, "more", 4);
            continue;
        }
        // A size of 0 reaches this line too and writes a block with a head and a trailer but no
        // payload.
        testing::append_data_block(out, m, first, static_cast<std::size_t>(n));
        first += static_cast<std::size_t>(n);
    }
    return out;
}

struct block_sizes_case {
    const char* what;
    std::vector<int> sizes;
    int samples; // -1: the load fails as a short block before the last
};

TEST(frame_reader, only_the_last_data_block_may_be_short) {
    // A data block under 2048 values, an empty one included, is accepted when no other data block
    // follows. A header block in between changes nothing: 2048, header, 101 loads with 2149 / 2 =
    // 1074 rows, while 100, header, 5 is refused. Two empty blocks are refused because the first
    // is short and not the last.
    const block_sizes_case cases[] = {
        {"full blocks, short last", {2048, 2048, 101}, (4096 + 101) / 2},
        {"header between full and short", {2048, -1, 101}, (2048 + 101) / 2},
        {"empty block after full ones", {2048, 2048, 0}, 2048},
        {"one empty block", {0}, 0},
        {"short then full", {100, 2048}, -1},
        {"short in the middle", {2048, 100, 5}, -1},
        {"empty after short", {2048, 100, 0}, -1},
        {"empty then empty", {0, 0}, -1},
        {"empty in the middle", {2048, 0, 2048}, -1},
        {"header between short and more", {100, -1, 5}, -1},
    };
    for (const block_sizes_case& c : cases) {
        bytes file = blocks_of(c.sizes);
        library_run lib = run_library(file);
        recording_extension_host ext;
        // Both builds read the same bytes and must agree on the verdict; they differ in the result
        // code, 1 or -1, and in the text.
        outcome e = run(ext, file);
        if (c.samples >= 0) {
            EXPECT_EQ(lib.result.load, 0) << c.what << ": " << lib.message;
            EXPECT_EQ(lib.result.num_samples, c.samples) << c.what;
            // Every value written is held, and T counts them all.
            std::size_t written = 0;
            for (int n : c.sizes)
                written += n > 0 ? static_cast<std::size_t>(n) : 0;
            EXPECT_EQ(lib.result.values.size(), written) << c.what;
            EXPECT_EQ(e.load, 0) << c.what;
            EXPECT_EQ(ext.printed, "") << c.what;
        } else {
            EXPECT_EQ(lib.result.load, 1) << c.what;
            EXPECT_EQ(lib.message, library_message(read_failure::short_data_block)) << c.what;
            EXPECT_EQ(e.load, -1) << c.what;
            EXPECT_EQ(ext.printed, extension_text(read_failure::short_data_block)) << c.what;
        }
    }
}

TEST(frame_reader, short_block_rule_holds_for_64_bit_and_old_layout_files) {
    for (layout order : {layout::current, layout::old}) {
        file_model m;
        m.bits = 64;
        m.order = order;
        m.values = testing::ramp(1400, 3); // 4200 values
        // 4200 values in blocks of 2047 give 2047, 2047 and 106, so the first block is already
        // short with another behind it. With 2048 the blocks are 2048, 2048 and 104, and the same
        // values load.
        m.values_per_block = 2047;
        library_run r = run_library(testing::write_file(m));
        EXPECT_EQ(r.result.load, 1);
        EXPECT_EQ(r.message, library_message(read_failure::short_data_block));
        m.values_per_block = 2048;
        r = run_library(testing::write_file(m));
        EXPECT_EQ(r.result.load, 0) << r.message;
        EXPECT_EQ(r.result.num_samples, 1400);
    }
}

TEST(frame_reader, many_empty_data_blocks_are_refused_before_they_cost_memory) {
    // 20 bytes a block on disk, a frame and a 2048-value buffer each in
    // memory: the load must stop at the second block, not at the file's end.
    file_model m;
    bytes file;
    testing::append_header_blocks(file, m, testing::header_of(m));
    for (int i = 0; i < 10000; ++i)
        testing::append_block(file, layout::current, 4, 128, nullptr, 0);
    char error[error_text_size];
    write_null(error);
    counting_library_host host(path, error);
    outcome r = run(host, file);
    EXPECT_EQ(r.load, 1);
    EXPECT_EQ(std::string(error), library_message(read_failure::short_data_block));
    // A loose bound, which leaves room for the first nodes and the reader's own buffers. A reader
    // that made even one allocation for each of the 10000 blocks would be far above it.
    EXPECT_LT(host.allocations(), 20);
}

// --- header blocks short of a frame ----------------------------------------

const std::vector<std::string> crossing_names = {"TIME", "a_name_that_crosses_blocks"};
// The first header block ends after the type list's separator, at 268.
constexpr std::size_t first_header_block = 268;

// A two-signal file whose first header block holds positions 0-267, followed
// by `empty` empty header blocks, the rest of the text in blocks of `size`
// bytes, the data, and `late` four-byte header blocks.
bytes header_in_blocks(std::size_t size, int empty, std::size_t late) {
    file_model m;
    m.names = crossing_names;
    m.values = testing::ramp(3, 2);
    std::string text = testing::header_of(m);
    bytes out;
    // With two signals the type list is "1 1 " from 264, so 268 is where the names begin.
    testing::append_block(out, layout::current, 4, 112, text.data(), first_header_block);
    for (int i = 0; i < empty; ++i)
        testing::append_block(out, layout::current, 4, 112, nullptr, 0);
    for (std::size_t start = first_header_block; start < text.size(); start += size) {
        // The last piece takes what is left, so a size that does not divide the text evenly is
        // allowed.
        std::size_t n = std::min(size, text.size() - start);
        testing::append_block(out, layout::current, 4, 112, text.data() + start, n);
    }
    // Six values in one block, short but the last data block, so that the header blocks decide
    // whether the file loads.
    testing::append_data_block(out, m, 0, m.values.size());
    // These come after the data and show that late header blocks count towards the limit as well.
    for (std::size_t i = 0; i < late; ++i)
        testing::append_block(out, layout::current, 4, 112, "more", 4);
    return out;
}

struct header_blocks_case {
    const char* what;
    bytes file;
    // The verdict expected of both builds.
    bool loads;
};

TEST(frame_reader, at_most_64_header_blocks_may_be_short) {
    // The text after the first block, which one-byte blocks cut into as
    // many blocks as it has bytes, the long name into one per character.
    const std::size_t rest = testing::header_text(crossing_names).size() - first_header_block;
    // The names with two blanks after each take 6 + 28 bytes and the end mark 8, together 42. The
    // block counts in the cases below depend on this number.
    ASSERT_EQ(rest, 42u);
    // The first block, of 268 bytes, is short itself. With the 42 bytes in one block, 62 empty
    // ones make 1 + 62 + 1 = 64, which loads, and 63 make 65, which does not. In one-byte blocks
    // the count is 1 + 42 and 21 late ones for 64, or 22 for 65.
    const header_blocks_case cases[] = {
        {"two blocks, 62 empty ones between", header_in_blocks(rest, 62, 0), true},
        {"two blocks, 63 empty ones between", header_in_blocks(rest, 63, 0), false},
        {"one-byte blocks and late ones, 64 in all", header_in_blocks(1, 0, 63 - rest), true},
        {"one-byte blocks and late ones, 65 in all", header_in_blocks(1, 0, 64 - rest), false},
    };
    for (const header_blocks_case& c : cases) {
        library_run lib = run_library(c.file);
        recording_extension_host ext;
        outcome e = run(ext, c.file);
        if (c.loads) {
            ASSERT_EQ(lib.result.load, 0) << c.what << ": " << lib.message;
            ASSERT_EQ(lib.result.names, 0) << c.what << ": " << lib.message;
            EXPECT_EQ(lib.result.signal_names, crossing_names) << c.what;
            // Late blocks add their own text at the end, so the comparison stops where the
            // original header ends.
            EXPECT_EQ(lib.result.header.substr(0, first_header_block + rest),
                      testing::header_text(crossing_names))
                << c.what;
            EXPECT_EQ(lib.result.num_samples, 3) << c.what;
            EXPECT_EQ(e.load, 0) << c.what;
            EXPECT_EQ(ext.printed, "") << c.what;
        } else {
            EXPECT_EQ(lib.result.load, 1) << c.what;
            EXPECT_EQ(lib.message, library_message(read_failure::many_short_header_blocks))
                << c.what;
            EXPECT_EQ(e.load, -1) << c.what;
            EXPECT_EQ(ext.printed, extension_text(read_failure::many_short_header_blocks))
                << c.what;
        }
    }
}

TEST(frame_reader, header_blocks_of_an_eighth_of_a_frame_are_not_counted_as_short) {
    // A header of about 100 KB written in blocks of 1024 bytes, some 100 of
    // them, loads with its text whole; one byte less a block and every block
    // but the last is short.
    file_model m;
    m.names = {"TIME"};
    for (int i = 0; i < 5000; ++i)
        m.names.push_back("x_block_" + std::to_string(i) + ".out");
    m.values = testing::ramp(2, m.names.size());
    const std::string text = testing::header_of(m);
    for (std::size_t size : {1024u, 1023u}) {
        // The model is used for both sizes, so the cuts of the round before have to go.
        m.header_cuts.clear();
        // Stops before the end of the text, because append_header_blocks adds the final cut
        // itself; a cut at the end would add an empty block, which counts as short.
        for (std::size_t cut = size; cut < text.size(); cut += size)
            m.header_cuts.push_back(cut);
        // More than 90 cuts make sure that the file has well over 64 blocks. Otherwise the
        // 1023-byte round would not reach the limit and the 1024-byte round would prove nothing.
        ASSERT_GT(m.header_cuts.size(), 90u);
        library_run r = run_library(testing::write_file(m));
        if (size == 1023) {
            EXPECT_EQ(r.result.load, 1);
            EXPECT_EQ(r.message, library_message(read_failure::many_short_header_blocks));
            continue;
        }
        ASSERT_EQ(r.result.load, 0) << r.message;
        ASSERT_EQ(r.result.names, 0) << r.message;
        EXPECT_EQ(r.result.header, text);
        EXPECT_EQ(r.result.signal_names, m.names);
        EXPECT_EQ(r.result.num_samples, 2);
    }
}

TEST(frame_reader, many_empty_header_blocks_are_refused_before_they_cost_memory) {
    // 16 bytes a block on disk, an 8 KB frame each in memory: the load must
    // stop at the 65th short block, not at the file's end, having made no
    // more than the 64 frames the first 64 blocks take.
    file_model m;
    bytes file;
    // This ordinary header is under 1024 bytes, so it is the first short block and the 64th empty
    // one is the block that must be refused.
    testing::append_header_blocks(file, m, testing::header_of(m));
    for (int i = 0; i < 10000; ++i)
        testing::append_block(file, layout::current, 4, 112, nullptr, 0);
    char error[error_text_size];
    write_null(error);
    counting_library_host host(path, error);
    outcome r = run(host, file);
    EXPECT_EQ(r.load, 1);
    EXPECT_EQ(std::string(error), library_message(read_failure::many_short_header_blocks));
    // The total covers all that the host hands out, so with 64 header frames made, everything else
    // together must take less than one more frame.
    EXPECT_LT(host.bytes_allocated(), 65 * sizeof(header_frame));
}

// --- failures -------------------------------------------------------------

bytes header_only(const file_model& m) {
    // Holds no data block, so the cases below can add the one block they are about; loaded as it
    // is, it fails as unsuccessful.
    bytes out;
    testing::append_header_blocks(out, m, testing::header_of(m));
    return out;
}

struct failure_case {
    const char* what;
    bytes file;
    read_failure expected;
};

// One small file for each failure, shared by the library and the extension test. Each file departs
// from a good one in a single respect where it can, so that the failure expected is the first one
// the reader meets.
std::vector<failure_case> failure_cases() {
    file_model m;
    m.values = testing::ramp(4, 3);
    std::vector<failure_case> cases;
    cases.push_back({"empty file", {}, read_failure::empty});
    // Fewer bytes than the first word needs count as an empty file.
    cases.push_back({"three bytes", {4, 0, 0}, read_failure::empty});
    // Not 4 or 8 little-endian, and only three bytes read again big-endian:
    // impossible with a rewindable source, so the short second read is made
    // by a first word of neither kind in either order.
    cases.push_back({"first word 5", {5, 0, 0, 0, 0, 0, 0, 0}, read_failure::corrupted});
    {
        // The header names a version that is neither 9601 nor 9602; the rest of the file is well
        // formed.
        file_model v = m;
        v.header_override = testing::header_text(m.names, "9600");
        cases.push_back({"version 9600", testing::write_file(v), read_failure::version});
    }
    {
        bytes f;
        float x = 1;
        testing::append_block(f, layout::current, 4, 128, &x, 4);
        cases.push_back({"data first", f, read_failure::no_header});
    }
    {
        bytes f = header_only(m);
        float x = 1;
        // The block is complete and its lengths agree, so the type, neither 112 nor 128, is what
        // gets refused.
        testing::append_block(f, layout::current, 4, 129, &x, 4);
        cases.push_back({"block type 129", f, read_failure::bad_type});
    }
    {
        bytes f = header_only(m);
        float x[3] = {1, 2, 3};
        // The length word takes the payload's 12 bytes while the trailer says 16.
        testing::append_block(f, layout::current, 4, 128, x, 12, {}, 16);
        cases.push_back({"trailer 16 for 12", f, read_failure::trailer});
    }
    cases.push_back({"header only", header_only(m), read_failure::unsuccessful});
    {
        bytes f = header_only(m);
        // Removes three of the last trailer's four bytes. With no data block behind it, the file
        // gives the same failure as a header alone.
        f.resize(f.size() - 3);
        cases.push_back({"header block cut short", f, read_failure::unsuccessful});
    }
    {
        bytes f = header_only(m);
        // One value more than a data block may hold.
        std::vector<float> x(2049, 1.0f);
        testing::append_block(f, layout::current, 4, 128, x.data(), x.size() * 4);
        cases.push_back({"data block of 2049 values", f, read_failure::bad_block_length});
    }
    cases.push_back({"short data block before the last", blocks_of({2048, 7, 2}),
                     read_failure::short_data_block});
    cases.push_back({"65 short header blocks", header_in_blocks(42, 63, 0),
                     read_failure::many_short_header_blocks});
    {
        bytes f = header_only(m);
        float x = 1;
        // Length and trailer agree on -4, so the negative length is reported and not a trailer
        // mismatch.
        testing::append_block(f, layout::current, 4, 128, &x, 4, -4, -4);
        cases.push_back({"negative data length", f, read_failure::bad_block_length});
    }
    {
        bytes f;
        testing::append_block(f, layout::current, 4, 112, "x", 1, -8, -8);
        cases.push_back({"negative header length", f, read_failure::bad_block_length});
    }
    // Zero, a negative number and text that is no number at all share one failure, since each
    // reads as zero or less.
    for (const char* count : {"   0", "  -3", "abcd"}) {
        file_model z = m;
        z.header_override = testing::header_text(m.names, "9601", count);
        cases.push_back(
            {"signal count not positive", testing::write_file(z), read_failure::bad_signal_count});
    }
    {
        file_model t = m;
        t.names = {"TIME", "a", "b"};
        std::string text = testing::header_text(t.names);
        // N = 3 but only two type codes after 264; a "1" at 263 does not count.
        text[263] = '1';
        // The text from 263 now reads "11 1 1", so the search finds the list at 264 and blanks its
        // third code. A reader that started one position early would count three codes and miss
        // the fault.
        text.replace(text.find("1 1 1"), 5, "1 1  ");
        t.header_override = text;
        cases.push_back({"two type codes for three signals", testing::write_file(t),
                         read_failure::too_few_type_codes});
    }
    {
        file_model l = m;
        // One character more than a node can hold along with its NUL.
        l.names = {"TIME", std::string(256, 'a'), "v2"};
        cases.push_back(
            {"256-character name", testing::write_file(l), read_failure::name_too_long});
    }
    return cases;
}

// A file that shrinks between the first read and the second, as one being
// rewritten by a running simulation can: the big-endian re-read finds no word.
class shrinking_source final : public byte_source {
  public:
    explicit shrinking_source(bytes first) : first_(std::move(first)) {}
    std::size_t read(void* into, std::size_t n) override {
        // After the rewind there are no bytes left, whatever the first pass had read.
        if (rewound_)
            return 0;
        return inner_.read(into, n);
    }
    bool rewind() override {
        // The rewind itself succeeds, so the failure comes from the read that follows it.
        rewound_ = true;
        return true;
    }

  private:
    // Must stay declared before inner_, whose initializer takes the address of these bytes;
    // members are initialized in the order of their declaration.
    bytes first_;
    memory_source inner_{first_.data(), first_.size()};
    bool rewound_ = false;
};

TEST(frame_reader, first_word_gone_on_the_second_read_is_a_read_error) {
    char error[error_text_size];
    write_null(error);
    library_host lib(path, error);
    recording_extension_host ext;
    // The casts give both pointers one type, which the braced list needs.
    for (reader_host* host : {static_cast<reader_host*>(&lib), static_cast<reader_host*>(&ext)}) {
        // This word is neither 4 nor 8 in little-endian order, so the reader goes back to try it
        // big-endian and finds nothing. A new source is made for each host, because a source that
        // was rewound stays empty.
        shrinking_source source({0x11, 0x22, 0x33, 0x44});
        header_frame* h = init_header_frame(*host);
        data_frame* d = init_data_frame(*host);
        int sigs = 0, samples = 0;
        EXPECT_EQ(load_frames(*host, source, h, d, &sigs, &samples), host->failure_result());
        // The reader has already switched to the old layout when the second read fails, and the
        // flag stays that way.
        EXPECT_EQ(VORTAN_OLD_FILE_FLAG, 1);
        free_header_frames(*host, h);
        free_data_frames(*host, d);
    }
    EXPECT_EQ(std::string(error), library_message(read_failure::read_error));
    // The notice comes first, as the switch to the old layout is announced before the word is read
    // again.
    EXPECT_EQ(ext.printed, std::string(old_layout_notice) +
                               "error in 'load_data_from_file':  file read error\n");
}

TEST(frame_reader, each_failure_gives_its_library_message) {
    for (const failure_case& c : failure_cases()) {
        library_run r = run_library(c.file);
        // Either step may be the one that fails. If the load does, names is still -99 and the
        // first half of the condition holds.
        EXPECT_TRUE(r.result.load == 1 || r.result.names == 1) << c.what;
        EXPECT_EQ(r.message, library_message(c.expected)) << c.what;
    }
}

TEST(frame_reader, each_failure_gives_its_extension_text) {
    for (const failure_case& c : failure_cases()) {
        recording_extension_host host;
        outcome r = run(host, c.file);
        EXPECT_TRUE(r.load == -1 || r.names == -1) << c.what;
        std::string expected = extension_text(c.expected);
        // The reader tries the old layout before it gives up on the first word, so the notice is
        // printed ahead of the failure text.
        if (c.expected == read_failure::corrupted)
            expected = std::string(old_layout_notice) + expected;
        EXPECT_EQ(host.printed, expected) << c.what;
        // The host error belongs to a file that cannot be opened, and these bytes come from
        // memory.
        EXPECT_EQ(host.raised, "") << c.what;
    }
}

// library_message takes its text from the library's own table, so a comparison with it does not
// pin the wording. Here the texts are written out in full.
TEST(frame_reader, exact_library_texts_of_the_failure_table) {
    // Spot checks of the spacing that is easy to get wrong.
    EXPECT_EQ(library_message(read_failure::empty),
              "\nError using pullwave('/data/run.tr0'):\n  -> file appears to be empty!");
    EXPECT_EQ(library_message(read_failure::trailer),
              "Error using pullwave('/data/run.tr0'):\n  ->  buf_length not equal to "
              "buf_length_confirm");
    EXPECT_EQ(library_message(read_failure::no_memory_int_buffer),
              "Error using pullwave('/data/run.tr0'):\n  -> in 'fread_int_values':  calloc call "
              "failed\n   ->  not enough memory to read file");
    EXPECT_EQ(library_message(read_failure::short_data_block),
              "Error using pullwave('/data/run.tr0'):\n  -> data block of fewer than 2048 values "
              "is not the last in file");
    EXPECT_STREQ(extension_text(read_failure::short_data_block),
                 "error in 'load_data_from_file':  data block of fewer than 2048 values is not "
                 "the last\n");
    EXPECT_EQ(library_message(read_failure::many_short_header_blocks),
              "Error using pullwave('/data/run.tr0'):\n  -> too many short header blocks in file "
              "(more than 64 of fewer than 1024 bytes)");
    EXPECT_STREQ(extension_text(read_failure::many_short_header_blocks),
                 "error in 'load_data_from_file':  too many short header blocks\n");
}

TEST(frame_reader, a_valid_name_of_255_characters_is_kept) {
    file_model m;
    // The longest name that fits a node with its NUL; one character more is among the failure
    // cases.
    m.names = {"TIME", std::string(255, 'b')};
    m.values = testing::ramp(2, 2);
    library_run r = run_library(testing::write_file(m));
    // This covers the load as well, because names stays -99 unless the load succeeded.
    ASSERT_EQ(r.result.names, 0) << r.message;
    EXPECT_EQ(r.result.signal_names, m.names);
}

TEST(frame_reader, missing_names_at_the_end_of_the_text_come_out_empty) {
    file_model m;
    std::string text = testing::header_text({"TIME", "a", "b"});
    // The count still says 3 and the type list is whole, so the third signal exists but has no
    // text. The end mark is gone too, and the reader has to stop at the end of the text.
    text.resize(text.find(" a") + 2); // text ends right after "a"
    m.header_override = text;
    m.values = testing::ramp(2, 3);
    library_run r = run_library(testing::write_file(m));
    ASSERT_EQ(r.result.names, 0) << r.message;
    EXPECT_EQ(r.result.signal_names, (std::vector<std::string>{"TIME", "a", ""}));
}

// --- the extension build ----------------------------------------------------

TEST(frame_reader_extension, renames_dots_and_announces_the_old_layout) {
    file_model m;
    m.order = layout::old;
    m.names = {"TIME", "x.out", "a.b.c"};
    m.values = testing::ramp(5, 3);
    recording_extension_host host;
    outcome r = run(host, testing::write_file(m));
    ASSERT_EQ(r.load, 0);
    ASSERT_EQ(r.names, 0);
    // Each dot in a name is replaced and not just the first, as a.b.c shows.
    EXPECT_EQ(r.signal_names, (std::vector<std::string>{"TIME", "x_out", "a_b_c"}));
    EXPECT_EQ(host.printed, "...reading in old version of Vortan simulation file...\n");

    // The same bytes through the library keep their dots, so the renaming belongs to the host and
    // not to the format.
    library_run lib = run_library(testing::write_file(m));
    EXPECT_EQ(lib.result.signal_names, m.names);
}

TEST(frame_reader_extension, unopenable_file_raises_the_host_error) {
    recording_extension_host host;
    header_frame* h = init_header_frame(host);
    data_frame* d = init_data_frame(host);
    int sigs = 0, samples = 0;
    // The recording host notes the error and returns, which lets the test see the -1 and free its
    // frames afterwards.
    EXPECT_EQ(load_data_from_file(host, "/nonexistent/dir/file.tr0", h, d, &sigs, &samples), -1);
    EXPECT_EQ(host.raised, "Error:  file can't be opened");
    // The open failure goes out as a host error and must not appear on the console as well.
    EXPECT_EQ(host.printed, "");
    free_header_frames(host, h);
    free_data_frames(host, d);
}

// --- the older reader --------------------------------------------------------

struct older_case {
    const char* what;
    bytes file;
    const char* printed; // nullptr: the file loads, silently
};

std::vector<older_case> older_cases() {
    file_model old;
    old.order = layout::old;
    old.names = {"TIME", "x.out", "v2"};
    // 2700 values, in blocks of 2048 and 652.
    old.values = testing::ramp(900, 3); // two data blocks
    file_model current = old;
    current.order = layout::current;
    file_model wide = old;
    wide.bits = 64;
    // The first word is never looked at: an old-layout file whose first item
    // size is neither 4 nor 8 still loads.
    bytes odd_item = testing::write_file(old);
    // In big-endian order the fourth byte is the lowest, so the item size changes from 4 to 5.
    odd_item[3] = 5;
    const char* bad_type = "Error:  unrecognized data type segment\n";
    const char* unsuccessful = "Error:  attempt to read file was unsuccessful\n";
    // In a current-layout file the type 112 is stored as the bytes 112, 0, 0, 0; read big-endian
    // it is a huge number and no known type. The last three files are shorter than the 16 bytes of
    // a block head, so they end as unsuccessful where the current reader reports an empty or
    // corrupted file.
    return {
        {"old layout, 9601", testing::write_file(old), nullptr},
        {"old layout, 9602", testing::write_file(wide), nullptr},
        {"old layout, first item size 5", odd_item, nullptr},
        {"current layout", testing::write_file(current), bad_type},
        {"empty file", {}, unsuccessful},
        {"three bytes", {0, 0, 0}, unsuccessful},
        {"first word 5", {5, 0, 0, 0, 0, 0, 0, 0}, unsuccessful},
    };
}

TEST(frame_reader_older, reads_old_layout_only_and_never_checks_the_first_word) {
    for (const older_case& c : older_cases()) {
        // The -1 refuses no allocation, and true selects the older reader.
        recording_extension_host host(-1, true);
        outcome r = run(host, c.file);
        // The flag is 1 even for an empty file, so it does not depend on anything read.
        EXPECT_EQ(r.old_flag, 1) << c.what;
        EXPECT_EQ(host.raised, "") << c.what;
        if (c.printed == nullptr) {
            ASSERT_EQ(r.load, 0) << c.what << ": " << host.printed;
            EXPECT_EQ(host.printed, "") << c.what; // no old-layout notice
            EXPECT_EQ(r.names, 0) << c.what;
            EXPECT_EQ(r.signal_names, (std::vector<std::string>{"TIME", "x_out", "v2"})) << c.what;
            EXPECT_EQ(r.num_samples, 900) << c.what;
            // Guards the access to value 2699 below, the last one of the second block.
            ASSERT_EQ(r.values.size(), 2700u) << c.what;
            EXPECT_EQ(r.values[2699], testing::ramp(900, 3)[2699]) << c.what;
        } else {
            EXPECT_EQ(r.load, -1) << c.what;
            EXPECT_EQ(host.printed, c.printed) << c.what;
        }
    }
}

TEST(frame_reader_older, other_failures_and_the_default_are_unchanged) {
    // The default of the seam is the current reader.
    recording_extension_host current;
    EXPECT_FALSE(current.older_reader());
    // Checked on both hosts, since each could override the default of reader_host.
    EXPECT_FALSE(library_host().older_reader());
    // The same text for a failure past the first word, read in old layout.
    file_model m;
    m.order = layout::old;
    m.values = testing::ramp(4, 3);
    bytes file;
    testing::append_header_blocks(file, m, testing::header_of(m));
    float x[3] = {1, 2, 3};
    testing::append_block(file, layout::old, 4, 128, x, 12, {}, 16);
    recording_extension_host older(-1, true);
    EXPECT_EQ(run(older, file).load, -1);
    // Equality also shows that no old-layout notice was printed before the text, although the file
    // is in the old layout.
    EXPECT_EQ(older.printed, extension_text(read_failure::trailer));
}

// --- memory that runs out ---------------------------------------------------

TEST(frame_reader, each_allocation_failure_is_reported_in_both_builds) {
    file_model m;
    m.names = {"TIME", "v1"};
    // Two data blocks, of 2048 and 952 values, make the load add a data frame to the caller's
    // first one.
    m.values = testing::ramp(1500, 2); // two data blocks
    // The names begin at 268, so this cut splits TIME after its second letter and the load needs a
    // second header frame.
    m.header_cuts = {270};             // two header blocks
    bytes file = testing::write_file(m);

    // Count the allocations of a clean run, then fail each in turn. The
    // first three make the caller's own frames; a failure there is the
    // caller's to report, and init_* report it through the host as well.
    counting_library_host probe(path, nullptr);
    run(probe, file);
    const int total = probe.allocations();
    // Makes sure that the loop goes well past the three first nodes; with a small total it would
    // pass without testing the load.
    ASSERT_GT(total, 10);
    std::vector<std::string> seen;
    for (int k = 0; k < total; ++k) {
        char error[error_text_size];
        write_null(error);
        counting_library_host host(path, error, k);
        outcome r = run(host, file);
        // run() gives up before the load in these rounds, so load and names are both -99 and the
        // checks below would fail. The rounds still exercise the release of a partly made set of
        // nodes.
        if (k < 3)
            continue; // one of the caller's first records was not made
        EXPECT_TRUE(r.load == 1 || r.names == 1) << "allocation " << k;
        EXPECT_NE(std::string(error), "NULL") << "allocation " << k;
        seen.emplace_back(error);

        // Refuses the allocation of the same number in the extension build, which has to report it
        // in its own words.
        recording_extension_host ext(k);
        outcome e = run(ext, file);
        EXPECT_TRUE(e.load == -1 || e.names == -1) << "allocation " << k;
        EXPECT_NE(ext.printed.find("mxCalloc call failed"), std::string::npos) << ext.printed;
    }
    // These are the five memory failures of read_failure. Finding each one in seen proves that the
    // loop reached every kind of allocation and that no failure was reported under another's text.
    for (read_failure f : {read_failure::no_memory_header_frame, read_failure::no_memory_data_frame,
                           read_failure::no_memory_data_buffer, read_failure::no_memory_name_node,
                           read_failure::no_memory_int_buffer})
        EXPECT_NE(std::find(seen.begin(), seen.end(), library_message(f)), seen.end())
            << library_message(f);
}

// --- files on disk and the integer reader -----------------------------------

TEST(frame_reader, reads_a_file_on_disk_and_reports_one_it_cannot_open) {
    file_model m;
    m.values = testing::ramp(20, 3);
    bytes file = testing::write_file(m);
    auto dir = std::filesystem::path(::testing::TempDir());
    auto name = (dir / "frame_reader_disk.tr0").string();
    // The stream is a temporary, so it is closed and its bytes are written out at the end of this
    // statement, before the load opens the file.
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    char error[error_text_size];
    write_null(error);
    library_host host(name.c_str(), error);
    header_frame* h = init_header_frame(host);
    data_frame* d = init_data_frame(host);
    int sigs = 0, samples = 0;
    EXPECT_EQ(load_data_from_file(host, name.c_str(), h, d, &sigs, &samples), 0) << error;
    EXPECT_EQ(samples, 20);
    free_header_frames(host, h);
    free_data_frames(host, d);
    std::filesystem::remove(name);

    // The message names the path given to this host, so it needs one of its own; the buffer is
    // shared and the failure overwrites it.
    library_host missing("/nonexistent/dir/file.tr0", error);
    // The frames are made and freed through the first host, and the second one serves the failing
    // load alone.
    h = init_header_frame(host);
    d = init_data_frame(host);
    EXPECT_EQ(load_data_from_file(missing, "/nonexistent/dir/file.tr0", h, d, &sigs, &samples), 1);
    EXPECT_STREQ(error,
                 "Error using pullwave('/nonexistent/dir/file.tr0'):\n  -> file can't be opened");
    free_header_frames(host, h);
    free_data_frames(host, d);
}

TEST(frame_reader, integer_reader_follows_the_layout_flag) {
    // The first four bytes give a different number in each order. The second four give 128 in
    // little-endian order and set the sign bit in big-endian order.
    const unsigned char raw[8] = {1, 2, 3, 4, 0x80, 0, 0, 0};
    library_host host;
    int v[2];
    // The flag is shared with the other tests, so its value is put back at the end. The checks
    // between are EXPECT and not ASSERT, which would return before that line.
    const int saved = VORTAN_OLD_FILE_FLAG;
    VORTAN_OLD_FILE_FLAG = 0;
    memory_source le(raw, sizeof raw);
    EXPECT_EQ(fread_int_values(host, le, v, 8), 8);
    EXPECT_EQ(v[0], 0x04030201);
    EXPECT_EQ(v[1], 0x80);
    VORTAN_OLD_FILE_FLAG = 1;
    // The first source has been read to its end, so the same bytes need a new one.
    memory_source be(raw, sizeof raw);
    EXPECT_EQ(fread_int_values(host, be, v, 8), 8);
    EXPECT_EQ(v[0], 0x01020304);
    EXPECT_EQ(v[1], static_cast<int>(0x80000000u));
    memory_source short_source(raw, 6);
    // The result counts bytes, not integers: 6 of the 8 asked for were there. The values are not
    // checked after a short read.
    EXPECT_EQ(fread_int_values(host, short_source, v, 8), 6);
    VORTAN_OLD_FILE_FLAG = saved;
}

TEST(frame_reader, diagnostic_dumps_print_text_and_names) {
    recording_extension_host host;
    header_frame* h = init_header_frame(host);
    // Copied without a NUL, because the length set below tells the dump how much to print.
    std::memcpy(h->text, "abc", 3);
    h->len = 3;
    h->next = init_header_frame(host);
    // An empty frame still prints its line end, which gives the blank line in the expected text.
    h->next->len = 0;
    name_list* n = init_name_list(host);
    std::strcpy(n->name, "TIME");
    n->next = init_name_list(host);
    std::strcpy(n->next->name, "v1");
    print_header_frames(host, h);
    print_name_list(host, n);
    // Each frame and each name ends with one line feed, so the two dumps follow each other without
    // a separator.
    EXPECT_EQ(host.printed, "abc\n\nTIME\nv1\n");
    free_header_frames(host, h);
    free_name_list(host, n);
}

} // namespace
} // namespace vortan::waveform
