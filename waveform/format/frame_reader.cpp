#include "frame_reader.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

// Sample values are stored little-endian in both layouts and are read
// straight into the frames.
static_assert(std::endian::native == std::endian::little,
              "the reader assumes a little-endian host");

extern "C" {
int VORTAN_OLD_FILE_FLAG = 0;
}

namespace vortan::waveform {

namespace {

constexpr std::size_t type_list_start = 264;

// Every header block costs a whole frame however little text it holds, so a
// file of many tiny header blocks would take some 400 times its size in
// memory. A writer fills its blocks or splits its text a few times; a file
// with more than this many blocks under an eighth of a frame is refused,
// which keeps the frames within a fixed allowance plus eight times the file.
constexpr int short_header_block_size = HEADER_FRAME_TEXT_SIZE / 8;
constexpr int most_short_header_blocks = 64;

std::int32_t decode_int(const unsigned char* bytes, bool big_endian) {
    std::uint32_t u = big_endian
                          ? (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                                (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]}
                          : (std::uint32_t{bytes[3]} << 24) | (std::uint32_t{bytes[2]} << 16) |
                                (std::uint32_t{bytes[1]} << 8) | std::uint32_t{bytes[0]};
    return static_cast<std::int32_t>(u);
}

// Positions 0-3 as a decimal integer: leading white space and a sign are
// allowed, and reading stops at the first character that is not a digit.
int parse_signal_count(const char* text) {
    std::size_t i = 0;
    while (i < 4 && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < 4 && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int value = 0;
    for (; i < 4 && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

int valid_length(const header_frame* frame) {
    if (frame->len < 0)
        return 0;
    return frame->len > HEADER_FRAME_TEXT_SIZE ? HEADER_FRAME_TEXT_SIZE : frame->len;
}

// A position in the header text, which runs on from frame to frame.
class header_cursor {
  public:
    header_cursor(const header_frame* frame, int position) : frame_(frame), position_(position) {
        settle();
    }
    bool at_end() const { return frame_ == nullptr; }
    char peek() const { return frame_->text[position_]; }
    void advance() {
        ++position_;
        settle();
    }

  private:
    // Moves past the ends of frames (and past frames with no text).
    void settle() {
        while (frame_ != nullptr && position_ >= valid_length(frame_)) {
            frame_ = frame_->next;
            position_ = 0;
        }
    }
    const header_frame* frame_;
    int position_;
};

// The chain's next frame: the caller's first one, then new ones linked after
// the tail. nullptr (reported by `init`) when memory runs out.
template <class Frame, class Init> Frame* next_frame(Frame* first, Frame*& tail, Init init) {
    Frame* frame = first;
    if (tail != nullptr) {
        frame = init();
        if (frame == nullptr)
            return nullptr;
        tail->next = frame;
    }
    tail = frame;
    return frame;
}

// Hosts are not asked to free nothing (not every host's free accepts it).
void release_values(reader_host& host, data_frame* frame) {
    if (frame->fvals != nullptr)
        host.release(frame->fvals);
    if (frame->dvals != nullptr)
        host.release(frame->dvals);
    frame->fvals = nullptr;
    frame->dvals = nullptr;
}

} // namespace

header_frame* init_header_frame(reader_host& host) {
    auto* frame = static_cast<header_frame*>(host.allocate(1, sizeof(header_frame)));
    if (frame == nullptr) {
        host.fail(read_failure::no_memory_header_frame);
        return nullptr;
    }
    frame->len = HEADER_FRAME_TEXT_SIZE;
    return frame;
}

data_frame* init_data_frame(reader_host& host) {
    auto* frame = static_cast<data_frame*>(host.allocate(1, sizeof(data_frame)));
    if (frame == nullptr) {
        host.fail(read_failure::no_memory_data_frame);
        return nullptr;
    }
    frame->count = DATA_FRAME_VALUES;
    frame->bits = 32;
    return frame;
}

int create_data_frame_buf(reader_host& host, data_frame* frame) {
    // A frame handed in twice keeps one buffer, of its current width.
    release_values(host, frame);
    if (frame->bits == 64)
        frame->dvals = static_cast<double*>(host.allocate(DATA_FRAME_VALUES, sizeof(double)));
    else
        frame->fvals = static_cast<float*>(host.allocate(DATA_FRAME_VALUES, sizeof(float)));
    if (frame->fvals == nullptr && frame->dvals == nullptr) {
        host.fail(read_failure::no_memory_data_buffer);
        return 0;
    }
    return DATA_FRAME_VALUES;
}

void free_header_frames(reader_host& host, header_frame* first) {
    while (first != nullptr) {
        header_frame* next = first->next;
        host.release(first);
        first = next;
    }
}

void free_data_frames(reader_host& host, data_frame* first) {
    while (first != nullptr) {
        data_frame* next = first->next;
        release_values(host, first);
        host.release(first);
        first = next;
    }
}

void print_header_frames(reader_host& host, const header_frame* first) {
    for (; first != nullptr; first = first->next) {
        host.console(std::string_view(first->text, static_cast<std::size_t>(valid_length(first))));
        host.console("\n");
    }
}

int fread_int_values(reader_host& host, byte_source& source, int* values, std::size_t bytes) {
    auto* buffer = static_cast<unsigned char*>(host.allocate(bytes > 0 ? bytes : 1, 1));
    if (buffer == nullptr) {
        host.fail(read_failure::no_memory_int_buffer);
        return -1;
    }
    std::size_t got = source.read(buffer, bytes);
    bool big_endian = VORTAN_OLD_FILE_FLAG == 1;
    for (std::size_t i = 0; i < bytes / 4; ++i)
        values[i] = decode_int(buffer + 4 * i, big_endian);
    host.release(buffer);
    return static_cast<int>(got);
}

std::size_t fread_char_values(byte_source& source, char* values, std::size_t count) {
    return source.read(values, count);
}

std::size_t fread_float_values(byte_source& source, float* values, std::size_t count) {
    return source.read(values, count * sizeof(float)) / sizeof(float);
}

std::size_t fread_double_values(byte_source& source, double* values, std::size_t count) {
    return source.read(values, count * sizeof(double)) / sizeof(double);
}

namespace {

// The first word is the item size, 4 or 8; its byte order is the layout's.
// Sets VORTAN_OLD_FILE_FLAG and leaves the source at its start; false (the
// failure reported) when the word is missing or fits neither layout.
bool find_layout(reader_host& host, byte_source& source) {
    int word = 0;
    VORTAN_OLD_FILE_FLAG = 0;
    int got = fread_int_values(host, source, &word, 4);
    if (got < 0)
        return false;
    if (got < 4) {
        host.fail(read_failure::empty);
        return false;
    }
    if (word != 4 && word != 8) {
        VORTAN_OLD_FILE_FLAG = 1;
        host.note_old_layout();
        if (!source.rewind()) {
            host.fail(read_failure::read_error);
            return false;
        }
        got = fread_int_values(host, source, &word, 4);
        if (got < 0)
            return false;
        if (got < 4) {
            host.fail(read_failure::read_error);
            return false;
        }
        if (word != 4 && word != 8) {
            host.fail(read_failure::corrupted);
            return false;
        }
    }
    if (!source.rewind()) {
        host.fail(read_failure::read_error);
        return false;
    }
    return true;
}

} // namespace

int load_blocks(reader_host& host, byte_source& source, header_frame* first_header,
                value_sink& sink, int* num_sigs, int* num_samples) {
    const int failed = host.failure_result();
    int word[4];
    int got = 0;

    // The older reader knows only the old layout and never looks at the
    // first word.
    if (host.older_reader())
        VORTAN_OLD_FILE_FLAG = 1;
    else if (!find_layout(host, source))
        return failed;

    bool header_found = false;
    bool data_found = false;
    int bits = 32;
    std::int64_t data_blocks = 0;
    std::int64_t last_count = 0;
    // Only the last data block may hold fewer than 2048 values: T is counted
    // from that rule, and a file of many short or empty blocks would
    // otherwise cost a whole frame buffer for each 20 bytes it holds.
    bool after_short_block = false;
    int short_header_blocks = 0;
    header_frame* header_tail = nullptr;

    for (;;) {
        got = fread_int_values(host, source, word, 16);
        if (got < 0)
            return failed;
        if (got < 16)
            break;
        const int type = word[1];
        const int length = word[3];

        if (type == header_block_type) {
            if (length < 0) {
                host.fail(read_failure::bad_block_length);
                return failed;
            }
            if (length < short_header_block_size &&
                ++short_header_blocks > most_short_header_blocks) {
                host.fail(read_failure::many_short_header_blocks);
                return failed;
            }
            // A block longer than a frame continues in further frames, so the
            // text stays whole and in order; names may cross frames anyway.
            bool first_block = !header_found;
            int left = length;
            bool short_read = false;
            do {
                header_frame* frame =
                    next_frame(first_header, header_tail, [&] { return init_header_frame(host); });
                if (frame == nullptr)
                    return failed;
                int want = left < HEADER_FRAME_TEXT_SIZE ? left : HEADER_FRAME_TEXT_SIZE;
                std::size_t read =
                    fread_char_values(source, frame->text, static_cast<std::size_t>(want));
                frame->len = static_cast<int>(read);
                left -= want;
                short_read = static_cast<int>(read) < want;
            } while (left > 0 && !short_read);
            if (short_read)
                break;
            if (first_block) {
                if (std::memcmp(first_header->text + 16, "9601", 4) == 0) {
                    bits = 32;
                } else if (std::memcmp(first_header->text + 16, "9602", 4) == 0) {
                    bits = 64;
                } else {
                    host.fail(read_failure::version);
                    return failed;
                }
            }
            header_found = true;
        } else if (type == data_block_type) {
            if (!header_found) {
                host.fail(read_failure::no_header);
                return failed;
            }
            if (after_short_block) {
                host.fail(read_failure::short_data_block);
                return failed;
            }
            const int item_size = bits == 64 ? 8 : 4;
            // More than a frame holds would either overrun it or, split over
            // frames, shift every later row: such a file is refused.
            if (length < 0 || length / item_size > DATA_FRAME_VALUES) {
                host.fail(read_failure::bad_block_length);
                return failed;
            }
            data_found = true;
            ++data_blocks;
            const std::size_t want = static_cast<std::size_t>(length / item_size);
            void* into = sink.data_block(host, first_header, bits, want, source.remaining());
            if (into == nullptr)
                return failed;
            std::size_t read = bits == 64
                                   ? fread_double_values(source, static_cast<double*>(into), want)
                                   : fread_float_values(source, static_cast<float*>(into), want);
            sink.block_read(read);
            last_count = static_cast<std::int64_t>(read);
            after_short_block = read < DATA_FRAME_VALUES;
            if (read < want)
                break;
        } else {
            host.fail(read_failure::bad_type);
            return failed;
        }

        got = fread_int_values(host, source, word, 4);
        if (got < 0)
            return failed;
        if (got < 4)
            break;
        if (word[0] != length) {
            host.fail(read_failure::trailer);
            return failed;
        }
    }

    if (!header_found || !data_found) {
        host.fail(read_failure::unsuccessful);
        return failed;
    }
    const int signals = header_signal_count(first_header);
    if (signals <= 0) {
        host.fail(read_failure::bad_signal_count);
        return failed;
    }
    // T counts from the data blocks only, by the 2048-value rule, which the
    // loop has held every block but the last to. A last block of no values
    // (a writer closing on an empty buffer) leaves T at the full blocks'.
    const std::int64_t total = DATA_FRAME_VALUES * (data_blocks - 1) + last_count;
    const std::int64_t samples = (total - total % signals) / signals;
    if (samples > INT_MAX) {
        host.fail(read_failure::too_many_samples);
        return failed;
    }
    *num_sigs = signals;
    *num_samples = static_cast<int>(samples);
    return 0;
}

namespace {

// The chain of one frame per data block that the frame interface hands out.
class frame_sink final : public value_sink {
  public:
    explicit frame_sink(data_frame* first) : first_(first) {}
    void* data_block(reader_host& host, const header_frame*, int bits, std::size_t,
                     std::size_t) override {
        data_frame* frame = next_frame(first_, tail_, [&] { return init_data_frame(host); });
        if (frame == nullptr)
            return nullptr;
        frame->bits = bits;
        if (create_data_frame_buf(host, frame) == 0)
            return nullptr;
        return bits == 64 ? static_cast<void*>(frame->dvals) : static_cast<void*>(frame->fvals);
    }
    void block_read(std::size_t count) override { tail_->count = static_cast<int>(count); }

  private:
    data_frame* first_;
    data_frame* tail_ = nullptr;
};

} // namespace

int load_frames(reader_host& host, byte_source& source, header_frame* first_header,
                data_frame* first_data, int* num_sigs, int* num_samples) {
    frame_sink frames(first_data);
    return load_blocks(host, source, first_header, frames, num_sigs, num_samples);
}

int header_signal_count(const header_frame* first_header) {
    return parse_signal_count(first_header->text);
}

int load_blocks_from_file(reader_host& host, const char* path, header_frame* first_header,
                          value_sink& sink, int* num_sigs, int* num_samples) {
    int failed = host.failure_result();
    {
        file_source file(path);
        if (file.is_open())
            return load_blocks(host, file, first_header, sink, num_sigs, num_samples);
    }
    // Nothing is open here: the extension's host error may leave at once.
    host.fail(read_failure::cannot_open);
    return failed;
}

int load_data_from_file(reader_host& host, const char* path, header_frame* first_header,
                        data_frame* first_data, int* num_sigs, int* num_samples) {
    frame_sink frames(first_data);
    return load_blocks_from_file(host, path, first_header, frames, num_sigs, num_samples);
}

int extract_signal_names(reader_host& host, const header_frame* first_header, int num_sigs,
                         name_list* first_name) {
    const int failed = host.failure_result();
    if (num_sigs <= 0)
        return 0;

    // The type list: N characters "1" from position 264 on.
    header_cursor at(first_header, static_cast<int>(type_list_start));
    int codes = 0;
    while (!at.at_end()) {
        bool code = at.peek() == '1';
        at.advance();
        if (code && ++codes == num_sigs)
            break;
    }
    if (codes < num_sigs) {
        host.fail(read_failure::too_few_type_codes);
        return failed;
    }
    // The separator after the last type code is passed over unseen.
    if (!at.at_end())
        at.advance();

    const bool rename_dots = host.dots_to_underscores();
    name_list* node = nullptr;
    for (int i = 0; i < num_sigs; ++i) {
        if (node == nullptr) {
            node = first_name;
        } else {
            name_list* next = init_name_list(host);
            if (next == nullptr)
                return failed;
            node->next = next;
            node = next;
        }
        while (!at.at_end() && at.peek() == ' ')
            at.advance();
        std::size_t length = 0;
        while (!at.at_end() && at.peek() != ' ') {
            if (length == NAME_LIST_NAME_SIZE - 1) {
                host.fail(read_failure::name_too_long);
                return failed;
            }
            char c = at.peek();
            node->name[length++] = rename_dots && c == '.' ? '_' : c;
            at.advance();
        }
        node->name[length] = '\0';
    }
    return 0;
}

} // namespace vortan::waveform
