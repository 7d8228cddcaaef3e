/*
 * Picks the reader for a waveform file from its first bytes alone, with no reading or state of its
 * own. The tests run from the most specific to the vaguest: empty input, the raw title, block
 * framing in either byte order, then whether the bytes look like plain text. The first test that
 * matches decides, so each later one can rely on the earlier ones having failed.
 */
#include "format_choice.h"

#include "frame_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vortan::waveform {

file_kind kind_of(const unsigned char* head, std::size_t size) {
    static constexpr char raw_title[] = "Title: ";
    static constexpr char suite_title[] = "    Output Signals from C++ Simulation.";
    static constexpr std::size_t title_at = 16 + 20; // header position 20 in the file
    // The NUL is left out of the length: 36 + 39 characters gives 75, so the title is compared
    // only when at least 75 bytes are there.
    static constexpr std::size_t title_end = title_at + sizeof suite_title - 1;
    if (size == 0)
        return file_kind::block;
    if (size >= sizeof raw_title - 1 && std::memcmp(head, raw_title, sizeof raw_title - 1) == 0)
        return file_kind::ngspice;
    // Reads four bytes without a bounds check, so callers test the size first. Bytes 00 00 00 04
    // give 4 as big-endian and 0x04000000 as little-endian.
    auto word = [&](std::size_t at, bool big) {
        std::uint32_t w = 0;
        for (std::size_t b = 0; b < 4; ++b) {
            const unsigned byte = head[at + b];
            w |= static_cast<std::uint32_t>(byte) << (8 * (big ? 3 - b : b));
        }
        return w;
    };
    if (size >= 4) {
        const bool little = word(0, false) == 4 || word(0, false) == 8;
        const bool big = !little && (word(0, true) == 4 || word(0, true) == 8);
        if (little || big) {
            const bool version_9602 = size >= title_at && std::memcmp(head + 32, "9602", 4) == 0;
            if (version_9602)
                return file_kind::block;
            if (size >= title_end)
                return std::memcmp(head + title_at, suite_title, sizeof suite_title - 1) == 0
                           ? file_kind::block
                           : file_kind::hspice;
            // The file ends before its title: both readers refuse it, and the
            // type words are all that is left to say whose file it was.
            const std::uint32_t type = size >= 8 ? word(4, big) : 0;
            return type == static_cast<std::uint32_t>(header_block_type) ||
                           type == static_cast<std::uint32_t>(data_block_type)
                       ? file_kind::block
                       : file_kind::hspice;
        }
    }
    // An empty head would pass this test as text, but it has already returned above.
    const bool text = std::all_of(head, head + size, [](unsigned char c) {
        return (c >= 0x20 && c < 0x7f) || c == '\n' || c == '\r' || c == '\t';
    });
    return text ? file_kind::ngspice : file_kind::hspice;
}

} // namespace vortan::waveform
