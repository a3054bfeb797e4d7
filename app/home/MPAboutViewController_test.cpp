// The about screen: the copyright's two lines, the bar button by device,
// and its screen view only while the user opted in.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "app/analytics/MPGANEnvironment.h"
#include "app/home/MPAboutContentSource.h"
#include "app/home/testing/HomeTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/testing/UITestStage.h"

namespace about_screen_test {

TEST(MPAboutViewController, TheMakersNameStartsTheSecondLineOfTheCopyright)
{
    struct Case {
        const char* copyright;
        const char* shown;
    };
    const Case cases[] = {
        { "Copyright 2026 VQ Example Ltd.", "Copyright 2026 \nVQ Example Ltd." },
        { "VQ Example Ltd.", "\nVQ Example Ltd." },
        { "Copyright 2026 The Steward developers", "Copyright 2026 The Steward developers\n" },
        { "", "\n" },
        { "2026 VQ and VQ", "2026 \nVQ and VQ" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPAboutCopyrightText(c.copyright), c.shown) << c.copyright;
}

TEST(MPAboutViewController, APhoneHasABackButtonATabletAClose)
{
    struct Case {
        platform::UserInterfaceIdiom idiom;
        platform::Size size;
        bool back;
        std::size_t tabletConstraintsLeft;
    };
    const Case cases[] = {
        { platform::UserInterfaceIdiom::Phone, { 320, 568 }, true, 0 },
        { platform::UserInterfaceIdiom::Pad, { 1024, 768 }, false, 1 },
    };
    for (const auto& c : cases) {
        home_testing::notFirstLaunch();
        // The stage is set up with the case's idiom before the screen is made, so the screen is
        // built for that device.
        ui_testing::MainWindowStage stage(c.size, c.idiom);
        MPAboutContentSource entry;
        auto screen = std::static_pointer_cast<MPAboutViewController>(entry.contentViewController());
        EXPECT_EQ(entry.contentViewController(), screen) << "made once";
        stage.root->pushController(screen, false);
        stage.window->layoutIfNeeded();
        auto left = screen->navigationItem().leftBarButtonItem();
        // A missing left item counts as no back button, so the tablet case passes with no left
        // item or with one that has a different tag.
        EXPECT_EQ(left && left->tag() == UIViewController_UIAdditions::kThemedBackItemTag, c.back);
        EXPECT_EQ(screen->navigationItem().rightBarButtonItem() != nullptr, !c.back) << "the close button";
        const auto& installed = screen->view()->constraints();
        // Counts how often the first tablet constraint is installed on the view: 0 on the phone, 1
        // on the tablet. The outlet list must still hold that constraint on the phone, because
        // front() needs a non-empty list.
        auto kept = static_cast<std::size_t>(std::count(installed.begin(), installed.end(), screen->ipadLayuotConstraints.front()));
        EXPECT_EQ(kept, c.tabletConstraintsLeft);
        EXPECT_EQ(screen->copyrightLabel->text(), "Copyright © 2026 The Steward developers\n");
        EXPECT_EQ(screen->applicationVersionLabel->text(), "Version 1.0.0");
        EXPECT_EQ(screen->linkButton()->superview(), screen->privacyHolder.get());
    }
}

TEST(MPAboutViewController, TheScreenViewIsSentOnlyWhileOptedIn)
{
    platform::testing::TemporaryContainer container;
    std::mutex mutex;
    std::vector<std::string> screens;
    // The callback captures the local mutex and list by reference, so it must be taken off the
    // client before this test returns.
    MPGANClient::sharedInstance()->setTransport([&](const MPGANHit& hit) {
        std::lock_guard lock(mutex);
        // Hits without a screen name are skipped, since at() would throw for a missing key.
        if (hit.count("&cd"))
            screens.push_back(hit.at("&cd"));
    });
    // The screen is shown once opted out and once opted in. Sending in both passes would give a
    // count of 2, in neither 0.
    for (bool optedIn : { false, true }) {
        MPGANEnvironment::environment().enableGATracking(optedIn);
        home_testing::notFirstLaunch();
        ui_testing::MainWindowStage stage;
        stage.root->pushController(std::make_shared<MPAboutViewController>(), false);
    }
    MPGANEnvironment::environment().enableGATracking(false);
    MPGANClient::sharedInstance()->setTransport(nullptr);
    std::lock_guard lock(mutex);
    EXPECT_EQ(std::count(screens.begin(), screens.end(), "/app-settings/about"), 1);
}

} // namespace about_screen_test
