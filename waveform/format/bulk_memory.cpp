#include "bulk_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

namespace vortan::waveform {

namespace {

// Transparent huge pages are 2 MiB on the machines we run on; a buffer that
// starts on such a boundary gets whole huge pages from its first byte.
constexpr std::size_t huge_page = std::size_t{2} << 20;
constexpr std::size_t first_chunk = std::size_t{64} << 10;

std::size_t round_up(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

// Set once the thread's cache below is gone. A buffer that outlives it (one
// held by a library's process-wide store, freed by the static destructors
// that run after the main thread's thread_local ones at exit) must go
// straight back to the heap: the cache's slots are freed already. A plain
// bool, so that it is still there when the cache is not.
thread_local bool small_blocks_gone = false;

// The small buffers of the last loads, kept for the next: a host that loads
// many small files would otherwise have the heap give their pages back and
// fault them in again on every load.
class small_block_cache {
  public:
    ~small_block_cache() {
        for (auto& b : blocks_)
            std::free(b.data);
        small_blocks_gone = true;
    }
    // A block of at least `bytes`, from the cache or the heap; its capacity
    // in `capacity`.
    void* take(std::size_t bytes, std::size_t& capacity) {
        if (small_blocks_gone) {
            capacity = bytes;
            return std::malloc(bytes);
        }
        block* best = nullptr;
        for (auto& b : blocks_)
            if (b.data != nullptr && b.capacity >= bytes &&
                (best == nullptr || b.capacity < best->capacity))
                best = &b;
        if (best == nullptr) {
            capacity = bytes;
            return std::malloc(bytes);
        }
        capacity = best->capacity;
        return std::exchange(best->data, nullptr);
    }
    void give(void* data, std::size_t capacity) {
        if (small_blocks_gone) {
            std::free(data);
            return;
        }
        block* slot = nullptr;
        for (auto& b : blocks_)
            if (slot == nullptr || b.data == nullptr ||
                (slot->data != nullptr && b.capacity < slot->capacity))
                slot = &b;
        if (slot->data != nullptr && slot->capacity >= capacity) {
            std::free(data);
            return;
        }
        std::free(slot->data);
        *slot = {data, capacity};
    }

  private:
    struct block {
        void* data = nullptr;
        std::size_t capacity = 0;
    };
    block blocks_[4];
};

thread_local small_block_cache small_blocks;

} // namespace

bulk_buffer::bulk_buffer(bulk_buffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)), capacity_(std::exchange(other.capacity_, 0)) {}

bulk_buffer& bulk_buffer::operator=(bulk_buffer&& other) noexcept {
    if (this != &other) {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

bool bulk_buffer::allocate(std::size_t bytes, bool whole_huge_page) {
    reset();
    if (bytes == 0)
        bytes = 1;
    if (bytes > SIZE_MAX / 2)
        return false;
    // Small buffers come from the heap, which a program that loads many
    // small files reuses without faulting pages in again; a large one is
    // mapped with a huge page of slack so that it can start on a huge-page
    // boundary.
    const bool large = whole_huge_page || bytes >= huge_page;
    if (!large) {
        data_ = small_blocks.take(bytes, capacity_);
        if (data_ == nullptr)
            return false;
        size_ = bytes;
        mapped_ = 0;
        return true;
    }
    const std::size_t length = round_up(bytes, huge_page);
    void* p = ::mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const auto aligned = round_up(start, huge_page);
    if (aligned > start)
        ::munmap(p, aligned - start);
    if (std::size_t tail = huge_page - (aligned - start); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    data_ = reinterpret_cast<void*>(aligned);
    size_ = bytes;
    mapped_ = length;
    ::madvise(data_, mapped_, MADV_HUGEPAGE);
    return true;
}

bool bulk_buffer::allocate_zeroed(std::size_t bytes) {
    if (!allocate(bytes))
        return false;
    if (mapped_ == 0)
        std::memset(data_, 0, size_);
    return true;
}

void bulk_buffer::reset() noexcept {
    if (data_ != nullptr && mapped_ == 0)
        small_blocks.give(data_, capacity_);
    else if (data_ != nullptr)
        ::munmap(data_, mapped_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

void* bulk_arena::allocate(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / 4 / size)
        return nullptr;
    const std::size_t bytes = round_up(count * size > 0 ? count * size : 1, 16);
    if (used_chunks_ == 0 || taken_ + bytes > chunks_[used_chunks_ - 1].size()) {
        // The first chunk is small, for the few names of a small file; then
        // huge pages, doubling, so a few dozen chunks hold anything an
        // address space can.
        if (used_chunks_ == static_cast<int>(std::size(chunks_)))
            return nullptr;
        const bool first = used_chunks_ == 0;
        std::size_t chunk =
            first ? first_chunk : huge_page << (used_chunks_ < 11 ? used_chunks_ - 1 : 10);
        if (chunk < bytes)
            chunk = round_up(bytes, huge_page);
        if (!chunks_[used_chunks_].allocate(chunk, !first))
            return nullptr;
        ++used_chunks_;
        taken_ = 0;
    }
    void* p = chunks_[used_chunks_ - 1].as<char>() + taken_;
    taken_ += bytes;
    std::memset(p, 0, bytes);
    return p;
}

void bulk_arena::reset() noexcept {
    for (int i = 0; i < used_chunks_; ++i)
        chunks_[i].reset();
    used_chunks_ = 0;
    taken_ = 0;
}

void advise_huge_pages(void* block, std::size_t bytes) noexcept {
    auto start = reinterpret_cast<std::uintptr_t>(block);
    if (block == nullptr || bytes > UINTPTR_MAX - start)
        return;
    std::uintptr_t first = round_up(start, huge_page);
    std::uintptr_t last = (start + bytes) / huge_page * huge_page;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

std::size_t read_fully(int fd, void* into, std::size_t bytes) noexcept {
    auto* at = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < bytes) {
        // Linux reads at most about 2 GiB per call.
        std::size_t want = bytes - done;
        if (want > (std::size_t{1} << 30))
            want = std::size_t{1} << 30;
        ssize_t n = ::read(fd, at + done, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace vortan::waveform
