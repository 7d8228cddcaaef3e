#include "render/pixel_buffer.h"

#include <sys/mman.h>

#include <cstdlib>

namespace loop_render::detail {

namespace {
constexpr std::size_t huge_page = std::size_t{2} << 20;
// Below this a buffer is an ordinary allocation.
constexpr std::size_t large = std::size_t{1} << 20;
} // namespace

void* allocate_pixels(std::size_t bytes) {
    if (bytes < large) {
        void* p = std::malloc(bytes ? bytes : 1);
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    std::size_t rounded = (bytes + huge_page - 1) / huge_page * huge_page;
    void* p = std::aligned_alloc(huge_page, rounded);
    if (!p)
        throw std::bad_alloc();
    // Only advice: where the kernel has no huge pages the buffer still works.
    ::madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

void release_pixels(void* p, std::size_t) noexcept {
    std::free(p);
}

} // namespace loop_render::detail
