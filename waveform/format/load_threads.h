// A second thread for a large load, on a machine with a core to spare.
//
// A load reads its file on its own thread; a tile_pipeline writes the
// filled tiles out on a helper thread meanwhile, so that the read and the
// de-interleave overlap. And a large copy can be split over two threads
// (run_in_two).
//
// No thread outlives the call that started it or the object that owns it,
// so a library never leaves a thread behind in its host. A host that runs
// several loads at once keeps the cores busy already, and a helper for each
// would only make them take turns: a load counts itself (running_load) and
// takes a helper only while it runs alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vortan::waveform {

// Loads running in this process now.
int loads_running() noexcept;

// A load's turn in that count, from begin() to end().
class running_load {
  public:
    running_load() = default;
    ~running_load() { end(); }
    running_load(const running_load&) = delete;
    running_load& operator=(const running_load&) = delete;
    void begin() noexcept;
    void end() noexcept;
    // True when no other load runs beside this one.
    bool alone() const noexcept { return counted_ && loads_running() == 1; }

  private:
    bool counted_ = false;
};

// Tiles handed from the load's thread to a helper that writes them out, in
// order, through a ring of slots. A thread put to sleep takes tens of
// microseconds to wake, about what a tile takes to fill: so neither side is
// woken for every tile, only when half the ring is waiting for it. The side
// that is faster sleeps now and then; the slower one never waits.
class tile_pipeline {
  public:
    static constexpr int most_slots = 8;
    // Writes out one tile: `count` rows from row `first_row` on. Must not
    // throw.
    using work = void (*)(void* context, const void* tile, std::size_t count,
                          std::int64_t first_row);

    tile_pipeline() = default;
    ~tile_pipeline() { stop(); }
    tile_pipeline(const tile_pipeline&) = delete;
    tile_pipeline& operator=(const tile_pipeline&) = delete;

    // Starts the helper thread for a ring of `slots` tiles (2 to
    // most_slots); false when the system has no thread to give (the caller
    // then writes its tiles out itself).
    bool start(work write_out, void* context, int slots) noexcept;
    bool running() const { return helper_.joinable(); }
    // Hands over the tile of slot `slot`, which the caller then leaves alone
    // until the slot comes round again; returns the next slot, once the
    // helper is done with what it held before.
    int pass(int slot, const void* tile, std::size_t count, std::int64_t first_row) noexcept;
    // Waits until every tile handed over is written out.
    void drain() noexcept;
    // Drains and ends the helper thread.
    void stop() noexcept;

  private:
    void serve() noexcept;
    std::uint32_t waiting() const {
        return handed_.load(std::memory_order_seq_cst) - done_.load(std::memory_order_seq_cst);
    }
    // Puts the calling side to sleep until `ready` holds; `asleep` tells the
    // other side to wake it.
    template <class Ready>
    void sleep_until(std::condition_variable& bell, std::atomic<bool>& asleep, Ready ready);
    void wake(std::condition_variable& bell);

    struct job {
        const void* tile = nullptr;
        std::size_t count = 0;
        std::int64_t first_row = 0;
    };
    work write_out_ = nullptr;
    void* context_ = nullptr;
    job jobs_[most_slots];
    std::uint32_t slots_ = 2;
    // Each tile is passed with two counters alone; the lock and the bells
    // are for the rare sleep.
    std::atomic<std::uint32_t> handed_{0}; // tiles handed over so far
    std::atomic<std::uint32_t> done_{0};   // of which written out
    std::atomic<bool> helper_asleep_{false};
    std::atomic<bool> loader_asleep_{false};
    std::atomic<bool> draining_{false};
    std::atomic<bool> quit_{false};
    std::mutex lock_;
    std::condition_variable helper_bell_;
    std::condition_variable loader_bell_;
    std::thread helper_;
};

// Runs first(context) on the caller's thread and second(context) on a helper
// thread at the same time when no load is running and a thread can be had;
// both on the caller's thread one after the other otherwise.
using split_job = void (*)(void* context);
void run_in_two(split_job first, split_job second, void* context) noexcept;

} // namespace vortan::waveform
