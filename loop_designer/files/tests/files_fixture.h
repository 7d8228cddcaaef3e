#pragma once

// A started program with the file commands, a fresh folder for the files a
// test writes, and menu() to choose a menu command.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/design_file.h"
#include "files/file_callbacks.h"
#include "window/tests/apply_fixture.h"

namespace loop_files {
// Readable failures: a design field as name=value.
inline void PrintTo(const design_field& f, std::ostream* os) {
    *os << f.name << "=";
    if (const auto* t = std::get_if<std::string>(&f.value))
        *os << "'" << *t << "'";
    else
        *os << std::get<double>(f.value);
}
} // namespace loop_files

namespace files_test {

using namespace window_test;

// A design whose phase-noise plot has three curves (detector, VCO, total).
inline const std::vector<setting> noise_design{
    {"fo_value", "1e6"},         {"pll_plot_type", "noise"}, {"ref_freq_value", "5e7"},
    {"out_freq_value", "1e9"},   {"ch_pump_value", "-100"},  {"vco_value", "-120"},
    {"freq_offset_value", "1e6"}};

// An empty folder for the files the running test writes.
inline std::filesystem::path fresh_files_dir() {
    const std::filesystem::path dir =
        make_shared_home(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "files";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

class files_program : public apply_program {
  protected:
    void SetUp() override {
        apply_program::SetUp();
        loop_files::define_file_callbacks(program);
        dir = fresh_files_dir();
    }

    // Choosing a menu item: its callback runs for the menu's handle.
    void menu(const std::string& tag) { rt.dispatch(ctl(tag).callback, h(tag)); }
    void answer(const std::filesystem::path& p, int filter = 0) {
        svc.answer_file({false, p.filename().string(), p.parent_path().string(), filter});
    }
    std::filesystem::path dir;
};

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

} // namespace files_test
