// n = read_floor(path): reads the whole file into fresh private memory
// advised for huge pages, lets it go, and returns the bytes read.
//
// The floor of the readers' Octave benchmarks: the least work there is for
// "the file's values in memory", measured in the same host and run as the
// extension and Octave's own fread.
#include "mex.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

void mexFunction(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    char path[4096];
    if (nrhs != 1 || mxGetString(prhs[0], path, sizeof path) != 0)
        mexErrMsgTxt("read_floor: one path, please");
    const int fd = ::open(path, O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        mexErrMsgTxt("read_floor: file can't be opened");
    const std::size_t huge = std::size_t{2} << 20;
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::size_t length = (size + huge - 1) / huge * huge + huge;
    void* block =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        ::close(fd);
        mexErrMsgTxt("read_floor: no memory");
    }
    auto* at =
        reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(block) + huge - 1) / huge * huge);
    ::madvise(at, length - huge, MADV_HUGEPAGE);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, at + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    ::munmap(block, length);
    plhs[0] = mxCreateDoubleScalar(static_cast<double>(done));
}
