// Writing design files, the one use of matio: kept apart from the reading so
// that a program that only reads designs need not load matio.
#include "design_file.h"

#include "files/mat5_reader.h"
#include "files/safe_write.h"

#include <matio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

namespace loop_files {

namespace {

// matio reports its troubles through a log function; we keep the last one
// for our own message instead of letting it print on the console.
thread_local std::string matio_last_message;
void keep_matio_message(int, char* message) {
    matio_last_message = message != nullptr ? message : "";
}
void quiet_matio() {
    static std::once_flag once;
    std::call_once(once, [] { Mat_LogInitFunc("loop_designer", keep_matio_message); });
}

struct mat_closer {
    void operator()(mat_t* m) const { Mat_Close(m); }
};
using mat_file = std::unique_ptr<mat_t, mat_closer>;
struct var_freer {
    void operator()(matvar_t* v) const { Mat_VarFree(v); }
};
using mat_var = std::unique_ptr<matvar_t, var_freer>;

mat_var text_variable(const std::string& name, const std::string& text) {
    std::u16string units = utf8_to_utf16(text);
    // An empty text is the 0x0 character array, as the window's empty text.
    size_t dims[2] = {units.empty() ? 0u : 1u, units.size()};
    return mat_var(Mat_VarCreate(name.c_str(), MAT_C_CHAR, MAT_T_UINT16, 2, dims,
                                 units.empty() ? nullptr : units.data(), 0));
}

mat_var number_variable(const std::string& name, double v) {
    size_t dims[2] = {1, 1};
    return mat_var(Mat_VarCreate(name.c_str(), MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, &v, 0));
}

// A 1x1 structure of texts and numbers, as matio writes it.
mat_var structure_variable(const char* variable, const design_values& fields,
                           const std::string& path) {
    std::vector<const char*> names;
    for (const design_field& f : fields)
        names.push_back(f.name.c_str());
    size_t dims[2] = {1, 1};
    mat_var out(
        Mat_VarCreateStruct(variable, 2, dims, names.data(), static_cast<unsigned>(names.size())));
    if (!out)
        throw design_file_error("Cannot build the design for " + path);
    for (const design_field& f : fields) {
        mat_var v = std::holds_alternative<std::string>(f.value)
                        ? text_variable(f.name, std::get<std::string>(f.value))
                        : number_variable(f.name, std::get<double>(f.value));
        if (!v)
            throw design_file_error("Cannot build the field " + f.name + " for " + path);
        // The structure owns the field from here on.
        Mat_VarSetStructFieldByName(out.get(), f.name.c_str(), 0, v.release());
    }
    return out;
}

} // namespace

void write_varlist(const std::string& path, const design_values& fields,
                   const design_values& parts_inputs) {
    quiet_matio();
    mat_var varlist = structure_variable("varlist", fields, path);
    mat_var parts;
    if (!parts_inputs.empty())
        parts = structure_variable(parts_inputs_variable, parts_inputs, path);

    std::time_t now = std::time(nullptr);
    char header[116];
    std::snprintf(header, sizeof header, "MATLAB 5.0 MAT-file, written by loop_designer, %s",
                  std::ctime(&now));
    // ctime ends its text with a line end, which has no place in the header.
    for (char& c : header)
        if (c == '\n')
            c = ' ';
    auto write = [&](const std::string& scratch) -> std::optional<std::string> {
        // matio does not tell every failed write (a full disk, the file-size
        // limit): errno keeps the cause, and reading the scratch file back
        // proves it whole before it replaces anything.
        errno = 0;
        {
            mat_file out(Mat_CreateVer(scratch.c_str(), header, MAT_FT_MAT5));
            if (!out)
                return errno ? std::strerror(errno) : "the file cannot be created";
            if (Mat_VarWrite(out.get(), varlist.get(), MAT_COMPRESSION_NONE) != 0 ||
                (parts && Mat_VarWrite(out.get(), parts.get(), MAT_COMPRESSION_NONE) != 0))
                return errno ? std::strerror(errno) : "matio could not write the design";
            if (Mat_Close(out.release()) != 0)
                return errno ? std::strerror(errno) : "the file could not be closed";
        }
        int write_errno = errno;
        try {
            std::vector<std::string> names;
            for (const design_field& f : fields)
                names.push_back(f.name);
            // Every field's stated size is checked against the bytes there,
            // so a file cut short anywhere does not read back.
            std::string bytes = mat5::file_bytes(scratch);
            mat5::read_varlist_bytes(bytes, scratch, names);
            if (parts) {
                auto back = mat5::read_side_structure_bytes(bytes, scratch, parts_inputs_variable);
                if (!back || !back->problems.empty() || back->fields.size() != parts_inputs.size())
                    throw design_file_error("the parts inputs do not read back");
            }
        } catch (const design_file_error&) {
            return write_errno ? std::strerror(write_errno)
                               : "the file written does not read back whole";
        }
        return std::nullopt;
    };
    if (std::optional<std::string> cause = replace_file_through(path, write))
        throw design_file_error("Cannot write the design file " + path + ": " + *cause);
}

} // namespace loop_files
