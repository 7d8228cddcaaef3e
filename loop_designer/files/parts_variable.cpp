/*
 * Converts the parts settings to design file fields and back. Saving follows the list of setting
 * names; restoring starts from defaults and applies each field that passes its checks, collecting
 * a line for each one that does not.
 */
#include "files/parts_variable.h"

namespace loop_files {

design_values gather_parts_inputs(const loop_window::parts_settings& s) {
    design_values out;
    // The names come from the settings' own list, which is what allows the lookup to be
    // dereferenced unchecked.
    for (const std::string& name : loop_window::parts_setting_names())
        out.push_back({name, *loop_window::parts_setting(s, name)});
    return out;
}

loop_window::parts_settings restore_parts_inputs(const design_contents& file,
                                                 std::vector<std::string>& problems) {
    loop_window::parts_settings s;
    // Assigned, not appended: whatever the caller's list held before is replaced by the reader's
    // problems.
    problems = file.parts_problems;
    for (const design_field& f : file.parts_inputs) {
        if (!loop_window::parts_setting(s, f.name)) {
            problems.push_back(f.name + ": no parts input of that name");
            continue;
        }
        // Must come before std::get, which would throw on a number.
        if (!std::holds_alternative<std::string>(f.value)) {
            problems.push_back(f.name + ": a number where a text belongs");
            continue;
        }
        if (auto why = loop_window::set_parts_setting(s, f.name, std::get<std::string>(f.value)))
            problems.push_back(*why);
    }
    return s;
}

} // namespace loop_files
