// The HSPICE post-format reader against files written by hspice_writer from
// the format description. Values are chosen exact in 32-bit floats, so every
// comparison is exact.
#include "hspice_reader.h"
#include "hspice_test_support.h"
#include "hspice_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Eighths are exact in binary, so sweep 1, row 2, column 3 gives exactly 1002.375. Values stay
// distinct across sweeps while rows are below 1000 and columns below 8, which lets a shifted or
// swapped sample show up as a mismatch.
float value_of(int sweep, int row, int column) {
    return static_cast<float>(sweep * 1000 + row) + static_cast<float>(column) / 8.0f;
}

// A sweep's values: its sweep-parameter values, then rows x columns.
hs_sweep make_sweep(int sweep, int rows, int columns, const std::vector<float>& parameters = {}) {
    // Parameter values come first because the reader takes them from the start of a sweep, before
    // its first row.
    hs_sweep out = parameters;
    for (int j = 0; j < rows; ++j) {
        for (int k = 0; k < columns; ++k) {
            out.push_back(value_of(sweep, j, k));
        }
    }
    return out;
}

// Gives the whole header as a single payload. Tests that need several header blocks cut this
// string themselves.
std::string one_block(const hs_header_desc& d) {
    return hs_header_text(d);
}

// Stops at the first wrong sample, but only leaves this helper; the calling test goes on. It looks
// at just the rows and columns asked for, so the tests check num_rows and num_data_cols
// separately.
void expect_values(const SpiceData& sf, int sweep, int rows, int columns) {
    for (int j = 0; j < rows; ++j) {
        for (int k = 0; k < columns; ++k) {
            ASSERT_EQ(hs_value(sf, sweep, j, k), value_of(sweep, j, k))
                << "sweep " << sweep << " row " << j << " column " << k;
        }
    }
}

TEST(HspiceReader, ReadsBothByteOrders) {
    struct order_case {
        bool little_endian;
        const char* format_name;
    };
    for (const order_case c : {order_case{true, "hspice_win"}, order_case{false, "hspice"}}) {
        hs_layout layout;
        // Block words and values are set apart in the layout. An ordinary HSPICE file has both in
        // the same order, so the two flags move together here.
        layout.little_endian = c.little_endian;
        layout.values_little_endian = c.little_endian;
        const std::string file =
            hs_write({one_block(transient_header())}, {make_sweep(0, 5, 3)}, layout);
        // The first four bytes tell the order.
        EXPECT_EQ(file[0] == 4, c.little_endian);

        const auto r = hs_load(file);
        ASSERT_TRUE(r.sf) << r.console;
        EXPECT_EQ(r.format_name, c.format_name);
        EXPECT_EQ(r.console, "");
        EXPECT_EQ(GLOBAL_VORTAN_FLAG, 0);
        const SpiceData& sf = *r.sf;
        EXPECT_EQ(sf.num_signals, 3);
        EXPECT_EQ(sf.num_data_cols, 3);
        EXPECT_EQ(sf.num_rows, 5);
        // A file without sweep parameters still counts as one sweep, with no sweep variables.
        EXPECT_EQ(sf.num_sweeps, 1);
        EXPECT_EQ(sf.num_sweep_vars, 0);
        EXPECT_EQ(sf.analysis_kind, -1);
        EXPECT_STREQ(sf.signal_name(0), "TIME");
        EXPECT_STREQ(sf.signal_name(1), "v(out)");
        EXPECT_STREQ(sf.signal_name(2), "i(vdd)");
        EXPECT_EQ(sf.signal_kinds[0], SPICE_KIND_TIME);
        EXPECT_EQ(sf.signal_kinds[1], SPICE_KIND_VOLTAGE);
        EXPECT_EQ(sf.signal_kinds[2], SPICE_KIND_CURRENT);
        expect_values(sf, 0, 5, 3);
    }
}

TEST(HspiceReader, BigEndianValuesAreReversedOnlyInHspiceFiles) {
    // Block words big-endian but values little-endian is not an HSPICE file:
    // the values come out byte-reversed, hence wrong.
    hs_layout layout;
    layout.little_endian = false;
    layout.values_little_endian = true;
    // The mark would be written in the wrong order too and would not read back as a value of 1e30
    // or more, so it is left out.
    layout.end_marks = false;
    const auto r =
        hs_load(hs_write({one_block(transient_header())}, {make_sweep(0, 4, 3)}, layout));
    ASSERT_TRUE(r.sf) << r.console;
    // The load itself succeeds, since nothing in the block heads gives the mix away. Row 1 is
    // compared because its first value is 1.0; row 0 starts with 0.0, which has the same bytes in
    // both orders.
    EXPECT_NE(hs_value(*r.sf, 0, 1, 0), value_of(0, 1, 0));
}

TEST(HspiceReader, JoinsHeaderBlocks) {
    const std::string text = one_block(transient_header());
    // The two-block case cuts five characters on from here, after TIME and its separator, so no
    // name is split.
    const std::size_t names_at = text.find("TIME");
    struct split_case {
        const char* what;
        std::vector<std::string> payloads;
        std::string console;
    };
    auto blanks = [](int pieces) {
        std::vector<std::string> p(static_cast<std::size_t>(pieces), std::string(8, ' '));
        return p;
    };
    auto with_middle = [&](int middle) {
        // The last eight characters hold the end-of-header mark. Keeping them for the final piece
        // means that the reader has to go through all the blank blocks before it finds the mark.
        // The total is middle + 2 blocks, so 98 gives 100, the most accepted, and 99 gives 101,
        // one too many.
        std::vector<std::string> p = {text.substr(0, text.size() - 8)};
        for (const auto& b : blanks(middle)) {
            p.push_back(b);
        }
        p.push_back(text.substr(text.size() - 8));
        return p;
    };
    const std::vector<split_case> cases = {
        {"one block", {text}, ""},
        // The second block's names are found by token position, after the
        // twenty bytes between the payloads.
        {"names in the second block",
         {text.substr(0, names_at + 5), text.substr(names_at + 5)},
         ""},
        {"100 blocks, the last with the mark", with_middle(98), ""},
        {"101 blocks", with_middle(99),
         "error in hs_allocate_sf:  too many header blocks!\n"
         "  must increase MAX_HEADER_BLOCKS value in source code\n"},
    };
    for (const auto& c : cases) {
        const auto r = hs_load(hs_write(c.payloads, {make_sweep(0, 3, 3)}, hs_layout{}));
        EXPECT_EQ(r.console, c.console) << c.what;
        if (c.console.empty()) {
            ASSERT_TRUE(r.sf) << c.what;
            EXPECT_STREQ(r.sf->signal_name(1), "v(out)") << c.what;
            EXPECT_STREQ(r.sf->signal_name(2), "i(vdd)") << c.what;
            expect_values(*r.sf, 0, 3, 3);
        } else {
            EXPECT_FALSE(r.sf) << c.what;
        }
    }
}

TEST(HspiceReader, GapAndNulBytesAreBlanks) {
    // A name cut by a block boundary comes apart at the twenty blanks, so a
    // file written that way names its signals one token late; a NUL between
    // two names separates them like a blank.
    std::string text = one_block(transient_header());
    // One character replaces one, so the text keeps its length and the token list still starts at
    // the same position.
    text.replace(text.find("i(vdd)") - 1, 1, std::string(1, '\0'));
    const auto r = hs_load(hs_write({text}, {make_sweep(0, 2, 3)}, hs_layout{}));
    ASSERT_TRUE(r.sf) << r.console;
    EXPECT_STREQ(r.sf->signal_name(2), "i(vdd)");

    const std::string whole = one_block(transient_header());
    // The cut falls after "v(o", inside the second name.
    const std::size_t cut = whole.find("v(out)") + 3;
    const auto split = hs_load(
        hs_write({whole.substr(0, cut), whole.substr(cut)}, {make_sweep(0, 2, 3)}, hs_layout{}));
    ASSERT_TRUE(split.sf) << split.console;
    EXPECT_STREQ(split.sf->signal_name(1), "v(o");
    // Three names are wanted for three signals, so the two halves use up the places and "i(vdd)"
    // is left unread.
    EXPECT_STREQ(split.sf->signal_name(2), "ut)");
}

TEST(HspiceReader, RefusesSixtyFourBitAndOtherVersions) {
    hs_layout wide;
    // The size shows in the head of the data block, where a 32-bit file has the word 4. The header
    // block passes first, so the refusal comes only when the reader reaches the data.
    wide.data_item_size = 8;
    hs_header_desc v2001 = transient_header();
    v2001.version = "2001";
    struct refusal {
        const char* what;
        std::string file;
        hs_reader_form form;
        std::string console;
    };
    const std::vector<refusal> cases = {
        {"8/8 data block", hs_write({one_block(transient_header())}, {make_sweep(0, 2, 3)}, wide),
         hs_reader_form::current,
         "error: you need to use 'pullwave_vortan' rather than 'pullwave'\n"
         "   when using the 'probe64:' command in Vortan\n"},
        {"8/8 data block, older reader",
         hs_write({one_block(transient_header())}, {make_sweep(0, 2, 3)}, wide),
         hs_reader_form::older, "error in hs_allocate_sf:  unexepected values in block header\n"},
        {"version 2001", hs_write({one_block(v2001)}, {make_sweep(0, 2, 3)}, hs_layout{}),
         hs_reader_form::current,
         "error in hs_allocate_sf:  wrong binary format\n"
         "   only hspice post format '9601' or vortan output is supported\n"
         "   in this case, the input file is version '2001'\n"},
    };
    for (const auto& c : cases) {
        const auto r = hs_load(c.file, c.form);
        EXPECT_FALSE(r.sf) << c.what;
        // The whole console text is compared, so a change of wording in the reader has to be made
        // here as well.
        EXPECT_EQ(r.console, c.console) << c.what;
    }
}

TEST(HspiceReader, AcMainVariablesAreComplex) {
    hs_header_desc d;
    d.num_main_vars = 3;
    d.further_vars = 2;
    // A code's meaning depends on its place. In first position 2 is a frequency; after it, 1 is a
    // voltage, 8 a current and 3 falls under other, although 3 in first position means a voltage.
    d.types = {"2", "1", "1", "8", "3"};
    d.names = {"HERTZ", "v(a)", "v(b)", "i(c)", "x"};
    const auto r = hs_load(hs_write({one_block(d)}, {make_sweep(0, 6, 7)}, hs_layout{}));
    ASSERT_TRUE(r.sf) << r.console;
    const SpiceData& sf = *r.sf;
    // The frequency takes one column, the two other main variables two each, and the two further
    // variables one each: 1 + 2 * 2 + 2 = 7.
    EXPECT_EQ(sf.num_data_cols, 7);
    EXPECT_EQ(sf.num_signals, 5);
    EXPECT_EQ(sf.num_main_vars, 3);
    const int kinds[] = {SPICE_KIND_FREQUENCY, SPICE_KIND_VOLTAGE, SPICE_KIND_VOLTAGE,
                         SPICE_KIND_CURRENT, SPICE_KIND_OTHER};
    // A signal's first column is the sum of the widths before it. For example, "i(c)" comes after
    // widths 1, 2 and 2 and so starts at column 5.
    const int cols[] = {0, 1, 3, 5, 6};
    const int widths[] = {1, 2, 2, 1, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sf.signal_kinds[i], kinds[i]) << i;
        EXPECT_EQ(sf.signal_cols[i], cols[i]) << i;
        EXPECT_EQ(sf.signal_width[i], widths[i]) << i;
    }
    expect_values(sf, 0, 6, 7);
}

TEST(HspiceReader, IndependentVariableCodes) {
    struct code_case {
        const char* type;
        int kind;
    };
    for (const code_case c :
         {code_case{"1", SPICE_KIND_TIME}, code_case{"2", SPICE_KIND_FREQUENCY},
          code_case{"3", SPICE_KIND_VOLTAGE}, code_case{"7", SPICE_KIND_OTHER}}) {
        hs_header_desc d = transient_header();
        d.types[0] = c.type;
        // Twenty values are written whatever the code. The reader regroups them by its own width,
        // 3 or 5 columns, so the samples are not compared here.
        const auto r = hs_load(hs_write({one_block(d)}, {make_sweep(0, 2, 10)}, hs_layout{}));
        ASSERT_TRUE(r.sf) << r.console;
        EXPECT_EQ(r.sf->signal_kinds[0], c.kind) << c.type;
        // Only a frequency makes the main variables complex.
        EXPECT_EQ(r.sf->num_data_cols, c.kind == SPICE_KIND_FREQUENCY ? 5 : 3) << c.type;
    }
}

TEST(HspiceReader, SweepsKeepTheShortestAndPassOverExtraRows) {
    hs_header_desc d = transient_header();
    d.sweep_params = 1;
    d.sweep_names = {"temp"};
    hs_layout layout;
    // The first block of eight holds the parameter, rows 0 and 1, and the first value of row 2,
    // which then goes on in the next block.
    layout.values_per_block = 8; // rows and sweep values cross blocks
    const auto r = hs_load(hs_write(
        {one_block(d)}, {make_sweep(0, 10, 3, {25.0f}), make_sweep(1, 12, 3, {75.5f})}, layout));
    ASSERT_TRUE(r.sf) << r.console;
    const SpiceData& sf = *r.sf;
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(sf.num_sweeps, 2);
    // All sweeps share one row count, that of the shortest. Rows 10 and 11 of the second sweep are
    // read past and not stored.
    EXPECT_EQ(sf.num_rows, 10);
    EXPECT_EQ(sf.num_sweep_vars, 1);
    EXPECT_STREQ(sf.sweep_name(0), "sw_temp");
    EXPECT_EQ(sf.sweep_values(0)[0], 25.0);
    EXPECT_EQ(sf.sweep_values(0)[1], 75.5);
    expect_values(sf, 0, 10, 3);
    expect_values(sf, 1, 10, 3);
}

TEST(HspiceReader, ThreeSweepsWithAnUnfinishedFourth) {
    hs_header_desc d = transient_header();
    d.sweep_params = 1;
    d.sweep_names = {"rload"};
    std::string file = hs_write(
        {one_block(d)},
        {make_sweep(0, 4, 3, {1.0f}), make_sweep(1, 4, 3, {2.0f}), make_sweep(2, 4, 3, {3.0f})},
        hs_layout{});
    hs_layout unfinished;
    unfinished.end_marks = false;
    // With no header payloads the writer gives data blocks alone, which can be appended to a
    // finished file as the start of another sweep.
    const std::string tail = hs_write({}, {make_sweep(3, 2, 3, {4.0f})}, unfinished);
    const auto r = hs_load(file + tail);
    ASSERT_TRUE(r.sf) << r.console;
    // The unfinished sweep is not counted once finished ones precede it, and its two rows do not
    // lower the shared row count from 4.
    EXPECT_EQ(r.sf->num_sweeps, 3);
    EXPECT_EQ(r.sf->num_rows, 4);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(r.sf->sweep_values(0)[s], s + 1.0);
        expect_values(*r.sf, s, 4, 3);
    }
}

TEST(HspiceReader, SweepVariablesFromSweepParameters) {
    struct sweep_case {
        int params;
        std::vector<std::string> names;
        std::vector<std::string> expected;
    };
    // A single parameter becomes a sweep variable. With two or more, the first is left out unless
    // it is named MONTE_CARLO: "lot", "vdd" gives only "sw_vdd". The variables kept get the prefix
    // "sw_".
    const std::vector<sweep_case> cases = {
        {1, {"temp"}, {"sw_temp"}},
        {2, {"lot", "vdd"}, {"sw_vdd"}},
        {2, {"MONTE_CARLO", "vdd"}, {"sw_MONTE_CARLO", "sw_vdd"}},
        {3, {"a", "b", "c"}, {"sw_b", "sw_c"}},
    };
    for (const auto& c : cases) {
        hs_header_desc d = transient_header();
        d.sweep_params = c.params;
        d.sweep_names = c.names;
        // A sweep in the file starts with one value per variable kept, not per parameter named.
        // For "lot", "vdd" that is one value; writing two would shift the rows that follow.
        const auto nsv = static_cast<int>(c.expected.size());
        std::vector<float> head0, head1;
        for (int v = 0; v < nsv; ++v) {
            head0.push_back(10.0f + v);
            head1.push_back(20.0f + v);
        }
        const auto r = hs_load(hs_write(
            {one_block(d)}, {make_sweep(0, 3, 3, head0), make_sweep(1, 3, 3, head1)}, hs_layout{}));
        ASSERT_TRUE(r.sf) << r.console;
        ASSERT_EQ(r.sf->num_sweep_vars, nsv) << c.names[0];
        // The parameter count stays as the header gives it, even when fewer variables are kept.
        EXPECT_EQ(r.sf->num_sweep_params, c.params);
        for (int v = 0; v < nsv; ++v) {
            EXPECT_EQ(r.sf->sweep_name(v), c.expected[static_cast<std::size_t>(v)]);
            EXPECT_EQ(r.sf->sweep_values(v)[0], 10.0 + v);
            EXPECT_EQ(r.sf->sweep_values(v)[1], 20.0 + v);
        }
        // The samples of the second sweep come out right only if the reader took the right number
        // of leading values from both sweeps.
        expect_values(*r.sf, 1, 3, 3);
    }
}

TEST(HspiceReader, RowsAcrossBlocksReadAsInOneBlock) {
    hs_header_desc d = transient_header();
    d.sweep_params = 1;
    d.sweep_names = {"p"};
    // A sweep here is 1 + 27 samples and an end mark, 29 values. 2048 puts it in one block; 7 ends
    // the first block exactly after row 1; 3 makes the rows straddle blocks, since the parameter
    // shifts them by one; 1 gives a block to each value.
    for (int per_block : {2048, 7, 3, 1}) {
        hs_layout layout;
        layout.values_per_block = per_block;
        const auto r = hs_load(hs_write(
            {one_block(d)}, {make_sweep(0, 9, 3, {0.5f}), make_sweep(1, 9, 3, {1.5f})}, layout));
        ASSERT_TRUE(r.sf) << per_block << r.console;
        EXPECT_EQ(r.sf->num_rows, 9) << per_block;
        EXPECT_EQ(r.sf->num_sweeps, 2) << per_block;
        EXPECT_EQ(r.sf->sweep_values(0)[1], 1.5) << per_block;
        expect_values(*r.sf, 0, 9, 3);
        expect_values(*r.sf, 1, 9, 3);
    }
}

TEST(HspiceReader, EndMarkIsAtLeastOneE30) {
    struct mark_case {
        float mark;
        int sweeps;
    };
    // This is the largest float below 1e30f, so the cases sit directly on both sides of the limit.
    const float just_below = std::nextafter(1e30f, 0.0f);
    // 1e30f itself is slightly above the double 1e30. The case below the mark is only meaningful
    // if the next float down falls under the double as well.
    ASSERT_LT(static_cast<double>(just_below), 1e30);
    for (const mark_case c : {mark_case{1e30f, 2}, mark_case{2e30f, 2}, mark_case{just_below, 1},
                              mark_case{9.9e29f, 1}}) {
        hs_layout layout;
        layout.end_mark = c.mark;
        const auto r = hs_load(hs_write({one_block(transient_header())},
                                        {make_sweep(0, 5, 3), make_sweep(1, 5, 3)}, layout));
        ASSERT_TRUE(r.sf) << c.mark << r.console;
        EXPECT_EQ(r.sf->num_sweeps, c.sweeps) << c.mark;
        // Below the mark the value is a sample like any other, and the second
        // sweep's rows follow it in the one sweep.
        EXPECT_EQ(r.sf->num_rows, c.sweeps == 2 ? 5 : 10) << c.mark;
        if (c.sweeps == 1) {
            // Fifteen samples fill rows 0 to 4, so the unrecognised mark is the sixteenth and
            // lands at row 5, column 0.
            EXPECT_EQ(hs_value(*r.sf, 0, 5, 0), c.mark);
        }
    }
}

TEST(HspiceReader, FileWithoutEndMarkEndsAtTheLastWholeRow) {
    hs_layout layout;
    layout.end_marks = false;
    hs_sweep values = make_sweep(0, 6, 3);
    values.push_back(99.0f); // a row that never completes
    // Nineteen values in three columns make six whole rows and one value over. With no finished
    // sweep before it, a sweep without a mark is kept and counted.
    const auto r = hs_load(hs_write({one_block(transient_header())}, {values}, layout));
    ASSERT_TRUE(r.sf) << r.console;
    EXPECT_EQ(r.sf->num_rows, 6);
    // The counting pass meets the end of the file where it looks for the
    // next block, and says so, though nothing is lost.
    EXPECT_EQ(r.console, "error in hs_validate_column: EOF reading block1 header\n");
    expect_values(*r.sf, 0, 6, 3);
}

TEST(HspiceReader, CompleteFileEndingOnAFullBlockStillSaysSo) {
    // Without an end mark the counting pass looks for another block after a
    // full one and reports the end of the file it finds there.
    hs_layout layout;
    layout.end_marks = false;
    // Twelve values in blocks of six give two full blocks, each with two whole rows, so no row is
    // left incomplete.
    layout.values_per_block = 6;
    const auto r =
        hs_load(hs_write({one_block(transient_header())}, {make_sweep(0, 4, 3)}, layout));
    ASSERT_TRUE(r.sf);
    EXPECT_EQ(r.console, "error in hs_validate_column: EOF reading block1 header\n");
    EXPECT_EQ(r.sf->num_rows, 4);
    expect_values(*r.sf, 0, 4, 3);
}

TEST(HspiceReader, NamesAreCutTo999Characters) {
    hs_header_desc d = transient_header();
    const std::string long_name(1500, 'n');
    d.names[1] = long_name;
    d.sweep_params = 1;
    d.sweep_names = {long_name};
    const auto r = hs_load(hs_write({one_block(d)}, {make_sweep(0, 2, 3, {1.0f})}, hs_layout{}));
    ASSERT_TRUE(r.sf) << r.console;
    EXPECT_EQ(r.sf->signal_name(1), long_name.substr(0, 999));
    // The limit covers the prefix as well: three characters of "sw_" leave room for 996 of the
    // name.
    EXPECT_EQ(r.sf->sweep_name(0), "sw_" + long_name.substr(0, 996));
    // The cut-off rest of the long name is passed over, not taken as the next token.
    EXPECT_STREQ(r.sf->signal_name(2), "i(vdd)");
}

TEST(HspiceReader, HeaderTokenProblems) {
    // The end-of-header mark is a token like any other; cases that need the
    // list to run out glue it to the last token.
    struct token_case {
        const char* what;
        std::vector<std::string> types;
        std::vector<std::string> names;
        int sweep_params;
        std::vector<std::string> sweep_names;
        // When set, the blanks before the mark are removed, so that no token is left after the
        // last type or name.
        bool glue_mark;
        std::string console;
    };
    const std::vector<token_case> cases = {
        {"only the mark",
         {},
         {},
         0,
         {},
         false,
         "error in hs_determine_num_data_rows: not enough vartypes on header line\n"},
        {"bad type",
         {"1", "1", "x8"},
         {"TIME", "a", "b"},
         0,
         {},
         false,
         "error in hs_determine_num_data_rows:  bad vartype 2 [x8] on header line\n"},
        {"the mark for a type",
         {"1", "1"},
         {},
         0,
         {},
         false,
         "error in hs_determine_num_data_rows:  bad vartype 2 [$&%#] on header line\n"},
        {"no names",
         {"1", "1", "1"},
         {},
         0,
         {},
         true,
         "error in hs_determine_num_data_rows: no IV name found on header line"},
        {"one name",
         {"1", "1", "1"},
         {"TIME"},
         0,
         {},
         false,
         "error in hs_determine_num_data_rows:  not enough DV names found on header line\n"
         " num_signals = 2, got to 2\n"},
        {"no sweep name",
         {"1", "1", "1"},
         {"TIME", "a", "b"},
         1,
         {},
         true,
         "error in hs_determine_num_data_rows:  not enough sweep parameter names found on "
         "header line\n"},
        // The sizing pass checks the first sweep name only; the header pass
        // wants them all.
        {"one of two sweep names",
         {"1", "1", "1"},
         {"TIME", "a", "b"},
         2,
         {"MONTE_CARLO"},
         true,
         "error in hs_process_header:  not enough sweep parameter names found on header line\n"},
    };
    for (const auto& c : cases) {
        hs_header_desc d = transient_header();
        d.types = c.types;
        d.names = c.names;
        d.sweep_params = c.sweep_params;
        d.sweep_names = c.sweep_names;
        std::string text = one_block(d);
        if (c.glue_mark) {
            const std::size_t mark = text.rfind("$&%#");
            // Finds the last character of the token before the mark. The erase then joins the two:
            // a final type "1" becomes "1$&%#", which is still accepted as type 1, and the search
            // for the next token comes up empty.
            const std::size_t last = text.find_last_not_of(" \n", mark - 1);
            text.erase(last + 1, mark - last - 1);
        }
        // The samples only make the file complete; the refusal is expected while the header is
        // being examined.
        const auto r = hs_load(hs_write({text}, {make_sweep(0, 2, 3, {1, 2})}, hs_layout{}));
        EXPECT_FALSE(r.sf) << c.what;
        EXPECT_EQ(r.console, c.console) << c.what;
    }

    // A header that ends before position 256 has no token list at all.
    const std::string short_text = one_block(transient_header()).substr(0, 200) + "$&%#    ";
    const auto r = hs_load(hs_write({short_text}, {make_sweep(0, 2, 3)}, hs_layout{}));
    EXPECT_FALSE(r.sf);
    EXPECT_EQ(r.console,
              "error in hs_determine_num_data_rows:  initial vartype not found on header line\n");
}

TEST(HspiceReader, NoSignalCountIsRefused) {
    hs_header_desc d = transient_header();
    // The signal count comes from the count fields of the header, so the types and names still
    // listed do not make up for the zero.
    d.num_main_vars = 0;
    const auto r = hs_load(hs_write({one_block(d)}, {make_sweep(0, 2, 3)}, hs_layout{}));
    EXPECT_FALSE(r.sf);
    EXPECT_EQ(r.console,
              "error in hs_determine_num_data_rows:  bad number of signals 0 on header line\n");
}

// Calls the header pass directly. On a whole file the sizing pass, hs_determine_num_data_rows,
// meets most of these problems first and reports them under its own name.
TEST(HspiceReader, ProcessHeaderMessages) {
    struct direct_case {
        const char* text;
        std::string console;
    };
    // The text given here is the token list alone, types first, without the fixed part that
    // precedes it in a header.
    const std::vector<direct_case> cases = {
        {"", "error in hs_process_header:  initial vartype not found on header line\n"},
        {"1 1", "error in hs_process_header: not enough vartypes on header line\n"},
        {"1 1 y", "error in hs_process_header:  bad vartype 2 [y] on header line\n"},
        {"1 1 1", "error in hs_process_header: no IV name found on header line"},
        {"1 1 1 TIME a", "error in hs_process_header:  not enough DV names found on header line\n"},
        {"2 1 1 HERTZ a b", "error in hs_process_header:  data rows exceeded\n"},
        {"1 1 1 TIME a b", ""},
    };
    for (const auto& c : cases) {
        console_capture console;
        // Three signals, all main, three columns: a frequency needs five.
        spice_data_ptr sf(init_SpiceData(3, 3, 3, 1, 1, 0, 0, 0, 0));
        ASSERT_TRUE(sf);
        // The return value is 1 on success and 0 on failure, and a successful pass prints nothing.
        EXPECT_EQ(hs_process_header(c.text, sf.get()), c.console.empty() ? 1 : 0) << c.text;
        EXPECT_EQ(console.text(), c.console) << c.text;
    }
}

// Builds only the 16-byte head of a block, with the words under test in places 0 and 2. The cases
// put it in front of good.substr(16), which swaps the first head and leaves the rest of the file
// as it was.
std::string framed(bool little_endian, std::int32_t w0, std::int32_t w2, std::int32_t length) {
    std::string out;
    hs_append_word(out, little_endian, w0);
    hs_append_word(out, little_endian, 112);
    hs_append_word(out, little_endian, w2);
    hs_append_word(out, little_endian, length);
    return out;
}

TEST(HspiceReader, BlockFramingProblems) {
    const std::string text = one_block(transient_header());
    const std::string good = hs_write({text}, {make_sweep(0, 2, 3)}, hs_layout{});
    // Offset of the first data block: the header's 16-byte head, its text and its 4-byte trailer
    // come before it.
    const std::size_t data_at = 16 + text.size() + 4;
    std::string bad_trailer = good;
    // The trailer is the word just before the data block. Changing its low byte makes it disagree
    // with the length in the head.
    bad_trailer[data_at - 4] = 1;
    std::string bad_next = good;
    // Byte 8 of the head is the low byte of word 2, so the data block now has 4 and 6 where it
    // should have 4 twice.
    bad_next[data_at + 8] = 6;
    // A length below zero must end as a failed read and not be used as a size.
    std::string negative = framed(true, 4, 4, -4) + good.substr(16);
    struct framing_case {
        const char* what;
        std::string file;
        hs_reader_form form;
        std::string console;
    };
    const std::vector<framing_case> cases = {
        {"empty", "", hs_reader_form::current,
         "error in hs_allocate_sf: EOF reading block1 header\n"},
        {"short first header", good.substr(0, 15), hs_reader_form::current,
         "error in hs_allocate_sf: EOF reading block1 header\n"},
        {"first words 4/5", framed(true, 4, 5, 8) + good.substr(16), hs_reader_form::current,
         "error in hs_allocate_sf (2): unexpected values in block1 header\n"},
        {"first words 4/5, older", framed(true, 4, 5, 8) + good.substr(16), hs_reader_form::older,
         "error in hs_allocate_sf: unexpected values in block1 header\n"},
        {"big-endian word 0 of 4, word 2 of 5", framed(false, 4, 5, 8) + good.substr(16),
         hs_reader_form::current,
         "error in hs_allocate_sf (2): unexpected values in block1 header\n"},
        {"header cut short", good.substr(0, 100), hs_reader_form::current,
         "error in hs_allocate_sf: EOF reading block trailer\n"},
        {"negative length", negative, hs_reader_form::current,
         "error in hs_allocate_sf: EOF reading block trailer\n"},
        {"trailer mismatch", bad_trailer, hs_reader_form::current,
         "error in hs_allocate_sf:  block trailer mismatch\n"},
        {"no data block", good.substr(0, data_at), hs_reader_form::current,
         "error in hs_allocate_sf:  EOF reading block header\n"},
        {"data words 4/6", bad_next, hs_reader_form::current,
         "error in hs_allocate_sf (3):  unexpected values in block header\n"},
        {"data words 4/6, older", bad_next, hs_reader_form::older,
         "error in hs_allocate_sf:  unexepected values in block header\n"},
    };
    for (const auto& c : cases) {
        // Both forms refuse the same framing; the older one words its messages without the numbers
        // in parentheses.
        const auto r = hs_load(c.file, c.form);
        EXPECT_FALSE(r.sf) << c.what;
        EXPECT_EQ(r.console, c.console) << c.what;
    }
}

// The header pass on the whole file, then the reading pass on a copy cut short.
struct cut_read {
    spice_data_ptr sf;
    std::string console;
    int result = 0;
};

// Sizes the result from the whole file and then reads from only its first keep bytes, which gives
// reading errors that the counting pass would otherwise have met first.
cut_read read_cut(const std::string& file, std::size_t keep) {
    cut_read out;
    console_capture console;
    GLOBAL_VORTAN_FLAG = 0;
    hs_source whole(file.data(), file.size());
    char format_name[HS_FORMAT_NAME_LEN];
    out.sf.reset(hs_allocate_sf(whole, format_name));
    if (!out.sf || hs_determine_variables(whole, out.sf.get(), format_name) != 1) {
        // ADD_FAILURE records the problem but does not leave the function, hence the return. The
        // caller then sees a null sf, or a result it must not rely on.
        ADD_FAILURE() << console.text();
        return out;
    }
    hs_source cut(file.data(), keep);
    // Both sources start at the same bytes, so the position reached in the whole file is also
    // where the data begins in the cut one.
    cut.seek(whole.tell());
    out.result = hs_read_sweeps(cut, out.sf.get(), format_name);
    out.console = console.text();
    return out;
}

TEST(HspiceReader, ReadingErrorsCutTheSweepShort) {
    hs_header_desc d = transient_header();
    d.sweep_params = 1;
    d.sweep_names = {"p"};
    hs_layout layout;
    layout.values_per_block = 5;
    const std::string file = hs_write(
        {one_block(d)}, {make_sweep(0, 4, 3, {7.0f}), make_sweep(1, 4, 3, {8.0f})}, layout);
    // Offset of the first sample: the mark and the four characters after it, the 4-byte trailer of
    // the header block and the 16-byte head of the first data block.
    const std::size_t data_at = file.find("$&%#") + 8 + 4 + 16;

    // Blocks of five values: the parameter and rows 0 and 1 begin the first
    // sweep's first block; row 2 sits in its second block from the third value on.
    const auto in_row = read_cut(file, data_at + 5 * 4 + 20 + 3 * 4 + 2);
    ASSERT_TRUE(in_row.sf);
    EXPECT_EQ(in_row.result, 1); // the second sweep never began
    EXPECT_EQ(in_row.console, "error in hs_read_column: unexpected EOF at field 1\n"
                              "error:  premature break\n"
                              "error: premature file end\n");
    expect_values(*in_row.sf, 0, 2, 3);
    // The value read before the break is kept. The rest of row 2 and row 3 were not reached and
    // stay zero.
    EXPECT_EQ(hs_value(*in_row.sf, 0, 2, 0), value_of(0, 2, 0));
    EXPECT_EQ(hs_value(*in_row.sf, 0, 2, 1), 0.0);
    EXPECT_EQ(hs_value(*in_row.sf, 0, 3, 0), 0.0);

    // At the block boundary before the first sweep's last value.
    const auto at_boundary = read_cut(file, data_at + 5 * 4 + 20 + 5 * 4 + 4);
    ASSERT_TRUE(at_boundary.sf);
    // Two whole blocks are kept, with the parameter and rows 0 to 2. The reader looks for a third
    // head and finds the end, so the message speaks of a header and not of a field.
    EXPECT_EQ(at_boundary.console, "error in hs_read_column: EOF reading block1 header\n"
                                   "error:  premature break\n"
                                   "error: premature file end\n");

    // The second sweep's parameter value missing: the first sweep takes three
    // blocks of 5, 5 and 4 values (with its end mark), 116 bytes in all.
    const auto no_parameter = read_cut(file, data_at + 116);
    ASSERT_TRUE(no_parameter.sf);
    // The first sweep is complete, so the result is 0 although the second could not be read; its
    // parameter stays zero.
    EXPECT_EQ(no_parameter.result, 0);
    EXPECT_EQ(no_parameter.console, "error in hs_read_column: unexpected EOF at field 0\n"
                                    "error:  premature break\n");
    expect_values(*no_parameter.sf, 0, 4, 3);
    EXPECT_EQ(no_parameter.sf->sweep_values(0)[1], 0.0);
}

TEST(HspiceReader, SuiteOutputValuesAreNeverReversed) {
    const std::vector<std::string> names = {"TIME", "x.out", "y"};
    // The blocks hold 2048, 2048 and the remaining values, and 2048 is not a multiple of three, so
    // rows cross both boundaries.
    hs_sweep values = make_sweep(0, 1500, 3); // 4500 values: three blocks
    values.push_back(5.0f);                   // an incomplete last row
    struct layout_case {
        const char* what;
        bool little_endian;
        hs_reader_form form;
        const char* format_name;
    };
    for (const layout_case c :
         {layout_case{"current layout", true, hs_reader_form::current, "hspice_win"},
          layout_case{"old layout", false, hs_reader_form::current, "hspice"},
          layout_case{"old layout, older reader", false, hs_reader_form::older, "vortan"}}) {
        hs_layout layout;
        layout.little_endian = c.little_endian;
        // Values stay little-endian even where the block words are big-endian. In an ordinary
        // HSPICE file that mix comes out wrong; for suite output the flag tells the reader not to
        // reverse them.
        layout.values_little_endian = true;
        layout.end_marks = false;
        const auto r = hs_load(hs_write({hs_suite_header_text(names)}, {values}, layout), c.form);
        ASSERT_TRUE(r.sf) << c.what << r.console;
        EXPECT_EQ(GLOBAL_VORTAN_FLAG, 1) << c.what;
        // The same old-layout file is named "hspice" by the current reader and "vortan" by the
        // older one.
        EXPECT_EQ(r.format_name, c.format_name) << c.what;
        EXPECT_EQ(r.sf->num_rows, 1500) << c.what;
        EXPECT_STREQ(r.sf->signal_name(1), "x.out");
        EXPECT_EQ(r.sf->signal_kinds[0], SPICE_KIND_TIME);
        expect_values(*r.sf, 0, 1500, 3);
    }
}

TEST(HspiceReader, OlderReaderReadsSuiteOutputOnlyInTheOldLayout) {
    // The default layout has little-endian block words, unlike the old one.
    hs_layout layout;
    layout.end_marks = false;
    const auto r =
        hs_load(hs_write({hs_suite_header_text({"TIME", "v"})}, {make_sweep(0, 3, 2)}, layout),
                hs_reader_form::older);
    EXPECT_FALSE(r.sf);
    // The format name is already set when the load fails, because the first block is accepted and
    // the error comes only in hs_determine_variables.
    EXPECT_EQ(r.format_name, "vortan");
    EXPECT_EQ(r.console, "error in hs_determine_variables: EOF reading block trailer\n");
}

TEST(HspiceReader, OlderReaderReadsHspiceFilesAlike) {
    hs_header_desc d = transient_header();
    d.sweep_params = 1;
    d.sweep_names = {"p"};
    hs_layout layout;
    layout.little_endian = false;
    layout.values_little_endian = false;
    layout.values_per_block = 4;
    const std::string file = hs_write(
        {one_block(d)}, {make_sweep(0, 3, 3, {1.0f}), make_sweep(1, 5, 3, {2.0f})}, layout);
    const auto current = hs_load(file, hs_reader_form::current);
    const auto older = hs_load(file, hs_reader_form::older);
    ASSERT_TRUE(current.sf && older.sf) << older.console;
    EXPECT_EQ(older.format_name, "hspice");
    EXPECT_EQ(older.sf->num_sweeps, 2);
    // The shorter first sweep sets the row count here too, so rows 3 and 4 of the second are not
    // stored.
    EXPECT_EQ(older.sf->num_rows, 3);
    expect_values(*older.sf, 1, 3, 3);
    EXPECT_EQ(older.sf->sweep_values(0)[1], 2.0);
}

// Number of allocations still allowed; at 0 the next one fails. Starting from -1 it only moves
// further from 0, so nothing fails until a test sets it.
int failing_after = -1;
void* failing_calloc(std::size_t count, std::size_t size) {
    if (failing_after == 0) {
        return nullptr;
    }
    --failing_after;
    return std::calloc(count, size);
}

TEST(HspiceReader, OutOfMemoryMessages) {
    spice_data_host host;
    struct memory_case {
        // With 0 the very first allocation fails, which has a message of its own; with 1 and 6 a
        // later one fails and the message is the general one.
        int allowed;
        std::string console;
    };
    for (const memory_case& c :
         {memory_case{0, "error in 'init_SpiceData':  mxCalloc call failed\nout of memory!\n"},
          memory_case{1, "error in 'init_SpiceData':  mxCalloc call failed - \n"
                         "  not enough memory!!\n"},
          memory_case{6, "error in 'init_SpiceData':  mxCalloc call failed - \n"
                         "  not enough memory!!\n"}}) {
        console_capture console;
        // The current host is copied after the capture is set up, and only its calloc is replaced,
        // so messages still reach the capture.
        host = spice_data_current_host();
        host.calloc_fn = failing_calloc;
        spice_data_host_scope failing(host);
        // Set just before the call, so that the count starts with the first allocation of
        // init_SpiceData.
        failing_after = c.allowed;
        EXPECT_EQ(init_SpiceData(3, 3, 3, 10, 2, 1, 1, 0, 0), nullptr);
        EXPECT_EQ(console.text(), c.console);
    }
    console_capture console;
    host = spice_data_current_host();
    host.calloc_fn = failing_calloc;
    spice_data_host_scope failing(host);
    failing_after = 0;
    const char bytes[4] = {0, 0, 0, 4};
    hs_source source(bytes, 4);
    std::int32_t word;
    // The four bytes are there to be read, so -1 here comes from the failed allocation and not
    // from the end of the input.
    EXPECT_EQ(fread_int_values("hspice", &word, 1, source), -1);
    EXPECT_EQ(console.text(), "error in 'fread_int_values':  mxCalloc call failed - \n"
                              "  not enough memory!!\n");
}

} // namespace
