// Batch runs of the optimum search and the leakage spurs: the optimum
// against a fine sweep of separate runs, the report's keys, and the inputs
// --set refuses.
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "files/batch.h"
#include "files_fixture.h"

namespace files_test {
namespace {

using json = nlohmann::ordered_json;

// A third-order type-2 synthesizer at a typed fo of 100 kHz: detector floor
// and VCO noise, so the jitter has its least value inside fo/10 .. 10 fo.
const std::vector<setting> synthesizer{{"fo_value", "1e5"},        {"fz_over_fo_value", "0.25"},
                                       {"pll_plot_type", "noise"}, {"pll_order", 3.0},
                                       {"pll_type", 2.0},          {"ref_freq_value", "1e7"},
                                       {"out_freq_value", "1e9"},  {"ch_pump_value", "-105"},
                                       {"vco_value", "-120"},      {"freq_offset_value", "1e6"}};

class batch_optimum : public files_program {
  protected:
    void SetUp() override {
        files_program::SetUp();
        ::setenv("VORTANSHAREDHOME", home.c_str(), 1);
        set(synthesizer);
        answer(dir / "noise.mat");
        menu("saveas");
        design = (dir / "noise.mat").string();
    }
    int run(std::vector<std::string> args, std::string& out, std::string& err,
            const std::string& input = "") {
        std::istringstream in(input);
        std::ostringstream o, e;
        int status = loop_files::batch_main(args, in, o, e);
        out = o.str(), err = e.str();
        return status;
    }
    json report(std::vector<std::string> args) {
        std::string out, err;
        EXPECT_EQ(run(std::move(args), out, err), loop_files::batch_ok) << err;
        return json::parse(out);
    }
    std::string design;
};

TEST_F(batch_optimum, the_optimum_is_the_least_jitter_of_a_fine_sweep_of_separate_runs) {
    const json j = report({design, "--plot", "noise", "--optimise", "fo"});
    const json& o = j["optimum"];
    ASSERT_TRUE(o["fo"].is_number()) << o.dump();
    EXPECT_TRUE(o["fz_fo"].is_number()); // the design's, held
    EXPECT_EQ(o["curve"].size(), 41u);
    EXPECT_TRUE(o["skipped"].empty());
    const double best = o["fo"], least = o["jitter_fs"];
    EXPECT_EQ(o["typed_jitter_fs"], j["jitter_band_fs"]); // the band of the typed fo
    EXPECT_LE(least, o["typed_jitter_fs"].get<double>());
    for (const json& p : o["curve"]) {
        EXPECT_GE(p[0].get<double>(), 1e4 * (1 - 1e-12));
        EXPECT_LE(p[0].get<double>(), 1e6 * (1 + 1e-12));
        EXPECT_LE(least, p[1].get<double>());
        EXPECT_TRUE(p[2].is_number()); // the phase margin
    }

    // Separate runs at fo = best (1 + k 1e-4), k = -5 .. 5, over the band
    // of the typed fo (100 kHz), given so that runs at other fo integrate over
    // the same frequencies: none has less jitter, and the least is within a step of it.
    std::string lines;
    for (int k = -5; k <= 5; ++k) {
        json line{{"design", design},
                  {"plot", "noise"},
                  {"set",
                   {{"fo_value", std::to_string(best * (1 + k * 1e-4))},
                    {"band_f1", "1e4"},
                    {"band_f2", "1e7"}}}};
        lines += line.dump() + "\n";
    }
    std::string out, err;
    ASSERT_EQ(run({"--jsonl"}, out, err, lines), loop_files::batch_ok) << err;
    std::istringstream reports(out);
    double sweep_least = INFINITY;
    for (std::string line; std::getline(reports, line);) {
        const double jitter = json::parse(line)["jitter_band_fs"];
        EXPECT_GE(jitter, least * (1 - 1e-9));
        sweep_least = std::min(sweep_least, jitter);
    }
    EXPECT_NEAR(sweep_least / least, 1.0, 1e-6);
}

TEST_F(batch_optimum, fz_fo_as_a_second_variable_does_at_least_as_well) {
    const json one = report({design, "--plot", "noise", "--optimise", "fo"})["optimum"];
    const json two = report({design, "--plot", "noise", "--optimise", "fo,fz"})["optimum"];
    const double r = two["fz_fo"];
    EXPECT_GE(r, 0.02);
    EXPECT_LE(r, 0.5);
    EXPECT_LE(two["jitter_fs"].get<double>(), one["jitter_fs"].get<double>() * (1 + 1e-9));
    // A range set by hand.
    const json narrow =
        report({design, "--plot", "noise", "--optimise", "fo", "--set", "opt_from=5e4", "--set",
                "opt_to=2e5", "--set", "opt_points=5"})["optimum"];
    ASSERT_EQ(narrow["curve"].size(), 5u);
    EXPECT_DOUBLE_EQ(narrow["curve"][0][0].get<double>(), 5e4);
    EXPECT_DOUBLE_EQ(narrow["curve"][4][0].get<double>(), 2e5);
}

TEST_F(batch_optimum, spurs_of_the_leakage_come_with_the_parts) {
    const json j = report({design, "--plot", "noise", "--set", "icp=1e-3", "--set", "kv=20e6",
                           "--set", "i_leak=1e-9"});
    ASSERT_TRUE(j["parts_error"].is_null()) << j["parts_error"];
    ASSERT_EQ(j["spurs"].size(), 5u);
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_DOUBLE_EQ(j["spurs"][k][0].get<double>(), 1e7 * double(k + 1));
    EXPECT_LT(j["spurs"][4][1].get<double>(), j["spurs"][0][1].get<double>());
    EXPECT_GT(j["ripple_v"].get<double>(), 0.0);
    // Ten times the leakage: 20 dB more.
    const json ten = report({design, "--plot", "noise", "--set", "icp=1e-3", "--set", "kv=20e6",
                             "--set", "i_leak=1e-8"});
    EXPECT_NEAR(ten["spurs"][0][1].get<double>() - j["spurs"][0][1].get<double>(), 20.0, 1e-9);
    // No leakage: no spurs, not minus infinity; not set: no keys.
    const json none =
        report({design, "--set", "icp=1e-3", "--set", "kv=20e6", "--set", "i_leak=0"});
    EXPECT_TRUE(none["spurs"].is_array() && none["spurs"].empty());
    EXPECT_EQ(none["ripple_v"], 0.0);
    EXPECT_FALSE(report({design})["spurs"].is_string());
    EXPECT_FALSE(report({design}).contains("spurs"));
}

TEST_F(batch_optimum, inputs_and_options_it_refuses) {
    const std::pair<const char*, const char*> rows[] = {
        {"i_leak=-1e-9", "i_leak: \"-1e-9\" is not a number >= 0 of A"},
        {"i_leak=Inf", "is not a number >= 0 of A"},
        {"opt_from=0", "opt_from: \"0\" is not a positive number of Hz"},
        {"opt_points=1", "is not a whole number from 2 to 10000"},
        {"opt_points=4.5", "is not a whole number from 2 to 10000"},
        {"opt_fz=yes", "opt_fz: \"yes\" is not on or off"},
    };
    for (const auto& [word, message] : rows) {
        std::string out, err;
        EXPECT_EQ(run({design, "--set", word}, out, err), loop_files::batch_cannot_run) << word;
        EXPECT_NE(err.find(message), std::string::npos) << word << ": " << err;
    }
    std::string out, err;
    EXPECT_EQ(run({design, "--optimise", "fz"}, out, err), loop_files::batch_cannot_run);
    EXPECT_EQ(run({"--jsonl"}, out, err, "{\"design\": \"x\", \"optimise\": \"K\"}\n"),
              loop_files::batch_cannot_run);
    EXPECT_NE(out.find("\\\"optimise\\\" must be fo or fo,fz"), std::string::npos) << out;
    // A range the search cannot take is said in the report.
    const json j =
        report({design, "--optimise", "fo", "--set", "opt_from=1e7", "--set", "opt_to=1e6"});
    EXPECT_NE(j["optimum"]["error"].get<std::string>().find("positive and increasing"),
              std::string::npos);
}

} // namespace
} // namespace files_test
