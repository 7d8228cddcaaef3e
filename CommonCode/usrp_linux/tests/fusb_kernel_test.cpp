// The engine on the real kernel. Without a USB device here, what can be
// checked is the kernel interface it was built with and how it fails on a
// descriptor that is no usbdevfs device file.
#include "fake_usb_dev_handle.h"
#include "fusb.h"
#include "fusb_ephandle_linux.h"
#include "fusb_urb.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

TEST(fastusb_kernel_abi, request_block_and_numbers_of_this_architecture) {
    // The engine takes both from the kernel's header; these are the values it
    // must come to on the machines it is built for.
#if defined(__x86_64__)
    EXPECT_EQ(sizeof(usbdevfs_urb), 56u);
    EXPECT_EQ(offsetof(usbdevfs_urb, buffer), 16u);
    EXPECT_EQ(offsetof(usbdevfs_urb, usercontext), 48u);
    EXPECT_EQ(USBDEVFS_SUBMITURB, 0x8038550Au);
    EXPECT_EQ(USBDEVFS_REAPURB, 0x4008550Cu);
    EXPECT_EQ(USBDEVFS_REAPURBNDELAY, 0x4008550Du);
#elif defined(__i386__)
    EXPECT_EQ(sizeof(usbdevfs_urb), 44u);
    EXPECT_EQ(USBDEVFS_SUBMITURB, 0x802C550Au);
    EXPECT_EQ(USBDEVFS_REAPURB, 0x4004550Cu);
    EXPECT_EQ(USBDEVFS_REAPURBNDELAY, 0x4004550Du);
#else
    GTEST_SKIP() << "no recorded values for this architecture";
#endif
    EXPECT_EQ(USBDEVFS_DISCARDURB, 0x550Bu);
}

std::string submit_failure(int err) {
    return "fusb::_submit_urb: " + std::string(std::strerror(err)) + "\n_submit_urb failed\n";
}

class fastusb_real_kernel : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        d_fd = fds[0];
        d_other = fds[1];
        udh.fd = d_fd;
        err = ENOTTY;
        if (GetParam()) {
            // A closed descriptor, numbered high enough that capturing
            // standard error cannot open a file under the same number.
            udh.fd = 1000;
            ASSERT_EQ(fcntl(udh.fd, F_GETFD), -1);
            err = EBADF;
        }
        dev.reset(fusb_sysconfig::make_devhandle(udh.get()));
    }
    void TearDown() override {
        dev.reset();
        close(d_fd);
        close(d_other);
    }

    fake_usb_dev_handle udh{-1};
    std::unique_ptr<fusb_devhandle> dev;
    int err = 0;
    int d_fd = -1, d_other = -1;
};

TEST_P(fastusb_real_kernel, write_reports_the_refused_submission_and_fails) {
    std::unique_ptr<fusb_ephandle> ep(dev->make_ephandle(2, false, 0, 4));
    ASSERT_TRUE(ep->start());
    std::vector<unsigned char> data(2 * 16384);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ep->write(data.data(), 2 * 16384), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), submit_failure(err));
    ::testing::internal::CaptureStderr();
    ep->wait_for_completion(); // nothing is queued: returns at once
    EXPECT_TRUE(ep->stop());
    ep.reset();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_P(fastusb_real_kernel, read_fails_instead_of_waiting_for_ever) {
    std::unique_ptr<fusb_ephandle> ep(dev->make_ephandle(6, true, 512, 2));
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(ep->start());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), submit_failure(err) + submit_failure(err));
    std::vector<unsigned char> buf(512);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ep->read(buf.data(), 512), -1);
    EXPECT_TRUE(ep->stop());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), submit_failure(err) + submit_failure(err))
        << "no count message: every request is back in the free list";
}

INSTANTIATE_TEST_SUITE_P(descriptors, fastusb_real_kernel, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "closed" : "pipe"; });

} // namespace
