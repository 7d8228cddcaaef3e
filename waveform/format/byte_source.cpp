/*
 * Hands out a file's or a memory block's bytes in order, by count or by line, and moves the read
 * position. A file opened by path goes through a buffer that is filled on first need; a borrowed
 * FILE* is passed on to stdio, which keeps its own buffer and position. With the own buffer the
 * descriptor runs ahead of the caller by the bytes not yet taken, so a direct read or a relative
 * seek must come after those are used up or dropped.
 */
#include "byte_source.h"

#include "bulk_memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vortan::waveform {

namespace {
// Large enough that block words and header text cost few system calls, small
// enough to stay in the cache that the next copy reads from.
constexpr std::size_t read_buffer_size = 256 * 1024;
} // namespace

// Takes one byte per read() call, so nothing beyond the newline is consumed; file_source falls
// back on it when it has no buffer.
bool byte_source::read_line(char* line, int size) {
    if (size <= 0)
        return false;
    int n = 0;
    while (n < size - 1) {
        char c = 0;
        if (read(&c, 1) != 1)
            break;
        line[n++] = c;
        if (c == '\n')
            break;
    }
    line[n] = '\0';
    return n > 0;
}

void byte_source::skip(std::uint64_t n) {
    char sink[4096];
    while (n > 0) {
        // The minimum is taken in 64 bits, before the cast could cut a large n short.
        const std::size_t got =
            read(sink, static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof sink)));
        if (got == 0)
            return;
        n -= got;
    }
}

file_source::file_source(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0)
        return;
    struct stat st {};
    // A pipe or device keeps size_ at 0, which makes remaining() answer 0 and skip() read its way
    // forward.
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
        size_ = static_cast<std::size_t>(st.st_size);
}

file_source::~file_source() {
    if (fd_ >= 0)
        ::close(fd_);
}

// False also when the buffer cannot be allocated; callers tell that case from the end of the file
// by buffer_.data() still being null.
bool file_source::fill() {
    // A small file needs no more buffer than it has bytes.
    if (buffer_.data() == nullptr &&
        !buffer_.allocate(size_ > 0 && size_ < read_buffer_size ? size_ : read_buffer_size,
                          size_ >= bulk_load_bytes))
        return false;
    buffered_ = read_fully(fd_, buffer_.data(), buffer_.size());
    taken_ = 0;
    return buffered_ > 0;
}

std::size_t file_source::read(void* into, std::size_t bytes) {
    if (file_ != nullptr)
        return std::fread(into, 1, bytes, file_);
    auto* out = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < bytes) {
        if (taken_ < buffered_) {
            std::size_t n = std::min(bytes - done, buffered_ - taken_);
            std::memcpy(out + done, buffer_.as<char>() + taken_, n);
            taken_ += n;
            done += n;
            continue;
        }
        // Reached only with the buffer used up, so the direct read continues where the copy
        // stopped. With 10 KiB buffered, a request for 300 KiB copies 10 and reads 290 directly;
        // one for 260 KiB leaves 250, less than the buffer, and refills it instead.
        if (bytes - done >= read_buffer_size) {
            done += read_fully(fd_, out + done, bytes - done);
            break;
        }
        if (buffer_.data() == nullptr && !fill() && buffer_.data() == nullptr) {
            // No buffer to be had: read unbuffered.
            done += read_fully(fd_, out + done, bytes - done);
            break;
        }
        if (taken_ == buffered_ && !fill())
            break;
    }
    position_ += done;
    return done;
}

bool file_source::read_line(char* line, int size) {
    if (file_ != nullptr)
        return std::fgets(line, size, file_) != nullptr;
    if (size <= 0)
        return false;
    const std::size_t room = static_cast<std::size_t>(size - 1);
    std::size_t n = 0;
    while (n < room) {
        if (taken_ == buffered_ && !fill()) {
            // Without a buffer nothing has been copied yet (n is 0), so starting the line over
            // loses no bytes.
            if (buffer_.data() == nullptr)
                return byte_source::read_line(line, size);
            break;
        }
        const char* from = buffer_.as<char>() + taken_;
        const std::size_t looked = std::min(buffered_ - taken_, room - n);
        const void* newline = std::memchr(from, '\n', looked);
        const std::size_t take =
            newline != nullptr
                ? static_cast<std::size_t>(static_cast<const char*>(newline) - from) + 1
                : looked;
        std::memcpy(line + n, from, take);
        taken_ += take;
        position_ += take;
        n += take;
        if (newline != nullptr)
            break;
    }
    line[n] = '\0';
    return n > 0;
}

void file_source::skip(std::uint64_t n) {
    if (file_ != nullptr) {
        // A seek beyond the end succeeds on a regular file and the next read
        // then finds the end, which is all a reader needs. Where seeking fails
        // (a pipe) the bytes are read and dropped.
        constexpr std::uint64_t step = std::uint64_t{1} << 62;
        // Whatever could not be seeked over is left in n for the reading fallback; after full
        // success n is 0 and that call does nothing.
        while (n > 0) {
            const std::uint64_t part = std::min(n, step);
            if (fseeko(file_, static_cast<off_t>(part), SEEK_CUR) != 0)
                break;
            n -= part;
        }
        byte_source::skip(n);
        return;
    }
    const std::size_t buffered = buffered_ - taken_;
    if (n <= buffered) {
        taken_ += static_cast<std::size_t>(n);
        position_ += static_cast<std::size_t>(n);
        return;
    }
    n -= buffered;
    // Once the buffered bytes count as passed, position_ matches the descriptor's offset, which
    // the relative seek below starts from.
    position_ += buffered;
    drop_buffer();
    if (size_ > 0) {
        // A plain file: passing beyond its end is going to its end.
        const std::uint64_t left = size_ > position_ ? size_ - position_ : 0;
        // With a size of 1000, position 900 and n = 500, this moves by 100 and stops at 1000.
        const std::uint64_t by = std::min(n, left);
        if (::lseek(fd_, static_cast<off_t>(by), SEEK_CUR) >= 0) {
            position_ += static_cast<std::size_t>(by);
            return;
        }
    }
    byte_source::skip(n);
}

bool file_source::seek(std::uint64_t position) {
    if (file_ != nullptr) {
        std::clearerr(file_);
        return fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
    }
    // Buffered bytes belong to the old position and must not be handed out after the move.
    drop_buffer();
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0)
        return false;
    position_ = static_cast<std::size_t>(position);
    return true;
}

bool file_source::rewind() {
    return seek(0);
}

std::size_t file_source::remaining() const {
    if (file_ != nullptr) {
        // Asked afresh on each call, since the caller may move or extend its file between calls;
        // ftello allows for what stdio has buffered.
        struct stat st {};
        if (::fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode))
            return 0;
        const off_t at = ftello(file_);
        return at >= 0 && st.st_size > at ? static_cast<std::size_t>(st.st_size - at) : 0;
    }
    return size_ > position_ ? size_ - position_ : 0;
}

std::size_t memory_source::read(void* into, std::size_t bytes) {
    // Every method keeps position_ at or below size_, so this difference cannot wrap around.
    const std::size_t n = std::min(bytes, size_ - position_);
    // An empty source may have a null pointer, which memcpy must not be given even for zero bytes.
    if (n > 0)
        std::memcpy(into, data_ + position_, n);
    position_ += n;
    return n;
}

bool memory_source::read_line(char* line, int size) {
    if (size <= 0 || position_ >= size_)
        return false;
    // One byte of the caller's room is kept for the NUL. From "ab\ncd" with size 10, n starts at 5
    // and the newline cuts it to 3, so the next line starts at 'c'.
    std::size_t n = std::min(static_cast<std::size_t>(size - 1), size_ - position_);
    if (const void* newline = std::memchr(data_ + position_, '\n', n))
        n = static_cast<std::size_t>(static_cast<const unsigned char*>(newline) -
                                     (data_ + position_)) +
            1;
    std::memcpy(line, data_ + position_, n);
    line[n] = '\0';
    position_ += n;
    return true;
}

void memory_source::skip(std::uint64_t n) {
    position_ += static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - position_));
}

bool memory_source::seek(std::uint64_t position) {
    // A position past the end is clamped to the end, where reads return 0.
    position_ = static_cast<std::size_t>(std::min<std::uint64_t>(position, size_));
    return true;
}

} // namespace vortan::waveform
