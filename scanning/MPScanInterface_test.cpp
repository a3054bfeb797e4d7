/*
 * Checks how a device's scan interface answers to traits, services, job states and invalidation.
 * Fake services stand in for real ones, and two listeners write the callbacks they override into
 * vectors, so a test compares a whole sequence instead of single calls. Job states are pushed in
 * at the job and read at the far end, after passing through the scanner and the interface. No test
 * waits, so the callbacks must have run by the time the triggering call returns.
 */
#include "scanning/MPScanInterface.h"

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanJobState.h"
#include "scanning/MPScannersManager.h"
#include "scanning/testing/ScanTestDoubles.h"

namespace scan_interface_test {

using scanning_testing::FakeScanService;

// Records job events in order of arrival. A message is stored behind the prefix "message:", so one
// comparison checks both order and wording.
class JobListener : public MPJobInterfaceDelegate {
public:
    void interfaceDidStartJob(MPInterface&) override { events.push_back("start"); }
    void interfaceDidChangeJobStateWithMessage(MPInterface&, const std::string& message) override { events.push_back("message:" + message); }
    void interfaceDidCompleteJob(MPInterface&) override { events.push_back("complete"); }
    std::vector<std::string> events;
};

class ManagerListener : public MPScannersManagerDelegate {
public:
    void scannersManagerCurrentScannerDidChange(MPScannersManager&, const std::shared_ptr<MPScanner>&, int reason) override
    {
        // Keeps only the reason, so the length of the list also tells how often a change was
        // reported.
        changes.push_back(reason);
    }
    std::vector<int> changes;
};

TEST(ScanInterface, OnlyDevicesThatScanHaveTheInterface)
{
    MPMutableDeviceTraits traits;
    EXPECT_FALSE(MPScanInterface::isSuitableForDeviceTraits(traits));
    // Each trait is tried alone on fresh traits, so one that is not recognised cannot hide behind
    // another; the streamed name tells which one failed.
    for (const char* trait : { kMPESCLScanDeviceTrait, kMPRESTScanDeviceTrait, kMPSOAPScanDeviceTrait }) {
        MPMutableDeviceTraits scanning;
        scanning.addDeviceTrait(trait);
        EXPECT_TRUE(MPScanInterface::isSuitableForDeviceTraits(scanning)) << trait;
    }
}

TEST(ScanInterface, ASecondServiceJoinsTheScannerWithoutAChangeOfCurrentScanner)
{
    auto interface = std::make_shared<MPScanInterface>();
    // Set before the first service is added, because the manager is told of a new scanner only for
    // the current device.
    interface->setBelongsToCurrentDevice(true);
    auto listener = std::make_shared<ManagerListener>();
    MPScannersManager::defaultManager()->addDelegate(listener);
    EXPECT_TRUE(interface->addService(FakeScanService::make("a", "SN1", 95)));
    EXPECT_TRUE(interface->addService(FakeScanService::make("b", "SN1", 100)));
    // One entry for two services: making the scanner from "a" is reported with reason 0, and "b"
    // joins it silently.
    EXPECT_EQ(listener->changes, (std::vector<int> { 0 }));
    ASSERT_TRUE(interface->scanner());
    EXPECT_EQ(interface->scanner()->services().size(), 2u);
    // The scanner now works through "b", whose priority 100 is above the 95 of "a", although "a"
    // came first.
    EXPECT_EQ(interface->scanner()->scanService()->priority(), 100u);
    EXPECT_EQ(interface->serialNumber(), "SN1");
    MPScannersManager::defaultManager()->removeDelegate(listener.get());
}

TEST(ScanInterface, JobStatesBecomeMessages)
{
    // The messages are the localised texts of the keys.
    auto text = [](const char* key) { return platform::Bundle::mainBundle()->localizedString(key); };
    // An error or a cancel by the device ends the job for the listener, so "complete" follows the
    // message. The completed flag alone yields just its message, and a page ready to upload yields
    // nothing.
    struct Case {
        platform::Value state;
        std::vector<std::string> expected;
    } cases[] = {
        { NSDictionary_MPScanJobExtension::stateWithError(NSDictionary_MPScanJobExtension::scanJobError(3)),
            { "message:" + text("cThereWasAProblemDuring_Message"), "complete" } },
        { platform::Value::dictionary({ { "kMPScanJobPostPageStateKey", "CanceledByDevice" } }), { "message:" + text("cScanningIsCanceled"), "complete" } },
        { platform::Value::dictionary({ { "kMPScanJobStateIsCompletedKey", true } }), { "message:" + text("cScanningIsFinished") } },
        { platform::Value::dictionary({ { "kMPScanJobPrePageStateKey", "ReadyToUpload" } }), {} },
    };
    for (const auto& c : cases) {
        // New objects for each case keep the events of one state out of the next list.
        auto interface = std::make_shared<MPScanInterface>();
        auto service = FakeScanService::make("a", "SN1");
        ASSERT_TRUE(interface->addService(service));
        auto listener = std::make_shared<JobListener>();
        interface->addDelegate(listener);
        auto job = interface->scanner()->startJobWithScanInfo(MPScanInfo::defaultScanInfo());
        ASSERT_TRUE(job);
        job->notifyJobDidChangeState(c.state);
        EXPECT_EQ(listener->events, c.expected);
        service->setScanJob(nullptr);
    }
}

TEST(ScanInterface, InvalidatingAnotherDevicesInterfaceDropsItsScanner)
{
    auto interface = std::make_shared<MPScanInterface>();
    ASSERT_TRUE(interface->addService(FakeScanService::make("a", "SN1")));
    interface->invalidate();
    EXPECT_FALSE(interface->scanner());
    auto current = std::make_shared<MPScanInterface>();
    current->setBelongsToCurrentDevice(true);
    ASSERT_TRUE(current->addService(FakeScanService::make("a", "SN1")));
    current->invalidate();
    // For the current device the scanner object stays. It is asserted first because isAvailable()
    // is also false without a scanner, which would let the next check pass for the wrong reason.
    ASSERT_TRUE(current->scanner());
    EXPECT_FALSE(current->isAvailable());
}

} // namespace scan_interface_test
