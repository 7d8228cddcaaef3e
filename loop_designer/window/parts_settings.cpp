/*
 * Stores the text of each parts input and converts the whole set into the engine's numbers. texts
 * runs parallel to parts_input_table, so a name is looked up in the table and the entry's position
 * gives the index of its text. set_parts_setting stores a text only after the entry's own parse
 * accepts it, and to_parts_inputs later runs the same parse to fill in the values.
 */
#include "window/parts_settings.h"

#include "window/parts_input_table.h"

namespace loop_window {

namespace parts = loop_engine::parts;

namespace {

// input must be a reference into the table itself, not a copy, because the index comes from the
// distance between addresses.
std::size_t index_of(const parts_input& input) {
    return static_cast<std::size_t>(&input - parts_input_table().data());
}

std::string trimmed(std::string text) {
    const char* blanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    // A non-blank character exists at this point, so the second search succeeds. For "  10m " the
    // first is 2 and the last 4, giving a length of 3.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

parts_settings::parts_settings() {
    for (const parts_input& input : parts_input_table())
        texts.emplace_back(input.default_text);
}

const std::vector<std::string>& parts_setting_names() {
    // Built once on first use, so the returned reference stays valid for callers to keep.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const parts_input& input : parts_input_table())
            out.emplace_back(input.name);
        return out;
    }();
    return names;
}

const std::string* parts_setting(const parts_settings& s, std::string_view name) {
    const parts_input* found = find_parts_input(name);
    return found ? &s.texts[index_of(*found)] : nullptr;
}

std::optional<std::string> set_parts_setting(parts_settings& s, std::string_view name,
                                             std::string text) {
    const parts_input* found = find_parts_input(name);
    if (!found)
        return std::string(name) + ": no parts input of that name";
    text = trimmed(std::move(text));
    // A null target makes parse a pure check. It gets the trimmed text, the very one stored below,
    // and on failure the settings are untouched.
    if (auto why = found->parse(text, nullptr))
        return std::string(name) + ": \"" + text + "\" " + *why;
    s.texts[index_of(*found)] = std::move(text);
    return std::nullopt;
}

bool parts_requested(const parts_settings& s, int type) {
    for (const parts_input& input : parts_input_table())
        if ((input.use & needed) && used_by_type(input, type) && s.texts[index_of(input)].empty())
            return false;
    return true;
}

std::optional<std::string> other_types_input(const parts_settings& s, int type) {
    // The message writes the other type as 3 - type, which only works for 1 and 2, so other types
    // leave here. Past this point at least one needed input is empty, so missing below ends up
    // with at least one name.
    if ((type != 1 && type != 2) || parts_requested(s, type))
        return std::nullopt;
    for (const parts_input& given : parts_input_table()) {
        // An input left at its default (empty, or a value such as v_start's
        // 1 V) was not typed for this design.
        const std::string& text = s.texts[index_of(given)];
        // Only a typed input that this type does not use counts as evidence of a mix-up. The first
        // one in table order is reported and ends the search.
        if (used_by_type(given, type) || text.empty() || text == given.default_text)
            continue;
        std::string missing;
        for (const parts_input& input : parts_input_table())
            if ((input.use & needed) && used_by_type(input, type) &&
                s.texts[index_of(input)].empty())
                missing += (missing.empty() ? "" : " and ") + std::string(input.name);
        return std::string(given.name) + " applies to type-" + std::to_string(3 - type) +
               " designs; this type-" + std::to_string(type) + " design needs " + missing;
    }
    return std::nullopt;
}

// Every entry's parse writes its value into the same record, while N comes from the caller because
// it is not a typed input.
parts::parts_inputs to_parts_inputs(const parts_settings& s, double N) {
    parts::parts_inputs in;
    in.N = N;
    for (const parts_input& input : parts_input_table())
        // A stored text always parses; the default stands in should it not.
        if (input.parse(s.texts[index_of(input)], &in))
            input.parse(std::string(input.default_text), &in);
    return in;
}

} // namespace loop_window
