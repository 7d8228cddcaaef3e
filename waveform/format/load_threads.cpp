#include "load_threads.h"

#include <atomic>
#include <system_error>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vortan::waveform {

namespace {
std::atomic<int> loads_now{0};
std::atomic<helper_policy> helpers_taken{helper_policy::when_idle};
} // namespace

int loads_running() noexcept {
    return loads_now.load(std::memory_order_relaxed);
}

void use_helpers(helper_policy policy) noexcept {
    helpers_taken.store(policy, std::memory_order_relaxed);
}

bool core_to_spare() noexcept {
    if (const helper_policy policy = helpers_taken.load(std::memory_order_relaxed);
        policy != helper_policy::when_idle)
        return policy == helper_policy::always;
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) != 0)
        return false;
    const int usable = CPU_COUNT(&cores);
    if (usable < 2)
        return false;
    // The kernel's count of runnable threads, this one among them: the
    // fourth field of /proc/loadavg, "running/total". (/proc/stat has it
    // too, but behind a line of interrupt counts that grows with the
    // machine.)
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[256];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return false;
    text[got] = '\0';
    int running = 0;
    if (std::sscanf(text, "%*s %*s %*s %d/", &running) != 1)
        return false;
    return running < usable;
}

void running_load::begin() noexcept {
    if (!counted_)
        loads_now.fetch_add(1, std::memory_order_relaxed);
    counted_ = true;
}

void running_load::end() noexcept {
    if (counted_)
        loads_now.fetch_sub(1, std::memory_order_relaxed);
    counted_ = false;
}

namespace {
// The load's thread wakes a sleeping helper once this many tiles wait for
// it, and writes tiles out itself once all but one slot of the ring wait.
constexpr std::uint32_t wake_helper_at = 1;
// The columns' pages are faulted in a slice of every column at a time.
constexpr std::size_t prefault_slice = std::size_t{2} << 20;
// A helper out of work looks for more this often before it sleeps.
constexpr int looks_before_sleep = 256;

void pause() noexcept {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// Faults in [first, first + bytes) for writing; the contents stay as they
// are. False when the kernel cannot (an older one lacks the call).
bool populate(std::uintptr_t first, std::size_t bytes) noexcept {
    constexpr std::size_t page = 4096;
    const std::uintptr_t from = first / page * page;
    const std::uintptr_t to = (first + bytes + page - 1) / page * page;
    return ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
}

void populate_in_two(void* first, std::size_t bytes) noexcept {
    const auto start = reinterpret_cast<std::uintptr_t>(first);
    // The halves meet on a huge page, so that neither thread faults in a
    // page of the other's.
    constexpr std::size_t huge_page = std::size_t{2} << 20;
    const std::size_t half = (bytes / 2 + huge_page - 1) / huge_page * huge_page;
    if (half >= bytes) {
        populate(start, bytes);
        return;
    }
    try {
        std::thread second([=] { populate(start + half, bytes - half); });
        populate(start, half);
        second.join();
    } catch (const std::system_error&) {
        populate(start, bytes);
    }
}

} // namespace

bool tile_pipeline::start(work write_out, void* context, int slots) noexcept {
    if (running())
        return true;
    slots_ = static_cast<std::uint32_t>(slots < 4 ? 4 : slots > most_slots ? most_slots : slots);
    write_out_ = write_out;
    context_ = context;
    for (auto& f : finished_)
        f = 0;
    handed_ = 0;
    claimed_ = 0;
    loader_waiting_ = false;
    helper_asleep_ = false;
    quit_ = false;
    try {
        helper_ = std::thread([this] { serve(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool tile_pipeline::write_out_one() noexcept {
    std::uint32_t number = claimed_.load();
    do {
        if (number == handed_.load())
            return false;
    } while (!claimed_.compare_exchange_weak(number, number + 1));
    const job& next = jobs_[number % slots_];
    write_out_(context_, next.tile, next.count, next.first_row);
    std::atomic<std::uint32_t>& done = finished_[number % slots_];
    done.store(number + 1);
    // Announced before the loader looks at `done` a last time, and looked
    // at here after `done` changed: one of the two sees the other.
    if (loader_waiting_.load())
        done.notify_all();
    return true;
}

void tile_pipeline::wait_for(std::uint32_t number) noexcept {
    std::atomic<std::uint32_t>& done = finished_[number % slots_];
    while (done.load() <= number) {
        if (write_out_one())
            continue;
        // The helper is writing it out now.
        loader_waiting_.store(true);
        if (const std::uint32_t seen = done.load(); seen <= number)
            done.wait(seen);
        loader_waiting_.store(false);
    }
}

void tile_pipeline::serve() noexcept {
    for (;;) {
        bool worked = false;
        for (int look = 0; look < looks_before_sleep && !worked; ++look) {
            worked = write_out_one();
            if (!worked)
                pause();
        }
        if (worked)
            continue;
        std::unique_lock hold(lock_);
        if (quit_)
            return;
        helper_asleep_ = true;
        helper_bell_.wait(hold, [this] { return quit_ || unclaimed() > 0; });
        helper_asleep_ = false;
    }
}

int tile_pipeline::pass(int slot, const void* tile, std::size_t count,
                        std::int64_t first_row) noexcept {
    const std::uint32_t number = handed_.load();
    jobs_[number % slots_] = {tile, count, first_row};
    handed_.store(number + 1);
    if (helper_asleep_.load() && unclaimed() >= wake_helper_at) {
        std::lock_guard hold(lock_);
        helper_bell_.notify_one();
    }
    // Tiles waiting longer would leave the cache before they are read.
    while (unclaimed() >= slots_ - 1 && write_out_one()) {
    }
    // The next slot is free once the tile handed over a ring ago is out.
    if (number + 1 >= slots_)
        wait_for(number + 1 - slots_);
    return (slot + 1) % static_cast<int>(slots_);
}

void tile_pipeline::drain() noexcept {
    if (!running())
        return;
    while (write_out_one()) {
    }
    const std::uint32_t handed = handed_.load();
    for (std::uint32_t n = handed > slots_ ? handed - slots_ : 0; n < handed; ++n)
        wait_for(n);
}

void tile_pipeline::stop() noexcept {
    if (!running())
        return;
    drain();
    {
        std::lock_guard hold(lock_);
        quit_ = true;
    }
    helper_bell_.notify_one();
    helper_.join();
}

void page_prefault::start(void* first, std::size_t columns, std::size_t column_bytes,
                          std::size_t stride_bytes) noexcept {
    stop();
    // Columns shorter than a slice are all written from the first tile on:
    // a walk could never get ahead of the load, only fault the same pages
    // in beside it. They are faulted in now, half on each thread.
    if (column_bytes <= prefault_slice) {
        populate_in_two(first, (columns - 1) * stride_bytes + column_bytes);
        return;
    }
    quit_ = false;
    auto walk = [this, first, columns, column_bytes, stride_bytes] {
        constexpr std::size_t slice = prefault_slice;
        const auto base = reinterpret_cast<std::uintptr_t>(first);
        for (std::size_t at = 0; at < column_bytes; at += slice) {
            const std::size_t end = at + slice < column_bytes ? at + slice : column_bytes;
            for (std::size_t c = 0; c < columns; ++c) {
                if (quit_.load(std::memory_order_relaxed) ||
                    !populate(base + c * stride_bytes + at, end - at))
                    return;
            }
        }
    };
    try {
        helper_ = std::thread(walk);
    } catch (const std::system_error&) {
    }
}

void page_prefault::stop() noexcept {
    if (!helper_.joinable())
        return;
    quit_ = true;
    helper_.join();
}

void run_in_two(split_job first, split_job second, void* context) noexcept {
    if (loads_running() == 0 && core_to_spare()) {
        try {
            std::thread helper(second, context);
            first(context);
            helper.join();
            return;
        } catch (const std::system_error&) {
        }
    }
    first(context);
    second(context);
}

} // namespace vortan::waveform
