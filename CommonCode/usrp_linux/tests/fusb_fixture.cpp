/*
 * Checks the rule that a request of a living endpoint handle is in exactly one place. consistent
 * first maps each request to the places that hold it, then compares the pending list with the
 * simulated kernel in both directions, and last matches the map against the requests recorded in
 * owned. It returns at the first mismatch with a message naming it, and changes none of the lists.
 */
#include "fusb_fixture.h"

#include <set>
#include <sstream>

::testing::AssertionResult fusb_fixture::consistent() const {
    std::map<const usbdevfs_urb*, std::vector<std::string>> places;
    for (const auto& ep : eps) {
        const fusb_ephandle_linux* e = ep.get();
        for (usbdevfs_urb* urb : insp::free_list(*e)) {
            places[urb].push_back("free list");
            if (urb->actual_length != 0)
                return ::testing::AssertionFailure()
                       << "a free request has actual_length " << urb->actual_length;
        }
        for (usbdevfs_urb* urb : insp::completed_list(*e))
            places[urb].push_back("completed list");
        if (usbdevfs_urb* urb = insp::write_work_in_progress(*e))
            places[urb].push_back("write work in progress");
        if (usbdevfs_urb* urb = insp::read_urb(*e))
            places[urb].push_back("read request");
    }
    for (usbdevfs_urb* urb : insp::pending(*dev)) {
        places[urb].push_back("pending");
        if (!sim.holds(urb))
            return ::testing::AssertionFailure() << "a pending request is not in the kernel";
    }
    // Endpoint lists were entered before the pending list, so a request that is both free and
    // pending has "free list" in front and fails here.
    for (usbdevfs_urb* urb : sim.in_flight())
        if (places.count(urb) == 0 || places[urb].front() != "pending")
            return ::testing::AssertionFailure() << "the kernel holds a request not pending";
    std::size_t total = 0;
    for (const auto& ep : eps)
        total += static_cast<std::size_t>(ep->nblocks());
    std::size_t tracked = 0;
    for (const auto& [urb, ep] : owned) {
        bool alive = false;
        for (const auto& e : eps)
            alive = alive || e.get() == ep;
        // Requests of a destroyed endpoint handle may already be freed, so they are skipped before
        // their memory is read.
        if (!alive)
            continue;
        ++tracked;
        auto it = places.find(urb);
        if (it == places.end())
            return ::testing::AssertionFailure() << "a request of an endpoint is nowhere";
        if (it->second.size() != 1) {
            std::ostringstream where;
            for (const auto& p : it->second)
                where << ' ' << p;
            return ::testing::AssertionFailure()
                   << "a request is in several places:" << where.str();
        }
        if (urb_get_ephandle(urb) != ep)
            return ::testing::AssertionFailure() << "a request names another owner";
    }
    // Catches a request that owned does not know: two living handles of 4 and 3 requests must give
    // 7.
    if (tracked != total)
        return ::testing::AssertionFailure()
               << tracked << " requests tracked, " << total << " expected";
    // A request missing from owned is tolerated only while pending, and even then in one place
    // only.
    for (const auto& [urb, where] : places)
        if (where.size() != 1 ||
            (owned.count(const_cast<usbdevfs_urb*>(urb)) == 0 && where.front() != "pending"))
            return ::testing::AssertionFailure() << "an unknown request sits in " << where.front();
    return ::testing::AssertionSuccess();
}

std::size_t fusb_fixture::pending_of(const fusb_ephandle_linux* ep) const {
    // Goes by the owner stored in each request, so those disowned by a destroyed handle no longer
    // count for it.
    std::size_t n = 0;
    for (usbdevfs_urb* urb : insp::pending(*dev))
        n += urb_get_ephandle(urb) == ep ? 1 : 0;
    return n;
}
