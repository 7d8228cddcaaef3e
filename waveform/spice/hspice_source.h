// The bytes an HSPICE post-format file is read from: an open file or a buffer
// in memory (the fuzz target and the unit tests read from memory; the host
// extension reads a plain file whole into memory once and reads it there,
// other files as they are, as the Python module does).
//
// The reader takes the whole rows of a data block in one run, straight from
// the bytes where they lie (peek), and single floats where a row crosses a
// block; a file's reads are served from a buffer of its own rather than one
// library call per value. Seeks are free within the buffer and cost one
// refill outside it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

class hs_source {
  public:
    // Reads the open file from its current state; the caller keeps it and
    // closes it. Positions are counted from the start of the file.
    explicit hs_source(std::FILE* file);
    // Reads size bytes at data, which must outlive the source.
    hs_source(const void* data, std::size_t size);
    ~hs_source();
    hs_source(const hs_source&) = delete;
    hs_source& operator=(const hs_source&) = delete;

    // Copies up to n bytes and returns how many there were.
    std::size_t read(void* dst, std::size_t n);

    // Four bytes, as stored; false at the end of the bytes.
    bool read4(unsigned char* out) {
        if (end_ - cur_ >= 4) {
            std::memcpy(out, cur_, 4);
            cur_ += 4;
            return true;
        }
        return read(out, 4) == 4;
    }

    // The next n bytes where they lie, when they lie together in the
    // source's buffer already; null otherwise (read them then). Lets a reader
    // decode a run of values in place, then pass them with advance(n).
    const unsigned char* peek(std::size_t n) const {
        return static_cast<std::size_t>(end_ - cur_) >= n ? cur_ : nullptr;
    }
    void advance(std::size_t n) { cur_ += n; }
    // How many bytes peek can give now.
    std::size_t available() const { return static_cast<std::size_t>(end_ - cur_); }

    // Moves to an absolute position, or by n bytes. A position past the end
    // is allowed (reads there find nothing); one before the start is not, and
    // leaves the position as it was.
    bool seek(std::int64_t position);
    bool skip(std::int64_t n) { return seek(tell() + n); }
    std::int64_t tell() const { return base_ + (cur_ - buf_); }

  private:
    void refill();

    std::FILE* file_ = nullptr;
    const unsigned char* data_ = nullptr; // the memory source
    std::size_t size_ = 0;
    unsigned char* own_ = nullptr; // the file source's buffer
    std::size_t own_size_ = 0;
    std::int64_t base_ = 0; // position of buf_[0]
    const unsigned char* buf_ = nullptr;
    const unsigned char* cur_ = nullptr;
    const unsigned char* end_ = nullptr;
};
