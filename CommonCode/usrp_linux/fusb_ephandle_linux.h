// The Linux endpoint handle: a fixed set of requests that circulate between
// its free list, the kernel, its completed list and the one being filled or
// drained by write or read. Each request is in exactly one of those places.
#pragma once

#include "fusb.h"

#include <deque>

struct usbdevfs_urb;
class fusb_devhandle_linux;

class fusb_ephandle_linux : public fusb_ephandle {
  public:
    fusb_ephandle_linux(fusb_devhandle_linux* owner, int endpoint, bool input, int block_size,
                        int nblocks);
    ~fusb_ephandle_linux() override;

    bool start() override;
    bool stop() override;
    int write(const void* buffer, int nbytes) override;
    int read(void* buffer, int nbytes) override;
    void wait_for_completion() override;

    // Called by the device handle for each reaped request of this handle.
    void completed_list_add(usbdevfs_urb* urb);

  private:
    bool submit_urb(usbdevfs_urb* urb);
    void submit_free_rqsts();
    void wait_for_cancelled_rqsts();
    void release_rqsts();

    void free_list_add(usbdevfs_urb* urb);
    usbdevfs_urb* free_list_get();
    usbdevfs_urb* completed_list_get();

    usbdevfs_urb* get_write_work_in_progress();
    void reap_complete_writes();
    bool reload_read_buffer();

    fusb_devhandle_linux* d_owner;
    std::deque<usbdevfs_urb*> d_free_list;      // owned and idle, oldest first
    std::deque<usbdevfs_urb*> d_completed_list; // reaped, not yet handled
    usbdevfs_urb* d_write_work_in_progress = nullptr;
    usbdevfs_urb* d_read_urb = nullptr;
    unsigned char* d_read_buffer = nullptr; // unread data of d_read_urb
    unsigned char* d_read_buffer_end = nullptr;

    friend struct fusb_linux_inspector;
};
