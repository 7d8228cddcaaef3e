/*
 * Frames the header text and the samples as blocks, each a 16-byte head, a payload and a trailing
 * copy of the payload's length. The constructor checks its input, opens the file and leaves the
 * framed header in buffer_; write_values appends samples behind it, opening and closing data
 * blocks as they fill. The buffer goes to disk when the next full block would not fit, and at
 * finish(), which has to come last for the file to be complete.
 */
#include "block_writer.h"

#include "frames.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vortan::waveform {

// Samples are copied as raw bytes whatever the block word order, so a big-endian machine would
// write them reversed.
static_assert(std::endian::native == std::endian::little,
              "sample values are stored little-endian, as this machine holds them");

namespace {

constexpr int header_type = 112;
constexpr int data_type = 128;
// Whole data blocks gathered before one write: about 2 MiB of doubles.
constexpr std::size_t blocks_per_write = 128;

// Shifts an unsigned copy so the result does not depend on the host's byte order: 112 becomes 70
// 00 00 00 in little order and 00 00 00 70 in big, in hex.
void put_word(unsigned char* at, std::int32_t value, block_word_order order) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        const int shift = order == block_word_order::little ? 8 * i : 8 * (3 - i);
        at[i] = static_cast<unsigned char>(u >> shift);
    }
}

// Length counts payload bytes, not items, and excludes the 20 bytes of framing.
void put_head(unsigned char* at, int item_size, int type, std::size_t length,
              block_word_order order) {
    put_word(at, item_size, order);
    put_word(at + 4, type, order);
    put_word(at + 8, item_size, order);
    put_word(at + 12, static_cast<std::int32_t>(length), order);
}

} // namespace

std::string block_header_text(const std::vector<std::string>& names, int bits) {
    if (names.empty() || names.size() > 9999)
        throw block_write_error("a waveform file holds 1 to 9999 signals (" +
                                std::to_string(names.size()) + " given)");
    for (const std::string& name : names) {
        if (name.empty() || name.size() > 255)
            throw block_write_error("signal name \"" + name + "\" is empty or longer than 255");
        // Blanks separate the names in the header text, so a name holding one would read as two.
        if (name.find_first_of(" \t\r\n\v\f") != std::string::npos)
            throw block_write_error("signal name \"" + name + "\" holds a blank");
    }
    // Four fields of width 4 plus the terminator; the 9999 limit keeps the count within its field.
    char head[17];
    std::snprintf(head, sizeof head, "%4d%4d%4d%4d", static_cast<int>(names.size()), 0, 0, 0);
    std::string text(head, 16);
    text += bits == 64 ? "9602" : "9601";
    text += "    Output Signals from C++ Simulation.";
    text.resize(264, ' ');
    // For the names time and v1 the text from 264 on is "1 1 time  v1  $&%#    ".
    for (std::size_t i = 0; i < names.size(); ++i)
        text += i + 1 < names.size() ? "1 " : "1";
    text += ' ';
    for (const std::string& name : names)
        text += name + "  ";
    text += "$&%#    ";
    return text;
}

block_writer::block_writer(const std::string& path, const std::vector<std::string>& names,
                           block_file_options options)
    : path_(path), width_(names.size()), options_(options) {
    if (options.bits != 64 && options.bits != 32)
        throw block_write_error("a waveform file holds 32- or 64-bit samples");
    // Built before the open, because O_TRUNC would otherwise empty an existing file even when the
    // names are rejected.
    const std::string header = block_header_text(names, options.bits);
    const std::size_t item = static_cast<std::size_t>(options.bits / 8);
    // Sized for the whole framed header, as the loop below fills the buffer without flushing.
    buffer_.resize(std::max(header.size() + 20 * (header.size() / HEADER_FRAME_TEXT_SIZE + 1),
                            blocks_per_write * (20 + DATA_FRAME_VALUES * item)));
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        fail("cannot create");
    // A reader holds each header block in a frame of its own size.
    for (std::size_t at = 0; at < header.size(); at += HEADER_FRAME_TEXT_SIZE) {
        const std::size_t length =
            std::min<std::size_t>(HEADER_FRAME_TEXT_SIZE, header.size() - at);
        put_head(&buffer_[used_], 4, header_type, length, options.order);
        std::memcpy(&buffer_[used_ + 16], header.data() + at, length);
        put_word(&buffer_[used_ + 16 + length], static_cast<std::int32_t>(length), options.order);
        used_ += 20 + length;
    }
}

// Does not flush: after an abandoned write, whatever is still buffered is lost.
block_writer::~block_writer() {
    if (fd_ >= 0)
        ::close(fd_);
}

void block_writer::fail(const std::string& what) const {
    throw block_write_error(what + " " + path_ + ": " + std::strerror(errno));
}

// Reserves room for a full block up front, so an open block stays in memory until end_block has
// patched its length. The length put here is provisional.
void block_writer::start_block() {
    const std::size_t item = static_cast<std::size_t>(options_.bits / 8);
    if (used_ + 20 + DATA_FRAME_VALUES * item > buffer_.size())
        flush();
    block_start_ = used_;
    put_head(&buffer_[used_], static_cast<int>(item), data_type, DATA_FRAME_VALUES * item,
             options_.order);
    used_ += 16;
}

// A last block of 5 doubles gets length 40 in both its head and its trailer.
void block_writer::end_block() {
    const std::size_t length = in_block_ * static_cast<std::size_t>(options_.bits / 8);
    put_word(&buffer_[block_start_ + 12], static_cast<std::int32_t>(length), options_.order);
    put_word(&buffer_[used_], static_cast<std::int32_t>(length), options_.order);
    used_ += 4;
    in_block_ = 0;
}

void block_writer::write_values(const double* values, std::size_t count) {
    if (fd_ < 0)
        throw block_write_error("the waveform file " + path_ + " is already finished");
    while (count > 0) {
        if (in_block_ == 0)
            start_block();
        // Blocks fill regardless of row boundaries, so a row may span two of them.
        const std::size_t take = std::min(count, DATA_FRAME_VALUES - in_block_);
        if (options_.bits == 64) {
            std::memcpy(&buffer_[used_], values, take * sizeof(double));
            used_ += take * sizeof(double);
        } else {
            for (std::size_t i = 0; i < take; ++i) {
                const float f = static_cast<float>(values[i]);
                std::memcpy(&buffer_[used_], &f, sizeof f);
                used_ += sizeof f;
            }
        }
        in_block_ += take;
        total_ += take;
        values += take;
        count -= take;
        if (in_block_ == DATA_FRAME_VALUES)
            end_block();
    }
}

void block_writer::flush() {
    std::size_t done = 0;
    while (done < used_) {
        // write() may accept part of the data, so the loop resumes at the first unwritten byte.
        const ssize_t n = ::write(fd_, &buffer_[done], used_ - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("cannot write");
        done += static_cast<std::size_t>(n);
    }
    used_ = 0;
}

void block_writer::finish() {
    if (fd_ < 0)
        throw block_write_error("the waveform file " + path_ + " is already finished");
    // With 3 signals, 7 values leave a remainder of 1 and are refused. The file stays open, so the
    // missing values can still be added.
    if (total_ == 0 || total_ % width_ != 0)
        throw block_write_error("the waveform file " + path_ + " needs whole rows, at least one (" +
                                std::to_string(total_) + " values for " + std::to_string(width_) +
                                " signals)");
    if (in_block_ > 0)
        end_block();
    flush();
    const int fd = fd_;
    // Cleared before close() so the destructor cannot close the descriptor again, even when
    // close() reports an error.
    fd_ = -1;
    if (::close(fd) != 0)
        fail("cannot write");
}

// Values are row-major, a whole number of rows. On failure the partial file stays on disk.
void write_block_file(const std::string& path, const std::vector<std::string>& names,
                      const std::vector<double>& values, block_file_options options) {
    block_writer w(path, names, options);
    w.write_values(values.data(), values.size());
    w.finish();
}

} // namespace vortan::waveform
