// The one writer of the block format: named signals sampled at common
// points, the independent variable first, written as a chain of blocks that
// every reader of the suite loads (9602, 64-bit samples, by default; 9601
// with 32-bit samples; block words in the current little-endian layout or
// the old big-endian one).
//
// Values stream in row by row (or as any run of the row-major stream) and
// leave in large writes of whole blocks, so that a file of ten million rows
// is written at the disk's speed. Failures throw block_write_error with a
// message that names the file and the cause.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace vortan::waveform {

enum class block_word_order { little, big };

struct block_file_options {
    int bits = 64; // 64: version 9602; 32: version 9601 (values rounded to float)
    block_word_order order = block_word_order::little;
};

struct block_write_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The header text of a file of these signals: the signal count, the version
// and the title the readers recognise, the type list at 264 and the names,
// ended by the end-of-header mark. Throws for names the format cannot hold
// (none, more than 9999, empty, longer than 255 characters, or with blanks).
std::string block_header_text(const std::vector<std::string>& names, int bits);

class block_writer {
  public:
    block_writer(const std::string& path, const std::vector<std::string>& names,
                 block_file_options options = {});
    ~block_writer();
    block_writer(const block_writer&) = delete;
    block_writer& operator=(const block_writer&) = delete;

    // One row: a value for each signal, in name order.
    void write_row(const double* row) { write_values(row, width_); }
    // Any run of the row-major value stream.
    void write_values(const double* values, std::size_t count);
    // Writes what is buffered and closes the file. A file needs at least one
    // row. Without finish() the file is closed unfinished (not loadable).
    void finish();

    std::size_t width() const { return width_; }

  private:
    void start_block();
    void end_block();
    void flush();
    [[noreturn]] void fail(const std::string& what) const;

    std::string path_;
    int fd_ = -1;
    std::size_t width_ = 0;
    block_file_options options_;
    std::vector<unsigned char> buffer_;
    std::size_t used_ = 0;        // bytes of buffer_ filled
    std::size_t block_start_ = 0; // where the open data block's head is
    std::size_t in_block_ = 0;    // values in the open data block
    std::size_t total_ = 0;       // values written
};

// A whole file at once.
void write_block_file(const std::string& path, const std::vector<std::string>& names,
                      const std::vector<double>& values, block_file_options options = {});

} // namespace vortan::waveform
