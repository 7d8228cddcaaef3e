// Which reader a waveform file goes to, from its first bytes.
#pragma once

#include <cstddef>

namespace vortan::waveform {

enum class file_kind { block, ngspice, hspice };

// How much of a file's head the choice of reader looks at.
constexpr std::size_t head_size = 512;

// The readers tell the formats apart by what they themselves look at, so the
// choice follows them:
//  - "Title: " opens an ngspice raw file (the first line its reader wants).
//  - A file framed in blocks (a first word of 4 or 8 in either byte order,
//    the frame reader's own test) is the suite's block format when its header
//    carries the suite's title at positions 16-58, "9601    Output Signals
//    from C++ Simulation." or the same after "9602" (the HSPICE reader's own
//    test for the suite's output), or when it is a 9602 file, which only the
//    block reader reads. Every other framed file is HSPICE, whatever its type
//    words say: HSPICE does not look at them, and writers use 112/128 too.
//    A framed file that carries the suite's title after another version is
//    the suite's all the same and goes to the block reader, whose version
//    message is the one that fits it.
//  - A file that fits none is refused by the reader whose message fits it
//    best: an empty file by the block reader ("appears to be empty"), a text
//    file by the ngspice reader (the one text format: "not in Ngspice raw
//    format"), anything else by the HSPICE reader, as pullwave does.
file_kind kind_of(const unsigned char* head, std::size_t size);

} // namespace vortan::waveform
