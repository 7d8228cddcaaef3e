/*
 * Loads HSPICE-style binary waveform files into a SpiceData record in two passes over one
 * hs_source. hs_allocate_sf works out byte order and layout, joins the header blocks and counts
 * rows and sweeps to size the record. hs_determine_variables then rewinds, fills in names and
 * columns and stops at the first data value, where hs_read_sweeps takes over. The order matters:
 * the later steps rely on the format_name and GLOBAL_VORTAN_FLAG set by the first, and each pass
 * tracks its place in the data blocks with its own counter.
 */
#include "hspice_reader.h"

#include "spice_data_host.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

static_assert(std::endian::native == std::endian::little,
              "the reader decodes values for a little-endian host");

// Set by hs_allocate_sf from the header title and read by reverses_values. Reading a file relies
// on the value left by its own sizing pass, so sizing another file in between could change how its
// values are decoded.
int GLOBAL_VORTAN_FLAG = 0;
// Place within the current data block, one counter for each pass. Both are global state, so the
// rows of two sources cannot be interleaved within a pass.
hs_block_counter hs_sizing_counter;
hs_block_counter hs_reading_counter;
// The older form picks some other message texts, gives 64-bit blocks the general block-header
// error, and names suite output 'vortan', which turns on the fixed block mode.
hs_reader_form hs_form = hs_reader_form::current;

namespace {

constexpr double end_mark = 1e30;
// Stands eight bytes before the end of the last header block's payload; walk_header_blocks stops
// there.
constexpr const char* header_mark = "$&%#";
// Begins with the same 9601 as plain files, so hs_allocate_sf has to test this longer title first.
constexpr const char* suite_title = "9601    Output Signals from C++ Simulation.";

bool is_format(const char* format_name, const char* name) {
    return std::strcmp(format_name, name) == 0;
}

// Values are byte-reversed only in big-endian HSPICE files; the suite's own
// output holds little-endian values in either layout.
bool reverses_values(const char* format_name) {
    // The names 'hspice_win' and 'vortan' fail the first test, so their values are taken in host
    // order whatever the flag holds.
    return is_format(format_name, "hspice") && GLOBAL_VORTAN_FLAG == 0;
}

// The older reader's mode for the suite's old-layout output: every data block
// holds as many values as the first, and no end marks are looked for.
bool fixed_blocks(const char* format_name) {
    return is_format(format_name, "vortan");
}

inline bool read_value(hs_source& f, bool reverse, float* value) {
    unsigned char b[4];
    if (!f.read4(b)) {
        return false;
    }
    // Bytes 3F 80 00 00 from a big-endian file become 00 00 80 3F, which the little-endian host
    // reads as 1.0.
    if (reverse) {
        std::swap(b[0], b[3]);
        std::swap(b[1], b[2]);
    }
    std::memcpy(value, b, 4);
    return true;
}

// The test is 'at least' rather than equality, because a stored float need not equal the decimal
// 1e30 exactly. A NaN compares false and so counts as ordinary data.
inline bool is_end_mark(float v) {
    return static_cast<double>(v) >= end_mark;
}

bool read_ints(const char* format_name, std::int32_t* array, int count, hs_source& f) {
    // A short read and the -1 of a failed allocation both differ from a positive count, so callers
    // see one kind of failure.
    return fread_int_values(format_name, array, count, f) == count;
}

// Blank-separated tokens of the header's token list.
class token_list {
  public:
    // Holds only a view, so the text must outlive the list and the tokens taken from it.
    explicit token_list(const char* text) : rest_(text) {}
    bool next(std::string_view& token) {
        const std::size_t start = rest_.find_first_not_of(" \t\n");
        if (start == std::string_view::npos) {
            rest_ = {};
            return false;
        }
        rest_.remove_prefix(start);
        // The last token may run to the end of the text; find_first_of then gives npos, which min
        // turns into the remaining length.
        const std::size_t end = std::min(rest_.find_first_of(" \t\n"), rest_.size());
        token = rest_.substr(0, end);
        rest_.remove_prefix(end);
        return true;
    }

  private:
    std::string_view rest_;
};

// The leading decimal number of a type token (codes are small).
int type_code(std::string_view token) {
    int code = 0;
    for (char c : token) {
        // The limit is tested before another digit is added, so code stays at or below 1000009 and
        // cannot overflow. '15x' gives 15, and a token without a leading digit gives 0, which the
        // kind functions map to OTHER.
        if (c < '0' || c > '9' || code > 100000) {
            break;
        }
        code = code * 10 + (c - '0');
    }
    return code;
}

bool starts_with_digit(std::string_view token) {
    return !token.empty() && token[0] >= '0' && token[0] <= '9';
}

// The independent variable's type code as the record keeps it.
int iv_kind(std::string_view token) {
    switch (type_code(token)) {
    case 1:
        return SPICE_KIND_TIME;
    case 2:
        return SPICE_KIND_FREQUENCY;
    case 3:
        return SPICE_KIND_VOLTAGE;
    default:
        return SPICE_KIND_OTHER;
    }
}

// The same number differs in meaning from iv_kind: code 2 is a frequency there and a voltage here,
// so the two tables cannot be merged.
int dv_kind(std::string_view token) {
    switch (type_code(token)) {
    case 1:
    case 2:
        return SPICE_KIND_VOLTAGE;
    case 8:
    case 15:
        return SPICE_KIND_CURRENT;
    default:
        return SPICE_KIND_OTHER;
    }
}

// The buffer must hold SPICE_NAME_LEN bytes. The prefix counts against that limit, so with 'sw_' a
// name keeps at most SPICE_NAME_LEN - 4 characters; longer ones are cut, and the terminator always
// fits.
void copy_token(char* buffer, std::string_view token, const char* prefix = "") {
    const std::size_t plen = std::strlen(prefix);
    const std::size_t n = std::min<std::size_t>(token.size(), SPICE_NAME_LEN - 1 - plen);
    std::memcpy(buffer, prefix, plen);
    std::memcpy(buffer + plen, token.data(), n);
    buffer[plen + n] = '\0';
}

// The joined header text, NUL-terminated, in host memory.
struct joined_header {
    char* text = nullptr;
    std::int64_t length = 0;
    joined_header() = default;
    // The destructor frees text, so a copy would free the same memory twice.
    joined_header(const joined_header&) = delete;
    joined_header& operator=(const joined_header&) = delete;
    ~joined_header() { spice_free(text); }

    const char* from(std::int64_t position) const {
        // A header too short to reach position gives an empty string, which
        // hs_determine_num_data_rows then reports as a missing first token.
        return length > position ? text + position : "";
    }
    bool reads_at(std::int64_t position, const char* expected) const {
        const auto n = static_cast<std::int64_t>(std::strlen(expected));
        return length >= position + n && std::memcmp(text + position, expected, n) == 0;
    }
    // Header positions 0-3, 4-7 and 8-11: blanks and a sign, then digits.
    int count_at(std::int64_t position) const {
        // At most four characters are read, so the value stays within 9999. '  12' gives 12, ' -3
        // ' gives -3, and a blank field or one past the end gives 0.
        std::int64_t i = position;
        const std::int64_t end = std::min(position + 4, length);
        while (i < end && text[i] == ' ') {
            ++i;
        }
        int sign = 1;
        if (i < end && (text[i] == '+' || text[i] == '-')) {
            sign = text[i] == '-' ? -1 : 1;
            ++i;
        }
        int value = 0;
        for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return sign * value;
    }
};

// The console lines of the two walks over the header blocks.
struct walk_texts {
    const char* eof_trailer;
    const char* trailer_mismatch;
    const char* eof_block_header;
    const char* bad_block_header;
    const char* too_many;
    const char* no_memory;
    const char* eof_block1;
    const char* eof_block1_trailer;
    const char* block1_trailer_mismatch;
    bool refuses_64bit;
};

// Built on each call because hs_form can change at run time; the header pass has one constant set
// instead.
walk_texts sizing_texts() {
    const bool older = hs_form == hs_reader_form::older;
    return {
        "error in hs_allocate_sf: EOF reading block trailer\n",
        "error in hs_allocate_sf:  block trailer mismatch\n",
        "error in hs_allocate_sf:  EOF reading block header\n",
        older ? "error in hs_allocate_sf:  unexepected values in block header\n"
              : "error in hs_allocate_sf (3):  unexpected values in block header\n",
        "error in hs_allocate_sf:  too many header blocks!\n",
        "error in hs_allocate_sf:  mxCalloc call failed - \n",
        "error in hs_allocate_sf:  EOF reading block1\n",
        "error in hs_allocate_sf: EOF reading block1 trailer\n",
        "error in hs_allocate_sf:  block1 trailer mismatch\n",
        !older,
    };
}

const walk_texts header_pass_texts = {
    "error in hs_determine_variables: EOF reading block trailer\n",
    "error in hs_determine_variables:  block trailer mismatch\n",
    "error in hs_determine_variables:  EOF reading block header\n",
    "error in hs_determine_variables:  unexepected values in block header\n",
    "error in hs_determine_variables:  too many header blocks!\n",
    "error in hs_determine_variables:  mxCalloc call failed - \n",
    "error in hs_determine_variables:  EOF reading block1\n",
    "error in hs_determine_variables: EOF reading block1 trailer\n",
    "error in hs_determine_variables:  block1 trailer mismatch\n",
    false,
};

// Walks the header blocks from the first (whose length is first_length, the
// source just past its block header) to the one carrying the end-of-header
// mark, joins their payloads and reads the last one's trailer. The source is
// left at the first data block's header.
bool walk_header_blocks(hs_source& f, const char* format_name, std::int32_t first_length,
                        const walk_texts& texts, joined_header& header) {
    std::array<std::int32_t, MAX_HEADER_BLOCKS> lengths{};
    int blocks = 0;
    // A block is a 16-byte header of four words, the fourth being the payload length, then the
    // payload and a 4-byte trailer repeating that length. With a first length of 100 the payload
    // covers bytes 16 to 115, its trailer 116 to 119, and the next payload starts at 136.
    std::int64_t payload_start = 16;
    std::int32_t length = first_length;
    for (;;) {
        // A negative length puts the trailer behind the payload's start,
        // where it cannot be reached.
        unsigned char mark[4];
        // Goes to the last eight bytes of the payload: the first four may be the header mark, the
        // other four are passed over, which leaves the source at the trailer.
        if (length < 0 || !f.seek(payload_start + length - 8) || !f.read4(mark) || !f.skip(4)) {
            spice_printf("%s", texts.eof_trailer);
            return false;
        }
        std::int32_t trailer = 0;
        if (!read_ints(format_name, &trailer, 1, f)) {
            spice_printf("%s", texts.eof_trailer);
            return false;
        }
        if (trailer != length) {
            spice_printf("%s", texts.trailer_mismatch);
            return false;
        }
        std::int32_t next[4];
        // The following block header is read even after the last header block, so a file whose
        // header is not followed by a further block is refused here.
        if (!read_ints(format_name, next, 4, f)) {
            spice_printf("%s", texts.eof_block_header);
            return false;
        }
        // Tested ahead of the general check below, which would also reject these words but without
        // the advice.
        if (texts.refuses_64bit && next[0] == 8 && next[2] == 8) {
            spice_printf("error: you need to use 'pullwave_vortan' rather than 'pullwave'\n");
            spice_printf("   when using the 'probe64:' command in Vortan\n");
            return false;
        }
        if (next[0] != 4 || next[2] != 4) {
            spice_printf("%s", texts.bad_block_header);
            return false;
        }
        // Stored before the limit is tested, so exactly MAX_HEADER_BLOCKS blocks are accepted when
        // the last one carries the mark, and the index never passes the array.
        lengths[blocks++] = length;
        if (std::memcmp(mark, header_mark, 4) == 0) {
            break;
        }
        if (blocks == MAX_HEADER_BLOCKS) {
            spice_printf("%s", texts.too_many);
            spice_printf("  must increase MAX_HEADER_BLOCKS value in source code\n");
            return false;
        }
        payload_start += static_cast<std::int64_t>(length) + 20;
        length = next[3];
    }

    // The payloads are read in one go together with the 20 bytes (trailer and next header) between
    // neighbours. Lengths of 100 and 60 give 180 bytes, with a gap at 100 to 119 and the second
    // payload at 120.
    std::int64_t total = 20 * static_cast<std::int64_t>(blocks - 1);
    for (int b = 0; b < blocks; ++b) {
        total += lengths[b];
    }
    // The extra zeroed byte terminates the text. header owns the memory from here, so the early
    // returns below need no cleanup.
    header.text = static_cast<char*>(spice_calloc(static_cast<std::size_t>(total) + 1, 1));
    if (header.text == nullptr) {
        spice_printf("%s", texts.no_memory);
        spice_printf("  not enough memory!!\n");
        return false;
    }
    f.seek(16);
    if (f.read(header.text, static_cast<std::size_t>(total)) != static_cast<std::size_t>(total)) {
        spice_printf("%s", texts.eof_block1);
        return false;
    }
    header.length = total;
    // A NUL inside the payload would end the token list early. The terminator at text[total] lies
    // outside this range.
    std::replace(header.text, header.text + total, '\0', ' ');
    std::int64_t gap = 0;
    for (int b = 0; b + 1 < blocks; ++b) {
        gap += lengths[b];
        // The binary words between payloads must not reach the token list. As blanks they act as
        // separators, so a token always ends at a block border.
        std::memset(header.text + gap, ' ', 20);
        gap += 20;
    }

    std::int32_t trailer = 0;
    // The joined read stopped at the end of the last payload, so this word is its trailer. The
    // data block header after it was already seen during the walk and will be read again by the
    // caller.
    if (!read_ints(format_name, &trailer, 1, f)) {
        spice_printf("%s", texts.eof_block1_trailer);
        return false;
    }
    if (trailer != lengths[blocks - 1]) {
        spice_printf("%s", texts.block1_trailer_mismatch);
        return false;
    }
    return true;
}

// Before each value: at the end of the current data block, move past its
// trailer and the next block's header and take that block's value count
// (the fixed-size mode keeps the first block's count).
inline bool cross_block(hs_source& f, hs_block_counter& c, bool fixed, const char* format_name,
                        const char* message) {
    // The crossing waits until another value is wanted, so data that ends exactly with a block
    // causes no error until a further value is asked for.
    if (c.count_for_null_event < c.next_block_size) {
        return true;
    }
    c.count_for_null_event = 0;
    if (fixed) {
        // The 4-byte trailer plus the whole 16-byte header of the next block.
        return f.skip(20);
    }
    std::int32_t length = 0;
    // Passes the trailer and the first three header words, 4 + 12 bytes, so the next word is the
    // payload length. A length of 8192 bytes makes 2048 values.
    if (!f.skip(16) || !read_ints(format_name, &length, 1, f)) {
        spice_printf("%s", message);
        return false;
    }
    c.next_block_size = length / 4;
    return true;
}

// How the values of a file are read, decided once per pass rather than per
// row (the decision compares format names).
struct value_mode {
    bool reverse; // byte-reversed values
    bool fixed;   // fixed-size blocks, no end marks
};

value_mode value_mode_of(const char* format_name) {
    return {reverses_values(format_name), fixed_blocks(format_name)};
}

inline float decode_value(const unsigned char* at, bool reverse) {
    std::uint32_t u;
    std::memcpy(&u, at, 4);
    if (reverse) {
        u = __builtin_bswap32(u);
    }
    return std::bit_cast<float>(u);
}

// How many whole rows, at most max_rows, lie inside the current data block
// and together in the source's buffer: rows that need no block crossing and
// no further read, and so go in one run.
inline long long rows_in_block(const hs_source& f, const hs_block_counter& c, int cols,
                               long long max_rows) {
    if (cols <= 0) {
        return 0;
    }
    // With 3 columns, 100 values left and 4000 bytes buffered, the limits are 33 and 333 rows, so
    // 33 rows go in one run. The one value left over begins a row that crosses the border and is
    // read value by value.
    const long long left = static_cast<long long>(c.next_block_size) - c.count_for_null_event;
    const auto in_buffer =
        static_cast<long long>(f.available() / (4 * static_cast<std::size_t>(cols)));
    return std::max(0LL, std::min({max_rows, left / cols, in_buffer}));
}

// The least float that is an end mark once widened to double: a float is an
// end mark exactly when it compares at least this, and comparing floats
// takes many values per instruction where widening each does not.
const float least_end_mark = [] {
    float f = static_cast<float>(end_mark);
    // Rounding 1e30 to float could land on either side of the double; if it fell below, the next
    // float up is the first to pass is_end_mark. Both tests must agree, or first_end_mark would
    // skip a chunk that holds a mark.
    return static_cast<double>(f) >= end_mark
               ? f
               : std::nextafter(f, std::numeric_limits<float>::max());
}();

// Whether any of `chunk` values is an end mark, without a branch per value.
template <bool reverse, int chunk> bool chunk_has_end_mark(const unsigned char* at) {
    const float least = least_end_mark;
    bool any = false;
    for (int j = 0; j < chunk; ++j) {
        any |= decode_value(at + 4 * j, reverse) >= least;
    }
    return any;
}

// The position of the first end mark among n values, or n.
template <bool reverse> long long first_end_mark(const unsigned char* at, long long n) {
    constexpr int chunk = 64;
    long long i = 0;
    // Stops at the first chunk holding a mark or when fewer than 64 values are left; the loop
    // below finds the exact position. For 150 values without a mark, two chunks pass 128 and the
    // loop checks the other 22.
    while (i + chunk <= n && !chunk_has_end_mark<reverse, chunk>(at + 4 * i)) {
        i += chunk;
    }
    for (; i < n; ++i) {
        if (is_end_mark(decode_value(at + 4 * i, reverse))) {
            return i;
        }
    }
    return n;
}

// The counting pass over the rows after a sweep's first: passes the whole
// rows of the current block that hold no end mark, up to max_rows, and
// returns how many (each is a row hs_validate_column would have read).
int count_whole_rows(hs_source& f, value_mode mode, int cols, long long max_rows) {
    hs_block_counter& c = hs_sizing_counter;
    long long rows = rows_in_block(f, c, cols, max_rows);
    if (rows == 0) {
        return 0;
    }
    if (!mode.fixed) {
        // rows_in_block has limited the rows to what is buffered, so this peek needs no further
        // read.
        const unsigned char* at = f.peek(static_cast<std::size_t>(rows * cols) * 4);
        // The division drops the row in which the mark lies. With 3 columns and a mark at position
        // 7, 7 / 3 gives 2 rows; the source moves past 6 values and validate_row then meets the
        // mark.
        rows = (mode.reverse ? first_end_mark<true>(at, rows * cols)
                             : first_end_mark<false>(at, rows * cols)) /
               cols;
    }
    f.advance(static_cast<std::size_t>(rows * cols) * 4);
    c.count_for_null_event += static_cast<int>(rows * cols);
    return static_cast<int>(rows);
}

template <bool reverse>
void decode_rows(const unsigned char* at, long long rows, int cols, double* const* to,
                 std::size_t row_at) {
    for (long long r = 0; r < rows; ++r) {
        const unsigned char* row = at + 4 * r * cols;
        for (int k = 0; k < cols; ++k) {
            // Turns the file's row order into one buffer per column.
            to[k][row_at + static_cast<std::size_t>(r)] = decode_value(row + 4 * k, reverse);
        }
    }
}

// The reading pass over the rows after a sweep's first: reads the whole rows
// of the current block into the record, up to max_rows, and returns how many
// (each is a row hs_read_column would have read).
int read_whole_rows(hs_source& f, SpiceData* sf, value_mode mode, int max_rows) {
    hs_block_counter& c = hs_reading_counter;
    const int cols = sf->num_data_cols;
    const long long first = static_cast<long long>(cols) * sf->cur_sweep;
    // Row 0 is left to read_row, which has to reset the block counter and take the sweep values
    // first. Columns beyond the record also give 0, so that read_row reports the overflow.
    if (sf->cur_row <= 0 || first < 0 || first + cols > sf->column_count()) {
        return 0;
    }
    const long long room = std::min(sf->num_rows, sf->row_capacity) - sf->cur_row;
    // No end mark is looked for here: the counting pass sets the row count to that of the shortest
    // completed sweep, so a mark lies beyond these rows.
    const long long rows = rows_in_block(f, c, cols, std::min<long long>(max_rows, room));
    if (rows == 0) {
        return 0;
    }
    const std::size_t bytes = static_cast<std::size_t>(rows * cols) * 4;
    // Each column buffer holds the sweeps one after another, row_capacity apart. With a capacity
    // of 100, row 5 of sweep 2 lands at index 205.
    const std::size_t row_at =
        static_cast<std::size_t>(sf->cur_sweep) * sf->row_capacity + sf->cur_row;
    if (mode.reverse) {
        decode_rows<true>(f.peek(bytes), rows, cols, sf->column_bufs, row_at);
    } else {
        decode_rows<false>(f.peek(bytes), rows, cols, sf->column_bufs, row_at);
    }
    f.advance(bytes);
    c.count_for_null_event += static_cast<int>(rows * cols);
    sf->cur_row += static_cast<int>(rows);
    return static_cast<int>(rows);
}

// The next value of the data, crossing into the next block where one ends
// (`block_message` when its header is missing), counted against the block.
// A missing value prints the reading pass's message for field `eof_field`;
// the counting pass (`eof_field` < 0) ends silently.
bool next_counted_value(hs_source& f, hs_block_counter& c, value_mode mode, const char* format_name,
                        const char* block_message, int eof_field, float* value) {
    if (!cross_block(f, c, mode.fixed, format_name, block_message)) {
        return false;
    }
    if (!read_value(f, mode.reverse, value)) {
        if (eof_field >= 0) {
            spice_printf("error in hs_read_column: unexpected EOF at field %d\n", eof_field);
        }
        return false;
    }
    // Raised only after a successful read, so the counter stays in step with the source.
    ++c.count_for_null_event;
    return true;
}

// One row of the counting pass: 0 row read, 1 end of file or short row, 2
// end mark met (the source is then just past it).
int validate_row(hs_source& f, value_mode mode, int num_data_cols, int row, int num_sweep_vars,
                 int block_values, const char* format_name) {
    hs_block_counter& c = hs_sizing_counter;
    // The first row of a sweep restarts the block accounting. The source must then stand at the
    // first value of a block holding block_values values.
    if (row == 0) {
        c.count_for_null_event = 0;
        c.next_block_size = block_values;
    }
    const char* message = "error in hs_validate_column: EOF reading block1 header\n";
    float value = 0.0f;
    // Sweep values come once, ahead of the sweep's first row, and are not tested for the end mark.
    for (int v = 0; row == 0 && v < num_sweep_vars; ++v) {
        if (!next_counted_value(f, c, mode, format_name, message, -1, &value)) {
            return 1;
        }
    }
    for (int k = 0; k < num_data_cols; ++k) {
        if (!next_counted_value(f, c, mode, format_name, message, -1, &value)) {
            return 1;
        }
        // A mark part way through a row also gives 2; the values already read for that row are
        // dropped and the caller does not count it.
        if (!mode.fixed && is_end_mark(value)) {
            return 2;
        }
    }
    return 0;
}

// Reads one row of sweep cur_sweep into the record: 0, or 1 after printing
// a message or when the sweep is full.
int read_row(hs_source& f, SpiceData* sf, value_mode mode, const char* format_name) {
    hs_block_counter& c = hs_reading_counter;
    const char* message = "error in hs_read_column: EOF reading block1 header\n";
    float value = 0.0f;
    if (sf->cur_row == 0) {
        c.count_for_null_event = 0;
        c.next_block_size = sf->block_values;
        for (int v = 0; v < sf->num_sweep_vars; ++v) {
            if (!next_counted_value(f, c, mode, format_name, message, v, &value)) {
                return 1;
            }
            // The value is consumed even when there is no place for it, since otherwise the
            // columns that follow would be read shifted.
            if (sf->cur_sweep >= 0 && sf->cur_sweep < sf->num_sweeps) {
                sf->sweep_values(v)[sf->cur_sweep] = value;
            }
        }
    }
    // A full sweep is refused without a message and before a column value is consumed.
    if (sf->cur_row >= sf->num_rows || sf->cur_row >= sf->row_capacity || sf->cur_row < 0) {
        return 1;
    }
    const int cols = sf->num_data_cols;
    const long long first = static_cast<long long>(cols) * sf->cur_sweep;
    const long long limit = sf->column_count();
    const std::size_t row_at =
        static_cast<std::size_t>(sf->cur_sweep) * sf->row_capacity + sf->cur_row;
    for (int k = 0; k < cols; ++k) {
        if (!next_counted_value(f, c, mode, format_name, message, k, &value)) {
            return 1;
        }
        const long long index = first + k;
        if (index < 0 || index >= limit) {
            spice_printf("error in 'hs_read_column': data overflow\n");
            return 1;
        }
        sf->column_bufs[k][row_at] = value;
    }
    // Advances only after a whole row, so cur_row counts complete rows. Values of a broken row may
    // already lie in the buffers at this index.
    ++sf->cur_row;
    return 0;
}

} // namespace

// Returns the number of whole words read, which falls short at the end of the file, 0 for a count
// below one, or -1 when the scratch memory cannot be had.
int fread_int_values(const char* format_name, std::int32_t* array, int count, hs_source& f) {
    if (count <= 0) {
        return 0;
    }
    auto* bytes = static_cast<unsigned char*>(spice_calloc(static_cast<std::size_t>(count), 4));
    if (bytes == nullptr) {
        spice_printf("error in 'fread_int_values':  mxCalloc call failed - \n");
        spice_printf("  not enough memory!!\n");
        return -1;
    }
    const int whole = static_cast<int>(f.read(bytes, static_cast<std::size_t>(count) * 4) / 4);
    const bool little = is_format(format_name, "hspice_win");
    for (int i = 0; i < whole; ++i) {
        const unsigned char* b = bytes + 4 * i;
        // Bytes 04 00 00 00 give 4 for 'hspice_win'; under any other name 00 00 00 04 does. That
        // includes 'vortan', whose block words are big-endian although its values are not
        // reversed.
        const std::uint32_t u = little ? (std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                          std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24)
                                       : (std::uint32_t{b[3]} | std::uint32_t{b[2]} << 8 |
                                          std::uint32_t{b[1]} << 16 | std::uint32_t{b[0]} << 24);
        array[i] = static_cast<std::int32_t>(u);
    }
    spice_free(bytes);
    return whole;
}

int fread_float_values(const char* format_name, float* value, hs_source& f) {
    return read_value(f, reverses_values(format_name), value) ? 1 : 0;
}

// Checks the token list (signal types, signal names, then sweep names) and returns the number of
// data columns in a row, not of rows, or -1 after a message. Nothing is stored in a record here;
// hs_process_header reads the same list later and must split the columns the same way.
int hs_determine_num_data_rows(const char* text, int num_signals, int num_main_vars, int* iv_code,
                               int num_sweep_params, int* num_sweep_vars) {
    token_list tokens(text);
    std::string_view token;
    if (!tokens.next(token)) {
        spice_printf(
            "error in hs_determine_num_data_rows:  initial vartype not found on header line\n");
        return -1;
    }
    *iv_code = iv_kind(token);
    // The independent variable is always there; a count below one cannot
    // describe any file and would size the record negatively.
    if (num_signals < 1) {
        spice_printf("error in hs_determine_num_data_rows:  bad number of signals %d on header "
                     "line\n",
                     num_signals);
        return -1;
    }
    int num_data_cols = 1;
    for (int i = 1; i < num_signals; ++i) {
        if (!tokens.next(token)) {
            spice_printf(
                "error in hs_determine_num_data_rows: not enough vartypes on header line\n");
            return -1;
        }
        if (!starts_with_digit(token)) {
            spice_printf("error in hs_determine_num_data_rows:  bad vartype %d [%.*s] on header "
                         "line\n",
                         i, static_cast<int>(token.size()), token.data());
            return -1;
        }
        // num_main_vars includes the independent variable. With 4 signals, 3 of them main, a
        // frequency file gives 1 + 2 + 2 + 1 = 6 columns and a time file gives 4.
        num_data_cols += (i < num_main_vars && *iv_code == SPICE_KIND_FREQUENCY) ? 2 : 1;
    }
    if (!tokens.next(token)) {
        spice_printf("error in hs_determine_num_data_rows: no IV name found on header line");
        return -1;
    }
    for (int i = 1; i < num_signals; ++i) {
        if (!tokens.next(token)) {
            spice_printf(
                "error in hs_determine_num_data_rows:  not enough DV names found on header line\n");
            spice_printf(" num_signals = %d, got to %d\n", num_signals - 1, i);
            return -1;
        }
    }
    *num_sweep_vars = 0;
    if (num_sweep_params >= 1) {
        if (!tokens.next(token)) {
            spice_printf("error in hs_determine_num_data_rows:  not enough sweep parameter names "
                         "found on header line\n");
            return -1;
        }
        // Decides how many sweep values stand before a sweep's first row. MONTE_CARLO has one per
        // parameter; otherwise there is one fewer than the parameters but at least one, so 3
        // parameters give 2 values and 1 gives 1.
        if (token == "MONTE_CARLO") {
            *num_sweep_vars = num_sweep_params;
        } else {
            *num_sweep_vars = num_sweep_params == 1 ? 1 : num_sweep_params - 1;
        }
    }
    return num_data_cols;
}

// Returns 1 on success and 0 on failure, the reverse of the row functions. The record must have
// been sized from the same header. Entries are stored as the tokens are read, so a failure leaves
// the record partly filled.
int hs_process_header(const char* text, SpiceData* sf) {
    token_list tokens(text);
    std::string_view token;
    if (!tokens.next(token)) {
        spice_printf("error in hs_process_header:  initial vartype not found on header line\n");
        return 0;
    }
    sf->signal_kinds[0] = iv_kind(token);
    sf->signal_cols[0] = 0;
    sf->signal_width[0] = 1;
    const bool complex_main = sf->signal_kinds[0] == SPICE_KIND_FREQUENCY;
    int k = 1;
    for (int j = 1; j < sf->num_signals; ++j) {
        if (!tokens.next(token)) {
            spice_printf("error in hs_process_header: not enough vartypes on header line\n");
            return 0;
        }
        if (!starts_with_digit(token)) {
            spice_printf("error in hs_process_header:  bad vartype %d [%.*s] on header line\n", j,
                         static_cast<int>(token.size()), token.data());
            return 0;
        }
        sf->signal_kinds[j] = dv_kind(token);
        const int width = (j < sf->num_main_vars && complex_main) ? 2 : 1;
        // Keeps a signal from reaching past the record's columns. For the frequency file with 4
        // signals and 3 main ones, the signals start at columns 0, 1, 3 and 5 with widths 1, 2, 2
        // and 1.
        if (k + width - 1 >= sf->num_data_cols) {
            spice_printf("error in hs_process_header:  data rows exceeded\n");
            return 0;
        }
        sf->signal_cols[j] = k;
        sf->signal_width[j] = width;
        k += width;
    }
    if (!tokens.next(token)) {
        spice_printf("error in hs_process_header: no IV name found on header line");
        return 0;
    }
    copy_token(sf->signal_name(0), token);
    for (int j = 1; j < sf->num_signals; ++j) {
        if (!tokens.next(token)) {
            spice_printf("error in hs_process_header:  not enough DV names found on header line\n");
            return 0;
        }
        copy_token(sf->signal_name(j), token);
    }
    // With 3 parameters and 2 sweep values this is 1: the first name is read and passed over, and
    // the other two become sweep names 0 and 1. When both counts are equal every name is kept.
    const int first_sweep_name = sf->num_sweep_params - sf->num_sweep_vars;
    for (int p = 0; p < sf->num_sweep_params; ++p) {
        if (!tokens.next(token)) {
            spice_printf("error in hs_process_header:  not enough sweep parameter names found on "
                         "header line\n");
            return 0;
        }
        if (p >= first_sweep_name) {
            copy_token(sf->sweep_name(p - first_sweep_name), token, "sw_");
        }
    }
    return 1;
}

// Returns the new record, or nullptr after a message when the file is refused. format_name must
// have room for 11 characters ('hspice_win' and its terminator), and the later calls need the name
// written here. The source is left wherever counting stopped.
SpiceData* hs_allocate_sf(hs_source& f, char* format_name) {
    const bool older = hs_form == hs_reader_form::older;
    f.seek(0);
    // Set before the first read, because fread_int_values picks the byte order from this name.
    std::strcpy(format_name, "hspice");
    std::int32_t words[4];
    if (!read_ints(format_name, words, 4, f)) {
        spice_printf("error in hs_allocate_sf: EOF reading block1 header\n");
        return nullptr;
    }
    // The word 4 stored little-endian but read big-endian, 0x04000000.
    constexpr std::int32_t four_little_endian = 67108864;
    if (words[0] == 4 && words[2] == 4) {
        // big-endian block words
    } else if (words[0] == four_little_endian && words[2] == four_little_endian) {
        std::strcpy(format_name, "hspice_win");
        f.seek(0);
        if (!read_ints(format_name, words, 4, f)) {
            spice_printf("error in hs_allocate_sf: EOF reading block1 header\n");
            return nullptr;
        }
        if (words[0] != 4 || words[2] != 4) {
            spice_printf(older
                             ? "error in hs_allocate_sf: unexpected values in block1 header\n"
                             : "error in hs_allocate_sf (1): unexpected values in block1 header\n");
            return nullptr;
        }
    } else {
        spice_printf(older ? "error in hs_allocate_sf: unexpected values in block1 header\n"
                           : "error in hs_allocate_sf (2): unexpected values in block1 header\n");
        return nullptr;
    }

    joined_header header;
    if (!walk_header_blocks(f, format_name, words[3], sizing_texts(), header)) {
        return nullptr;
    }
    std::int32_t data_header[4];
    if (!read_ints(format_name, data_header, 4, f)) {
        spice_printf("error in rdhdr_hsbin:  EOF reading block2 header\n");
        return nullptr;
    }
    if (data_header[0] != 4 || data_header[2] != 4) {
        spice_printf("error in rdhdr_hsbin:  unexepected values in block2 header\n");
        return nullptr;
    }
    const int first_block_values = data_header[3] / 4;

    if (header.reads_at(16, suite_title)) {
        GLOBAL_VORTAN_FLAG = 1;
    } else if (header.reads_at(16, "9601")) {
        GLOBAL_VORTAN_FLAG = 0;
    } else {
        spice_printf("error in hs_allocate_sf:  wrong binary format\n");
        spice_printf("   only hspice post format '9601' or vortan output is supported\n");
        spice_printf("   in this case, the input file is version '%.4s'\n", header.from(16));
        return nullptr;
    }
    if (older && GLOBAL_VORTAN_FLAG == 1) {
        std::strcpy(format_name, "vortan");
    }

    // The second count adds to the first: '   3' and '   1' give 4 signals, 3 of them main.
    const int num_main_vars = header.count_at(0);
    const int num_signals = num_main_vars + header.count_at(4);
    const int num_sweep_params = header.count_at(8);
    int iv_code = 0;
    int num_sweep_vars = 0;
    const int num_data_cols = hs_determine_num_data_rows(
        header.from(256), num_signals, num_main_vars, &iv_code, num_sweep_params, &num_sweep_vars);
    if (num_data_cols < 0) {
        return nullptr;
    }

    // Counting pass: rows per sweep and complete sweeps, so that the record
    // can be made with its final sizes.
    const value_mode mode = value_mode_of(format_name);
    int block_values = first_block_values;
    int rows = 0;
    int kept_rows = 0;
    int completed = 0;
    for (;;) {
        if (rows > 0) {
            // The limit leaves rows at INT_MAX - 1 or less, so the increment below cannot
            // overflow. Row 0 goes through validate_row first, which resets the counter this call
            // depends on.
            rows += count_whole_rows(f, mode, num_data_cols, INT_MAX - 1LL - rows);
        }
        const int found =
            validate_row(f, mode, num_data_cols, rows, num_sweep_vars, block_values, format_name);
        if (found == 0 && rows < INT_MAX) {
            ++rows;
            continue;
        }
        // The data ended without a mark. The rows of this sweep count only if no sweep was
        // completed before. Fixed mode never reports a mark, so such a file is one sweep.
        if (found != 2) {
            break;
        }
        // The record keeps the length of the shortest completed sweep: 101, 101 and 98 rows give
        // 98. hs_next_sweep later passes over the surplus rows of the longer ones.
        kept_rows = completed == 0 ? rows : std::min(kept_rows, rows);
        ++completed;
        rows = 0;
        std::int32_t length = 0;
        // The mark is taken as the last value of its block, so a trailer and the next block header
        // should follow. After the last sweep this read fails, which is the normal end; that sweep
        // is already counted.
        if (!f.skip(16) || !read_ints(format_name, &length, 1, f)) {
            break;
        }
        block_values = length / 4;
    }
    const int num_rows = completed == 0 ? rows : kept_rows;
    const int num_sweeps = completed == 0 ? 1 : completed;

    return init_SpiceData(num_signals, num_main_vars, num_data_cols, num_rows, num_sweeps,
                          num_sweep_vars, num_sweep_params, first_block_values, 0);
}

// Returns 1 with the source at the first data value, or 0 after a message. It walks the header
// again from the start, so where the sizing pass left the source does not matter.
int hs_determine_variables(hs_source& f, SpiceData* sf, const char* format_name) {
    f.seek(0);
    std::int32_t words[4];
    if (!read_ints(format_name, words, 4, f)) {
        spice_printf("error in hs_determine_variables: EOF reading block1 header\n");
        return 0;
    }
    joined_header header;
    if (!walk_header_blocks(f, format_name, words[3], header_pass_texts, header)) {
        return 0;
    }
    // On a file that passed the sizing pass the token list cannot fail here;
    // should it, the record is left unnamed and the file is not read.
    if (!hs_process_header(header.from(256), sf)) {
        return 0;
    }
    std::int32_t data_header[4];
    if (!read_ints(format_name, data_header, 4, f)) {
        spice_printf("error in hs_determine_variables:  EOF reading block2 header\n");
        return 0;
    }
    sf->cur_row = 0;
    return 1;
}

// Counts a single row, working out the value mode on each call. Pass row 0 at the start of a
// sweep, as that restarts hs_sizing_counter with block_values.
int hs_validate_column(hs_source& f, int num_data_cols, int row, int num_sweep_vars,
                       int block_values, const char* format_name) {
    return validate_row(f, value_mode_of(format_name), num_data_cols, row, num_sweep_vars,
                        block_values, format_name);
}

// Reads the row at cur_row and cur_sweep. It continues from hs_reading_counter, so the rows of a
// sweep must be read in order, starting with cur_row 0.
int hs_read_column(hs_source& f, SpiceData* sf, const char* format_name) {
    return read_row(f, sf, value_mode_of(format_name), format_name);
}

// Moves from the rows of one sweep to the first value of the next, returning 1 if the file ends
// before that. It leaves hs_reading_counter alone; read_row resets it from block_values once the
// caller has set cur_row to 0.
int hs_next_sweep(hs_source& f, SpiceData* sf, const char* format_name) {
    const bool reverse = reverses_values(format_name);
    float value = 0.0f;
    // Reading num_rows rows stops short of the mark, so at least one value is taken here, and more
    // when this sweep has surplus rows.
    do {
        if (!read_value(f, reverse, &value)) {
            spice_printf("error: premature file end\n");
            return 1;
        }
    } while (!is_end_mark(value));
    std::int32_t length = 0;
    if (!f.skip(16) || !read_ints(format_name, &length, 1, f)) {
        spice_printf("error: premature file end\n");
        return 1;
    }
    sf->block_values = length / 4;
    return 0;
}

// Needs the source at the first data value, as hs_determine_variables leaves it. The result is 1
// only when a next sweep cannot be reached; a failed row ends its own sweep with a message and the
// result can still be 0.
int hs_read_sweeps(hs_source& f, SpiceData* sf, const char* format_name) {
    const value_mode mode = value_mode_of(format_name);
    for (int s = 0; s < sf->num_sweeps; ++s) {
        sf->cur_sweep = s;
        sf->cur_row = 0;
        if (s > 0 && hs_next_sweep(f, sf, format_name) != 0) {
            return 1;
        }
        for (int row = 0; row < sf->num_rows; ++row) {
            if (row > 0) {
                // row and cur_row move together. After read_row has taken row 0, a run of 33 rows
                // moves row from 1 to 34, and read_row then handles the row that crosses the block
                // border.
                row += read_whole_rows(f, sf, mode, sf->num_rows - row);
                // Without this test read_row would be called on a full sweep and its refusal
                // reported as a premature break.
                if (row >= sf->num_rows) {
                    break;
                }
            }
            if (read_row(f, sf, mode, format_name) != 0) {
                spice_printf("error:  premature break\n");
                break;
            }
        }
    }
    return 0;
}
