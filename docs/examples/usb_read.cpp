// Reads BYTES from bulk IN endpoint ENDPOINT of the USB device VENDOR:PRODUCT
// (hex) and writes them to standard output. BYTES is a multiple of 512.
#include <fusb.h>
#include <usb.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: usb_read VENDOR PRODUCT ENDPOINT BYTES\n", stderr);
        return 2;
    }
    const unsigned vendor = std::strtoul(argv[1], nullptr, 16);
    const unsigned product = std::strtoul(argv[2], nullptr, 16);
    const int endpoint = std::atoi(argv[3]), bytes = std::atoi(argv[4]);

    usb_init(); // libusb 0.1 finds and opens the device; fastusb streams
    usb_find_busses();
    usb_find_devices();
    struct usb_device* found = nullptr;
    for (struct usb_bus* bus = usb_get_busses(); bus != nullptr; bus = bus->next)
        for (struct usb_device* dev = bus->devices; dev != nullptr; dev = dev->next)
            if (dev->descriptor.idVendor == vendor && dev->descriptor.idProduct == product)
                found = dev;
    usb_dev_handle* udh = found != nullptr ? usb_open(found) : nullptr;
    if (udh == nullptr || usb_claim_interface(udh, 0) != 0) {
        std::fprintf(stderr, "no usable USB device %04x:%04x\n", vendor, product);
        return 1;
    }

    fusb_devhandle* device = fusb_sysconfig::make_devhandle(udh);
    fusb_ephandle* in = device->make_ephandle(endpoint, true);
    std::vector<char> data(static_cast<std::size_t>(bytes));
    const bool ok = in->start() && in->read(data.data(), bytes) == bytes;
    if (ok)
        std::fwrite(data.data(), 1, data.size(), stdout);
    in->stop();
    delete in; // endpoint handles go before their device handle
    delete device;
    usb_release_interface(udh, 0);
    usb_close(udh);
    return ok ? 0 : 1;
}
