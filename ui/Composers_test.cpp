/*
 * Runs the mail and message composers through the same checks by way of a table of factories, so
 * that both have to keep the same rules. A composer counts as a task that can't be interrupted
 * from the moment it appears until it is dismissed or destroyed; merely making one changes
 * nothing. The tests read this from the modal task manager, and check as well that the orientation
 * follows the device.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/shell/MPMainViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "ui/MPMailComposeViewController.h"
#include "ui/MPMessageComposeViewController.h"
#include "ui/testing/UITestStage.h"

namespace composers_test {

using namespace platform;

struct Stage : ui_testing::MainWindowStage {
    explicit Stage(UserInterfaceIdiom idiom) : MainWindowStage({ 320, 568 }, idiom) { }
};

// Holds a factory, not an instance: the table is filled before the tests run, when there is no
// stage yet to make a composer on.
struct Composer {
    const char* name;
    std::function<std::shared_ptr<ViewController>()> make;
};

const Composer kComposers[] = {
    { "mail", [] { return MPMailComposeViewController::mailComposeController(); } },
    { "message", [] { return MPMessageComposeViewController::messageComposeController(); } },
};

TEST(Composers, AShownComposerCannotBeInterruptedAndGoesWithItsScreen)
{
    for (const auto& composer : kComposers) {
        SCOPED_TRACE(composer.name);
        Stage stage(UserInterfaceIdiom::Phone);
        auto manager = MPModalActivityTaskManaging::defaultManager();
        ASSERT_NE(manager, nullptr);
        auto shown = composer.make();
        EXPECT_TRUE(manager->activeTasksCanBeInterrupted()) << "made but not shown yet";

        stage.root->presentViewController(shown, false);
        EXPECT_FALSE(manager->activeTasksCanBeInterrupted());
        manager->interruptActiveTasks(); // the manager never closes a composer
        // The call must leave both the screen and the bookkeeping alone: the composer is still
        // presented and still blocks interruption.
        EXPECT_EQ(stage.root->presentedViewControllerRef(), shown);
        EXPECT_FALSE(manager->activeTasksCanBeInterrupted());

        stage.root->dismissViewController(false);
        EXPECT_TRUE(manager->activeTasksCanBeInterrupted());
    }
}

TEST(Composers, PhonesShowThemUprightTabletsInLandscapeAndNeitherRotatesThem)
{
    struct Case {
        UserInterfaceIdiom idiom;
        unsigned mask;
    };
    // The masks are bit sets: 2 is the one upright bit, 24 is 16 + 8, the two landscape bits.
    for (const auto& c : { Case { UserInterfaceIdiom::Phone, 2u }, Case { UserInterfaceIdiom::Pad, 24u } }) {
        Stage stage(c.idiom);
        for (const auto& composer : kComposers) {
            SCOPED_TRACE(composer.name);
            auto made = composer.make();
            EXPECT_EQ(made->supportedInterfaceOrientations(), c.mask);
            EXPECT_FALSE(made->shouldAutorotate());
        }
    }
}

TEST(Composers, AComposerDroppedWhileShownLeavesNoTaskBehind)
{
    Stage stage(UserInterfaceIdiom::Phone);
    auto manager = MPModalActivityTaskManaging::defaultManager();
    {
        auto mail = MPMailComposeViewController::mailComposeController();
        // Appearance is driven by hand, without presenting, so no presenter holds the composer and
        // the end of this block lets it go.
        mail->beginAppearanceTransition(true, false);
        EXPECT_FALSE(manager->activeTasksCanBeInterrupted());
    }
    // No disappearance call came before this, so destruction alone has to take the task off the
    // manager.
    EXPECT_TRUE(manager->activeTasksCanBeInterrupted());
}

} // namespace composers_test
