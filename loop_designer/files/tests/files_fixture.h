#pragma once

// A started program with the file commands, a fresh folder for the files a
// test writes, and menu() to choose a menu command.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/design_file.h"
#include "files/file_callbacks.h"
#include "window/tests/window_fixture.h"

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

class files_program : public started_program {
  protected:
    void SetUp() override {
        started_program::SetUp();
        loop_files::define_file_callbacks(program);
        dir = make_shared_home(::testing::UnitTest::GetInstance()->current_test_info()->name()) /
              "files";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    // Choosing a menu item: its callback runs for the menu's handle.
    void menu(const std::string& tag) { rt.dispatch(ctl(tag).callback, h(tag)); }
    void answer(const std::filesystem::path& p) {
        svc.answer_file({false, p.filename().string(), p.parent_path().string()});
    }
    std::vector<std::string> console() const {
        std::vector<std::string> lines;
        for (const service_event& e : svc.events_of(kind::console))
            lines.push_back(e.message);
        return lines;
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
