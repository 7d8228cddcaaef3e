// A stand-in for the caller's libusb 0.1 handle where no device is opened:
// the library's handle record begins with the usbdevfs descriptor, which is
// all the engine reads from it.
#pragma once

#include <usb.h>

struct fake_usb_dev_handle {
    int fd;
    void* bus = nullptr;
    void* device = nullptr;
    int config = 0, interface = 0, altsetting = 0;
    void* impl_info = nullptr;

    usb_dev_handle* get() { return reinterpret_cast<usb_dev_handle*>(this); }
};
