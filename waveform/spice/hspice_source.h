// The HSPICE reader's cursor over a file's bytes. The bytes come through the
// waveform readers' one seam (byte_source.h): a file, or a buffer in memory
// (the fuzz target and the unit tests read from memory; the host extension
// reads a plain file whole into memory once and reads it there).
//
// The reader takes the whole rows of a data block in one run, straight from
// the bytes where they lie (peek), and single floats where a row crosses a
// block. Bytes in memory are read in place; a file's reads are served from a
// buffer of the cursor's own rather than one call per value. Seeks are free
// within the buffer and cost one refill outside it.
#pragma once

#include "byte_source.h"

#include <cstdint>
#include <cstring>

class hs_source {
  public:
    // Reads `bytes` from their first byte on; they must outlive the cursor.
    // Positions are counted from that first byte.
    explicit hs_source(vortan::waveform::byte_source& bytes);
    // Reads size bytes at data, which must outlive the cursor.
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

    vortan::waveform::byte_source* bytes_ = nullptr; // bytes that do not lie in memory
    const unsigned char* data_ = nullptr;            // bytes that do
    std::size_t size_ = 0;
    unsigned char* own_ = nullptr; // the buffer for bytes_
    std::size_t own_size_ = 0;
    std::int64_t base_ = 0; // position of buf_[0]
    const unsigned char* buf_ = nullptr;
    const unsigned char* cur_ = nullptr;
    const unsigned char* end_ = nullptr;
};
