// The HSPICE reader on real HSPICE output (fixtures/hspice of the shared
// folder), read through an open file the way the host extension reads. The
// expected values were decoded from the files with Python's struct module,
// independently of this reader; they are exact.
#include "hspice_reader.h"
#include "hspice_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string fixture(const char* name) {
    return std::string(HSPICE_FIXTURES_DIR) + "/" + name;
}

// sf stays null unless the header pass and the reading pass both succeed, so a test asserts it
// before looking inside. The captured console text explains a failure.
struct file_load {
    spice_data_ptr sf;
    std::string console;
    std::string format_name;
};

file_load load_file(const std::string& path) {
    file_load out;
    // A path that does not open gives a null sf with empty console and format name.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return out;
    }
    console_capture console;
    // The flag is a global that a load of suite output leaves at 1, so it is cleared before
    // reading.
    GLOBAL_VORTAN_FLAG = 0;
    {
        // The inner braces end both source objects before the file they read through is closed.
        vortan::waveform::file_source bytes(file);
        hs_source source(bytes);
        char format_name[HS_FORMAT_NAME_LEN] = "";
        spice_data_ptr sf(hs_allocate_sf(source, format_name));
        out.format_name = format_name;
        // Success is 1 from hs_determine_variables but 0 from hs_read_sweeps. The calls share one
        // source and must run in this order, since reading starts where the header pass left the
        // position.
        if (sf && hs_determine_variables(source, sf.get(), format_name) == 1 &&
            hs_read_sweeps(source, sf.get(), format_name) == 0) {
            out.sf = std::move(sf);
        }
    }
    std::fclose(file);
    out.console = console.text();
    return out;
}

class HspiceFixtures : public ::testing::Test {
  protected:
    void SetUp() override {
        // One file stands for the whole folder. If only others are absent, their tests fail rather
        // than skip.
        std::FILE* probe = std::fopen(fixture("test_9601.tr0").c_str(), "rb");
        if (probe == nullptr) {
            GTEST_SKIP() << "no HSPICE fixtures at " << HSPICE_FIXTURES_DIR;
        }
        std::fclose(probe);
    }
};

void expect_names(const SpiceData& sf, const std::vector<std::string>& names) {
    // ASSERT leaves this helper only, not the calling test. It keeps the loop from indexing past
    // the end of names.
    ASSERT_EQ(sf.num_signals, static_cast<int>(names.size()));
    for (int i = 0; i < sf.num_signals; ++i) {
        EXPECT_EQ(sf.signal_name(i), names[static_cast<std::size_t>(i)]) << i;
    }
}

TEST_F(HspiceFixtures, Transient) {
    const auto r = load_file(fixture("test_9601.tr0"));
    ASSERT_TRUE(r.sf) << r.console;
    const SpiceData& sf = *r.sf;
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(r.format_name, "hspice_win");
    expect_names(sf, {"TIME", "v(0", "v(vo", "v(vs", "i(vs"});
    EXPECT_EQ(sf.signal_kinds[0], SPICE_KIND_TIME);
    EXPECT_EQ(sf.signal_kinds[4], SPICE_KIND_CURRENT);
    EXPECT_EQ(sf.num_data_cols, 5);
    // 2048 is not a multiple of five columns: the first block ends after 409 whole rows and three
    // values of the next.
    EXPECT_EQ(sf.num_rows, 2605); // rows cross the 2048-value blocks
    EXPECT_EQ(sf.num_sweeps, 1);
    EXPECT_EQ(hs_value(sf, 0, 1, 0), 2.50000003337858e-11);
    // The samples are 32-bit floats widened to double, so the literals are the float's exact
    // neighbours of round numbers: this one is the float nearest 0.01.
    EXPECT_EQ(hs_value(sf, 0, 2604, 0), 0.009999999776482582);
    EXPECT_EQ(hs_value(sf, 0, 2604, 2), 1.6631322068860754e-05);
    EXPECT_EQ(hs_value(sf, 0, 2604, 4), 1.6631322097282464e-08);
}

TEST_F(HspiceFixtures, Ac) {
    const auto r = load_file(fixture("test_9601.ac0"));
    ASSERT_TRUE(r.sf) << r.console;
    const SpiceData& sf = *r.sf;
    EXPECT_EQ(r.console, "");
    expect_names(sf, {"HERTZ", "v(0", "v(vo", "v(vs", "i(vs"});
    EXPECT_EQ(sf.signal_kinds[0], SPICE_KIND_FREQUENCY);
    // One column for the real frequency and two for each of the four complex signals: 1 + 4 * 2 =
    // 9.
    EXPECT_EQ(sf.num_data_cols, 9);
    EXPECT_EQ(sf.num_rows, 41);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(sf.signal_width[i], 2);
        // Signals 1 to 4 start at columns 1, 3, 5 and 7, the real part first and the imaginary
        // part after it.
        EXPECT_EQ(sf.signal_cols[i], 2 * i - 1);
    }
    EXPECT_EQ(hs_value(sf, 0, 0, 0), 1.0);
    EXPECT_EQ(hs_value(sf, 0, 0, 3), 0.9999605417251587);     // v(vo), real
    EXPECT_EQ(hs_value(sf, 0, 0, 4), -0.0062829372473061085); // v(vo), imaginary
    EXPECT_EQ(hs_value(sf, 0, 40, 0), 10000.0);
    EXPECT_EQ(hs_value(sf, 0, 40, 8), -1.5911464288365096e-05); // i(vs), imaginary
}

TEST_F(HspiceFixtures, DcSweep) {
    const auto r = load_file(fixture("test_9601.sw0"));
    ASSERT_TRUE(r.sf) << r.console;
    const SpiceData& sf = *r.sf;
    EXPECT_EQ(r.console, "");
    expect_names(sf, {"r1", "v(0", "v(vo", "v(vs", "i(vs"});
    // The kind follows the type code in the header, not the name, so a swept r1 can be reported as
    // a voltage.
    EXPECT_EQ(sf.signal_kinds[0], SPICE_KIND_VOLTAGE);
    EXPECT_EQ(sf.num_rows, 10);
    for (int j = 0; j < 10; ++j) {
        EXPECT_EQ(hs_value(sf, 0, j, 0), 1000.0 * (j + 1));
    }
}

TEST_F(HspiceFixtures, PostFormat2001IsRefused) {
    const auto r = load_file(fixture("test_2001.tr0"));
    EXPECT_FALSE(r.sf);
    // The message quotes the version text found in the header, which here is '0000' and not the
    // 2001 of the file name.
    EXPECT_EQ(r.console, "error in hs_allocate_sf:  wrong binary format\n"
                         "   only hspice post format '9601' or vortan output is supported\n"
                         "   in this case, the input file is version '0000'\n");
}

TEST_F(HspiceFixtures, BigEndianCopyReadsTheSame) {
    // Every block word and value reversed: the "hspice" byte order.
    std::ifstream in(fixture("test_9601.ac0"), std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    auto flip = [&](std::size_t pos) {
        std::swap(bytes[pos], bytes[pos + 3]), std::swap(bytes[pos + 1], bytes[pos + 2]);
    };
    bool header = true;
    while (at + 16 <= bytes.size()) {
        std::int32_t length;
        // The length must be taken before the head is flipped, because afterwards the word no
        // longer reads correctly in the order of the original file.
        std::memcpy(&length, &bytes[at + 12], 4);
        for (int w = 0; w < 4; ++w) {
            flip(at + 4 * w);
        }
        // Only the first block is header text, which has no byte order. This relies on the fixture
        // having a single header block.
        if (!header) {
            for (std::int32_t v = 0; v < length; v += 4) {
                flip(at + 16 + static_cast<std::size_t>(v));
            }
        }
        flip(at + 16 + static_cast<std::size_t>(length));
        header = false;
        // A block is a 16-byte head, the payload and a 4-byte trailer.
        at += 20 + static_cast<std::size_t>(length);
    }
    const auto big = hs_load(bytes);
    const auto little = load_file(fixture("test_9601.ac0"));
    ASSERT_TRUE(big.sf && little.sf) << big.console;
    EXPECT_EQ(big.format_name, "hspice");
    for (int k = 0; k < 9; ++k) {
        for (int j = 0; j < 41; ++j) {
            ASSERT_EQ(hs_value(*big.sf, 0, j, k), hs_value(*little.sf, 0, j, k)) << j << " " << k;
        }
    }
}

} // namespace
