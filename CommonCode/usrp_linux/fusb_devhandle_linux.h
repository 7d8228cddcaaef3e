// The Linux device handle: owns the device's queue of requests handed to the
// kernel and reaps them for every endpoint handle of the device.
#pragma once

#include "fusb.h"

#include <cstddef>
#include <deque>

struct usbdevfs_urb;
class usbdevfs_kernel;
class fusb_ephandle_linux;

class fusb_devhandle_linux : public fusb_devhandle {
  public:
    // Talks to the running kernel through the descriptor inside udh.
    explicit fusb_devhandle_linux(usb_dev_handle* udh);
    // Talks to the given usbdevfs instead (a simulated one in tests).
    fusb_devhandle_linux(usb_dev_handle* udh, usbdevfs_kernel& kernel);
    ~fusb_devhandle_linux() override;

    fusb_ephandle* make_ephandle(int endpoint, bool input, int block_size = 0,
                                 int nblocks = 0) override;

    // The rest is the endpoint handles' way into the kernel.

    bool _submit_urb(usbdevfs_urb* urb);
    bool _cancel_urb(usbdevfs_urb* urb);
    // Cancels ep's pending requests, newest first; they stay pending until reaped.
    void _cancel_pending_rqsts(const fusb_ephandle_linux* ep);
    // Collects completed requests into their owners' completed lists; with
    // may_wait it waits for one when none has completed yet.
    bool _reap(bool may_wait);
    // Waits for at least one completion. False when waiting cannot succeed
    // (the device is gone, the descriptor is bad); a signal does not count.
    bool _reap_wait();
    // Waits until no request of the device is pending; false as _reap_wait.
    bool _wait_for_completion();

    bool _has_pending(const fusb_ephandle_linux* ep) const;
    std::size_t _pending_count() const { return d_pending_rqsts.size(); }
    // Hands ep's still pending requests to this handle, which releases them
    // when they are reaped or when it is destroyed.
    void _disown_pending_rqsts(const fusb_ephandle_linux* ep);

    void pending_add(usbdevfs_urb* urb);
    usbdevfs_urb* pending_get();
    bool pending_remove(usbdevfs_urb* urb);

  private:
    void reaped(usbdevfs_urb* urb);

    usbdevfs_kernel& d_kernel;
    int d_fd;
    int d_reap_error = 0;
    // Every request submitted and not yet reaped, oldest first.
    std::deque<usbdevfs_urb*> d_pending_rqsts;

    friend struct fusb_linux_inspector;
};
