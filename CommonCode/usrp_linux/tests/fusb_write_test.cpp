// The output side: chunking into the caller's memory, zero copy, waiting for
// free requests and for completion, and the reported failures.
#include "fusb_fixture.h"

#include <cerrno>
#include <cstring>
#include <numeric>

namespace {

// The buffers made here must outlive the requests that point into them, since the simulator reads
// them when a request completes and not when it is submitted.
class fastusb_write : public fusb_fixture {
  protected:
    // A caller's buffer of n bytes with recognisable contents.
    static std::vector<unsigned char> pattern(std::size_t n) {
        // The term i * 31 alone repeats every 256 bytes, so each 16384-byte piece would look the
        // same. Adding i / 251 sets them apart: byte 0 is 0, byte 16384 is 65 and byte 32768 is
        // 130, so swapped pieces would be noticed.
        std::vector<unsigned char> data(n);
        for (std::size_t i = 0; i < n; ++i)
            data[i] = static_cast<unsigned char>(i * 31 + i / 251);
        return data;
    }
};

TEST_F(fastusb_write, refused_unless_running_output) {
    fusb_ephandle_linux* out = make(2, false, 0, 4);
    fusb_ephandle_linux* in = make(6, true, 512, 4);
    auto data = pattern(512);
    EXPECT_EQ(out->write(data.data(), 512), -1) << "before start";
    ASSERT_TRUE(in->start());
    std::size_t queued = sim.submissions().size();
    EXPECT_EQ(in->write(data.data(), 512), -1) << "on an input endpoint";
    EXPECT_EQ(out->read(data.data(), 512), -1) << "read on an output endpoint";
    ASSERT_TRUE(out->start());
    EXPECT_EQ(out->read(data.data(), 512), -1) << "read on a running output endpoint";
    // Starting the output queues nothing, so the count still stands at the input's own requests
    // and none of the refused calls added to it.
    EXPECT_EQ(sim.submissions().size(), queued);
    EXPECT_EQ(insp::free_list(*out).size(), 4u);
    EXPECT_CONSISTENT("refused calls");
}

TEST_F(fastusb_write, cuts_max_block_size_pieces_pointing_into_the_callers_buffer) {
    // The endpoint's own block size plays no part in how writes are cut.
    fusb_ephandle_linux* ep = make(2, false, 512, 8);
    ASSERT_TRUE(ep->start());
    // This is two and a half blocks, 40960 bytes, which gives two full pieces and one of 8192.
    // Eight requests are more than enough, so the write never has to wait.
    auto data = pattern(MAX_BLOCK_SIZE * 5 / 2);
    EXPECT_EQ(ep->write(data.data(), static_cast<int>(data.size())), 40960);
    EXPECT_CONSISTENT("write");
    ASSERT_EQ(sim.submissions().size(), 3u);
    const int want_offset[] = {0, 16384, 32768};
    const int want_length[] = {16384, 16384, 8192};
    for (int i = 0; i < 3; ++i) {
        const auto& s = sim.submissions()[static_cast<std::size_t>(i)];
        EXPECT_EQ(s.buffer, data.data() + want_offset[i]) << "zero copy, piece " << i;
        EXPECT_EQ(s.length, want_length[i]) << "piece " << i;
        EXPECT_EQ(s.endpoint, 0x02);
    }
    EXPECT_EQ(sim.in_flight().size(), 3u) << "writes do not wait for the device";
    EXPECT_EQ(pending_of(ep), 3u);

    // Each waiting reap completes the oldest request, and only then does the simulator read the
    // buffer. That is why the received bytes can be compared only after this call.
    ep->wait_for_completion();
    EXPECT_CONSISTENT("wait_for_completion");
    EXPECT_TRUE(sim.in_flight().empty());
    EXPECT_EQ(pending_of(ep), 0u);
    EXPECT_EQ(sim.received(), data) << "the device read the caller's bytes in order";
}

TEST_F(fastusb_write, lengths_off_the_packet_size_are_refused_before_queueing) {
    fusb_ephandle_linux* ep = make(2, false, 0, 4);
    ASSERT_TRUE(ep->start());
    auto data = pattern(3 * 16384);
    // The length is checked as a whole before anything is cut. 40000 would give two good pieces
    // and a last one of 7232 bytes, which is no multiple of 512, and a late check would leave the
    // first two queued. -512 is a multiple but negative.
    for (int n : {1, 511, 513, 16383, 16385, 40000, -512, -1}) {
        EXPECT_EQ(ep->write(data.data(), n), -1) << n;
        EXPECT_TRUE(sim.submissions().empty()) << n;
        EXPECT_EQ(insp::write_work_in_progress(*ep), nullptr) << n;
    }
    EXPECT_EQ(ep->write(data.data(), 0), 0);
    EXPECT_TRUE(sim.submissions().empty());
    EXPECT_EQ(ep->write(data.data(), 512), 512);
    EXPECT_EQ(sim.submissions().size(), 1u);
    EXPECT_CONSISTENT("writes");
}

TEST_F(fastusb_write, waits_for_a_request_when_all_are_queued) {
    fusb_ephandle_linux* ep = make(2, false, 0, 2);
    ASSERT_TRUE(ep->start());
    std::vector<usbdevfs_urb*> completed_when_waiting;
    // The hook replaces the simulator's own completion, so it has to complete a request itself; a
    // waiting reap that ends with nothing done is a fault.
    sim.on_wait = [&](sim_usbdevfs& k) {
        completed_when_waiting.push_back(k.in_flight().front());
        k.complete_oldest();
    };
    auto data = pattern(4 * 16384);
    // Pieces 0 and 1 take both requests. Piece 2 waits for the first to come back and reuses it,
    // and piece 3 does the same with the second, so there are exactly two waits.
    EXPECT_EQ(ep->write(data.data(), static_cast<int>(data.size())), 65536);
    EXPECT_CONSISTENT("write beyond the free requests");
    ASSERT_EQ(sim.submissions().size(), 4u);
    // The two requests go out, come back in order and go out again.
    ASSERT_EQ(completed_when_waiting.size(), 2u);
    EXPECT_EQ(completed_when_waiting[0], sim.submissions()[0].urb);
    EXPECT_EQ(completed_when_waiting[1], sim.submissions()[1].urb);
    EXPECT_EQ(sim.submissions()[2].urb, sim.submissions()[0].urb);
    EXPECT_EQ(sim.submissions()[3].buffer, data.data() + 3 * 16384);

    sim.on_wait = nullptr;
    ep->wait_for_completion();
    EXPECT_EQ(sim.received(), data);
    EXPECT_CONSISTENT("wait_for_completion");
}

TEST_F(fastusb_write, finished_requests_are_collected_lazily_and_failures_reported) {
    fusb_ephandle_linux* ep = make(2, false, 0, 4);
    ASSERT_TRUE(ep->start());
    auto data = pattern(3 * 16384);
    ASSERT_EQ(ep->write(data.data(), 3 * 16384), 3 * 16384);
    // The first entry in flight changes with each completion, so these three lines finish the
    // three writes in turn: one good, one failed, one cut short at 100 bytes.
    sim.complete(sim.in_flight()[0]);
    sim.complete(sim.in_flight()[0], -EPIPE, 0);
    sim.complete(sim.in_flight()[0], 0, 100);
    EXPECT_CONSISTENT("completions");

    stderr_capture err;
    // Reaping happens only when a fourth request is needed... and then all of
    // the completed ones are looked at.
    ASSERT_EQ(ep->write(data.data(), 512), 512);
    ASSERT_EQ(ep->write(data.data(), 512), 512);
    // The good request prints nothing. The failures belong to the earlier write, which has already
    // returned its full length, so they show up only as messages and both small writes still
    // succeed.
    EXPECT_EQ(err.take(), "_reap: usb->status = -32, actual_length =     0\n"
                          "fusb: (status -32) " +
                              std::string(std::strerror(EPIPE)) +
                              "\n"
                              "fusb: short write xfer: 100 != 16384\n");
    EXPECT_CONSISTENT("second write");
}

TEST_F(fastusb_write, failed_submission_keeps_what_was_queued_and_returns_the_request) {
    fusb_ephandle_linux* ep = make(2, false, 0, 4);
    ASSERT_TRUE(ep->start());
    auto data = pattern(3 * 16384);
    sim.fail_submissions(ENODEV, 1, 1); // the second piece is refused
    stderr_capture err;
    EXPECT_EQ(ep->write(data.data(), 3 * 16384), -1);
    EXPECT_EQ(err.take(), "fusb::_submit_urb: " + std::string(std::strerror(ENODEV)) +
                              "\n_submit_urb failed\n");
    // The third piece is not tried after the refusal. One request is out and three are free, which
    // is just enough for the next three-piece write to run without waiting.
    ASSERT_EQ(sim.submissions().size(), 1u);
    EXPECT_EQ(sim.submissions()[0].buffer, data.data()) << "the first piece stays queued";
    EXPECT_EQ(insp::free_list(*ep).size(), 3u) << "the refused request is free again";
    EXPECT_EQ(insp::write_work_in_progress(*ep), nullptr);
    EXPECT_CONSISTENT("failed submission");

    EXPECT_EQ(ep->write(data.data(), 3 * 16384), 3 * 16384) << "the handle goes on working";
    EXPECT_CONSISTENT("next write");
}

TEST_F(fastusb_write, gives_up_waiting_when_the_device_is_gone) {
    fusb_ephandle_linux* ep = make(2, false, 0, 1);
    ASSERT_TRUE(ep->start());
    auto data = pattern(2 * 16384);
    sim.on_wait = [](sim_usbdevfs&) {}; // the device never answers again
    // The only request is taken by the first piece. The second piece needs it back, and with
    // nothing completed each reap fails.
    sim.fail_reaps(ENODEV);
    stderr_capture err;
    EXPECT_EQ(ep->write(data.data(), 2 * 16384), -1);
    EXPECT_EQ(err.take(), "fusb::_reap: " + std::string(std::strerror(ENODEV)) + "\n");
    EXPECT_EQ(sim.submissions().size(), 1u);
    EXPECT_CONSISTENT("write without a device");

    // Google Test allows one capture of standard error at a time, so the first must have been
    // taken before this one starts.
    stderr_capture err2;
    ep->wait_for_completion();
    EXPECT_EQ(err2.take(), "fusb::_reap: " + std::string(std::strerror(ENODEV)) + "\n");
    // The wait ends on the error without dropping the request, which the kernel side still holds.
    EXPECT_EQ(pending_of(ep), 1u);
    EXPECT_CONSISTENT("wait without a device");
}

TEST_F(fastusb_write, a_signal_during_a_wait_is_not_a_failure) {
    fusb_ephandle_linux* ep = make(2, false, 0, 1);
    ASSERT_TRUE(ep->start());
    auto data = pattern(2 * 16384);
    // Each round uses up two of the four failures. The third round finds nothing completed, waits,
    // and gets the first piece's request back.
    sim.fail_reaps(EINTR, 4); // two rounds of a reap without waiting, then a waiting one
    stderr_capture err;
    EXPECT_EQ(ep->write(data.data(), 2 * 16384), 2 * 16384);
    std::string interrupted = "fusb::_reap: " + std::string(std::strerror(EINTR)) + "\n";
    // Four failed reaps give only two messages, one for each round. Where ENODEV ends a write,
    // EINTR makes it try again.
    EXPECT_EQ(err.take(), interrupted + interrupted);
    ep->wait_for_completion();
    EXPECT_EQ(sim.received(), data);
    EXPECT_CONSISTENT("interrupted waits");
}

} // namespace
