// Firmware auto-update switching against the simulator: what is read,
// when the configuration is written (and when never), and how failures
// are reported.

#include <gtest/gtest.h>

#include "devices/MPDevicesManager.h"
#include "tools/settings/MPFWUpdateManager.h"
#include "tools/testing/ToolsJobsFixture.h"
#include "tova/MPTOVAErrors.h"
#include "tova/resources/MPTOVAFirmwareUpdate.h"
#include "tova/testing/TOVAResourceCoding.h"

using testsupport::PrinterSimulator;
using toolstest::ToolsJobsTest;

namespace fw_update_manager_test {

// The tests serve the configuration document here, put their faults on it and count its PUTs. The
// manager has to arrive at the same path by itself, which resolvedPath shows after a run.
constexpr const char* kConfig = "/FirmwareUpdate/Settings/Config.xml";

// Puts both flags into the document as they are, without escaping, so pass plain words such as
// "enabled" and "disabled".
std::string config(const char* update, const char* check)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><fwudyn:Config xmlns:fwudyn=\""
        + tovatest::schema("/schemas/imaging/con/tova/firmwareupdatedyn/2010/12/12") + "\"><fwudyn:AutomaticUpdate>" + update
        + "</fwudyn:AutomaticUpdate><fwudyn:AutomaticCheck>" + check + "</fwudyn:AutomaticCheck></fwudyn:Config>";
}

struct Outcome {
    int calls { 0 };
    std::optional<platform::Error> error;
};

// The callback holds a reference, so the Outcome must outlive the run it is given to. Counting
// calls, and not just noting one, lets a test tell a single completion from a repeated one.
MPFWUpdateManager::Completion recorder(Outcome& outcome)
{
    return [&outcome](const std::optional<platform::Error>& error) {
        ++outcome.calls;
        outcome.error = error;
    };
}

class FWUpdateManagerTest : public ToolsJobsTest {
protected:
    void SetUp() override
    {
        ToolsJobsTest::SetUp();
        device = simulatedDevice();
        // The manager writes only to the current printer, so without this line every enable that
        // needs a write would end in the refused error.
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
    }
    void TearDown() override
    {
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        ToolsJobsTest::TearDown();
    }
    // Zero here means that a run has read the configuration at most and left the printer as it
    // was.
    static std::size_t writes() { return bodies("PUT", kConfig).size(); }

    std::shared_ptr<MPDevice> device;
};

} // namespace fw_update_manager_test

using namespace fw_update_manager_test;

TEST_F(FWUpdateManagerTest, WritesBothFlagsOnlyWhenEitherDiffersFromTheWish)
{
    struct Case {
        const char* update;
        const char* check;
        bool enable;
        bool written;
    };
    // A write is due when at least one flag differs from the wish. With enabled/disabled and a
    // wish of off, AutomaticCheck already agrees but AutomaticUpdate does not, so both are
    // written; with disabled/disabled and the same wish nothing differs and no PUT goes out.
    const Case cases[] = {
        { "enabled", "enabled", true, false },
        { "enabled", "enabled", false, true },
        { "enabled", "disabled", true, true },
        { "enabled", "disabled", false, true }, // reads OFF, yet updates on their own: switched off
        { "disabled", "enabled", false, true },
        { "disabled", "disabled", false, false },
        { "disabled", "disabled", true, true },
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.update) + "/" + c.check + (c.enable ? " enable" : " disable");
        // Starts each row without the requests of the row before, whose PUT would otherwise be
        // counted again.
        printer().reset();
        printer().setDocument(kConfig, config(c.update, c.check));
        auto manager = MPFWUpdateManager::managerForDevice(device);
        ASSERT_TRUE(manager);
        Outcome outcome;
        if (c.enable)
            manager->enableAutoupdate(recorder(outcome));
        else
            manager->disableAutoupdate(recorder(outcome));
        // The completion arrives through this thread's run loop, so the test has to keep the loop
        // turning while it waits.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return outcome.calls > 0; })) << name;
        EXPECT_FALSE(outcome.error) << name;
        EXPECT_EQ(outcome.calls, 1) << name;
        EXPECT_EQ(manager->resolvedPath(), kConfig) << name;
        if (!c.written) {
            EXPECT_EQ(writes(), 0u) << name;
            continue;
        }
        // Comparing the whole list checks two things at once: there was exactly one PUT, and its
        // body carries both flags set to the wish.
        EXPECT_EQ(bodies("PUT", kConfig), (std::vector<std::string> { tovatest::encodeResource(MPTOVAFirmwareUpdateConfig(c.enable)) }))
            << name;
    }
}

TEST_F(FWUpdateManagerTest, MakingAManagerWritesNothingAndAnEmptyDeviceMakesNone)
{
    auto manager = MPFWUpdateManager::managerForDevice(device);
    ASSERT_TRUE(manager);
    EXPECT_EQ(printer().requestCount(), 0u);
    // A device made from a model name, place and serial number alone has no addresses, so there is
    // nothing a manager could talk to.
    auto bare = MPDevice::initWithModelName("Example Inkline 3", "Hall", "SN-BARE");
    EXPECT_FALSE(MPFWUpdateManager::managerForDevice(bare));
    EXPECT_FALSE(MPFWUpdateManager::managerForDevice(nullptr));
}

TEST_F(FWUpdateManagerTest, ASupersededOrCancelledRunNeverCallsItsBlockNorWrites)
{
    printer().setDocument(kConfig, config("disabled", "disabled"));
    // Holds back one answer for 0.3 s, which leaves time to supersede or cancel the run while its
    // read is still open.
    PrinterSimulator::Fault slow;
    slow.delaySeconds = 0.3;
    slow.count = 1;
    printer().setFault(kConfig, slow);
    auto manager = MPFWUpdateManager::managerForDevice(device);
    Outcome first;
    Outcome second;
    manager->enableAutoupdate(recorder(first));
    // Going on before the simulator has seen the request would test a run that never got as far as
    // the network.
    ASSERT_TRUE(platform::testing::spinUntil([] { return printer().requestCount(kConfig) == 1; }));
    // Both flags are already off, so this second run ends without writing. A PUT found later could
    // therefore come only from the superseded enable.
    manager->disableAutoupdate(recorder(second));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return second.calls > 0; }));
    EXPECT_FALSE(second.error);
    // Lets the delayed answer go out, then gives a late completion another 0.5 s to show itself.
    // Running into that timeout is the expected result, so the return value is not checked.
    ASSERT_TRUE(printer().waitUntilIdle(10));
    platform::testing::spinUntil([&] { return first.calls > 0; }, 0.5);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(writes(), 0u) << "the superseded enable never writes";

    // Clears the log so that the count of 1 awaited below means the new request. The fault covered
    // one request and has to be set again.
    printer().resetLog();
    printer().setFault(kConfig, slow);
    Outcome cancelled;
    manager->enableAutoupdate(recorder(cancelled));
    ASSERT_TRUE(platform::testing::spinUntil([] { return printer().requestCount(kConfig) == 1; }));
    manager->cancel();
    ASSERT_TRUE(printer().waitUntilIdle(10));
    platform::testing::spinUntil([&] { return cancelled.calls > 0; }, 0.5);
    EXPECT_EQ(cancelled.calls, 0);
    EXPECT_EQ(writes(), 0u);
}

TEST_F(FWUpdateManagerTest, APrinterNoLongerCurrentIsNotWritten)
{
    printer().setDocument(kConfig, config("disabled", "disabled"));
    auto manager = MPFWUpdateManager::managerForDevice(device);
    auto other = simulatedDevice();
    // The switch comes after the manager was made, so the check has to happen during the run and
    // not in managerForDevice.
    MPDevicesManager::defaultManager()->setCurrentDevice(other);
    Outcome outcome;
    manager->enableAutoupdate(recorder(outcome));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return outcome.calls > 0; }));
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->is(kMPFWUpdateErrorDomain, MPFWUpdateErrorPrinterRefused));
    EXPECT_EQ(writes(), 0u);
}

TEST_F(FWUpdateManagerTest, FailuresMapToTheManagersCodes)
{
    struct Case {
        const char* name;
        int status;
        bool cut;
        int code;
    };
    // The cut answer sets no status and spoils the body instead, so that failure comes from
    // decoding and not from HTTP.
    const Case cases[] = {
        { "refused authorisation", 401, false, MPFWUpdateErrorUnauthorized },
        { "server error", 500, false, MPFWUpdateErrorRequestFailed },
        { "cut answer", 0, true, MPFWUpdateErrorRequestFailed },
    };
    for (const auto& c : cases) {
        printer().reset();
        PrinterSimulator::Fault fault;
        fault.status = c.status;
        if (c.cut)
            fault.body = PrinterSimulator::BodyFault::Malformed;
        printer().setFault(kConfig, fault);
        auto manager = MPFWUpdateManager::managerForDevice(device);
        Outcome outcome;
        manager->enableAutoupdate(recorder(outcome));
        ASSERT_TRUE(platform::testing::spinUntil([&] { return outcome.calls > 0; })) << c.name;
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_EQ(outcome.error->domain(), kMPFWUpdateErrorDomain) << c.name;
        EXPECT_EQ(outcome.error->code(), c.code) << c.name;
        // The data-model error must stay reachable underneath, because two different causes here
        // share the code RequestFailed.
        ASSERT_TRUE(outcome.error->underlyingError()) << c.name;
        EXPECT_EQ(outcome.error->underlyingError()->domain(), kMPTOVAProviderDomain) << c.name;
        EXPECT_EQ(writes(), 0u) << c.name;
    }
}

TEST(MPFWUpdateManager, NoHostAndOtherDomains)
{
    EXPECT_TRUE(MPFWUpdateManager::errorForProviderError(platform::Error(kMPTOVAProviderDomain, kMPTOVAErrorNoHost))
                    .is(kMPFWUpdateErrorDomain, MPFWUpdateErrorNoHost));
    // The code -1004 means that the host could not be reached, yet the result is Other and not
    // NoHost: the domain is looked at first, and only the provider's own domain has its codes told
    // apart.
    EXPECT_TRUE(MPFWUpdateManager::errorForProviderError(platform::Error("NSURLErrorDomain", -1004)).is(kMPFWUpdateErrorDomain, MPFWUpdateErrorOther));
}
