// The ngspice raw reader's core, on raw files built in memory: plot choice,
// naming rules, the variable list's checks and the data pass, including
// where a file cut short is reported. The real ngspice output is checked
// through the library in waveform/store/tests.
#include "ngspice_raw.hpp"
#include "rawwave_raw_text.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

using namespace ngspice_raw;
using rawwave_test::doubles;
using rawwave_test::plot_header;
using rawwave_test::replaced;

namespace {

// Keeps names and kinds in the order they arrive. The index must equal the number of names so far,
// so a variable that is skipped, repeated or out of order fails the test at once.
struct collected_names : variable_sink {
    std::vector<std::string> names;
    std::vector<int> kinds;
    bool add(int index, std::string_view name, int kind) override {
        EXPECT_EQ(index, static_cast<int>(names.size()));
        names.emplace_back(name);
        kinds.push_back(kind);
        return true;
    }
};

// Hands out room in small pieces so that values cross many piece boundaries.
struct collected_values : value_sink {
    // The piece size sets how much room each request gets, and the limit sets when room is
    // refused; by default there is no practical limit.
    explicit collected_values(std::size_t piece = 3, std::size_t limit = SIZE_MAX)
        : piece(piece), limit(limit) {}
    std::size_t piece;
    std::size_t limit;
    std::vector<double> room;
    std::vector<double> values;
    std::span<double> space() override {
        // The limit is tested before room is given, not while it is filled, so the total may pass
        // it: with pieces of 2 and a limit of 3, full pieces bring it to 2 and then 4 before the
        // empty span says there is no more room.
        if (values.size() >= limit)
            return {};
        // Filling with -1 makes a value that was committed but not written show up in the
        // comparison. The same vector serves each request, so a span is good only until the next
        // call.
        room.assign(piece, -1.0);
        return room;
    }
    // Only the first `count` values of the latest room are kept. The count may be below the piece
    // size but must not exceed it.
    void commit(std::size_t count) override {
        values.insert(values.end(), room.begin(), room.begin() + static_cast<long>(count));
    }
};

// What the passes produced, up to and including the one that failed. Names and values gathered
// before a failure stay here, which lets the tests check what a cut file still delivers.
struct loaded {
    status st;
    plot_layout layout;
    int analysis_type = -1;
    collected_names names;
    collected_values values;
};

// Runs the three passes as a front door does, stopping at the first failure.
loaded load(const std::string& file, std::size_t piece = 3) {
    loaded r;
    r.values.piece = piece;
    // One source serves all three passes, each going on from where the one before left it, and the
    // layout found by the first is handed to the other two. The source is given a pointer into
    // `file`, which outlives it here.
    memory_source src(file.data(), file.size());
    r.st = size_plot(src, r.layout);
    if (r.st.ok())
        r.st = read_variables(src, r.layout, naming_style::library, r.analysis_type, r.names);
    if (r.st.ok())
        r.st = read_values(src, r.layout, r.analysis_type, r.values);
    return r;
}

// A list line is a tab, the index, a tab, the name, a tab and the type. These four cover the time
// variable, a voltage, a branch current and a device parameter.
const std::vector<std::string> tran_list = {"\t0\ttime\ttime", "\t1\tv(out)\tvoltage",
                                            "\t2\ti(vdd)\tcurrent", "\t3\t@m1[id]\tcurrent"};

TEST(RawReader, TransientLoadsNamesAndValuesInFileOrder) {
    // Two points of four variables, stored point after point: 0, 1, 2, 3 belong to the first and
    // the rest to the second.
    const std::vector<double> vals = {0, 1, 2, 3, 1e-9, 1.5, -2.5, 3.25e-3};
    const auto r = load(plot_header("Transient Analysis", "real", 4, 2, tran_list) + doubles(vals));
    ASSERT_TRUE(r.st.ok());
    EXPECT_EQ(r.layout.num_sigs, 4);
    // Real data stores one value per variable, so this equals the number of signals; in AC data
    // the two differ.
    EXPECT_EQ(r.layout.num_sig_vals, 4);
    EXPECT_EQ(r.layout.num_samples, 2);
    EXPECT_EQ(r.layout.complex_data_flag, 0);
    EXPECT_EQ(r.layout.operating_point_flag, 0);
    EXPECT_EQ(r.analysis_type, analysis_transient);
    EXPECT_EQ(r.names.names, (std::vector<std::string>{"TIME", "out", "i_vdd", "m1_id"}));
    EXPECT_EQ(r.values.values, vals);
}

// Three complex variables make six doubles a point, and without the frequency's imaginary part
// five are stored: 2 * 3 - 1. The 777 and 888 are there to be missed from the result. The extra
// grid field on the frequency's list line must not disturb its name or type.
TEST(RawReader, AcKeepsTwoValuesPerVariableAndDropsTheFrequencysImaginaryPart) {
    const std::vector<std::string> list = {"\t0\tfrequency\tfrequency\tgrid=3",
                                           "\t1\tv(a)\tvoltage", "\t2\tv(b)\tvoltage"};
    // Per point: freq re, freq im (dropped), a re, a im, b re, b im.
    const std::vector<double> vals = {10, 777, 1, 2, 3, 4, 20, 888, 5, 6, 7, 8};
    // Room for 1 value parts each real part from its imaginary part, room for 4 ends inside the
    // five values of a point, and room for 2048 takes both points at once. The result has to be
    // the same.
    for (std::size_t piece : {std::size_t{1}, std::size_t{4}, std::size_t{2048}}) {
        const auto r =
            load(plot_header("AC Analysis", "complex", 3, 2, list) + doubles(vals), piece);
        ASSERT_TRUE(r.st.ok());
        EXPECT_EQ(r.layout.num_sig_vals, 5);
        EXPECT_EQ(r.layout.complex_data_flag, 1);
        EXPECT_EQ(r.analysis_type, analysis_ac);
        EXPECT_EQ(r.names.names, (std::vector<std::string>{"FREQUENCY", "a", "b"}));
        EXPECT_EQ(r.values.values, (std::vector<double>{10, 1, 2, 3, 4, 20, 5, 6, 7, 8}));
    }
}

TEST(RawReader, ChoosesTheFirstSweptPlotElseTheOperatingPoint) {
    const std::vector<std::string> op_list = {"\t0\tv(a)\tvoltage", "\t1\tv(b)\tvoltage"};
    const std::string op = plot_header("Operating Point", "real", 2, 1, op_list) + doubles({1, 2});
    const std::vector<std::string> tr_list = {"\t0\ttime\ttime", "\t1\tv(b)\tvoltage"};
    const std::string tr =
        plot_header("Transient Analysis", "real", 2, 2, tr_list) + doubles({0, 5, 1, 6});

    // The operating point stands first in the file, yet the swept plot after it is the one loaded.
    auto r = load(op + tr);
    ASSERT_TRUE(r.st.ok());
    EXPECT_EQ(r.analysis_type, analysis_transient);
    EXPECT_EQ(r.layout.operating_point_flag, 0);
    EXPECT_EQ(r.names.names, (std::vector<std::string>{"TIME", "b"}));
    EXPECT_EQ(r.values.values, (std::vector<double>{0, 5, 1, 6}));

    // Two swept plots: only the first counts.
    r = load(tr +
             plot_header("DC transfer characteristic", "real", 3, 1,
                         {"\t0\tv(v-sweep)\tvoltage", "\t1\tv(a)\tvoltage", "\t2\tv(b)\tvoltage"}) +
             doubles({0, 0, 0}));
    // Two signals, not three, show that the second swept plot did not replace the layout of the
    // first.
    ASSERT_TRUE(r.st.ok());
    EXPECT_EQ(r.layout.num_sigs, 2);
    EXPECT_EQ(r.values.values, (std::vector<double>{0, 5, 1, 6}));

    // With no swept plot in the file the operating point is used. Its first variable is still
    // treated as the independent one, so v(a) is named VOLTAGE after its type while v(b) becomes
    // plain b.
    r = load(op);
    ASSERT_TRUE(r.st.ok());
    EXPECT_EQ(r.analysis_type, analysis_operating_point);
    EXPECT_EQ(r.layout.operating_point_flag, 1);
    EXPECT_EQ(r.names.names, (std::vector<std::string>{"VOLTAGE", "b"}));
    EXPECT_EQ(r.values.values, (std::vector<double>{1, 2}));
}

TEST(RawReader, ValuesOfPlotsPassedOverAreSkippedNotScannedAsText) {
    // The operating point's values happen to hold bytes that read as a plot
    // header line; skipping them by size keeps them from being taken for one.
    std::string fake = "\nPlotname: Noise Spectral Density Curves\nNo. Variables: 9\n";
    // The size has to be exactly that of the values the header announces, 2 variables * 4 points *
    // 8 bytes = 64, so that skipping them lands on the title line of the next plot. The text is 58
    // bytes long and six x's fill it up.
    fake.resize(8 * 2 * 4, 'x');
    const std::string op =
        plot_header("Operating Point", "real", 2, 4, {"\t0\tv(a)\tvoltage", "\t1\tv(b)\tvoltage"}) +
        fake;
    const std::string tr =
        plot_header("Transient Analysis", "real", 2, 1, {"\t0\ttime\ttime", "\t1\tv(b)\tvoltage"}) +
        doubles({0, 5});
    const auto r = load(op + tr);
    ASSERT_TRUE(r.st.ok()) << static_cast<int>(r.st.what);
    EXPECT_EQ(r.analysis_type, analysis_transient);
    EXPECT_EQ(r.layout.num_sigs, 2);
    EXPECT_EQ(r.values.values, (std::vector<double>{0, 5}));
}

// Runs name_variable on its own, without a file, over index, name and type. At index 0 the sweep
// variable gets a fixed upper-case name; at later indexes the wrapping of the name is taken off or
// rewritten.
TEST(RawReader, NamingRulesInTheirOrder) {
    struct naming_case {
        int index;
        const char* name;
        const char* type;
        failure want;
        const char* library;
        const char* extension;
        int kind;
    };
    // The name goes before the type at index 0: v(i-sweep) is listed as a voltage but becomes
    // CURRENT. The two styles part only for a sweep of another type, UNKNOWN against the listed
    // name. In a name starting with @, that sign goes, [ becomes _ and ] a space, hence three
    // spaces in "r1_i   x"; inside i(...) these characters stay. Time and frequency types demand
    // the exact lower-case name, frequency at later indexes too.
    const naming_case cases[] = {
        {0, "time", "time", failure::none, "TIME", "TIME", kind_time},
        {0, "frequency", "frequency", failure::none, "FREQUENCY", "FREQUENCY", kind_frequency},
        {0, "v(v-sweep)", "voltage", failure::none, "VOLTAGE", "VOLTAGE", kind_voltage},
        {0, "v(i-sweep)", "voltage", failure::none, "CURRENT", "CURRENT", kind_current},
        {0, "i(i-sweep)", "current", failure::none, "CURRENT", "CURRENT", kind_current},
        {0, "temp-sweep", "temperature", failure::none, "UNKNOWN", "temp-sweep", kind_other},
        {1, "v(out)", "voltage", failure::none, "out", "out", kind_voltage},
        {1, "out", "voltage", failure::none, "out", "out", kind_voltage},
        {1, "v()", "voltage", failure::none, "", "", kind_voltage},
        {1, "i(vdd)", "current", failure::none, "i_vdd", "i_vdd", kind_current},
        {1, "i(@m1[id])", "current", failure::none, "i_@m1[id]", "i_@m1[id]", kind_current},
        {1, "@m1[id]", "current", failure::none, "m1_id", "m1_id", kind_current},
        {2, "@q1[ic]", "other", failure::none, "q1_ic", "q1_ic", kind_other},
        {2, "@r1[i]  x", "other", failure::none, "r1_i   x", "r1_i   x", kind_other},
        {1, "onoise_spectrum", "notype", failure::none, "onoise_spectrum", "onoise_spectrum",
         kind_other},
        {1, "v(out", "voltage", failure::voltage_label, "v(out", "v(out", 0},
        {1, "i(vdd", "current", failure::current_label, "i(vdd", "i(vdd", 0},
        {0, "freq", "frequency", failure::frequency_name, "freq", "freq", 0},
        {3, "hz", "frequency", failure::frequency_name, "hz", "hz", 0},
        {0, "TIME", "time", failure::time_name, "TIME", "TIME", 0},
    };
    for (const auto& c : cases) {
        for (auto style : {naming_style::library, naming_style::extension}) {
            SCOPED_TRACE(std::string(c.name) + (style == naming_style::library ? " lib" : " ext"));
            named_variable v;
            const status st = name_variable(c.index, c.name, c.type, style, v);
            EXPECT_EQ(st.what, c.want);
            // On success the name and kind are compared. On failure those columns of the table are
            // not used, and the status must carry the name unchanged so that a message can quote
            // it.
            if (c.want == failure::none) {
                EXPECT_EQ(v.name, style == naming_style::library ? c.library : c.extension);
                EXPECT_EQ(v.kind, c.kind);
            } else {
                EXPECT_EQ(st.text, c.name); // quoted as listed
            }
        }
    }
}

// Each case breaks one thing in a small file and expects a failure code with its field. For a
// count out of range the field is the count itself, held to INT_MAX when the text is larger; for a
// missing field it is 0 for the name and 1 for the type. The other cases here expect 0.
TEST(RawReader, HeaderFailures) {
    const std::string ok_list_tail = doubles({0, 1});
    const std::vector<std::string> two = {"\t0\ttime\ttime", "\t1\tv(a)\tvoltage"};
    struct header_case {
        const char* what;
        std::string file;
        failure want;
        int field;
    };
    // Many of these files carry no values at all, because the fault has to be found before the
    // data pass would need them.
    const header_case cases[] = {
        {"first line is not a title",
         "title: x\n" + plot_header("Transient Analysis", "real", 2, 1, two), failure::not_raw, 0},
        {"empty file", "", failure::not_raw, 0},
        {"no plot of any kind", "Title: x\nDate: today\n", failure::num_signals_undefined, 0},
        {"only an unknown analysis",
         plot_header("Pole-Zero Analysis", "real", 2, 1, two) + ok_list_tail,
         failure::num_signals_undefined, 0},
        {"no point count",
         "Title: x\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\nVariables:\n",
         failure::num_samples_undefined, 0},
        {"no variables", plot_header("Transient Analysis", "real", 0, 1, {}),
         failure::count_out_of_range, 0},
        {"absurd variable count",
         replaced(plot_header("Transient Analysis", "real", 2, 1, two), "Variables: 2",
                  "Variables: 99999999999"),
         failure::count_out_of_range, INT_MAX},
        {"negative point count", plot_header("Transient Analysis", "real", 2, -5, two),
         failure::count_out_of_range, -5},
        {"misnumbered list",
         plot_header("Transient Analysis", "real", 3, 1,
                     {"\t0\ttime\ttime", "\t2\tv(a)\tvoltage", "\t1\tv(b)\tvoltage"}),
         failure::misnumbered, 0},
        {"index that is no number",
         plot_header("Transient Analysis", "real", 2, 1, {"\t0\ttime\ttime", "\tx\tv(a)\tvoltage"}),
         failure::misnumbered, 0},
        {"blank list line",
         plot_header("Transient Analysis", "real", 2, 1, {"\t0\ttime\ttime", "\t"}),
         failure::misnumbered, 0},
        {"list line without type",
         plot_header("Transient Analysis", "real", 2, 1, {"\t0\ttime\ttime", "\t1\tv(a)"}),
         failure::missing_field, 1},
        {"list line without name",
         plot_header("Transient Analysis", "real", 2, 1, {"\t0", "\t1\tv(a)\tvoltage"}),
         failure::missing_field, 0},
        {"list shorter than its count swallows Binary:",
         plot_header("Transient Analysis", "real", 3, 1, two), failure::misnumbered, 0},
        {"no list at all",
         "Title: x\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\nNo. Points: "
         "1\nBinary:\n" +
             ok_list_tail,
         failure::list_incomplete, 0},
        {"file ends inside the list",
         "Title: x\nPlotname: Transient Analysis\nNo. Variables: 2\nNo. Points: "
         "1\nVariables:\n\t0\ttime\ttime\n",
         failure::list_incomplete, 0},
        {"complex transient", plot_header("Transient Analysis", "complex", 2, 1, two),
         failure::complex_not_ac, 0},
        {"values as text",
         replaced(plot_header("Transient Analysis", "real", 2, 1, two), "Binary:", "Values:") +
             "0\t0\n\t1\n",
         failure::text_values, 0},
        {"next plot before the values",
         "Title: x\nPlotname: Transient Analysis\nNo. Variables: 1\nNo. Points: 1\nVariables:\n"
         "\t0\ttime\ttime\n" +
             plot_header("AC Analysis", "complex", 1, 1, {"\t0\tfrequency\tfrequency"}),
         failure::no_values, 0},
        {"wrong time name",
         plot_header("Transient Analysis", "real", 2, 1, {"\t0\tt\ttime", "\t1\tv(a)\tvoltage"}),
         failure::time_name, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The passes stop at the first failure, so the status is that of the pass that found the
        // fault, whichever it was.
        const auto r = load(c.file);
        EXPECT_EQ(r.st.what, c.want);
        EXPECT_EQ(r.st.field, c.field);
    }
}

// Cuts a real and an AC file at chosen values. The field names the stored column whose value is
// missing, and the values before the cut must still reach the sink.
TEST(RawReader, AFileCutInsideTheValuesNamesTheColumnAndKeepsWhatWasRead) {
    const std::vector<std::string> real_list = {"\t0\ttime\ttime", "\t1\tv(a)\tvoltage",
                                                "\t2\tv(b)\tvoltage"};
    const std::string real =
        plot_header("Transient Analysis", "real", 3, 2, real_list) + doubles({1, 2, 3, 4, 5, 6});
    const std::vector<std::string> ac_list = {"\t0\tfrequency\tfrequency", "\t1\tv(a)\tvoltage"};
    // freq, freq im, a re, a im per point.
    const std::string ac =
        plot_header("AC Analysis", "complex", 2, 2, ac_list) + doubles({1, 9, 2, 3, 4, 9, 5, 6});
    struct cut_case {
        const std::string* file;
        std::size_t values_left; // whole values left in the file
        std::size_t extra_bytes; // a partial value after them
        failure want;
        int field;
        std::vector<double> kept;
    };
    // In the real file 4 values leave the second point with its time only, so column 1 is missing.
    // In the AC file the stored columns are frequency 0, real part 1 and imaginary part 2. A cut
    // just after the frequency, at 1 or 5 values, has its own failure code, since the missing
    // value is one that would have been dropped; the frequency itself is kept.
    const cut_case cases[] = {
        {&real, 0, 0, failure::eof_at_field, 0, {}},
        {&real, 4, 0, failure::eof_at_field, 1, {1, 2, 3, 4}},
        {&real, 5, 7, failure::eof_at_field, 2, {1, 2, 3, 4, 5}},
        {&ac, 0, 3, failure::eof_at_field, 0, {}},
        {&ac, 1, 0, failure::eof_at_field_ac, 0, {1}},
        {&ac, 2, 0, failure::eof_at_field, 1, {1}},
        {&ac, 3, 0, failure::eof_at_field, 2, {1, 2}},
        {&ac, 4, 0, failure::eof_at_field, 0, {1, 2, 3}},
        {&ac, 5, 0, failure::eof_at_field_ac, 0, {1, 2, 3, 4}},
        {&ac, 7, 0, failure::eof_at_field, 2, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        // The number of doubles in the whole file: 2 points of 3 for the real one, 2 points of 2
        // complex values for the other.
        const std::size_t all = c.file == &real ? 6 : 8;
        // With 5 of 6 values and 7 extra bytes, 8 bytes are taken off and 7 put back, so the file
        // ends one byte short and its last value is incomplete.
        const std::string cut =
            c.file->substr(0, c.file->size() - (all - c.values_left) * 8 + c.extra_bytes);
        SCOPED_TRACE((c.file == &real ? "real, " : "ac, ") + std::to_string(c.values_left));
        // With room for one value the data arrives in many steps, with 2048 in one; the failure,
        // the column and the kept values may not depend on that.
        for (std::size_t piece : {std::size_t{1}, std::size_t{2048}}) {
            const auto r = load(cut, piece);
            EXPECT_EQ(r.st.what, c.want);
            EXPECT_EQ(r.st.field, c.field);
            EXPECT_EQ(r.values.values, c.kept);
        }
    }
}

TEST(RawReader, ASinkOutOfRoomStopsTheDataPass) {
    const std::string file =
        plot_header("Transient Analysis", "real", 2, 3, {"\t0\ttime\ttime", "\t1\tv(a)\tvoltage"}) +
        doubles({1, 2, 3, 4, 5, 6});
    // Both rounds read the same real file. The second passes analysis_ac to read_values in place
    // of the type found, which is enough to send the values down the AC path.
    for (int ac = 0; ac < 2; ++ac) {
        // The passes move the source along, so each round needs a new one and goes through sizing
        // and names again before the values.
        memory_source src(file.data(), file.size());
        plot_layout layout;
        ASSERT_TRUE(size_plot(src, layout).ok());
        collected_names names;
        int analysis_type = -1;
        ASSERT_TRUE(read_variables(src, layout, naming_style::library, analysis_type, names).ok());
        // Pieces of 2 with a limit of 3: room is given while fewer than 3 values are held and
        // refused after that.
        collected_values values(2, 3);
        // The AC path stages values before copying them; both give up alike.
        const status st = read_values(src, layout, ac ? analysis_ac : analysis_type, values);
        EXPECT_EQ(st.what, failure::no_memory_values);
        // The real path fills two whole pieces, 2 and then 4 values, before it is refused. The AC
        // path has to end at 3, an odd total that pieces of 2 can only give when one commit is
        // smaller than the room offered.
        EXPECT_EQ(values.values.size(), ac ? 3u : 4u);
    }
}

TEST(RawReader, LongLinesArriveInPieces) {
    // A header line longer than the line buffer is read in pieces; a piece
    // that begins like a known line counts as one.
    std::string title = "Title: " + std::string(line_buffer_size - 1 - 7, 'x');
    // The title has no line end and is exactly one character shorter than the line buffer, 7 for
    // "Title: " and the rest x's. The next piece therefore begins right at "Plotname:", which is
    // what lets it count as a header line.
    const std::string file =
        title +
        "Plotname: Transient Analysis\nNo. Variables: 1\nNo. Points: 1\nVariables:\n"
        "\t0\ttime\ttime\nBinary:\n" +
        doubles({42});
    const auto r = load(file);
    ASSERT_TRUE(r.st.ok());
    // Getting 42 back also shows that the values were read from the byte just after the "Binary:"
    // line, in spite of the split title.
    EXPECT_EQ(r.values.values, (std::vector<double>{42}));
}

} // namespace
