// The tablet printer-settings container with a master of the test's own.

#include <gtest/gtest.h>

#include "app/settings/MPiPadSettingsSplitViewController.h"
#include "app/shell/MPMainViewController.h"
#include "platform/foundation/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace ipad_settings_split_test {

// Plays the master's part: show and push send requests through the delegate that create()
// installed. Both lock it unchecked, so they may only be called while the container is alive.
class Master : public platform::ViewController, public IMPiPadSettingsMasterViewController, public MPURLHandler {
public:
    std::weak_ptr<IMPiPadSettingsMasterViewControllerDelegate> delegate;
    void setDelegate(std::weak_ptr<IMPiPadSettingsMasterViewControllerDelegate> d) override { delegate = std::move(d); }
    // The host is optional, so a URL without one compares unequal and is refused.
    bool canHandleURL(const platform::URL& url) override { return url.host() == std::optional<std::string>("printer-settings"); }
    bool handleURL(const platform::URL& url) override { return canHandleURL(url); }
    void show(const platform::ViewControllerRef& c) { delegate.lock()->settingsMasterViewControllerWantsToShowControllerAnimated(*this, c, false); }
    void push(const platform::ViewControllerRef& c) { delegate.lock()->settingsMasterViewControllerWantsToPushControllerAnimated(*this, c, false); }
};

// Implementing the composite interface is what makes the container route this screen to the left
// pane. The master is held weakly because its navigation stack holds this list.
class SubList : public platform::ViewController, public IMPCompositeContentViewController {
public:
    std::weak_ptr<platform::ViewController> master;
    std::shared_ptr<platform::ViewController> compositeDelegate() const override { return master.lock(); }
    void setCompositeDelegate(std::weak_ptr<platform::ViewController> m) override { master = std::move(m); }
};

class PrinterSettingsSplit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The idiom belongs to the shared device object and would leak into later tests, hence the
        // reset in TearDown.
        platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
        MPMainViewController::setupUIBuilder(); // the default theme, as the root controller installs it
        // Must be set before create(), which calls the maker once. The closure captures the
        // fixture, so TearDown has to clear it before the fixture dies.
        MPiPadSettingsSeams::masterMaker() = [this] { return master; };
        window->setRootViewController(outer);
        window->makeKeyAndVisible();
        split = MPiPadSettingsSplitViewController::create();
        // Pushing onto a visible navigation lets the container appear; only then is the outer
        // navigation recorded and its bar hidden, which the tests of the bar and back button rely
        // on.
        outer->pushViewController(split, false);
        window->layoutIfNeeded();
    }

    void TearDown() override
    {
        MPiPadSettingsSeams::masterMaker() = nullptr;
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
        window->setHidden(true);
    }

    std::shared_ptr<Master> master = std::make_shared<Master>();
    std::shared_ptr<platform::ViewController> home = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::NavigationController> outer = std::make_shared<platform::NavigationController>(home);
    std::shared_ptr<platform::Window> window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 1024, 768 });
    std::shared_ptr<MPiPadSettingsSplitViewController> split;
};

// Two shows of one list leave two screens on the left, the master as root and the list once. The
// refused push leaves the right pane with its placeholder alone.
TEST_F(PrinterSettingsSplit, ACompositeScreenGoesToTheLeftPaneOnce)
{
    EXPECT_TRUE(outer->isNavigationBarHidden());
    auto list = std::make_shared<SubList>();
    master->show(list);
    master->show(list);
    EXPECT_EQ(split->masterNavigationController()->viewControllers().size(), 2u);
    EXPECT_EQ(list->compositeDelegate(), master);
    master->push(list);
    EXPECT_EQ(split->detailNavigationController()->viewControllers().size(), 1u) << "a composite is never pushed on the right";
}

// The second push of b is skipped, so the count is 1 + 2 = 3. Showing c then replaces all three.
TEST_F(PrinterSettingsSplit, AShownScreenReplacesTheRightPaneAndPushesAreOnce)
{
    auto a = std::make_shared<platform::ViewController>();
    auto b = std::make_shared<platform::ViewController>();
    master->push(a);
    master->push(b);
    master->push(b);
    EXPECT_EQ(split->detailNavigationController()->viewControllers().size(), 3u) << "the placeholder, a and b";
    auto c = std::make_shared<platform::ViewController>();
    master->show(c);
    ASSERT_EQ(split->detailNavigationController()->viewControllers().size(), 1u);
    EXPECT_EQ(split->detailNavigationController()->viewControllers().front(), c);
}

// Calls the handler directly rather than tapping the button. The outer bar returns through
// viewWillDisappear, not through onBackButton itself.
TEST_F(PrinterSettingsSplit, TheBackButtonLeavesAndRestoresTheOuterBar)
{
    ASSERT_TRUE(master->navigationItem().leftBarButtonItem());
    split->onBackButton();
    window->layoutIfNeeded();
    EXPECT_EQ(outer->topViewController(), home.get());
    EXPECT_FALSE(outer->isNavigationBarHidden());
}

// The container has no URL rules of its own, so both answers come from the master's host
// comparison.
TEST_F(PrinterSettingsSplit, URLsAreTheMastersToTake)
{
    EXPECT_TRUE(split->canHandleURL(*platform::URL::parse("wexmoor://printer-settings")));
    EXPECT_FALSE(split->canHandleURL(*platform::URL::parse("wexmoor://tour")));
    EXPECT_TRUE(split->handleURL(*platform::URL::parse("wexmoor://printer-settings")));
}

} // namespace ipad_settings_split_test
