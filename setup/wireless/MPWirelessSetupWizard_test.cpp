// The wireless set-up wizard against a simulated new printer (the printer
// simulator with its Wi-Fi station state) on loopback, under a held test
// clock: the 3-second checks and the 120-second budget run at once, in the
// order they would fall due.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <regex>

#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "devices/MPDevice.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/testing/HeldClockRun.h"
#include "platform/foundation/testing/XPath.h"
#include "platform/net/URLError.h"
#include "setup/wireless/MPWirelessSetupWizard.h"
#include "tests/support/printer-simulator/WirelessSetupPrinter.h"
#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVARequest.h"
#include "tova/resources/MPTOVAIOProfile.h"
#include "tova/resources/MPStringValue.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace wireless_setup_wizard_test {

using testsupport::WirelessSetupPrinter;
using tovatest::TOVASimulatorSession;
using Clock = platform::testing::ManualClock;

// Holds what the wizard reported last in plain public fields. Both a result and a failure raise
// the report count, so ended() tells that a series is over without telling how; a test then looks
// at error. The fields are not cleared between series, so a test that runs a second series with
// the same recorder has to reset reports and error first, or its wait would end at once.
class Recorder : public MPWirelessSetupWizardDelegate {
public:
    void wirelessSetupWizardDidRetrieveVisibleNetworks(MPWirelessSetupWizard&, const std::vector<std::shared_ptr<MPNetworkInfo>>& list) override
    {
        networks = list;
        ++reports;
    }
    void wirelessSetupWizardDidConnectDevice(MPWirelessSetupWizard&, const std::string& IPAddress, const std::optional<std::string>& SSID) override
    {
        address = IPAddress;
        network = SSID;
        // Taken from the platform clock, which the test holds, so elapsed times can be compared
        // exactly with multiples of the retry delay or the budget.
        connectedAt = platform::Clock::now();
        ++reports;
    }
    void wirelessSetupWizardDidFailWithError(MPWirelessSetupWizard&, const platform::Error& failure) override
    {
        error = failure;
        failedAt = platform::Clock::now();
        ++reports;
    }
    void wirelessSetupWizardDidCompleteConnectionStage(MPWirelessSetupWizard&, MPWirelessSetupWizardStage stage) override
    {
        // A completed stage does not count as a report: the series goes on after it, and a wait on
        // ended() must not stop here. The order is kept for comparison.
        stages.push_back(stage);
    }
    bool ended() const { return reports > 0; }

    int reports { 0 };
    std::vector<std::shared_ptr<MPNetworkInfo>> networks;
    std::optional<std::string> address;
    std::optional<std::string> network;
    std::optional<platform::Error> error;
    std::vector<MPWirelessSetupWizardStage> stages;
    platform::Date connectedAt, failedAt;
};

// What the simulated printer sees unless a test passes its own list. The order matters, as the
// listing test expects the names in this sequence, and the keys decide which destinations can
// associate: HomeNet joins with its key here and times out with "wrong".
const std::vector<WirelessSetupPrinter::Network> kNetworks {
    { "HomeNet", "WPA2", "correct horse battery", 4 },
    { "Old Router", "WEP", "12345", 2 },
    { "Cafe Open", "none", "", 1 },
};

// Builds the record a user's choice would give the wizard. The SSID and the key go in as
// hexadecimal text, the form the profile tests expect to find in the written body, while the
// readable name stays plain because it is what the wizard reports on success.
std::shared_ptr<MPNetworkInfo> destination(const std::string& ssid, MPEncryptionType type, const std::string& key)
{
    auto record = std::make_shared<MPNetworkInfo>();
    record->setSSID(MPStringValue::initWithValue(WirelessSetupPrinter::hexadecimal(ssid), nullptr));
    record->setHumanReadableSSID(ssid);
    record->setEncryptionType(type);
    // Only the two WPA kinds carry an authentication mode; for WEP, open and unknown networks it
    // stays unset.
    if (type == MPEncryptionTypeWPAPSK || type == MPEncryptionTypeWPA2)
        record->setAuthenticationMode("WPA_PSK");
    record->setPassPhrase(MPStringValue::initWithValue(WirelessSetupPrinter::hexadecimal(key), nullptr));
    return record;
}

using platform::testing::xpath;

// Gives each test one simulator session, a held clock and a recorder; startPrinter adds the
// printer, the device and a wizard wired to the recorder. A test that changes the simulator's
// documents or faults does so after startPrinter and before it starts a series.
class WirelessSetupWizardTest : public testing::Test {
public:
    void SetUp() override { session.setUp(); }
    void TearDown() override
    {
        // The wizard goes first, since its destructor invalidates it and takes it off the device's
        // delegates; the printer and the session it talks to can then be taken down with no series
        // running.
        wizard.reset();
        printer.reset();
        session.tearDown();
    }

    void startPrinter(WirelessSetupPrinter::Options options)
    {
        // An empty list stands for the default networks, so a printer that sees none cannot be
        // asked for here. The "empty" case calls setNetworks on the running printer instead.
        if (options.networks.empty())
            options.networks = kNetworks;
        wizard.reset();
        printer.reset(); // takes its request handler away
        // The right-hand side is built before the assignment would destroy an old printer. Without
        // the reset above, the old destructor would remove its request handler after the new
        // printer had been set up on the same simulator.
        printer = std::make_unique<WirelessSetupPrinter>(TOVASimulatorSession::printer(), std::move(options));
        device = MPDevice::initWithModelName("Steward Demo Printer 100 series", "Steward Demo", "Virtual_EXAMPLE0000001");
        // The address makes the device available. Tests set an empty list to make it unavailable
        // and put the address back to let it return.
        device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
        wizard = MPWirelessSetupWizard::wirelessSetupWizardForDevice(device);
        // The wizard keeps its delegate weakly, so the fixture's recorder member is what keeps it
        // alive. A test that wants a fresh recorder must replace it before calling startPrinter,
        // or reports would not reach the new one.
        wizard->setDelegate(recorder);
    }

    // Runs the run loop until `done` under the held clock.
    template <class Pred>
    bool runUntil(Pred done)
    {
        return platform::testing::runUntilWithHeldClock(clock, done);
    }

    static std::size_t requestsTo(const std::string& path) { return TOVASimulatorSession::printer().requestCount(path); }

    TOVASimulatorSession session;
    // The tests compare differences between readings of this clock, so the starting value of 1000
    // has no part in the results.
    Clock clock { platform::Date(1000), Clock::Mode::Held };
    std::unique_ptr<WirelessSetupPrinter> printer;
    std::shared_ptr<MPDevice> device;
    std::shared_ptr<MPWirelessSetupWizard> wizard;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(WirelessSetupWizardTest, TheVisibleNetworksFollowTheAdapterSwitchedOnOnlyWhenOff)
{
    // One row per starting state of the adapter: off needs exactly one power write, on needs none.
    // Both must end with the adapter on and the same list.
    struct Case {
        bool adapterStartsOn;
        std::size_t powerWrites;
    };
    for (const auto& c : { Case { false, 1 }, Case { true, 0 } }) {
        SCOPED_TRACE(c.adapterStartsOn ? "adapter on" : "adapter off");
        TOVASimulatorSession::printer().reset();
        // Replaced for each row because the count left by the first row would make the second wait
        // end immediately.
        recorder = std::make_shared<Recorder>();
        startPrinter({ .adapterStartsOn = c.adapterStartsOn });
        wizard->retrieveVisibleNetworks();
        EXPECT_TRUE(wizard->isProcessing());
        ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
        EXPECT_FALSE(recorder->error);
        EXPECT_FALSE(wizard->isProcessing());
        EXPECT_EQ(printer->powerWrites(), c.powerWrites);
        EXPECT_TRUE(printer->adapterIsOn());
        std::vector<std::string> names;
        for (const auto& network : recorder->networks)
            names.push_back(network->humanReadableSSID().value_or(""));
        EXPECT_EQ(names, (std::vector<std::string> { "HomeNet", "Old Router", "Cafe Open" }));
        EXPECT_EQ(recorder->reports, 1);
        EXPECT_EQ(clock.pendingDelayedPerforms(), 0u) << "the time-out is stopped with the report";
    }
}

TEST_F(WirelessSetupWizardTest, APrinterAwayWhileItsRadioComesOnIsWaitedFor)
{
    startPrinter({});
    wizard->retrieveVisibleNetworks();
    // Taken away once the adapter was read, so before the power write's
    // answer can arrive.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return requestsTo(WirelessSetupPrinter::kAdaptersPath) > 0; }, 60));
    auto addresses = device->IPAddresses();
    device->setIPAddresses({});
    // Waiting for the simulator to be idle, and not just for the write to be counted, gives the
    // two checks below their meaning: the power write has been dealt with, and still no network
    // list has been asked for.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return printer->powerWrites() == 1 && TOVASimulatorSession::printer().waitUntilIdle(0); }, 60));
    EXPECT_FALSE(recorder->ended());
    EXPECT_EQ(requestsTo(WirelessSetupPrinter::kWifiNetworksPath), 0u);

    device->setIPAddresses(addresses);
    // The wizard hears of the device's return through deviceStateDidChange, so the change is
    // posted explicitly once the addresses are back.
    device->postDeviceStateDidChange();
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    EXPECT_FALSE(recorder->error);
    EXPECT_EQ(recorder->networks.size(), 3u);
}

TEST_F(WirelessSetupWizardTest, TheProfileIsWrittenThenAssociationAndAddressFollow)
{
    startPrinter({ .adapterReadsToAssociate = 3, .linkLocalReads = 2 });
    auto start = platform::Clock::now();
    wizard->connectToNetwork(destination("HomeNet", MPEncryptionTypeWPA2, "correct horse battery"));
    // The checks below show that the first destination stays in force: one profile body is
    // written, and both the printer and the report name HomeNet.
    wizard->connectToNetwork(destination("Cafe Open", MPEncryptionTypeNone, "")); // ignored while running
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    ASSERT_FALSE(recorder->error) << recorder->error->domain() << " " << recorder->error->code();
    EXPECT_EQ(recorder->address, "192.0.2.50");
    EXPECT_EQ(recorder->network, "HomeNet");
    EXPECT_EQ(recorder->stages, (std::vector<MPWirelessSetupWizardStage> { MPWirelessSetupWizardStageProfile,
                                    MPWirelessSetupWizardStageAssociation, MPWirelessSetupWizardStageIPAddress }));
    // The stage is not set back to none after success; it stays at the last one reached.
    EXPECT_EQ(wizard->currentStage(), MPWirelessSetupWizardStageIPAddress);
    // With three adapter reads at 0, 3 and 6 seconds, association is seen at 6. The address is
    // read at once, then at 9 and 12, and the first two answers are link-local. That makes two
    // waits in each stage, four in all, or 12 seconds.
    EXPECT_EQ(recorder->reports, 1);
    // Checked every 3 seconds: association on the third adapter read, the
    // home address on the third address read.
    EXPECT_DOUBLE_EQ(recorder->connectedAt.timeIntervalSince(start), 4 * MPWirelessSetupWizard::kRetryDelay);

    auto bodies = printer->profileBodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(printer->profileSSID(), "HomeNet");
    // Matching on local-name() leaves the namespace prefixes out of the path. The order check
    // further down uses name() instead, so there the prefixes are part of what is compared.
    const std::string profile = "/*[local-name()='Profile']/*[local-name()='AdapterProfile']/*[local-name()='WifiProfile']";
    EXPECT_EQ(xpath(bodies[0], "count(" + profile + "/*)"), "4");
    std::string order;
    // XPath positions start at 1, hence the loop from 1 to 4. The sequence of the elements is
    // pinned as well as their presence.
    for (int i = 1; i <= 4; ++i)
        order += xpath(bodies[0], "name(" + profile + "/*[" + std::to_string(i) + "])") + " ";
    EXPECT_EQ(order, "wifi:EncryptionType io:KeyInfo wifi:AuthenticationMode wifi:SSID ");
    EXPECT_EQ(xpath(bodies[0], "string(" + profile + "/*[local-name()='SSID'])"), WirelessSetupPrinter::hexadecimal("HomeNet"));
    // The record already holds hexadecimal text, and the body must hold that same text: encoding
    // it a second time would fail here.
    EXPECT_EQ(xpath(bodies[0], "string(//*[local-name()='PassPhrase'])"), WirelessSetupPrinter::hexadecimal("correct horse battery"));
    EXPECT_EQ(xpath(bodies[0], "string(//*[local-name()='RsnAuthorization'])"), "autoWPA");
    EXPECT_EQ(xpath(bodies[0], "string(//*[local-name()='RsnEncryption'])"), "AESOrTKIP");
}

TEST_F(WirelessSetupWizardTest, TheProfileFollowsTheDestinationsEncryption)
{
    struct Case {
        const char* ssid;
        MPEncryptionType type;
        const char* key;
        const char* encryption; // "" for no element
        const char* keyElement; // "" for no key information
    };
    // string() of an empty node set is "", so the unknown type, which must write no EncryptionType
    // element, is compared with "". The open network does write one, with "none", but has no key
    // information either.
    const Case cases[] {
        { "HomeNet", MPEncryptionTypeWPA2, "correct horse battery", "WPA2", "PassPhrase" },
        { "HomeNet", MPEncryptionTypeWPAPSK, "correct horse battery", "WPA_PSK", "PassPhrase" },
        { "Old Router", MPEncryptionTypeWEP, "12345", "WEP", "WepKey" },
        { "Cafe Open", MPEncryptionTypeNone, "", "none", "" },
        { "Cafe Open", MPEncryptionTypeUnknown, "", "", "" },
    };
    startPrinter({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encryption);
        // The printer is kept for all rows and its list of bodies grows. Waiting for more than the
        // count before this row makes back() the body this row wrote.
        auto before = printer->profileBodies().size();
        // A wizard of its own per row, without a delegate: only the written body is of interest,
        // and the report of a series cut short would have no reader.
        auto run = MPWirelessSetupWizard::wirelessSetupWizardForDevice(device);
        run->connectToNetwork(destination(c.ssid, c.type, c.key));
        ASSERT_TRUE(platform::testing::spinUntil([&] { return printer->profileBodies().size() > before; }, 60));
        auto body = printer->profileBodies().back();
        // The series would otherwise go on to check association while the next row starts its own
        // on the same device.
        run->invalidate();
        EXPECT_EQ(xpath(body, "string(//*[local-name()='EncryptionType'])"), c.encryption);
        // The first character of an empty key element is the terminating zero, which counts as
        // false, so those rows expect no KeyInfo.
        EXPECT_EQ(xpath(body, "count(//*[local-name()='KeyInfo'])"), std::string(*c.keyElement ? "1" : "0"));
        if (std::string(c.keyElement) == "WepKey") {
            // The key sits in an element of the same name as its parent, so the path names both
            // levels. "12345" has five characters of 8 bits, 40 bits in all, which is why WEP40 is
            // expected.
            EXPECT_EQ(xpath(body, "string(//*[local-name()='WepKey']/*[local-name()='WepKey'])"), WirelessSetupPrinter::hexadecimal(c.key));
            EXPECT_EQ(xpath(body, "string(//*[local-name()='WepArrayIndex'])"), "0");
            EXPECT_EQ(xpath(body, "string(//*[local-name()='WEPBitDepth'])"), "WEP40");
            EXPECT_EQ(xpath(body, "string(//*[local-name()='WEPKeyIndex'])"), "auto");
        }
    }
}

TEST_F(WirelessSetupWizardTest, FailuresAreReportedInTheWizardsDomain)
{
    // The expected time separates two kinds of failure. A wrong key is retried until the budget is
    // spent, so it fails at 120 seconds; the others fail at 0, which shows that no delayed retry
    // ran before the report.
    struct Case {
        const char* name;
        std::function<void(WirelessSetupWizardTest&)> arrange;
        std::shared_ptr<MPNetworkInfo> destination;
        MPWirelessSetupWizardError code;
        double after; // seconds of the test clock from the start
    };
    const std::vector<Case> cases {
        { "a wrong key never associates", [](auto&) {}, destination("HomeNet", MPEncryptionTypeWPA2, "wrong"),
            MPWirelessSetupWizardErrorTimeout, MPWirelessSetupWizard::kTimeout },
        { "the printer refuses access", [](auto& test) { test.printer->setAccessDenied(true); },
            destination("HomeNet", MPEncryptionTypeWPA2, "correct horse battery"), MPWirelessSetupWizardErrorAccessDenied, 0 },
        { "the device is not available", [](auto& test) { test.device->setIPAddresses({}); },
            destination("HomeNet", MPEncryptionTypeWPA2, "correct horse battery"), MPWirelessSetupWizardErrorDeviceUnavailable, 0 },
        { "no data-model interface for the adapters",
            [](auto&) {
                // Renames the resource type the wizard looks for in the discovery tree, so the
                // document still loads but offers no adapter interface.
                auto& simulator = TOVASimulatorSession::printer();
                auto tree = simulator.document("/DevMgmt/DiscoveryTree.xml").value_or("");
                simulator.setDocument("/DevMgmt/DiscoveryTree.xml",
                    std::regex_replace(tree, std::regex("tova:vqTovaIoMgmt"), "tova:vqTovaSomethingElse"));
            },
            destination("HomeNet", MPEncryptionTypeWPA2, "correct horse battery"), MPWirelessSetupWizardErrorBadResponse, 0 },
        { "no active profile for the Wi-Fi adapter",
            [](auto&) {
                // The adapter remains in the manifest, but the link to its active profile no
                // longer carries the expected name, so there is no path to write to.
                auto& simulator = TOVASimulatorSession::printer();
                auto manifest = simulator.document("/IoMgmt/IoMgmtManifest.xml").value_or("");
                simulator.setDocument("/IoMgmt/IoMgmtManifest.xml",
                    std::regex_replace(manifest, std::regex(">ActiveProfile<"), ">OtherProfile<"));
            },
            destination("HomeNet", MPEncryptionTypeWPA2, "correct horse battery"), MPWirelessSetupWizardErrorBadResponse, 0 },
        { "no Wi-Fi adapter", [](auto& test) { test.startPrinter({ .hasWifiAdapter = false }); },
            destination("HomeNet", MPEncryptionTypeWPA2, "correct horse battery"), MPWirelessSetupWizardErrorBadResponse, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wizard.reset();
        printer.reset();
        session.tearDown(); // the data-model caches start anew
        session.setUp();
        recorder = std::make_shared<Recorder>();
        startPrinter({});
        // Has to run after startPrinter, as it changes the printer or device just made. The last
        // row calls startPrinter itself and so replaces the wizard, which is why the wizard member
        // is read again below.
        c.arrange(*this);
        auto start = platform::Clock::now();
        wizard->connectToNetwork(c.destination);
        ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
        ASSERT_TRUE(recorder->error);
        EXPECT_EQ(recorder->error->domain(), kMPWirelessSetupWizardErrorDomain);
        EXPECT_EQ(recorder->error->code(), c.code);
        EXPECT_DOUBLE_EQ(recorder->failedAt.timeIntervalSince(start), c.after);
        EXPECT_FALSE(wizard->isProcessing());
        EXPECT_EQ(recorder->reports, 1);
        wizard->invalidate();
        while (clock.runNextDelayedPerform()) { } // nothing left to answer
        // One pass of the run loop lets anything already queued be delivered before the count is
        // checked a second time.
        platform::RunLoop::current()->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now());
        EXPECT_EQ(recorder->reports, 1) << "no report after the series ended";
    }
}

// The first series ends by time-out, not by invalidate, which would drop the manifest. The second
// must then reach the printer without another read of the manifest or the discovery tree.
TEST_F(WirelessSetupWizardTest, AfterAFailureTheKeptManifestServesTheNextSeries)
{
    startPrinter({});
    wizard->connectToNetwork(destination("HomeNet", MPEncryptionTypeWPA2, "wrong"));
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    ASSERT_TRUE(recorder->error);
    auto manifestReads = requestsTo("/IoMgmt/IoMgmtManifest.xml");
    auto treeReads = requestsTo("/DevMgmt/DiscoveryTree.xml");

    // ended() looks at this count, so without the reset the wait below would return with the old
    // failure.
    recorder->reports = 0;
    recorder->error.reset();
    wizard->connectToNetwork(destination("HomeNet", MPEncryptionTypeWPA2, "correct horse battery"));
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    EXPECT_FALSE(recorder->error);
    EXPECT_EQ(recorder->address, "192.0.2.50");
    EXPECT_EQ(requestsTo("/IoMgmt/IoMgmtManifest.xml"), manifestReads);
    EXPECT_EQ(requestsTo("/DevMgmt/DiscoveryTree.xml") - treeReads, 0u);
}

TEST_F(WirelessSetupWizardTest, APausedSeriesDropsItsAnswersAndResumesAtItsStage)
{
    // Four adapter reads to associate leave the stage unfinished when the pause comes.
    startPrinter({ .adapterReadsToAssociate = 4 });
    wizard->connectToNetwork(destination("HomeNet", MPEncryptionTypeWPA2, "correct horse battery"));
    ASSERT_TRUE(runUntil([&] { return wizard->currentStage() == MPWirelessSetupWizardStageAssociation; }));
    wizard->pause();
    EXPECT_TRUE(wizard->isPaused());
    // Pausing does not end the series; the wizard still counts as processing.
    EXPECT_TRUE(wizard->isProcessing());
    // Whatever was under way answers into the void; nothing more is asked.
    auto& simulator = TOVASimulatorSession::printer();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return simulator.waitUntilIdle(0) && clock.pendingDelayedPerforms() <= 1; }, 60));
    // Runs whatever delayed performs are left, letting the simulator settle after each, to show
    // that none of them leads to a report during the pause. This may use up the time of the first
    // budget, which does not matter because resuming starts a fresh one.
    while (clock.runNextDelayedPerform())
        platform::testing::spinUntil([&] { return simulator.waitUntilIdle(0); }, 60);
    platform::RunLoop::current()->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now());
    EXPECT_FALSE(recorder->ended());

    wizard->resumeConnection();
    EXPECT_FALSE(wizard->isPaused());
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    EXPECT_FALSE(recorder->error);
    EXPECT_EQ(recorder->address, "192.0.2.50");
    EXPECT_EQ(printer->profileBodies().size(), 1u) << "resuming the association stage writes no profile again";
}

TEST_F(WirelessSetupWizardTest, TheSetUpNetworkVanishingWhileConnectingFailsAndResumingGoesOnAtTheStage)
{
    startPrinter({ .adapterReadsToAssociate = 3 });
    wizard->connectToNetwork(destination("HomeNet", MPEncryptionTypeWPA2, "correct horse battery"));
    ASSERT_TRUE(runUntil([&] { return wizard->currentStage() == MPWirelessSetupWizardStageAssociation; }));
    printer->takeDown();
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->code(), MPWirelessSetupWizardErrorDeviceUnavailable);
    // The failure leaves the stage where it was, and resumeConnection depends on that to go on
    // with association instead of writing the profile again.
    EXPECT_EQ(wizard->currentStage(), MPWirelessSetupWizardStageAssociation);

    // The user waits (the connecting stage pauses the wizard on an error
    // and resumes it), and the set-up network is back.
    wizard->pause();
    printer->bringBack();
    recorder->reports = 0;
    recorder->error.reset();
    wizard->resumeConnection();
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    EXPECT_FALSE(recorder->error);
    EXPECT_EQ(recorder->address, "192.0.2.50");
    EXPECT_EQ(printer->profileBodies().size(), 1u) << "the profile is not written again";
}

// Covers the list request alone. A body cut short or a dropped connection counts as a transport
// failure, a complete but malformed one as a bad response, and an empty list is a success with no
// networks.
TEST_F(WirelessSetupWizardTest, VisibleNetworksFromBadOrLargeListsEndInOneReport)
{
    struct Case {
        const char* name;
        std::function<void(testsupport::PrinterSimulator&)> arrange;
        std::optional<MPWirelessSetupWizardError> error;
        std::size_t networks;
    };
    // Makes an arrange step that spoils only the answer for the network list, so the adapter is
    // still read normally. The fault kind is captured by value because the returned function
    // outlives this call.
    auto fault = [](testsupport::PrinterSimulator::BodyFault body) {
        return [body](testsupport::PrinterSimulator& simulator) {
            testsupport::PrinterSimulator::Fault f;
            f.body = body;
            simulator.setFault(WirelessSetupPrinter::kWifiNetworksPath, f);
        };
    };
    std::vector<WirelessSetupPrinter::Network> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back({ "Network " + std::to_string(i), i % 2 ? "WPA2" : "none", "", 1 + i % 4 });
    // The steps that use printer look it up when they run, not when the table is built, as each
    // row gets a new printer.
    const std::vector<Case> cases {
        { "cut short", fault(testsupport::PrinterSimulator::BodyFault::Truncated), MPWirelessSetupWizardErrorDeviceUnavailable, 0 },
        { "malformed", fault(testsupport::PrinterSimulator::BodyFault::Malformed), MPWirelessSetupWizardErrorBadResponse, 0 },
        { "dropped", fault(testsupport::PrinterSimulator::BodyFault::DropConnection), MPWirelessSetupWizardErrorDeviceUnavailable, 0 },
        { "empty", [this](auto&) { printer->setNetworks({}); }, std::nullopt, 0 },
        { "a thousand", [&](auto&) { printer->setNetworks(many); }, std::nullopt, 1000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wizard.reset();
        printer.reset();
        session.tearDown();
        session.setUp();
        recorder = std::make_shared<Recorder>();
        // Starting with the adapter on keeps the power write out of these cases.
        startPrinter({ .adapterStartsOn = true });
        c.arrange(TOVASimulatorSession::printer());
        wizard->retrieveVisibleNetworks();
        ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
        EXPECT_EQ(recorder->reports, 1);
        if (c.error) {
            ASSERT_TRUE(recorder->error);
            EXPECT_EQ(recorder->error->code(), *c.error);
        } else {
            EXPECT_FALSE(recorder->error);
            EXPECT_EQ(recorder->networks.size(), c.networks);
        }
    }
}

TEST_F(WirelessSetupWizardTest, ResumingBeforeAnyStageEndsWithTheTimeOut)
{
    startPrinter({});
    auto start = platform::Clock::now();
    wizard->resumeConnection();
    // In stage none there is no step to run again, so the single pending perform is the time-out.
    // Running it moves the clock on by 120 seconds, the value checked at the end.
    EXPECT_EQ(clock.pendingDelayedPerforms(), 1u);
    ASSERT_TRUE(clock.runNextDelayedPerform());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->ended(); }, 60));
    EXPECT_EQ(recorder->error->code(), MPWirelessSetupWizardErrorTimeout);
    EXPECT_DOUBLE_EQ(recorder->failedAt.timeIntervalSince(start), MPWirelessSetupWizard::kTimeout);
}

TEST_F(WirelessSetupWizardTest, ThePrintersHostsAreExemptOnlyWhileTheWizardHoldsThem)
{
    startPrinter({});
    const std::string host = TOVASimulatorSession::printerAddress()->addressString();
    // The wizard already exists here, but the exemption comes with the provider, which it has not
    // made before its first series.
    EXPECT_FALSE(NSURLRequest_MPRequestCompatibility::allowsAnyHTTPSCertificatesForHost(host));
    wizard->connectToNetwork(destination("HomeNet", MPEncryptionTypeWPA2, "correct horse battery"));
    ASSERT_TRUE(runUntil([&] { return recorder->ended(); }));
    // The end of a series does not lift the exemption; invalidate does, by dropping the provider.
    EXPECT_TRUE(NSURLRequest_MPRequestCompatibility::allowsAnyHTTPSCertificatesForHost(host));
    wizard->invalidate();
    EXPECT_FALSE(NSURLRequest_MPRequestCompatibility::allowsAnyHTTPSCertificatesForHost(host));
}

TEST(WirelessSetupWizard, UsableAddressOfANetworkRecord)
{
    struct Case {
        std::optional<std::string> IPv4, IPv6, expected;
    };
    const Case cases[] {
        { std::nullopt, "2001:db8::5", std::nullopt },
        { "", "2001:db8::5", std::nullopt },
        { "192.0.2.7", "2001:db8::5", "192.0.2.7" },
        { "169.254.3.4", "2001:db8::5", "2001:db8::5" },
        { "169.254.3.4", "", std::nullopt },
        { "169.254.3.4", "garbage", std::nullopt },
        { "garbage", "2001:db8::5", std::nullopt },
        { "Not applicable", std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        MPNetworkInfo record;
        record.setIPAddress(c.IPv4);
        record.setIPv6Address(c.IPv6);
        EXPECT_EQ(MPWirelessSetupWizard::validIPAddressFromNetworkInfo(record), c.expected)
            << c.IPv4.value_or("(none)") << " / " << c.IPv6.value_or("(none)");
    }
}

// The pass phrase goes to the printer in plain HTTP, which it requires;
// the request never shows it where logs may take it.
TEST(WirelessSetupWizard, TheProfileRequestDescribesNoPassPhrase)
{
    auto profile = MPWirelessSetupWizard::IOProfileWithNetworkInfo(*destination("HomeNet", MPEncryptionTypeWPA2, "correct horse battery"));
    auto request = MPTOVARequest::requestToUpdateObject(profile, "/IoMgmt/Adapters/Wifi0/Profiles/Active.xml", nullptr);
    const auto text = request->description();
    // The body carries the hexadecimal form, so that is looked for first; the plain form must not
    // show either.
    EXPECT_EQ(text.find(WirelessSetupPrinter::hexadecimal("correct horse battery")), std::string::npos) << text;
    EXPECT_EQ(text.find("correct horse battery"), std::string::npos) << text;
}

TEST(WirelessSetupWizard, ErrorsMapIntoTheWizardsDomain)
{
    struct Case {
        platform::Error error;
        std::int64_t code;
    };
    // One row for each branch of the mapping: the wizard's own code is kept, a URL loading error
    // means the device is unavailable, a provider error is either access denied or a bad response,
    // and a foreign domain becomes Other.
    const Case cases[] {
        { platform::Error(kMPWirelessSetupWizardErrorDomain, MPWirelessSetupWizardErrorTimeout), MPWirelessSetupWizardErrorTimeout },
        { platform::Error(platform::kURLErrorDomain, -1004), MPWirelessSetupWizardErrorDeviceUnavailable },
        { platform::Error(kMPTOVAProviderDomain, kMPTOVAErrorUnauthorized), MPWirelessSetupWizardErrorAccessDenied },
        { platform::Error(kMPTOVAProviderDomain, kMPTOVAErrorResolving), MPWirelessSetupWizardErrorBadResponse },
        { platform::Error(platform::kPOSIXErrorDomain, 5), MPWirelessSetupWizardErrorOther },
    };
    for (const auto& c : cases) {
        auto mapped = MPWirelessSetupWizard::wirelessSetupWizardDomainErrorWithError(c.error);
        EXPECT_EQ(mapped.domain(), kMPWirelessSetupWizardErrorDomain) << c.error.domain();
        EXPECT_EQ(mapped.code(), c.code) << c.error.domain();
        // The original error is not attached to the mapped one, so a delegate has just the
        // wizard's domain and code to go by.
        EXPECT_FALSE(mapped.underlyingError());
    }
    EXPECT_FALSE(MPWirelessSetupWizard::wirelessSetupWizardForDevice(nullptr));
}

} // namespace wireless_setup_wizard_test
