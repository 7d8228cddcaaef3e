#pragma once

// A started program on the headless services: the design window and the plot
// window exist, the shared directory is a fresh temporary folder, and the
// events of start-up are cleared. click() and type() act as the user does.
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "runtime/headless_services.h"
#include "runtime/runtime.h"
#include "window/pll_gui.h"

namespace loop_runtime {
// Readable failures: the kind, the text and the title of an event.
inline void PrintTo(const service_event& e, std::ostream* os) {
    static const char* const names[] = {"error_dialog", "message_box", "question",
                                        "open_file",    "save_file",   "print",
                                        "console",      "end",         "clipboard"};
    *os << names[static_cast<int>(e.what)] << "{\"" << e.message << "\", \"" << e.title << "\"";
    for (const std::string& d : e.details)
        *os << ", \"" << d << "\"";
    *os << "}";
}
} // namespace loop_runtime

namespace window_test {

using namespace loop_window;
using loop_runtime::headless_services;
using loop_runtime::service_event;
using kind = service_event::kind;

inline std::filesystem::path make_shared_home(const std::string& name) {
    std::filesystem::path home = std::filesystem::path(::testing::TempDir()) /
                                 ("loop_window_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::create_directories(home / "MatlabGui");
    return home;
}

class started_program : public ::testing::Test {
  protected:
    void SetUp() override {
        home = make_shared_home("home");
        env["VORTANSHAREDHOME"] = home.string();
        rt.set_environment([this](const std::string& n) -> std::optional<std::string> {
            auto it = env.find(n);
            if (it == env.end())
                return std::nullopt;
            return it->second;
        });
        fig = program.start();
        ASSERT_NE(fig, 0);
        svc.take_events();
    }

    pll_handles handles() const { return rt.guidata<pll_handles>(fig); }
    handle h(const std::string& tag) const { return handles().control(tag); }
    const graphics_object& ctl(const std::string& tag) const { return rt.get(h(tag)); }
    double value(const std::string& tag) const { return ctl(tag).value; }
    const std::string& text(const std::string& tag) const { return ctl(tag).string; }

    // A press on a radio or toggle flips its Value, then its callback runs.
    void click(const std::string& tag) {
        handle c = h(tag);
        const graphics_object& o = rt.get(c);
        rt.set_value(c, o.value == o.max ? o.min : o.max);
        rt.dispatch(o.callback, c);
    }
    // Typing into a field and pressing Enter.
    void type(const std::string& tag, const std::string& s) {
        handle c = h(tag);
        rt.set_string(c, s);
        rt.dispatch(rt.get(c).callback, c);
    }
    // The Value of each radio of a group, in order.
    std::vector<double> values(std::initializer_list<const char*> tags) const {
        std::vector<double> v;
        for (const char* t : tags)
            v.push_back(value(t));
        return v;
    }

    std::filesystem::path home;
    std::map<std::string, std::string> env;
    headless_services svc;
    runtime rt{svc};
    pll_gui_program program{rt};
    handle fig = 0;
};

} // namespace window_test
