// The web-services enable operation and the usage-data collection
// operation against the simulator, each on its own thread, with the test
// clock skipping their waits: the firmware check and registration roads,
// their budgets, the one retry, and cancellation.

#include <gtest/gtest.h>

#include <mutex>

#include "app/agreements/MPUserConsentSourceRetriever.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/URLError.h"
#include "setup/onboarding/MPUsageDataCollectionOperation.h"
#include "setup/onboarding/MPWebServiceEnableOperation.h"
#include "setup/testing/OnboardingPrinterFixture.h"
#include "tova/MPTOVAErrors.h"

using namespace onboardingtest;
using testsupport::PrinterSimulator;

namespace {

// What the operation's blocks reported, from its thread.
struct Report {
    // Mutable so that the const calls() can lock it. The blocks write from the operation's thread
    // while a test may be polling calls() from its own.
    mutable std::mutex mutex;
    int successes { 0 };
    int failures { 0 };
    std::string printerID;
    int result { 0 };
    std::optional<platform::Error> error;
    std::string threadName;

    // Adds both kinds of report, so a value of 1 proves that one block ran, once, and that the
    // other did not run at all.
    int calls() const
    {
        std::lock_guard lock(mutex);
        return successes + failures;
    }
};

// Declared without a body because the success blocks differ, one taking a printer ID and the other
// an int. Each operation type needs its own specialisation, or the test won't link.
template <class Operation>
void record(Operation& operation, Report& report);

template <>
void record(MPWebServiceEnableOperation& operation, Report& report)
{
    // The block holds the report by reference, so the report has to stay in scope until the
    // operation has made its last call. That is why the tests run a started operation to its end.
    operation.setSuccessBlock([&report](const std::string& printerID) {
        std::lock_guard lock(report.mutex);
        ++report.successes;
        report.printerID = printerID;
        report.threadName = platform::Thread::current()->name();
    });
    operation.setFailureBlock([&report](const platform::Error& error) {
        std::lock_guard lock(report.mutex);
        ++report.failures;
        report.error = error;
        report.threadName = platform::Thread::current()->name();
    });
}

template <>
void record(MPUsageDataCollectionOperation& operation, Report& report)
{
    operation.setSuccessBlock([&report](int result) {
        std::lock_guard lock(report.mutex);
        ++report.successes;
        report.result = result;
        report.threadName = platform::Thread::current()->name();
    });
    operation.setFailureBlock([&report](const platform::Error& error) {
        std::lock_guard lock(report.mutex);
        ++report.failures;
        report.error = error;
        report.threadName = platform::Thread::current()->name();
    });
}

// Runs the main run loop (the firmware step's thread) until the operation
// has finished.
template <class Operation>
bool runToEnd(const std::shared_ptr<Operation>& operation)
{
    // Both conditions are needed. completeOperation() in MPOwnThreadOperation sets finished first,
    // then clears executing, and lets go of the thread last, so once thread() is empty both flags
    // have their final values.
    return platform::testing::spinUntil([&] { return operation->isFinished() && !operation->thread(); }, 120);
}

class WebServiceEnableOperationTest : public OnboardingPrinterTest { };

class UsageDataCollectionOperationTest : public OnboardingPrinterTest {
protected:
    void SetUp() override
    {
        OnboardingPrinterTest::SetUp();
        device = MPDevice::initWithModelName("Example Inkline 3", "Hall", "SN-UDC");
        device->setIPAddresses(addresses());
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
    }
    void TearDown() override
    {
        // The manager is shared beyond this test, so the device is taken out again before the
        // fixture is torn down.
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        OnboardingPrinterTest::TearDown();
    }
    std::shared_ptr<MPDevice> device;
};


// Puts the same value into both the update and the check setting.
std::string firmwareConfig(const char* value)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><fwudyn:Config xmlns:fwudyn=\"")
        + "http://schemas.steward.example/schemas/imaging/con/tova/firmwareupdatedyn/2010/12/12\"><fwudyn:AutomaticUpdate>" + value
        + "</fwudyn:AutomaticUpdate><fwudyn:AutomaticCheck>" + value + "</fwudyn:AutomaticCheck></fwudyn:Config>";
}

} // namespace

TEST_F(WebServiceEnableOperationTest, FirmwareCheckAndRegistrationRoads)
{
    struct Case {
        const char* name;
        PrinterSimulator::FirmwareCheckScript firmware;
        std::string registrationDocument; // empty: as shipped (registered with an id)
        std::optional<PrinterSimulator::RegistrationScript> registration;
        std::string printerID; // success with it, or
        int code; // the failure's code
        // Two reads, plus one for each scripted round in which the printer is still checking, up
        // to five. A script of 0 gives 2 reads, 1 gives 3, and 100 stops at 2 + 5 = 7.
        std::size_t stateReads;
        // PUTs to the registration document: 0 when the printer is already registered or the
        // firmware step has failed, 1 when the operation has to register it.
        std::size_t registrationWrites;
    };
    const char* shippedID = "sim0000001@print.example.com";
    // Only a "mandatory" update stops the procedure; a recommended one or one without a type lets
    // it go on to registration. A first state of "registered" is final, with or without an ID,
    // while any other state here, even the unknown "sleeping", leads to one write. In the success
    // rows the code 0 is not looked at.
    const Case cases[] = {
        { "no update, already registered", { 1, "notAvailable", "" }, "", {}, shippedID, 0, 3, 0 },
        { "recommended update, registers", { 1, "available", "recommended" }, registration("unregistered", ""),
            PrinterSimulator::RegistrationScript { 2, "registered", "sim-77@print.example.com" }, "sim-77@print.example.com", 0, 3, 1 },
        { "update without a type", { 0, "available", "" }, "", {}, shippedID, 0, 2, 0 },
        { "mandatory update", { 1, "available", "mandatory" }, "", {}, "", MPWebServiceEnableFWUpdateMandatoryAvailableError, 3, 0 },
        { "check failed", { 0, "checkFailed", "" }, "", {}, "", MPWebServiceEnableFWUpdateCheckError, 2, 0 },
        { "still checking after five re-reads", { 100, "notAvailable", "" }, "", {}, "", MPWebServiceEnableFWUpdateCheckError, 7, 0 },
        { "registered without an id", { 0, "notAvailable", "" }, registration("registered", ""), {}, "",
            MPWebServiceEnableNoPrinterIDError, 2, 0 },
        { "unknown registration state, then registered", { 0, "notAvailable", "" }, registration("sleeping", ""),
            PrinterSimulator::RegistrationScript { 0, "registered", "sim-5@print.example.com" }, "sim-5@print.example.com", 0, 2, 1 },
        { "registration ends in error", { 0, "notAvailable", "" }, registration("unregistered", ""),
            PrinterSimulator::RegistrationScript { 1, "error", "" }, "", MPWebServiceEnableEnablingError, 2, 1 },
        { "registered with an empty id after writing", { 0, "notAvailable", "" }, registration("unregistered", ""),
            PrinterSimulator::RegistrationScript { 0, "registered", "" }, "", MPWebServiceEnableNoPrinterIDError, 2, 1 },
    };
    for (const auto& c : cases) {
        freshPrinter();
        printer().scriptFirmwareCheck(c.firmware);
        if (!c.registrationDocument.empty())
            printer().setDocument(PrinterSimulator::kWendraConfigPath, c.registrationDocument);
        if (c.registration)
            printer().scriptRegistration(*c.registration);
        // Made anew for each case and before the operation starts, so that the waits between
        // re-reads are skipped from the first one on.
        platform::testing::ManualClock clock;
        auto operation = MPWebServiceEnableOperation::initWithDeviceURIs(addresses());
        ASSERT_TRUE(operation);
        Report report;
        record(*operation, report);
        operation->start();
        // This can't race with the end of the work: the firmware step needs the main run loop,
        // which doesn't turn before runToEnd.
        EXPECT_TRUE(operation->isExecuting()) << c.name;
        ASSERT_TRUE(runToEnd(operation)) << c.name;
        EXPECT_FALSE(operation->isExecuting()) << c.name;
        EXPECT_EQ(report.calls(), 1) << c.name;
        EXPECT_EQ(report.threadName, "com.vq.dq.wseoperation.thread") << c.name;
        if (!c.printerID.empty()) {
            EXPECT_EQ(report.successes, 1) << c.name;
            EXPECT_EQ(report.printerID, c.printerID) << c.name;
        } else {
            // Stops here when the operation succeeded by mistake, because the error is
            // dereferenced next.
            ASSERT_TRUE(report.error) << c.name;
            EXPECT_TRUE(report.error->is(kMPWebServiceEnableErrorDomain, c.code)) << c.name << ": " << *report.error;
        }
        EXPECT_EQ(printer().firmwareChecks(), 1u) << c.name << ": a check is sent even when no update is pending";
        EXPECT_EQ(count("GET", PrinterSimulator::kFirmwareStatePath), c.stateReads) << c.name;
        EXPECT_EQ(count("PUT", PrinterSimulator::kWendraConfigPath), c.registrationWrites) << c.name;
    }
}

TEST_F(WebServiceEnableOperationTest, RegistrationPollsTwentyFourTimesThenGivesUp)
{
    // The firmware step passes without a re-read, so every delay the clock adds up belongs to the
    // registration polling.
    printer().scriptFirmwareCheck({ 0, "notAvailable", "" });
    printer().setDocument(PrinterSimulator::kWendraConfigPath, registration("unregistered", ""));
    // Far more unfinished rounds than the operation will poll, so its own limit has to end the
    // run.
    printer().scriptRegistration({ 1000, "registered", "never" });
    platform::testing::ManualClock clock;
    auto operation = MPWebServiceEnableOperation::initWithDeviceURIs(addresses());
    Report report;
    record(*operation, report);
    operation->start();
    ASSERT_TRUE(runToEnd(operation));
    ASSERT_TRUE(report.error);
    EXPECT_TRUE(report.error->is(kMPWebServiceEnableErrorDomain, MPWebServiceEnableEnablingError)) << *report.error;
    // The first read, then one read 5 seconds after the write and 24 re-reads.
    EXPECT_EQ(count("GET", PrinterSimulator::kWendraConfigPath), 26u);
    EXPECT_EQ(count("PUT", PrinterSimulator::kWendraConfigPath), 1u);
    // One wait before the first read after the write and one before each of the 24 re-reads: 25
    // waits of 5 seconds, 125 in all. The read before the write has no wait.
    EXPECT_DOUBLE_EQ(clock.totalDelay(), 25 * 5.0);
}

TEST_F(WebServiceEnableOperationTest, DataModelFailuresPassUnchanged)
{
    PrinterSimulator::Fault refused;
    // The 401 hits the first step, the firmware state read. It must come out in the data model's
    // own domain as "unauthorized" and not be turned into one of the enable operation's codes.
    refused.status = 401;
    printer().setFault(PrinterSimulator::kFirmwareStatePath, refused);
    platform::testing::ManualClock clock;
    auto operation = MPWebServiceEnableOperation::initWithDeviceURIs(addresses());
    Report report;
    record(*operation, report);
    operation->start();
    ASSERT_TRUE(runToEnd(operation));
    ASSERT_TRUE(report.error);
    EXPECT_TRUE(report.error->is(kMPTOVAProviderDomain, kMPTOVAErrorUnauthorized)) << *report.error;
    EXPECT_FALSE(MPWebServiceEnableOperation::initWithDeviceURIs({}));
    EXPECT_EQ(MPWebServiceEnableOperation::descriptionErrorCode(3), std::optional<std::string>("WS_FWUPDATE_MANDATORY_AVAILABLE_ERROR"));
    // A code without a name gives no text at all, not a general one.
    EXPECT_FALSE(MPWebServiceEnableOperation::descriptionErrorCode(6));
}

TEST_F(WebServiceEnableOperationTest, CancelDuringAWaitCallsNeitherBlockAndFinishes)
{
    printer().scriptFirmwareCheck({ 0, "notAvailable", "" });
    printer().setDocument(PrinterSimulator::kWendraConfigPath, registration("unregistered", ""));
    printer().scriptRegistration({ 1000, "registered", "never" });
    // In held mode a delayed perform stays pending until the test runs it, which stops the
    // operation inside its wait after the write.
    platform::testing::ManualClock clock(platform::Date(1000000000.0), platform::testing::ManualClock::Mode::Held);
    auto operation = MPWebServiceEnableOperation::initWithDeviceURIs(addresses());
    Report report;
    record(*operation, report);
    // Atomic because the observer is called on whichever thread makes the change: the test's
    // thread for the cancel, possibly the operation's for the finish.
    std::atomic<int> finishedNotices { 0 };
    std::atomic<int> cancelledNotices { 0 };
    operation->setStateObserver([&](const char* key) {
        // Compares the text of the key, as the pointers of equal literals need not be equal.
        if (std::string(key) == "isFinished")
            ++finishedNotices;
        if (std::string(key) == "isCancelled")
            ++cancelledNotices;
    });
    operation->start();
    // The PUT alone is not enough: the printer logs it before the operation has its answer. One
    // pending perform shows that the wait itself has begun.
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        return count("PUT", PrinterSimulator::kWendraConfigPath) == 1 && clock.pendingDelayedPerforms() == 1;
    }));
    operation->cancel();
    ASSERT_TRUE(runToEnd(operation));
    EXPECT_TRUE(operation->isCancelled());
    EXPECT_EQ(clock.pendingDelayedPerforms(), 0u) << "the wait was dropped";
    // Nothing should be left to run here. If the cancelled wait had survived, this would fire it
    // and the checks below would see another read or a report.
    clock.runNextDelayedPerform();
    platform::testing::spinUntil([&] { return report.calls() > 0; }, 0.3);
    EXPECT_EQ(report.calls(), 0);
    // Just the read before the write; the one due after the wait was never sent.
    EXPECT_EQ(count("GET", PrinterSimulator::kWendraConfigPath), 1u);
    // A flag notifies only when its value really changes, so one notice each means that neither
    // state was set, unset and set again.
    EXPECT_EQ(finishedNotices.load(), 1);
    EXPECT_EQ(cancelledNotices.load(), 1);

    // Cancelled before it starts: finished at start, without a request.
    printer().resetLog();
    auto unstarted = MPWebServiceEnableOperation::initWithDeviceURIs(addresses());
    Report none;
    record(*unstarted, none);
    unstarted->cancel();
    unstarted->start();
    // Checked without turning the run loop: start() on a cancelled operation marks it finished
    // before it returns and creates no thread.
    EXPECT_TRUE(unstarted->isFinished());
    EXPECT_EQ(printer().requestCount(), 0u);
    EXPECT_EQ(none.calls(), 0);
}

TEST_F(UsageDataCollectionOperationTest, EnablingWritesTheSettingThenSwitchesFirmwareUpdatesOn)
{
    // Both documents start out different from what enabling should leave behind: consent never
    // offered, firmware updates off.
    printer().setDocument(kUsageSettingPath, usageSetting("enabled", "neverOffered"));
    printer().setDocument(kFirmwareConfigPath, firmwareConfig("disabled"));
    platform::testing::ManualClock clock;
    auto operation = MPUsageDataCollectionOperation::initWithDevice(device);
    ASSERT_TRUE(operation);
    operation->setOperationType(MPUsageDataCollectionOperationEnable);
    Report report;
    record(*operation, report);
    operation->start();
    ASSERT_TRUE(runToEnd(operation));
    EXPECT_EQ(report.successes, 1);
    EXPECT_EQ(report.result, 2147483647);
    EXPECT_EQ(report.threadName, "com.vq.dq.udcoperation.thread");
    auto written = bodies("PUT", kUsageSettingPath);
    // Exactly one write, and a stop if there is none, since the body is indexed next.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(elementText(written[0], "UserConsent"), "optedIn");
    EXPECT_EQ(elementText(written[0], "UserConsentSource"), "mobileApp");
    EXPECT_EQ(elementText(written[0], "DevicePurpose"), "homePersonal");
    auto firmware = bodies("PUT", kFirmwareConfigPath);
    ASSERT_EQ(firmware.size(), 1u);
    EXPECT_EQ(elementText(firmware[0], "AutomaticUpdate"), "enabled");
    // No delay at all means the run went through at the first attempt, without the retry's wait.
    EXPECT_EQ(clock.delayedPerforms(), 0);
}

TEST_F(UsageDataCollectionOperationTest, ReadsTheConsentSourceRetryingOnce)
{
    struct Case {
        const char* name;
        // The number of reads the fault spoils. With 1, the retry gets the document; with 2, the
        // first read and the one retry are both used up and the operation fails.
        int failingReads; // 500 answers before the document
        bool drop; // the connection is dropped instead
        bool succeeds;
        // Each retry costs one delayed perform of 5 seconds, so the clock shows how many there
        // were: 1 gives a total of 5.0, 0 gives 0.
        int retries;
    };
    const Case cases[] = {
        { "at once", 0, false, true, 0 },
        { "after one failure", 1, false, true, 1 },
        { "two failures", 2, false, false, 1 },
        { "unreachable, no retry", -1, true, false, 0 },
    };
    for (const auto& c : cases) {
        freshPrinter();
        printer().setDocument(kUsageSettingPath, usageSetting("enabled", "optedIn", "EWS"));
        // The first row sets no fault, so its document is served straight away.
        if (c.failingReads != 0 || c.drop) {
            PrinterSimulator::Fault fault;
            fault.count = c.failingReads;
            if (c.drop)
                fault.body = PrinterSimulator::BodyFault::DropConnection;
            else
                fault.status = 500;
            printer().setFault(kUsageSettingPath, fault);
        }
        platform::testing::ManualClock clock;
        auto operation = MPUsageDataCollectionOperation::initWithDevice(device);
        operation->setOperationType(MPUsageDataCollectionOperationReadConsentSource);
        Report report;
        record(*operation, report);
        operation->start();
        ASSERT_TRUE(runToEnd(operation)) << c.name;
        EXPECT_EQ(report.calls(), 1) << c.name;
        EXPECT_EQ(report.successes == 1, c.succeeds) << c.name;
        // The int is the code for the source text; "EWS" reads as 1, the same code the retriever
        // test expects.
        if (c.succeeds)
            EXPECT_EQ(report.result, 1) << c.name << ": EWS";
        if (c.drop) {
            ASSERT_TRUE(report.error) << c.name;
            // A dropped connection keeps its URL error and ends the operation without a retry,
            // unlike an answer with status 500.
            EXPECT_EQ(report.error->domain(), platform::kURLErrorDomain) << c.name << ": " << *report.error;
        }
        EXPECT_EQ(clock.delayedPerforms(), c.retries) << c.name;
        EXPECT_DOUBLE_EQ(clock.totalDelay(), 5.0 * c.retries) << c.name;
    }
}

TEST_F(UsageDataCollectionOperationTest, WithoutADeviceThereIsNoOperationAndACancelledOneDoesNoWork)
{
    EXPECT_FALSE(MPUsageDataCollectionOperation::initWithDevice(nullptr));
    EXPECT_EQ(MPUsageDataCollectionOperation::descriptionWithErrorCode(0), std::optional<std::string>("UDC_INTERNAL_ERROR"));
    auto operation = MPUsageDataCollectionOperation::initWithDevice(device);
    Report report;
    record(*operation, report);
    // Cancelled before the start, so neither a block nor a request may follow, and the finish
    // needs no run loop.
    operation->cancel();
    operation->start();
    EXPECT_TRUE(operation->isFinished());
    EXPECT_EQ(report.calls(), 0);
    EXPECT_EQ(printer().requestCount(), 0u);

    // A device without addresses: the internal error, after its one retry.
    auto bare = MPDevice::initWithModelName("Example Inkline 3", "Hall", "SN-BARE");
    // Skips the wait before the retry, which would otherwise take real time.
    platform::testing::ManualClock clock;
    auto failing = MPUsageDataCollectionOperation::initWithDevice(bare);
    failing->setOperationType(MPUsageDataCollectionOperationReadConsentSource);
    Report failure;
    record(*failing, failure);
    failing->start();
    ASSERT_TRUE(runToEnd(failing));
    ASSERT_TRUE(failure.error);
    EXPECT_TRUE(failure.error->is(kMPUsageDataCollectionOperationErrorDomain, kMPUsageDataCollectionInternalError));
}

TEST_F(UsageDataCollectionOperationTest, TheConsentRetrieverReadsThroughTheOperation)
{
    struct Case {
        const char* source;
        bool fromMobileApp;
        unsigned expected;
    };
    // The flag goes with the source: "mobileApp" gives code 4 and true, "EWS" gives code 1 and
    // false.
    const Case cases[] = { { "mobileApp", true, 4 }, { "EWS", false, 1 } };
    for (const auto& c : cases) {
        freshPrinter();
        printer().setDocument(kUsageSettingPath, usageSetting("enabled", "optedIn", c.source));
        // No source reader is set in this test. MPConsentSourceReading.cpp installs its own during
        // static initialisation, so the test depends on that file being linked in.
        auto retriever = std::make_shared<MPUserConsentSourceRetriever>();
        std::optional<std::pair<bool, unsigned>> answer;
        retriever->retrieveUserConsentSourceForDevice(device, [&](bool fromMobileApp, unsigned source) { answer = { fromMobileApp, source }; });
        // The reader blocks the retriever's queue thread until the operation reports, so the
        // answer arrives later and the test has to keep its run loop turning.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return answer.has_value(); })) << c.source;
        EXPECT_EQ(answer->first, c.fromMobileApp) << c.source;
        EXPECT_EQ(answer->second, c.expected) << c.source;
    }
}
