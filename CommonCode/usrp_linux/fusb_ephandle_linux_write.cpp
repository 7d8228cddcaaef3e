// The output side: zero-copy writes and lazy collection of finished ones.
#include "fusb_devhandle_linux.h"
#include "fusb_ephandle_linux.h"
#include "fusb_urb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int fusb_ephandle_linux::write(const void* buffer, int nbytes) {
    if (!d_running || d_reading)
        return -1;
    // The stream is moved in whole 512-byte high-speed packets; a length that
    // ends in a short packet would cut the device's transfer short, so it is
    // turned away before anything is queued.
    if (nbytes < 0 || nbytes % 512 != 0)
        return -1;

    // The kernel reads the caller's memory directly; no copy is made.
    auto* data = static_cast<unsigned char*>(const_cast<void*>(buffer));
    int queued = 0;
    while (queued < nbytes) {
        usbdevfs_urb* urb = get_write_work_in_progress();
        if (urb == nullptr)
            return -1;
        int n = std::min(nbytes - queued, MAX_BLOCK_SIZE);
        urb->buffer = data + queued;
        urb->buffer_length = n;
        d_write_work_in_progress = nullptr;
        if (!submit_urb(urb))
            return -1;
        queued += n;
    }
    return nbytes;
}

usbdevfs_urb* fusb_ephandle_linux::get_write_work_in_progress() {
    if (d_write_work_in_progress != nullptr)
        return d_write_work_in_progress;
    for (;;) {
        reap_complete_writes();
        if (usbdevfs_urb* urb = free_list_get()) {
            d_write_work_in_progress = urb;
            return urb;
        }
        // Every request is in the kernel: wait for one to finish.
        if (!d_owner->_reap_wait())
            return nullptr;
    }
}

void fusb_ephandle_linux::reap_complete_writes() {
    while (usbdevfs_urb* urb = completed_list_get()) {
        if (urb->status != 0)
            std::fprintf(stderr, "fusb: (status %d) %s\n", urb->status,
                         std::strerror(-urb->status));
        else if (urb->actual_length != urb->buffer_length)
            std::fprintf(stderr, "fusb: short write xfer: %d != %d\n", urb->actual_length,
                         urb->buffer_length);
        free_list_add(urb);
    }
}
