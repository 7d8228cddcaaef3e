// The input side: every request queued at start, data handed out in reap
// order, requests re-queued once consumed, and failed ones recycled.
#include "fusb_fixture.h"

#include <cerrno>
#include <cstring>

namespace {

// Expected bytes come from the same stream_byte function the simulator fills buffers with.
// Positions count from the simulator's creation, so a test that reads on must add up what it has
// already read.
class fastusb_read : public fusb_fixture {
  protected:
    // The device's stream bytes [from, from + n).
    static std::vector<unsigned char> stream(std::uint64_t from, std::size_t n) {
        std::vector<unsigned char> bytes(n);
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = sim_usbdevfs::stream_byte(from + i);
        return bytes;
    }

    // No completion has to be arranged first: without an on_wait hook, a waiting reap in the
    // simulator completes the oldest request in flight by itself.
    std::vector<unsigned char> read(fusb_ephandle_linux* ep, int n) {
        std::vector<unsigned char> out(static_cast<std::size_t>(n));
        EXPECT_EQ(ep->read(out.data(), n), n);
        return out;
    }
};

TEST_F(fastusb_read, refused_unless_running_input) {
    fusb_ephandle_linux* in = make(6, true, 512, 4);
    std::vector<unsigned char> buf(512);
    EXPECT_EQ(in->read(buf.data(), 512), -1) << "before start";
    EXPECT_TRUE(sim.submissions().empty());
    ASSERT_TRUE(in->start());
    EXPECT_EQ(in->read(buf.data(), -1), -1);
    EXPECT_EQ(in->read(buf.data(), 0), 0);
    // The four submissions are those made by start.
    EXPECT_EQ(sim.submissions().size(), 4u) << "refused and empty reads queue nothing";
    EXPECT_CONSISTENT("refused reads");
}

TEST_F(fastusb_read, start_queues_every_request_oldest_first) {
    // The endpoint already carries the input bit 0x80 here, while the other tests in this group
    // pass plain 6. The request must show 0x86, as the simulator uses that bit to tell input from
    // output.
    fusb_ephandle_linux* ep = make(0x86, true, 1024, 5);
    // This has to be a copy, because free_list returns a reference to the live list and start
    // empties it.
    std::vector<usbdevfs_urb*> free_before(insp::free_list(*ep).begin(),
                                           insp::free_list(*ep).end());
    ASSERT_TRUE(ep->start());
    EXPECT_TRUE(ep->running());
    ASSERT_EQ(sim.submissions().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(sim.submissions()[i].urb, free_before[i]);
        EXPECT_EQ(sim.submissions()[i].endpoint, 0x86);
        EXPECT_EQ(sim.submissions()[i].length, 1024);
    }
    EXPECT_TRUE(insp::free_list(*ep).empty());
    EXPECT_CONSISTENT("start");
}

TEST_F(fastusb_read, delivers_the_stream_across_requests_and_requeues_each_once_consumed) {
    fusb_ephandle_linux* ep = make(6, true, 512, 4);
    ASSERT_TRUE(ep->start());
    std::uint64_t at = 0;
    for (int n : {100, 1000, 2048, 3, 512, 4096, 1}) {
        // The sizes make reads begin and end inside requests. The second one covers bytes 100 to
        // 1099: the last 412 of the first request, all 512 of the second and 76 of the third.
        EXPECT_EQ(read(ep, n), stream(at, static_cast<std::size_t>(n))) << "read of " << n;
        at += static_cast<std::uint64_t>(n);
        EXPECT_CONSISTENT("read of " << n);
        // All but the request being drained are back in the kernel.
        EXPECT_EQ(pending_of(ep) + insp::completed_list(*ep).size(), 3u);
        EXPECT_NE(insp::read_urb(*ep), nullptr);
    }
    // 7760 bytes: 16 requests consumed (the 16th in part), each re-queued.
    EXPECT_EQ(sim.submissions().size(), 4u + 15u);
}

TEST_F(fastusb_read, data_comes_in_reap_order_not_submission_order) {
    fusb_ephandle_linux* ep = make(6, true, 512, 3);
    ASSERT_TRUE(ep->start());
    std::vector<usbdevfs_urb*> flight = sim.in_flight();
    // The newest request is completed first, with a fill byte of its own, so the order of the two
    // halves shows which request was read first.
    sim.complete(flight[2], 0, -1, std::vector<unsigned char>(512, 0xc2));
    sim.complete(flight[0], 0, -1, std::vector<unsigned char>(512, 0xa0));
    EXPECT_CONSISTENT("completions");
    auto got = read(ep, 1024);
    EXPECT_EQ(std::vector<unsigned char>(got.begin(), got.begin() + 512),
              std::vector<unsigned char>(512, 0xc2));
    EXPECT_EQ(std::vector<unsigned char>(got.begin() + 512, got.end()),
              std::vector<unsigned char>(512, 0xa0));
    EXPECT_CONSISTENT("read");
    // All 512 bytes of this request were read, yet it stays current. A used-up request is queued
    // again only when a later read needs the next one, so only flight[2] has gone back.
    EXPECT_EQ(insp::read_urb(*ep), flight[0]);
    EXPECT_EQ(sim.submissions().back().urb, flight[2]) << "the drained request went back";
}

TEST_F(fastusb_read, short_and_empty_completions_give_just_their_bytes) {
    fusb_ephandle_linux* ep = make(6, true, 512, 4);
    ASSERT_TRUE(ep->start());
    // The three completions carry 100, 0 and 512 bytes, which together make the 612 read below. An
    // empty one does not move the stream position, so the bytes still follow on without a gap.
    sim.complete_oldest(0, 100);
    sim.complete_oldest(0, 0);
    sim.complete_oldest(0, 512);
    EXPECT_EQ(read(ep, 612), stream(0, 612));
    EXPECT_CONSISTENT("read");
    // The last request is used up but still current, so the six submissions are four from start
    // plus the 100-byte and the empty request.
    EXPECT_EQ(insp::unread(*ep), 0);
    // The empty request went back to the kernel without being handed out.
    EXPECT_EQ(sim.submissions().size(), 6u);
}

TEST_F(fastusb_read, failed_requests_are_reported_and_requeued_without_their_data) {
    fusb_ephandle_linux* ep = make(6, true, 512, 3);
    ASSERT_TRUE(ep->start());
    usbdevfs_urb* bad = sim.in_flight()[0];
    // The explicit bytes set the reported length to 512, whatever length is passed. They also
    // leave the stream position alone, so the next good request still starts at byte 0.
    sim.complete(bad, -EPROTO, 0, std::vector<unsigned char>(512, 0xee));
    sim.complete_oldest();
    stderr_capture err;
    auto got = read(ep, 512);
    EXPECT_EQ(err.take(), "_reap: usb->status = -71, actual_length =   512\n"
                          "fusb: (rd status -71) " +
                              std::string(std::strerror(EPROTO)) + "\n");
    EXPECT_EQ(got, stream(0, 512)) << "the failed request's bytes never reach the caller";
    // The good request is still the current one, so the failed one was the last to be submitted.
    // Its length, set to 512 by the reap, is back at 0.
    EXPECT_EQ(sim.submissions().back().urb, bad);
    EXPECT_EQ(bad->actual_length, 0);
    EXPECT_CONSISTENT("read past a failed request");
}

TEST_F(fastusb_read, failed_requeue_fails_the_read) {
    fusb_ephandle_linux* ep = make(6, true, 512, 3);
    ASSERT_TRUE(ep->start());
    read(ep, 512);
    // The first request is used up but still current, so the next read begins by queueing it
    // again, and that submission is the one refused.
    sim.fail_submissions(EIO, 1);
    std::vector<unsigned char> buf(512);
    stderr_capture err;
    EXPECT_EQ(ep->read(buf.data(), 1), -1);
    EXPECT_EQ(err.take(),
              "fusb::_submit_urb: " + std::string(std::strerror(EIO)) + "\n_submit_urb failed\n");
    // The refused request must land in the free list and stop being current; in neither place it
    // would be lost, in both it could be queued twice. No new data was taken, so the stream goes
    // on at byte 512.
    EXPECT_EQ(insp::free_list(*ep).size(), 1u);
    EXPECT_EQ(insp::read_urb(*ep), nullptr);
    EXPECT_CONSISTENT("failed re-queue");
    // The next read carries on with the stream.
    EXPECT_EQ(read(ep, 512), stream(512, 512));
    EXPECT_CONSISTENT("next read");
}

TEST_F(fastusb_read, start_goes_on_past_failed_submissions) {
    fusb_ephandle_linux* ep = make(6, true, 512, 4);
    sim.fail_submissions(EAGAIN, 1, 1); // the second request is refused once
    stderr_capture err;
    ASSERT_TRUE(ep->start());
    std::string once =
        "fusb::_submit_urb: " + std::string(std::strerror(EAGAIN)) + "\n_submit_urb failed\n";
    EXPECT_EQ(err.take(), once);
    // Four pending means five attempts: the first accepted, the second refused, then three more
    // accepted, the last of them for the refused request.
    EXPECT_EQ(pending_of(ep), 4u) << "the refused request was tried again at the end";
    EXPECT_CONSISTENT("start");
}

TEST_F(fastusb_read, nothing_queued_is_queued_again_rather_than_waited_for) {
    // With every submission refused at start, a wait for data would never end.
    fusb_ephandle_linux* ep = make(6, true, 512, 2);
    sim.fail_submissions(ENOMEM);
    stderr_capture err;
    ASSERT_TRUE(ep->start());
    EXPECT_EQ(pending_of(ep), 0u);
    std::vector<unsigned char> buf(512);
    EXPECT_EQ(ep->read(buf.data(), 512), -1);
    std::string refused =
        "fusb::_submit_urb: " + std::string(std::strerror(ENOMEM)) + "\n_submit_urb failed\n";
    // Two refusals come from start and two from the read, which finds nothing pending and tries
    // both requests again before it fails.
    EXPECT_EQ(err.take(), refused + refused + refused + refused);
    EXPECT_CONSISTENT("read with nothing queued");

    // A count of 0 ends the refusals. Nothing was completed in the meantime, so the stream still
    // starts at byte 0.
    sim.fail_submissions(0, 0);
    EXPECT_EQ(read(ep, 512), stream(0, 512)) << "once the kernel takes requests again";
    EXPECT_CONSISTENT("read after recovery");
}

TEST_F(fastusb_read, gives_up_waiting_when_the_device_is_gone) {
    fusb_ephandle_linux* ep = make(6, true, 512, 2);
    ASSERT_TRUE(ep->start());
    sim.complete_oldest();
    // The simulator fails a reap only when no completed request is waiting, so the 512 bytes above
    // can still be collected. The read needs 512 more and fails on the reap for those.
    sim.fail_reaps(ENODEV);
    sim.on_wait = [](sim_usbdevfs&) {};
    std::vector<unsigned char> buf(1024);
    stderr_capture err;
    // The result is -1 although half the buffer was filled, so a caller cannot learn from it how
    // much arrived.
    EXPECT_EQ(ep->read(buf.data(), 1024), -1);
    EXPECT_EQ(err.take(), "fusb::_reap: " + std::string(std::strerror(ENODEV)) + "\n");
    EXPECT_EQ(std::vector<unsigned char>(buf.begin(), buf.begin() + 512), stream(0, 512))
        << "what had arrived was copied before the device went";
    EXPECT_CONSISTENT("read without a device");
}

} // namespace
