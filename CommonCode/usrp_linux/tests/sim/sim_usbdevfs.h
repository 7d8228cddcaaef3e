// A simulated usbdevfs that stands in for the kernel where no USB device
// exists. It holds submitted requests in flight until the test (playing the
// device) completes them, in order or not, with data, short or zero lengths,
// error statuses, or because they were discarded; it can fail submissions and
// reaps. Like the kernel it writes a request's status, length and input data
// back into the caller's request block only when the request is reaped.
//
// Anything the engine does that a kernel would reject or that would hang a
// real process (a request submitted twice, a wait with nothing in flight) is
// recorded in faults() and answered with an error.
#pragma once

#include "usbdevfs_kernel.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

struct usbdevfs_urb;

class sim_usbdevfs final : public usbdevfs_kernel {
  public:
    explicit sim_usbdevfs(int fd) : d_fd(fd) {}

    int ioctl(int fd, unsigned long request, void* arg) override;

    // What the engine handed over, as it was at submission.
    struct submission {
        usbdevfs_urb* urb;
        unsigned char endpoint;
        void* buffer;
        int length;
    };
    const std::vector<submission>& submissions() const { return d_submissions; }
    const std::vector<usbdevfs_urb*>& discards() const { return d_discards; }
    // Submitted and not completed, oldest first.
    std::vector<usbdevfs_urb*> in_flight() const;
    std::size_t completed_count() const { return d_done.size(); }
    // In flight or completed and not yet reaped.
    bool holds(const usbdevfs_urb* urb) const;
    const std::vector<std::string>& faults() const { return d_faults; }
    // Bytes the device has taken from output requests, in completion order.
    const std::vector<unsigned char>& received() const { return d_received; }

    // Playing the device. actual_length -1 means the whole request. Input
    // requests get `data` when it is given, otherwise the next bytes of the
    // input stream (see stream_byte).
    void complete(usbdevfs_urb* urb, int status = 0, int actual_length = -1,
                  std::vector<unsigned char> data = {});
    void complete_oldest(int status = 0, int actual_length = -1);
    void complete_all();
    // Byte i of the input stream the device produces.
    static unsigned char stream_byte(std::uint64_t i) {
        return static_cast<unsigned char>(i ^ (i >> 8) ^ (i >> 16));
    }
    std::uint64_t stream_position() const { return d_stream_pos; }
    // A completion of a request nobody submitted on this descriptor.
    void inject_foreign(usbdevfs_urb* urb);

    // Policies.
    // Each submission completes at once, in full (a device that keeps up).
    void set_instant(bool on) { d_instant = on; }
    // Whether input completions write stream bytes, and whether submissions
    // and output bytes are kept in submissions() and received() (all off for
    // benchmarks, which make millions of requests).
    void set_fill_input(bool on) { d_fill_input = on; }
    void set_record_submissions(bool on) { d_record = on; }
    // After `after` more successful ones, the next `count` submissions (-1:
    // all) fail with err.
    void fail_submissions(int err, int count = -1, int after = 0);
    // With nothing completed, the next `count` reaps (-1: all; waiting or
    // not) fail with err
    // (ENODEV once the device is unplugged, EINTR for a signal...).
    void fail_reaps(int err, int count = -1);
    // The status a discarded request completes with.
    void set_cancel_status(int status) { d_cancel_status = status; }
    // false: a discard only marks the request; it completes on a later wait.
    void set_cancel_completes(bool on) { d_cancel_completes = on; }
    // Called when a waiting reap finds nothing completed; by default the
    // oldest request in flight completes (discarded ones as cancelled).
    std::function<void(sim_usbdevfs&)> on_wait;

  private:
    struct flight {
        usbdevfs_urb* urb;
        bool cancelled;
    };
    struct done {
        usbdevfs_urb* urb;
        int status;
        int actual_length;
        std::uint64_t stream_pos; // where the data comes from when data is empty
        std::vector<unsigned char> data;
    };

    int submit(usbdevfs_urb* urb);
    int discard(usbdevfs_urb* urb);
    int reap(void* arg, bool may_wait);
    void finish(usbdevfs_urb* urb, int status, int actual_length, std::vector<unsigned char> data);
    int fault(std::string what, int err);

    int d_fd;
    bool d_instant = false;
    bool d_fill_input = true;
    bool d_record = true;
    int d_submit_error = 0;
    int d_submit_failures = 0;
    int d_submit_passes = 0;
    int d_reap_error = 0;
    int d_reap_failures = 0;
    int d_cancel_status = -ECONNRESET; // what an unlinked request reports
    bool d_cancel_completes = true;
    std::uint64_t d_stream_pos = 0;
    std::deque<flight> d_in_flight;
    std::deque<done> d_done;
    std::unordered_set<const usbdevfs_urb*> d_held; // in flight or done
    std::vector<submission> d_submissions;
    std::vector<usbdevfs_urb*> d_discards;
    std::vector<unsigned char> d_received;
    std::vector<std::string> d_faults;
};
