#pragma once

// The Level 5 MAT-file layout as the design reader walks it: tags, array
// heads, texts and numbers, structures and compressed elements. Every stated
// size is checked against the bytes that are there before it is used; what
// is wrong throws damage, without the file's name, for the caller to place.
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/design_file.h"

namespace loop_files::mat5::layout {

// The data types and array classes of the Level 5 layout that a design uses
// or that we must tell apart.
enum : std::uint32_t {
    mi_int8 = 1,
    mi_uint8 = 2,
    mi_int16 = 3,
    mi_uint16 = 4,
    mi_int32 = 5,
    mi_uint32 = 6,
    mi_single = 7,
    mi_double = 9,
    mi_int64 = 12,
    mi_uint64 = 13,
    mi_matrix = 14,
    mi_compressed = 15,
    mi_utf8 = 16,
    mi_utf16 = 17,
};
enum : std::uint32_t {
    mx_struct = 2,
    mx_char = 4,
    mx_double = 6,
    mx_uint64 = 15,
};
constexpr std::uint32_t complex_flag = 0x0800;
constexpr std::size_t header_size = 128;
// Enough of an unpacked variable to hold its flags, dimensions and name.
constexpr std::size_t head_prefix = 4096;

// What is wrong with the bytes, without the file's name; the caller says
// which file and which part.
struct damage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string bytes_text(std::size_t n);

// Bytes in the file's own byte order.
class source {
  public:
    source(std::string_view bytes, bool swap) : b_(bytes), swap_(swap) {}
    std::size_t size() const { return b_.size(); }
    const char* at(std::size_t pos) const { return b_.data() + pos; }
    std::uint64_t unsigned_at(std::size_t pos, std::size_t width) const {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i) {
            std::size_t k = swap_ ? i : width - 1 - i;
            v = (v << 8) | static_cast<unsigned char>(b_[pos + k]);
        }
        return v;
    }
    std::uint32_t u32(std::size_t pos) const {
        return static_cast<std::uint32_t>(unsigned_at(pos, 4));
    }

  private:
    std::string_view b_;
    bool swap_;
};

// One data element: its type and where its data lies.
struct element {
    std::uint32_t type = 0;
    std::size_t data = 0, size = 0, next = 0;
};

// The tag at pos, inside a container that ends at end.
element read_tag(const source& s, std::size_t pos, std::size_t end, const char* what);

// The flags, dimensions and name that begin every array.
struct array_head {
    std::uint32_t class_type = 0;
    bool complex = false;
    std::vector<std::size_t> dims;
    std::size_t count = 1;
    std::string name;
    std::size_t body = 0, end = 0; // what follows the name, up to the array's end
};

array_head read_head(const source& s, std::size_t data, std::size_t end);

// The dimensions as "1x3".
std::string shape_text(const array_head& h);

// A whole value, but one no window field can take; the message says what
// the field holds.
struct unfit : damage {
    using damage::damage;
};
struct no_field_value : unfit {
    explicit no_field_value(const array_head& h)
        : unfit("a " + shape_text(h) + " array that no window field can hold") {}
};

// What a window field can hold: a text, or one real number (the empty text
// for an empty array). Throws unfit for any other whole value.
field_value value_of(const source& s, const element& e);

// The fields of a 1x1 structure, by name, each with its array.
std::map<std::string, element> struct_fields(const source& s, const array_head& h);

// Unpacks a compressed element, at most limit bytes of it. With whole set, a
// stream that does not end within the limit is damage; without it the first
// limit bytes (or fewer, when the stream breaks off) are enough.
std::string unpack(const source& s, const element& e, std::size_t limit, bool whole);

} // namespace loop_files::mat5::layout
