/*
 * Plays the kernel's side of usbdevfs in memory, so that the engine can be tested without a
 * device. A request accepted by submit is held and put in flight, or finished at once in instant
 * mode. Completing or cancelling it passes it through finish to the done queue, and reap hands it
 * back and ends the hold. Tests choose when completions happen, directly or through on_wait, which
 * runs inside a waiting reap. Results are error numbers returned directly, with 0 for success, and
 * misuse is also recorded as a fault.
 */
#include "sim_usbdevfs.h"

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

bool is_input(const usbdevfs_urb* urb) {
    return (urb->endpoint & 0x80) != 0;
}

} // namespace

int sim_usbdevfs::ioctl(int fd, unsigned long request, void* arg) {
    if (fd != d_fd)
        return fault("request on descriptor " + std::to_string(fd), EBADF);
    switch (request) {
    case USBDEVFS_SUBMITURB:
        return submit(static_cast<usbdevfs_urb*>(arg));
    case USBDEVFS_DISCARDURB:
        return discard(static_cast<usbdevfs_urb*>(arg));
    case USBDEVFS_REAPURB:
        return reap(arg, true);
    case USBDEVFS_REAPURBNDELAY:
        return reap(arg, false);
    default:
        return fault("unknown request " + std::to_string(request), ENOTTY);
    }
}

int sim_usbdevfs::fault(std::string what, int err) {
    d_faults.push_back(std::move(what));
    return err;
}

int sim_usbdevfs::submit(usbdevfs_urb* urb) {
    if (urb == nullptr)
        return fault("submission of no request", EFAULT);
    // The hold lasts until the reap, so a request that has completed but was not collected may not
    // be submitted again either.
    if (d_held.count(urb) != 0)
        return fault("request submitted while the kernel still holds it", EINVAL);
    if (urb->type != USBDEVFS_URB_TYPE_BULK || urb->flags != 0 || urb->signr != 0)
        return fault("not a plain bulk request", EINVAL);
    if (urb->buffer == nullptr || urb->buffer_length < 0 || urb->buffer_length > 16384)
        return fault("bad buffer of " + std::to_string(urb->buffer_length) + " bytes", EINVAL);
    // Passes are used up before failures: with a count of 1 after 1 pass, the first submission
    // succeeds, the second is refused and the third succeeds. A negative count is never lowered,
    // so it refuses until it is changed. A refused request is neither logged nor held.
    if (d_submit_passes > 0)
        --d_submit_passes;
    else if (d_submit_failures != 0) {
        if (d_submit_failures > 0)
            --d_submit_failures;
        return d_submit_error;
    }
    if (d_record)
        d_submissions.push_back({urb, urb->endpoint, urb->buffer, urb->buffer_length});
    d_held.insert(urb);
    if (d_instant)
        finish(urb, 0, -1, {});
    else
        d_in_flight.push_back({urb, false});
    return 0;
}

int sim_usbdevfs::discard(usbdevfs_urb* urb) {
    auto it = std::find_if(d_in_flight.begin(), d_in_flight.end(),
                           [urb](const flight& f) { return f.urb == urb; });
    if (it == d_in_flight.end() || it->cancelled)
        return EINVAL; // already completed, or never submitted
    d_discards.push_back(urb);
    it->cancelled = true;
    // The length of 0 keeps finish from reading the buffer of a cancelled write, which the test
    // may have released by now. Without this step the request stays in flight, marked, until
    // something completes it.
    if (d_cancel_completes)
        complete(urb, d_cancel_status, 0);
    return 0;
}

int sim_usbdevfs::reap(void* arg, bool may_wait) {
    if (arg == nullptr)
        return fault("reap into no pointer", EFAULT);
    // An injected failure applies only while nothing is done, so whatever completed before the
    // device went can still be collected.
    if (d_done.empty() && d_reap_failures != 0) {
        if (d_reap_failures > 0)
            --d_reap_failures;
        return d_reap_error;
    }
    if (d_done.empty() && may_wait) {
        if (on_wait)
            on_wait(*this);
        else if (!d_in_flight.empty())
            complete_oldest();
        if (d_done.empty())
            return fault("a waiting reap with nothing to complete would never return", EDEADLK);
    }
    if (d_done.empty())
        return EAGAIN;

    // This refers into the queue, so everything needed is copied out before pop_front destroys the
    // entry.
    done& d = d_done.front();
    usbdevfs_urb* urb = d.urb;
    urb->status = d.status;
    urb->actual_length = d.actual_length;
    if (is_input(urb) && d.actual_length > 0) {
        auto* buf = static_cast<unsigned char*>(urb->buffer);
        if (!d.data.empty())
            std::memcpy(buf, d.data.data(), d.data.size());
        else if (d_fill_input)
            for (int i = 0; i < d.actual_length; ++i)
                buf[i] = stream_byte(d.stream_pos + static_cast<std::uint64_t>(i));
    }
    d_done.pop_front();
    d_held.erase(urb);
    *static_cast<usbdevfs_urb**>(arg) = urb;
    return 0;
}

void sim_usbdevfs::complete(usbdevfs_urb* urb, int status, int actual_length,
                            std::vector<unsigned char> data) {
    auto it = std::find_if(d_in_flight.begin(), d_in_flight.end(),
                           [urb](const flight& f) { return f.urb == urb; });
    if (it == d_in_flight.end()) {
        fault("completion of a request not in flight", 0);
        return;
    }
    d_in_flight.erase(it);
    finish(urb, status, actual_length, std::move(data));
}

void sim_usbdevfs::finish(usbdevfs_urb* urb, int status, int actual_length,
                          std::vector<unsigned char> data) {
    // Explicit data decides the length, whatever was passed; without data, a negative length
    // stands for the whole buffer.
    if (!data.empty())
        actual_length = static_cast<int>(data.size());
    else if (actual_length < 0)
        actual_length = urb->buffer_length;
    // The position is taken at completion, so stream bytes follow completion order: after 100
    // bytes from position 0, the next request starts at 100. Failed requests and those with
    // explicit data do not advance it.
    std::uint64_t pos = d_stream_pos;
    if (is_input(urb)) {
        if (data.empty() && status == 0)
            d_stream_pos += static_cast<std::uint64_t>(actual_length);
    } else if (status == 0 && d_record) {
        // The device reads the caller's memory now, which is why it must stay
        // untouched until the request is back.
        const auto* src = static_cast<const unsigned char*>(urb->buffer);
        d_received.insert(d_received.end(), src, src + actual_length);
    }
    d_done.push_back({urb, status, actual_length, pos, std::move(data)});
}

void sim_usbdevfs::complete_oldest(int status, int actual_length) {
    if (d_in_flight.empty()) {
        fault("nothing in flight to complete", 0);
        return;
    }
    flight f = d_in_flight.front();
    d_in_flight.pop_front();
    // A request already cancelled ends with the cancel status and no data, whatever result the
    // caller asked for.
    if (f.cancelled)
        finish(f.urb, d_cancel_status, 0, {});
    else
        finish(f.urb, status, actual_length, {});
}

void sim_usbdevfs::complete_all() {
    while (!d_in_flight.empty())
        complete_oldest();
}

void sim_usbdevfs::inject_foreign(usbdevfs_urb* urb) {
    // The request is held but was never in flight, so reap returns it like any other although
    // submit never saw it.
    d_held.insert(urb);
    d_done.push_back({urb, 0, 0, 0, {}});
}

std::vector<usbdevfs_urb*> sim_usbdevfs::in_flight() const {
    std::vector<usbdevfs_urb*> urbs;
    for (const flight& f : d_in_flight)
        urbs.push_back(f.urb);
    return urbs;
}

bool sim_usbdevfs::holds(const usbdevfs_urb* urb) const {
    return d_held.count(urb) != 0;
}

void sim_usbdevfs::fail_submissions(int err, int count, int after) {
    d_submit_error = err;
    d_submit_passes = after;
    d_submit_failures = count;
}

void sim_usbdevfs::fail_reaps(int err, int count) {
    d_reap_error = err;
    d_reap_failures = count;
}
