// Where the ngspice raw reader takes its bytes from. The library and the host
// extension read open files; tests and the fuzzer read memory, so neither
// needs temporary files. The reader only ever reads lines, reads a run of
// bytes, passes over a run of bytes, and goes back to the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace ngspice_raw {

class byte_source {
  public:
    virtual ~byte_source() = default;

    // Reads one line the way fgets does: at most size - 1 bytes, up to and
    // including the first newline, NUL-terminated. A longer line arrives in
    // pieces. False when nothing could be read.
    virtual bool read_line(char* buf, int size) = 0;

    // Reads up to n bytes; returns how many arrived.
    virtual std::size_t read_bytes(void* dst, std::size_t n) = 0;

    // Passes over n bytes. Passing beyond the end leaves the source at its end.
    virtual void skip(std::uint64_t n) = 0;

    // Goes back to the first byte; false when the source cannot.
    virtual bool rewind() = 0;

    // Bytes still to come as far as is known now (0 when unknown): lets a
    // reader size its bulk buffers from the file rather than from what the
    // header claims.
    virtual std::uint64_t remaining() const { return 0; }
};

// An open file, not owned: whoever opened it closes it.
class file_source final : public byte_source {
  public:
    explicit file_source(std::FILE* file) : file_(file) {}
    bool read_line(char* buf, int size) override;
    std::size_t read_bytes(void* dst, std::size_t n) override;
    void skip(std::uint64_t n) override;
    bool rewind() override;
    std::uint64_t remaining() const override;

  private:
    std::FILE* file_;
};

// A block of memory, not owned.
class memory_source final : public byte_source {
  public:
    memory_source(const void* data, std::size_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(size) {}
    bool read_line(char* buf, int size) override;
    std::size_t read_bytes(void* dst, std::size_t n) override;
    void skip(std::uint64_t n) override;
    bool rewind() override;
    std::uint64_t remaining() const override { return size_ - pos_; }

  private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

} // namespace ngspice_raw
