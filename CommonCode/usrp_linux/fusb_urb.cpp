/*
 * Builds and releases request blocks; the direction bit put into the endpoint byte later tells
 * free_urb whether the buffer is its to delete.
 */
#include "fusb_urb.h"

usbdevfs_urb* alloc_urb(fusb_ephandle_linux* owner, int size, int endpoint, bool input,
                        void* buffer) {
    auto* urb = new usbdevfs_urb{};
    urb->type = USBDEVFS_URB_TYPE_BULK;
    urb->endpoint = static_cast<unsigned char>((endpoint & 0x7f) | (input ? 0x80 : 0));
    urb->buffer_length = size;
    urb->signr = 0;
    urb_set_ephandle(urb, owner);
    if (input) {
        try {
            urb->buffer = new unsigned char[static_cast<unsigned>(size)];
        } catch (...) {
            // The block is in no list yet, so it must be deleted here or it would leak.
            delete urb;
            throw;
        }
    } else {
        urb->buffer = buffer;
    }
    return urb;
}

void free_urb(usbdevfs_urb* urb) {
    if (urb_is_input(urb) && urb->buffer != nullptr)
        delete[] static_cast<unsigned char*>(urb->buffer);
    delete urb;
}
