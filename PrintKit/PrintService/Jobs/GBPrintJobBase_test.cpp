// The job base: listeners and the broken-connection error.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Jobs/GBPrintJobBase.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"

namespace gb_print_job_base_test {

using printservice_testing::JobEventRecorder;
using printservice_testing::ManualPrintJob;

// A listener that overrides one callback; the start and state calls fall through to the empty
// defaults of GBPrintJobDelegate, so a partial listener can sit in the same list as a full
// recorder.
class CompletionOnly : public GBPrintJobDelegate {
public:
    void jobDidComplete(GBPrintJob&) override { ++completions; }
    int completions { 0 };
};

TEST(PrintJobBase, WithoutPrintInfoThereIsNoJob)
{
    // The null check comes before make_shared, so no job object is constructed at all.
    EXPECT_FALSE(GBPrintJobBase::initWithPrintInfo<ManualPrintJob>(nullptr));
}

TEST(PrintJobBase, WithoutListenersNotifyingDoesNothing)
{
    auto job = std::make_shared<ManualPrintJob>();
    EXPECT_TRUE(job->delegates().empty());
    job->start();
    job->report(platform::Value::dictionary());
    job->finish();
    EXPECT_TRUE(job->isCompleted());
}

TEST(PrintJobBase, ListenersHearEachEventOnceInOrderOfAddition)
{
    auto job = std::make_shared<ManualPrintJob>();
    auto first = std::make_shared<JobEventRecorder>();
    auto completionOnly = std::make_shared<CompletionOnly>();
    job->addDelegate(first);
    // The same listener added again must not get a second entry: three adds leave two delegates,
    // and the recorder below hears three events rather than six.
    job->addDelegate(first);
    job->addDelegate(completionOnly);
    ASSERT_EQ(job->delegates().size(), 2u);
    EXPECT_EQ(job->delegates()[0], first);

    platform::Value state = platform::Value::dictionary();
    state.set("progressLevel", 40);
    job->start();
    job->report(state);
    job->finish();
    ASSERT_EQ(first->events.size(), 3u);
    EXPECT_EQ(first->events[0].kind, "start");
    EXPECT_EQ(first->events[1].kind, "state");
    EXPECT_EQ(first->events[1].state, state);
    EXPECT_EQ(first->events[2].kind, "complete");
    EXPECT_EQ(first->events[2].job, job.get());
    EXPECT_EQ(completionOnly->completions, 1);

    job->removeAllDelegates();
    EXPECT_TRUE(job->delegates().empty());
}

TEST(PrintJobBase, AListenerThatLeavesDuringCompletionDoesNotStopTheOthers)
{
    auto job = std::make_shared<ManualPrintJob>();
    auto leaving = std::make_shared<JobEventRecorder>();
    auto after = std::make_shared<CompletionOnly>();
    // Takes the listener out of the list while notifyJobCompleted is still going through it. The
    // walk has to run over a snapshot, or `after` could be skipped.
    leaving->afterComplete = [&](GBPrintJob& completed) { completed.removeDelegate(leaving.get()); };
    job->addDelegate(leaving);
    job->addDelegate(after);
    job->finish();
    EXPECT_EQ(after->completions, 1);
    EXPECT_EQ(job->delegates().size(), 1u);
}

TEST(PrintJobBase, TheJobOutlivesItsListenersDroppingIt)
{
    // A listener holding the last reference lets go inside jobDidComplete;
    // the rest of the notification must still find the job.
    auto job = std::make_shared<ManualPrintJob>("kept");
    auto dropping = std::make_shared<JobEventRecorder>();
    auto after = std::make_shared<JobEventRecorder>();
    std::weak_ptr<ManualPrintJob> weak = job;
    // The lambda captures `job` by reference and clears the test's own pointer, which leaves the
    // reference taken by retainSelf to keep the job alive for `after`.
    dropping->afterComplete = [&](GBPrintJob&) { job.reset(); };
    weak.lock()->addDelegate(dropping);
    weak.lock()->addDelegate(after);
    // A raw pointer on purpose: a shared one held here would keep the job alive by itself and the
    // test would pass without retainSelf. It must not be used once finish() has returned.
    ManualPrintJob* raw = weak.lock().get();
    raw->finish();
    ASSERT_EQ(after->events.size(), 1u);
    // Shows that the reference kept during the notification is let go when the notification ends.
    EXPECT_TRUE(weak.expired());
}

TEST(PrintJobBase, FormatJobErrorIsAFreshBrokenPipeRecord)
{
    platform::Error first = GBPrintJobBase::formatJobError();
    EXPECT_EQ(first.domain(), "NSPOSIXErrorDomain");
    EXPECT_EQ(first.code(), 32);
    // The text comes from the string table. If the table lacked the key, localizedOrEmpty would
    // turn the echoed key into an empty string and this would fail.
    EXPECT_EQ(first.userInfo()[platform::Error::kLocalizedDescriptionKey].stringValue(), "Communication with the printer failed.");
    // Compared by value: each call builds its own record, and the two must still be equal.
    EXPECT_EQ(GBPrintJobBase::formatJobError(), first);
}

TEST(PrintJobBase, HandleServiceErrorDoesNothingInTheBase)
{
    // Sends the call straight to the base version, past whatever the test double does with a
    // service error.
    class PlainJob : public ManualPrintJob {
    public:
        void handleServiceError() override { GBPrintJobBase::handleServiceError(); }
    };
    auto job = std::make_shared<PlainJob>();
    auto recorder = std::make_shared<JobEventRecorder>();
    job->addDelegate(recorder);
    job->handleServiceError();
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_FALSE(job->isCompleted());
}

} // namespace gb_print_job_base_test
