/*
 * Passes requests to the real ioctl through one shared, stateless object.
 */
#include "usbdevfs_kernel.h"

#include <cerrno>
#include <sys/ioctl.h>

namespace {

class system_usbdevfs final : public usbdevfs_kernel {
  public:
    int ioctl(int fd, unsigned long request, void* arg) override {
        // Positive results also become 0; EINTR is returned, not retried.
        return ::ioctl(fd, request, arg) < 0 ? errno : 0;
    }
};

} // namespace

usbdevfs_kernel& usbdevfs_kernel::system() {
    static system_usbdevfs kernel;
    return kernel;
}
