// Memory for bulk values: the hundreds of MiB that a waveform load holds.
//
// On these machines the first touch of a fresh 4 KiB page is what a load of
// plain heap memory spends most of its time on, and zeroing a buffer that a
// read overwrites at once doubles the traffic. So every reader takes its
// bulk values from here: one private mapping per buffer, advised for
// transparent huge pages (shared anonymous memory gets none), never zeroed
// by us (the kernel hands out zero pages, and only what is touched becomes
// resident), and filled by large read() calls straight into place.
#pragma once

#include <cstddef>
#include <utility>

namespace vortan::waveform {

// A buffer that a load reads through over and over (a staging tile, a read
// buffer) takes a whole huge page, one fault instead of one per 4 KiB, when
// the load moves at least this much; a small file is not worth zeroing a
// huge page for.
inline constexpr std::size_t bulk_load_bytes = std::size_t{8} << 20;

class bulk_buffer {
  public:
    bulk_buffer() = default;
    ~bulk_buffer() { reset(); }
    bulk_buffer(bulk_buffer&& other) noexcept;
    bulk_buffer& operator=(bulk_buffer&& other) noexcept;
    bulk_buffer(const bulk_buffer&) = delete;
    bulk_buffer& operator=(const bulk_buffer&) = delete;

    // Replaces the buffer by one of at least `bytes` bytes, not zeroed: what
    // a reader reads into it, it overwrites anyway. False (and empty) when
    // the memory cannot be had.
    // Buffers of a huge page or more get huge pages; `whole_huge_page` asks
    // for one for a smaller buffer too (a buffer that is used over and over,
    // where one fault is cheaper than one per 4 KiB).
    bool allocate(std::size_t bytes, bool whole_huge_page = false);
    // As allocate, with every byte zero, for a buffer that a reader may leave
    // partly unwritten. Only the allocator knows which of its blocks are
    // zero already (a fresh mapping is, a block from the heap is not), so
    // only it clears, and only what needs it.
    bool allocate_zeroed(std::size_t bytes);
    void reset() noexcept;

    void* data() const { return data_; }
    std::size_t size() const { return size_; }
    template <class T> T* as() const { return static_cast<T*>(data_); }

  private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;   // bytes mapped; 0 for a block from the heap
    std::size_t capacity_ = 0; // bytes of the heap block
};

// Many small zero-filled records (name nodes, header frames) carved out of
// huge pages and released all at once: a load of 2,000 names then costs one
// fault rather than one per 4 KiB of nodes.
class bulk_arena {
  public:
    // `count` zeroed items of `size` bytes, 16-byte aligned; nullptr when the
    // memory cannot be had.
    void* allocate(std::size_t count, std::size_t size);
    // Releases everything allocated so far.
    void reset() noexcept;

  private:
    bulk_buffer chunks_[48];
    int used_chunks_ = 0;
    std::size_t taken_ = 0; // bytes taken from the last chunk
};

// Advises the whole huge pages that lie inside [block, block + bytes) for
// transparent huge pages: for memory that someone else allocated (a host's
// arrays), where only the aligned middle may be advised. Harmless where the
// advice is refused or the block holds no whole huge page.
void advise_huge_pages(void* block, std::size_t bytes) noexcept;

// read() until `bytes` have arrived, the file ends or a read fails; returns
// the bytes read. Interrupted calls are repeated.
std::size_t read_fully(int fd, void* into, std::size_t bytes) noexcept;

} // namespace vortan::waveform
