// Making device and endpoint handles: sizes, counts, the request blocks and
// the refused arguments.
#include "fusb_fd.h"
#include "fusb_fixture.h"

#include <set>
#include <stdexcept>

namespace {

using fastusb_construction = fusb_fixture;

// With both arguments 0 the constructor takes 16384 bytes per request and divides the 4 MiB
// default buffering by it: 4194304 / 16384 = 256.
TEST_F(fastusb_construction, defaults_give_256_requests_of_16384_bytes) {
    fusb_ephandle_linux* ep = make(2, true, 0, 0);
    EXPECT_EQ(ep->block_size(), 16384);
    EXPECT_EQ(ep->nblocks(), 256);
    EXPECT_FALSE(ep->running());
    std::set<void*> buffers;
    for (usbdevfs_urb* urb : insp::free_list(*ep)) {
        EXPECT_EQ(urb->type, USBDEVFS_URB_TYPE_BULK);
        // Endpoint 2 with the input bit: 0x02 | 0x80 = 0x82.
        EXPECT_EQ(urb->endpoint, 0x82);
        EXPECT_EQ(urb->buffer_length, 16384);
        EXPECT_EQ(urb->actual_length, 0);
        EXPECT_EQ(urb->status, 0);
        EXPECT_EQ(urb->flags, 0u);
        EXPECT_EQ(urb->signr, 0u);
        EXPECT_EQ(urb_get_ephandle(urb), ep);
        ASSERT_NE(urb->buffer, nullptr);
        buffers.insert(urb->buffer);
    }
    EXPECT_EQ(buffers.size(), 256u) << "each input request has a buffer of its own";
    // Construction only fills the free list; an input handle first submits in start.
    EXPECT_TRUE(sim.submissions().empty());
    EXPECT_CONSISTENT("construction");
}

TEST_F(fastusb_construction, counts_follow_from_the_block_size) {
    struct row {
        int block_size, nblocks, want_size, want_count;
    };
    // A count of 0 is worked out from the block size by integer division: 4194304 / 8192 = 512,
    // and 4194304 / 1000 = 4194 with the remainder dropped, so the buffering falls slightly below
    // 4 MiB. A count given by the caller is kept as it is, whatever total it yields.
    for (row r : {row{8192, 0, 8192, 512}, row{0, 3, 16384, 3}, row{512, 0, 512, 8192},
                  row{16384, 1, 16384, 1}, row{1000, 0, 1000, 4194}}) {
        fusb_ephandle_linux* ep = make(1, true, r.block_size, r.nblocks);
        EXPECT_EQ(ep->block_size(), r.want_size) << r.block_size << '/' << r.nblocks;
        EXPECT_EQ(ep->nblocks(), r.want_count) << r.block_size << '/' << r.nblocks;
        EXPECT_EQ(insp::free_list(*ep).size(), static_cast<std::size_t>(r.want_count));
    }
    EXPECT_CONSISTENT("construction");
}

TEST_F(fastusb_construction, out_of_range_arguments_throw_and_allocate_nothing) {
    struct row {
        int block_size, nblocks;
        const char* text;
    };
    // 16385 is one byte above the largest request. The row with both arguments negative pins the
    // order of the checks: block_size is tested first, so its message wins.
    for (row r : {row{16385, 0, "fusb_ephandle_linux: block_size"},
                  row{-1, 0, "fusb_ephandle_linux: block_size"},
                  row{-1, -1, "fusb_ephandle_linux: block_size"},
                  row{0, -1, "fusb_ephandle_linux: nblocks"}}) {
        try {
            // The constructor should throw before delete is reached; if it does not, the delete
            // releases the handle so that the failure adds no leak.
            delete dev->make_ephandle(1, true, r.block_size, r.nblocks);
            ADD_FAILURE() << "no error for " << r.block_size << '/' << r.nblocks;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), r.text);
        }
    }
    EXPECT_TRUE(sim.submissions().empty());
}

TEST_F(fastusb_construction, endpoint_byte_keeps_seven_bits_and_marks_input) {
    struct row {
        int endpoint;
        bool input;
        unsigned char want;
    };
    // The input flag alone decides the top bit. For 0x86 as output the mask gives 0x86 & 0x7f =
    // 0x06, and for 0x17f as input 0x17f & 0x7f = 0x7f, then 0x7f | 0x80 = 0xff.
    for (row r : {row{2, false, 0x02}, row{6, true, 0x86}, row{0x86, false, 0x06},
                  row{0x81, true, 0x81}, row{0x17f, true, 0xff}, row{0, false, 0x00}}) {
        fusb_ephandle_linux* ep = make(r.endpoint, r.input, 512, 2);
        for (usbdevfs_urb* urb : insp::free_list(*ep))
            EXPECT_EQ(urb->endpoint, r.want) << r.endpoint << (r.input ? " in" : " out");
    }
}

// Until write sets both fields, an output request has no buffer and its length is merely the block
// size.
TEST_F(fastusb_construction, output_requests_wait_for_their_buffer) {
    fusb_ephandle_linux* ep = make(2, false, 4096, 4);
    for (usbdevfs_urb* urb : insp::free_list(*ep)) {
        EXPECT_EQ(urb->buffer, nullptr);
        EXPECT_EQ(urb->buffer_length, 4096);
    }
}

TEST(fastusb_sysconfig, makes_a_linux_device_handle_on_the_callers_handle) {
    EXPECT_EQ(fusb_sysconfig::max_block_size(), 16384);
    EXPECT_EQ(MAX_BLOCK_SIZE, 16384);
    // A descriptor of -1 is enough here: the constructor only reads it, and the destructor issues
    // no ioctl while no request is pending.
    fake_usb_dev_handle udh{-1};
    fusb_devhandle* dev = fusb_sysconfig::make_devhandle(udh.get());
    EXPECT_NE(dynamic_cast<fusb_devhandle_linux*>(dev), nullptr);
    EXPECT_EQ(dev->get_usb_dev_handle(), udh.get());
    delete dev;
}

TEST(fastusb_fd_from_usb_dev_handle, reads_the_descriptor_at_the_head_of_the_record) {
    for (int fd : {0, 5, 1023, 65535}) {
        fake_usb_dev_handle udh{fd};
        udh.config = 99; // the rest of the record must not matter
        EXPECT_EQ(fd_from_usb_dev_handle(udh.get()), fd);
    }
}

TEST(fastusb_alloc_urb, frees_input_buffers_only) {
    // An output request pointing at the caller's memory must leave it alone;
    // the sanitizer build would catch a wrong delete here.
    unsigned char callers[512];
    // A null owner is fine because alloc_urb just stores the pointer and free_urb never looks at
    // it.
    usbdevfs_urb* out = alloc_urb(nullptr, 512, 1, false, callers);
    EXPECT_EQ(out->buffer, callers);
    free_urb(out);
    usbdevfs_urb* in = alloc_urb(nullptr, 512, 1, true, nullptr);
    EXPECT_NE(in->buffer, nullptr);
    free_urb(in);
}

} // namespace
