// The one door through which the engine talks to the kernel's usbdevfs.
//
// Every request the engine makes (submit, discard, reap with and without
// waiting) is a single ioctl on the device's file descriptor; routing them all
// through this interface lets a simulated usbdevfs take the kernel's place
// where no USB device exists.
#pragma once

class usbdevfs_kernel {
  public:
    virtual ~usbdevfs_kernel() = default;

    // Issues one usbdevfs request. Returns 0 on success, otherwise the error
    // number the kernel gave (never a negative value).
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;

    // The running kernel.
    static usbdevfs_kernel& system();
};
