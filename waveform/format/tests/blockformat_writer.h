// A test-side writer of the block format: builds files of either layout and
// either sample width, with the header split wherever a test wants it, data
// blocks of any size, and malformed blocks, so that every reader test makes
// its own small fixture. The benchmark uses append_block to stream large
// files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vortan::waveform::testing {

using bytes = std::vector<unsigned char>;

enum class layout { current, old }; // little- or big-endian block words

inline void append_word(bytes& out, layout order, std::int32_t value) {
    auto u = static_cast<std::uint32_t>(value);
    unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                          static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    if (order == layout::old)
        out.insert(out.end(), {b[3], b[2], b[1], b[0]});
    else
        out.insert(out.end(), b, b + 4);
}

// One block: item size, type, item size, length, payload, trailer. The length
// and the trailer default to the payload's size.
inline void append_block(bytes& out, layout order, int item_size, int type, const void* payload,
                         std::size_t size, std::optional<std::int32_t> length = {},
                         std::optional<std::int32_t> trailer = {}) {
    std::int32_t len = length ? *length : static_cast<std::int32_t>(size);
    append_word(out, order, item_size);
    append_word(out, order, type);
    append_word(out, order, item_size);
    append_word(out, order, len);
    auto* p = static_cast<const unsigned char*>(payload);
    out.insert(out.end(), p, p + size);
    append_word(out, order, trailer ? *trailer : len);
}

// Header text for `names` (the independent variable first): the count, the
// version, the title, blanks up to 264, the type list, then the names, and the
// end-of-header mark.
inline std::string header_text(const std::vector<std::string>& names, const char* version = "9601",
                               const char* count = nullptr) {
    char head[32];
    std::snprintf(head, sizeof head, "%4d%4d%4d%4d", static_cast<int>(names.size()), 0, 0, 0);
    std::string text(head, 16);
    if (count != nullptr)
        text.replace(0, 4, std::string(count).substr(0, 4));
    text += version;
    text += "    Output Signals from C++ Simulation.";
    text.resize(264, ' ');
    for (std::size_t i = 0; i < names.size(); ++i)
        text += i + 1 < names.size() ? "1 " : "1";
    text += ' ';
    for (const auto& name : names)
        text += name + "  ";
    text += "$&%#    ";
    return text;
}

struct file_model {
    std::vector<std::string> names = {"TIME", "v1", "v2"};
    int bits = 32; // 32: version 9601, 64: version 9602
    layout order = layout::current;
    std::vector<double> values;           // the row-major value stream
    std::vector<std::size_t> header_cuts; // positions where a new header block starts
    std::size_t values_per_block = 2048;
    std::string header_override; // used instead of header_text() when set
};

inline std::string header_of(const file_model& m) {
    if (!m.header_override.empty())
        return m.header_override;
    return header_text(m.names, m.bits == 64 ? "9602" : "9601");
}

inline void append_header_blocks(bytes& out, const file_model& m, const std::string& text) {
    std::size_t start = 0;
    std::vector<std::size_t> cuts = m.header_cuts;
    cuts.push_back(text.size());
    for (std::size_t cut : cuts) {
        append_block(out, m.order, 4, 112, text.data() + start, cut - start);
        start = cut;
    }
}

// The values from `first`, `count` of them, as one data block.
inline void append_data_block(bytes& out, const file_model& m, std::size_t first,
                              std::size_t count) {
    bytes payload;
    for (std::size_t i = first; i < first + count; ++i) {
        if (m.bits == 64) {
            double d = m.values[i];
            auto* p = reinterpret_cast<const unsigned char*>(&d);
            payload.insert(payload.end(), p, p + 8);
        } else {
            float f = static_cast<float>(m.values[i]);
            auto* p = reinterpret_cast<const unsigned char*>(&f);
            payload.insert(payload.end(), p, p + 4);
        }
    }
    append_block(out, m.order, m.bits / 8, 128, payload.data(), payload.size());
}

inline bytes write_file(const file_model& m) {
    bytes out;
    append_header_blocks(out, m, header_of(m));
    for (std::size_t first = 0; first < m.values.size(); first += m.values_per_block) {
        std::size_t count = std::min(m.values_per_block, m.values.size() - first);
        append_data_block(out, m, first, count);
    }
    return out;
}

// A value stream of `rows` rows for `width` signals whose every value is
// distinct and exactly representable as a float.
inline std::vector<double> ramp(std::size_t rows, std::size_t width, double scale = 0.25) {
    std::vector<double> v(rows * width);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<double>(i) * scale - 3.0;
    return v;
}

} // namespace vortan::waveform::testing
