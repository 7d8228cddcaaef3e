// A background job in the real program: its work runs on another thread, the
// window's events go on meanwhile, Cancel stops it, and done comes on the
// window's thread.
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "qt_fixture.h"
#include "window/view/qt_services.h"

namespace window_test {
namespace {

using loop_runtime::background_job;
using loop_runtime::job_end;
using loop_runtime::job_progress;

// Jobs here run a fixed number of 10 ms steps on a worker thread and leave their traces in this
// record, which the tests read from the window's thread. The step count is atomic because it is
// read while the worker still adds to it; the thread ids, the end and the count of done calls are
// plain and are read without such overlap. The job holds the record by reference, so a record must
// outlive the services that run its job.
struct job_record {
    std::thread::id work_thread;
    std::thread::id done_thread;
    std::atomic<std::size_t> steps{0};
    job_end end{false, "not ended"};
    int dones = 0;
};

// total steps of 10 ms each, stopping when cancelled.
background_job slow_job(std::size_t total, job_record& rec) {
    background_job job;
    job.title = "Slow";
    job.steps = "designs";
    job.total = total;
    job.work = [total, &rec](job_progress& p) {
        rec.work_thread = std::this_thread::get_id();
        // Cancellation is looked at once per step, so a cancelled job ends after at most the step
        // it is in.
        for (std::size_t i = 0; i < total && !p.cancelled(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ++rec.steps;
            p.advance();
        }
    };
    job.done = [&rec](const job_end& e) {
        rec.done_thread = std::this_thread::get_id();
        rec.end = e;
        ++rec.dones;
    };
    return job;
}

TEST(QtBackgroundRun, TheWindowsEventsGoOnWhileTheWorkRunsAndDoneComesOnTheirThread) {
    loop_window::qt_services services;
    job_record rec;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    // Thirty steps sleep at least 300 ms in all, room for about 60 ticks of the 5 ms timer; asking
    // for 10 leaves slack for a loaded machine.
    services.run_in_background(slow_job(30, rec));
    // The call returns at once: the work has barely begun.
    EXPECT_LT(rec.steps.load(), 30u);
    EXPECT_EQ(rec.dones, 0);
    // Waiting this way keeps the event loop turning, which both the ticker and a done call on this
    // thread need.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.dones == 1; }, 10000));
    // A short job shows no dialog, and leaves none behind.
    EXPECT_GE(ticks, 10);
    EXPECT_EQ(rec.steps.load(), 30u);
    EXPECT_NE(rec.work_thread, std::this_thread::get_id());
    EXPECT_EQ(rec.done_thread, std::this_thread::get_id());
    EXPECT_FALSE(rec.end.cancelled);
    EXPECT_EQ(rec.end.error, "");
    // Deferred deletions are delivered by hand so that the finished run is gone before the list is
    // checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(services.background_runs().empty());
}

TEST(QtBackgroundRun, ALongJobShowsItsCountAndCancelStopsIt) {
    loop_window::qt_services services;
    job_record rec;
    // At 10 ms a step this job would need at least 1000 s, so within the waits below it can end
    // only by being cancelled.
    services.run_in_background(slow_job(100000, rec));
    ASSERT_EQ(services.background_runs().size(), 1u);
    loop_window::background_run* run = services.background_runs().front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->dialog() && run->dialog()->isVisible(); }, 5000));
    QProgressDialog* d = run->dialog();
    EXPECT_EQ(d->windowTitle(), "Slow");
    EXPECT_FALSE(d->isModal());
    QTest::qWait(2 * loop_window::background_run::poll_every_ms);
    EXPECT_TRUE(d->labelText().endsWith(" of 100000 designs done")) << d->labelText().toStdString();
    for (auto* b : d->findChildren<QPushButton*>())
        if (b->text() == "Cancel")
            b->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec.dones == 1; }, 5000));
    EXPECT_TRUE(rec.end.cancelled);
    EXPECT_GT(rec.steps.load(), 0u);
    // A thousand steps take at least 10 s, a hundredth of the job.
    EXPECT_LT(rec.steps.load(), 1000u);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(services.background_runs().empty());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog*>(w) && w->isVisible());
}

TEST(QtBackgroundRun, ServicesGoingAwayStopTheWorkWithoutCallingDone) {
    job_record rec;
    {
        // Declared after the record and in an inner block, so the services are destroyed first and
        // the record can still be read afterwards.
        loop_window::qt_services services;
        services.run_in_background(slow_job(100000, rec));
        QTest::qWait(30);
    }
    EXPECT_LT(rec.steps.load(), 1000u);
    EXPECT_EQ(rec.dones, 0);
}

} // namespace
} // namespace window_test
