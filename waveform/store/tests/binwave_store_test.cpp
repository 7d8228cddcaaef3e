// binwave_lib's store through its C interface: the calling order, the
// listing cursor, stale records, exact values, the walk's end, and a store
// that a failed load leaves empty. Fixtures come from the test-side writer.
#include "binwave_lib.h"
#include "binwave_store.h"
#include "blockformat_writer.h"
#include "load_threads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vortan::waveform {
namespace {

using testing::bytes;
using testing::file_model;

// The store and the listing cursor belong to the process, not to the fixture, so one test could
// leave both in a state the next would see. SetUp therefore empties the store and rewinds the
// cursor, and load() keeps the path strings that the records point into.
class binwave_store : public ::testing::Test {
  protected:
    void SetUp() override {
        initialize();
        // Needed besides initialize() because the cursor is kept across loads: a test that stopped
        // halfway through a listing would otherwise shift the names the next test in this process
        // reads.
        reset_cur_sig_count();
        // A folder per test: ctest runs the tests side by side, and one
        // test's clean-up must not take another's files.
        dir_ = std::filesystem::path(::testing::TempDir()) /
               (std::string("binwave_store_test_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        initialize();
        std::filesystem::remove_all(dir_);
    }

    // Writes in binary mode so that no byte is translated. The stream is a temporary, closed at
    // the end of the statement, so the file is complete on disk before the path is returned to be
    // loaded.
    std::string put(const std::string& name, const bytes& content) {
        auto p = (dir_ / name).string();
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
        return p;
    }

    // Loads `content` under `name` and returns the call's result.
    int load(const std::string& name, const bytes& content, sig_file_info& record) {
        paths_.push_back(put(name, content));
        // The record only borrows the path's characters. They live in paths_ because later lssig
        // and evalsig calls compare the record's path with the stored one, long after this call
        // has returned.
        record.filename = paths_.back().c_str();
        // With old text in the buffer, a test that checks the message also proves that the call
        // wrote it.
        std::strcpy(error, "garbage");
        return pullwave(&record, error);
    }

    // Makes exactly `calls` lssig calls, each moving the shared cursor one step, the "NULL" end
    // mark included. A failing call is recorded without ending the loop. Some tests drop the
    // result and call this only to move the cursor.
    std::vector<std::string> list(sig_file_info& record, int calls) {
        std::vector<std::string> out;
        for (int i = 0; i < calls; ++i) {
            char name[BINWAVE_NAME_TEXT_SIZE];
            EXPECT_EQ(lssig(&record, name, error), 0) << error;
            out.emplace_back(name);
        }
        return out;
    }

    std::filesystem::path dir_;
    std::vector<std::string> paths_;
    // Shared by the calls of a test and overwritten by them, so a streamed `<< error` shows the
    // message of the call that has just failed.
    char error[BINWAVE_ERROR_TEXT_SIZE];
};

// Five calls over three signals: three names, then "NULL" as the end mark, then the first name
// again, because reaching the end also restarts the listing.
TEST_F(binwave_store, lists_names_in_row_order_then_null_then_again) {
    file_model m;
    m.values = testing::ramp(10, 3);
    sig_file_info record{};
    ASSERT_EQ(load("three.tr0", testing::write_file(m), record), 0) << error;
    // Success writes the text "NULL" too, replacing the "garbage" that load() put there.
    EXPECT_STREQ(error, "NULL");
    EXPECT_EQ(record.num_sigs, 3);
    EXPECT_EQ(record.num_samples, 10);
    EXPECT_EQ(list(record, 5), (std::vector<std::string>{"TIME", "v1", "v2", "NULL", "TIME"}));
}

// Two calls on the first file leave the cursor at index 2. The second file is then listed from its
// third name, "q", followed by "NULL", which shows that pullwave does not touch the cursor.
TEST_F(binwave_store, a_load_keeps_the_cursor_and_reset_restarts_it) {
    file_model m;
    m.values = testing::ramp(4, 3);
    sig_file_info first{};
    ASSERT_EQ(load("a.tr0", testing::write_file(m), first), 0) << error;
    list(first, 2);
    file_model n;
    n.names = {"TIME", "p", "q"};
    n.values = testing::ramp(4, 3);
    sig_file_info second{};
    ASSERT_EQ(load("b.tr0", testing::write_file(n), second), 0) << error;
    EXPECT_EQ(list(second, 2), (std::vector<std::string>{"q", "NULL"}));
    // Takes "TIME" and leaves the cursor on "p". Without the reset that follows, the last check
    // would get "p" instead of "TIME".
    list(second, 1);
    EXPECT_EQ(reset_cur_sig_count(), 0);
    EXPECT_EQ(list(second, 1), (std::vector<std::string>{"TIME"}));
}

// 1500 rows of four values make 6000 values, which is two blocks of 2048 and a last one of 1904.
// As 2048 is a multiple of four, no row is split here; the seven-signal tests cover that.
TEST_F(binwave_store, values_come_out_exact_in_both_widths) {
    for (int bits : {32, 64}) {
        file_model m;
        m.bits = bits;
        m.names = {"TIME", "a", "b", "c"};
        m.values = testing::ramp(1500, 4, 1.0 / 3.0); // not exact in float
        sig_file_info record{};
        ASSERT_EQ(load("w.tr0", testing::write_file(m), record), 0) << error;
        for (int column = 0; column < 4; ++column) {
            std::vector<double> out(static_cast<std::size_t>(record.num_samples), -1);
            ASSERT_EQ(evalsig(&record, m.names[static_cast<std::size_t>(column)].c_str(),
                              out.data(), error),
                      0)
                << error;
            for (std::size_t row = 0; row < out.size(); ++row) {
                double stored = m.values[row * 4 + static_cast<std::size_t>(column)];
                // A 32-bit file holds the value rounded to float, and widening it back to double
                // adds no error. Sending the expected value through the same rounding allows an
                // exact comparison instead of a tolerance.
                double expected =
                    bits == 64 ? stored : static_cast<double>(static_cast<float>(stored));
                ASSERT_EQ(out[row], expected)
                    << bits << " bits, column " << column << " row " << row;
            }
        }
    }
}

// A source that cannot tell how much is left, as a pipe cannot: the store
// then sizes its columns as the values arrive.
class unsized_source final : public byte_source {
  public:
    // Overrides read and rewind but leaves remaining() to the base class, which is the one
    // difference from the memory_source it wraps.
    explicit unsized_source(const bytes& content) : inner_(content.data(), content.size()) {}
    std::size_t read(void* into, std::size_t n) override { return inner_.read(into, n); }
    bool rewind() override { return inner_.rewind(); }

  private:
    memory_source inner_;
};

// 20,000 rows of seven and three more values make 140,003 values: 68 full blocks and 739 left
// over. A block of 2048 values holds 292 whole rows and four values of the next, so rows run on
// from one block into another.
TEST_F(binwave_store, many_tiles_of_rows_come_out_whole_from_any_source) {
    // Seven signals (no multiple of the vector widths) over 20,000 rows: many
    // staging tiles, rows split across blocks, and three values of a last
    // row that never completes.
    for (int bits : {32, 64}) {
        for (bool sized : {true, false}) {
            file_model m;
            m.bits = bits;
            m.names = {"TIME", "a", "b", "c", "d", "e", "f"};
            m.values = testing::ramp(20000, 7);
            // Begins row 20,001 without finishing it. Only complete rows may be counted: 140,003 /
            // 7 is 20,000 with 3 left over, so num_samples has to stay at 20,000.
            m.values.insert(m.values.end(), {1.0, 2.0, 3.0});
            const bytes content = testing::write_file(m);
            memory_source known(content.data(), content.size());
            unsized_source unknown(content);
            // The two sources are unrelated types, so one side is cast to the base class to give
            // the conditional a common type; the result still refers to the original object.
            byte_source& source = sized ? static_cast<byte_source&>(known) : unknown;
            // No file of this name is opened, since the bytes come from the source. The path still
            // matters: evalsig compares it with the one the load stored.
            sig_file_info record{"tiles.tr0", 0, 0};
            ASSERT_EQ(pullwave_from(&record, source, error), 0) << error;
            ASSERT_EQ(record.num_samples, 20000);
            std::vector<double> out(20000);
            for (std::size_t column = 0; column < 7; ++column) {
                ASSERT_EQ(evalsig(&record, m.names[column].c_str(), out.data(), error), 0) << error;
                // Compared without a cast to float even in the 32-bit pass, so the default ramp
                // must yield values that float holds exactly, unlike the ramp with a step of a
                // third.
                for (std::size_t row = 0; row < out.size(); ++row)
                    ASSERT_EQ(out[row], m.values[row * 7 + column])
                        << bits << " bits, sized " << sized << ", column " << column << " row "
                        << row;
            }
        }
    }
}

// Threads of this process now.
std::size_t thread_count() {
    // Linux lists one entry here for each thread of the process, so the distance to the end
    // iterator is the number of threads.
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<std::size_t>(std::distance(tasks, std::filesystem::directory_iterator{}));
}

// A source that another load starts beside when half of it has been read,
// and that may have a data block's trailer spoilt somewhere in the middle.
class shared_source final : public byte_source {
  public:
    shared_source(const bytes& content, bool other_load)
        : inner_(content.data(), content.size()), other_load_(other_load),
          half_(content.size() / 2) {}
    // Counts the bytes handed out and starts the other load once half the content has been read.
    // The count stays past that point, so begin() is called on each later read as well and not
    // just once.
    std::size_t read(void* into, std::size_t n) override {
        const std::size_t got = inner_.read(into, n);
        read_ += got;
        if (other_load_ && read_ >= half_)
            beside_.begin();
        return got;
    }
    // The count starts over with the content, so that the halfway point is measured within the
    // current pass. A load already begun beside this one is left alone.
    bool rewind() override {
        read_ = 0;
        return inner_.rewind();
    }
    // Passes the true size on, so that the load knows what is left, as it does not with
    // unsized_source.
    std::size_t remaining() const override { return inner_.remaining(); }

  private:
    memory_source inner_;
    bool other_load_;
    std::size_t half_;
    std::size_t read_ = 0;
    // A member rather than a local of read(), so that the other load is not ended when the read
    // that began it returns.
    running_load beside_;
};

TEST_F(binwave_store, a_large_load_comes_out_whole_alone_or_beside_another_and_fails_cleanly) {
    // Over 8 MiB of values: a load that runs alone writes its columns out on
    // a helper thread, and goes on alone when another load starts beside it.
    // Seven signals, and a last row left incomplete.
    const std::size_t threads_before = thread_count();
    // Helpers whether or not the machine is busy now.
    use_helpers(helper_policy::always);
    for (int bits : {32, 64}) {
        // Both widths must pass the 8 MiB (8,388,608 bytes) that brings in the helper: 160,005
        // rows of seven 8-byte values are 8,960,280 bytes, and 320,005 rows of 4-byte values are
        // 8,960,140.
        const std::size_t rows = (bits == 64 ? 160000 : 320000) + 5;
        file_model m;
        m.bits = bits;
        m.names = {"TIME", "a", "b", "c", "d", "e", "f"};
        m.values = testing::ramp(rows, 7);
        m.values.insert(m.values.end(), {1.0, 2.0});
        const bytes content = testing::write_file(m);
        for (bool other_load : {false, true}) {
            shared_source source(content, other_load);
            sig_file_info record{"large.tr0", 0, 0};
            ASSERT_EQ(pullwave_from(&record, source, error), 0) << error;
            ASSERT_EQ(static_cast<std::size_t>(record.num_samples), rows);
            std::vector<double> out(rows);
            for (std::size_t column = 0; column < 7; ++column) {
                ASSERT_EQ(evalsig(&record, m.names[column].c_str(), out.data(), error), 0) << error;
                for (std::size_t row = 0; row < rows; ++row)
                    ASSERT_EQ(out[row], m.values[row * 7 + column])
                        << bits << " bits, other load " << other_load << ", column " << column
                        << " row " << row;
            }
        }
        // A trailer that does not match its block, three quarters in: the
        // load fails as a small one does, and leaves an empty store.
        const auto item = static_cast<std::size_t>(bits / 8);
        // A full block on disk: 2048 values and 20 bytes around them. For 64-bit values that is
        // 16,404 bytes.
        const std::size_t block = 20 + 2048 * item;
        // % and * bind equally and run left to right, so this is (size % 2048) * item. With 64
        // bits there are 1,120,037 values, 1829 of them in the last block, which takes 14,652
        // bytes.
        const std::size_t last_block = 20 + m.values.size() % 2048 * item;
        const std::size_t blocks = m.values.size() / 2048;
        bytes spoilt = content;
        // Steps back from the end over the short last block and a quarter of the full ones, then
        // four bytes into the trailer of the block before. With 64 bits that skips 136 of 546 full
        // blocks and hits the 410th. Flipping one bit makes the trailer disagree with the block's
        // length.
        spoilt[spoilt.size() - last_block - blocks / 4 * block - 4] ^= 1;
        // No other load this time, so the failure comes up while the load is working with its
        // helper.
        shared_source source(spoilt, false);
        sig_file_info record{"spoilt.tr0", 0, 0};
        EXPECT_EQ(pullwave_from(&record, source, error), 1);
        EXPECT_STREQ(error, "Error using pullwave('spoilt.tr0'):\n  ->  buf_length not equal to "
                            "buf_length_confirm");
        char name[BINWAVE_NAME_TEXT_SIZE];
        EXPECT_EQ(lssig(&record, name, error), 1);
    }
    // The setting is not tied to this test, so it is changed back before later tests in the same
    // process load files.
    use_helpers(helper_policy::when_idle);
    // A helper still running after its load, failed or not, would show up as a higher count here.
    EXPECT_EQ(thread_count(), threads_before);
}

// Both files hold the same six rows of three signals, so at first only the path tells the old
// record from the current one. The later parts keep the right path and spoil one count at a time.
TEST_F(binwave_store, stale_records_are_told_to_load_again) {
    file_model m;
    m.values = testing::ramp(6, 3);
    sig_file_info old_record{};
    ASSERT_EQ(load("old.tr0", testing::write_file(m), old_record), 0);
    const std::string old_path = old_record.filename;
    sig_file_info record{};
    ASSERT_EQ(load("new.tr0", testing::write_file(m), record), 0);
    const std::string path = record.filename;
    std::vector<double> out(6);
    char name[BINWAVE_NAME_TEXT_SIZE];

    EXPECT_EQ(evalsig(&old_record, "v1", out.data(), error), 1);
    EXPECT_EQ(std::string(error),
              "Error using evalsig('v1'):\n  ->  internal data storage needs to be updated\n  ---> "
              "need to rerun pullwave on file '" +
                  old_path + "'\n       (Note that file represented in data storage is '" + path +
                  "')");
    EXPECT_EQ(lssig(&old_record, name, error), 1);
    EXPECT_EQ(std::string(error),
              "Error using lssig:  internal data storage needs to be updated\n  ---> need to rerun "
              "pullwave on file '" +
                  old_path + "'\n       (Note that file represented in data storage is '" + path +
                  "')");

    sig_file_info wrong = record;
    wrong.num_sigs = 4;
    EXPECT_EQ(lssig(&wrong, name, error), 1);
    EXPECT_EQ(std::string(error), "Error using lssig:  internal data storage needs to be "
                                  "updated\n  ---> need to rerun pullwave on file '" +
                                      path +
                                      "'\n       (Note that num_sigs in data storage is 3 "
                                      "compared to assumed value of 4)");
    EXPECT_EQ(evalsig(&wrong, "v1", out.data(), error), 1);
    EXPECT_EQ(std::string(error), "Error using evalsig('v1'):\n  ->  internal data storage needs "
                                  "to be updated\n  ---> need to rerun pullwave on file '" +
                                      path +
                                      "'\n       (Note that num_sigs in data storage is 3 "
                                      "compared to assumed value of 4)");

    // Starts again from the good record, so that num_samples is the only mismatch.
    wrong = record;
    wrong.num_samples = 7;
    EXPECT_EQ(lssig(&wrong, name, error), 0) << "lssig checks num_sigs only";
    EXPECT_EQ(evalsig(&wrong, "v1", out.data(), error), 1);
    EXPECT_EQ(std::string(error), "Error using evalsig('v1'):\n  ->  internal data storage needs "
                                  "to be updated\n  ---> need to rerun pullwave on file '" +
                                      path +
                                      "'\n       (Note that num_samples in data storage is 6 "
                                      "compared to assumed value of 7)");

    // The store still serves the current record.
    EXPECT_EQ(evalsig(&record, "v1", out.data(), error), 0) << error;
}

// Names are matched by case, and the first of two equal names wins. With four values a row, the
// first "v" is column 1, at indexes 1, 5 and 9; the second would give 3, 7 and 11.
TEST_F(binwave_store, unknown_and_repeated_names) {
    file_model m;
    m.names = {"TIME", "v", "V", "v"};
    m.values = testing::ramp(3, 4, 1.0);
    sig_file_info record{};
    ASSERT_EQ(load("dup.tr0", testing::write_file(m), record), 0) << error;
    std::vector<double> out(3);
    ASSERT_EQ(evalsig(&record, "v", out.data(), error), 0);
    EXPECT_EQ(out, (std::vector<double>{m.values[1], m.values[5], m.values[9]}));
    ASSERT_EQ(evalsig(&record, "V", out.data(), error), 0);
    EXPECT_EQ(out[0], m.values[2]);
    EXPECT_EQ(evalsig(&record, "vv", out.data(), error), 1);
    EXPECT_EQ(std::string(error), "Error using evalsig('vv'):\n  -> signal 'vv' does not exist as "
                                  "of the last pullwave\n       of file '" +
                                      std::string(record.filename) + "'");
    // A requested name longer than any stored one never matches a prefix.
    std::string long_name(300, 'v');
    EXPECT_EQ(evalsig(&record, long_name.c_str(), out.data(), error), 1);
}

TEST_F(binwave_store, a_short_block_before_the_last_fails_the_load_and_empties_the_store) {
    // A short middle block breaks the 2048-value rule the counted total rests
    // on, so the load refuses the file rather than promise rows it lacks; the
    // file loaded before it is gone, as after any failed load.
    file_model m;
    m.names = {"TIME", "v1"};
    m.values = testing::ramp(2100, 2, 1.0);
    sig_file_info good{};
    ASSERT_EQ(load("good.tr0", testing::write_file(m), good), 0) << error;
    // Built block by block, because the short block has to stand in the middle: values 0 to 2047,
    // then 2048 to 2147, then 2148 to 4195, out of the model's 4200.
    bytes file;
    testing::append_header_blocks(file, m, testing::header_of(m));
    testing::append_data_block(file, m, 0, 2048);
    testing::append_data_block(file, m, 2048, 100);
    testing::append_data_block(file, m, 2148, 2048);
    sig_file_info record{};
    ASSERT_EQ(load("short.tr0", file, record), 1);
    EXPECT_EQ(std::string(error), "Error using pullwave('" + std::string(record.filename) +
                                      "'):\n  -> data block of fewer than 2048 values is not the "
                                      "last in file");
    std::vector<double> out(2100);
    // The good file's record gets the message for an empty store, not the one for a stale record,
    // so nothing of either file was kept.
    EXPECT_EQ(evalsig(&good, "v1", out.data(), error), 1);
    EXPECT_STREQ(
        error, "Error using evalsig('v1'):\n  -> need to first run pullwave before using evalsig");
}

TEST_F(binwave_store, after_initialize_and_before_any_load_calls_ask_for_pullwave) {
    file_model m;
    m.values = testing::ramp(2, 3);
    sig_file_info record{};
    ASSERT_EQ(load("x.tr0", testing::write_file(m), record), 0);
    // The record still matches the file just loaded, so the refusals below can only come from the
    // store having been emptied.
    initialize();
    char name[BINWAVE_NAME_TEXT_SIZE];
    std::vector<double> out(2);
    EXPECT_EQ(lssig(&record, name, error), 1);
    EXPECT_STREQ(error, "Error using lssig: need to first run pullwave before using lssig");
    EXPECT_EQ(evalsig(&record, "v1", out.data(), error), 1);
    EXPECT_STREQ(
        error, "Error using evalsig('v1'):\n  -> need to first run pullwave before using evalsig");
}

TEST_F(binwave_store, a_failed_load_leaves_an_empty_store) {
    file_model m;
    m.values = testing::ramp(2, 3);
    sig_file_info good{};
    ASSERT_EQ(load("good.tr0", testing::write_file(m), good), 0);
    // The header counts three signals but lists two type codes.
    file_model bad = m;
    bad.header_override = testing::header_text({"TIME", "a"});
    // Overwrites the four-character count at the front of the header with another of the same
    // width, so the text after it keeps its position.
    bad.header_override.replace(0, 4, "   3");
    sig_file_info record{};
    EXPECT_EQ(load("bad.tr0", testing::write_file(bad), record), 1);
    EXPECT_EQ(std::string(error), "Error using pullwave('" + std::string(record.filename) +
                                      "'):\n  -> in 'extract_signal_names':  not enough 1 "
                                      "entries for file");
    char name[BINWAVE_NAME_TEXT_SIZE];
    EXPECT_EQ(lssig(&good, name, error), 1);
    EXPECT_STREQ(error, "Error using lssig: need to first run pullwave before using lssig");

    // The folder does not exist, so opening must fail. The buffer is filled with other text first
    // to show that this failure writes its own message.
    record.filename = "/nonexistent/dir/none.tr0";
    std::strcpy(error, "garbage");
    EXPECT_EQ(pullwave(&record, error), 1);
    EXPECT_STREQ(error, "Error using pullwave('/nonexistent/dir/none.tr0'):\n  -> file can't be "
                        "opened");
}

TEST_F(binwave_store, long_paths_are_refused_and_never_match_a_cut_one) {
    file_model m;
    m.values = testing::ramp(2, 3);
    // 255 characters is the longest path the store holds.
    std::string base = (dir_ / "").string();
    // Fills the name up to exactly 255 characters: a folder part of 60 would get 191 letters and
    // the four of ".tr0". The subtraction is unsigned, so the folder part must not be longer than
    // 251.
    std::string fits = base + std::string(255 - base.size() - 4, 'p') + ".tr0";
    ASSERT_EQ(fits.size(), 255u);
    // One character more: the load refuses it rather than store it cut.
    std::string too_long = fits + "x";
    bytes content = testing::write_file(m);
    std::ofstream(fits, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()),
               static_cast<std::streamsize>(content.size()));
    sig_file_info record{fits.c_str(), 0, 0};
    ASSERT_EQ(pullwave(&record, error), 0) << error;

    // The counts equal those of the loaded file, three signals and two rows, so only the path can
    // be refused. Its first 255 characters are the stored path, and a comparison that stopped
    // there would wrongly match.
    sig_file_info longer{too_long.c_str(), 3, 2};
    std::vector<double> out(2);
    EXPECT_EQ(evalsig(&longer, "v1", out.data(), error), 1);
    EXPECT_NE(std::string(error).find("file represented in data storage"), std::string::npos);

    // No file was written under this name, yet the message is about its length, so the length is
    // checked before the file is opened.
    EXPECT_EQ(pullwave(&longer, error), 1);
    EXPECT_EQ(std::string(error), "Error using pullwave('" + too_long +
                                      "'):\n  -> file name is longer than 255 characters");
    EXPECT_EQ(evalsig(&record, "v1", out.data(), error), 1) << "the refused load emptied the store";
}

TEST_F(binwave_store, missing_arguments_fail_without_crashing) {
    char name[BINWAVE_NAME_TEXT_SIZE];
    // A null record and a null path are both reported as an empty path that can't be opened.
    EXPECT_EQ(pullwave(nullptr, error), 1);
    EXPECT_STREQ(error, "Error using pullwave(''):\n  -> file can't be opened");
    sig_file_info no_path{nullptr, 0, 0};
    EXPECT_EQ(pullwave(&no_path, error), 1);
    EXPECT_STREQ(error, "Error using pullwave(''):\n  -> file can't be opened");
    file_model m;
    m.values = testing::ramp(2, 3);
    sig_file_info record{};
    ASSERT_EQ(load("n.tr0", testing::write_file(m), record), 0);
    EXPECT_EQ(lssig(nullptr, name, error), 1);
    EXPECT_EQ(evalsig(&record, nullptr, nullptr, error), 1);
    EXPECT_EQ(evalsig(&record, "v1", nullptr, error), 1);
    // Without an error buffer the call has nowhere to put a message and must still return 1.
    EXPECT_EQ(evalsig(&record, "v1", nullptr, nullptr), 1);
}

TEST_F(binwave_store, loads_from_memory_like_from_a_file) {
    file_model m;
    m.bits = 64;
    m.values = testing::ramp(3000, 3);
    bytes content = testing::write_file(m);
    memory_source source(content.data(), content.size());
    sig_file_info record{"memory.tr0", 0, 0};
    ASSERT_EQ(pullwave_from(&record, source, error), 0) << error;
    std::vector<double> out(3000);
    ASSERT_EQ(evalsig(&record, "v2", out.data(), error), 0) << error;
    // Index 2999 * 3 + 2 = 8999 is the very last of the 9000 values. It lies in the final block,
    // which holds only 808 values after four full ones, so a lost tail would show here.
    EXPECT_EQ(out[2999], m.values[2999 * 3 + 2]);
}

} // namespace
} // namespace vortan::waveform
