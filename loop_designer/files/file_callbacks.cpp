/*
 * Hands the program to each group's own define function in turn, so one call registers the
 * commands of all groups.
 */
#include "files/file_callbacks.h"

namespace loop_files {

void define_file_callbacks(loop_window::pll_gui_program& program) {
    define_design_callbacks(program);
    define_print_callbacks(program);
    define_export_callbacks(program);
    define_edit_callbacks(program);
    define_parts_file_callbacks(program);
    define_lock_file_callbacks(program);
    define_mask_callbacks(program);
}

} // namespace loop_files
