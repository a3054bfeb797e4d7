/*
 * Drives scanners over fake scan services and checks what callers and listeners can observe: which
 * service is current, what is kept for a serial number, and how a job's start and end are
 * reported. A typical test makes a FakeScanService, adjusts its public fields, wraps it in a
 * scanner, and reads the result from the scanner or from a recording listener. Defaults for source
 * and resolution, and the large-format test, are asked of the service directly, because they are
 * worked out there.
 */
#include "scanning/MPScanner.h"

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "scanning/MPScanInfo.h"
#include "scanning/testing/ScanTestDoubles.h"

namespace scanner_test {

using scanning_testing::FakeScanService;
using scanning_testing::RecordingScannerListener;

class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
    }

    // GoogleTest builds a new fixture for each test, so this is new each time too. Several tests
    // save under one user-default key, and the test without a serial number expects that key to be
    // unset, so leftovers would make results depend on test order.
    platform::testing::TemporaryContainer m_container;
};

TEST_F(ScannerTest, TheServiceOfHighestPriorityIsCurrentInAnyOrderOfAdding)
{
    // 100 comes last, first and in the middle. Keeping the first service would pass only the
    // second order, and taking the newest only the first, so the three together require a
    // comparison of priorities.
    std::vector<unsigned> orders[] = { { 90, 95, 100 }, { 100, 90, 95 }, { 95, 100, 90 } };
    for (const auto& order : orders) {
        std::vector<std::shared_ptr<FakeScanService>> services;
        for (unsigned priority : order)
            services.push_back(FakeScanService::make("svc" + std::to_string(priority), "SN1", priority));
        auto scanner = MPScanner::initWithScanService(services[0]);
        auto listener = std::make_shared<RecordingScannerListener>();
        scanner->addDelegate(listener);
        EXPECT_TRUE(scanner->addScanService(services[1]));
        EXPECT_TRUE(scanner->addScanService(services[2]));
        ASSERT_TRUE(scanner->scanService());
        EXPECT_EQ(scanner->scanService()->priority(), 100u);

        auto byPriority = [&](unsigned priority) {
            for (auto& service : services)
                if (service->priority() == priority)
                    return service;
            return std::shared_ptr<FakeScanService>();
        };
        listener->availability.clear();
        EXPECT_TRUE(scanner->removeScanService(byPriority(100)));
        EXPECT_EQ(scanner->scanService()->priority(), 95u);
        EXPECT_TRUE(scanner->removeScanService(byPriority(95)));
        EXPECT_TRUE(scanner->removeScanService(byPriority(90)));
        EXPECT_FALSE(scanner->isAvailable());
        // Losing 100 leaves 95 current and losing 95 leaves 90, each reported as true because a
        // service remains; losing 90 leaves none and gives false. Listeners must therefore accept
        // true twice in a row.
        EXPECT_EQ(listener->availability, (std::vector<bool> { true, true, false }));
    }
}

TEST_F(ScannerTest, AddingTheSameServiceTwiceIsRefusedWithoutNotice)
{
    auto service = FakeScanService::make("a", "SN1");
    auto scanner = MPScanner::initWithScanService(service);
    auto listener = std::make_shared<RecordingScannerListener>();
    scanner->addDelegate(listener);
    EXPECT_FALSE(scanner->addScanService(service));
    EXPECT_FALSE(scanner->addScanService(nullptr));
    // This fake has the serial number of the held service but is another object with another name,
    // so a matching serial number is not enough to remove a service.
    EXPECT_FALSE(scanner->removeScanService(FakeScanService::make("b", "SN1")));
    EXPECT_TRUE(listener->availability.empty());
}

TEST_F(ScannerTest, DefaultInputSourceFollowsTheSources)
{
    // Automatic is chosen when both sources are offered, though the list itself does not contain
    // that word. An empty list and an absent one both fall back to Platen.
    struct Case {
        std::optional<std::vector<std::string>> sources;
        std::string expected;
    } cases[] = {
        { std::vector<std::string> { "Platen", "Adf" }, "Automatic" },
        { std::vector<std::string> { "Adf" }, "Adf" },
        { std::vector<std::string> { "Platen" }, "Platen" },
        { std::vector<std::string> {}, "Platen" },
        { std::nullopt, "Platen" },
    };
    for (const auto& c : cases) {
        auto service = FakeScanService::make("a", "SN1");
        service->sources = c.sources;
        EXPECT_EQ(service->defaultInputSourceType(), c.expected);
    }
}

TEST_F(ScannerTest, DefaultResolutionIsTheHighestUpTo300OrTheFirstAbove)
{
    // With 75, 150, 300 and 600 the highest value not above 300 is 300 itself; with 100 and 200 it
    // is 200. With 600 and 1200 nothing qualifies, so the first one above, 600, is taken. An empty
    // list gives no resolution, which the check reads as 0.
    struct Case {
        std::initializer_list<double> dpis;
        double expected;
    } cases[] = { { { 75, 150, 300, 600 }, 300 }, { { 600, 1200 }, 600 }, { { 100, 200 }, 200 }, { {}, 0 } };
    for (const auto& c : cases) {
        auto service = FakeScanService::make("a", "SN1");
        service->resolutions = FakeScanService::resolutionsOf(c.dpis);
        auto resolution = service->defaultScanResolution();
        EXPECT_EQ(resolution ? resolution->resolution().width : 0.0, c.expected);
    }
}

TEST_F(ScannerTest, LargeFormatStartsAtTheA2Width)
{
    // The A2 paper's width, from points to three-hundredths of an inch.
    auto a2 = GBPaperDescriptionManager::defaultManager()->genericPapers().at("iso-a2");
    // A point is 1/72 inch, so 16.54 inches is 1190.88 points, and 1190.88 * 300 / 72 gives 4962.
    // The limit is inclusive: a width equal to it is large format and one unit less is not.
    double limit = a2->size().width * 300.0 / 72.0;
    EXPECT_NEAR(limit, 16.54 * 300, 1);
    auto service = FakeScanService::make("a", "SN1");
    service->maxScanSize = { limit, 7000 };
    EXPECT_TRUE(service->isLargeFormat());
    service->maxScanSize = { limit - 1, 7000 };
    EXPECT_FALSE(service->isLargeFormat());
}

TEST_F(ScannerTest, MergeAppliesDefaultsThenLastUsedAndRepairsSourceAndResolution)
{
    auto service = FakeScanService::make("a", "SN1");
    service->sources = std::vector<std::string> { "Platen" };
    service->defaults = platform::Value::dictionary({ { "inputSourceType", "Platen" }, { "colorSpace", "Gray" }, { "quality", "Draft" } });
    auto scanner = MPScanner::initWithScanService(service);

    auto used = MPScanInfo::defaultScanInfo();
    used->setInputSourceType("Adf");
    used->setColorSpace("Color");
    scanner->saveScanInfoAsLastUsed(*used);

    auto info = std::make_shared<MPScanInfo>();
    info->setScanResolution({ 0, 0 });
    scanner->mergeScanInfoWithLastUsed(*info);
    // Color comes from the saved settings and wins over the service's Gray; the service's Draft
    // does not survive either. The saved Adf is not among the sources, which hold only Platen, so
    // the merge puts Platen in its place, and the 0 by 0 resolution ends as 300 by 300.
    EXPECT_EQ(info->colorSpace(), "Color");
    EXPECT_EQ(info->quality(), "Normal");
    EXPECT_EQ(info->inputSourceType(), "Platen");
    EXPECT_EQ(info->scanResolution(), (platform::Size { 300, 300 }));
}

TEST_F(ScannerTest, MergeForALargeFormatScannerTurnsThePreferredResolutionOff)
{
    auto service = FakeScanService::make("a", "SN1");
    // 20000 is far above the A2 width of about 4962, so the service counts as large format and the
    // merge has to clear the flag set below.
    service->maxScanSize = { 20000, 20000 };
    auto scanner = MPScanner::initWithScanService(service);
    auto info = MPScanInfo::defaultScanInfo();
    info->setShouldUsePreferredResolutionForScan(true);
    scanner->mergeScanInfoWithLastUsed(*info);
    EXPECT_FALSE(info->shouldUsePreferredResolutionForScan());
}

TEST_F(ScannerTest, SavingForOneSerialNumberReplacesOnlyItsEntry)
{
    auto scannerA = MPScanner::initWithScanService(FakeScanService::make("a", "SN-A"));
    auto scannerB = MPScanner::initWithScanService(FakeScanService::make("b", "SN-B"));
    auto first = MPScanInfo::defaultScanInfo();
    first->setTone(platform::Value::dictionary({ { "kMPScanToneMapGammaKey", 2 } }));
    scannerA->saveScanInfoAsLastUsed(*first);
    auto other = MPScanInfo::defaultScanInfo();
    other->setColorSpace("Gray");
    scannerB->saveScanInfoAsLastUsed(*other);

    auto second = std::make_shared<MPScanInfo>();
    second->setColorSpace("K");
    scannerA->saveScanInfoAsLastUsed(*second);

    auto readA = scannerA->lastUsedScanInfo();
    ASSERT_TRUE(readA);
    // Compares all attributes, so the tone saved with the first settings must be gone: a save
    // replaces the serial number's record as a whole and does not merge into it.
    EXPECT_EQ(readA->attributes(), second->attributes());
    auto readB = scannerB->lastUsedScanInfo();
    ASSERT_TRUE(readB);
    EXPECT_EQ(readB->attributes(), other->attributes());
    // Checks the stored layout: serial number, then record key, then a data value. The keys are
    // written out instead of using the MPScanner constants, so changing a constant's value, which
    // would leave existing records unread, fails this test.
    platform::Value all = platform::UserDefaults::standardUserDefaults()->objectForKey("scanner-last-used-settings");
    ASSERT_TRUE(all.isDictionary());
    EXPECT_TRUE(all["SN-A"]["last-used-scan-info"].isData());
}

// A scanner without a serial number has no key of its own: it saves
// nothing and reads nothing, rather than sharing one record.
TEST_F(ScannerTest, AScannerWithoutSerialNumberKeepsNoLastUsedSettings)
{
    auto scanner = MPScanner::initWithScanService(FakeScanService::make("a", std::nullopt));
    scanner->saveScanInfoAsLastUsed(*MPScanInfo::defaultScanInfo());
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->objectForKey("scanner-last-used-settings").isNull());
    EXPECT_FALSE(scanner->lastUsedScanInfo());
}

// Scanners equal by their services must hash alike, whatever their names.
TEST_F(ScannerTest, EqualScannersHashAlike)
{
    auto raw = FakeScanService::make("same", "SN1");
    auto first = MPScanner::initWithScanService(raw);
    auto twin = FakeScanService::make("same", "SN1");
    twin->humanName = "Another name";
    auto second = MPScanner::initWithScanService(twin);
    // If the names were the same, the hash comparison below would pass even for a hash that
    // included the name.
    ASSERT_NE(first->humanReadableName(), second->humanReadableName());
    EXPECT_TRUE(first->isEqual(*second));
    EXPECT_EQ(first->hash(), second->hash());
    auto different = MPScanner::initWithScanService(FakeScanService::make("other", "SN2"));
    EXPECT_FALSE(first->isEqual(*different));
}

TEST_F(ScannerTest, TheJobStartsOnALaterTurnSoAListenerAddedAtOnceHearsTheStart)
{
    auto service = FakeScanService::make("a", "SN1");
    auto scanner = MPScanner::initWithScanService(service);
    auto listener = std::make_shared<RecordingScannerListener>();
    scanner->addDelegate(listener);
    auto job = scanner->startJobWithScanInfo(MPScanInfo::defaultScanInfo());
    ASSERT_TRUE(job);
    // The job exists and counts as scanning before the service has been asked to start; the start
    // comes only once the run loop turns in spinUntil.
    EXPECT_EQ(service->starts, 0);
    EXPECT_TRUE(scanner->isScanning());
    // A second start while the job runs makes nothing.
    EXPECT_FALSE(scanner->startJobWithScanInfo(MPScanInfo::defaultScanInfo()));
    EXPECT_FALSE(scanner->startJobWithScanInfo(nullptr));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return service->starts == 1; }));
    EXPECT_EQ(listener->events, (std::vector<std::string> { "start" }));

    job->notifyJobDidCompleteWithState(platform::Value::dictionary({ { "kMPScanJobStateIsCompletedKey", true } }));
    EXPECT_TRUE(listener->completed);
    EXPECT_FALSE(scanner->isScanning());
    // The scanner no longer listens to the completed job.
    job->notifyJobDidStart();
    EXPECT_EQ(listener->events.size(), 2u);
}

TEST_F(ScannerTest, AnErrorOrCancelStateEndsTheJobForTheService)
{
    const platform::Value states[] = {
        platform::Value::dictionary({ { "kMPScanJobPrePageStateKey", "CanceledByClient" } }),
        platform::Value::dictionary({ { "kMPScanJobPostPageStateKey", "CanceledByDevice" } }),
    };
    for (const auto& state : states) {
        auto service = FakeScanService::make("a", "SN1");
        auto job = service->startJobWithScanInfo(MPScanInfo::defaultScanInfo());
        ASSERT_TRUE(service->isScanning());
        // ReadyToUpload uses the same key as the first cancel state, so it is the value and not
        // the presence of the key that ends the job.
        job->notifyJobDidChangeState(platform::Value::dictionary({ { "kMPScanJobPrePageStateKey", "ReadyToUpload" } }));
        EXPECT_TRUE(service->isScanning());
        job->notifyJobDidChangeState(state);
        EXPECT_FALSE(service->isScanning());
    }
}

TEST_F(ScannerTest, CapabilitiesWithoutAServiceAreNeutral)
{
    auto service = FakeScanService::make("a", "SN1");
    service->maxScanSize = { 2550, 3508 };
    service->sources = std::vector<std::string> { "Adf" };
    auto scanner = MPScanner::initWithScanService(service);
    EXPECT_EQ(scanner->maxSize(), (platform::Size { 2550, 3508 }));
    EXPECT_TRUE(scanner->isOnlyADFInputSource());
    EXPECT_FALSE(scanner->isOnlyGlassInputSource());
    // The local pointer keeps the fake alive, so the scanner becomes unavailable because the reset
    // let go of it and not because its weak pointer expired.
    scanner->resetScanService();
    EXPECT_FALSE(scanner->isAvailable());
    EXPECT_FALSE(scanner->inputSources());
    EXPECT_FALSE(scanner->startJobWithScanInfo(MPScanInfo::defaultScanInfo()));
    EXPECT_EQ(scanner->maxSizeForScanInfo(*MPScanInfo::defaultScanInfo()), platform::Size {});
}

} // namespace scanner_test
