// The print interface: the printer it builds, what it tells the printers
// manager, the e-mail printing state and job events.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Printer/GBPrintersManager.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "devices/MPInterfaceRegistry.h"
#include "devices/MPPrintInterface.h"
#include "devices/testing/DevicesTestDoubles.h"

namespace print_interface_test {

using devices_testing::FakePrintService;
using devices_testing::FakeRawService;
using devices_testing::FakeScanService;

// Writes both kinds of notice into one list, as "current:0" or "availability:2", so that a test
// can check their order as well as their number.
class ManagerRecorder : public GBPrintersManagerDelegate {
public:
    void printersManagerCurrentPrinterDidChange(GBPrintersManager&, const std::shared_ptr<GBPrinter>& printer, int reason) override
    {
        events.push_back("current:" + std::to_string(reason));
        lastPrinter = printer;
    }
    void printersManagerPrinterAvailabilityDidChange(GBPrintersManager&, const std::shared_ptr<GBPrinter>&, int kind) override
    {
        events.push_back("availability:" + std::to_string(kind));
    }
    std::vector<std::string> events;
    std::shared_ptr<GBPrinter> lastPrinter;
};

// Keeps starts, messages and completions in a single list, which makes the order between them
// visible.
class JobRecorder : public MPJobInterfaceDelegate {
public:
    void interfaceDidStartJob(MPInterface&) override { events.push_back("start"); }
    void interfaceDidChangeJobStateWithMessage(MPInterface&, const std::string& message) override { events.push_back("message:" + message); }
    void interfaceDidCompleteJob(MPInterface&) override { events.push_back("complete"); }
    std::vector<std::string> events;
};

// Every test gets its interface by identifier, and so through the registration, for the serial
// number SN1. The raw service carries the same number.
class PrintInterface : public testing::Test {
protected:
    void SetUp() override
    {
        interface = std::dynamic_pointer_cast<MPPrintInterface>(MPInterface::interfaceWithIdentifier("print", std::string("SN1")));
        // A fatal check, because the test bodies use the interface without testing it again.
        ASSERT_TRUE(interface);
        recorder = std::make_shared<ManagerRecorder>();
        GBPrintersManager::defaultManager()->addDelegate(recorder);
        raw = FakeRawService::make("SN1", "Office", { "127.0.0.10" });
    }
    // The printers manager is shared by all tests, so each recorder is taken off again.
    void TearDown() override { GBPrintersManager::defaultManager()->removeDelegate(recorder.get()); }

    std::shared_ptr<MPPrintInterface> interface;
    std::shared_ptr<ManagerRecorder> recorder;
    std::shared_ptr<FakeRawService> raw;
};

// The device becomes current before it has a service, so the announcement has to wait for the
// printer that addService() builds.
TEST_F(PrintInterface, FirstServiceOfTheCurrentDeviceAnnouncesTheNewPrinter)
{
    interface->deviceDidBecameCurrent();
    EXPECT_TRUE(recorder->events.empty()); // no printer yet
    EXPECT_TRUE(interface->addService(FakePrintService::on(raw)));
    // Stops the test before the list is indexed; further notices after the first two are allowed.
    ASSERT_GE(recorder->events.size(), 2u);
    EXPECT_EQ(recorder->events[0], "current:0");
    EXPECT_EQ(recorder->events[1], "availability:2");
    EXPECT_EQ(recorder->lastPrinter, interface->printer());
    EXPECT_EQ(interface->IPAddress(), "127.0.0.10");
    EXPECT_EQ(interface->serialNumber(), "SN1");
}

// The device was never made current, so only the availability notice is left of the two.
TEST_F(PrintInterface, ServiceOfAnotherDeviceNeverAnnouncesACurrentPrinter)
{
    EXPECT_TRUE(interface->addService(FakePrintService::on(raw)));
    EXPECT_EQ(recorder->events, std::vector<std::string>({ "availability:2" }));
}

// The refusal comes before anything is built, so there is still no printer, and removing the same
// service is refused too.
TEST_F(PrintInterface, ScanServicesAreRefused)
{
    auto scan = MPServiceBase::initWithRawService<FakeScanService>(raw);
    EXPECT_FALSE(interface->addService(scan));
    EXPECT_FALSE(interface->printer());
    EXPECT_FALSE(interface->removeService(scan));
}

// With only a local service there is no type 2 service to ask, so e-mail printing is unavailable
// and has no identifier. Adding the cloud service changes both answers.
TEST_F(PrintInterface, CloudServiceDecidesEmailPrintAvailability)
{
    EXPECT_TRUE(interface->addService(FakePrintService::on(raw)));
    EXPECT_FALSE(interface->isWendraAvailable());
    EXPECT_FALSE(interface->WendraerID());
    // The second argument makes this a cloud service; its raw service has the same serial number
    // as the local one.
    auto cloud = FakePrintService::on(FakeRawService::make("SN1", "cloud", { "127.0.0.11" }), 2);
    cloud->cloudID = "cloud-printer-1";
    EXPECT_TRUE(interface->addService(cloud));
    EXPECT_TRUE(interface->isWendraAvailable());
    EXPECT_EQ(interface->WendraerID(), "cloud-printer-1");
    // The local service stays current while it is available.
    EXPECT_EQ(interface->printer()->currentPrintService()->type(), 1);
    // The serial number is known here, but without favourites there is nowhere to look it up.
    EXPECT_FALSE(interface->isWendraActivated()); // no favourites installed
}

// The printer's job callbacks are called directly, so the test fixes the exact order of events.
// The seven entries are one start, four messages and two completions.
TEST_F(PrintInterface, JobStatesBecomeMessagesAndErrorsEndTheJob)
{
    EXPECT_TRUE(interface->addService(FakePrintService::on(raw)));
    auto jobs = std::make_shared<JobRecorder>();
    interface->addDelegate(jobs);
    auto printer = interface->printer();
    auto job = std::make_shared<printservice_testing::ManualPrintJob>();

    printer->jobDidStart(*job);
    printer->jobStateDidChange(*job, platform::Value::dictionary({ { "warningMessage", "Low ink" } }));
    printer->jobStateDidChange(*job, platform::Value::dictionary({ { "isCancelled", true } }));
    // An empty state has no error, warning or cancellation and therefore yields the message that
    // the document was sent.
    printer->jobStateDidChange(*job, platform::Value::dictionary());
    auto failure = std::make_shared<GBPrintJobErrorInfo>(
        platform::Error("Example", 5, platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, "Paper jam" } })));
    // Both keys are present and the error wins, so "ignored" never shows up. This one state gives
    // "message:Paper jam" and the first "complete"; jobDidComplete() below adds the second.
    printer->jobStateDidChange(*job, platform::Value::dictionary({ { "errorInfo", platform::Value(failure) }, { "warningMessage", "ignored" } }));
    printer->jobDidComplete(*job);
    EXPECT_EQ(jobs->events, std::vector<std::string>({ "start", "message:Low ink", "message:Printing is cancelled",
                                "message:The document was sent to the printer", "message:Paper jam", "complete", "complete" }));
}

TEST_F(PrintInterface, InvalidatingKeepsTheCurrentDevicesPrinterOnly)
{
    auto service = FakePrintService::on(raw);
    EXPECT_TRUE(interface->addService(service));
    // Makes the device current, which is why the invalidation below empties the printer but keeps
    // the same object.
    interface->deviceDidBecameCurrent();
    auto printer = interface->printer();
    interface->invalidate();
    EXPECT_EQ(interface->printer(), printer);
    EXPECT_TRUE(printer->printServices().empty());
    EXPECT_FALSE(interface->isAvailable());

    // Once the device is no longer current, the service goes back into the kept printer, and the
    // next invalidation drops that printer altogether.
    interface->deviceDidResignCurrent();
    EXPECT_TRUE(interface->addService(service));
    interface->invalidate();
    EXPECT_FALSE(interface->printer());
}

// The counter must be exactly 1, so the service is told once. Without services the interface is no
// longer available.
TEST_F(PrintInterface, RemovingTellsTheServiceItIsGone)
{
    auto service = FakePrintService::on(raw);
    EXPECT_TRUE(interface->addService(service));
    EXPECT_TRUE(interface->removeService(service));
    EXPECT_EQ(service->becameUnavailable, 1);
    EXPECT_FALSE(interface->isAvailable());
}

} // namespace print_interface_test
