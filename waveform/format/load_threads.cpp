#include "load_threads.h"

#include <atomic>
#include <system_error>

namespace vortan::waveform {

namespace {
std::atomic<int> loads_now{0};
} // namespace

int loads_running() noexcept {
    return loads_now.load(std::memory_order_relaxed);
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

bool tile_pipeline::start(work write_out, void* context, int slots) noexcept {
    if (running())
        return true;
    slots_ = static_cast<std::uint32_t>(slots < 2 ? 2 : slots > most_slots ? most_slots : slots);
    write_out_ = write_out;
    context_ = context;
    handed_ = 0;
    done_ = 0;
    helper_asleep_ = false;
    loader_asleep_ = false;
    draining_ = false;
    quit_ = false;
    try {
        helper_ = std::thread([this] { serve(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Each side announces its sleep before it looks at the counters a last time,
// and the other changes a counter before it looks at the announcement: one
// of the two sees the other, so no wake is lost.
template <class Ready>
void tile_pipeline::sleep_until(std::condition_variable& bell, std::atomic<bool>& asleep,
                                Ready ready) {
    std::unique_lock hold(lock_);
    asleep = true;
    bell.wait(hold, ready);
    asleep = false;
}

void tile_pipeline::wake(std::condition_variable& bell) {
    std::lock_guard hold(lock_);
    bell.notify_one();
}

void tile_pipeline::serve() noexcept {
    const std::uint32_t half = slots_ / 2;
    for (;;) {
        const std::uint32_t done = done_.load(std::memory_order_relaxed);
        if (handed_.load(std::memory_order_acquire) != done) {
            const job next = jobs_[done % slots_];
            write_out_(context_, next.tile, next.count, next.first_row);
            done_.store(done + 1);
            // The loader sleeps until half the ring is free, or all of it
            // when it drains.
            if (loader_asleep_ && (waiting() <= half))
                wake(loader_bell_);
            continue;
        }
        if (quit_)
            return;
        // Nothing to do until half the ring is full, or the loader wants it
        // all written out now.
        sleep_until(helper_bell_, helper_asleep_, [&] {
            const std::uint32_t w = waiting();
            return quit_ || w >= half || (draining_ && w > 0);
        });
    }
}

int tile_pipeline::pass(int slot, const void* tile, std::size_t count,
                        std::int64_t first_row) noexcept {
    const std::uint32_t half = slots_ / 2;
    const std::uint32_t handed = handed_.load(std::memory_order_relaxed);
    jobs_[handed % slots_] = {tile, count, first_row};
    handed_.store(handed + 1);
    if (helper_asleep_ && waiting() >= half)
        wake(helper_bell_);
    // The next slot is free once the helper is done with the tile handed
    // over a ring ago.
    if (waiting() >= slots_)
        sleep_until(loader_bell_, loader_asleep_, [&] { return waiting() <= half; });
    return (slot + 1) % static_cast<int>(slots_);
}

void tile_pipeline::drain() noexcept {
    if (!running() || waiting() == 0)
        return;
    draining_ = true;
    if (helper_asleep_)
        wake(helper_bell_);
    sleep_until(loader_bell_, loader_asleep_, [&] { return waiting() == 0; });
    draining_ = false;
}

void tile_pipeline::stop() noexcept {
    if (!running())
        return;
    drain();
    quit_ = true;
    wake(helper_bell_);
    helper_.join();
}

void run_in_two(split_job first, split_job second, void* context) noexcept {
    if (loads_running() == 0) {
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
