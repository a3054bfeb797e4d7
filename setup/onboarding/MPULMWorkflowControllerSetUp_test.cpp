// The onboarding workflow's task host under a whole printer set-up against
// the onboarding service simulator: the installation carries its
// attributes (the simulator checks the credentials from the settings, jq
// the members) and the printer's facts land in its one device table.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "onboarding/protocol/ULMPrinterSetupTask.h"
#include "onboarding/session/ULMSettings.h"
#include "onboarding/testing/OnboardingTestDoubles.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/Geometry.h"
#include "platform/net/URLSession.h"
#include "platform/ui/Screen.h"
#include "setup/onboarding/MPULMWorkflowController.h"
#include "tests/support/onboarding-simulator/OnboardingSimulator.h"

namespace ulm_workflow_controller_setup_test {

using platform::Value;

// The simulator and the host read the same two settings, so the credentials agree whatever values
// an installation has, and none needs to be written into the test.
testsupport::OnboardingSimulator::Options credentialsFromSettings()
{
    testsupport::OnboardingSimulator::Options options;
    options.clientIdentifier = ULMSettings::text(ULMSettings::kClientIdentifier);
    options.clientSecret = ULMSettings::text(ULMSettings::kClientSecret);
    return options;
}

// Turns a text into a jq string literal by putting a backslash before each double quote and
// backslash: a"b becomes "a\"b". Other characters pass unchanged.
std::string jqString(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Runs a real printer set-up task with the controller as its host and a scripted device, then
// checks both directions: what the host's attributes became in the posted installation, and what
// the task wrote back into the host.
TEST(MPULMWorkflowControllerSetUp, InstallationCarriesTheHostsAttributes)
{
    testsupport::OnboardingSimulator simulator(credentialsFromSettings());
    ASSERT_TRUE(simulator.start());
    // The task reaches the simulator through URLSession, so the certificate must be accepted
    // before the task starts. It is taken back after the wait so that it does not carry over into
    // other tests.
    platform::URLSession::setAdditionalTrustedCertificatesForTesting(simulator.server().certificatePEM());
    simulator.queueBatch({}, {}, true);

    // Three of the five bits are set, so the filter below can tell chosen agreements from refused
    // ones. The plain constructor is enough, as the test runs the task itself and needs no
    // workflow session.
    auto host = std::make_shared<MPULMWorkflowController>(MPAgreementDeviceDataCollection | MPAgreementWebServices | MPAgreementProductRegistration);
    auto device = std::make_shared<onboarding_testing::ScriptedDeviceInterface>();
    auto printer = *platform::URL::parse("http://192.0.2.10/");
    auto task = std::make_shared<ULMPrinterSetupTask>(std::vector<platform::URL> { printer }, device, host, *platform::URL::parse(simulator.rootURL()));
    ULMResultPtr result;
    bool done = false;
    task->startWithCompletionBlock([&](const ULMResultPtr& r) {
        result = r;
        done = true;
    });
    // The block writes to locals by reference, so the test has to wait here until it has run.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return done; }, 120));
    platform::URLSession::setAdditionalTrustedCertificatesForTesting({});

    ASSERT_TRUE(result);
    // The streamed text is evaluated only when the check fails, so the error is not dereferenced
    // when there is none; the same goes for front() on the next line.
    EXPECT_FALSE(result->error()) << result->error()->domain() << " " << result->error()->code();
    EXPECT_TRUE(simulator.installFailures().empty()) << simulator.installFailures().front();
    auto posts = simulator.requests("POST", "/oss/v2/installs");
    // Asserted rather than expected, because the code below reads posts[0].
    ASSERT_EQ(posts.size(), 1u);
    platform::testing::TemporaryFolder folder;
    std::string path = folder.path() + "/body.json";
    // The unnamed stream is closed at the end of this statement, so the whole body is on disk
    // before jq opens it.
    std::ofstream(path) << posts[0].body;
    platform::Rect screen = platform::Screen::main().bounds();
    std::string version = platform::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue();
    // Comparing whole objects makes the test fail on a missing or an extra member, not just on a
    // wrong value.
    std::string filter = "(.agreements == {\"deviceDataCollection\": true, \"appDataCollection\": false, \"webServices\": true, \"neatService\": false})"
                         " and (.features == {\"productRegistration\": true})"
                         " and (.setupApp.clientID == "
        + jqString(ULMSettings::text(ULMSettings::kClientIdentifier)) + ")"
        + " and (.setupApp.version == " + jqString(version) + ")"
        + " and (.setupApp.viewWidth == " + std::to_string(screen.width()) + ") and (.setupApp.viewHeight == " + std::to_string(screen.height()) + ")"
        + " and (.setupApp.connectivityToDevice == \"network\")"
        + " and (.setupHost == {\"osType\": \"iOS\", \"osVersion\": " + jqString(platform::Device::currentDevice()->systemVersion()) + "})";
    // With -e, jq succeeds only if the filter's last result is neither false nor null, and only
    // then does echo run. Its own output is discarded, so "accepted" is all that can arrive.
    EXPECT_EQ(platform::testing::commandOutput("jq -e '" + filter + "' " + path + " >/dev/null && echo accepted"), "accepted\n") << posts[0].body;

    // The printer's facts, in the one table whatever the printer URI.
    auto other = *platform::URL::parse("http://192.0.2.99/");
    EXPECT_EQ(host->deviceAttributeForName("QRBDeviceModelName", other), Value("Example Printer 1000"));
    EXPECT_EQ(host->deviceAttributeForName("QRBDeviceSerialNumber", other), Value("SN-EXAMPLE-1"));
}

} // namespace ulm_workflow_controller_setup_test
