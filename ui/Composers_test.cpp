#include <gtest/gtest.h>

#include <functional>

#include "app/shell/MPMainViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "ui/MPMailComposeViewController.h"
#include "ui/MPMessageComposeViewController.h"

namespace composers_test {

using namespace platform;

class Delegate : public ApplicationDelegate, public MPMainViewControllerOwner {
public:
    std::shared_ptr<Object> root;
    std::shared_ptr<Object> mainViewController() const override { return root; }
};

struct Stage {
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::shared_ptr<MPMainViewController> root;
    std::shared_ptr<Window> window;
    explicit Stage(UserInterfaceIdiom idiom)
    {
        Device::currentDevice()->setUserInterfaceIdiom(idiom);
        root = std::make_shared<MPMainViewController>();
        window = makeView<Window>(Rect { 0, 0, 320, 568 });
        delegate->root = root;
        Application::sharedApplication()->setDelegate(delegate);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    ~Stage()
    {
        Application::sharedApplication()->setDelegate(nullptr);
        Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
    }
};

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
        mail->beginAppearanceTransition(true, false);
        EXPECT_FALSE(manager->activeTasksCanBeInterrupted());
    }
    EXPECT_TRUE(manager->activeTasksCanBeInterrupted());
}

} // namespace composers_test
