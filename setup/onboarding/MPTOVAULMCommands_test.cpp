// The onboarding device interface against the simulator: the printer
// facts the first command gathers (and how bad documents read), and how the
// four printer commands drive their workers and report.

#include <gtest/gtest.h>

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "setup/onboarding/MPTOVAULMDeviceInterface.h"
#include "setup/onboarding/MPTOVAULMPrinterCommands.h"
#include "setup/testing/OnboardingPrinterFixture.h"
#include "tools/settings/MPFWUpdateManager.h"

using namespace onboardingtest;
using testsupport::PrinterSimulator;

namespace {

// Keeps what a command reports: how often its completion ran and the error from the latest call.
// The block holds a plain pointer to this object, so the object must stay in place for as long as
// the command can still call it.
struct Completion {
    int calls { 0 };
    std::optional<platform::Error> error;
    IULMDeviceInterfaceCommand::Completion block()
    {
        return [this](const std::optional<platform::Error>& e) {
            ++calls;
            error = e;
        };
    }
    // Runs the loop rather than blocking, because completions are delivered on this same thread.
    // False means that no call came within the limit.
    bool wait() { return platform::testing::spinUntil([this] { return calls > 0; }, 120); }
    // Success is -100 because 0 is a real error code in several tests below. It also reads -100
    // before any call, so assert wait() first.
    int code() const { return error ? static_cast<int>(error->code()) : -100; }
};

// The base set-up runs first and its tear-down last, so the device and the interface are made
// from, and dropped before, what the base provides.
class ULMCommandsTest : public OnboardingPrinterTest {
protected:
    void SetUp() override
    {
        OnboardingPrinterTest::SetUp();
        device = MPDevice::initWithModelName("Example Inkline 3", "Hall", "SN-ULM");
        device->setIPAddresses(addresses());
        // With no current device the firmware command fails with code 1 and writes nothing, as a
        // later case shows, so every test starts with this one as current.
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
        deviceInterface = MPTOVAULMDeviceInterface::initWithDeviceURIs(addresses());
        ASSERT_TRUE(deviceInterface);
    }
    void TearDown() override
    {
        // The manager is shared by the whole process, so a device left current here would carry
        // over into the next test.
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        OnboardingPrinterTest::TearDown();
    }

    // Runs the first command to its end and returns the facts keyed by name. It expects success,
    // so call it only where the command must succeed, which includes printers that lack resources.
    // The checks are EXPECTs because an ASSERT cannot be used in a function that returns a value.
    platform::Value factsAfterRun()
    {
        auto command = deviceInterface->provideRetrieveDeviceInfoCommand();
        Completion done;
        command->executeWithCompletion(done.block());
        EXPECT_TRUE(done.wait());
        EXPECT_FALSE(done.error);
        return std::dynamic_pointer_cast<const ULMDeviceInfo>(command->deviceInfo())->representation();
    }

    std::shared_ptr<MPDevice> device;
    std::shared_ptr<MPTOVAULMDeviceInterface> deviceInterface;
};

// Builds the per-cartridge lists to compare with. Items may also be texts or nulls, as the supply
// states need.
platform::Value numbers(std::initializer_list<platform::Value> items)
{
    return platform::Value::array(items);
}

} // namespace

TEST_F(ULMCommandsTest, GathersTheDemoPrintersFacts)
{
    // The demo printer has two cartridges. The first does not give its set-up flag, which reads as
    // null, while the second says it is not a set-up one, which reads as 0. The levels 40 and 62
    // belong to the same two, in the same order.
    auto facts = factsAfterRun();
    struct Fact {
        const char* key;
        platform::Value value;
    };
    // As the simulator's documents state them.
    const Fact expected[] = {
        { "productNumber", "SDP100" },
        { "skuIdentifier", "SDP100-01" },
        { "modelName", "Steward Demo Printer 100 series" },
        { "serviceID", "10000" },
        { "serialNumber", "Virtual_EXAMPLE0000001" },
        { "language", "en" },
        { "usageTrackingUserConsent", "optedIn" },
        { "usageTrackingDevicePurpose", "homeBusiness" },
        { "usageTrackingNumberOfEmployeesMin", 1 },
        { "usageTrackingNumberOfEmployeesMax", 9 },
        { "usageTrackingCollectedBy", "cloud" },
        { "registrationState", "registered" },
        { "cloudID", "sim0000001@print.example.com" },
        { "claimStatus", "unclaimed" },
        { "hddID", "SIMDISK0001" },
        { "hddClaimStatus", true },
        { "hddSupportsNeat", false }, // "True" is not exactly "true"
        { "inkSubscriptionDeclaration", "offerpending" },
        { "isTrial", numbers({ 0, 1 }) },
        { "isSETUP", numbers({ platform::Value(), 0 }) },
        { "supplyLevels", numbers({ 40, 62 }) },
        { "supplyStates", numbers({ "ok", "veryLow" }) },
        { "unenrolledPages", 17 },
    };
    // Each fact is compared by itself so that a failure names its key. The country, the oobePhase
    // and the inkSubscriptionStatus are gathered too but not compared here.
    for (const auto& fact : expected)
        EXPECT_EQ(facts[fact.key], fact.value) << fact.key << ": " << facts[fact.key].description();
    // One run must ask for each resource once; the page counts stand for the rest.
    EXPECT_EQ(printer().requestCount("/DevMgmt/ProductUsageDyn.xml"), 1u);
}

TEST_F(ULMCommandsTest, BadDocumentsReadAsTheRulesSay)
{
    // A consent text outside the known ones is expected to read as neverOffered, not as null.
    printer().setDocument(kUsageSettingPath, usageSetting("enabled", "maybe"));
    printer().setDocument(PrinterSimulator::kWendraConfigPath, registration("5", "x"));
    printer().setDocument("/DiskDrive/ClaimState.xml",
        "<?xml version=\"1.0\"?><dsk:ClaimState xmlns:dsk=\"http://schemas.steward.example/schemas/imaging/con/tova/diskdrive/2015/06/01\">"
        "<dsk:ClaimStatus>TRUE</dsk:ClaimStatus></dsk:ClaimState>");
    // Only some cartridges carry each value: the lists still line up.
    printer().setDocument(kConsumablesPath,
        consumables({ { "K", "", "ok", "TRUE", "1" }, { "C", "30", "", "", "" }, { "M", "20", "low", "0", "" } }));
    // A reply that cannot be decoded costs only its own facts. The run still has to succeed,
    // because only a transport failure ends it early.
    PrinterSimulator::Fault cut;
    cut.body = PrinterSimulator::BodyFault::Malformed;
    printer().setFault("/DevMgmt/ProductUsageDyn.xml", cut);
    auto facts = factsAfterRun();
    EXPECT_EQ(facts["usageTrackingUserConsent"], platform::Value("neverOffered"));
    EXPECT_TRUE(facts["registrationState"].isNull());
    // The claim text must be exactly "true", so "TRUE" gives false. The other two disk facts are
    // missing from the document and so give null, which keeps "no" apart from "not said".
    EXPECT_EQ(facts["hddClaimStatus"], platform::Value(false));
    EXPECT_TRUE(facts["hddSupportsNeat"].isNull());
    EXPECT_TRUE(facts["hddID"].isNull());
    // Index 0 is K, 1 is C and 2 is M. K gives no level, so its place holds null and 30 and 20
    // stay at their own indexes.
    EXPECT_EQ(facts["supplyLevels"], numbers({ platform::Value(), 30, 20 }));
    EXPECT_EQ(facts["supplyStates"], numbers({ "ok", platform::Value(), "low" }));
    // K says "TRUE" and counts as a trial cartridge, C says nothing and M says "0", so both of
    // those give 0. The set-up list below differs: C and M say nothing there and give null.
    EXPECT_EQ(facts["isTrial"], numbers({ 1, 0, 0 }));
    EXPECT_EQ(facts["isSETUP"], numbers({ 1, platform::Value(), platform::Value() }));
    EXPECT_TRUE(facts["unenrolledPages"].isNull());
    // A document that was left alone still reads normally beside the bad ones.
    EXPECT_EQ(facts["productNumber"], platform::Value("SDP100"));
}

TEST_F(ULMCommandsTest, MissingResourcesStillSucceedAnUnreachablePrinterGivesCode4AndCancelIsSilent)
{
    // Without the discovery tree the product facts stay empty, yet the run counts as a success,
    // since a 404 is still an answer from the printer.
    PrinterSimulator::Fault missing;
    missing.status = 404;
    printer().setFault("/DevMgmt/DiscoveryTree.xml", missing);
    auto empty = factsAfterRun();
    EXPECT_TRUE(empty["productNumber"].isNull());

    // Each part starts with a fresh printer so that the fault set by the part before does not
    // decide its result.
    freshPrinter();
    // A dropped connection is a transport failure, not an answer, so it alone ends the whole
    // command as unreachable.
    PrinterSimulator::Fault dropped;
    dropped.body = PrinterSimulator::BodyFault::DropConnection;
    printer().setFault("/DevMgmt/ProductConfigDyn.xml", dropped);
    auto command = deviceInterface->provideRetrieveDeviceInfoCommand();
    Completion unreachable;
    command->executeWithCompletion(unreachable.block());
    ASSERT_TRUE(unreachable.wait());
    ASSERT_TRUE(unreachable.error);
    EXPECT_TRUE(unreachable.error->is(ULMDeviceInterfaceError::kDomain, ULMDeviceInterfaceError::kUnreachable)) << *unreachable.error;

    freshPrinter();
    // The delay keeps the request open long enough for the cancel to arrive while it is under way.
    PrinterSimulator::Fault slow;
    slow.delaySeconds = 0.3;
    printer().setFault("/DevMgmt/ProductConfigDyn.xml", slow);
    auto cancelled = deviceInterface->provideRetrieveDeviceInfoCommand();
    Completion none;
    cancelled->executeWithCompletion(none.block());
    // Cancelling before the printer has seen the request would only test a command that never got
    // going.
    ASSERT_TRUE(platform::testing::spinUntil([] { return printer().requestCount("/DevMgmt/ProductConfigDyn.xml") >= 1; }));
    cancelled->cancel();
    ASSERT_TRUE(printer().waitUntilIdle(10));
    // The result is ignored on purpose, as running out of time is the expected outcome. The wait
    // of 0.5 outlasts the 0.3 delay, so a late completion would be caught.
    platform::testing::spinUntil([&] { return none.calls > 0; }, 0.5);
    EXPECT_EQ(none.calls, 0);
    EXPECT_FALSE(MPTOVAULMDeviceInterface::initWithDeviceURIs({}));
}

TEST_F(ULMCommandsTest, AutoFirmwareUpdateFollowsTheServicesOption)
{
    struct Case {
        const char* name;
        int desiredState;
        const char* before;
        int status; // a fault on the configuration
        const char* written; // nullptr: nothing written
        int code; // -100: success
        bool otherPrinterCurrent { false };
    };
    // The desired state is 0 for yes, 1 for no and 2 for notify, and notify switches the update on
    // just as yes does. A printer that already has the wanted setting gets no write, and the
    // command still succeeds.
    const Case cases[] = {
        { "Yes", 0, "disabled", 0, "enabled", -100 },
        { "Notify", 2, "disabled", 0, "enabled", -100 },
        { "No", 1, "enabled", 0, "disabled", -100 },
        { "already so", 0, "enabled", 0, nullptr, -100 },
        { "printer wants a password", 0, "disabled", 401, nullptr, ULMDeviceInterfaceError::kNeedsAuthorization },
        { "printer error", 0, "disabled", 500, nullptr, 1 },
        { "another printer is the current one", 0, "disabled", 0, nullptr, 1, true },
    };
    for (const auto& c : cases) {
        freshPrinter();
        // Set on every pass, because the manager keeps the last choice. The last case clears the
        // current device, and the command must then refuse with code 1 and leave the printer
        // alone.
        MPDevicesManager::defaultManager()->setCurrentDevice(c.otherPrinterCurrent ? nullptr : device);
        printer().setDocument(kFirmwareConfigPath,
            std::string("<?xml version=\"1.0\"?><fwudyn:Config xmlns:fwudyn=\"http://schemas.steward.example/schemas/imaging/con/tova/firmwareupdatedyn/2010/12/12\">"
                        "<fwudyn:AutomaticUpdate>")
                + c.before + "</fwudyn:AutomaticUpdate><fwudyn:AutomaticCheck>" + c.before + "</fwudyn:AutomaticCheck></fwudyn:Config>");
        // A status of 0 stands for no fault. With 401 or 500 the configuration cannot be used, so
        // those cases also expect no write.
        if (c.status) {
            PrinterSimulator::Fault fault;
            fault.status = c.status;
            printer().setFault(kFirmwareConfigPath, fault);
        }
        auto command = deviceInterface->provideConfigAutoFWUpdateCommand();
        ASSERT_TRUE(command) << c.name;
        command->setDesiredState(c.desiredState);
        Completion done;
        command->executeWithCompletion(done.block());
        ASSERT_TRUE(done.wait()) << c.name;
        // One comparison covers both outcomes, since success reads as -100.
        EXPECT_EQ(done.code(), c.code) << c.name;
        if (done.error)
            EXPECT_EQ(done.error->domain(), ULMDeviceInterfaceError::kDomain) << c.name;
        auto puts = bodies("PUT", kFirmwareConfigPath);
        // No write is expected both for the failures and for the setting that was right from the
        // start.
        if (!c.written) {
            EXPECT_TRUE(puts.empty()) << c.name;
            continue;
        }
        // This has to stop the test, as the next line indexes the first body.
        ASSERT_EQ(puts.size(), 1u) << c.name;
        EXPECT_EQ(elementText(puts[0], "AutomaticUpdate"), c.written) << c.name;
    }
}

// The mapping is a plain function from error to error, so no printer fixture is needed. Whatever
// goes in, an error of the onboarding domain comes out, even for a manager code of 0.
TEST(ULMFirmwareErrors, EveryManagerCodeIsAFailure)
{
    struct Case {
        const char* domain;
        int code;
        int expected;
    };
    // Only 1, 2 and 3 have a meaning of their own: 1 and 3 become 4, and 2 becomes 3. Everything
    // else falls back to 1. The last row has code 4 in a foreign domain and still gives 1, so
    // codes are not simply passed through.
    const Case cases[] = {
        { kMPFWUpdateErrorDomain, -1, 1 },
        { kMPFWUpdateErrorDomain, 0, 1 },
        { kMPFWUpdateErrorDomain, 1, 4 },
        { kMPFWUpdateErrorDomain, 2, 3 },
        { kMPFWUpdateErrorDomain, 3, 4 },
        { kMPFWUpdateErrorDomain, 7, 1 },
        { "SomewhereElse", 4, 1 },
    };
    for (const auto& c : cases) {
        auto error = MPULMErrorForFirmwareUpdateError(platform::Error(c.domain, c.code));
        EXPECT_TRUE(error.is(ULMDeviceInterfaceError::kDomain, c.expected)) << c.domain << " " << c.code << ": " << error;
    }
}

TEST_F(ULMCommandsTest, EnableWebServicesReportsThePrinterIdOnTheMainThread)
{
    // No firmware is waiting and the printer starts unregistered, so the command has to go on to
    // the registration, whose scripted end supplies the printer id expected below.
    printer().scriptFirmwareCheck({ 0, "notAvailable", "" });
    printer().setDocument(PrinterSimulator::kWendraConfigPath, registration("unregistered", ""));
    printer().scriptRegistration({ 1, "registered", "sim-42@print.example.com" });
    platform::testing::ManualClock clock;
    auto command = deviceInterface->provideEnableWebServicesCommand();
    ASSERT_TRUE(command);
    Completion first;
    Completion second;
    bool onMain = false;
    // Notes the thread first and then hands over to the usual recorder, so wait() works here as in
    // the other tests.
    command->executeWithCompletion([&](const std::optional<platform::Error>& e) {
        onMain = platform::RunLoop::isMainThread();
        first.block()(e);
    });
    // A second start while the first is running must not replace the first completion, nor be
    // called itself.
    command->executeWithCompletion(second.block());
    ASSERT_TRUE(first.wait());
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(first.error);
    EXPECT_EQ(command->printerID(), std::optional<std::string>("sim-42@print.example.com"));
    // Gives a stray second call some time to appear. Running out of time is the good outcome, so
    // the result is not checked.
    platform::testing::spinUntil([&] { return second.calls > 0; }, 0.3);
    EXPECT_EQ(second.calls, 0) << "only the first completion hears";

    // A mandatory firmware update that is still waiting blocks the web services, so the command
    // fails and has no printer id to offer.
    freshPrinter();
    printer().scriptFirmwareCheck({ 0, "available", "mandatory" });
    auto blocked = deviceInterface->provideEnableWebServicesCommand();
    Completion mandatory;
    blocked->executeWithCompletion(mandatory.block());
    ASSERT_TRUE(mandatory.wait());
    EXPECT_EQ(mandatory.code(), ULMDeviceInterfaceError::kWebServicesNotEnabled);
    EXPECT_FALSE(blocked->printerID());

    // A firmware check that itself fails ends with code 0. That is an error here; success would
    // read as -100.
    freshPrinter();
    printer().scriptFirmwareCheck({ 0, "checkFailed", "" });
    auto failing = deviceInterface->provideEnableWebServicesCommand();
    Completion checkFailed;
    failing->executeWithCompletion(checkFailed.block());
    ASSERT_TRUE(checkFailed.wait());
    EXPECT_EQ(checkFailed.code(), 0);
}

TEST_F(ULMCommandsTest, DeviceAnalyticsWritesTheConsentTheServiceGives)
{
    struct Case {
        const char* consent;
        const char* written;
    };
    const Case cases[] = { { "optedIn", "optedIn" }, { "optedOut", "optedOut" } };
    for (const auto& c : cases) {
        freshPrinter();
        // The printer starts with neither of the two consents, so each case is a real change and
        // has to be written.
        printer().setDocument(kUsageSettingPath, usageSetting("enabled", "neverOffered"));
        auto command = deviceInterface->provideConfigDeviceAnalyticsCommand();
        command->setUserConsent(platform::Value(c.consent));
        command->setDevicePurpose(platform::Value("homeBusiness"));
        // These differ from the 1 and 9 of the demo printer's own document, so finding 2 and 5 in
        // the write shows that they came from the command.
        command->setNumberOfEmployeesMin(platform::Value(2));
        command->setNumberOfEmployeesMax(platform::Value(5));
        Completion done;
        command->executeWithCompletion(done.block());
        ASSERT_TRUE(done.wait()) << c.consent;
        EXPECT_FALSE(done.error) << c.consent;
        auto puts = bodies("PUT", kUsageSettingPath);
        ASSERT_EQ(puts.size(), 1u) << c.consent;
        EXPECT_EQ(elementText(puts[0], "UserConsent"), c.written);
        // The test never sets the source; the command adds it by itself.
        EXPECT_EQ(elementText(puts[0], "UserConsentSource"), "mobileApp");
        EXPECT_EQ(elementText(puts[0], "DevicePurpose"), "homeBusiness");
        EXPECT_EQ(elementText(puts[0], "Min"), "2");
        EXPECT_EQ(elementText(puts[0], "Max"), "5");
    }
    // A printer error on the setting is reported with code 0, not passed on as 500.
    freshPrinter();
    PrinterSimulator::Fault fault;
    fault.status = 500;
    printer().setFault(kUsageSettingPath, fault);
    auto command = deviceInterface->provideConfigDeviceAnalyticsCommand();
    Completion failed;
    command->executeWithCompletion(failed.block());
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(failed.code(), 0);
}

TEST_F(ULMCommandsTest, InkDeclarationLiftsALockAndReportsAFailedRead)
{
    struct Case {
        const char* name;
        std::string trial;
        std::string offer;
        int consumablesStatus;
        bool dropConsumables;
        bool written;
        int code;
    };
    // A write needs both a trial cartridge and an offer that is still undeclared. If either is
    // missing there is nothing to lift, which is a success without a write. When the cartridges
    // cannot be read the command fails: code 0 for a printer error, unreachable for a dropped
    // connection.
    const Case cases[] = {
        { "locked", "true", "undeclared", 0, false, true, -100 },
        { "no trial cartridges", "false", "undeclared", 0, false, false, -100 },
        { "already declared", "true", "overridden", 0, false, false, -100 },
        { "lock read fails", "true", "undeclared", 500, false, false, 0 },
        { "printer unreachable", "true", "undeclared", 0, true, false, ULMDeviceInterfaceError::kUnreachable },
    };
    for (const auto& c : cases) {
        freshPrinter();
        printer().setDocument(kConsumablesPath, consumables({ { "K", "50", "ok", c.trial, "" } }));
        printer().setDocument(kOfferStatusPath, offerStatus(c.offer));
        // In the unreachable case the status stays 0 and the body fault alone breaks the
        // connection.
        if (c.consumablesStatus || c.dropConsumables) {
            PrinterSimulator::Fault fault;
            fault.status = c.consumablesStatus;
            if (c.dropConsumables)
                fault.body = PrinterSimulator::BodyFault::DropConnection;
            printer().setFault(kConsumablesPath, fault);
        }
        auto command = deviceInterface->provideInkSubscriptionDeclareCommand();
        // The value given is "declined", yet the printer is expected to receive "overridden": the
        // declaration itself is not what gets written.
        command->setDeclareValue("declined");
        Completion done;
        command->executeWithCompletion(done.block());
        ASSERT_TRUE(done.wait()) << c.name;
        EXPECT_EQ(done.code(), c.code) << c.name << (done.error ? ": " + done.error->domain() : std::string());
        auto puts = bodies("PUT", kOfferStatusPath);
        EXPECT_EQ(puts.size(), c.written ? 1u : 0u) << c.name;
        // The count above is only an EXPECT, so the body is indexed only if there is one.
        if (c.written && !puts.empty())
            EXPECT_EQ(elementText(puts[0], "TindleOfferStatus"), "overridden") << c.name;
    }
}

TEST_F(ULMCommandsTest, HTTP401OnEveryCommand)
{
    PrinterSimulator::Fault refused;
    refused.status = 401;
    // The fault stays in force for all the commands below. Refusing the discovery tree is enough
    // to affect each of them, although their own resources carry no fault.
    for (const char* path : { "/DevMgmt/DiscoveryTree.xml" })
        printer().setFault(path, refused);
    // A refusal is an answer, so this command completes and merely leaves the product facts empty.
    // The three after it need the printer's resources to do their work and so must report an
    // error.
    auto facts = deviceInterface->provideRetrieveDeviceInfoCommand();
    Completion factsDone;
    facts->executeWithCompletion(factsDone.block());
    ASSERT_TRUE(factsDone.wait());
    EXPECT_TRUE(std::dynamic_pointer_cast<const ULMDeviceInfo>(facts->deviceInfo())->representation()["productNumber"].isNull());

    auto firmware = deviceInterface->provideConfigAutoFWUpdateCommand();
    Completion firmwareDone;
    firmware->executeWithCompletion(firmwareDone.block());
    ASSERT_TRUE(firmwareDone.wait());
    // Only the presence of an error is checked here, whereas the two commands below must give code
    // 0.
    EXPECT_TRUE(firmwareDone.error);

    auto analytics = deviceInterface->provideConfigDeviceAnalyticsCommand();
    Completion analyticsDone;
    analytics->executeWithCompletion(analyticsDone.block());
    ASSERT_TRUE(analyticsDone.wait());
    EXPECT_EQ(analyticsDone.code(), 0);

    auto declare = deviceInterface->provideInkSubscriptionDeclareCommand();
    Completion declareDone;
    declare->executeWithCompletion(declareDone.block());
    ASSERT_TRUE(declareDone.wait());
    EXPECT_EQ(declareDone.code(), 0);
}
