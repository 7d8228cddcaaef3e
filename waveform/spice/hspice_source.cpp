/*
 * Serves reads from a window of bytes, either the caller's memory or a buffer filled from the byte
 * source. When the window runs out, read calls refill, which loads the next one at the current
 * position. A seek outside the window only drops it, so peek finds nothing until a read has
 * refilled.
 */
#include "hspice_source.h"

#include "spice_data_host.h"

#include <initializer_list>

namespace {
constexpr std::size_t big_buffer = std::size_t{1} << 20;
constexpr std::size_t small_buffer = 4096;
} // namespace

hs_source::hs_source(vortan::waveform::byte_source& bytes) {
    if (const auto whole = bytes.in_memory(); !whole.empty()) {
        data_ = whole.data();
        size_ = whole.size();
        return;
    }
    bytes_ = &bytes;
    // Working memory comes from the host like every other buffer of a call;
    // when a megabyte cannot be had a page still works, only slower.
    for (std::size_t want : {big_buffer, small_buffer}) {
        own_ = static_cast<unsigned char*>(spice_calloc(want, 1));
        if (own_ != nullptr) {
            own_size_ = want;
            break;
        }
    }
}

hs_source::hs_source(const void* data, std::size_t size)
    : data_(static_cast<const unsigned char*>(data)), size_(size) {}

hs_source::~hs_source() {
    spice_free(own_);
}

void hs_source::refill() {
    // Taken before the pointers are cleared, since tell() is computed from them; stored in base_,
    // the position survives even when no bytes follow.
    const std::int64_t at = tell();
    base_ = at;
    buf_ = cur_ = end_ = nullptr;
    if (data_ != nullptr) {
        if (at < static_cast<std::int64_t>(size_)) {
            buf_ = cur_ = data_ + at;
            end_ = data_ + size_;
        }
        return;
    }
    if (bytes_ == nullptr || own_ == nullptr) {
        return;
    }
    if (!bytes_->seek(static_cast<std::uint64_t>(at))) {
        return;
    }
    const std::size_t got = bytes_->read(own_, own_size_);
    buf_ = cur_ = own_;
    end_ = own_ + got;
}

std::size_t hs_source::read(void* dst, std::size_t n) {
    auto* out = static_cast<unsigned char*>(dst);
    std::size_t done = 0;
    while (done < n) {
        if (cur_ == end_) {
            refill();
            // Still empty after a refill means the end, a failed seek or no buffer, so the count
            // comes back short.
            if (cur_ == end_) {
                break;
            }
        }
        std::size_t take = static_cast<std::size_t>(end_ - cur_);
        if (take > n - done) {
            take = n - done;
        }
        std::memcpy(out + done, cur_, take);
        cur_ += take;
        done += take;
    }
    return done;
}

bool hs_source::seek(std::int64_t position) {
    if (position < 0) {
        return false;
    }
    // The end itself counts as inside: with base_ 4096 and 100 bytes held, 4196 keeps the window
    // and 4197 drops it.
    if (buf_ != nullptr && position >= base_ && position <= base_ + (end_ - buf_)) {
        cur_ = buf_ + (position - base_);
        return true;
    }
    base_ = position;
    buf_ = cur_ = end_ = nullptr;
    return true;
}
