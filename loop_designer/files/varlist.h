#pragma once

// The 122 values of a design and where each lives in the window: entry texts,
// enabled states, radio and toggle values, and window-state fields.
#include <string>
#include <vector>

#include "files/design_file.h"
#include "runtime/runtime.h"
#include "window/pll_handles.h"

namespace loop_files {

enum class varlist_kind {
    text,   // an entry field's String
    on_off, // the Enable of the entry field named without "_enable"
    value,  // a radio's or toggle's Value
    state,  // a window-state field of handles, text or number as it holds it
};

struct varlist_entry {
    std::string name;
    varlist_kind kind;
};

// The fields of a design file, in file order.
const std::vector<varlist_entry>& varlist_fields();
const std::vector<std::string>& varlist_names();

// The design as the window holds it now.
design_values gather_varlist(const loop_runtime::runtime& rt, const loop_window::pll_handles& h);

// Puts a design back: every field in file order, and an enabled field's
// background turned white once its group is restored. Every value is checked
// for its destination before the first one is set, so a design that cannot
// be restored throws runtime_error and leaves the window and h as they were.
void restore_varlist(loop_runtime::runtime& rt, loop_window::pll_handles& h,
                     const design_values& values);

} // namespace loop_files
