/*
 * Drives the application delegate through launch, activation, opened URLs and files, return to the
 * foreground and cookie clearing, and judges it by what it leaves behind: recorded analytics hits,
 * the presented screens, the settings and the files on disk. A LaunchKit builds the delegate
 * without launching it, so that a test can store settings or install hooks first and then call
 * launch(). Much of the checked state belongs to the process (resources variable, main bundle,
 * static hooks, shared application), so the kit's destructor or the end of a test puts it back.
 * Work the delegate puts off to a later run-loop turn is awaited with spinUntil.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "app/launch/MPIncomingFiles.h"
#include "app/launch/MPStewardAppDelegate.h"
#include "app/shell/testing/StubSetupDevice.h"
#include "app/tasks/MPInboxFolder.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SingleInstance.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/URLSession.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NavigationController.h"
#include "tests/support/WebServers.h"
#include "ui/MPContainers.h"

namespace steward_app_delegate_test {

using platform::testing::spinUntil;

// Resources of the test's own: the given "Defaults" text beside the real
// resources' strings, or the real resources when none is given.
class LaunchKit {
public:
    // Sets up everything short of the launch. The resources must be in place before the main
    // bundle is looked up again, and the configurator before launch(), which is when the
    // credentials are handed out.
    explicit LaunchKit(std::optional<std::string> defaultsText = std::nullopt)
    {
        MPGANResetUniqueUserIdentifierCacheForTesting();
        const char* resources = std::getenv("STEWARD_RESOURCES");
        // A missing variable gives a null pointer, from which a std::string must not be built. The
        // value is copied because the pointer from getenv need not stay valid once the variable is
        // changed below.
        m_realResources = resources ? resources : "";
        if (defaultsText) {
            // With no error code passed, a failed copy throws and ends the test here rather than
            // later with missing strings.
            std::filesystem::copy(m_realResources + "/en.lproj", m_resources.path() + "/en.lproj",
                std::filesystem::copy_options::recursive);
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the bundle is looked up again. Writing a std::string keeps embedded zero
            // bytes, which one of the damaged lists contains.
            std::ofstream(m_resources.file("Defaults.plist")) << *defaultsText;
            platform::environment::set("STEWARD_RESOURCES", m_resources.path().c_str());
            // Comes after the variable is changed, so that the next main bundle is made from the
            // new folder.
            platform::Bundle::resetMainBundleForTesting();
        }
        client = MPGANClient::create();
        // Hits are collected in memory in the order they arrive. The lock lets the client call
        // this from another thread while a test polls eventCategories().
        client->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(m_mutex);
            m_hits.push_back(hit);
        });
        analytics = std::make_unique<MPGANEnvironment>(client, [] { return MPGANLaunchFacts { "9.3.0", "1.0", "en", "iPhone" }; });
        // The optional stays empty unless the delegate calls this, which is how a test sees that
        // no credentials were handed over.
        MPStewardAppDelegate::setBoxClientConfigurator([this](const MPCloudClientCredentials& c) { credentials = c; });
        MPMainViewController::setEventTracker([](const std::string&) { });
        app = platform::Application::create();
        appDelegate = std::make_shared<MPStewardAppDelegate>(*analytics);
        app->setDelegate(appDelegate);
    }
    // Takes down what the kit installed process-wide, and also the hooks that single tests set on
    // the root controller's class.
    ~LaunchKit()
    {
        // A kit that was never launched, as in the cookie test, may have no window.
        if (appDelegate->applicationWindow())
            appDelegate->applicationWindow()->setHidden(true);
        // The configurator captures this kit, or a test's locals where a test replaced it, so it
        // must not outlive them.
        MPStewardAppDelegate::setBoxClientConfigurator(nullptr);
        MPMainViewController::setEventTracker(nullptr);
        MPMainViewController::setHomeScreenFactory(nullptr);
        // A test may have installed a starter that captures its own local counter by reference.
        MPMainViewController::setEnvironmentStarter(nullptr);
        // Same order as in the constructor: first the variable, then the bundle that is made from
        // it.
        platform::environment::set("STEWARD_RESOURCES", m_realResources.c_str());
        platform::Bundle::resetMainBundleForTesting();
    }
    // The options are an empty dictionary rather than a null value; the Facebook launch hook's
    // test tells the two apart.
    bool launch()
    {
        return appDelegate->didFinishLaunching(*app, platform::Value::dictionary());
    }
    // Returns a copy of the event categories in order of arrival. Hits without an "&ec" field are
    // not events and are skipped, so the size can be smaller than the number of hits.
    std::vector<std::string> eventCategories()
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> categories;
        for (const auto& hit : m_hits) {
            auto found = hit.find("&ec");
            if (found != hit.end())
                categories.push_back(found->second);
        }
        return categories;
    }

    std::shared_ptr<MPGANClient> client;
    // Declared before the delegate, which keeps a reference to it: members are destroyed in
    // reverse order, so the kit lets go of the delegate first.
    std::unique_ptr<MPGANEnvironment> analytics;
    std::shared_ptr<platform::Application> app;
    std::shared_ptr<MPStewardAppDelegate> appDelegate;
    // Empty until the configurator has been called.
    std::optional<MPCloudClientCredentials> credentials;

private:
    // The first launch shows a set-up container; these tests look only at
    // whether it is there.
    shell_testing::StubSetupDeviceInstalled m_setup;
    // Being a member, it exists before the constructor's body runs and until after the
    // destructor's body, so it covers the kit's whole life.
    platform::testing::TemporaryContainer m_container;
    platform::testing::TemporaryFolder m_resources;
    std::string m_realResources;
    // Guards m_hits, which the transport appends to and eventCategories() reads.
    std::mutex m_mutex;
    std::vector<MPGANHit> m_hits;
};

// Wraps the entries, inserted as they are and so already valid XML, in a property list. An empty
// string gives a well-formed list with no keys, which differs from a damaged one: it is read
// without error and registers nothing.
std::string defaultsWith(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n";
}

TEST(StewardAppDelegate, TheBoxCredentialsComeFromTheSettings)
{
    {
        // The shipped defaults hold the application's credentials.
        LaunchKit kit;
        ASSERT_TRUE(kit.launch());
        ASSERT_TRUE(kit.credentials);
        EXPECT_EQ(kit.credentials->clientId, "k7pq2vx9mt4hb6ljc0sfn3dyw8gue5ra");
        EXPECT_EQ(kit.credentials->clientSecret, "Zh4TqW9mLk2RxV7bNc0PjD5sGf8YtE3a");
    }
    {
        // A stored setting wins over the registered one: nothing is built in.
        LaunchKit kit;
        // Written after the kit is made and before the launch, because the credentials are read
        // from the settings during didFinishLaunching.
        auto defaults = platform::UserDefaults::standardUserDefaults();
        defaults->setObject(platform::Value(std::string("id.example")), kMPBoxClientIdKey);
        defaults->setObject(platform::Value(std::string("secret.example")), kMPBoxClientSecretKey);
        ASSERT_TRUE(kit.launch());
        ASSERT_TRUE(kit.credentials);
        EXPECT_EQ(kit.credentials->clientId, "id.example");
        EXPECT_EQ(kit.credentials->clientSecret, "secret.example");
    }
    {
        // Without the settings the client gets nothing.
        LaunchKit kit(defaultsWith(""));
        ASSERT_TRUE(kit.launch());
        // The configurator is not called at all, rather than called with empty strings.
        EXPECT_FALSE(kit.credentials);
    }
}

TEST(StewardAppDelegate, ADamagedDefaultsListRegistersNothingAndLaunchGoesOn)
{
    // A list cut off before its closing tags, binary bytes, and an empty file. The length 9 is
    // given because the text starts with a zero byte, where a plain C string would end: two
    // control bytes and the seven letters of "garbage".
    const std::vector<std::string> damaged { "<plist><dict><key>MPBoxClientId</key>", std::string("\0\1garbage", 9), "" };
    for (const auto& text : damaged) {
        LaunchKit kit { text };
        // Called directly, since the launch answers yes in spite of the error and so does not show
        // it.
        EXPECT_FALSE(kit.appDelegate->registerDefaults().ok());
        EXPECT_TRUE(kit.launch());
        EXPECT_FALSE(kit.credentials);
        ASSERT_TRUE(kit.appDelegate->applicationWindow());
        // The launch has to reach its later steps: a window whose root is the very controller that
        // rootController() returns.
        EXPECT_EQ(kit.appDelegate->applicationWindow()->rootViewController(), kit.appDelegate->rootController());
        EXPECT_TRUE(kit.appDelegate->rootController()->setupDeviceViewController()); // first launch
    }
}

TEST(StewardAppDelegate, FirstLaunchShowsTheSetupLaterLaunchesGoHome)
{
    LaunchKit kit;
    // Set to the other style first, so that finding Default afterwards shows that the launch
    // changed it.
    platform::ApplicationWindows::shared().setStatusBarStyle(platform::StatusBarStyle::LightContent);
    ASSERT_TRUE(kit.launch());
    EXPECT_EQ(platform::ApplicationWindows::shared().statusBarStyle(), platform::StatusBarStyle::Default);
    auto root = kit.appDelegate->rootController();
    EXPECT_TRUE(root->setupDeviceViewController());
    // Exactly these two types, so a further one, such as sound, would fail the comparison.
    EXPECT_EQ(kit.app->currentUserNotificationTypes(), platform::UserNotificationTypeBadge | platform::UserNotificationTypeAlert);
    EXPECT_EQ(kit.appDelegate->mainViewController(), root);

    LaunchKit later;
    // Stored after the second kit is made and before its launch, which reads it to choose between
    // the set-up and the home screen.
    platform::UserDefaults::standardUserDefaults()->setBool(false, "ShouldPresentFirstLaunchScreens");
    int discoveryStarts = 0;
    ASSERT_TRUE(later.launch());
    MPMainViewController::setEnvironmentStarter([&] { ++discoveryStarts; }); // (already started once by the launch)
    EXPECT_FALSE(later.appDelegate->rootController()->setupDeviceViewController());
    auto* navigation = later.appDelegate->rootController()->rootNavigation().get();
    // The last subview lies in front, so the home navigation is what the user sees.
    EXPECT_EQ(later.appDelegate->rootController()->view()->subviews().back().get(), navigation->view().get());
    later.appDelegate->willTerminate(*later.app); // stops discovery again
    // The counter was installed after the launch, so it counts starts from then on: zero means
    // that neither reading the root controller nor terminating started discovery.
    EXPECT_EQ(discoveryStarts, 0);
}

// A value registered as a default reads like a stored one, yet at launch only a stored yes sends
// the four events. A stored no also wins over a registered yes.
TEST(StewardAppDelegate, LaunchEventsFollowOnlyAStoredOptIn)
{
    struct Case {
        std::optional<bool> stored;
        bool registered;
        std::vector<std::string> events;
    };
    const std::vector<std::string> four { "OS version", "Application version", "Application language", "Device model" };
    const Case cases[] = {
        { true, false, four },
        { std::nullopt, true, {} }, // registered by "Defaults" only: off at launch
        { false, true, {} },
    };
    for (const auto& c : cases) {
        LaunchKit kit(defaultsWith(c.registered ? "<key>MPGANEnable</key><true/>" : ""));
        if (c.stored)
            platform::UserDefaults::standardUserDefaults()->setBool(*c.stored, kMPGANEnableKey);
        ASSERT_TRUE(kit.launch());
        if (!c.events.empty()) {
            // Hits may arrive after launch() returns, so this waits for the expected number. The
            // comparison below then checks order and content.
            EXPECT_TRUE(spinUntil([&] { return kit.eventCategories().size() >= c.events.size(); }));
        }
        EXPECT_EQ(kit.eventCategories(), c.events);
    }
}

TEST(StewardAppDelegate, AnOpenedURLIsHandledOnTheNextTurn)
{
    LaunchKit kit;
    platform::UserDefaults::standardUserDefaults()->setBool(false, "ShouldPresentFirstLaunchScreens");
    MPMainViewController::setEnvironmentStarter(nullptr);
    ASSERT_TRUE(kit.launch());
    MPMainViewController::setEnvironmentStarter(nullptr);
    auto previous = platform::Application::sharedApplication()->delegate();
    // Code that finds the delegate through the shared application must meet the kit's delegate
    // during the test. The former one is put back at the end.
    platform::Application::sharedApplication()->setDelegate(kit.appDelegate);
    auto root = kit.appDelegate->rootController();
    // Yes only means that the URL was accepted; the scan screen is presented on a later turn.
    EXPECT_TRUE(kit.app->handleOpenURL("wexmoor://scan"));
    EXPECT_FALSE(root->presentedViewController()); // not inside the callback
    EXPECT_TRUE(spinUntil([&] {
        // The scan task keeps its own navigation stack in a content container.
        auto* content = dynamic_cast<MPContentNavigationViewController*>(root->presentedViewController());
        // Asked anew on each turn: until the screen is presented the cast gives null, and the
        // chain stops there without touching it.
        auto* navigation = content ? content->contentNavigation().get() : nullptr;
        return navigation && navigation->topViewController()->title() == "Scan";
    }));
    // Text that is no URL is refused at once, without waiting for a turn.
    EXPECT_FALSE(kit.app->handleOpenURL("not a url"));
    root->hideModalViewControllerAnimated(false, nullptr);
    kit.appDelegate->willTerminate(*kit.app);
    platform::Application::sharedApplication()->setDelegate(previous);
}

// The Facebook client's hooks: at launch (before the Box client gets its
// credentials), on activation, and first for an opened URL, which it may
// take from the request manager; an annotation still counts the external
// request either way.
TEST(StewardAppDelegate, TheFacebookClientsHooks)
{
    // The launch and activation hooks and the Box configurator write into one list, so their order
    // can be compared directly. The URL hook keeps what it was offered, and its answer is set for
    // each case through takes.
    LaunchKit kit;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setBool(false, "ShouldPresentFirstLaunchScreens");
    // An opt-in is needed for the external-request event to be sent. It also brings the four
    // launch events, which activations() leaves out by counting a single category.
    defaults->setBool(true, kMPGANEnableKey);
    std::vector<std::string> calls;
    std::optional<bool> takes;
    // Holds copies, because the hook's arguments are references that need not outlive the call.
    struct Offered {
        std::string url;
        std::string source;
        platform::Value annotation;
    };
    std::vector<Offered> offered;
    MPFacebookClientHooks hooks;
    hooks.didFinishLaunching = [&](platform::Application&, const platform::Value& options) {
        calls.push_back(options.isDictionary() ? "launch" : "launch without options");
    };
    hooks.openURL = [&](platform::Application&, const platform::URL& url, const std::string& source, const platform::Value& annotation) {
        offered.push_back({ url.absoluteString(), source, annotation });
        return takes.value_or(false);
    };
    hooks.didBecomeActive = [&](platform::Application&) { calls.push_back("active"); };
    MPStewardAppDelegate::setFacebookClientHooks(hooks);
    // Replaces the kit's own configurator, so kit.credentials stays empty in this test.
    MPStewardAppDelegate::setBoxClientConfigurator([&](const MPCloudClientCredentials&) { calls.push_back("box"); });
    MPMainViewController::setEnvironmentStarter(nullptr);
    ASSERT_TRUE(kit.launch());
    MPMainViewController::setEnvironmentStarter(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string> { "launch", "box" }));
    kit.appDelegate->didBecomeActive(*kit.app);
    EXPECT_EQ(calls.back(), "active");

    auto previous = platform::Application::sharedApplication()->delegate();
    platform::Application::sharedApplication()->setDelegate(kit.appDelegate);
    auto root = kit.appDelegate->rootController();
    // Counts over the kit's whole life, so each case compares with the number taken just before
    // it.
    auto activations = [&] {
        auto categories = kit.eventCategories();
        return std::count(categories.begin(), categories.end(), "Activate app by external request");
    };
    // Everything posted before this has run once it has.
    auto settle = [&] {
        bool turned = false;
        platform::RunLoop::main()->perform([&] { turned = true; });
        EXPECT_TRUE(spinUntil([&] { return turned; }));
    };
    struct Case {
        const char* name;
        std::optional<bool> hookTakes; // none: no hook installed
        bool annotated;
        bool requestManagerGetsIt;
        bool counted;
    };
    // Taking the URL and counting the request are independent. In the third case the hook takes an
    // annotated URL: the request manager gets nothing, yet the count rises by one. In the fourth
    // neither happens.
    const Case cases[] = {
        { "no hook", std::nullopt, false, true, false },
        { "hook declines, annotated", false, true, true, true },
        { "hook takes, annotated", true, true, false, true },
        { "hook takes, no annotation", true, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Installing hooks replaces the whole set, so each case starts from a full copy and
        // removes just the one it does without.
        MPFacebookClientHooks installed = hooks;
        if (!c.hookTakes)
            installed.openURL = nullptr;
        MPStewardAppDelegate::setFacebookClientHooks(installed);
        takes = c.hookTakes;
        offered.clear();
        const auto countedBefore = activations();
        const platform::Value annotation = c.annotated ? platform::Value::dictionary({ { "from", platform::Value("fb") } }) : platform::Value();
        // Yes in all four cases, whether the hook took the URL or it was passed on to the request
        // manager.
        EXPECT_TRUE(kit.app->handleOpenURL("wexmoor://scan", "com.example.other", annotation));
        if (c.hookTakes) {
            // A hook that declines is still asked exactly once, with the source and annotation
            // unchanged.
            ASSERT_EQ(offered.size(), 1u);
            EXPECT_EQ(offered[0].url, "wexmoor://scan");
            EXPECT_EQ(offered[0].source, "com.example.other");
            EXPECT_EQ(offered[0].annotation, annotation);
        }
        if (c.requestManagerGetsIt) {
            EXPECT_TRUE(spinUntil([&] { return root->presentedViewController() != nullptr; }));
            root->hideModalViewControllerAnimated(false, nullptr);
            // The next case must start with nothing presented, since the cases where the hook
            // takes the URL check for exactly that.
            EXPECT_TRUE(spinUntil([&] { return root->presentedViewController() == nullptr; }));
        } else {
            // Shows that something does not happen: a request put off to the next turn has had its
            // chance once this returns.
            settle();
            EXPECT_EQ(root->presentedViewController(), nullptr);
        }
        if (c.counted)
            EXPECT_TRUE(spinUntil([&] { return activations() == countedBefore + 1; }));
        // After the expected event has arrived, one more turn gives a second one time to show up.
        // The exact comparison would then fail.
        settle();
        EXPECT_EQ(activations(), countedBefore + (c.counted ? 1 : 0));
    }
    // These hooks capture the test's locals by reference and the kit's destructor does not remove
    // them, so they have to go here.
    MPStewardAppDelegate::setFacebookClientHooks({});
    kit.appDelegate->willTerminate(*kit.app);
    platform::Application::sharedApplication()->setDelegate(previous);
}

// The bytes of a file; none when it cannot be read.
platform::Data contentsOf(const std::string& path)
{
    auto contents = platform::FileManager::contentsOfFile(path);
    // An unreadable file and an empty one give the same result; the files compared here are not
    // empty.
    return contents.ok() ? *contents : platform::Data {};
}

// Whether a folder of the private inbox holds a file of that name with
// these bytes: the opened file the application works on.
bool arrivedInInbox(const std::string& name, const platform::Data& bytes)
{
    // Polled before the inbox may exist: with an error code, opening a missing folder gives an
    // empty range instead of an exception, and the answer is no.
    std::error_code error;
    for (const auto& folder : std::filesystem::directory_iterator(MPInboxFolderPath(), error)) {
        const auto copy = folder.path() / name;
        // Comparing the bytes as well as the name means that a half-written copy does not count
        // yet, and the caller keeps polling.
        if (std::filesystem::is_regular_file(copy, error) && contentsOf(copy.string()) == bytes)
            return true;
    }
    return false;
}

// Files the user opens, named by a path or by a "file:" URL (escaped,
// unescaped, with "localhost"), from the command line or handed over by a
// later start: the application works on a copy, and the user's file stays
// in place and unchanged, also after the next file is opened (which clears
// the copy of the one before). What the platform put into the Documents
// folder's Inbox is moved, not copied.
TEST(StewardAppDelegate, OpenedFilesStayWhereTheUserKeepsThem)
{
    LaunchKit kit;
    // Plays the user's own folder, outside both inboxes.
    platform::testing::TemporaryFolder home;
    platform::UserDefaults::standardUserDefaults()->setBool(false, "ShouldPresentFirstLaunchScreens");
    MPMainViewController::setEnvironmentStarter(nullptr);
    ASSERT_TRUE(kit.launch());
    MPMainViewController::setEnvironmentStarter(nullptr);
    auto previous = platform::Application::sharedApplication()->delegate();
    platform::Application::sharedApplication()->setDelegate(kit.appDelegate);
    auto root = kit.appDelegate->rootController();
    // A later start hands its requests over as the program's does.
    auto instance = platform::SingleInstance::listen(home.file("instance.socket"), [&](const std::vector<std::string>& requests) {
        for (const auto& request : requests)
            EXPECT_TRUE(MPOpenRequest(*kit.app, request).ok()) << request;
    });
    ASSERT_TRUE(instance);

    struct Case {
        const char* name;
        std::string request;
        bool handedOver;
    };
    const std::string folder = home.path();
    const Case cases[] = {
        { "plain.pdf", folder + "/plain.pdf", false },
        { "thesis.pdf", "file://" + folder + "/thesis.pdf", false },
        { "my thesis.pdf", "file://" + folder + "/my%20thesis.pdf", false },
        { "raw name.pdf", "file://" + folder + "/raw name.pdf", false },
        { "local.pdf", "file://localhost" + folder + "/local.pdf", false },
        { "handed path.pdf", folder + "/handed path.pdf", true },
        { "handed url.pdf", "file://" + folder + "/handed%20url.pdf", true },
        { "last.pdf", folder + "/last.pdf", false },
    };
    auto bytesOf = [](const std::string& name) {
        // The zero byte and 0xff would expose a copy made as text. The file's name at the end
        // makes each content different, so one file cannot pass for another.
        platform::Data bytes { '%', 'P', 'D', 'F', '-', '1', '.', '4', '\n', 0x00, 0xff, '\n' };
        bytes.insert(bytes.end(), name.begin(), name.end());
        return bytes;
    };
    // Compares with the localized title, so the check does not depend on the wording in the
    // resources.
    auto showsPrintSources = [&] {
        auto* presented = root->presentedViewController();
        return presented && presented->title() == platform::localized("cPrintShare");
    };
    // All files are written before the first is opened, so the later checks also cover what an
    // opening does to the other files in the same folder.
    for (const auto& c : cases)
        ASSERT_TRUE(platform::FileManager::writeAtomically(home.file(c.name), bytesOf(c.name)).ok()) << c.name;
    for (const auto& c : cases) {
        if (c.handedOver)
            EXPECT_TRUE(platform::SingleInstance::sendToPrimary(instance->socketPath(), { c.request })) << c.request;
        else
            EXPECT_TRUE(MPOpenRequest(*kit.app, c.request).ok()) << c.request;
        EXPECT_TRUE(spinUntil([&] { return arrivedInInbox(c.name, bytesOf(c.name)); })) << c.request;
        EXPECT_TRUE(spinUntil(showsPrintSources)) << c.request;
        // Taken down so that the next case waits for its own screen, whose title is the same.
        root->hideModalViewControllerAnimated(false, nullptr);
    }
    // Checked after the whole loop, so damage done to an earlier file by a later opening is found
    // too.
    for (const auto& c : cases)
        EXPECT_EQ(contentsOf(home.file(c.name)), bytesOf(c.name)) << c.request;

    // The platform's own hand-over: the file in its inbox is moved.
    const auto handed = MPPlatformInboxPath() + "/handed.pdf";
    ASSERT_TRUE(platform::FileManager::writeAtomically(handed, bytesOf("handed.pdf")).ok());
    EXPECT_TRUE(kit.app->handleOpenURL(platform::URL::fileURLWithPath(handed).absoluteString()));
    EXPECT_TRUE(spinUntil([&] { return arrivedInInbox("handed.pdf", bytesOf("handed.pdf")); }));
    EXPECT_TRUE(spinUntil(showsPrintSources));
    root->hideModalViewControllerAnimated(false, nullptr);
    auto platformInbox = platform::FileManager::contentsOfDirectory(MPPlatformInboxPath());
    ASSERT_TRUE(platformInbox.ok());
    EXPECT_TRUE(platformInbox->empty()) << "every file the platform put there was moved";
    // Each new file cleared the one before: only the last is left.
    auto kept = platform::FileManager::contentsOfDirectory(MPInboxFolderPath());
    ASSERT_TRUE(kept.ok());
    // Nine files were opened, the eight cases and the platform's one, and a single folder remains.
    EXPECT_EQ(kept->size(), 1u);
    for (const auto& c : cases)
        EXPECT_TRUE(platform::FileManager::fileExists(home.file(c.name))) << c.request;

    // The listener's callback uses the kit, so it ends before the delegate is terminated and
    // replaced.
    instance.reset();
    kit.appDelegate->willTerminate(*kit.app);
    platform::Application::sharedApplication()->setDelegate(previous);
}

TEST(StewardAppDelegate, OrientationsPerIdiomAndAlert)
{
    LaunchKit kit;
    ASSERT_TRUE(kit.launch());
    const auto& window = *kit.appDelegate->applicationWindow();
    EXPECT_EQ(kit.appDelegate->supportedInterfaceOrientationsForWindow(window), platform::OrientationMaskPortrait);
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    EXPECT_EQ(kit.appDelegate->supportedInterfaceOrientationsForWindow(window), platform::OrientationMaskLandscape);
    // The device is shared by the whole process; clearing the override brings back its own idiom
    // for later tests.
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    auto picker = std::make_shared<platform::ImagePickerController>();
    kit.appDelegate->setTopViewController(picker);
    // Storing a picker clears the property rather than leaving the previous controller in it.
    EXPECT_FALSE(kit.appDelegate->topViewController());
    auto plain = std::make_shared<platform::ViewController>();
    kit.appDelegate->setTopViewController(plain);
    EXPECT_EQ(kit.appDelegate->topViewController(), plain);
    // This walk starts at the window's root and ignores the controller stored above. Nothing is
    // presented over the root, so the root itself is the answer.
    EXPECT_EQ(kit.appDelegate->topModalViewController(), kit.appDelegate->rootController());
}

TEST(StewardAppDelegate, DailyLocalStorageEventsOnReturningToTheForeground)
{
    struct Case {
        bool optedIn;
        std::uint32_t files;
        std::vector<std::string> events;
        bool marked;
    };
    // The day is marked when files are stored, whatever the opt-in: with 3 files and no opt-in
    // nothing is sent, but the day counts as done. With 0 files the mark is left off.
    const Case cases[] = {
        { true, 3, { "Local storage contains files", "Cumulative volume of local storage" }, true },
        { false, 3, {}, true }, // marked even while opted out
        { true, 0, {}, false }, // nothing stored: asked again next time
    };
    for (const auto& c : cases) {
        LaunchKit kit(defaultsWith(""));
        ASSERT_TRUE(kit.launch());
        // Stored after the launch, so that the four launch events stay out of the compared list.
        platform::UserDefaults::standardUserDefaults()->setBool(c.optedIn, kMPGANEnableKey);
        kit.analytics->localFiles = c.files;
        kit.analytics->localFilesSize = 4096;
        // A fresh kit has no mark for the day yet; without this the last check could not tell who
        // set it.
        ASSERT_TRUE(kit.analytics->isDateOutOfDay());
        kit.appDelegate->willEnterForeground(*kit.app);
        if (!c.events.empty()) {
            EXPECT_TRUE(spinUntil([&] { return kit.eventCategories().size() >= c.events.size(); }));
        }
        EXPECT_EQ(kit.eventCategories(), c.events);
        EXPECT_EQ(!kit.analytics->isDateOutOfDay(), c.marked);
        kit.appDelegate->didReceiveLocalNotification("Printing done");
        EXPECT_EQ(kit.analytics->localNotificationMessage, "Printing done");
    }
}

} // namespace steward_app_delegate_test

namespace steward_app_delegate_cookies_test {

// Fetches `url` through a session on this thread's run loop; the body.
std::string fetchText(const std::string& url)
{
    // The optional tells "no answer yet" from an empty body, which the last fetch of the cookie
    // test expects.
    std::optional<std::string> text;
    auto session = platform::URLSession::create(platform::URLSessionConfiguration::defaultSessionConfiguration());
    session->dataTaskWithRequest(platform::URLRequest::requestWithURL(platform::URL::parse(url)),
        [&text](const platform::Data& data, std::shared_ptr<platform::URLResponse>, const std::optional<platform::Error>&) {
            text = platform::stringFromData(data);
        })->resume();
    EXPECT_TRUE(platform::testing::spinUntil([&] { return text.has_value(); }));
    session->finishTasksAndInvalidate();
    // If the wait ran out, the expectation above has already failed and the caller gets an empty
    // text.
    return text.value_or("");
}

TEST(StewardAppDelegateCookies, ClearingCookiesEmptiesTheSharedStoreForEverySession)
{
    testsupport::NginxServer nginx;
    ASSERT_TRUE(nginx.start()) << nginx.reason();
    // Each fetch makes a session of its own, so a cookie set by one reaches the next only through
    // the shared store.
    ASSERT_EQ(fetchText(nginx.url("/cookies/set?name=first&value=1")), "set\n");
    ASSERT_EQ(fetchText(nginx.url("/cookies/set?name=second&value=2")), "set\n");
    const auto sent = fetchText(nginx.url("/cookies/echo"));
    // Both cookies must be sent, in either order.
    ASSERT_TRUE(sent == "first=1; second=2" || sent == "second=2; first=1") << sent;

    steward_app_delegate_test::LaunchKit kit;
    // Works on a delegate that was never launched.
    kit.appDelegate->clearCookies();

    EXPECT_TRUE(platform::HTTPCookieStorage::sharedHTTPCookieStorage().cookies().empty());
    // Looks at what the server receives as well as at the store: a new session must send no
    // cookie.
    EXPECT_EQ(fetchText(nginx.url("/cookies/echo")), "");
}

} // namespace steward_app_delegate_cookies_test
