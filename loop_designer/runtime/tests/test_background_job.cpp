// A background job where no event loop runs: the work runs to its end before
// the call returns, its error reaches done, and the scripted cancel stops it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "runtime/headless_services.h"

namespace {

using loop_runtime::background_job;
using loop_runtime::job_end;
using loop_runtime::job_progress;

// Counts up to total, one step at a time, unless asked to stop.
background_job counting_job(std::size_t total, std::size_t& counted, job_end& seen, int& dones) {
    background_job job;
    job.title = "Count";
    job.total = total;
    // The total is copied because this lambda runs after the function has returned, while counted
    // refers to the caller's variable, which has to live until the job has ended.
    job.work = [total, &counted](job_progress& p) {
        // The cancel is read before each step, so a step once begun is also counted: a cancel that
        // arrives with the seventh step leaves counted at 7, equal to the steps reported through
        // advance.
        for (counted = 0; counted < total && !p.cancelled(); ++counted)
            p.advance();
    };
    job.done = [&seen, &dones](const job_end& e) {
        seen = e;
        ++dones;
    };
    return job;
}

TEST(BackgroundJob, RunsToItsEndBeforeTheCallReturnsUnlessTheScriptCancels) {
    struct row {
        std::size_t cancel_after;
        std::size_t counted;
        bool cancelled;
    };
    // A cancel_after of 0 means that no cancel comes, so all 50 steps run. With 7 the work stops
    // early; 80 lies beyond the job's 50 steps, so that job ends by itself and is not marked
    // cancelled.
    for (const row& r : {row{0, 50, false}, row{7, 7, true}, row{80, 50, false}}) {
        SCOPED_TRACE(r.cancel_after);
        loop_runtime::headless_services s;
        s.cancel_after(r.cancel_after);
        std::size_t counted = 0;
        // Starts with values that done has to overwrite, so a job that never reported its end
        // cannot pass for one that ended without an error.
        job_end seen{true, "not run"};
        int dones = 0;
        s.run_in_background(counting_job(50, counted, seen, dones));
        EXPECT_EQ(dones, 1);
        EXPECT_EQ(counted, r.counted);
        EXPECT_EQ(s.last_job_done(), r.counted);
        EXPECT_EQ(seen.cancelled, r.cancelled);
        EXPECT_EQ(seen.error, "");
        EXPECT_EQ(s.jobs(), std::vector<std::string>{"Count"});
    }
}

TEST(BackgroundJob, WhatTheWorkThrowsReachesDoneAsItsError) {
    loop_runtime::headless_services s;
    job_end seen;
    int dones = 0;
    background_job job;
    job.work = [](job_progress&) { throw std::runtime_error("the loop has no crossover"); };
    job.done = [&](const job_end& e) {
        seen = e;
        ++dones;
    };
    s.run_in_background(std::move(job));
    EXPECT_EQ(dones, 1);
    EXPECT_EQ(seen.error, "the loop has no crossover");
    // A failure is told apart from a cancel: the exception's text fills error, and the cancel flag
    // stays as it was.
    EXPECT_FALSE(seen.cancelled);
}

TEST(BackgroundJob, ATotalLearnedLateReplacesTheFirstGuess) {
    job_progress p(41);
    p.advance(3);
    // Unlike advance, report sets the count instead of adding to it: after the 3 steps above, done
    // is 45 and not 48.
    p.report(45, 60);
    EXPECT_EQ(p.done(), 45u);
    EXPECT_EQ(p.total(), 60u);
    EXPECT_FALSE(p.cancelled());
    p.cancel();
    EXPECT_TRUE(p.cancelled());
}

} // namespace
