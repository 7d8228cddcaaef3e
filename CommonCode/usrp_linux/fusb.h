// Fast bulk streaming to and from one endpoint of a USB device.
//
// A program opens its device with libusb 0.1 and hands the usb_dev_handle to
// fusb_sysconfig::make_devhandle; from the device handle it makes one endpoint
// handle per bulk endpoint, starts it, and then calls read or write. The
// engine keeps many requests queued in the kernel so the device never has to
// wait for the program. Nothing here is thread-safe: one thread at a time uses
// a device handle and its endpoint handles.
#pragma once

#include <usb.h>

class fusb_ephandle;

// A device opened by the caller. The caller owns the handle that
// make_devhandle returns and deletes it after every endpoint handle made
// from it.
class fusb_devhandle {
  public:
    explicit fusb_devhandle(usb_dev_handle* udh) : d_dev(udh) {}
    fusb_devhandle(const fusb_devhandle&) = delete;
    fusb_devhandle& operator=(const fusb_devhandle&) = delete;
    virtual ~fusb_devhandle();

    // A new endpoint handle, owned by the caller. A block_size of 0 picks the
    // default request size, an nblocks of 0 enough requests for the default
    // buffering. Throws std::out_of_range for a negative or too large size
    // and a negative count.
    virtual fusb_ephandle* make_ephandle(int endpoint, bool input, int block_size = 0,
                                         int nblocks = 0) = 0;

    usb_dev_handle* get_usb_dev_handle() const { return d_dev; }

  protected:
    usb_dev_handle* d_dev;
};

// One bulk endpoint of a device: stopped after construction, running between
// start and stop. read and write return -1 unless the handle is running and
// of the matching direction.
class fusb_ephandle {
  public:
    fusb_ephandle(int endpoint, bool input, int block_size, int nblocks)
        : d_ep_number(endpoint), d_reading(input), d_block_size(block_size), d_nblocks(nblocks) {}
    fusb_ephandle(const fusb_ephandle&) = delete;
    fusb_ephandle& operator=(const fusb_ephandle&) = delete;
    virtual ~fusb_ephandle();

    virtual bool start() = 0;
    virtual bool stop() = 0;

    // Queues nbytes (a multiple of 512) of the caller's memory without
    // copying it and returns nbytes, or -1. The memory must stay untouched
    // until wait_for_completion has returned.
    virtual int write(const void* buffer, int nbytes) = 0;
    // Delivers exactly nbytes, waiting for the device as needed, and returns
    // nbytes, or -1 (bytes copied before a failure are lost to the caller).
    virtual int read(void* buffer, int nbytes) = 0;
    // Waits until every request queued on the device has completed.
    virtual void wait_for_completion() = 0;

    int block_size() const { return d_block_size; }
    int nblocks() const { return d_nblocks; }
    bool running() const { return d_running; }

  protected:
    int d_ep_number;
    bool d_reading;
    int d_block_size;
    int d_nblocks;
    bool d_running = false;
};

class fusb_sysconfig {
  public:
    // A new device handle for this platform, owned by the caller.
    static fusb_devhandle* make_devhandle(usb_dev_handle* udh);
    // The largest request the engine makes, in bytes.
    static constexpr int max_block_size() { return 16384; }
};

// The largest request size, also the size of the pieces write cuts.
inline constexpr int MAX_BLOCK_SIZE = fusb_sysconfig::max_block_size();
// The request size used when the caller asks for 0.
inline constexpr int DEFAULT_BLOCK_SIZE = MAX_BLOCK_SIZE;
// The total buffering aimed at when the caller asks for 0 requests.
inline constexpr int DEFAULT_BUFFER_SIZE = 4 * 1024 * 1024;
