// rawwave_lib's C interface: the load's messages, exactly as a host shows
// them, and the listing and fetching calls with the record checks that keep
// a stale caller from getting another file's data.
#include "rawwave_lib.h"
#include "rawwave_raw_text.hpp"
#include "rawwave_store.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

using rawwave_test::doubles;
using rawwave_test::plot_header;
using rawwave_test::replaced;

namespace {

namespace fs = std::filesystem;

// The library keeps one loaded file and one listing cursor for the whole process, so what one test
// loads would be visible to the next. This fixture empties that store on both sides of each test
// and gives each test a directory of its own for the raw files it writes.
class RawwaveLib : public ::testing::Test {
  protected:
    void SetUp() override {
        initialize();
        reset_cur_sig_count();
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/rawwave_lib_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        initialize();
        fs::remove_all(dir);
    }

    // Writes the bytes unchanged, with binary mode ruling out newline translation, and returns the
    // full path. Using a name again replaces the earlier file, which lets a test change what lies
    // behind a path it has already loaded.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        // An ASSERT macro returns without a value and so does not compile in a function that
        // returns a string, hence EXPECT here.
        EXPECT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }

    // Loads through the exported entry point; the record keeps the path.
    int pull(const std::string& path, sig_file_info& info) {
        // The record holds only a pointer, and callers often pass a temporary string, so the path
        // is copied into the fixture first. A std::list never moves its elements when it grows, so
        // records from earlier pulls keep valid paths after later ones.
        paths.push_back(path);
        // Starting from zeros lets a test tell that a failed load wrote nothing to the record.
        info = sig_file_info{};
        info.filename = paths.back().c_str();
        // A known text in the buffer ensures that a message checked afterwards was written by this
        // call and not left by an earlier one.
        std::strcpy(error, "untouched");
        return pullwave(&info, error);
    }

    // Collects names until lssig answers "NULL", which is the end marker and not an error. The
    // list is complete only if the cursor stands at the start, as it does after a load. Reading
    // the marker wraps the cursor, so a second call would list everything again.
    std::vector<std::string> list_names(sig_file_info& info) {
        std::vector<std::string> names;
        char name[RAWWAVE_NAME_BUFFER_SIZE];
        // The bound ends the loop even if the marker never comes.
        for (int i = 0; i < 1000; ++i) {
            EXPECT_EQ(lssig(&info, name, error), 0) << error;
            if (std::strcmp(name, "NULL") == 0)
                break;
            names.emplace_back(name);
        }
        return names;
    }

    fs::path dir;
    std::list<std::string> paths; // records point into these
    char error[RAWWAVE_ERROR_BUFFER_SIZE];
};

// Each line is an index, a name and a type, separated by tabs. The names cover the renaming cases:
// time becomes TIME, v(out) becomes out, i(vdd) becomes i_vdd and @m1[id] becomes m1_id.
const std::vector<std::string> tran_list = {"\t0\ttime\ttime", "\t1\tv(out)\tvoltage",
                                            "\t2\ti(vdd)\tcurrent", "\t3\t@m1[id]\tcurrent"};
// Values lie point by point, so the twelve numbers are three rows of four. A variable's series is
// a column: i(vdd), at index 2, reads 2, -2.5, 0.25.
const std::string tran_file =
    plot_header("Transient Analysis", "real", 4, 3, tran_list) +
    doubles({0, 1, 2, 3, 1e-9, 1.5, -2.5, 3.25e-3, 2e-9, 0.5, 0.25, -1e-300});

// The frequency line carries a fourth field, grid=3, which must not disturb the reading of its
// name and type.
const std::vector<std::string> ac_list = {"\t0\tfrequency\tfrequency\tgrid=3", "\t1\tv(a)\tvoltage",
                                          "\t2\tv(b)\tvoltage"};
// Per point: frequency and its dropped imaginary part, then a and b complex.
const std::string ac_file = plot_header("AC Analysis", "complex", 3, 2, ac_list) +
                            doubles({10, 7, 1, 2, 3, 4, 20, 8, 5, 6, 7, 8});

TEST_F(RawwaveLib, LoadsATransientFileAndFillsTheRecord) {
    sig_file_info info;
    ASSERT_EQ(pull(write("tran.raw", tran_file), info), 0) << error;
    // Success is also reported in the buffer, as the text "NULL".
    EXPECT_STREQ(error, "NULL");
    EXPECT_EQ(info.num_sigs, 4);
    EXPECT_EQ(info.num_samples, 3);
    // Real data keeps one value per variable, so this count equals num_sigs.
    EXPECT_EQ(info.num_sig_vals, 4);
    EXPECT_EQ(info.analysis_type, 0);
    EXPECT_EQ(info.complex_data_flag, 0);
    EXPECT_EQ(info.operating_point_flag, 0);
    EXPECT_EQ(list_names(info), (std::vector<std::string>{"TIME", "out", "i_vdd", "m1_id"}));
    double v[3];
    ASSERT_EQ(evalsig(&info, "m1_id", v, error), 0) << error;
    // This is the last column of the three rows. The comparison is exact because the file holds
    // the doubles in binary, and -1e-300 would be lost if any step went through float.
    EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{3, 3.25e-3, -1e-300}));
    ASSERT_EQ(evalsig(&info, "TIME", v, error), 0) << error;
    EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{0, 1e-9, 2e-9}));
}

TEST_F(RawwaveLib, ListingWrapsAfterNullAndLoadsResetTheCursor) {
    sig_file_info info;
    ASSERT_EQ(pull(write("tran.raw", tran_file), info), 0);
    char name[RAWWAVE_NAME_BUFFER_SIZE];
    // Two calls move the cursor past TIME and out, so a load that kept the old position would
    // answer i_vdd next.
    ASSERT_EQ(lssig(&info, name, error), 0);
    ASSERT_EQ(lssig(&info, name, error), 0);
    EXPECT_STREQ(name, "out");
    // A load starts the listing over.
    ASSERT_EQ(pull(write("tran2.raw", tran_file), info), 0);
    ASSERT_EQ(lssig(&info, name, error), 0);
    EXPECT_STREQ(name, "TIME");
    // TIME has been read, so three more calls use up out, i_vdd and m1_id. The next call gives the
    // end marker, and the one after it begins again at TIME.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(lssig(&info, name, error), 0);
    ASSERT_EQ(lssig(&info, name, error), 0);
    EXPECT_STREQ(name, "NULL");
    ASSERT_EQ(lssig(&info, name, error), 0);
    EXPECT_STREQ(name, "TIME");
    // This leaves the cursor past out, so seeing TIME after the reset shows that the reset moved
    // it.
    ASSERT_EQ(lssig(&info, name, error), 0);
    EXPECT_EQ(reset_cur_sig_count(), 0);
    ASSERT_EQ(lssig(&info, name, error), 0);
    EXPECT_STREQ(name, "TIME");
}

TEST_F(RawwaveLib, AcFetchesComplexPairsAndTheFrequencyAsReal) {
    sig_file_info info;
    ASSERT_EQ(pull(write("ac.raw", ac_file), info), 0) << error;
    // The frequency keeps one value and a and b keep two each, so 1 + 2 * 2 = 5. The first point
    // is kept as 10, 1, 2, 3, 4, and the 7 after the frequency is dropped.
    EXPECT_EQ(info.num_sig_vals, 5);
    EXPECT_EQ(info.analysis_type, 1);
    EXPECT_EQ(info.complex_data_flag, 1);
    double re[2], im[2], f[2];
    ASSERT_EQ(evalsig(&info, "FREQUENCY", f, error), 0) << error;
    EXPECT_EQ(std::vector<double>(f, f + 2), (std::vector<double>{10, 20}));
    // Index 2 takes columns 3 and 4, index 1 columns 1 and 2.
    ASSERT_EQ(evalsig_complex(&info, "b", re, im, error), 0) << error;
    EXPECT_EQ(std::vector<double>(re, re + 2), (std::vector<double>{3, 7}));
    EXPECT_EQ(std::vector<double>(im, im + 2), (std::vector<double>{4, 8}));
    ASSERT_EQ(evalsig_complex(&info, "a", re, im, error), 0) << error;
    EXPECT_EQ(std::vector<double>(re, re + 2), (std::vector<double>{1, 5}));
    EXPECT_EQ(std::vector<double>(im, im + 2), (std::vector<double>{2, 6}));
    // The frequency through the complex fetch: real, with no imaginary part.
    ASSERT_EQ(evalsig_complex(&info, "FREQUENCY", re, im, error), 0) << error;
    EXPECT_EQ(std::vector<double>(re, re + 2), (std::vector<double>{10, 20}));
    // The file has 7 and 8 in these places, so zeros show that the dropped values do not come back
    // through this call.
    EXPECT_EQ(std::vector<double>(im, im + 2), (std::vector<double>{0, 0}));
    // The real-valued fetch of a complex variable gives its real part.
    ASSERT_EQ(evalsig(&info, "b", f, error), 0) << error;
    EXPECT_EQ(std::vector<double>(f, f + 2), (std::vector<double>{3, 7}));
}

TEST_F(RawwaveLib, ComplexFetchOfRealDataIsRefused) {
    sig_file_info info;
    const std::string path = write("tran.raw", tran_file);
    ASSERT_EQ(pull(path, info), 0);
    double re[3], im[3];
    // The record matches the store here, so the refusal rests on the data being real. The message
    // names evalsig although the complex fetch was called, as both fetches share that prefix.
    EXPECT_EQ(evalsig_complex(&info, "out", re, im, error), 1);
    EXPECT_EQ(
        std::string(error),
        "Error using evalsig('out'):\n  ->  an internal call was made to return complex "
        "values, but complex_data_flag = 0 and not 1\n  --> error occurred for ngspice output "
        "file '" +
            path + "'");
}

TEST_F(RawwaveLib, StaleRecordsAreToldToLoadAgain) {
    sig_file_info info;
    const std::string path = write("tran.raw", tran_file);
    ASSERT_EQ(pull(path, info), 0);
    const std::string stale = "(Note that ";
    struct field_case {
        const char* name;
        // A pointer to member lets one loop alter each count or flag in turn while the others stay
        // as loaded.
        int sig_file_info::*field;
        int stored;
    };
    // The stored numbers are the ones that loading tran_file puts in the record.
    const field_case cases[] = {
        {"num_sigs", &sig_file_info::num_sigs, 4},
        {"num_samples", &sig_file_info::num_samples, 3},
        {"num_sig_vals", &sig_file_info::num_sig_vals, 4},
        {"analysis_type", &sig_file_info::analysis_type, 0},
        {"complex_data_flag", &sig_file_info::complex_data_flag, 0},
        {"operating_point_flag", &sig_file_info::operating_point_flag, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sig_file_info altered = info;
        // One field at a time is moved off its stored value. For num_sigs the record then says 11,
        // and the message must read "4 compared to assumed value of 11".
        altered.*c.field += 7;
        double v[3];
        EXPECT_EQ(evalsig(&altered, "out", v, error), 1);
        EXPECT_EQ(std::string(error),
                  "Error using evalsig('out'):\n  ->  internal data storage needs to be updated\n  "
                  "---> need to rerun pullwave on file '" +
                      path + "'\n       (Note that " + c.name + " in data storage is " +
                      std::to_string(c.stored) + " compared to assumed value of " +
                      std::to_string(c.stored + 7) + ")");
        double re[3], im[3];
        // The data is real, so this fetch would be refused in any case. Getting the record message
        // instead shows that the record is checked before the complex flag.
        EXPECT_EQ(evalsig_complex(&altered, "out", re, im, error), 1);
        EXPECT_NE(std::string(error).find(std::string(c.name) + " in data storage"),
                  std::string::npos);
    }
    // Earlier fields win: a record wrong in two counts names the first.
    sig_file_info two = info;
    two.num_samples = 1;
    two.num_sigs = 2;
    double v[3];
    EXPECT_EQ(evalsig(&two, "out", v, error), 1);
    EXPECT_NE(
        std::string(error).find("num_sigs in data storage is 4 compared to assumed value of 2"),
        std::string::npos);

    char name[RAWWAVE_NAME_BUFFER_SIZE];
    EXPECT_EQ(lssig(&two, name, error), 1);
    EXPECT_EQ(
        std::string(error),
        "Error using lssig:  internal data storage needs to be updated\n  ---> need to rerun "
        "pullwave on file '" +
            path +
            "'\n       (Note that num_sigs in data storage is 4 compared to assumed value of 2)");
    // lssig looks at the path and num_sigs only.
    sig_file_info samples_only = info;
    // The same change makes evalsig refuse the record, as the loop above shows for num_samples.
    samples_only.num_samples = 99;
    EXPECT_EQ(lssig(&samples_only, name, error), 0);

    // A record of another file names both paths; the store is unchanged.
    const std::string other = write("other.raw", tran_file);
    sig_file_info info2 = info;
    // Both files hold the same bytes and the counts agree, so only the path tells the records
    // apart: the check compares names, not contents.
    info2.filename = other.c_str();
    EXPECT_EQ(evalsig(&info2, "out", v, error), 1);
    EXPECT_EQ(std::string(error),
              "Error using evalsig('out'):\n  ->  internal data storage needs to be "
              "updated\n  ---> need to rerun pullwave on file '" +
                  other + "'\n       (Note that file represented in data storage is '" + path +
                  "')");
    EXPECT_EQ(lssig(&info2, name, error), 1);
    EXPECT_EQ(std::string(error),
              "Error using lssig:  internal data storage needs to be updated\n  "
              "---> need to rerun pullwave on file '" +
                  other + "'\n       (Note that file represented in data storage is '" + path +
                  "')");
    EXPECT_EQ(evalsig(&info, "out", v, error), 0) << error;

    // Lookup is case-sensitive: out exists and OUT does not.
    EXPECT_EQ(evalsig(&info, "OUT", v, error), 1);
    EXPECT_EQ(std::string(error),
              "Error using evalsig('OUT'):\n  -> signal 'OUT' does not exist as of "
              "the last pullwave\n       of file '" +
                  path + "'");
}

TEST_F(RawwaveLib, EmptyStoreAnswersNeedToLoadFirst) {
    sig_file_info info{};
    info.filename = "x.raw";
    char name[RAWWAVE_NAME_BUFFER_SIZE];
    double v[1], w[1];
    // The lambda captures by reference, so each call tests the record as it stands at that moment.
    // It is run on a store that was never loaded, on one that was cleared, and after a failed
    // load.
    const auto check_empty = [&] {
        EXPECT_EQ(lssig(&info, name, error), 1);
        EXPECT_STREQ(error, "Error using lssig: need to first run pullwave before using lssig");
        EXPECT_EQ(evalsig(&info, "TIME", v, error), 1);
        EXPECT_STREQ(
            error,
            "Error using evalsig('TIME'):\n  -> need to first run pullwave before using evalsig");
        // The complex fetch gives the same text as evalsig, without a mention of its own name.
        EXPECT_EQ(evalsig_complex(&info, "TIME", v, w, error), 1);
        EXPECT_STREQ(
            error,
            "Error using evalsig('TIME'):\n  -> need to first run pullwave before using evalsig");
    };
    check_empty();
    ASSERT_EQ(pull(write("tran.raw", tran_file), info), 0);
    // The record still describes the file loaded just before, so the refusals that follow come
    // from the emptied store and not from a mismatch.
    initialize();
    check_empty();
    // A failed load leaves nothing behind either, even when an earlier load
    // of the same path succeeded.
    const std::string path = write("tran.raw", tran_file);
    ASSERT_EQ(pull(path, info), 0);
    // This copy matches the successful load in path and counts. If the old data survived the
    // failed load below, the copy would pass the record check and the fetch would succeed.
    sig_file_info keep = info;
    // The twelve values take 96 bytes and cutting 12 leaves 84, which is ten whole doubles and
    // half of the eleventh. With four values to a point, the eleventh is field 2 of the third
    // point, the field that the message names.
    write("tran.raw", tran_file.substr(0, tran_file.size() - 12));
    // The call is made directly because pull would register a new path and zero the record.
    ASSERT_EQ(pullwave(&info, error), 1);
    EXPECT_EQ(std::string(error),
              "Error using pullwave('" + path + "'):\n  -> unexpected EOF at field 2");
    info = keep;
    check_empty();
}

TEST_F(RawwaveLib, LoadFailuresWriteTheirMessage) {
    const std::vector<std::string> two = {"\t0\ttime\ttime", "\t1\tv(a)\tvoltage"};
    // One point's worth of values for two variables. It lets no_list.raw carry its data, so that
    // the absent variable list is the only thing wrong with it.
    const std::string two_tail = doubles({0, 1});
    struct failure_case {
        const char* file;
        std::string bytes;
        const char* message; // after "Error using pullwave('<path>'):\n  -> "
    };
    // Cases such as voltage.raw and misnumbered.raw have no values after the header, so their
    // message must be raised before the missing data is noticed. cut.raw needs 2 * 2 = 4 values
    // and has 3, so the gap is field 1 of the second point. cut_ac.raw holds only the real half of
    // its first complex value, which makes it field 0. no_values.raw starts a second plot before
    // the first one's "Binary:" line.
    const failure_case cases[] = {
        {"not_raw.raw", "Titel: x\n" + plot_header("Transient Analysis", "real", 2, 1, two),
         "file is not in Ngspice raw format"},
        {"no_plot.raw", "Title: x\nDate: now\n", "num_signals is undefined"},
        {"no_points.raw",
         replaced(plot_header("Transient Analysis", "real", 2, 1, two), "No. Points", "No Points"),
         "num_samples is undefined"},
        {"misnumbered.raw",
         plot_header("Transient Analysis", "real", 3, 1,
                     {"\t0\ttime\ttime", "\t2\tv(a)\tvoltage", "\t1\tv(b)\tvoltage"}),
         "variable list in file is not numbered correctly"},
        {"voltage.raw",
         plot_header("Transient Analysis", "real", 2, 1,
                     {"\t0\ttime\ttime", "\t1\tv(out\tvoltage"}),
         "voltage signal 'v(out' is not labeled correctly"},
        {"current.raw",
         plot_header("Transient Analysis", "real", 2, 1,
                     {"\t0\ttime\ttime", "\t1\ti(vdd\tcurrent"}),
         "current signal 'i(vdd' is not labeled correctly"},
        {"freq.raw", plot_header("AC Analysis", "complex", 1, 1, {"\t0\tfreq\tfrequency"}),
         "frequency independent variable must be 'FREQUENCY' instead of 'freq'"},
        {"time.raw", plot_header("Transient Analysis", "real", 1, 1, {"\t0\tTime\ttime"}),
         "time independent variable must be 'TIME' instead of 'Time'"},
        {"complex.raw", plot_header("DC transfer characteristic", "complex", 2, 1, two),
         "complex data encountered but not AC analysis"},
        {"cut.raw", plot_header("Transient Analysis", "real", 2, 2, two) + doubles({0, 1, 2}),
         "unexpected EOF at field 1"},
        {"cut_ac.raw",
         plot_header("AC Analysis", "complex", 2, 1,
                     {"\t0\tfrequency\tfrequency", "\t1\tv(a)\tvoltage"}) +
             doubles({1}),
         "unexpected EOF at field 0 (AC analysis)"},
        {"no_type.raw",
         plot_header("Transient Analysis", "real", 2, 1, {"\t0\ttime\ttime", "\t1\tv(a)"}),
         "variable 1 in file is listed without a name or a type"},
        {"no_list.raw",
         "Title: x\nPlotname: Transient Analysis\nNo. Variables: 2\nNo. Points: 1\nBinary:\n" +
             two_tail,
         "variable list in file ends before its 2 variables are listed"},
        {"text.raw",
         replaced(plot_header("Transient Analysis", "real", 2, 1, two), "Binary:", "Values:") +
             "0\t0\n\t1\n",
         "file holds its values as text ('Values:'); only binary raw files can be read"},
        {"no_values.raw",
         "Title: x\nPlotname: Transient Analysis\nNo. Variables: 1\nNo. Points: "
         "1\nVariables:\n\t0\ttime\ttime\n" +
             plot_header("AC Analysis", "complex", 1, 1, {"\t0\tfrequency\tfrequency"}),
         "plot in file ends without its values ('Binary:' line missing)"},
        {"zero_vars.raw", plot_header("Transient Analysis", "real", 0, 1, {}),
         "variable or point count 0 in file is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        sig_file_info info;
        const std::string path = write(c.file, c.bytes);
        EXPECT_EQ(pull(path, info), 1);
        EXPECT_EQ(std::string(error), "Error using pullwave('" + path + "'):\n  -> " + c.message);
        // pull zeroed the record beforehand, so a nonzero count would mean that the failing load
        // had written to it.
        EXPECT_EQ(info.num_sigs, 0); // the record is left as it was
    }
    sig_file_info info;
    const std::string missing = (dir / "missing.raw").string();
    EXPECT_EQ(pull(missing, info), 1);
    EXPECT_EQ(std::string(error),
              "Error using pullwave('" + missing + "'):\n  -> file can't be opened");
}

TEST_F(RawwaveLib, OverlongPathsAndNamesStayInTheirBuffers) {
    sig_file_info info;
    // This is 5 + 300 + 4 = 309 characters. No such file exists, so a length message instead of
    // "file can't be opened" shows that the length is checked before the open.
    const std::string long_path = "/tmp/" + std::string(300, 'p') + ".raw";
    EXPECT_EQ(pull(long_path, info), 1);
    EXPECT_EQ(std::string(error), "Error using pullwave('" + long_path +
                                      "'):\n  -> file name is longer than 255 characters");

    // A variable name longer than a name node is cut to 255 characters, and a
    // message quoting a long name is cut to the error buffer.
    const std::string long_name(400, 'n');
    ASSERT_EQ(
        pull(write("long.raw", plot_header("Transient Analysis", "real", 2, 1,
                                           {"\t0\ttime\ttime", "\t1\t" + long_name + "\tvoltage"}) +
                                   doubles({0, 1})),
             info),
        0)
        << error;
    const auto names = list_names(info);
    ASSERT_EQ(names.size(), 2u);
    // With the terminator, 255 characters fill a 256-byte name buffer exactly. The load still
    // succeeds, so a long name is shortened and not treated as an error.
    EXPECT_EQ(names[1], long_name.substr(0, 255));
    // The path itself stays under the 255-character limit, with 28 for the directory, 1 for the
    // slash and 204 for the file name. The load therefore gets as far as the unclosed "v(" in the
    // variable list.
    const std::string bad_path =
        write(std::string(200, 'q') + ".raw",
              plot_header("Transient Analysis", "real", 2, 1,
                          {"\t0\ttime\ttime", "\t1\tv(" + long_name + "\tvoltage"}));
    EXPECT_EQ(pull(bad_path, info), 1);
    // The path and the 402-character name are both expected in full, so the error buffer must have
    // room for a message of more than 600 characters.
    EXPECT_EQ(std::string(error), "Error using pullwave('" + bad_path +
                                      "'):\n  -> voltage signal 'v(" + long_name +
                                      "' is not labeled correctly");
}

TEST_F(RawwaveLib, OperatingPointAloneAndBeforeATransient) {
    const std::string op =
        plot_header("Operating Point", "real", 3, 1,
                    {"\t0\tv(a)\tvoltage", "\t1\tv(b)\tvoltage", "\t2\ti(v1)\tcurrent"}) +
        doubles({1, 0.5, -1e-3});
    sig_file_info info;
    ASSERT_EQ(pull(write("op.raw", op), info), 0) << error;
    EXPECT_EQ(info.operating_point_flag, 1);
    EXPECT_EQ(info.analysis_type, 3);
    EXPECT_EQ(info.num_samples, 1);
    // An operating point has no sweep variable, yet its first entry is still renamed as if it were
    // one: v(a) is listed as VOLTAGE, while v(b) and i(v1) follow the usual rules.
    EXPECT_EQ(list_names(info), (std::vector<std::string>{"VOLTAGE", "b", "i_v1"}));
    double v[1];
    ASSERT_EQ(evalsig(&info, "i_v1", v, error), 0);
    EXPECT_EQ(v[0], -1e-3);

    // One file now holds two plots, and the transient is the one to be kept. The signal count
    // tells them apart as well, with 3 for the operating point and 4 for the transient.
    ASSERT_EQ(pull(write("optran.raw", op + tran_file), info), 0) << error;
    EXPECT_EQ(info.operating_point_flag, 0);
    EXPECT_EQ(info.analysis_type, 0);
    EXPECT_EQ(info.num_sigs, 4);
}

TEST_F(RawwaveLib, ReadingStepsCanBeDrivenByTheHost) {
    const std::string path = write("tran.raw", tran_file);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // These are the steps of a load, in the order they need: make room, read the variable list,
    // then read the values. All three work on the same open file, and the path is passed along
    // beside it.
    EXPECT_EQ(ngsp_allocate_sf(f, path.c_str(), error), 0) << error;
    EXPECT_EQ(ngsp_determine_variables(f, path.c_str(), error), 0) << error;
    EXPECT_EQ(ngsp_read_data(f, path.c_str(), error), 0) << error;
    double one = 0;
    EXPECT_EQ(fread_double_values(&one, f), 0); // the values are all read
    std::rewind(f);
    // Back at the start, this takes the first bytes of the header text as a double. The number
    // means nothing; the test is that the call returns 1 for a value read and 0 at the end of the
    // file.
    EXPECT_EQ(fread_double_values(&one, f), 1);
    std::fclose(f);
    // No pullwave call filled a record, so one is written by hand. It must agree with the store in
    // path, 4 signals, 3 samples, 4 values per point and the three zero flags, or evalsig refuses
    // it.
    sig_file_info info{path.c_str(), 4, 3, 4, 0, 0, 0};
    double v[3];
    ASSERT_EQ(evalsig(&info, "i_vdd", v, error), 0) << error;
    EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{2, -2.5, 0.25}));

    // The load step on its own, on an empty store, does what pullwave does
    // but for the record.
    initialize();
    ASSERT_EQ(load_data_from_file(path.c_str(), error), 0) << error;
    ASSERT_EQ(evalsig(&info, "i_vdd", v, error), 0) << error;
    EXPECT_EQ(v[2], 0.25);

    // Passes run out of order leave nothing to fetch.
    initialize();
    f = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(ngsp_allocate_sf(f, path.c_str(), error), 0);
    // The variable pass has been left out. The read still returns 0, so the return value alone
    // does not tell a host that data is there; the fetch below answers as for an empty store.
    EXPECT_EQ(ngsp_read_data(f, path.c_str(), error), 0);
    std::fclose(f);
    EXPECT_EQ(evalsig(&info, "i_vdd", v, error), 1);
    EXPECT_STREQ(
        error,
        "Error using evalsig('i_vdd'):\n  -> need to first run pullwave before using evalsig");

    data_frame* frame = init_data_frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->fill, 0);
    EXPECT_EQ(frame->capacity, RAWWAVE_FRAME_VALUES);
    // Writing the last slot checks that the block behind vals really has room for the stated
    // capacity.
    frame->vals[RAWWAVE_FRAME_VALUES - 1] = 1;
    // Two frames are chained and only the head is handed over, so the second can be reached only
    // through next. The name nodes below are treated the same way.
    frame->next = init_data_frame();
    free_data_frames(frame);
    name_list* node = init_name_list();
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->name, "");
    node->next = init_name_list();
    free_name_list(node);
}

TEST_F(RawwaveLib, AListGivenTwiceStartsOver) {
    // A second variable list is put in front of "Binary:", with v(b) where the first list had
    // v(a). Two names must come out, not four, and b must have replaced a.
    const std::string file =
        replaced(plot_header("Transient Analysis", "real", 2, 1,
                             {"\t0\ttime\ttime", "\t1\tv(a)\tvoltage"}),
                 "Binary:", "Variables:\n\t0\ttime\ttime\n\t1\tv(b)\tvoltage\nBinary:") +
        doubles({0, 1});
    sig_file_info info;
    ASSERT_EQ(pull(write("twice.raw", file), info), 0) << error;
    EXPECT_EQ(list_names(info), (std::vector<std::string>{"TIME", "b"}));
}

TEST_F(RawwaveLib, ManyFramesFetchAcrossFrameBoundaries) {
    // 3000 points of 3 variables span five frames; the data pass and the
    // fetch must agree on where each value lies.
    std::vector<double> vals;
    // Each value encodes its own place: point 7, column 2 holds 72. A value fetched from the wrong
    // point or column therefore shows up as a wrong number.
    for (int p = 0; p < 3000; ++p)
        for (int c = 0; c < 3; ++c)
            vals.push_back(p * 10.0 + c);
    const std::string file =
        plot_header("Transient Analysis", "real", 3, 3000,
                    {"\t0\ttime\ttime", "\t1\tv(a)\tvoltage", "\t2\tv(b)\tvoltage"}) +
        doubles(vals);
    sig_file_info info{};
    // No file of this name is opened. The record still needs a path, because evalsig compares it
    // with the one the store was loaded under.
    info.filename = "memory.raw";
    ngspice_raw::memory_source src(file.data(), file.size());
    // This loads from bytes in memory through the C++ entry point, filling the record and the
    // error buffer as pullwave does.
    ASSERT_EQ(rawwave::pull_from_source(&info, error, src), 0) << error;
    std::vector<double> b(3000);
    ASSERT_EQ(evalsig(&info, "b", b.data(), error), 0);
    for (int p = 0; p < 3000; ++p)
        ASSERT_EQ(b[p], p * 10.0 + 2) << p;
}

TEST_F(RawwaveLib, ManyTilesOfComplexPointsFetchWhole) {
    // 20,000 AC points of five variables keep nine values each: many staging
    // tiles, and a width that no vector group divides.
    const int points = 20000;
    std::vector<double> vals;
    // Five complex variables take ten doubles per point in the file. The step of 16 between points
    // is larger than ten, so no two values in the data are equal.
    for (int p = 0; p < points; ++p)
        for (int c = 0; c < 10; ++c)
            vals.push_back(p * 16.0 + c);
    const std::string file =
        plot_header("AC Analysis", "complex", 5, points,
                    {"\t0\tfrequency\tfrequency\tgrid=3", "\t1\tv(a)\tvoltage",
                     "\t2\tv(b)\tvoltage", "\t3\tv(c)\tvoltage", "\t4\tv(d)\tvoltage"}) +
        doubles(vals);
    sig_file_info info{};
    info.filename = "memory.raw";
    ngspice_raw::memory_source src(file.data(), file.size());
    ASSERT_EQ(rawwave::pull_from_source(&info, error, src), 0) << error;
    std::vector<double> re(points), im(points);
    ASSERT_EQ(evalsig(&info, "FREQUENCY", re.data(), error), 0) << error;
    for (int p = 0; p < points; ++p)
        ASSERT_EQ(re[p], p * 16.0) << p;
    const char* names[] = {"a", "b", "c", "d"};
    // Variable k has its real part in file column 2k and its imaginary part in 2k + 1. For b, k is
    // 2, so point 3 must give 48 + 4 = 52 and 53. The names array leaves out the frequency, hence
    // k - 1.
    for (int k = 1; k <= 4; ++k) {
        ASSERT_EQ(evalsig_complex(&info, names[k - 1], re.data(), im.data(), error), 0) << error;
        for (int p = 0; p < points; ++p) {
            ASSERT_EQ(re[p], p * 16.0 + 2 * k) << names[k - 1] << " " << p;
            ASSERT_EQ(im[p], p * 16.0 + 2 * k + 1) << names[k - 1] << " " << p;
        }
    }
}

} // namespace
