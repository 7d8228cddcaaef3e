#include "window/parts_settings.h"

#include <cmath>

#include "runtime/expression.h"

namespace loop_window {

namespace parts = loop_engine::parts;

namespace {

enum class kind { amount, tolerance, topology, series, free_choice };

struct setting {
    const char* name;
    std::string parts_settings::*text;
    kind what;
    const char* unit;
};

const setting settings[] = {
    {"icp", &parts_settings::icp, kind::amount, "A"},
    {"kd", &parts_settings::kd, kind::amount, "V/rad"},
    {"kv", &parts_settings::kv, kind::amount, "Hz/V"},
    {"topology", &parts_settings::topology, kind::topology, ""},
    {"free", &parts_settings::free, kind::free_choice, ""},
    {"r_series", &parts_settings::r_series, kind::series, ""},
    {"c_series", &parts_settings::c_series, kind::series, ""},
    {"band_f1", &parts_settings::band_f1, kind::amount, "Hz"},
    {"band_f2", &parts_settings::band_f2, kind::amount, "Hz"},
    {"lock_tol", &parts_settings::lock_tol, kind::tolerance, ""},
};

const setting* find(std::string_view name) {
    for (const setting& s : settings)
        if (name == s.name)
            return &s;
    return nullptr;
}

std::string trimmed(std::string text) {
    const char* blanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A positive, finite scalar, evaluated as an entry field evaluates it.
std::optional<double> positive_number(const std::string& text) {
    loop_runtime::eval_result r = loop_runtime::evaluate_expression(text);
    if (!r.ok || r.value.data.size() != 1)
        return std::nullopt;
    double v = r.value.data[0];
    if (!std::isfinite(v) || v <= 0)
        return std::nullopt;
    return v;
}

// "C3=1e-9" or "R=10e3, RG=4.7e3": names and positive values, split at
// commas and blanks around the '='s.
std::optional<std::map<std::string, double>> free_choices(const std::string& text) {
    std::map<std::string, double> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(',', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string item = trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        if (item.empty())
            continue;
        std::size_t eq = item.find('=');
        if (eq == std::string::npos)
            return std::nullopt;
        std::string name = trimmed(item.substr(0, eq));
        std::optional<double> v = positive_number(item.substr(eq + 1));
        if (name.empty() || !v || out.count(name))
            return std::nullopt;
        out[name] = *v;
    }
    return out;
}

std::optional<std::string> refusal(const setting& s, const std::string& text) {
    switch (s.what) {
    case kind::amount:
        if (text.empty() || positive_number(text))
            return std::nullopt;
        return std::string(s.name) + ": \"" + text + "\" is not a positive number of " + s.unit;
    case kind::tolerance: {
        std::optional<double> v = positive_number(text);
        if (v && *v < 1)
            return std::nullopt;
        return std::string(s.name) + ": \"" + text + "\" is not a number between 0 and 1";
    }
    case kind::topology:
        if (parts::topology_from_name(text))
            return std::nullopt;
        return std::string(s.name) + ": \"" + text + "\" is not active, passive or ladder";
    case kind::series:
        if (parts::series_from_name(text))
            return std::nullopt;
        return std::string(s.name) + ": \"" + text + "\" is not E12, E24, E96 or none";
    case kind::free_choice:
        if (free_choices(text))
            return std::nullopt;
        return std::string(s.name) + ": \"" + text +
               "\" is not NAME=VALUE (such as C3=1e-9), positive values, each name once";
    }
    return std::nullopt;
}

double number_or_not_given(const std::string& text) {
    return text.empty() ? parts::not_given : positive_number(text).value_or(parts::not_given);
}

} // namespace

const std::vector<std::string>& parts_setting_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const setting& s : settings)
            out.push_back(s.name);
        return out;
    }();
    return names;
}

const std::string* parts_setting(const parts_settings& s, std::string_view name) {
    const setting* found = find(name);
    return found ? &(s.*(found->text)) : nullptr;
}

std::optional<std::string> set_parts_setting(parts_settings& s, std::string_view name,
                                             std::string text) {
    const setting* found = find(name);
    if (!found)
        return std::string(name) + ": no parts input of that name";
    text = trimmed(std::move(text));
    if (auto why = refusal(*found, text))
        return why;
    s.*(found->text) = std::move(text);
    return std::nullopt;
}

bool parts_requested(const parts_settings& s, int type) {
    return !s.kv.empty() && !(type == 1 ? s.kd : s.icp).empty();
}

parts::parts_inputs to_parts_inputs(const parts_settings& s, double N) {
    parts::parts_inputs in;
    in.icp = number_or_not_given(s.icp);
    in.kd = number_or_not_given(s.kd);
    in.kv = number_or_not_given(s.kv);
    in.N = N;
    in.topo = parts::topology_from_name(s.topology).value_or(parts::topology::active);
    in.free = free_choices(s.free).value_or(std::map<std::string, double>{});
    in.r_series = parts::series_from_name(s.r_series).value_or(parts::e_series::E96);
    in.c_series = parts::series_from_name(s.c_series).value_or(parts::e_series::E12);
    in.band_f1 = number_or_not_given(s.band_f1);
    in.band_f2 = number_or_not_given(s.band_f2);
    in.lock_tol = positive_number(s.lock_tol).value_or(1e-3);
    return in;
}

} // namespace loop_window
