// The printing environment: following the current printer, keeping the
// screen awake during a job, job alerts and background browsing.

#include <filesystem>

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Printer/GBPrintingEnvironment.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace gb_printing_environment_test {

using printservice_testing::ManualPrintJob;
using printservice_testing::ManualPrintService;

// Drives a printing environment by hand. The fixture builds it on a stub printers manager and a
// temporary folder, gives it a recording delegate, then announces a printer whose jobs come from a
// manual print service. The fixture's tests print through that printer, push reports, completions
// or application events, and read back what the environment and its delegate hold. The stub
// manager only stores flags, so a test sets the running-jobs flag itself. The last test leaves the
// environment out and checks a plain printers manager with a listener.
class BrowsingManager : public GBPrintersManager {
public:
    bool isStarted() const override { return started; }
    bool hasActiveJobs() const override { return activeJobs; }
    std::shared_ptr<GBPrinter> currentPrinter() const override { return printer; }
    void start() override { started = true; }
    void stop() override
    {
        started = false;
        ++stops;
    }
    bool started { false };
    bool activeJobs { false };
    int stops { 0 };
    std::shared_ptr<GBPrinter> printer;
};

class TaskDelegate : public MPBackgroundTaskDelegate {
public:
    // Keeps a reference to the fixture's pointer variable rather than a copy of its value, so that
    // variable must outlive the delegate. Going through a raw pointer also means the delegate does
    // not own the environment.
    explicit TaskDelegate(GBPrintingEnvironment*& environment) : m_environment(environment) { }
    void backgroundTaskDidFinish(MPBackgroundTask&) override { ++finished; }
    // Takes the alert text at the moment of the call, since a later report may change it. A change
    // without a saved alert is recorded as an empty string, so a needless notification shows up in
    // the list.
    void backgroundTaskStateChanged(MPBackgroundTask&) override { alerts.push_back(m_environment->savedAlertMessage().value_or("")); }
    std::vector<std::string> alerts;
    int finished { 0 };

private:
    GBPrintingEnvironment*& m_environment;
};

class AvailabilityListener : public GBPrintersManagerDelegate {
public:
    void printersManagerPrinterAvailabilityDidChange(GBPrintersManager&, const std::shared_ptr<GBPrinter>&, int kind) override
    {
        kinds.push_back(kind);
    }
    std::vector<int> kinds;
};

class PrintingEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = std::make_shared<BrowsingManager>();
        environment = std::make_shared<GBPrintingEnvironment>(manager, folder.path());
        // Must be set before the environment can call the delegate, which dereferences this
        // pointer without a null check.
        raw = environment.get();
        delegate = std::make_shared<TaskDelegate>(raw);
        environment->setBackgroundTaskDelegate(delegate);
        service = ManualPrintService::make();
        manager->printer = GBPrinter::initWithPrintService(service);
        environment->setShouldRegisterForBackgroundNotifications(true);
        // Assigning the stub's printer field tells nobody; this call announces it. It comes last
        // so that the delegate is already in place when the environment takes up the printer.
        manager->notifyCurrentPrinterChanged(manager->printer, 0);
    }
    void TearDown() override
    {
        // The application object is shared by the whole process, so a disabled idle timer or a
        // background state would carry over into the next test.
        platform::Application::sharedApplication()->setIdleTimerDisabled(false);
        if (platform::Application::sharedApplication()->applicationState() == platform::ApplicationState::Background)
            platform::Application::sharedApplication()->enterForeground();
    }

    // Declared first, so it exists before the environment is given its path and is destroyed after
    // the fixture's own reference to the environment.
    platform::testing::TemporaryFolder folder;
    std::shared_ptr<BrowsingManager> manager;
    std::shared_ptr<GBPrintingEnvironment> environment;
    GBPrintingEnvironment* raw { nullptr };
    std::shared_ptr<TaskDelegate> delegate;
    std::shared_ptr<ManualPrintService> service;
};

TEST_F(PrintingEnvironment, FollowsTheCurrentPrinterAndKeepsTheScreenAwakeDuringAJob)
{
    EXPECT_EQ(environment->currentPrinter(), manager->printer);
    auto job = manager->printer->printPDFDocument("/documents/one.pdf", nullptr);
    ASSERT_TRUE(job);
    EXPECT_TRUE(environment->isApplicationSleepingPrevented());
    EXPECT_TRUE(environment->hasBackgroundActivity());
    // The checks follow without spinning the run loop, so the completion has to reach the
    // environment inside this call.
    std::static_pointer_cast<ManualPrintJob>(*job)->finish();
    EXPECT_FALSE(environment->isApplicationSleepingPrevented());
    EXPECT_FALSE(environment->hasBackgroundActivity());
    EXPECT_EQ(delegate->finished, 1);

    // The stub still holds the old printer, which is how its delegate list can be read afterwards.
    // An empty list shows that the environment took itself off.
    manager->notifyCurrentPrinterChanged(nullptr, 0);
    EXPECT_FALSE(environment->currentPrinter());
    EXPECT_TRUE(manager->printer->delegates().empty());
}

TEST_F(PrintingEnvironment, TheSameAlertIsReportedOnce)
{
    auto job = manager->printer->printPDFDocument("/documents/one.pdf", nullptr);
    auto manual = std::static_pointer_cast<ManualPrintJob>(*job);
    manual->report(platform::Value::dictionary({ { "warningMessage", "Printer not responding" } }));
    // A repeat of the alert already saved adds no entry to the list.
    manual->report(platform::Value::dictionary({ { "warningMessage", "Printer not responding" } }));
    auto failure = std::make_shared<GBPrintJobErrorInfo>(GBPrintJobBase::formatJobError());
    // With both keys present the error's text wins and the warning is dropped.
    manual->report(platform::Value::dictionary({ { "errorInfo", platform::Value(failure) }, { "warningMessage", "ignored" } }));
    // A report with neither warning nor error clears the saved alert and adds no entry, not even
    // an empty one.
    manual->report(platform::Value::dictionary({ { "progressLevel", 10 } }));
    EXPECT_FALSE(environment->savedAlertMessage());
    // The same words count as new again because the alert was cleared in between. Five reports
    // thus give three entries: the warning, the error and the warning again.
    manual->report(platform::Value::dictionary({ { "warningMessage", "Printer not responding" } }));
    EXPECT_EQ(delegate->alerts,
        (std::vector<std::string> { "Printer not responding", "Communication with the printer failed.", "Printer not responding" }));
}

TEST_F(PrintingEnvironment, AnAlertNobodyTakesIsNotRecorded)
{
    environment->setBackgroundTaskDelegate(nullptr);
    auto job = manager->printer->printPDFDocument("/documents/one.pdf", nullptr);
    std::static_pointer_cast<ManualPrintJob>(*job)->report(platform::Value::dictionary({ { "warningMessage", "Low ink" } }));
    EXPECT_FALSE(environment->savedAlertMessage());
}

TEST_F(PrintingEnvironment, BrowsingStopsInTheBackgroundOnceNoJobRuns)
{
    manager->start();
    // Printing through the printer does not touch this flag. While it is set, going to the
    // background leaves browsing on and asks for no restart.
    manager->activeJobs = true;
    environment->backgroundTaskDidEnterBackground();
    EXPECT_TRUE(manager->started);
    EXPECT_FALSE(environment->shouldRestartPrintersManager());

    // The job completes while the application is in the background.
    platform::Application::sharedApplication()->enterBackground();
    // Cleared before the finish below, so that the completion finds no active job left and
    // browsing can stop.
    manager->activeJobs = false;
    auto job = manager->printer->printPDFDocument("/documents/one.pdf", nullptr);
    std::static_pointer_cast<ManualPrintJob>(*job)->finish();
    EXPECT_FALSE(manager->started);
    EXPECT_TRUE(environment->shouldRestartPrintersManager());

    // Only the environment is told here; the shared application object stays in the background
    // until TearDown brings it back.
    environment->backgroundTaskWillEnterForeground();
    EXPECT_TRUE(manager->started);
    EXPECT_FALSE(environment->shouldRestartPrintersManager());
}

TEST_F(PrintingEnvironment, TerminationCancelsJobsAndRemovesTemporaryFiles)
{
    auto spool = environment->uniqueTemporaryURLForSuggestedFileName(std::string("report.pdf"));
    ASSERT_TRUE(spool);
    // Puts a real file into the temporary folder, so the removal is checked on a folder that is
    // not empty.
    ASSERT_FALSE(platform::FileManager::writeAtomically(spool->path(), platform::Data { 1, 2, 3 }));
    // Read before the termination, so the test still has the path to look for once the folder is
    // gone.
    auto folderPath = environment->temporaryFolderPath();
    ASSERT_TRUE(folderPath);
    auto job = manager->printer->printPDFDocument("/documents/one.pdf", nullptr);
    environment->backgroundTaskWillTerminate();
    EXPECT_TRUE((*job)->isCancelled());
    EXPECT_FALSE(std::filesystem::exists(*folderPath));
}

TEST(PrintersManager, AvailabilityOfNoPrinterTellsNobody)
{
    auto manager = std::make_shared<GBPrintersManager>();
    auto listener = std::make_shared<AvailabilityListener>();
    manager->addDelegate(listener);
    manager->notifyPrinterAvailabilityChanged(nullptr, 2);
    EXPECT_TRUE(listener->kinds.empty());
    // The same kind with a real printer does arrive, which shows that the listener was registered
    // and that the silence above was due to the null printer.
    manager->notifyPrinterAvailabilityChanged(GBPrinter::initWithPrintService(ManualPrintService::make()), 2);
    EXPECT_EQ(listener->kinds, std::vector<int> { 2 });
}

} // namespace gb_printing_environment_test
