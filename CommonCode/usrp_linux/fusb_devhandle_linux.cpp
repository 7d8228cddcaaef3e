#include "fusb_devhandle_linux.h"

#include "fusb_ephandle_linux.h"
#include "fusb_fd.h"
#include "fusb_urb.h"
#include "usbdevfs_kernel.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A discarded request comes back with -ECONNRESET (unlinked) or -ENOENT
// (killed); neither is a transfer error worth reporting.
bool cancelled_status(int status) {
    return status == -ENOENT || status == -ECONNRESET;
}

} // namespace

fusb_devhandle_linux::fusb_devhandle_linux(usb_dev_handle* udh)
    : fusb_devhandle_linux(udh, usbdevfs_kernel::system()) {}

fusb_devhandle_linux::fusb_devhandle_linux(usb_dev_handle* udh, usbdevfs_kernel& kernel)
    : fusb_devhandle(udh), d_kernel(kernel), d_fd(fd_from_usb_dev_handle(udh)) {}

fusb_devhandle_linux::~fusb_devhandle_linux() {
    for (auto it = d_pending_rqsts.rbegin(); it != d_pending_rqsts.rend(); ++it) {
        _cancel_urb(*it);
        free_urb(*it);
    }
    d_pending_rqsts.clear();
}

fusb_ephandle* fusb_devhandle_linux::make_ephandle(int endpoint, bool input, int block_size,
                                                   int nblocks) {
    return new fusb_ephandle_linux(this, endpoint, input, block_size, nblocks);
}

bool fusb_devhandle_linux::_submit_urb(usbdevfs_urb* urb) {
    if (int err = d_kernel.ioctl(d_fd, USBDEVFS_SUBMITURB, urb); err != 0) {
        std::fprintf(stderr, "fusb::_submit_urb: %s\n", std::strerror(err));
        return false;
    }
    pending_add(urb);
    return true;
}

bool fusb_devhandle_linux::_cancel_urb(usbdevfs_urb* urb) {
    return d_kernel.ioctl(d_fd, USBDEVFS_DISCARDURB, urb) == 0;
}

void fusb_devhandle_linux::_cancel_pending_rqsts(const fusb_ephandle_linux* ep) {
    for (auto it = d_pending_rqsts.rbegin(); it != d_pending_rqsts.rend(); ++it)
        if (urb_get_ephandle(*it) == ep)
            _cancel_urb(*it);
}

bool fusb_devhandle_linux::_reap(bool may_wait) {
    // Everything already completed is collected first; waiting is the last resort.
    int nreaped = 0;
    usbdevfs_urb* urb = nullptr;
    while (d_kernel.ioctl(d_fd, USBDEVFS_REAPURBNDELAY, &urb) == 0) {
        reaped(urb);
        ++nreaped;
    }
    if (nreaped > 0)
        return true;
    if (!may_wait)
        return false;
    d_reap_error = d_kernel.ioctl(d_fd, USBDEVFS_REAPURB, &urb);
    if (d_reap_error != 0) {
        std::fprintf(stderr, "fusb::_reap: %s\n", std::strerror(d_reap_error));
        return false;
    }
    reaped(urb);
    return true;
}

bool fusb_devhandle_linux::_reap_wait() {
    // A signal may cut a wait short without anything being wrong. Any other
    // failure (device unplugged, descriptor closed) would fail again at once,
    // so the waiting loops give up instead of spinning on it.
    while (!_reap(true))
        if (d_reap_error != EINTR)
            return false;
    return true;
}

bool fusb_devhandle_linux::_wait_for_completion() {
    while (!d_pending_rqsts.empty())
        if (!_reap_wait())
            return false;
    return true;
}

bool fusb_devhandle_linux::_has_pending(const fusb_ephandle_linux* ep) const {
    return std::any_of(d_pending_rqsts.begin(), d_pending_rqsts.end(),
                       [ep](const usbdevfs_urb* urb) { return urb_get_ephandle(urb) == ep; });
}

void fusb_devhandle_linux::_disown_pending_rqsts(const fusb_ephandle_linux* ep) {
    for (usbdevfs_urb* urb : d_pending_rqsts)
        if (urb_get_ephandle(urb) == ep)
            urb_set_ephandle(urb, nullptr);
}

void fusb_devhandle_linux::reaped(usbdevfs_urb* urb) {
    // Only a request found in the pending list is known to be ours; the
    // owner recorded in anything else cannot be trusted.
    if (!pending_remove(urb))
        return;
    if (urb->status != 0 && !cancelled_status(urb->status))
        std::fprintf(stderr, "_reap: usb->status = %d, actual_length = %5d\n", urb->status,
                     urb->actual_length);
    fusb_ephandle_linux* owner = urb_get_ephandle(urb);
    if (owner == nullptr) {
        free_urb(urb); // its endpoint handle was destroyed while it was out
        return;
    }
    owner->completed_list_add(urb);
}

void fusb_devhandle_linux::pending_add(usbdevfs_urb* urb) {
    d_pending_rqsts.push_back(urb);
}

usbdevfs_urb* fusb_devhandle_linux::pending_get() {
    return take_oldest(d_pending_rqsts);
}

bool fusb_devhandle_linux::pending_remove(usbdevfs_urb* urb) {
    // Requests mostly complete in the order they were submitted, so the search
    // from the oldest end usually stops at the first entry.
    auto it = std::find(d_pending_rqsts.begin(), d_pending_rqsts.end(), urb);
    if (it == d_pending_rqsts.end()) {
        std::fprintf(stderr, "fusb::pending_remove: failed to find urb in pending_rqsts: %p\n",
                     static_cast<void*>(urb));
        return false;
    }
    d_pending_rqsts.erase(it);
    return true;
}
