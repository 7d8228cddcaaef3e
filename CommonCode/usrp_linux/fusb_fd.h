// The usbdevfs file descriptor behind the caller's libusb handle.
#pragma once

#include <usb.h>

// libusb 0.1 keeps the descriptor of the opened usbdevfs device file as the
// first member of its private handle record. The build checks that the libusb
// it compiles against is that implementation and not the 0.1 emulation on top
// of libusb 1.0, whose handle does not begin with the descriptor.
int fd_from_usb_dev_handle(usb_dev_handle* udh);
