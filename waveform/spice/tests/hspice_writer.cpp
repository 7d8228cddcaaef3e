/*
 * Builds a whole post-format file as a byte string. A header text is composed first, may be cut
 * into payloads by hs_split, and goes with the sweeps to hs_write, which frames each payload
 * through hs_append_block. Integers and float bits alike pass through hs_append_word, so the byte
 * order is the caller's choice and does not depend on the host.
 */
#include "hspice_writer.h"

#include <cstdio>
#include <cstring>

void hs_append_word(std::string& out, bool little_endian, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        // Value 112 comes out as 70 00 00 00 in little-endian order (shifts 0, 8, 16, 24) and as
        // 00 00 00 70 in big-endian order (shifts 24, 16, 8, 0).
        const int shift = little_endian ? 8 * i : 8 * (3 - i);
        out.push_back(static_cast<char>((u >> shift) & 0xff));
    }
}

void hs_append_block(std::string& out, bool little_endian, std::int32_t item_size,
                     std::int32_t type, const std::string& payload, std::int32_t trailer) {
    hs_append_word(out, little_endian, item_size);
    hs_append_word(out, little_endian, type);
    hs_append_word(out, little_endian, item_size);
    // The length counts payload bytes only; the four leading words and the trailer add 20 bytes to
    // the block.
    hs_append_word(out, little_endian, static_cast<std::int32_t>(payload.size()));
    out += payload;
    hs_append_word(out, little_endian, trailer);
}

namespace {

std::string pad_to(std::string s, std::size_t n) {
    if (s.size() < n) {
        s.append(n - s.size(), ' ');
    }
    return s;
}

std::string four_digits(int v) {
    char buf[16];
    // Four is a minimum width: a count above 9999 takes five characters and moves the fields after
    // it.
    std::snprintf(buf, sizeof buf, "%04d", v);
    return buf;
}

std::string float_bytes(float v, bool little_endian) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    std::string out;
    hs_append_word(out, little_endian, static_cast<std::int32_t>(u));
    return out;
}

} // namespace

std::string hs_header_text(const hs_header_desc& d) {
    std::string text = four_digits(d.num_main_vars) + four_digits(d.further_vars) +
                       four_digits(d.sweep_params) + "0000" + d.version + "    " + d.title;
    // The counts, the zeros and a four-character version fill positions 0 to 19, and the title
    // starts at 24. Padding never cuts, so a title over 232 characters pushes the token list past
    // 256.
    text = pad_to(text, 256);
    for (const auto& t : d.types) {
        text += "       " + t;
    }
    text += "\n";
    for (const auto& n : d.names) {
        text += n + "    ";
    }
    for (const auto& n : d.sweep_names) {
        text += n + "    ";
    }
    return text + "$&%#    ";
}

std::string hs_suite_header_text(const std::vector<std::string>& names) {
    char counts[8];
    std::snprintf(counts, sizeof counts, "%4d", static_cast<int>(names.size()));
    std::string text = pad_to(
        std::string(counts) + "000000000000" + "9601    Output Signals from C++ Simulation.", 264);
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += "1 ";
    }
    for (const auto& n : names) {
        text += n + "  ";
    }
    return pad_to(text, text.size() + 16) + "$&%#    ";
}

std::vector<std::string> hs_split(const std::string& text, std::size_t first, std::size_t piece) {
    std::vector<std::string> out;
    std::size_t at = std::min(first, text.size());
    out.push_back(text.substr(0, at));
    // The strict comparison keeps a full last piece from being followed by an empty one: 10
    // characters with first 4 and piece 3 give 4, 3, 3. A text no longer than `first` still gets a
    // second, empty payload. `piece` must be above zero for the loop to advance.
    while (text.size() - at > piece) {
        out.push_back(text.substr(at, piece));
        at += piece;
    }
    out.push_back(text.substr(at));
    return out;
}

std::string hs_write(const std::vector<std::string>& header_payloads,
                     const std::vector<hs_sweep>& sweeps, const hs_layout& layout) {
    std::string out;
    for (const auto& p : header_payloads) {
        hs_append_block(out, layout.little_endian, 4, 112, p, static_cast<std::int32_t>(p.size()));
    }
    for (const auto& sweep : sweeps) {
        std::vector<float> values = sweep;
        if (layout.end_marks) {
            // The mark takes a place in the block like a sample: with 100 values per block, a
            // sweep of 100 values is followed by a second block holding the mark alone.
            values.push_back(layout.end_mark);
        }
        // Each sweep starts a data block of its own; its end mark is the last
        // value of its last block.
        for (std::size_t at = 0; at < values.size();
             at += static_cast<std::size_t>(layout.values_per_block)) {
            std::string payload;
            for (std::size_t i = at;
                 i < values.size() && i < at + static_cast<std::size_t>(layout.values_per_block);
                 ++i) {
                payload += float_bytes(values[i], layout.values_little_endian);
            }
            hs_append_block(out, layout.little_endian, layout.data_item_size, 128, payload,
                            static_cast<std::int32_t>(payload.size()));
        }
    }
    return out;
}
