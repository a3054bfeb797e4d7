// Features availability against the printer simulator's documents.

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "devices/MPDevice.h"
#include "devices/MPFeaturesAvailabilityManager.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"

namespace features_availability_test {

using platform::testing::spinUntil;
using testsupport::PrinterSimulator;

constexpr const char* kProductConfig = "/DevMgmt/ProductConfigDyn.xml";
constexpr const char* kAdapters = "/IoMgmt/Adapters.xml";
constexpr const char* kUsageData = "/Wendra/UsageDataCollectionSetting.xml";
constexpr const char* kWendraConfig = "/Wendra/WendraConfigDyn.xml";

// Swaps the first occurrence only. When `from` is missing the test is marked failed, but the text
// comes back unchanged and the caller carries on with it.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// One simulator serves the whole suite, while each test gets its own device, manager and container
// directory. Whatever a test leaves behind in shared state has to be undone in SetUp or TearDown,
// or it shows in the next test.
class FeaturesAvailability : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The address is the one SetUp gives the device. The port is read back only once the
        // simulator has started, and is then set for the request processor as a whole, not for one
        // manager.
        printer = new PrinterSimulator({ {}, "127.0.0.2", 0, false });
        ASSERT_TRUE(printer->start());
        MPTOVARequestProcessor::setHTTPPortForTesting(printer->port());
    }
    static void TearDownTestSuite()
    {
        delete printer;
        printer = nullptr;
    }
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's directory.
        root = std::filesystem::temp_directory_path() / ("devices-features-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        platform::Container::setRoot(root.string());
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
        // Requests still under way from the previous test must end before the reset. One arriving
        // after it would add to the request count, which some tests expect to be zero.
        printer->waitUntilIdle(10);
        printer->reset();
        device = MPDevice::initWithModelName("Example Laser 5", "Office", "Virtual_EXAMPLE0000001");
        // Has to come before the manager is made: a device without an address gets none, and the
        // assertion below would stop the test before its body.
        device->setIPAddresses({ devices_testing::address("127.0.0.2") });
        manager = MPFeaturesAvailabilityManager::initWithDevice(device);
        ASSERT_TRUE(manager);
    }
    void TearDown() override
    {
        // The manager goes first, then the scheduler. The thread is fetched before the reset,
        // since this handle is what allows waiting for it afterwards. Only when it has finished
        // are the network name, the container root and the directory taken away, so no request
        // still runs while they go. If SetUp failed early the manager may be null here, which
        // reset accepts.
        manager.reset();
        auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
        MPTOVARequestScheduler::resetDefaultRequestScheduler();
        if (thread)
            thread->waitUntilFinished();
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
        platform::Container::setRoot("");
        std::filesystem::remove_all(root);
    }
    // The answer to one question, with the error it came with.
    std::pair<bool, std::optional<platform::Error>> ask(unsigned type)
    {
        // The completion writes into these locals, so the function stays in the run loop until the
        // answer is in. If none comes in time, the expectation fails and the result keeps its
        // initial value, not available and no error. The count catches a completion called twice
        // while waiting.
        int answers = 0;
        std::pair<bool, std::optional<platform::Error>> result;
        manager->availabilityWithType(type, [&](bool available, const std::optional<platform::Error>& error) {
            ++answers;
            result = { available, error };
        });
        EXPECT_TRUE(spinUntil([&] { return answers > 0; }, 30));
        EXPECT_EQ(answers, 1);
        return result;
    }
    void edit(const char* path, const std::string& from, const std::string& to)
    {
        // Starts from what the simulator serves now, so several edits in one test add up. A
        // missing document ends this helper only; the test that called it goes on.
        auto document = printer->document(path);
        ASSERT_TRUE(document) << path;
        printer->setDocument(path, replaced(*document, from, to));
    }

    static PrinterSimulator* printer;
    std::filesystem::path root;
    std::shared_ptr<MPDevice> device;
    std::shared_ptr<MPFeaturesAvailabilityManager> manager;
};

PrinterSimulator* FeaturesAvailability::printer = nullptr;

TEST_F(FeaturesAvailability, UnknownTypeIsRefusedWithoutARequest)
{
    // One past the last feature type, MPFeatureTypeWebServices, which is 8.
    auto [available, error] = ask(9);
    EXPECT_FALSE(available);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "com.vq.featureavailabilitymanager.error.domain");
    EXPECT_EQ(error->code(), 0);
    // No request at all shows that the manager turned the type down by itself, without asking the
    // printer.
    EXPECT_EQ(printer->requestCount(), 0u);
}

TEST_F(FeaturesAvailability, DeviceSettingsFollowControlPanelAccessAndPassword)
{
    struct Case {
        const char* access;
        const char* password;
        bool available;
    };
    // Both conditions must hold: the access is open or mostly open, and no password is set. The
    // last row has open access and still gets a no, because of the password alone.
    const Case cases[] = {
        { "open", "notSet", true },
        { "mostlyOpen", "notSet", true },
        { "mostlyRestricted", "notSet", false },
        { "open", "set", false },
    };
    // Every case edits this untouched copy. Were the edits stacked, the third case would leave
    // "mostlyRestricted" in place and the fourth would no longer find "open" to replace.
    auto original = *printer->document(kProductConfig);
    for (const auto& c : cases) {
        // The closing "<" in the pattern makes it match the whole value. For the third row "open"
        // becomes "mostlyRestricted", and "notSet" is then replaced by itself.
        auto document = replaced(original, "<prdcfgdyn:ControlPanelAccess>open<", std::string("<prdcfgdyn:ControlPanelAccess>") + c.access + "<");
        printer->setDocument(kProductConfig, replaced(document, ">notSet<", std::string(">") + c.password + "<"));
        auto [available, error] = ask(MPFeatureTypeDeviceSettings);
        EXPECT_EQ(available, c.available) << c.access << " " << c.password;
        EXPECT_FALSE(error);
    }
}

TEST_F(FeaturesAvailability, AdminDisabledAdapterSwitchesWirelessDirectOff)
{
    // Asked before the edit as well, so that the later no can only come from the changed flag.
    EXPECT_TRUE(ask(MPFeatureTypeWirelessDirect).first);
    auto document = *printer->document(kAdapters);
    auto accessPoint = document.find("AccessPointAdapter");
    ASSERT_NE(accessPoint, std::string::npos);
    // The access point's hardware configuration comes before its resource type.
    auto disabled = document.rfind("<dd:AdminDisabled>false</dd:AdminDisabled>", accessPoint);
    ASSERT_NE(disabled, std::string::npos);
    document.replace(disabled, std::string("<dd:AdminDisabled>false</dd:AdminDisabled>").size(), "<dd:AdminDisabled>true</dd:AdminDisabled>");
    printer->setDocument(kAdapters, document);
    EXPECT_FALSE(ask(MPFeatureTypeWirelessDirect).first);
    // Only one adapter was switched off, so Wi-Fi must stay available.
    EXPECT_TRUE(ask(MPFeatureTypeWireless).first);
}

TEST_F(FeaturesAvailability, UsageDataFollowsTheAdminSetting)
{
    EXPECT_TRUE(ask(MPFeatureTypeUsageDataCollection).first);
    // The same manager is asked again after the edit, so an answer kept from the first question
    // would fail here.
    edit(kUsageData, "<ep:AdminSetting>enabled<", "<ep:AdminSetting>disabled<");
    EXPECT_FALSE(ask(MPFeatureTypeUsageDataCollection).first);
}

TEST_F(FeaturesAvailability, AllowedServicesDecideEmailAndSubscription)
{
    // Nothing is edited: the document as the simulator serves it allows the subscription but not
    // e-mail.
    EXPECT_TRUE(ask(MPFeatureTypeConsumableSubscription).first);
    EXPECT_FALSE(ask(MPFeatureTypeWendraEmail).first);
    EXPECT_TRUE(ask(MPFeatureTypeWebServices).first); // no opt-in element: on
}

TEST_F(FeaturesAvailability, FailedRequestReadsAsAvailable)
{
    PrinterSimulator::Fault broken;
    // A server error counts as a yes, and no error is passed on, so the caller cannot tell it from
    // a yes the printer gave.
    broken.status = 500;
    printer->setFault(kWendraConfig, broken);
    auto [available, error] = ask(MPFeatureTypeConsumableSubscription);
    EXPECT_TRUE(available);
    EXPECT_FALSE(error);
}

// A printer that wants credentials for the resource has locked the feature.
TEST_F(FeaturesAvailability, UnauthorizedIsNotAvailable)
{
    PrinterSimulator::Fault unauthorized;
    unauthorized.status = 401;
    printer->setFault(kWendraConfig, unauthorized);
    auto [available, error] = ask(MPFeatureTypeConsumableSubscription);
    EXPECT_FALSE(available);
    EXPECT_FALSE(error);
    // Shows that the no came from asking the printer, unlike the unknown type, which is refused
    // without a request. A repeated request is allowed.
    EXPECT_GE(printer->requestCount(kWendraConfig), 1u);
}

TEST_F(FeaturesAvailability, NoManagerWithoutAnAddress)
{
    // Two ways to get null: a device that was never given an address, and no device at all.
    EXPECT_FALSE(MPFeaturesAvailabilityManager::initWithDevice(MPDevice::initWithModelName("M", "N", "SN")));
    EXPECT_FALSE(MPFeaturesAvailabilityManager::initWithDevice(nullptr));
}

// A key window whose root can present the alert.
struct AlertStage {
    AlertStage()
    {
        // The root controller already exists here, because member initialisers run before the
        // constructor's body.
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    ~AlertStage() { window->setHidden(true); }
    // Null when nothing is presented, and also when what is presented is not an alert controller.
    platform::AlertController* presented() const { return dynamic_cast<platform::AlertController*>(root->presentedViewController()); }

    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::Window> window;
};

void enterBackground()
{
    // Only the notification is posted; the tests check its effect right after, without running the
    // loop.
    platform::NotificationCenter::defaultCenter().post(platform::Notification { platform::kApplicationDidEnterBackgroundNotification, nullptr, nullptr, {} });
}

TEST_F(FeaturesAvailability, FeatureDisabledAlertSaysSoWithOneOkButton)
{
    AlertStage stage;
    manager->showFeatureDisabledAlert();
    auto alert = manager->featureDisabledAlert();
    ASSERT_TRUE(alert);
    auto text = [](const char* key) { return platform::Bundle::mainBundle()->localizedString(key); };
    // Without this check a missing text could go unnoticed, as the title and the expected text
    // would both be the bare key.
    EXPECT_NE(text("cFeatureDisabled"), "cFeatureDisabled") << "the key has a text";
    EXPECT_EQ(alert->title(), text("cFeatureDisabled"));
    EXPECT_EQ(alert->message(), text("cYouCannotUseThisFeature_Message"));
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), text("cOk"));
    EXPECT_FALSE(alert->delegate());
    EXPECT_TRUE(alert->isVisible());
    ASSERT_NE(stage.presented(), nullptr);
    EXPECT_EQ(stage.presented()->title(), text("cFeatureDisabled"));
}

TEST_F(FeaturesAvailability, EnteringTheBackgroundDismissesTheAlertOnce)
{
    AlertStage stage;
    manager->showFeatureDisabledAlert();
    // This reference keeps the alert alive after the manager lets go of its own, so its visibility
    // can still be checked.
    auto alert = manager->featureDisabledAlert();
    ASSERT_TRUE(alert && alert->isVisible());
    enterBackground();
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(stage.presented(), nullptr);
    EXPECT_FALSE(manager->featureDisabledAlert());
    // The manager stopped watching: a new alert is not touched by a stale
    // observation, only by its own.
    manager->showFeatureDisabledAlert();
    ASSERT_TRUE(manager->featureDisabledAlert() && manager->featureDisabledAlert()->isVisible());
    enterBackground();
    EXPECT_FALSE(manager->featureDisabledAlert());
    EXPECT_EQ(stage.presented(), nullptr);
}

} // namespace features_availability_test
