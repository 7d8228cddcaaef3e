#include "byte_source.h"

#include "bulk_memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace vortan::waveform {

namespace {
// Large enough that block words and header text cost few system calls, small
// enough to stay in the cache that the next copy reads from.
constexpr std::size_t read_buffer_size = 256 * 1024;
} // namespace

file_source::file_source(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0)
        return;
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
        size_ = static_cast<std::size_t>(st.st_size);
}

file_source::~file_source() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t file_source::read(void* into, std::size_t bytes) {
    if (file_ != nullptr)
        return std::fread(into, 1, bytes, file_);
    auto* out = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < bytes) {
        if (taken_ < buffered_) {
            std::size_t n = bytes - done < buffered_ - taken_ ? bytes - done : buffered_ - taken_;
            std::memcpy(out + done, buffer_.as<char>() + taken_, n);
            taken_ += n;
            done += n;
            continue;
        }
        if (bytes - done >= read_buffer_size) {
            std::size_t n = read_fully(fd_, out + done, bytes - done);
            done += n;
            break;
        }
        // A small file needs no more buffer than it has bytes.
        if (buffer_.data() == nullptr &&
            !buffer_.allocate(size_ > 0 && size_ < read_buffer_size ? size_ : read_buffer_size,
                              size_ >= bulk_load_bytes)) {
            done += read_fully(fd_, out + done, bytes - done);
            break;
        }
        buffered_ = read_fully(fd_, buffer_.data(), buffer_.size());
        taken_ = 0;
        if (buffered_ == 0)
            break;
    }
    position_ += done;
    return done;
}

bool file_source::rewind() {
    if (file_ != nullptr)
        return std::fseek(file_, 0, SEEK_SET) == 0;
    buffered_ = 0;
    taken_ = 0;
    position_ = 0;
    return ::lseek(fd_, 0, SEEK_SET) == 0;
}

std::size_t file_source::remaining() const {
    return file_ == nullptr && size_ > position_ ? size_ - position_ : 0;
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
