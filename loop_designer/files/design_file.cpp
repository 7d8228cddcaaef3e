/*
 * Opens design files and converts their text between UTF-8 and 16-bit units. Both readers load the
 * whole file into memory and leave the parsing to mat5. The two converters put U+FFFD for what
 * they cannot decode and carry on, so neither rejects bad text.
 */
#include "design_file.h"

#include "files/mat5_reader.h"

#include <algorithm>
#include <cstdint>

namespace loop_files {

design_values read_varlist(const std::string& path, const std::vector<std::string>& names) {
    // Our own reader, not matio: see mat5_reader.h for why.
    return mat5::read_varlist_bytes(mat5::file_bytes(path), path, names);
}

design_contents read_design(const std::string& path, const std::vector<std::string>& names) {
    // One read serves both structures, so they come from the same bytes.
    std::string bytes = mat5::file_bytes(path);
    design_contents out;
    out.varlist = mat5::read_varlist_bytes(bytes, path, names);
    // A null result leaves has_parts_inputs false and both parts lists empty.
    if (auto parts = mat5::read_side_structure_bytes(bytes, path, parts_inputs_variable)) {
        out.parts_inputs = std::move(parts->fields);
        out.parts_problems = std::move(parts->problems);
        out.has_parts_inputs = true;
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
        // The number of bytes that follow the lead byte; 4 marks a byte that cannot lead, such as
        // 0x80, and must not index the four-entry tables.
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
        // Overlong forms fail on smallest: 0xC0 0x80 decodes to 0, below 0x80. Encoded surrogates
        // fail too.
        ok = ok && cp >= smallest[extra] && cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff);
        if (!ok) {
            out += u'\ufffd';
            // Skipping a single byte saves good text after a broken sequence: 0xE2 0x41 gives
            // U+FFFD, then "A".
            ++i;
            continue;
        }
        i += extra + 1;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, whose upper and lower ten bits give 0xD83D and 0xDE00.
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
        // A high half joins only a low half right after it, and the extra step of i consumes that
        // one; otherwise the next unit is decoded by itself.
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
