// The onboarding step's printer side under a whole printer set-up: the
// onboarding client, against the onboarding service simulator, gathers the
// facts and runs the four printer commands the service asks for, in its
// order, through the device interface against the printer simulator; the
// service hears each command's result and the printer logs each write.

#include <gtest/gtest.h>

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "onboarding/protocol/ULMPrinterSetupTask.h"
#include "onboarding/session/ULMSettings.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/URLSession.h"
#include "setup/onboarding/MPTOVAULMDeviceInterface.h"
#include "setup/onboarding/MPULMWorkflowController.h"
#include "setup/testing/OnboardingPrinterFixture.h"
#include "tests/support/onboarding-simulator/OnboardingSimulator.h"

using namespace onboardingtest;
using testsupport::PrinterSimulator;

namespace {

// Puts two simulators around the real client: the onboarding service on one side, the printer on
// the other. The device is made current, as the firmware command requires.
class OnboardingCommandsPeerTest : public OnboardingPrinterTest {
protected:
    void SetUp() override
    {
        OnboardingPrinterTest::SetUp();
        testsupport::OnboardingSimulator::Options options;
        // The simulator is given the client's own credentials from the settings, so both sides
        // agree on them.
        options.clientIdentifier = ULMSettings::text(ULMSettings::kClientIdentifier);
        options.clientSecret = ULMSettings::text(ULMSettings::kClientSecret);
        service = std::make_unique<testsupport::OnboardingSimulator>(options);
        ASSERT_TRUE(service->start());
        // The service has its own certificate, which the client must be told to trust before its
        // first request.
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(service->server().certificatePEM());
        device = MPDevice::initWithModelName("Example Inkline 3", "Hall", "SN-PEER");
        device->setIPAddresses(addresses());
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
    }
    void TearDown() override
    {
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        // The extra trust is set for all sessions, so it is taken back before the service goes
        // away.
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
        service.reset();
        OnboardingPrinterTest::TearDown();
    }

    std::unique_ptr<testsupport::OnboardingSimulator> service;
    std::shared_ptr<MPDevice> device;
};

} // namespace

TEST_F(OnboardingCommandsPeerTest, TheServicesCommandsReachThePrinterInItsOrder)
{
    printer().scriptFirmwareCheck({ 0, "notAvailable", "" });
    // The starting values all differ from what the service will ask for: neverOffered, disabled
    // and undeclared. A value that already matched could be skipped without a write, and the list
    // of writes below would come up short.
    printer().setDocument(kUsageSettingPath, usageSetting("enabled", "neverOffered"));
    printer().setDocument(kFirmwareConfigPath,
        "<?xml version=\"1.0\"?><fwudyn:Config xmlns:fwudyn=\"http://schemas.steward.example/schemas/imaging/con/tova/firmwareupdatedyn/2010/12/12\">"
        "<fwudyn:AutomaticUpdate>disabled</fwudyn:AutomaticUpdate><fwudyn:AutomaticCheck>disabled</fwudyn:AutomaticCheck></fwudyn:Config>");
    printer().setDocument(kOfferStatusPath, offerStatus("undeclared"));
    // The order of these four actions is what the rest of the test checks, in the results and in
    // the writes.
    service->queueBatch({
                            service->action("ConfigAutoFWUpdate", "{\"option\": \"notify\"}"),
                            service->action("EnableWebServices"),
                            service->action("ConfigDeviceAnalytics", "{\"userConsent\": \"optedOut\", \"devicePurpose\": \"business\"}"),
                            service->action("SetInkSubscriptionDeclare", "{\"declare\": \"accepted\"}"),
                        });
    // An empty batch follows, so nothing more is asked of the printer.
    service->queueBatch({}, {}, true);

    auto host = std::make_shared<MPULMWorkflowController>(MPAgreementDeviceDataCollection | MPAgreementWebServices);
    auto deviceInterface = MPTOVAULMDeviceInterface::initWithDeviceURIs(addresses());
    // Names the printer towards the task and is the key for the host's table below. The commands
    // themselves use the fixture's addresses.
    auto printerURL = *platform::URL::parse("http://127.0.0.1/");
    auto task = std::make_shared<ULMPrinterSetupTask>(std::vector<platform::URL> { printerURL }, deviceInterface, host,
        *platform::URL::parse(service->rootURL()));
    ULMResultPtr result;
    bool done = false;
    // The block writes to locals by reference, so the test waits for it before reading either of
    // them.
    task->startWithCompletionBlock([&](const ULMResultPtr& r) {
        result = r;
        done = true;
    });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return done; }, 120));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->error());
    EXPECT_TRUE(service->installFailures().empty()) << service->installFailures().front();

    auto published = service->publishedResults();
    // One result for each action; the check must stop the test because an entry is indexed below.
    ASSERT_EQ(published.size(), 4u);
    // For the service 0 means success, unlike the command errors, where 0 is a failure code.
    for (const auto& entry : published)
        EXPECT_EQ(entry.completionCode, std::optional<long long>(0)) << entry.body;
    // Entry 1 is EnableWebServices. The value is JSON, so the quotes are part of it, and the id is
    // the one the demo printer already has.
    EXPECT_EQ(published[1].valueJSON, std::optional<std::string>("\"sim0000001@print.example.com\""));

    // The printer's facts reached the service and the host's table.
    auto installs = service->requests("POST", "/oss/v2/installs");
    ASSERT_EQ(installs.size(), 1u);
    EXPECT_NE(installs[0].body.find("\"SDP100\""), std::string::npos) << installs[0].body;
    EXPECT_EQ(host->deviceAttributeForName("QRBDeviceModelName", printerURL), platform::Value("Steward Demo Printer 100 series"));

    // The writes, in the service's order.
    std::vector<std::string> writes;
    // Reads are left out; the writes keep the order in which the printer logged them.
    for (const auto& request : printer().requests())
        if (request.method == "PUT")
            writes.push_back(request.path);
    // The second path belongs to the firmware check that comes with enabling the web services. No
    // registration write is expected, as the printer is registered already.
    EXPECT_EQ(writes, (std::vector<std::string> { kFirmwareConfigPath, PrinterSimulator::kFirmwareStateActionPath, kUsageSettingPath, kOfferStatusPath }));
    auto usage = bodies("PUT", kUsageSettingPath);
    ASSERT_EQ(usage.size(), 1u);
    EXPECT_EQ(elementText(usage[0], "UserConsent"), "optedOut");
    EXPECT_EQ(elementText(usage[0], "UserConsentSource"), "mobileApp");
    EXPECT_EQ(elementText(usage[0], "DevicePurpose"), "business");
    // The option was "notify", which still switches the automatic update on.
    EXPECT_EQ(elementText(bodies("PUT", kFirmwareConfigPath).at(0), "AutomaticUpdate"), "enabled");
    // "accepted" is written as "overridden", just as "declined" is.
    EXPECT_EQ(elementText(bodies("PUT", kOfferStatusPath).at(0), "TindleOfferStatus"), "overridden");
}
