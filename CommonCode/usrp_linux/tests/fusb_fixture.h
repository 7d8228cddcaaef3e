// What every engine test with the simulated usbdevfs needs: a device handle on
// the simulated kernel, the endpoint handles made from it, and a check that
// every request is in exactly one place, run after every step.
#pragma once

#include "fake_usb_dev_handle.h"
#include "fusb_devhandle_linux.h"
#include "fusb_ephandle_linux.h"
#include "fusb_urb.h"
#include "sim_usbdevfs.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Reads the engine's private lists.
struct fusb_linux_inspector {
    static const std::deque<usbdevfs_urb*>& free_list(const fusb_ephandle_linux& ep) {
        return ep.d_free_list;
    }
    static const std::deque<usbdevfs_urb*>& completed_list(const fusb_ephandle_linux& ep) {
        return ep.d_completed_list;
    }
    static usbdevfs_urb* write_work_in_progress(const fusb_ephandle_linux& ep) {
        return ep.d_write_work_in_progress;
    }
    static usbdevfs_urb* read_urb(const fusb_ephandle_linux& ep) { return ep.d_read_urb; }
    static long unread(const fusb_ephandle_linux& ep) {
        return ep.d_read_buffer_end - ep.d_read_buffer;
    }
    static const std::deque<usbdevfs_urb*>& pending(const fusb_devhandle_linux& dev) {
        return dev.d_pending_rqsts;
    }
};
using insp = fusb_linux_inspector;

class fusb_fixture : public ::testing::Test {
  protected:
    static constexpr int fd = 7;

    fusb_fixture() : sim(fd), dev(std::make_unique<fusb_devhandle_linux>(udh.get(), sim)) {}

    ~fusb_fixture() override {
        for (auto& ep : eps)
            ep.reset();
        dev.reset();
    }

    void TearDown() override {
        EXPECT_TRUE(consistent());
        EXPECT_EQ(sim.faults(), std::vector<std::string>{}) << "the engine misused the kernel";
    }

    // A new endpoint handle whose requests are tracked from here on.
    fusb_ephandle_linux* make(int endpoint, bool input, int block_size = 0, int nblocks = 0) {
        auto* ep = static_cast<fusb_ephandle_linux*>(
            dev->make_ephandle(endpoint, input, block_size, nblocks));
        eps.emplace_back(ep);
        for (usbdevfs_urb* urb : insp::free_list(*ep))
            owned[urb] = ep;
        return ep;
    }

    // Every request of every endpoint handle is in exactly one place, and the
    // device's pending list is exactly what the kernel holds.
    ::testing::AssertionResult consistent() const;

    // The requests of ep still in the device's pending list.
    std::size_t pending_of(const fusb_ephandle_linux* ep) const;

    fake_usb_dev_handle udh{fd};
    sim_usbdevfs sim;
    std::unique_ptr<fusb_devhandle_linux> dev;
    std::vector<std::unique_ptr<fusb_ephandle_linux>> eps;
    std::map<usbdevfs_urb*, fusb_ephandle_linux*> owned;
};

// Collects what the engine writes to standard error during a scope.
class stderr_capture {
  public:
    stderr_capture() { ::testing::internal::CaptureStderr(); }
    ~stderr_capture() {
        if (!d_taken)
            ::testing::internal::GetCapturedStderr();
    }
    std::string take() {
        d_taken = true;
        return ::testing::internal::GetCapturedStderr();
    }

  private:
    bool d_taken = false;
};

// Every consistency check after a step names the step.
#define EXPECT_CONSISTENT(step) EXPECT_TRUE(consistent()) << "after " << step
