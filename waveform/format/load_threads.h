// Threads that help a large load along, on a machine with a core to spare.
//
// A load reads its file on its own thread; a tile_pipeline writes the
// filled tiles out on a helper thread meanwhile, so that the read and the
// de-interleave overlap, and a page_prefault has the kernel zero the
// columns' fresh pages on another. A large copy can be split over two
// threads (run_in_two).
//
// No thread outlives the call that started it or the object that owns it,
// so a library never leaves a thread behind in its host. A host that runs
// several loads at once keeps the cores busy already, and helpers for each
// would only make them take turns: a load counts itself (running_load) and
// takes helpers only while it runs alone.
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

// Whether a core sits idle now: fewer threads of the whole machine are
// runnable than it has cores for this process, the caller counted. Where
// every core is busy already, a helper only takes turns with the load on
// its core and slows it down.
bool core_to_spare() noexcept;

// When loads take helpers: while a core is idle (the default), or always
// (tests of the helpers' work on a busy machine), or never.
enum class helper_policy { when_idle, always, never };
void use_helpers(helper_policy policy) noexcept;

// A load's turn in that count, from begin() to end().
class running_load {
  public:
    running_load() = default;
    ~running_load() { end(); }
    running_load(const running_load&) = delete;
    running_load& operator=(const running_load&) = delete;
    void begin() noexcept;
    void end() noexcept;
    // True when no other load of this process runs beside this one.
    bool alone() const noexcept { return counted_ && loads_running() == 1; }

  private:
    bool counted_ = false;
};

// Tiles handed from the load's thread to a helper that writes them out,
// through a ring of slots. A tile takes tens of microseconds to fill or to
// write out, and a thread put to sleep takes about as long to wake, so the
// load's thread never sleeps on the helper: when tiles pile up (the helper
// is slower, or has no core to run on) it writes the oldest out itself. With
// no core to spare the load then runs much as it does without a helper.
class tile_pipeline {
  public:
    static constexpr int most_slots = 8;
    // Writes out one tile: `count` rows from row `first_row` on. Runs on
    // either thread, for different tiles at once; must not throw.
    using work = void (*)(void* context, const void* tile, std::size_t count,
                          std::int64_t first_row);

    tile_pipeline() = default;
    ~tile_pipeline() { stop(); }
    tile_pipeline(const tile_pipeline&) = delete;
    tile_pipeline& operator=(const tile_pipeline&) = delete;

    // Starts the helper thread for a ring of `slots` tiles (4 to
    // most_slots); false when the system has no thread to give (the caller
    // then writes its tiles out itself).
    bool start(work write_out, void* context, int slots) noexcept;
    bool running() const { return helper_.joinable(); }
    // Hands over the tile of slot `slot`, which the caller then leaves alone
    // until the slot comes round again; returns the next slot, once the
    // tile it held before is written out.
    int pass(int slot, const void* tile, std::size_t count, std::int64_t first_row) noexcept;
    // Returns once every tile handed over is written out.
    void drain() noexcept;
    // Drains and ends the helper thread.
    void stop() noexcept;

  private:
    void serve() noexcept;
    // Claims the oldest tile that no thread has taken yet and writes it
    // out; false when there is none.
    bool write_out_one() noexcept;
    // Returns once the tile handed over as number `number` is written out.
    void wait_for(std::uint32_t number) noexcept;
    std::uint32_t unclaimed() const noexcept { return handed_.load() - claimed_.load(); }

    struct job {
        const void* tile = nullptr;
        std::size_t count = 0;
        std::int64_t first_row = 0;
    };
    work write_out_ = nullptr;
    void* context_ = nullptr;
    job jobs_[most_slots];
    // Per slot: one past the number of the last tile written out from it.
    std::atomic<std::uint32_t> finished_[most_slots] = {};
    std::uint32_t slots_ = 4;
    std::atomic<std::uint32_t> handed_{0};  // tiles handed over so far
    std::atomic<std::uint32_t> claimed_{0}; // of which taken by a thread
    std::atomic<bool> loader_waiting_{false};
    std::atomic<bool> helper_asleep_{false};
    std::atomic<bool> quit_{false};
    std::mutex lock_;
    std::condition_variable helper_bell_;
    std::thread helper_;
};

// Faults in the memory of a load's columns on a helper thread while the
// load reads its file, in the order the load will write it: the kernel's
// zeroing of fresh pages, a load's largest cost after the read itself, then
// runs on the other core. Whichever thread touches a page first faults it
// in; the contents are never changed here.
class page_prefault {
  public:
    page_prefault() = default;
    ~page_prefault() { stop(); }
    page_prefault(const page_prefault&) = delete;
    page_prefault& operator=(const page_prefault&) = delete;

    // `columns` blocks of `column_bytes`, `stride_bytes` apart from
    // `first`, inside one mapping; the helper walks them a slice of every
    // column at a time. Columns shorter than a slice, which the load's first
    // tile writes to all at once, are faulted in before start() returns,
    // half on each thread. Nothing is started when no thread can be had.
    void start(void* first, std::size_t columns, std::size_t column_bytes,
               std::size_t stride_bytes) noexcept;
    // Stops the walk where it is and ends the thread.
    void stop() noexcept;

  private:
    std::atomic<bool> quit_{false};
    std::thread helper_;
};

// Runs first(context) on the caller's thread and second(context) on a helper
// thread at the same time when no load is running, a core is idle and a
// thread can be had; both on the caller's thread one after the other
// otherwise.
using split_job = void (*)(void* context);
void run_in_two(split_job first, split_job second, void* context) noexcept;

} // namespace vortan::waveform
