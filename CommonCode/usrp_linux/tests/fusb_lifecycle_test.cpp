// start, stop and destruction: idempotence, cancelling what is queued, and
// leaving no request behind that could name a destroyed handle.
#include "fusb_fixture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

using fastusb_lifecycle = fusb_fixture;

std::string reap_error(int err) {
    return "fusb::_reap: " + std::string(std::strerror(err)) + "\n";
}

// Both directions are tried because starting an input endpoint submits its requests at once, while
// starting an output endpoint submits nothing until a write.
TEST_F(fastusb_lifecycle, second_start_and_stop_when_stopped_change_nothing) {
    for (bool input : {true, false}) {
        fusb_ephandle_linux* ep = make(input ? 6 : 2, input, 512, 3);
        // The simulator's logs keep growing through both passes of the loop, so each check
        // compares with a count taken just before the call instead of with a fixed number.
        std::size_t discarded = sim.discards().size();
        EXPECT_TRUE(ep->stop());
        EXPECT_EQ(sim.discards().size(), discarded);
        EXPECT_FALSE(ep->running());
        ASSERT_TRUE(ep->start());
        std::size_t submitted = sim.submissions().size();
        std::size_t free_count = insp::free_list(*ep).size();
        EXPECT_TRUE(ep->start());
        EXPECT_TRUE(ep->running());
        EXPECT_EQ(sim.submissions().size(), submitted) << (input ? "input" : "output");
        EXPECT_EQ(insp::free_list(*ep).size(), free_count);
        EXPECT_TRUE(ep->stop());
        discarded = sim.discards().size();
        EXPECT_TRUE(ep->stop());
        EXPECT_EQ(sim.discards().size(), discarded);
        EXPECT_EQ(insp::free_list(*ep).size(), 3u);
        EXPECT_CONSISTENT("start and stop twice");
    }
}

TEST_F(fastusb_lifecycle, stop_cancels_newest_first_and_collects_everything) {
    // A cancelled request comes back as unlinked or killed; neither is an error.
    for (int cancel_status : {-ECONNRESET, -ENOENT}) {
        sim.set_cancel_status(cancel_status);
        // The handle of the first pass is restarted at the end of that pass and still has five
        // requests out when the second pass begins. A waiting reap completes the oldest request
        // first, so the read below finishes those five before it gets its own data, and
        // in_flight() then names only requests of the new handle.
        fusb_ephandle_linux* ep = make(6, true, 512, 5);
        ASSERT_TRUE(ep->start());
        std::vector<unsigned char> buf(700);
        ASSERT_EQ(ep->read(buf.data(), 700), 700); // one drained, one current
        sim.complete_oldest();                     // one completed, not yet reaped
        // Reading 700 bytes used up the first request, which was queued again, and 188 bytes of
        // the second, leaving 324 unread. The third is completed but not reaped, so three are in
        // flight: the fourth, the fifth and the first again.
        std::vector<usbdevfs_urb*> flight = sim.in_flight();
        std::size_t discarded_before = sim.discards().size();
        EXPECT_CONSISTENT("before stop");

        stderr_capture err;
        EXPECT_TRUE(ep->stop());
        EXPECT_EQ(err.take(), "") << cancel_status;
        EXPECT_FALSE(ep->running());
        // Only the discards of this stop count, so those logged in an earlier pass are skipped.
        // The log holds just the cancellations the simulator accepted; trying to cancel the
        // completed request would leave no entry.
        std::vector<usbdevfs_urb*> discarded(
            sim.discards().begin() + static_cast<long>(discarded_before), sim.discards().end());
        // in_flight() lists the oldest submission first, so its reverse is the newest-first order
        // expected of stop.
        std::reverse(flight.begin(), flight.end());
        EXPECT_EQ(discarded, flight);
        // All five places a request could be in must have been emptied into the free list: in
        // flight, completed in the kernel, reaped, and the one being read. A shortfall would also
        // have printed the count message.
        EXPECT_EQ(insp::free_list(*ep).size(), 5u);
        EXPECT_EQ(insp::read_urb(*ep), nullptr);
        EXPECT_EQ(insp::unread(*ep), 0);
        EXPECT_EQ(pending_of(ep), 0u);
        EXPECT_EQ(ep->read(buf.data(), 1), -1) << "stopped";
        EXPECT_CONSISTENT("stop");

        std::size_t submitted = sim.submissions().size();
        ASSERT_TRUE(ep->start());
        EXPECT_EQ(sim.submissions().size(), submitted + 5) << "a restart queues them all again";
        EXPECT_CONSISTENT("restart");
    }
}

TEST_F(fastusb_lifecycle, other_statuses_of_cancelled_requests_are_reported) {
    // Unlike the two statuses above, this one is not taken as the normal result of a cancellation,
    // so each of the two requests prints a line. Stop still succeeds and collects both.
    sim.set_cancel_status(-ESHUTDOWN);
    fusb_ephandle_linux* ep = make(6, true, 512, 2);
    ASSERT_TRUE(ep->start());
    stderr_capture err;
    EXPECT_TRUE(ep->stop());
    char line[64];
    std::snprintf(line, sizeof line, "_reap: usb->status = %d, actual_length =     0\n",
                  -ESHUTDOWN);
    EXPECT_EQ(err.take(), std::string(line) + line);
    EXPECT_CONSISTENT("stop");
}

TEST_F(fastusb_lifecycle, stop_waits_for_cancelled_requests_that_come_back_late) {
    // A discard now only marks the request. It stays in flight until complete_oldest finishes it
    // with the cancel status, so stop has to go through a waiting reap for each one.
    sim.set_cancel_completes(false);
    fusb_ephandle_linux* ep = make(6, true, 512, 4);
    ASSERT_TRUE(ep->start());
    int waits = 0;
    sim.on_wait = [&waits](sim_usbdevfs& k) {
        ++waits;
        k.complete_oldest();
    };
    stderr_capture err;
    EXPECT_TRUE(ep->stop());
    EXPECT_EQ(err.take(), "") << "no count message: all requests are back";
    // Each wait brings back exactly one request, so four requests need four waits; fewer would
    // mean that stop returned early.
    EXPECT_EQ(waits, 4);
    EXPECT_EQ(insp::free_list(*ep).size(), 4u);
    // Being in the free list is not enough: the kernel side must have let go of the request too,
    // or its next submission would be a fault.
    EXPECT_FALSE(sim.holds(insp::free_list(*ep).front()));
    EXPECT_CONSISTENT("stop");
}

TEST_F(fastusb_lifecycle, stop_without_a_device_reports_and_destruction_stays_safe) {
    sim.set_cancel_completes(false);
    fusb_ephandle_linux* gone = make(6, true, 512, 4);
    fusb_ephandle_linux* out = make(2, false, 0, 1);
    ASSERT_TRUE(gone->start());
    ASSERT_TRUE(out->start());
    // With nothing completed, each reap now fails before on_wait is reached, so the four marked
    // requests cannot come back.
    sim.fail_reaps(ENODEV);
    sim.on_wait = [](sim_usbdevfs&) {};
    stderr_capture err;
    EXPECT_TRUE(gone->stop());
    // Stop gives up after one failed reap instead of retrying. None of the four requests is back,
    // hence a free count of 0 against 4, yet it returns true and the handle counts as stopped.
    EXPECT_EQ(err.take(), reap_error(ENODEV) + "d_free_list.size () = 0, d_nblocks = 4\n");
    EXPECT_FALSE(gone->running());
    EXPECT_EQ(pending_of(gone), 4u);
    EXPECT_CONSISTENT("stop without a device");

    // The handle goes while its requests are still out; they no longer name it.
    eps.erase(eps.begin());
    // The device handle still lists these four as pending. Their link to the endpoint handle must
    // be cleared, because a later reap would otherwise follow it into freed memory.
    std::vector<usbdevfs_urb*> orphans = sim.in_flight();
    for (usbdevfs_urb* urb : orphans)
        EXPECT_EQ(urb_get_ephandle(urb), nullptr);
    EXPECT_CONSISTENT("destruction");

    // When they do come back, another endpoint's reap releases them (the
    // sanitizer build checks nothing touches the destroyed handle).
    sim.fail_reaps(0, 0);
    // The newest request in flight is the write, as the orphans were submitted earlier. Completing
    // the oldest instead would bring back further orphans and spoil the count below.
    sim.on_wait = [](sim_usbdevfs& k) { k.complete(k.in_flight().back()); };
    sim.complete_oldest();
    sim.complete_oldest();
    std::vector<unsigned char> data(2 * 16384);
    // The handle has one request for two pieces. The first piece takes it; the second finds none
    // free, so the reap collects the two completed orphans and then waits for the write's own
    // request, which goes out again. Two orphans and that request remain pending.
    EXPECT_EQ(out->write(data.data(), 2 * 16384), 2 * 16384);
    EXPECT_EQ(insp::pending(*dev).size(), 3u) << "two orphans reaped, one write queued";
    EXPECT_CONSISTENT("reaping orphans");

    // The write finishes before its memory goes; the last two orphans stay
    // out and the device handle releases them when it goes.
    sim.on_wait = nullptr;
    // The write is again the newest in flight. Completing it makes the simulator read the caller's
    // buffer, so this must happen while data still exists.
    sim.complete(sim.in_flight().back());
    EXPECT_TRUE(out->stop());
    EXPECT_EQ(insp::pending(*dev).size(), 2u);
    for (usbdevfs_urb* urb : insp::pending(*dev))
        EXPECT_EQ(urb_get_ephandle(urb), nullptr);
}

TEST_F(fastusb_lifecycle, stop_of_an_output_endpoint_collects_writes_in_flight) {
    fusb_ephandle_linux* ep = make(2, false, 0, 4);
    ASSERT_TRUE(ep->start());
    std::vector<unsigned char> data(3 * 16384);
    ASSERT_EQ(ep->write(data.data(), 3 * 16384), 3 * 16384);
    sim.complete_oldest();
    EXPECT_TRUE(ep->stop());
    // Three writes went out and one had completed, so only two could still be cancelled. The free
    // list ends at four: these three and the one never used.
    EXPECT_EQ(sim.discards().size(), 2u);
    EXPECT_EQ(insp::free_list(*ep).size(), 4u);
    EXPECT_TRUE(sim.in_flight().empty());
    EXPECT_CONSISTENT("stop");
}

TEST_F(fastusb_lifecycle, endpoints_of_one_device_stop_apart_and_wait_together) {
    fusb_ephandle_linux* in = make(6, true, 512, 2);
    fusb_ephandle_linux* out = make(2, false, 0, 2);
    ASSERT_TRUE(in->start());
    ASSERT_TRUE(out->start());
    std::vector<unsigned char> data(16384);
    ASSERT_EQ(out->write(data.data(), 16384), 16384);

    // Waiting for the output waits for the input's requests too.
    out->wait_for_completion();
    EXPECT_TRUE(sim.in_flight().empty());
    // Reaping for one endpoint files each finished request with the endpoint that owns it, so the
    // input's data waits here for a later read and is not lost.
    EXPECT_EQ(insp::completed_list(*in).size(), 2u);
    EXPECT_CONSISTENT("wait_for_completion");

    ASSERT_EQ(out->write(data.data(), 16384), 16384);
    EXPECT_TRUE(in->stop());
    EXPECT_TRUE(sim.discards().empty()) << "nothing of the input was out";
    EXPECT_EQ(pending_of(out), 1u) << "the output's write is left alone";
    EXPECT_TRUE(out->running());
    EXPECT_CONSISTENT("stop of the input");
}

TEST_F(fastusb_lifecycle, destroying_a_running_handle_stops_it_first) {
    fusb_ephandle_linux* ep = make(6, true, 512, 3);
    ASSERT_TRUE(ep->start());
    eps.clear();
    // No stop is called first, so these three cancellations come from the destructor. It must also
    // reap them, since the device handle outlives the endpoint handle and would keep them pending.
    EXPECT_EQ(sim.discards().size(), 3u);
    EXPECT_TRUE(insp::pending(*dev).empty());
    EXPECT_EQ(sim.completed_count(), 0u);
}

TEST_F(fastusb_lifecycle, a_request_the_device_never_submitted_is_reported_and_left_alone) {
    fusb_ephandle_linux* ep = make(6, true, 512, 2);
    ASSERT_TRUE(ep->start());
    // All fields are zero, so the simulator sees no input bit and a length of 0 and never touches
    // the null buffer when it hands the request back.
    usbdevfs_urb stranger{};
    sim.inject_foreign(&stranger);
    // The stranger is already in the done queue, so it is reaped ahead of this request. The read
    // has to get past it to reach its 512 bytes.
    sim.complete_oldest();
    char line[96];
    std::snprintf(line, sizeof line,
                  "fusb::pending_remove: failed to find urb in pending_rqsts: %p\n",
                  static_cast<void*>(&stranger));
    std::vector<unsigned char> buf(512);
    stderr_capture err;
    EXPECT_EQ(ep->read(buf.data(), 512), 512);
    EXPECT_EQ(err.take(), line);
    EXPECT_EQ(
        std::count(insp::completed_list(*ep).begin(), insp::completed_list(*ep).end(), &stranger),
        0);
    EXPECT_CONSISTENT("foreign completion");
}

} // namespace
