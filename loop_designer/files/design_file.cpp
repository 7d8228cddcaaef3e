#include "design_file.h"

#include <matio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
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

// A name beside the target in the same folder, so the final rename is
// atomic.
std::string scratch_name(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

std::size_t element_count(const matvar_t* v) {
    std::size_t n = 1;
    for (int i = 0; i < v->rank; ++i)
        n *= v->dims[i];
    return n;
}

std::string shape_text(const matvar_t* v) {
    std::string s;
    for (int i = 0; i < v->rank; ++i)
        s += (i ? "x" : "") + std::to_string(v->dims[i]);
    return s;
}

// The characters of a character array as UTF-8, row after row (the file
// stores them column by column).
std::string text_of(const matvar_t* v) {
    std::size_t n = element_count(v);
    if (n == 0 || v->data == nullptr)
        return {};
    std::size_t rows = v->rank >= 1 ? v->dims[0] : 1;
    std::size_t cols = rows == 0 ? 0 : n / rows;
    if (v->data_type == MAT_T_UTF8 || v->data_size == 1) {
        const char* bytes = static_cast<const char*>(v->data);
        // UTF-8 has characters of several bytes, so only a single row keeps
        // its bytes as they are.
        if (rows == 1) {
            // matio hands UTF-8 data back with a terminating zero.
            std::string row(bytes, v->nbytes);
            while (!row.empty() && row.back() == '\0')
                row.pop_back();
            return row;
        }
        std::string out;
        for (std::size_t r = 0; r < rows; ++r) {
            if (r)
                out += '\n';
            for (std::size_t c = 0; c < cols; ++c)
                out += bytes[c * rows + r];
        }
        return out;
    }
    if (v->data_size == 2) {
        const auto* units = static_cast<const std::uint16_t*>(v->data);
        std::u16string out;
        for (std::size_t r = 0; r < rows; ++r) {
            if (r)
                out += u'\n';
            for (std::size_t c = 0; c < cols; ++c)
                out += static_cast<char16_t>(units[c * rows + r]);
        }
        return utf16_to_utf8(out);
    }
    throw design_file_error("a character array of " + std::to_string(v->data_size) +
                            "-byte characters");
}

double number_at(const matvar_t* v, std::size_t i) {
    const void* d = v->data;
    switch (v->data_type) {
    case MAT_T_DOUBLE:
        return static_cast<const double*>(d)[i];
    case MAT_T_SINGLE:
        return static_cast<const float*>(d)[i];
    case MAT_T_INT8:
        return static_cast<const std::int8_t*>(d)[i];
    case MAT_T_UINT8:
        return static_cast<const std::uint8_t*>(d)[i];
    case MAT_T_INT16:
        return static_cast<const std::int16_t*>(d)[i];
    case MAT_T_UINT16:
        return static_cast<const std::uint16_t*>(d)[i];
    case MAT_T_INT32:
        return static_cast<const std::int32_t*>(d)[i];
    case MAT_T_UINT32:
        return static_cast<const std::uint32_t*>(d)[i];
    case MAT_T_INT64:
        return static_cast<double>(static_cast<const std::int64_t*>(d)[i]);
    case MAT_T_UINT64:
        return static_cast<double>(static_cast<const std::uint64_t*>(d)[i]);
    default:
        throw design_file_error("numbers of a kind loop_designer does not read");
    }
}

bool is_numeric_class(matio_classes c) {
    switch (c) {
    case MAT_C_DOUBLE:
    case MAT_C_SINGLE:
    case MAT_C_INT8:
    case MAT_C_UINT8:
    case MAT_C_INT16:
    case MAT_C_UINT16:
    case MAT_C_INT32:
    case MAT_C_UINT32:
    case MAT_C_INT64:
    case MAT_C_UINT64:
        return true;
    default:
        return false;
    }
}

// What a window field can hold: a text, or one real number. An empty numeric
// array stands for "no value", which the window keeps as the empty text.
field_value value_of(const matvar_t* v) {
    if (v->class_type == MAT_C_CHAR)
        return text_of(v);
    if (is_numeric_class(v->class_type) && !v->isComplex) {
        std::size_t n = element_count(v);
        if (n == 0)
            return std::string();
        if (n == 1 && v->data != nullptr)
            return number_at(v, 0);
    }
    throw design_file_error("a " + shape_text(v) + " array that no window field can hold");
}

} // namespace

void write_varlist(const std::string& path, const design_values& fields) {
    quiet_matio();
    std::vector<const char*> names;
    for (const design_field& f : fields)
        names.push_back(f.name.c_str());
    size_t dims[2] = {1, 1};
    mat_var varlist(
        Mat_VarCreateStruct("varlist", 2, dims, names.data(), static_cast<unsigned>(names.size())));
    if (!varlist)
        throw design_file_error("Cannot build the design for " + path);
    for (const design_field& f : fields) {
        mat_var v = std::holds_alternative<std::string>(f.value)
                        ? text_variable(f.name, std::get<std::string>(f.value))
                        : number_variable(f.name, std::get<double>(f.value));
        if (!v)
            throw design_file_error("Cannot build the field " + f.name + " for " + path);
        // The structure owns the field from here on.
        Mat_VarSetStructFieldByName(varlist.get(), f.name.c_str(), 0, v.release());
    }

    std::string scratch = scratch_name(path);
    std::time_t now = std::time(nullptr);
    char header[116];
    std::snprintf(header, sizeof header, "MATLAB 5.0 MAT-file, written by loop_designer, %s",
                  std::ctime(&now));
    // ctime ends its text with a line end, which has no place in the header.
    for (char& c : header)
        if (c == '\n')
            c = ' ';
    bool written = false;
    {
        mat_file out(Mat_CreateVer(scratch.c_str(), header, MAT_FT_MAT5));
        if (out)
            written = Mat_VarWrite(out.get(), varlist.get(), MAT_COMPRESSION_NONE) == 0;
        if (!out || Mat_Close(out.release()) != 0)
            written = false;
    }
    std::error_code ec;
    if (written)
        std::filesystem::rename(scratch, path, ec);
    if (!written || ec) {
        std::filesystem::remove(scratch, ec);
        throw design_file_error("Cannot write the design file " + path);
    }
}

design_values read_varlist(const std::string& path, const std::vector<std::string>& names) {
    quiet_matio();
    mat_file in(Mat_Open(path.c_str(), MAT_ACC_RDONLY));
    if (!in)
        throw design_file_error("Cannot read " + path + " as a MAT-file");
    mat_var varlist(Mat_VarRead(in.get(), "varlist"));
    if (!varlist)
        throw design_file_error("The file " + path + " holds no design (no variable varlist)");
    if (varlist->class_type != MAT_C_STRUCT || element_count(varlist.get()) != 1)
        throw design_file_error("The variable varlist in " + path +
                                " is not a 1x1 structure, so it holds no design");
    design_values out;
    for (const std::string& name : names) {
        const matvar_t* f = Mat_VarGetStructFieldByName(varlist.get(), name.c_str(), 0);
        if (f == nullptr)
            throw design_file_error("The design in " + path + " lacks the field " + name);
        try {
            out.push_back({name, value_of(f)});
        } catch (const design_file_error& e) {
            throw design_file_error("The field " + name + " of the design in " + path + " holds " +
                                    e.what());
        }
    }
    return out;
}

std::u16string utf8_to_utf16(const std::string& s) {
    static const unsigned char lead_mask[] = {0x7f, 0x1f, 0x0f, 0x07};
    static const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    std::u16string out;
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        std::size_t extra = b < 0x80             ? 0
                            : (b & 0xe0) == 0xc0 ? 1
                            : (b & 0xf0) == 0xe0 ? 2
                            : (b & 0xf8) == 0xf0 ? 3
                                                 : 4;
        bool ok = extra < 4 && i + extra < s.size();
        char32_t cp = ok ? (b & lead_mask[extra]) : 0;
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            ok = (c & 0xc0) == 0x80;
            cp = (cp << 6) | (c & 0x3f);
        }
        ok = ok && cp >= smallest[extra] && cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff);
        if (!ok) {
            out += u'\ufffd';
            ++i;
            continue;
        }
        i += extra + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xd800 + (cp >> 10));
            out += static_cast<char16_t>(0xdc00 + (cp & 0x3ff));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string utf16_to_utf8(const std::u16string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xd800 && cp <= 0xdbff && i + 1 < s.size() && s[i + 1] >= 0xdc00 &&
            s[i + 1] <= 0xdfff) {
            cp = 0x10000 + ((cp - 0xd800) << 10) + (s[i + 1] - 0xdc00);
            ++i;
        } else if (cp >= 0xd800 && cp <= 0xdfff) {
            cp = 0xfffd;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        }
    }
    return out;
}

} // namespace loop_files
