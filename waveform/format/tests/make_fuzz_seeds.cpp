// Writes the seed corpus of the binwave fuzz target: one tiny file per
// feature of the format and per malformed case. Run as
//   make_fuzz_seeds <fuzz/seeds/binwave>
// and commit the output.
#include "blockformat_writer.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace vortan::waveform::testing;

namespace {

// The stream is a temporary, so the file is flushed and closed when the statement ends. Binary
// mode keeps newline bytes as they are, and an existing seed of the same name is replaced.
void put(const std::string& dir, const char* name, const bytes& content) {
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()),
               static_cast<std::streamsize>(content.size()));
}

// Works on its own copy, so the caller's image stays whole for the next cut. `drop` must not
// exceed the size, or the unsigned subtraction wraps to a huge length.
bytes cut(bytes b, std::size_t drop) {
    b.resize(b.size() - drop);
    return b;
}

} // namespace

// The directory must exist already, since opening a stream creates files but no folders.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_fuzz_seeds <directory>\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    // The baseline: most seeds below are copies of this model with one feature changed.
    file_model m;
    m.names = {"TIME", "x.out", "v2"};
    m.values = ramp(5, 3);
    put(dir, "current_9601", write_file(m));

    // Several data blocks: every one but the last holds 2048 values.
    file_model blocks = m;
    // 700 rows of 3 signals are 2100 values: a block of 2048, then a last one of 52.
    blocks.values = ramp(700, 3);
    put(dir, "two_blocks", write_file(blocks));
    // 15 values in blocks of 8 give 8 and then 7, so the first block is short without being the
    // last.
    blocks.values_per_block = 8;
    blocks.values = ramp(5, 3);
    put(dir, "short_block_not_last", write_file(blocks));

    file_model old = m;
    old.order = layout::old;
    put(dir, "old_9601", write_file(old));

    file_model wide = m;
    wide.bits = 64;
    put(dir, "current_9602", write_file(wide));
    wide.order = layout::old;
    put(dir, "old_9602", write_file(wide));

    file_model split = m;
    std::string text = header_text(split.names);
    // The second cut falls two characters into the name, leaving "x." in one block and "out" in
    // the next.
    split.header_cuts = {270, text.find("x.out") + 2};
    put(dir, "split_header", write_file(split));

    file_model partial = m;
    partial.values = ramp(3, 3);
    partial.values.push_back(1.0); // incomplete last row
    put(dir, "partial_row", write_file(partial));

    bytes full = write_file(m);
    // Eight bytes take the 4-byte trailer and the last 4-byte value; two bytes leave half a
    // trailer.
    put(dir, "cut_in_data", cut(full, 4 + 4));
    put(dir, "cut_in_trailer", cut(full, 2));

    bytes late = write_file(m);
    append_block(late, layout::current, 4, 112, "more", 4);
    put(dir, "header_after_data", late);

    // At most 64 header blocks of fewer than 1024 bytes: the 65th is refused.
    bytes many_short;
    append_header_blocks(many_short, m, header_text(m.names));
    // The real header takes at least one block already, so 64 empty ones reach the 65th.
    for (int i = 0; i < 64; ++i)
        append_block(many_short, layout::current, 4, 112, nullptr, 0);
    put(dir, "many_short_header_blocks", many_short);

    file_model version = m;
    version.header_override = header_text(m.names, "9600");
    put(dir, "version_9600", write_file(version));

    // A valid header without data, reused below as the prefix of files whose first data block is
    // wrong.
    bytes header;
    append_header_blocks(header, m, header_text(m.names));
    put(dir, "header_only", header);

    bytes no_header;
    float one = 1;
    append_block(no_header, layout::current, 4, 128, &one, 4);
    put(dir, "data_first", no_header);

    bytes bad_type = header;
    append_block(bad_type, layout::current, 4, 129, &one, 4);
    put(dir, "bad_type", bad_type);

    bytes bad_trailer = header;
    // The trailer says 8 although the block holds 4 bytes, so the two lengths disagree.
    append_block(bad_trailer, layout::current, 4, 128, &one, 4, {}, 8);
    put(dir, "bad_trailer", bad_trailer);

    put(dir, "corrupted", bytes{5, 0, 0, 0, 0, 0, 0, 0});

    file_model zero = m;
    zero.header_override = header_text(m.names, "9601", "   0");
    put(dir, "zero_signals", write_file(zero));

    file_model few = m;
    few.header_override = header_text({"TIME", "a"});
    // Overwrites the count in place: the header announces 3 signals but describes 2, and the text
    // keeps its length.
    few.header_override.replace(0, 4, "   3");
    put(dir, "too_few_type_codes", write_file(few));
    return 0;
}
