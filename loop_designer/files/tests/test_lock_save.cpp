// Save Transient of the lock window: the file loads back through the block
// format's library with the simulation's every period in it, and a save that
// is cancelled, refused or fails says why (or nothing, when the user
// cancelled) and leaves the file that was there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "binwave_lib.h"
#include "files/file_callbacks.h"
#include "files_fixture.h"
#include "window/tests/lock_fixture.h"

namespace files_test {
namespace {

using namespace window_test;

class save_transient : public lock_window {
  protected:
    void SetUp() override {
        lock_window::SetUp();
        loop_files::define_file_callbacks(program);
        dir = fresh_files_dir();
    }
    void save_as(const std::filesystem::path& p) {
        svc.answer_file({false, p.filename().string(), p.parent_path().string(), 0});
        choose(lock_fig(), "save_transient");
    }
    std::filesystem::path dir;
};

// The file's signals by name, through the library a host program loads.
std::map<std::string, std::vector<double>> load(const std::filesystem::path& p) {
    const std::string path = p.string();
    sig_file_info info{path.c_str(), 0, 0};
    char error[BINWAVE_ERROR_TEXT_SIZE] = "NULL";
    std::map<std::string, std::vector<double>> out;
    EXPECT_EQ(pullwave(&info, error), 0) << error;
    reset_cur_sig_count();
    char name[BINWAVE_NAME_TEXT_SIZE];
    while (lssig(&info, name, error) == 0 && std::string(name) != "NULL") {
        std::vector<double> values(static_cast<std::size_t>(info.num_samples));
        EXPECT_EQ(evalsig(&info, name, values.data(), error), 0) << error;
        out[name] = values;
    }
    initialize();
    return out;
}

TEST_F(save_transient, TheFileHoldsEveryPeriodOfTheRunShown) {
    design_with_step("-1e8");
    view_lock();
    period_rows run;
    engine_run(run);
    ASSERT_GT(run.rows.size(), 1000u);
    // Inputs typed after the run do not change what is saved.
    type_parts("step_hz", "1e3");
    svc.take_events();

    const auto file = dir / "jump.tr0";
    save_as(file);
    EXPECT_TRUE(dialogs().empty());
    const auto saves = svc.events_of(kind::save_file);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].title, "Save Transient");
    const auto signals = load(file);
    ASSERT_EQ(signals.size(), 4u);
    namespace lk = loop_engine::lock;
    const std::pair<const char*, double lk::period_row::*> columns[] = {
        {"TIME", &lk::period_row::t_end},
        {"FOUT", &lk::period_row::f_avg},
        {"VTUNE", &lk::period_row::v_end},
        {"PHERR", &lk::period_row::phase_error}};
    for (const auto& [name, field] : columns) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(signals.count(name));
        const std::vector<double>& got = signals.at(name);
        ASSERT_EQ(got.size(), run.rows.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], run.rows[i].*field) << i;
    }
}

TEST_F(save_transient, ACancelledRefusedOrFailedSaveKeepsTheFile) {
    const auto kept = dir / "kept.tr0";
    const auto earlier = std::string("earlier contents");
    { std::ofstream(kept, std::ios::binary) << earlier; }
    // Nothing simulated yet: nothing to save.
    design_with_step("1e5");
    choose(parts_fig(), "lock_plot");
    type_parts("step_hz", "-1e8");
    svc.take_events();
    lock_window_state nothing = lock_state(rt);
    nothing.shown.reset();
    set_lock_state(rt, nothing);
    choose(lock_fig(), "save_transient");
    EXPECT_EQ(dialogs(),
              (std::vector<dialog>{
                  {"There is no transient to save: simulate the lock first.", "Save Transient"}}));
    EXPECT_TRUE(svc.events_of(kind::save_file).empty());

    view_lock();
    svc.take_events();
    // The user cancels the run of the save.
    svc.cancel_after(1);
    save_as(kept);
    EXPECT_FALSE(svc.progress_steps().empty());
    EXPECT_TRUE(dialogs().empty());
    EXPECT_FALSE(lock_state(rt).busy);
    svc.cancel_after(0);
    // The user closes the file dialog.
    choose(lock_fig(), "save_transient");
    EXPECT_TRUE(dialogs().empty());
    // A folder that is not there.
    const auto nowhere = dir / "no" / "such" / "x.tr0";
    save_as(nowhere);
    const std::vector<dialog> d = dialogs();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].title, "Save Transient");
    EXPECT_EQ(d[0].message.rfind("Could not write " + nowhere.string() + ": ", 0), 0u)
        << d[0].message;
    EXPECT_NE(d[0].message.find("No such file or directory"), std::string::npos) << d[0].message;
    EXPECT_EQ(d[0].message.find(nowhere.string(), 17), std::string::npos) << d[0].message;

    EXPECT_TRUE(read_file(kept) == earlier);
    // No scratch file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);
    // And the next save writes.
    svc.take_events();
    save_as(kept);
    EXPECT_TRUE(dialogs().empty());
    EXPECT_TRUE(read_file(kept) != earlier);
}

} // namespace
} // namespace files_test
