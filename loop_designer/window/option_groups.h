#pragma once

#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "window/runtime_names.h"

namespace loop_window {

// Turns each control of the list off (Value 0).
void mutual_exclusive(runtime& rt, const std::vector<handle>& off);

// Switches the entry field handle_object on or off with the toggle h and
// returns the text to remember: on, an empty field gets the remembered text
// or the placeholder; off, the field is greyed and emptied and its text is
// handed back.
std::string toggle_routine(runtime& rt, handle h, handle handle_object,
                           const std::string& old_value);
// The same for the sigma-delta field, whose placeholder is "NTF?".
std::string toggle_routine_sd(runtime& rt, handle h, handle handle_object,
                              const std::string& old_value);

// nom_text for an empty text, else the text itself.
std::string val2char(const std::string& in, const std::string& nom_text);

// A toggle is on when its Value equals its Max.
bool toggle_is_on(const runtime& rt, handle toggle);

} // namespace loop_window
