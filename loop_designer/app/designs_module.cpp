// The module loop_designer_designs: the design-file writer, with matio.
#include "app/writers_module.h"

extern "C" __attribute__((visibility("default"))) const loop_app::design_writers*
loop_designer_design_writers() {
    static const loop_app::design_writers table{loop_files::write_varlist};
    return &table;
}
