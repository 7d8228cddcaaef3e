// The lock simulation in batch runs: a small step locks when the rounded
// parts' linear loop says (within two reference periods plus 1 %), a
// channel jump slips cycles and takes longer, the transient file holds a
// row per period (and per pump edge when traced), and what cannot run says
// why without losing a file.
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "files/batch.h"
#include "files_fixture.h"

namespace files_test {
namespace {

class batch_lock : public files_program {
  protected:
    void SetUp() override {
        files_program::SetUp();
        ::setenv("VORTANSHAREDHOME", home.c_str(), 1);
        // Order 2, type 2, 100 kHz from a 50 MHz reference to 1 GHz.
        set(noise_design);
        set({{"pll_type", 2.0}, {"fz_over_fo_value", "0.25"}, {"fo_value", "1e5"}});
        answer(dir / "type2.mat");
        menu("saveas");
        design = (dir / "type2.mat").string();
    }
    int run(std::vector<std::string> args) {
        args.insert(args.begin(),
                    {design, "--plot", "step", "--set", "icp=1e-3", "--set", "kv=30e6"});
        std::istringstream in;
        std::ostringstream o, e;
        const int status = loop_files::batch_main(args, in, o, e);
        out = o.str().empty() ? nlohmann::ordered_json() : nlohmann::ordered_json::parse(o.str());
        err = e.str();
        return status;
    }
    std::string design;
    nlohmann::ordered_json out;
    std::string err;
};

constexpr double f_ref = 5e7;

TEST_F(batch_lock, a_small_step_locks_as_the_rounded_loop_says) {
    ASSERT_EQ(run({"--set", "step_hz=1e3"}), loop_files::batch_ok) << err;
    const auto& sim = out["lock_sim"];
    ASSERT_TRUE(sim["lock_sim_error"].is_null()) << sim["lock_sim_error"];
    const double linear = out["lock_time_rounded_s"];
    EXPECT_NEAR(sim["lock_time_s"].get<double>(), linear, 2.0 / f_ref + 0.01 * linear);
    EXPECT_EQ(sim["cycle_slips"], 0);
    EXPECT_NEAR(sim["final_freq_hz"].get<double>(), 1e9 + 1e3, 1e3 * 1e-3);
    // 200/fc of simulated time by default.
    EXPECT_NEAR(sim["periods"].get<double>(), 200.0 / out["fc_rounded"].get<double>() * f_ref, 1.0);
    EXPECT_LT(sim["vtune_min"].get<double>(), 1.0 + 1e-9);
    EXPECT_GT(sim["vtune_max"].get<double>(), 1.0 + 1e3 / 30e6);
}

TEST_F(batch_lock, a_channel_jump_slips_and_its_transient_is_saved) {
    const auto file = dir / "jump.tr0";
    ASSERT_EQ(
        run({"--set", "step_hz=-1e8", "--set", "sim_time=1e-3", "--transient", file.string()}),
        loop_files::batch_ok)
        << err;
    const auto& sim = out["lock_sim"];
    ASSERT_TRUE(sim["lock_sim_error"].is_null()) << sim["lock_sim_error"];
    EXPECT_GT(sim["cycle_slips"].get<int>(), 10);
    EXPECT_GT(sim["lock_time_s"].get<double>(), 2.0 * out["lock_time_rounded_s"].get<double>());
    EXPECT_EQ(sim["periods"], 50000);
    const auto period_bytes = std::filesystem::file_size(file);
    ASSERT_EQ(run({"--set", "step_hz=-1e8", "--set", "sim_time=1e-3", "--transient", file.string(),
                   "--trace", "edges"}),
              loop_files::batch_ok)
        << err;
    // A row is four doubles; the traced file holds a row per pump edge too.
    EXPECT_GT(period_bytes, 50000u * 32u);
    EXPECT_GT(std::filesystem::file_size(file), period_bytes + 50000u * 32u);
}

TEST_F(batch_lock, what_cannot_run_says_why_and_keeps_the_file) {
    struct case_ {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const auto file = dir / "kept.tr0";
    write_file(file, "earlier contents");
    const std::vector<case_> cases = {
        {{"--set", "step_hz=0"}, loop_files::batch_cannot_run, "is not a non-zero number of Hz"},
        {{"--set", "step_hz=1e6", "--set", "t_reset=-1"},
         loop_files::batch_cannot_run,
         "is not a number of s >= 0"},
        {{"--transient", file.string()},
         loop_files::batch_error_raised,
         "--transient needs --set step_hz=HZ"},
        {{"--set", "step_hz=1e6", "--set", "v_start=2", "--set", "v_max=1.5", "--transient",
          file.string()},
         loop_files::batch_error_raised,
         "lock simulation: v_start must lie between v_min and v_max, and v_min below v_max"},
        {{"--set", "step_hz=1e6", "--transient", (dir / "no" / "such" / "x.tr0").string()},
         loop_files::batch_error_raised,
         "No such file or directory"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(run(c.args), c.status);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    EXPECT_EQ(read_file(file), "earlier contents");
}

} // namespace
} // namespace files_test
