/*
 * Supplies the raw reader with bytes from an open stdio file or from a block of memory. The file
 * source leaves its position to stdio, while the memory source keeps its own in pos_, which never
 * passes size_, so size_ - pos_ cannot wrap around.
 */
#include "ngspice_raw_source.hpp"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>

namespace ngspice_raw {

bool file_source::read_line(char* buf, int size) {
    return std::fgets(buf, size, file_) != nullptr;
}

std::size_t file_source::read_bytes(void* dst, std::size_t n) {
    return std::fread(dst, 1, n, file_);
}

void file_source::skip(std::uint64_t n) {
    // A seek beyond the end succeeds on a regular file and the next read then
    // finds the end, which is all the reader needs. Where seeking fails (a
    // pipe) the bytes are read and dropped.
    constexpr std::uint64_t step = std::uint64_t{1} << 62;
    std::uint64_t left = n;
    while (left > 0) {
        // Capping each seek at 2^62 keeps the value positive in a 64-bit off_t, so a huge n cannot
        // turn into a backward seek.
        const std::uint64_t part = std::min(left, step);
        if (fseeko(file_, static_cast<off_t>(part), SEEK_CUR) != 0)
            break;
        left -= part;
    }
    char sink[4096];
    while (left > 0) {
        const std::size_t got = std::fread(
            sink, 1, static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof sink)), file_);
        // End of file or a read error ends the skip; without this the loop would never finish.
        if (got == 0)
            return;
        left -= got;
    }
}

bool file_source::rewind() {
    // A seek clears the end-of-file flag but not the error flag, so both are reset first.
    std::clearerr(file_);
    return fseeko(file_, 0, SEEK_SET) == 0;
}

std::uint64_t file_source::remaining() const {
    struct stat st {};
    if (::fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    const off_t at = ftello(file_);
    // skip() may have moved beyond the end; the comparison then gives 0 instead of a negative
    // difference cast to a huge count.
    return at >= 0 && st.st_size > at ? static_cast<std::uint64_t>(st.st_size - at) : 0;
}

bool memory_source::read_line(char* buf, int size) {
    if (size <= 0 || pos_ >= size_)
        return false;
    // One byte is kept for the NUL: with size 5, "abcdefg\n" arrives as "abcd" and then "efg\n".
    const std::size_t room = static_cast<std::size_t>(size - 1);
    std::size_t len = std::min(room, size_ - pos_);
    if (const void* nl = std::memchr(data_ + pos_, '\n', len))
        len = static_cast<std::size_t>(static_cast<const unsigned char*>(nl) - (data_ + pos_)) + 1;
    std::memcpy(buf, data_ + pos_, len);
    buf[len] = '\0';
    pos_ += len;
    return true;
}

std::size_t memory_source::read_bytes(void* dst, std::size_t n) {
    const std::size_t len = std::min(n, size_ - pos_);
    if (len == 0)
        return 0;
    std::memcpy(dst, data_ + pos_, len);
    pos_ += len;
    return len;
}

void memory_source::skip(std::uint64_t n) {
    // The minimum is taken in 64 bits before narrowing, so the cast loses nothing.
    pos_ += static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - pos_));
}

bool memory_source::rewind() {
    pos_ = 0;
    return true;
}

} // namespace ngspice_raw
