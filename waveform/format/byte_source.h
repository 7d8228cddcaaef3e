// Where every waveform reader takes its bytes from: a file opened for the
// length of one load, an already open FILE* handed in by a C caller, or a
// memory buffer (fuzzers and tests read files without writing them to disk
// first). The block reader, the ngspice raw reader and the HSPICE reader all
// read through this one seam, so a load core can open a file once, look at
// its first bytes and hand the same source to whichever reader fits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "bulk_memory.h"

namespace vortan::waveform {

class byte_source {
  public:
    // Reads up to `bytes` bytes; fewer only at the end of the data or on a
    // read error.
    virtual std::size_t read(void* into, std::size_t bytes) = 0;
    // Goes back to the first byte; false when that is not possible.
    virtual bool rewind() = 0;
    // Bytes still to come, as far as is known now (0 when unknown): lets a
    // reader size its bulk buffers once instead of growing them.
    virtual std::size_t remaining() const { return 0; }

    // Reads one line the way fgets does: at most size - 1 bytes, up to and
    // including the first newline, NUL-terminated. A longer line arrives in
    // pieces. False when nothing could be read.
    virtual bool read_line(char* line, int size);
    // Passes over n bytes. Passing beyond the end leaves the source at its end.
    virtual void skip(std::uint64_t n);
    // Moves to `position` bytes from the first; a position past the end is
    // allowed (reads there find nothing). False when the source cannot move.
    virtual bool seek(std::uint64_t) { return false; }
    // All of the bytes, when they lie in memory already: a reader that goes
    // over them more than once reads them in place. Empty otherwise.
    virtual std::span<const unsigned char> in_memory() const { return {}; }

  protected:
    ~byte_source() = default;
};

// A file read as raw bytes: either opened here by path (and closed on every
// path out of the load) or a FILE* that a C caller opened and keeps.
//
// A file opened here is read with read() through a buffer of our own, so
// small reads (block words, headers) cost no system call each, while a read
// as large as the buffer goes straight into the caller's memory.
class file_source final : public byte_source {
  public:
    // Opens `path` for binary reading; is_open() tells whether that worked.
    explicit file_source(const char* path);
    // Reads from a file the caller opened and keeps.
    explicit file_source(std::FILE* borrowed) : file_(borrowed) {}
    ~file_source();
    file_source(const file_source&) = delete;
    file_source& operator=(const file_source&) = delete;

    bool is_open() const { return file_ != nullptr || fd_ >= 0; }
    std::size_t read(void* into, std::size_t bytes) override;
    bool rewind() override;
    std::size_t remaining() const override;
    bool read_line(char* line, int size) override;
    void skip(std::uint64_t n) override;
    bool seek(std::uint64_t position) override;

  private:
    // Refills the buffer from the file; false at its end.
    bool fill();
    void drop_buffer() { buffered_ = taken_ = 0; }

    std::FILE* file_ = nullptr;
    int fd_ = -1;
    std::size_t size_ = 0;     // the file's size when opened (0: not a plain file)
    std::size_t position_ = 0; // bytes handed out so far
    bulk_buffer buffer_;
    std::size_t buffered_ = 0; // bytes in buffer_
    std::size_t taken_ = 0;    // of which handed out
};

class memory_source final : public byte_source {
  public:
    memory_source(const void* data, std::size_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(size) {}
    std::size_t read(void* into, std::size_t bytes) override;
    bool rewind() override {
        position_ = 0;
        return true;
    }
    std::size_t remaining() const override { return size_ - position_; }
    bool read_line(char* line, int size) override;
    void skip(std::uint64_t n) override;
    bool seek(std::uint64_t position) override;
    std::span<const unsigned char> in_memory() const override { return {data_, size_}; }

  private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

} // namespace vortan::waveform
