// Batch runs in process: the JSON report of designs of each plot kind, the
// exit statuses, the mask and the printed file.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "batch_fixture.h"
#include "files/batch.h"
#include "window/apply_callback.h"

namespace files_test {
namespace {

// json() parses out anew on each call and throws on the empty output of a refused run, so it is
// for runs that printed a report. ordered_json keeps the keys in their printed order, which the
// key list in the first test relies on.
struct batch_result {
    int status;
    std::string out, err;
    nlohmann::ordered_json json() const { return nlohmann::ordered_json::parse(out); }
};

class batch : public batch_program {
  protected:
    // Runs batch_main in this process on string streams, so the environment it sees is the one
    // SetUp prepared. input stands for standard input and matters to the --jsonl test.
    batch_result run(std::vector<std::string> args, const std::string& input = "") {
        std::istringstream in(input);
        std::ostringstream out, err;
        int status = loop_files::batch_main(args, in, out, err);
        return {status, out.str(), err.str()};
    }
};

// Compares two routes to the same design: the saved file through a batch run, and the window it
// was saved from, switched to the same plot kind.
TEST_F(batch, reports_each_plot_kind_as_the_window_shows_it) {
    set(noise_design);
    std::string design = save("noise.mat");
    // The names are compared as a whole list, so a key that is added, dropped or moved in the
    // report fails here until this list follows.
    const char* keys[] = {"k_value",
                          "fp_value",
                          "fz_value",
                          "qp_value",
                          "jitter_value",
                          "K",
                          "fp",
                          "fz",
                          "Qp",
                          "cases",
                          "jitter_min",
                          "jitter_max",
                          "lock_time_s",
                          "lock_time_min",
                          "lock_time_max",
                          "phase_margin_min",
                          "phase_margin_max",
                          "jitter_band_fs",
                          "jitter_band_min",
                          "jitter_band_max",
                          "parts_error",
                          "dialogs"};
    for (const char* kind : {"pole_zero", "transfer", "step", "noise"}) {
        batch_result r = run({design, "--plot", kind});
        ASSERT_EQ(r.status, loop_files::batch_ok) << kind << ": " << r.err;
        auto j = r.json();
        std::vector<std::string> names;
        for (const auto& [key, value] : j.items())
            names.push_back(key);
        EXPECT_EQ(names, std::vector<std::string>(std::begin(keys), std::end(keys)));
        // The same design in the window gives the same texts.
        click(std::string(kind) + "_radio");
        // The first kind alone calls apply. For the later ones the click must bring the read-outs
        // up to date by itself: jitter_value has to go from blank on the step plot to a text on
        // the noise plot.
        if (std::string(kind) == "pole_zero")
            apply();
        for (const char* field : {"k_value", "fp_value", "fz_value", "qp_value", "jitter_value"})
            EXPECT_EQ(j[field], text(field)) << kind << " " << field;
        // The window's text is rounded for display while the report's number is not, hence a
        // relative tolerance of one part in a thousand.
        EXPECT_NEAR(j["K"].get<double>(), std::stod(text("k_value")), 1e-3 * j["K"].get<double>());
        EXPECT_NEAR(j["fp"].get<double>(), std::stod(text("fp_value")),
                    1e-3 * j["fp"].get<double>());
        // A type 1 loop has no zero and no Qp: the fields are blank, the
        // numbers null.
        EXPECT_TRUE(j["fz"].is_null());
        EXPECT_TRUE(j["Qp"].is_null());
        EXPECT_EQ(j["cases"], 1);
        EXPECT_EQ(j["dialogs"], nlohmann::ordered_json::array());
        if (std::string(kind) == "noise") {
            // The text and the number are the same jitter in two units: 2297.33 fs is 2.29733 ps,
            // shown with four digits. With one case drawn, the smallest and largest jitter
            // coincide.
            EXPECT_EQ(j["jitter_value"], "2.297 ps");
            EXPECT_NEAR(j["jitter_min"].get<double>(), 2297.33, 0.01); // femtoseconds
            EXPECT_EQ(j["jitter_min"], j["jitter_max"]);
        } else {
            EXPECT_TRUE(j["jitter_min"].is_null()) << kind;
            EXPECT_EQ(j["jitter_value"], "");
        }
    }
}

// Three gain alterations are asked for, and the report must both count the cases and give a range
// instead of a single value.
TEST_F(batch, a_sweep_counts_its_cases_and_spans_its_jitter) {
    set(noise_design);
    set({{"alter_k_value", "[-0.2 0 0.2]"}});
    // The sweep needs the toggle's value and the field's enable state besides the text. They are
    // set before save because the batch run knows the design from the file alone.
    rt.set_value(h("alter_k_toggle"), 1);
    rt.set_enable(h("alter_k_value"), "on");
    batch_result r = run({save("sweep.mat"), "--plot", "noise"});
    ASSERT_EQ(r.status, loop_files::batch_ok) << r.err;
    auto j = r.json();
    // As many cases as Apply in the window draws, more than the nominal one.
    apply_outcome window = run_apply(rt, h("apply"), handles());
    // Guards the comparison below: without it, a sweep that was switched off on both sides would
    // agree at one case and pass.
    EXPECT_GT(window.cases_drawn, 1u);
    EXPECT_EQ(j["cases"], window.cases_drawn);
    // Strictly less, since equal ends would mean that the sweep did not reach the jitter.
    EXPECT_LT(j["jitter_min"].get<double>(), j["jitter_max"].get<double>());
    // The read-outs span the cases too; a higher gain settles faster.
    EXPECT_LT(j["phase_margin_min"].get<double>(), j["phase_margin_max"].get<double>());
    EXPECT_LT(j["lock_time_min"].get<double>(), j["lock_time_max"].get<double>());
    EXPECT_LT(j["jitter_band_min"].get<double>(), j["jitter_band_max"].get<double>());
}

// The text that cannot be read comes from the design file here. The run still prints a report,
// with no case drawn and null numbers, which sets status 2 apart from the empty output of status
// 1.
TEST_F(batch, an_error_dialog_is_reported_with_status_2) {
    set({{"fo_value", "abc"}});
    batch_result r = run({save("bad.mat")});
    EXPECT_EQ(r.status, loop_files::batch_error_raised);
    auto j = r.json();
    ASSERT_FALSE(j["dialogs"].empty());
    EXPECT_EQ(j["dialogs"][0]["title"], "Error: fo = abc");
    EXPECT_EQ(j["cases"], 0);
    EXPECT_TRUE(j["K"].is_null());
}

// Every refusal here leaves standard output empty, so a script never has to tell a partial report
// from a complete one; the reason is looked for on standard error.
TEST_F(batch, files_and_options_it_cannot_use_end_with_status_1) {
    write_file(dir / "text.mat", "not a design");
    std::string design = save("good.mat");
    struct row {
        std::vector<std::string> args;
        std::string message;
    };
    // The first two rows differ in how far the reading gets: missing.mat cannot be opened, while
    // text.mat is there but holds no MAT-file. The last row gives no arguments at all.
    const row rows[] = {
        {{(dir / "missing.mat").string()}, "cannot read"},
        {{(dir / "text.mat").string()}, "as a MAT-file"},
        {{design, "--mask", (dir / "missing.dat").string()}, "missing.dat"},
        {{design, "--plot", "bode"}, "--plot"},
        {{design, "--print", (dir / "x.txt").string()}, "must end in"},
        {{}, "design"},
    };
    for (const row& r : rows) {
        batch_result b = run(r.args);
        EXPECT_EQ(b.status, loop_files::batch_cannot_run) << b.err;
        EXPECT_EQ(b.out, "");
        EXPECT_NE(b.err.find(r.message), std::string::npos) << b.err;
    }
    // Without the shared directory the program cannot start: start-up's
    // message goes to standard error.
    ::unsetenv("VORTANSHAREDHOME");
    // This run comes last because the variable stays unset for the rest of the test; SetUp sets it
    // again for the next one.
    batch_result b = run({design});
    EXPECT_EQ(b.status, loop_files::batch_cannot_run);
    EXPECT_EQ(b.out, "");
    EXPECT_NE(b.err.find("VORTANSHAREDHOME is undefined"), std::string::npos) << b.err;
}

// The ending of the printed file's name picks the format, and the first bytes of the file show
// that this format was really written.
TEST_F(batch, prints_to_eps_and_exports_other_formats_with_the_mask) {
    write_file(dir / "mask.dat", "1e3 -80\n1e8 -150\n");
    set(noise_design);
    std::string design = save("noise.mat");
    struct row {
        const char* name;
        const char* starts_with;
    };
    const row rows[] = {{"p.eps", "%!PS-Adobe-3.0 EPSF"},
                        {"p.epsc", "%!PS-Adobe-3.0 EPSF"},
                        {"p.pdf", "%PDF-"},
                        {"p.svg", "<?xml"},
                        {"p.png", "\x89PNG"}};
    for (const row& r : rows) {
        batch_result b = run(
            {design, "--mask", (dir / "mask.dat").string(), "--print", (dir / r.name).string()});
        EXPECT_EQ(b.status, loop_files::batch_ok) << r.name << ": " << b.err;
        // rfind with position 0 can match at the start only, so a result of 0 means "starts with"
        // without a search through the whole file.
        EXPECT_EQ(read_file(dir / r.name).rfind(r.starts_with, 0), 0u) << r.name;
    }
    // The box is in PostScript points, 72 to the inch: 540 by 405 is 7.5 by 5.625 inches, a 4:3
    // picture.
    EXPECT_NE(read_file(dir / "p.eps").find("%%BoundingBox: 0 0 540 405"), std::string::npos);
}

TEST_F(batch, set_types_into_entry_fields_before_apply) {
    set(noise_design);
    std::string design = save("noise.mat");
    batch_result r = run({design, "--plot", "noise", "--set", "fo_value=2e6"});
    ASSERT_EQ(r.status, loop_files::batch_ok) << r.err;
    // The window with the same text typed gives the same design.
    set({{"fo_value", "2e6"}});
    click("noise_radio");
    EXPECT_EQ(r.json()["k_value"], text("k_value"));
    // The comparison with the window would also pass if fo had no effect on K; this one shows that
    // the new text changed the result.
    EXPECT_NE(r.json()["k_value"], run({design, "--plot", "noise"}).json()["k_value"]);

    struct row {
        std::string word, message;
    };
    // k_value and apply are refused just like a made-up name, although the window has controls so
    // named. fo_value=abc gives the dialog's title as its message but ends with status 1, unlike
    // the same text read from a design file, which ends with status 2.
    const row rows[] = {
        {"no_such_field=1", "no_such_field: no entry field or parts input of that name"},
        {"k_value=3", "k_value: no entry field or parts input of that name"}, // Apply's
        {"apply=1", "apply: no entry field or parts input of that name"},
        {"fo_value=abc", "Error: fo = abc"},
        {"fo_value", "--set fo_value: give NAME=TEXT"},
        {"=2e6", "give NAME=TEXT"},
    };
    for (const row& w : rows) {
        batch_result b = run({design, "--set", w.word});
        EXPECT_EQ(b.status, loop_files::batch_cannot_run) << w.word;
        EXPECT_EQ(b.out, "") << w.word;
        EXPECT_NE(b.err.find(w.message), std::string::npos) << w.word << ": " << b.err;
    }
}

TEST_F(batch, jsonl_runs_every_line_in_order_and_goes_on_after_a_bad_one) {
    set(noise_design);
    std::string design = save("noise.mat");
    nlohmann::ordered_json good = {{"design", design}, {"plot", "noise"}};
    nlohmann::ordered_json faster = {
        {"design", design}, {"plot", "noise"}, {"set", {{"fo_value", "2e6"}}}};
    // Seven lines, of which the third is blank and gets no report, so six reports are expected:
    // indexes 0 and 2 are the good designs, and 1, 3, 4 and 5 the refused ones. The good line in
    // second place shows that a failure does not end the run.
    std::string input = good.dump() + "\n{\"design\": 3}\n\n" + faster.dump() +
                        "\nnot json\n{\"design\": \"" + (dir / "missing.mat").string() +
                        "\"}\n{\"design\": 44444443e6444444444444444444}\n";
    batch_result r = run({"--jsonl"}, input);
    // One exit status stands for the whole input: it tells of the failed lines even though two
    // others succeeded.
    EXPECT_EQ(r.status, loop_files::batch_cannot_run);
    std::vector<nlohmann::ordered_json> reports;
    std::istringstream lines(r.out);
    // Each output line must parse by itself, so a report spread over several lines would throw
    // here.
    for (std::string line; std::getline(lines, line);)
        reports.push_back(nlohmann::ordered_json::parse(line));
    ASSERT_EQ(reports.size(), 6u) << r.out;
    // A good line reports what a run of its own reports, with its status.
    nlohmann::ordered_json alone = run({design, "--plot", "noise"}).json();
    // A run of its own has no status or error key; a --jsonl report adds both, since its lines
    // share a single exit status. With them added, the two must be equal in full.
    alone["status"] = 0;
    alone["error"] = nullptr;
    EXPECT_EQ(reports[0], alone);
    // The run on the right leaves --plot out, so only the gain is compared, which does not depend
    // on the plot kind.
    EXPECT_EQ(reports[2]["k_value"], run({design, "--set", "fo_value=2e6"}).json()["k_value"]);
    const std::pair<std::size_t, const char*> bad[] = {
        {1, "\"design\" must be a text"},
        {3, "not JSON"},
        {4, "cannot read"},
        {5, "not JSON"}}; // a number beyond a double's range
    for (const auto& [i, message] : bad) {
        EXPECT_EQ(reports[i]["status"], loop_files::batch_cannot_run) << i;
        EXPECT_NE(reports[i]["error"].get<std::string>().find(message), std::string::npos)
            << i << ": " << reports[i]["error"];
    }
    // --jsonl takes nothing else from the command line.
    batch_result both = run({"--jsonl", design}, good.dump());
    EXPECT_EQ(both.status, loop_files::batch_cannot_run);
    EXPECT_EQ(both.out, "");
}

// Relative difference, for values that must agree to rounding.
double relative(double a, double b) {
    // Dividing by the larger magnitude makes the order of a and b irrelevant: 99 against 100 gives
    // 0.01 either way. Two zeros give NaN, which fails any "less than" check, so this is for
    // values that are not both zero.
    return std::abs(a - b) / std::max(std::abs(a), std::abs(b));
}

// Works back from the computed parts to the loop and checks the read-outs beside them, then goes
// through requests that can have no parts. In those the run succeeds and the reason stands in
// parts_error.
TEST_F(batch, parts_realise_the_design_and_the_read_outs_come_with_every_run) {
    set(noise_design);
    set({{"pll_type", 2.0}, {"fz_over_fo_value", "0.25"}});
    std::string design = save("type2.mat");
    batch_result r = run({design, "--plot", "step", "--set", "icp=1e-3", "--set", "kv=30e6"});
    ASSERT_EQ(r.status, loop_files::batch_ok) << r.err;
    auto j = r.json();
    ASSERT_TRUE(j["parts_error"].is_null()) << j["parts_error"];
    // The parts give back the design's loop.
    for (const char* p : {"K", "fp", "fz"})
        EXPECT_LT(relative(j["loop_from_parts"][p].get<double>(), j[p].get<double>()), 1e-9) << p;
    EXPECT_TRUE(j["loop_from_parts"]["Qp"].is_null());
    // C1 parallel to R2 + C2 on a pump of 1 mA into a VCO of 30 MHz/V with
    // N = 1e9/5e7: K = Icp Kv/(N (C1 + C2)), 2 pi fz = 1/(R2 C2) and
    // 2 pi fp = (C1 + C2)/(R2 C1 C2).
    const double c1 = j["parts"]["C1"], c2 = j["parts"]["C2"], r2 = j["parts"]["R2"];
    // n is 20. K holds no factor of 2 pi because the detector's Icp/(2 pi) and the VCO's 2 pi Kv
    // cancel, whereas the pole and zero are in Hz and need it.
    const double two_pi = 2 * std::acos(-1.0), n = 1e9 / 5e7;
    EXPECT_LT(relative(1e-3 * 30e6 / (n * (c1 + c2)), j["K"].get<double>()), 1e-9);
    EXPECT_LT(relative(1 / (two_pi * r2 * c2), j["fz"].get<double>()), 1e-9);
    EXPECT_LT(relative((c1 + c2) / (two_pi * r2 * c1 * c2), j["fp"].get<double>()), 1e-9);
    // Rounded to E12 capacitors and E96 resistors by default.
    for (const char* c : {"C1", "C2"}) {
        double v = j["parts_rounded"][c];
        // Scales the value to two digits before the point, as the table has them: for 4.7e-9 the
        // logarithm's floor is -9, the divisor 1e-10 and the result 47. The tolerance below takes
        // up the rounding of that division.
        double mantissa = v / std::pow(10.0, std::floor(std::log10(v)) - 1);
        const double e12[] = {10, 12, 15, 18, 22, 27, 33, 39, 47, 56, 68, 82};
        EXPECT_TRUE(std::any_of(std::begin(e12), std::end(e12),
                                [&](double m) { return std::abs(m - mantissa) < 1e-9; }))
            << c << " " << v;
    }
    // The margin at the highest crossing, the least of all, and the same
    // nominal loop in the sweep's read-outs.
    ASSERT_FALSE(j["crossings"].empty());
    // A crossing is a pair of frequency and margin in rising order of frequency, so the last entry
    // is the highest. The values are the same numbers reported twice, hence exact equality.
    EXPECT_EQ(j["fc"], j["crossings"].back()[0]);
    EXPECT_EQ(j["phase_margin"], j["crossings"].back()[1]);
    EXPECT_LE(j["pm_min"].get<double>(), j["phase_margin"].get<double>());
    EXPECT_EQ(j["phase_margin_min"], j["phase_margin"]);
    EXPECT_EQ(j["phase_margin_max"], j["phase_margin"]);
    EXPECT_GT(j["lock_time_s"].get<double>(), 0.0);
    EXPECT_EQ(j["lock_time_min"], j["lock_time_s"]);
    EXPECT_TRUE(j["jitter_band_fs"].is_null()); // not a noise run
    std::vector<std::string> parts, sensitive;
    for (const auto& [k, v] : j["parts"].items())
        parts.push_back(k);
    for (const auto& [k, v] : j["sensitivities"].items())
        sensitive.push_back(k);
    // Compared as lists, so the sensitivities must name the same parts in the same order.
    EXPECT_EQ(parts, sensitive);

    // A passive third order cannot give a Butterworth pole pair (Qp = 1):
    // refused with the reason, and no parts; the run itself is fine.
    batch_result refused = run({design, "--set", "pll_order_is_not_an_entry=3"});
    // The unknown name ends this run with status 1. The third-order design itself is made in the
    // window and saved, and its run below ends with status 0.
    EXPECT_EQ(refused.status, loop_files::batch_cannot_run);
    set({{"pll_order", 3.0}});
    std::string third = save("third.mat");
    r = run({third, "--plot", "step", "--set", "icp=1e-3", "--set", "kv=30e6", "--set",
             "topology=passive"});
    ASSERT_EQ(r.status, loop_files::batch_ok) << r.err;
    j = r.json();
    EXPECT_NE(j["parts_error"].get<std::string>().find("passive third order needs Qp < 0.5"),
              std::string::npos)
        << j["parts_error"];
    // Without parts there is no built loop to measure, so fc is null along with them.
    EXPECT_TRUE(j["parts"].is_null());
    EXPECT_TRUE(j["fc"].is_null());
    EXPECT_FALSE(j["lock_time_s"].is_null()); // the read-outs do not need parts

    // The other type's detector gain asks for parts this type cannot have:
    // said in parts_error, not left out.
    const struct {
        double type;
        const char* gain;
        const char* error;
    } misplaced[] = {
        {1.0, "icp=1e-3", "icp applies to type-2 designs; this type-1 design needs kd"},
        {2.0, "kd=0.5", "kd applies to type-1 designs; this type-2 design needs icp"},
    };
    // The order goes back to 2, as the third order left from above could be refused for a reason
    // of its own. kv is given in both rows, which leaves the detector gain as the thing out of
    // place.
    for (const auto& c : misplaced) {
        set({{"pll_order", 2.0}, {"pll_type", c.type}});
        r = run({save("misplaced.mat"), "--plot", "step", "--set", c.gain, "--set", "kv=30e6"});
        ASSERT_EQ(r.status, loop_files::batch_ok) << r.err;
        j = r.json();
        EXPECT_EQ(j["parts_error"], c.error) << c.gain;
        EXPECT_TRUE(j["parts"].is_null()) << c.gain;
    }
}

TEST_F(batch, band_jitter_over_the_plot_band_is_the_jitter_and_a_band_can_be_chosen) {
    set(noise_design);
    std::string design = save("noise.mat");
    auto j = run({design, "--plot", "noise"}).json();
    // Over the plot's own band the band jitter is the jitter, to the bit.
    EXPECT_EQ(j["jitter_band_fs"], j["jitter_min"]);
    // A band chosen inside the plot's takes in less of the noise, so its jitter must be smaller.
    auto narrow =
        run({design, "--plot", "noise", "--set", "band_f1=1e5", "--set", "band_f2=1e6"}).json();
    EXPECT_LT(narrow["jitter_band_fs"].get<double>(), j["jitter_band_fs"].get<double>());
    EXPECT_EQ(narrow["jitter_min"], j["jitter_min"]); // the plot's jitter is unchanged
    // Both limits are good numbers and only the pair is wrong, so the run goes through and
    // parts_error tells why. The words in the table below cannot be used by themselves and end the
    // run with status 1.
    batch_result upside_down =
        run({design, "--plot", "noise", "--set", "band_f1=1e7", "--set", "band_f2=1e6"});
    EXPECT_EQ(upside_down.status, loop_files::batch_ok);
    EXPECT_EQ(upside_down.json()["parts_error"], "Error: jitter band f1 >= f2!");
    EXPECT_TRUE(upside_down.json()["jitter_band_fs"].is_null());

    struct row {
        std::string word, message;
    };
    // The messages name what would be accepted: a unit, the list of choices, the form NAME=VALUE
    // or a range. lock_tol=2 is a number, but outside its range.
    const row rows[] = {
        {"icp=-1", "icp: \"-1\" is not a positive number of A"},
        {"kv=abc", "kv: \"abc\" is not a positive number of Hz/V"},
        {"topology=series", "is not active, passive or ladder"},
        {"r_series=E7", "is not E12, E24, E96 or none"},
        {"free=C3", "is not NAME=VALUE"},
        {"lock_tol=2", "is not a number between 0 and 1"},
    };
    for (const row& w : rows) {
        batch_result b = run({design, "--set", w.word});
        EXPECT_EQ(b.status, loop_files::batch_cannot_run) << w.word;
        EXPECT_NE(b.err.find(w.message), std::string::npos) << w.word << ": " << b.err;
    }
}

} // namespace
} // namespace files_test
