/*
 * Gives access by name to the members of the window record and fills the record from a figure's
 * tagged objects. The LOOP_WINDOW_* list macros generate the lookups, so a tag or field added to a
 * list reaches the functions built on it. sd_old_radio stands outside the lists because it can
 * hold either kind of value, and field_names, field and set_field each treat it by hand. Unknown
 * names throw, except in axis_limit_text, which returns nullptr.
 */
#include "window/pll_handles.h"

#include <unordered_map>

namespace loop_window {

// The macro expands to one comparison per tag, where #t is the name as text and t the member
// itself. The first match returns, so reaching the throw means no tag matched.
handle pll_handles::control(std::string_view tag) const {
#define LOOP_WINDOW_FIND_HANDLE(t)                                                                 \
    if (tag == #t)                                                                                 \
        return t;
    LOOP_WINDOW_TAGS(LOOP_WINDOW_FIND_HANDLE)
#undef LOOP_WINDOW_FIND_HANDLE
    throw runtime_error("Reference to non-existent field '" + std::string(tag) + "'");
}

const std::vector<std::string>& pll_handles::tag_names() {
    static const std::vector<std::string> names{
#define LOOP_WINDOW_NAME(t) #t,
        LOOP_WINDOW_TAGS(LOOP_WINDOW_NAME)
#undef LOOP_WINDOW_NAME
    };
    return names;
}

const std::vector<std::string>& pll_handles::field_names() {
    // Each expansion ends in a comma, which is why the last literal can follow the macros
    // directly. The order is text fields, number fields, then sd_old_radio.
    static const std::vector<std::string> names{
#define LOOP_WINDOW_NAME(t) #t,
        LOOP_WINDOW_TEXT_FIELDS(LOOP_WINDOW_NAME) LOOP_WINDOW_NUMBER_FIELDS(LOOP_WINDOW_NAME)
#undef LOOP_WINDOW_NAME
            "sd_old_radio"};
    return names;
}

field_value pll_handles::field(std::string_view name) const {
// Wrapping the member in field_value lets text and number fields share one return type. The caller
// gets a copy; changes go through set_field.
#define LOOP_WINDOW_GET(t)                                                                         \
    if (name == #t)                                                                                \
        return field_value(t);
    LOOP_WINDOW_TEXT_FIELDS(LOOP_WINDOW_GET)
    LOOP_WINDOW_NUMBER_FIELDS(LOOP_WINDOW_GET)
#undef LOOP_WINDOW_GET
    if (name == "sd_old_radio")
        return sd_old_radio;
    throw runtime_error("Reference to non-existent field '" + std::string(name) + "'");
}

// The kind must match exactly and nothing is converted: a string given to a number field throws,
// even if it reads "5". The check comes before the assignment, so a refused value leaves the field
// as it was.
void pll_handles::set_field(std::string_view name, const field_value& v) {
    // Defined ahead of the macros because their expansions call it. It builds the error without
    // throwing it, so the throw stays visible at each use.
    auto wrong_kind = [&] {
        return runtime_error("The field '" + std::string(name) +
                             "' cannot hold a value of this kind");
    };
#define LOOP_WINDOW_SET_TEXT(t)                                                                    \
    if (name == #t) {                                                                              \
        if (!std::holds_alternative<std::string>(v))                                               \
            throw wrong_kind();                                                                    \
        t = std::get<std::string>(v);                                                              \
        return;                                                                                    \
    }
#define LOOP_WINDOW_SET_NUMBER(t)                                                                  \
    if (name == #t) {                                                                              \
        if (!std::holds_alternative<double>(v))                                                    \
            throw wrong_kind();                                                                    \
        t = std::get<double>(v);                                                                   \
        return;                                                                                    \
    }
    LOOP_WINDOW_TEXT_FIELDS(LOOP_WINDOW_SET_TEXT)
    LOOP_WINDOW_NUMBER_FIELDS(LOOP_WINDOW_SET_NUMBER)
#undef LOOP_WINDOW_SET_TEXT
#undef LOOP_WINDOW_SET_NUMBER
    if (name == "sd_old_radio") {
        // No kind check here: the member is itself a field_value and takes whatever v holds.
        sd_old_radio = v;
        return;
    }
    throw runtime_error("Reference to non-existent field '" + std::string(name) + "'");
}

// Returns a pointer into this record, so the caller can read or replace the text in place, but
// only while the record lives. Callers must allow for nullptr, which any pair not in the table
// gives.
std::string* pll_handles::axis_limit_text(std::string_view limit, std::string_view plot_type) {
    struct entry {
        std::string_view limit, kind;
        // A pointer to member names a field without tying it to an object, so one static table
        // serves every record. It is joined with this at the return below: "xmax" with "step"
        // gives the address of this record's pll_xmax_step.
        std::string pll_handles::*field;
    };
    static const entry table[] = {
        {"xmin", "pole_zero", &pll_handles::pll_xmin_pole_zero},
        {"xmax", "pole_zero", &pll_handles::pll_xmax_pole_zero},
        {"ymin", "pole_zero", &pll_handles::pll_ymin_pole_zero},
        {"ymax", "pole_zero", &pll_handles::pll_ymax_pole_zero},
        {"xmin", "transfer", &pll_handles::pll_xmin_transfer},
        {"xmax", "transfer", &pll_handles::pll_xmax_transfer},
        {"ymin", "transfer", &pll_handles::pll_ymin_transfer},
        {"ymax", "transfer", &pll_handles::pll_ymax_transfer},
        {"xmin", "step", &pll_handles::pll_xmin_step},
        {"xmax", "step", &pll_handles::pll_xmax_step},
        {"ymin", "step", &pll_handles::pll_ymin_step},
        {"ymax", "step", &pll_handles::pll_ymax_step},
        {"xmin", "noise", &pll_handles::pll_xmin_noise},
        {"xmax", "noise", &pll_handles::pll_xmax_noise},
        {"ymin", "noise", &pll_handles::pll_ymin_noise},
        {"ymax", "noise", &pll_handles::pll_ymax_noise},
    };
    for (const entry& e : table)
        if (e.limit == limit && e.kind == plot_type)
            return &(this->*e.field);
    return nullptr;
}

pll_handles guihandles_of(const runtime& rt, handle fig) {
    // Looked up by name rather than compared with every tag in turn: batch
    // runs start a program per design, and this ran tags x objects compares.
    static const std::unordered_map<std::string_view, handle pll_handles::*> fields{
#define LOOP_WINDOW_FIELD(t) {#t, &pll_handles::t},
        LOOP_WINDOW_TAGS(LOOP_WINDOW_FIELD)
#undef LOOP_WINDOW_FIELD
    };
    pll_handles h;
    // Objects whose tag is not in the list are skipped, and a member without a matching object
    // keeps its initial value. If two objects share a tag, the later one in this order wins.
    for (handle obj : rt.tagged_objects(fig)) {
        auto found = fields.find(rt.get(obj).tag);
        if (found != fields.end())
            h.*(found->second) = obj;
    }
    return h;
}

// Two tags need no map, so they are compared directly. As above, the last object with a tag wins
// and a missing one leaves its member at the initial value.
plot_handles plot_guihandles_of(const runtime& rt, handle fig) {
    plot_handles p;
    for (handle obj : rt.tagged_objects(fig)) {
        const std::string& tag = rt.get(obj).tag;
        if (tag == "figure1")
            p.figure1 = obj;
        else if (tag == "axes1")
            p.axes1 = obj;
    }
    return p;
}

} // namespace loop_window
