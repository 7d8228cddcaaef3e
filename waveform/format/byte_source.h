// Where the frame reader's bytes come from: a file opened for the length of
// one load, an already open FILE* handed in by a C caller, or a memory buffer
// (fuzzers and tests read files without writing them to disk first).
#pragma once

#include <cstddef>
#include <cstdio>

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

  private:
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

  private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

} // namespace vortan::waveform
