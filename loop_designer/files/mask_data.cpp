// Load Mask Data of the Templates menu, and the reader of mask files.
#include "files/mask_data.h"

#include <sys/stat.h>

#include <fstream>

#include "files/file_callbacks.h"
#include "files/mask_table.h"
#include "files/paths.h"

namespace loop_files {

using namespace loop_window;

namespace {

void load_mask_data_Callback(runtime& rt, handle h, pll_handles handles) {
    file_choice c =
        rt.services().open_file_dialog({{"*.dat", ""}}, "Open", handles.LastTemplateFile);
    if (c.cancelled || c.file.empty())
        return;
    std::string path = fullfile(c.folder, c.file);
    matrix data = ascii_read(path);
    handles.LastTemplateFile = path;
    handles.template_data = table_text(data);
    store(rt, h, handles);
}

} // namespace

matrix ascii_read(const std::string& filename) {
    // A folder would read as an empty table and a FIFO nobody writes to
    // would wait for ever: only a regular file is a mask file.
    struct stat st {};
    if (::stat(filename.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw runtime_error("Cannot open the mask file " + filename +
                            (S_ISDIR(st.st_mode)
                                 ? ": it is a folder"
                                 : ": it is not a regular file (a FIFO, a device or a socket)"));
    std::ifstream in(filename, std::ios::binary);
    if (!in)
        throw runtime_error("Cannot open the mask file " + filename);
    std::string out_string;
    std::string line;
    while (std::getline(in, line))
        out_string += ";" + line;
    if (in.bad())
        throw runtime_error("Cannot read the mask file " + filename);
    return read_mask_table(out_string);
}

void define_mask_callbacks(pll_gui_program& program) {
    program.define("load_mask_data_Callback", load_mask_data_Callback);
}

} // namespace loop_files
