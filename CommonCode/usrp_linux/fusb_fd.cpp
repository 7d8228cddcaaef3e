#include "fusb_fd.h"

#include <cstring>

int fd_from_usb_dev_handle(usb_dev_handle* udh) {
    // The record's type is private to libusb, so read its leading int by bytes.
    int fd;
    std::memcpy(&fd, static_cast<const void*>(udh), sizeof fd);
    return fd;
}
