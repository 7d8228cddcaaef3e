#pragma once

// Memory for pictures. A 1000x750 picture is 3 MB; taken fresh for every
// render from plain pages it costs hundreds of page faults, more than the
// drawing itself. Large buffers are therefore aligned for and advised to use
// huge pages, and their bytes are left for the drawing to write instead of
// being zeroed first.
#include <cstddef>
#include <new>
#include <utility>

namespace loop_render {

namespace detail {
void* allocate_pixels(std::size_t bytes);
void release_pixels(void* p, std::size_t bytes) noexcept;
} // namespace detail

template <class T> struct pixel_allocator {
    using value_type = T;
    pixel_allocator() = default;
    template <class U> pixel_allocator(const pixel_allocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(detail::allocate_pixels(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { detail::release_pixels(p, n * sizeof(T)); }
    // resize(n) leaves new bytes as they are; the picture overwrites them.
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <class U> bool operator==(const pixel_allocator<U>&) const noexcept { return true; }
};

} // namespace loop_render
