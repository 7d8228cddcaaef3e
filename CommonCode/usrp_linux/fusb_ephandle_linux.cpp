// Construction, the request lists, start, stop and destruction.
#include "fusb_ephandle_linux.h"

#include "fusb_devhandle_linux.h"
#include "fusb_urb.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

fusb_ephandle_linux::fusb_ephandle_linux(fusb_devhandle_linux* owner, int endpoint, bool input,
                                         int block_size, int nblocks)
    : fusb_ephandle(endpoint, input, block_size, nblocks), d_owner(owner) {
    if (block_size < 0 || block_size > MAX_BLOCK_SIZE)
        throw std::out_of_range("fusb_ephandle_linux: block_size");
    if (nblocks < 0)
        throw std::out_of_range("fusb_ephandle_linux: nblocks");
    if (d_block_size == 0)
        d_block_size = DEFAULT_BLOCK_SIZE;
    if (d_nblocks == 0)
        d_nblocks = std::max(1, DEFAULT_BUFFER_SIZE / d_block_size);
    try {
        for (int i = 0; i < d_nblocks; ++i)
            free_list_add(alloc_urb(this, d_block_size, endpoint, input, nullptr));
    } catch (...) {
        release_rqsts(); // the destructor does not run for a half-built handle
        throw;
    }
}

fusb_ephandle_linux::~fusb_ephandle_linux() {
    stop();
    // A request that never came back would name this handle when reaped later;
    // the device handle takes it over instead.
    d_owner->_disown_pending_rqsts(this);
    release_rqsts();
}

void fusb_ephandle_linux::release_rqsts() {
    for (usbdevfs_urb* urb : d_free_list)
        free_urb(urb);
    for (usbdevfs_urb* urb : d_completed_list)
        free_urb(urb);
    if (d_write_work_in_progress != nullptr)
        free_urb(d_write_work_in_progress);
    if (d_read_urb != nullptr)
        free_urb(d_read_urb);
    d_free_list.clear();
    d_completed_list.clear();
    d_write_work_in_progress = d_read_urb = nullptr;
    d_read_buffer = d_read_buffer_end = nullptr;
}

bool fusb_ephandle_linux::start() {
    if (d_running)
        return true;
    d_running = true;
    // Output requests are queued by write; input ones all wait for data at once.
    if (d_reading)
        submit_free_rqsts();
    return true;
}

void fusb_ephandle_linux::submit_free_rqsts() {
    // A failed request goes back to the end of the free list, so the loop
    // counts failures: it stops once as many have failed as there are requests.
    int nerrors = 0;
    while (nerrors < d_nblocks) {
        usbdevfs_urb* urb = free_list_get();
        if (urb == nullptr)
            break;
        if (!submit_urb(urb))
            ++nerrors;
    }
}

bool fusb_ephandle_linux::stop() {
    if (!d_running)
        return true;
    d_owner->_cancel_pending_rqsts(this);
    d_owner->_reap(false);
    wait_for_cancelled_rqsts();

    while (usbdevfs_urb* urb = completed_list_get())
        free_list_add(urb);
    if (d_write_work_in_progress != nullptr) {
        free_list_add(d_write_work_in_progress);
        d_write_work_in_progress = nullptr;
    }
    if (d_read_urb != nullptr) {
        free_list_add(d_read_urb);
        d_read_urb = nullptr;
        d_read_buffer = d_read_buffer_end = nullptr;
    }
    if (static_cast<int>(d_free_list.size()) != d_nblocks)
        std::fprintf(stderr, "d_free_list.size () = %d, d_nblocks = %d\n",
                     static_cast<int>(d_free_list.size()), d_nblocks);
    d_running = false;
    return true;
}

void fusb_ephandle_linux::wait_for_cancelled_rqsts() {
    // Cancelled requests come back quickly, but not always by the time of the
    // first reap; until they are back the handle cannot be destroyed safely.
    // Nothing is submitted meanwhile, so each successful wait takes at least
    // one request off the device's pending list: the pending count bounds the
    // waits. A device that is gone ends them at once.
    for (std::size_t waits = d_owner->_pending_count(); waits > 0 && d_owner->_has_pending(this);
         --waits)
        if (!d_owner->_reap_wait())
            return;
}

void fusb_ephandle_linux::wait_for_completion() {
    d_owner->_wait_for_completion();
}

bool fusb_ephandle_linux::submit_urb(usbdevfs_urb* urb) {
    if (d_owner->_submit_urb(urb))
        return true;
    std::fprintf(stderr, "_submit_urb failed\n");
    free_list_add(urb);
    return false;
}

void fusb_ephandle_linux::free_list_add(usbdevfs_urb* urb) {
    urb->actual_length = 0;
    d_free_list.push_back(urb);
}

usbdevfs_urb* fusb_ephandle_linux::free_list_get() {
    return take_oldest(d_free_list);
}

void fusb_ephandle_linux::completed_list_add(usbdevfs_urb* urb) {
    d_completed_list.push_back(urb);
}

usbdevfs_urb* fusb_ephandle_linux::completed_list_get() {
    return take_oldest(d_completed_list);
}
