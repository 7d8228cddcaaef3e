#include "files/mat5_layout.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace loop_files::mat5::layout {

std::string bytes_text(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// The tag at pos, inside a container that ends at end. Every stated size is
// checked against the bytes that are there.
element read_tag(const source& s, std::size_t pos, std::size_t end, const char* what) {
    if (pos > end || end - pos < 8)
        throw damage(std::string("it ends inside the tag of ") + what + " (byte " +
                     std::to_string(pos) + ")");
    element e;
    std::uint32_t first = s.u32(pos);
    if (first >> 16) {
        // The small element: size and type in one word, data in the next.
        e.type = first & 0xffff;
        e.size = first >> 16;
        e.data = pos + 4;
        e.next = pos + 8;
        if (e.size > 4)
            throw damage(std::string("the small tag of ") + what + " at byte " +
                         std::to_string(pos) + " states " + bytes_text(e.size) + " of data");
        return e;
    }
    e.type = first;
    e.size = s.u32(pos + 4);
    e.data = pos + 8;
    if (e.size > end - e.data)
        throw damage(std::string("the tag of ") + what + " at byte " + std::to_string(pos) +
                     " states " + bytes_text(e.size) + " where " + bytes_text(end - e.data) +
                     " remain");
    // Elements are padded to 8 bytes, except compressed ones; a last element
    // without its padding is taken as it is.
    std::size_t padded = e.type == mi_compressed ? e.size : (e.size + 7) / 8 * 8;
    e.next = padded > end - e.data ? end : e.data + padded;
    return e;
}

namespace {

std::size_t width_of(std::uint32_t type) {
    switch (type) {
    case mi_int8:
    case mi_uint8:
    case mi_utf8:
        return 1;
    case mi_int16:
    case mi_uint16:
    case mi_utf16:
        return 2;
    case mi_int32:
    case mi_uint32:
    case mi_single:
        return 4;
    case mi_double:
    case mi_int64:
    case mi_uint64:
        return 8;
    default:
        return 0;
    }
}

} // namespace

namespace {

double number_from(const source& s, std::uint32_t type, std::size_t pos) {
    std::uint64_t bits = s.unsigned_at(pos, width_of(type));
    switch (type) {
    case mi_double: {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    case mi_single: {
        auto b32 = static_cast<std::uint32_t>(bits);
        float f;
        std::memcpy(&f, &b32, sizeof f);
        return f;
    }
    case mi_int8:
        return static_cast<std::int8_t>(bits);
    case mi_uint8:
        return static_cast<std::uint8_t>(bits);
    case mi_int16:
        return static_cast<std::int16_t>(bits);
    case mi_uint16:
        return static_cast<std::uint16_t>(bits);
    case mi_int32:
        return static_cast<std::int32_t>(bits);
    case mi_uint32:
        return static_cast<std::uint32_t>(bits);
    case mi_int64:
        return static_cast<double>(static_cast<std::int64_t>(bits));
    case mi_uint64:
        return static_cast<double>(bits);
    default:
        throw damage("numbers of a kind loop_designer does not read");
    }
}

} // namespace

array_head read_head(const source& s, std::size_t data, std::size_t end) {
    array_head h;
    h.end = end;
    element flags = read_tag(s, data, end, "the array flags");
    if (flags.type != mi_uint32 || flags.size != 8)
        throw damage("the array flags at byte " + std::to_string(data) + " are not two words");
    std::uint32_t f = s.u32(flags.data);
    h.class_type = f & 0xff;
    h.complex = (f & complex_flag) != 0;
    element dims = read_tag(s, flags.next, end, "the dimensions");
    if (dims.type != mi_int32 || dims.size % 4 != 0 || dims.size < 8)
        throw damage("the dimensions at byte " + std::to_string(flags.next) +
                     " are not a list of at least two whole numbers");
    for (std::size_t p = dims.data; p < dims.data + dims.size; p += 4) {
        auto d = static_cast<std::int32_t>(s.u32(p));
        if (d < 0)
            throw damage("an array has the negative dimension " + std::to_string(d));
        auto n = static_cast<std::size_t>(d);
        if (n != 0 && h.count > std::numeric_limits<std::size_t>::max() / n)
            throw damage("an array's dimensions multiply beyond any size");
        h.count *= n;
        h.dims.push_back(n);
    }
    element name = read_tag(s, dims.next, end, "the array name");
    if (name.type != mi_int8 && name.type != mi_uint8)
        throw damage("the array name at byte " + std::to_string(dims.next) + " is not text");
    h.name.assign(s.at(name.data), name.size);
    while (!h.name.empty() && h.name.back() == '\0')
        h.name.pop_back();
    h.body = name.next;
    return h;
}

std::string shape_text(const array_head& h) {
    std::string t;
    for (std::size_t i = 0; i < h.dims.size(); ++i)
        t += (i ? "x" : "") + std::to_string(h.dims[i]);
    return t;
}

namespace {

// The characters of a character array as UTF-8, row after row (the file
// stores them column by column).
std::string text_of(const source& s, const array_head& h) {
    if (h.count == 0)
        return {};
    element d = read_tag(s, h.body, h.end, "the characters");
    std::size_t rows = h.dims[0];
    std::size_t cols = h.count / rows;
    std::size_t width = width_of(d.type);
    bool one_byte = d.type == mi_utf8 || d.type == mi_uint8 || d.type == mi_int8;
    bool two_bytes = d.type == mi_uint16 || d.type == mi_utf16 || d.type == mi_int16;
    if (!one_byte && !two_bytes)
        throw unfit("a character array of " + std::to_string(width) + "-byte characters");
    const char* bytes = s.at(d.data);
    // UTF-8 has characters of several bytes, so only a single row keeps its
    // bytes as they are; writers may pad it with zeros.
    if (one_byte && rows == 1) {
        std::string row(bytes, d.size);
        while (!row.empty() && row.back() == '\0')
            row.pop_back();
        return row;
    }
    if (d.size != h.count * width)
        throw damage("a " + shape_text(h) + " character array with " + bytes_text(d.size) +
                     " of characters");
    if (one_byte) {
        std::string out;
        for (std::size_t r = 0; r < rows; ++r) {
            if (r)
                out += '\n';
            for (std::size_t c = 0; c < cols; ++c)
                out += bytes[c * rows + r];
        }
        return out;
    }
    std::u16string out;
    for (std::size_t r = 0; r < rows; ++r) {
        if (r)
            out += u'\n';
        for (std::size_t c = 0; c < cols; ++c)
            out += static_cast<char16_t>(s.unsigned_at(d.data + 2 * (c * rows + r), 2));
    }
    return utf16_to_utf8(out);
}

} // namespace

// What a window field can hold: a text, or one real number. An empty array
// (numbers, or the empty element some writers store) stands for "no value",
// which the window keeps as the empty text.
field_value value_of(const source& s, const element& e) {
    if (e.size == 0)
        return std::string();
    array_head h = read_head(s, e.data, e.data + e.size);
    if (h.class_type == mx_char)
        return text_of(s, h);
    if (h.class_type >= mx_double && h.class_type <= mx_uint64 && !h.complex) {
        if (h.count == 0)
            return std::string();
        if (h.count == 1) {
            element d = read_tag(s, h.body, h.end, "the number");
            if (width_of(d.type) == 0 || d.type == mi_utf8 || d.type == mi_utf16)
                throw unfit("numbers of a kind loop_designer does not read");
            if (d.size != width_of(d.type))
                throw damage("a number of " + bytes_text(d.size) + " stored as " +
                             bytes_text(width_of(d.type)) + " each");
            return number_from(s, d.type, d.data);
        }
    }
    throw no_field_value(h);
}

// The fields of the 1x1 structure varlist, by name, each with its array.
std::map<std::string, element> struct_fields(const source& s, const array_head& h) {
    element length = read_tag(s, h.body, h.end, "the field name length");
    if (length.type != mi_int32 || length.size != 4)
        throw damage("the field name length is not one whole number");
    auto name_length = static_cast<std::int32_t>(s.u32(length.data));
    element names = read_tag(s, length.next, h.end, "the field names");
    if (names.type != mi_int8 && names.type != mi_uint8)
        throw damage("the field names are not text");
    if (name_length <= 0 ? names.size != 0
                         : names.size % static_cast<std::size_t>(name_length) != 0)
        throw damage("the field names fill " + bytes_text(names.size) + ", not a whole number of " +
                     std::to_string(name_length) + "-byte names");
    std::map<std::string, element> fields;
    std::size_t count = name_length <= 0 ? 0 : names.size / static_cast<std::size_t>(name_length);
    std::size_t pos = names.next;
    for (std::size_t i = 0; i < count; ++i) {
        const char* n = s.at(names.data + i * static_cast<std::size_t>(name_length));
        std::string name(n, strnlen(n, static_cast<std::size_t>(name_length)));
        element f = read_tag(s, pos, h.end, ("the field " + name).c_str());
        if (f.type != mi_matrix)
            throw damage("the field " + name + " is not an array");
        fields.emplace(name, f);
        pos = f.next;
    }
    return fields;
}

// Unpacks a compressed element, at most limit bytes of it. With whole set, a
// stream that does not end within the limit is damage; without it the first
// limit bytes (or fewer, when the stream breaks off) are enough.
std::string unpack(const source& s, const element& e, std::size_t limit, bool whole) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw damage("zlib cannot start");
    struct ender {
        z_stream* z;
        ~ender() { inflateEnd(z); }
    } end{&z};
    // A tag's size is 32 bits, as zlib's counts are.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.at(e.data)));
    z.avail_in = static_cast<uInt>(e.size);
    const std::string where = "the compressed variable at byte " + std::to_string(e.data - 8);
    std::string out;
    char chunk[16384];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        int status = inflate(&z, Z_NO_FLUSH);
        std::size_t got = sizeof chunk - z.avail_out;
        std::size_t room = limit - out.size();
        out.append(chunk, std::min(got, room));
        if (got > room) {
            if (!whole)
                return out;
            throw damage(where + " unpacks to more than " + bytes_text(limit) +
                         ", more than any design");
        }
        if (status == Z_STREAM_END)
            return out;
        if (status == Z_OK)
            continue; // progress was made; the output is bounded by limit
        if (!whole && status != Z_MEM_ERROR)
            return out;
        // Z_BUF_ERROR: no progress was possible because the input ran out.
        throw damage(where + (status == Z_BUF_ERROR ? " ends before its data does"
                                                    : " is not a valid zlib stream"));
    }
}

} // namespace loop_files::mat5::layout
