// The input side: requests stay queued in the kernel and are re-queued as
// soon as the caller has taken their data.
#include "fusb_devhandle_linux.h"
#include "fusb_ephandle_linux.h"
#include "fusb_urb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int fusb_ephandle_linux::read(void* buffer, int nbytes) {
    if (!d_running || !d_reading || nbytes < 0)
        return -1;
    auto* out = static_cast<unsigned char*>(buffer);
    int delivered = 0;
    while (delivered < nbytes) {
        if (d_read_buffer == d_read_buffer_end && !reload_read_buffer())
            return -1;
        int n =
            static_cast<int>(std::min<long>(nbytes - delivered, d_read_buffer_end - d_read_buffer));
        std::memcpy(out + delivered, d_read_buffer, static_cast<std::size_t>(n));
        d_read_buffer += n;
        delivered += n;
    }
    return nbytes;
}

bool fusb_ephandle_linux::reload_read_buffer() {
    if (d_read_urb != nullptr) {
        usbdevfs_urb* urb = d_read_urb;
        d_read_urb = nullptr;
        d_read_buffer = d_read_buffer_end = nullptr;
        urb->actual_length = 0;
        if (!submit_urb(urb))
            return false;
    }
    for (;;) {
        usbdevfs_urb* urb = completed_list_get();
        if (urb == nullptr) {
            // With none of this handle's requests in the kernel (their
            // submissions failed), a wait would never end: queue them again,
            // and give up when that fails too.
            if (!d_owner->_has_pending(this)) {
                submit_free_rqsts();
                if (!d_owner->_has_pending(this))
                    return false;
            }
            if (!d_owner->_reap_wait())
                return false;
            continue;
        }
        if (urb->status == 0) {
            d_read_urb = urb;
            d_read_buffer = static_cast<unsigned char*>(urb->buffer);
            d_read_buffer_end = d_read_buffer + urb->actual_length;
            return true;
        }
        std::fprintf(stderr, "fusb: (rd status %d) %s\n", urb->status, std::strerror(-urb->status));
        urb->actual_length = 0;
        if (!submit_urb(urb))
            return false;
    }
}
