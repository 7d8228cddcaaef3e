#pragma once

// A started program with a design typed into its window, and Apply pressed
// as the user presses it.
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "runtime/plotting.h"
#include "window_fixture.h"

namespace window_test {

struct dialog {
    std::string message;
    std::string title;
    bool operator==(const dialog&) const = default;
};
inline void PrintTo(const dialog& d, std::ostream* os) {
    *os << "{\"" << d.message << "\", \"" << d.title << "\"}";
}

// An entry's text, or a window-state field, set before Apply.
struct setting {
    std::string name;
    field_value value;
};

class apply_program : public started_program {
  protected:
    // A text goes into the entry field of that tag; a name that is no tag is
    // a field of the window state (pll_type, pll_shape, template_data, ...).
    void set(const std::vector<setting>& settings) {
        for (const setting& s : settings) {
            const auto& tags = pll_handles::tag_names();
            if (std::find(tags.begin(), tags.end(), s.name) != tags.end()) {
                rt.set_string(h(s.name), std::get<std::string>(s.value));
            } else {
                pll_handles hs = handles();
                hs.set_field(s.name, s.value);
                store(rt, fig, hs);
            }
        }
    }
    void apply() {
        svc.take_events();
        rt.dispatch("apply_Callback", h("apply"));
    }
    std::vector<dialog> dialogs() const {
        std::vector<dialog> out;
        for (const service_event& e : svc.events_of(kind::error_dialog))
            out.push_back({e.message, e.title});
        return out;
    }
    std::vector<std::string> console() const {
        std::vector<std::string> out;
        for (const service_event& e : svc.events_of(kind::console))
            out.push_back(e.message);
        return out;
    }
    handle ax() const { return handles().axes1; }
    std::vector<handle> lines() const { return axes_lines(rt, ax()); }
    const graphics_object& line(std::size_t i) const { return rt.get(lines().at(i)); }
};

// A parametrised case's name in test lists: its description with every run
// of other characters than letters and digits made one '_' ("fo at zero" is
// fo_at_zero).
template <class Case> std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string out;
    for (const char* c = info.param.what; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            out += *c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out;
}

} // namespace window_test
