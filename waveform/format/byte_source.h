// Where the frame reader's bytes come from: a file opened for the length of
// one load, an already open FILE* handed in by a C caller, or a memory buffer
// (fuzzers and tests read files without writing them to disk first).
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

namespace vortan::waveform {

class byte_source {
  public:
    // Reads up to `bytes` bytes; fewer only at the end of the data or on a
    // read error.
    virtual std::size_t read(void* into, std::size_t bytes) = 0;
    // Goes back to the first byte; false when that is not possible.
    virtual bool rewind() = 0;

  protected:
    ~byte_source() = default;
};

// A FILE* read as raw bytes. Owns the file when it opened it, and closes it
// on every path out of the load.
class file_source final : public byte_source {
  public:
    // Opens `path` for binary reading; is_open() tells whether that worked.
    explicit file_source(const char* path);
    // Reads from a file the caller opened and keeps.
    explicit file_source(std::FILE* borrowed) : file_(borrowed), owned_(false) {}
    ~file_source();
    file_source(const file_source&) = delete;
    file_source& operator=(const file_source&) = delete;

    bool is_open() const { return file_ != nullptr; }
    std::size_t read(void* into, std::size_t bytes) override;
    bool rewind() override;

  private:
    std::FILE* file_ = nullptr;
    bool owned_ = true;
    // A large stdio buffer: a block is then one copy out of it rather than a
    // few system calls.
    std::unique_ptr<char[]> buffer_;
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

  private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

} // namespace vortan::waveform
