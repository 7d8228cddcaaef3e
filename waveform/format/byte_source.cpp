#include "byte_source.h"

#include <cstring>
#include <new>

namespace vortan::waveform {

namespace {
constexpr std::size_t stdio_buffer_size = 256 * 1024;
}

file_source::file_source(const char* path) : file_(std::fopen(path, "rb")) {
    if (file_ == nullptr)
        return;
    buffer_.reset(new (std::nothrow) char[stdio_buffer_size]);
    if (buffer_)
        std::setvbuf(file_, buffer_.get(), _IOFBF, stdio_buffer_size);
}

file_source::~file_source() {
    if (owned_ && file_ != nullptr)
        std::fclose(file_);
}

std::size_t file_source::read(void* into, std::size_t bytes) {
    return std::fread(into, 1, bytes, file_);
}

bool file_source::rewind() {
    return std::fseek(file_, 0, SEEK_SET) == 0;
}

std::size_t memory_source::read(void* into, std::size_t bytes) {
    std::size_t left = size_ - position_;
    std::size_t n = bytes < left ? bytes : left;
    if (n > 0)
        std::memcpy(into, data_ + position_, n);
    position_ += n;
    return n;
}

} // namespace vortan::waveform
