/*
 * Checks four parts of the shell: the builder lookup by screen class, the builder's button
 * colours, the root controller's navigation and modal handling, and the shared list of background
 * tasks. The root controller tests first put the controller in a key, visible window and turn
 * animation off, so results can be read straight after a call. The task test works on a
 * process-wide manager, so it empties the list before and after use.
 */
#include <gtest/gtest.h>

#include "app/shell/MPBackgroundTaskManager.h"
#include "app/shell/MPMainViewController.h"
#include "app/shell/MPUIManager.h"
#include "app/shell/MPUIScreenBuilder.h"
#include "platform/ui/Window.h"

namespace shell_test {

using namespace platform;

class OtherBuilder : public MPUIScreenBuilder { };

// A task whose activity and answer to a URL are plain flags the test can flip. It keeps the
// delegate it is handed, which shows whether the manager has set or cleared it.
struct Job : MPBackgroundTask {
    bool active { false };
    bool interruptible { true };
    std::shared_ptr<MPBackgroundTaskDelegate> delegate;
    bool canBeInterruptedByOpeningURL(const URL&) override { return interruptible; }
    std::shared_ptr<MPBackgroundTaskDelegate> backgroundTaskDelegate() const override { return delegate; }
    void setBackgroundTaskDelegate(const std::shared_ptr<MPBackgroundTaskDelegate>& d) override { delegate = d; }
    bool hasBackgroundActivity() const override { return active; }
};


TEST(UIManager, BuilderByClassNameElseDefault)
{
    MPUIManager manager;
    // Neither a registered builder nor a default exists yet, so the lookup gives null.
    EXPECT_FALSE(manager.UIBuilderForClass(&ViewController::staticClass()));
    auto standard = std::make_shared<MPUIScreenBuilder>();
    auto other = std::make_shared<MPUIScreenBuilder>();
    manager.setDefaultUIBuilder(standard);
    manager.setUIBuilder(other, &NavigationController::staticClass());
    // This call and the next must change nothing: a null builder must not hide the default for
    // ViewController, and a null class has no name to be filed under.
    manager.setUIBuilder(nullptr, &ViewController::staticClass());
    manager.setUIBuilder(other, nullptr);
    EXPECT_EQ(manager.UIBuilderForClass(&NavigationController::staticClass()), other);
    EXPECT_EQ(manager.UIBuilderForClass(&ViewController::staticClass()), standard);
    EXPECT_EQ(manager.UIBuilderForClass(nullptr), standard);
}

TEST(UIScreenBuilder, ButtonTitleColoursByType)
{
    MPUIScreenBuilder builder;
    // Components run from 0 to 1, so they are scaled by 255 to compare them with 8-bit values; the
    // tolerance takes up floating-point error. Type 1 is the dark grey set, while 2 and 0 both
    // lead to the blue one.
    EXPECT_NEAR(builder.buttonTitleColorWithType(1, ControlStateNormal).red() * 255, 60, 1e-6);
    EXPECT_NEAR(builder.buttonTitleColorWithType(2, ControlStateHighlighted).blue() * 255, 187, 1e-6);
    EXPECT_NEAR(builder.buttonTitleColorWithType(0, ControlStateDisabled).red() * 255, 127, 1e-6);
    auto selected = builder.selectedBackgroundView()->backgroundColor();
    ASSERT_TRUE(selected);
    EXPECT_DOUBLE_EQ(selected->green(), 0.6);
}

TEST(MainViewController, PushingAScreenTwicePopsBackToIt)
{
    auto root = std::make_shared<MPMainViewController>();
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto a = std::make_shared<ViewController>();
    auto b = std::make_shared<ViewController>();
    root->pushController(a, false);
    root->pushController(b, false);
    // a already lies under b, so this goes back to it: bottom screen, a, b becomes bottom screen,
    // a, hence the count of 2.
    root->pushController(a, false);
    EXPECT_EQ(root->rootNavigation()->viewControllers().size(), 2u);
    EXPECT_EQ(root->rootNavigation()->topViewController(), a.get());
    // The count stays at 2 because b takes the place of a instead of going on top of it.
    root->setController(b, false);
    EXPECT_EQ(root->rootNavigation()->viewControllers().size(), 2u);
    EXPECT_EQ(root->rootNavigation()->topViewController(), b.get());
    root->popToRootControllerAnimated(false);
    EXPECT_EQ(root->rootNavigation()->viewControllers().size(), 1u);
    window->setHidden(true);
}

TEST(MainViewController, ModalShowAndHideRunTheirCompletions)
{
    auto root = std::make_shared<MPMainViewController>();
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    int hidden = 0;
    root->hideModalViewControllerAnimated(false, [&] { ++hidden; }); // nothing presented: at once
    EXPECT_EQ(hidden, 1);
    auto modal = std::make_shared<ViewController>();
    bool shown = false;
    root->showModalController(modal, false, [&] { shown = true; });
    EXPECT_TRUE(shown);
    EXPECT_EQ(root->presentedViewController(), modal.get());
    root->hideModalViewControllerAnimated(false, [&] { ++hidden; });
    EXPECT_EQ(hidden, 2);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    window->setHidden(true);
}

TEST(BackgroundTaskManager, ListsEachTaskOnceAndAnswersForActiveOnes)
{
    // Tasks left in the shared manager by another test would upset the counts below.
    MPBackgroundTaskManager::sharedManager()->removeAllBackgroundTasks();
    auto manager = MPBackgroundTaskManager::sharedManager();
    EXPECT_EQ(MPBackgroundTaskManaging::sharedManager(), manager);
    // The manager is handed plain pointers to these locals, so both must be off its list before
    // the test returns.
    Job idle, busy;
    busy.active = true;
    manager->addBackgroundTask(&idle);
    manager->addBackgroundTask(&busy);
    manager->addBackgroundTask(&busy);
    EXPECT_EQ(manager->backgroundTasks().size(), 2u);
    EXPECT_TRUE(busy.delegate);
    EXPECT_EQ(manager->numberOfActiveTasks(), 1);
    idle.interruptible = false; // not active: not asked
    EXPECT_TRUE(manager->activeTasksCanBeInterruptedByOpeningURL(URL::parse("wexmoor://setupNewDevice").value()));
    // busy is the one active task, so its refusal alone turns the answer to false.
    busy.interruptible = false;
    EXPECT_FALSE(manager->activeTasksCanBeInterruptedByOpeningURL(URL::parse("wexmoor://setupNewDevice").value()));
    manager->removeBackgroundTask(&busy);
    EXPECT_FALSE(busy.delegate);
    manager->removeBackgroundTask(&busy); // not listed: nothing
    manager->removeAllBackgroundTasks();
    EXPECT_FALSE(idle.delegate);
    EXPECT_TRUE(manager->backgroundTasks().empty());
}

} // namespace shell_test
