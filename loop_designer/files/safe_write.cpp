/*
 * Swaps in new contents through a scratch file and a rename, so path holds either its earlier
 * contents or the complete new ones. replace_file_through owns the scratch file; the first failure
 * is kept, skips the remaining sync and rename, and leads to the unlink. replace_file_safely
 * supplies a writer that opens the scratch path a second time and hands its descriptor to
 * write_all; the fsync on the first descriptor covers those bytes, both being open on the same
 * file.
 */
#include "files/safe_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace loop_files {

namespace {

// write may take fewer bytes than asked, so p and left move on by what it took. Empty contents
// succeed without a call.
std::optional<std::string> write_all(int fd, const std::string& contents) {
    const char* p = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::string(n < 0 ? std::strerror(errno) : "nothing could be written");
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> replace_file_through(const std::string& path,
                                                const scratch_writer& write) {
    std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkstemp puts its chosen letters over the X's in place, so it needs a writable, terminated
    // buffer.
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return std::string(std::strerror(errno));
    // mkstemp makes the file private; the result takes the permissions a
    // newly created file would have.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::optional<std::string> failure = write(name.data());
    // On disk before it replaces the earlier file: a file system that
    // reports a full disk only when the data goes out says so here.
    if (!failure && ::fsync(fd) != 0)
        failure = std::strerror(errno);
    // close stands first in the condition so that the descriptor is released after an earlier
    // failure too, whose cause is kept.
    if (::close(fd) != 0 && !failure)
        failure = std::strerror(errno);
    if (!failure && std::rename(name.data(), path.c_str()) != 0)
        failure = std::strerror(errno);
    if (failure)
        ::unlink(name.data());
    return failure;
}

std::optional<std::string> replace_file_safely(const std::string& path,
                                               const std::string& contents) {
    return replace_file_through(path, [&](const std::string& scratch) {
        int fd = ::open(scratch.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return std::optional<std::string>(std::strerror(errno));
        std::optional<std::string> failure = write_all(fd, contents);
        if (::close(fd) != 0 && !failure)
            failure = std::strerror(errno);
        return failure;
    });
}

} // namespace loop_files
