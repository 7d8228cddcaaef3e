// The engine's request blocks: the kernel's own usbdevfs_urb of the
// architecture being built for, taken from the kernel's user-space header so
// that its layout and the request numbers derived from it always match.
#pragma once

#include <deque>
#include <linux/ioctl.h> // the request-number macros usbdevice_fs.h uses
#include <linux/usbdevice_fs.h>

class fusb_ephandle_linux;

// A zero-filled bulk request of size bytes for the given endpoint, owned by
// owner. An input request gets a buffer of its own; an output request uses
// buffer (which may be none until the request is written).
usbdevfs_urb* alloc_urb(fusb_ephandle_linux* owner, int size, int endpoint, bool input,
                        void* buffer);

// Releases the request and, for an input request, its buffer.
void free_urb(usbdevfs_urb* urb);

inline void urb_set_ephandle(usbdevfs_urb* urb, fusb_ephandle_linux* owner) {
    urb->usercontext = owner;
}

inline fusb_ephandle_linux* urb_get_ephandle(const usbdevfs_urb* urb) {
    return static_cast<fusb_ephandle_linux*>(urb->usercontext);
}

inline bool urb_is_input(const usbdevfs_urb* urb) {
    return (urb->endpoint & 0x80) != 0;
}

// Removes and returns the oldest request of a list, or none.
inline usbdevfs_urb* take_oldest(std::deque<usbdevfs_urb*>& list) {
    if (list.empty())
        return nullptr;
    usbdevfs_urb* urb = list.front();
    list.pop_front();
    return urb;
}
