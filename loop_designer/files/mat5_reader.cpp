#include "files/mat5_reader.h"

#include "files/mat5_layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>

namespace loop_files::mat5 {

// The layout's pieces are this reader's vocabulary.
using namespace layout;

namespace {

// The design's values out of the array varlist.
design_values design_from(const source& s, const array_head& h, const std::string& path,
                          const std::vector<std::string>& names) {
    if (h.class_type != mx_struct || h.count != 1)
        throw design_file_error("The variable varlist in " + path +
                                " is not a 1x1 structure, so it holds no design");
    std::map<std::string, element> fields;
    try {
        fields = struct_fields(s, h);
    } catch (const damage& e) {
        throw design_file_error("The variable varlist in " + path + " is damaged: " + e.what());
    }
    design_values out;
    for (const std::string& name : names) {
        auto f = fields.find(name);
        if (f == fields.end())
            throw design_file_error("The design in " + path + " lacks the field " + name);
        try {
            out.push_back({name, value_of(s, f->second)});
        } catch (const unfit& e) {
            throw design_file_error("The field " + name + " of the design in " + path + " holds " +
                                    e.what());
        } catch (const damage& e) {
            throw design_file_error("The field " + name + " of the design in " + path +
                                    " is damaged: " + e.what());
        }
    }
    return out;
}

} // namespace

std::string file_bytes(const std::string& path) {
    // Not blocking: a FIFO must not wait for a writer that never comes.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw design_file_error("Cannot read " + path + " as a MAT-file: " + std::strerror(errno));
    struct fd_closer {
        int fd;
        ~fd_closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw design_file_error("Cannot read " + path + " as a MAT-file: " + std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        throw design_file_error("Cannot read " + path + " as a MAT-file: it is a folder");
    if (!S_ISREG(st.st_mode))
        throw design_file_error("Cannot read " + path +
                                " as a MAT-file: it is not a regular file (a FIFO, a device or "
                                "a socket)");
    auto size = static_cast<std::size_t>(st.st_size);
    if (size > largest_design_file)
        throw design_file_error("Cannot read " + path + " as a MAT-file: it holds " +
                                bytes_text(size) + ", far more than any design");
    std::string bytes(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, bytes.data() + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw design_file_error("Cannot read " + path +
                                    " as a MAT-file: " + std::strerror(errno));
        if (n == 0)
            break; // the file shrank while we read it; what is there is judged
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

namespace {

// Calls found(source, head) with the first variable of this name and
// returns true, or returns false when the file holds none. A compressed
// variable is unpacked whole only once its name matches. Damage on the way
// throws damage; the header has been checked.
template <class F>
bool find_variable(std::string_view bytes, bool swap, const std::string& name, F&& found) {
    source file(bytes, swap);
    std::size_t pos = header_size;
    while (file.size() - pos >= 8) {
        element e = read_tag(file, pos, file.size(), "a variable");
        if (e.type == mi_matrix && e.size > 0) {
            array_head h = read_head(file, e.data, e.data + e.size);
            if (h.name == name) {
                found(file, h);
                return true;
            }
        } else if (e.type == mi_compressed) {
            // Only the head of a variable first: the name tells whether it
            // is worth unpacking whole. The head's tag states the whole
            // variable's size, so only its type is read here.
            std::string head = unpack(file, e, head_prefix, false);
            source packed_head(head, swap);
            if (head.size() < 8 || packed_head.u32(0) != mi_matrix)
                throw damage("the compressed variable at byte " + std::to_string(pos) +
                             " is not an array");
            if (read_head(packed_head, 8, head.size()).name == name) {
                std::string all = unpack(file, e, unpack_budget(bytes.size()), true);
                source unpacked(all, swap);
                element whole = read_tag(unpacked, 0, all.size(), ("the variable " + name).c_str());
                found(unpacked, read_head(unpacked, whole.data, whole.data + whole.size));
                return true;
            }
        }
        pos = e.next;
    }
    return false;
}

// Checks the header; returns whether the file's byte order is swapped.
bool checked_header(std::string_view bytes, const std::string& path) {
    const std::string not_mat = "Cannot read " + path + " as a MAT-file: ";
    if (bytes.size() < header_size)
        throw design_file_error(not_mat + "it is shorter than a MAT-file's header");
    // The header ends with the version and the two letters "IM" in the
    // writer's byte order.
    bool swap;
    if (bytes[126] == 'I' && bytes[127] == 'M')
        swap = false;
    else if (bytes[126] == 'M' && bytes[127] == 'I')
        swap = true;
    else
        throw design_file_error(not_mat + "it does not begin with a Level 5 MAT-file header");
    source file(bytes, swap);
    auto version = static_cast<std::uint16_t>(file.unsigned_at(124, 2));
    if (version == 0x0200)
        throw design_file_error(not_mat +
                                "it is a version 7.3 (HDF5) MAT-file; save the design with "
                                "-v7 or -v6");
    if (version != 0x0100)
        throw design_file_error(not_mat + "its header states the unknown version " +
                                std::to_string(version));
    return swap;
}

// Every field of a 1x1 structure that reads as a window value; the others
// and a structure that is no 1x1 structure become problems.
side_structure side_from(const source& s, const array_head& h, const std::string& name) {
    side_structure out;
    if (h.class_type != mx_struct || h.count != 1) {
        out.problems.push_back("the variable " + name + " is not a 1x1 structure");
        return out;
    }
    std::map<std::string, element> fields;
    try {
        fields = struct_fields(s, h);
    } catch (const damage& e) {
        out.problems.push_back("the variable " + name + " is damaged: " + e.what());
        return out;
    }
    for (const auto& [field, e] : fields) {
        try {
            out.fields.push_back({field, value_of(s, e)});
        } catch (const unfit& u) {
            out.problems.push_back(field + " holds " + u.what());
        } catch (const damage& d) {
            out.problems.push_back(field + " is damaged: " + d.what());
        }
    }
    return out;
}

} // namespace

design_values read_varlist_bytes(std::string_view bytes, const std::string& path,
                                 const std::vector<std::string>& names) {
    const bool swap = checked_header(bytes, path);
    design_values out;
    try {
        bool found =
            find_variable(bytes, swap, "varlist", [&](const source& s, const array_head& h) {
                out = design_from(s, h, path, names);
            });
        if (!found)
            throw design_file_error("The file " + path + " holds no design (no variable varlist)");
    } catch (const damage& d) {
        throw design_file_error("Cannot read " + path + " as a MAT-file: " + d.what());
    }
    return out;
}

std::optional<side_structure> read_side_structure_bytes(std::string_view bytes,
                                                        const std::string& path,
                                                        const std::string& name) {
    std::optional<side_structure> out;
    try {
        find_variable(bytes, checked_header(bytes, path), name,
                      [&](const source& s, const array_head& h) { out = side_from(s, h, name); });
    } catch (const damage& d) {
        // Damage past the design leaves the design usable: it is said, not
        // thrown.
        out = side_structure{{}, {"the file is damaged where " + name + " would be: " + d.what()}};
    } catch (const design_file_error& e) {
        out = side_structure{{}, {e.what()}};
    }
    return out;
}

} // namespace loop_files::mat5
