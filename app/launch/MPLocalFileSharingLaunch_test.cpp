// The file-sharing server's launch wiring: its events reach the
// application's analytics only while the user has opted in, its folder
// page comes from the help bundle in the browser's language, and the
// launch applies the saved configuration (nothing listens while sharing
// is off).

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/MPLocalStorageSharingManaging.h"
#include "app/launch/MPLocalFileSharingLaunch.h"
#include "core/testing/ScopedEnvironment.h"
#include "fileserver/sharing/MPLocalStorageSharingManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace local_file_sharing_launch_test {

// Gives each test its own container, fresh user defaults and the known user identifier "user-7",
// and takes the process-wide hooks out again afterwards.
class FileSharingLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The root changes before the defaults are reset, so what is set up afterwards starts from
        // the temporary container. The cached identifier is dropped as well, or one from an
        // earlier test could be reported instead of "user-7".
        platform::Container::setRoot(folder.file("container"));
        platform::UserDefaults::resetStandardUserDefaults();
        MPGANResetUniqueUserIdentifierCacheForTesting();
        platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(std::string("user-7")), kMPUniqueUserIdentifierKey);
    }
    void TearDown() override
    {
        // The sink refers to an environment that is local to a test and gone by now, so it must
        // not stay installed.
        MPWebDAVAnalytics::setSink(nullptr);
        MPGetHTTPRequestProcessor::setHelpPageLocator(nullptr);
        MPGANResetUniqueUserIdentifierCacheForTesting();
        platform::UserDefaults::resetStandardUserDefaults();
        platform::Container::setRoot("");
    }
    void write(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary: it closes at the end of the statement, and the text is on
        // disk before a test looks for it.
        std::ofstream(path) << text;
    }

    platform::testing::TemporaryFolder folder;
};

TEST_F(FileSharingLaunch, ServerEventsReachAnalyticsOnlyWhileOptedIn)
{
    // Declared before the client, whose transport writes into it by reference, so it is destroyed
    // after the local client pointer.
    std::vector<MPGANHit> hits;
    auto client = MPGANClient::create();
    client->setTransport([&](const MPGANHit& hit) { hits.push_back(hit); });
    MPGANEnvironment environment(client, [] { return MPGANLaunchFacts { "1", "1.0", "en", "model" }; });
    MPWebDAVAnalytics::setSink(MPLocalFileSharingLaunch::analyticsSink(environment));

    MPWebDAVAnalytics::send({ "WebDAV", std::string("Server started"), std::nullopt, 0 });
    environment.enableGATracking(true);
    // Drops whatever was recorded so far, including anything that enabling tracking sent itself;
    // the single hit expected below is then the "File-sharing" event.
    hits.clear();
    MPWebDAVAnalytics::send({ "App-settings", std::string("File-sharing"), std::string("On"), 0 });
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]["&t"], "event");
    // The event's category, action, label and value arrive in these four fields, and the
    // identifier stored by SetUp comes along in "&cd1".
    EXPECT_EQ(hits[0]["&ec"], "App-settings");
    EXPECT_EQ(hits[0]["&ea"], "File-sharing");
    EXPECT_EQ(hits[0]["&el"], "On");
    EXPECT_EQ(hits[0]["&ev"], "0");
    EXPECT_EQ(hits[0]["&cd1"], "user-7");
}

TEST_F(FileSharingLaunch, TheFolderPageComesFromTheHelpBundleInTheBrowsersLanguage)
{
    const std::filesystem::path bundle = folder.file("Help.bundle");
    write(bundle / "en.lproj" / "sh_vista7.html", "en");
    write(bundle / "de.lproj" / "sh_vista7.html", "de");
    // A real file next to the bundle, one folder above its content, for the "../outside.html" row,
    // which must find nothing.
    write(folder.file("outside.html"), "secret");
    auto locator = MPLocalFileSharingLaunch::helpPageLocator(MPHelpManager::create(bundle.string()));
    struct Case {
        std::string resource, locale;
        std::optional<std::string> tail;
    };
    // Only the end of each path is compared, because the temporary folder in front of it differs.
    // The two German rows cover both separators, "-" and "_".
    for (const Case& c : { Case { "sh_vista7.html", "de-DE", "/de.lproj/sh_vista7.html" }, Case { "sh_vista7.html", "de_AT", "/de.lproj/sh_vista7.html" },
             Case { "sh_vista7.html", "en", "/en.lproj/sh_vista7.html" }, Case { "missing.html", "en", std::nullopt },
             Case { "../outside.html", "en", std::nullopt } }) {
        const auto page = locator(c.resource, c.locale);
        EXPECT_EQ(static_cast<bool>(page), static_cast<bool>(c.tail)) << c.resource << " " << c.locale;
        if (page && c.tail) {
            EXPECT_TRUE(page->ends_with(*c.tail)) << *page;
        }
    }
}

TEST_F(FileSharingLaunch, WithSharingOffTheLaunchLeavesNothingListening)
{
    ScopedEnvironment backend("STEWARD_KEYCHAIN_BACKEND", "file");
    // Set before the launch call, so that configuration looked up through this variable comes from
    // the test's folder and not from the user's own.
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.file("config"));
    MPLocalFileSharingLaunch::startLocalFileSharing();
    auto manager = MPLocalStorageSharingManager::defaultStorageSharingManager();
    EXPECT_FALSE(manager->isSharingTurnedOn());
    EXPECT_EQ(manager->port(), kLocalStorageSharingDefaultPort);
    EXPECT_FALSE(manager->DAVServer()->isRunning());
    // The shared documents storage asks this manager.
    EXPECT_EQ(MPLocalStorageSharingManaging::defaultStorageSharingManager().get(), manager.get());
}

} // namespace local_file_sharing_launch_test
