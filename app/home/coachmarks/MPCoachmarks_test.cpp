// Coachmarks: which picture a key finds for the screen's size, one
// coachmark at a time over the root controller, gone at the first touch.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/home/coachmarks/MPCoachmarkManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Environment.h"
#include "platform/ui/ApplicationWindows.h"
#include "ui/testing/UITestStage.h"

namespace coachmarks_test {

// A resources folder of the test's own, as the main bundle's.
struct ResourcesScope {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("coachmarks-" + std::to_string(::getpid()));
    std::string previous;
    bool hadPrevious { false };
    // Points the resources variable at the folder first and resets the main bundle afterwards, so
    // that the next use of the bundle sees the new value.
    ResourcesScope()
    {
        std::filesystem::create_directories(folder);
        // hadPrevious tells a variable that was set but empty from one that was not set, so the
        // destructor can restore either state.
        if (const char* value = std::getenv("STEWARD_RESOURCES")) {
            previous = value;
            hadPrevious = true;
        }
        platform::environment::set("STEWARD_RESOURCES", folder.c_str());
        platform::Bundle::resetMainBundleForTesting();
    }
    // Restores the environment before resetting the bundle, and deletes the folder last, when the
    // bundle no longer refers to it.
    ~ResourcesScope()
    {
        if (hadPrevious)
            platform::environment::set("STEWARD_RESOURCES", previous.c_str());
        else
            platform::environment::unset("STEWARD_RESOURCES");
        platform::Bundle::resetMainBundleForTesting();
        std::filesystem::remove_all(folder);
    }
    void write(const std::string& name)
    {
        std::ofstream(folder / name) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>";
    }
};

// Covers three situations: both files present, a fallback beside a picture for another size, and
// no file. In the second, "Capture_375x667.svg" must be passed over for "Capture.svg", with
// originalSize false because that name does not start with "Capture_320x568".
TEST(MPCoachmarkManager, TheScreensOwnPictureComesFirstThenTheFallbackScaledToFit)
{
    ResourcesScope resources;
    struct Case {
        std::vector<std::string> files;
        std::optional<std::string> found;
        bool originalSize;
    };
    // The phone's screen is 320 x 568 points.
    const Case cases[] = {
        { { "Capture_320x568.svg", "Capture.svg" }, "Capture_320x568.svg", true },
        { { "Capture.svg", "Capture_375x667.svg" }, "Capture.svg", false },
        { {}, std::nullopt, false },
    };
    for (const auto& c : cases) {
        // Removes the previous case's files, which would otherwise still be found.
        for (const auto& entry : std::filesystem::directory_iterator(resources.folder))
            std::filesystem::remove(entry.path());
        for (const auto& file : c.files)
            resources.write(file);
        // A new manager has an empty cache, so no case sees the URL of the one before. It can live
        // on the stack because URL lookup does not use shared_from_this.
        MPCoachmarkManager manager;
        auto url = manager.coachmarkURLWithKey("Capture");
        EXPECT_EQ(url.has_value(), c.found.has_value());
        if (url && c.found) {
            EXPECT_EQ(std::filesystem::path(url->path()).filename().string(), *c.found);
        }
        EXPECT_EQ(manager.originalSize(), c.originalSize);
        // A found picture leaves one cache entry, a miss leaves none.
        EXPECT_EQ(manager.cacheReferences().count("Capture"), c.found ? 1u : 0u);
    }
}

// Follows one coachmark from showing through a refused second request to its removal by a touch,
// then repeats without animation.
TEST(MPCoachmarkManager, OneCoachmarkAtATimeGoneAtTheFirstTouch)
{
    ui_testing::MainWindowStage stage;
    // Held by a shared_ptr because creating a coachmark calls shared_from_this.
    auto manager = std::make_shared<MPCoachmarkManager>();
    manager->showCoachmark("", true);
    EXPECT_FALSE(manager->coachmarkViewController()) << "an empty key shows nothing";

    manager->showCoachmark("NoSuchPicture", true); // no picture: an empty overlay
    // This reference outlives the manager's own, so the detached view and parent can still be
    // checked after the dismissal.
    auto first = manager->coachmarkViewController();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentViewController(), stage.root.get());
    EXPECT_EQ(first->view()->superview(), stage.root->view().get());
    stage.window->layoutIfNeeded();
    EXPECT_EQ(first->view()->frame(), stage.root->view()->bounds());
    EXPECT_DOUBLE_EQ(first->view()->alpha(), 1);

    manager->showCoachmark("Other", true);
    EXPECT_EQ(manager->coachmarkViewController(), first) << "one at a time";

    platform::ApplicationWindows::shared().tap({ 160, 300 }, 1);
    // Lets the 0.1 second fade finish; its completion is what clears the manager's reference.
    platform::ApplicationWindows::shared().tick(2);
    EXPECT_FALSE(manager->coachmarkViewController());
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(first->parentViewController(), nullptr);

    manager->showCoachmark("Other", false);
    EXPECT_TRUE(manager->coachmarkViewController());
    manager->dismissCoachmarkAnimated(false);
    // Without animation the fade has zero duration, so the reference is expected to be gone with
    // no tick.
    EXPECT_FALSE(manager->coachmarkViewController());
}

} // namespace coachmarks_test
