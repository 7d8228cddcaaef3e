// The parts inputs of a design file from any bytes: the reader never throws
// and never stops a design from opening over them, and what it keeps is
// always a set of inputs the parts window and batch runs take as they are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/mat5_reader.h"
#include "files/parts_variable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto side = loop_files::mat5::read_side_structure_bytes(bytes, "fuzz.mat",
                                                            loop_files::parts_inputs_variable);
    if (!side)
        return 0;
    loop_files::design_contents file;
    file.has_parts_inputs = true;
    file.parts_inputs = side->fields;
    file.parts_problems = side->problems;
    std::vector<std::string> problems;
    loop_window::parts_settings kept = loop_files::restore_parts_inputs(file, problems);
    // Every input kept is one its setter takes back unchanged.
    for (const std::string& name : loop_window::parts_setting_names()) {
        loop_window::parts_settings again = kept;
        if (loop_window::set_parts_setting(again, name, *loop_window::parts_setting(kept, name)) ||
            !(again == kept))
            std::abort();
    }
    loop_window::to_parts_inputs(kept, 20.0);
    return 0;
}
