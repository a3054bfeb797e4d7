#pragma once
// The stage of the named services' window tests: the shell's window of an
// idiom's size (the tablet in landscape) with the screen under test in a
// navigation controller over the main controller; taps, a finger pulling a
// list down, a picture of the window; the first screen of a class shown
// anywhere in the window; a simulator certificate's DER. Main thread only.

#include <memory>
#include <string>

#include "ContentProviders/DocumentsStorage/Screens/MPFilesTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPiPadFilesRootViewController.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "ui/MPNavigationController.h"
#include "ui/testing/UITestStage.h"

namespace cloud_window_testing {

[[nodiscard]] inline std::string idiomName(platform::UserInterfaceIdiom idiom)
{
    return idiom == platform::UserInterfaceIdiom::Pad ? "pad" : "phone";
}

// The leaf certificate's DER from its PEM.
[[nodiscard]] inline std::string derOf(const std::string& pem)
{
    std::string body = pem.substr(pem.find('\n') + 1);
    body = body.substr(0, body.find("-----END"));
    auto bytes = platform::Base64::decode(body, true).value_or(platform::Data());
    return std::string(bytes.begin(), bytes.end());
}

// The files screen of an idiom, where a user adds and opens accounts: the
// phone's files list, or the tablet's split screen, whose sources list is
// the files list once the split screen is on a stage (`shown()`).
struct FilesScreen {
    explicit FilesScreen(platform::UserInterfaceIdiom idiom)
    {
        if (idiom == platform::UserInterfaceIdiom::Pad) {
            split = std::make_shared<MPiPadFilesRootViewController>();
            root = split;
        } else {
            files = std::make_shared<MPiPhoneFilesContentViewController>();
            root = files;
        }
    }
    void shown()
    {
        if (split)
            files = split->contentNavigationController()->contentViewController();
    }
    std::shared_ptr<MPFilesTableViewController> files;
    std::shared_ptr<MPiPadFilesRootViewController> split;
    platform::ViewControllerRef root;
};

class Stage {
public:
    Stage(platform::UserInterfaceIdiom idiom, const platform::ViewControllerRef& root)
        : m_stage(std::make_shared<ui_testing::MainWindowStage>(
              idiom == platform::UserInterfaceIdiom::Pad ? platform::Size { 1024, 768 } : platform::Size { 320, 568 }, idiom))
        , navigation(std::make_shared<MPNavigationController>(root))
        , window(m_stage->window)
    {
        m_stage->root->showModalController(navigation, false, {});
        settle();
    }
    void settle()
    {
        (void)platform::testing::spinUntil([] { return !platform::Animator::shared().isAnimating(); }, 5);
        window->layoutIfNeeded();
    }
    // False when the view is not on screen.
    bool tap(const platform::View& view)
    {
        if (view.window() != window.get() || view.isHidden())
            return false;
        window->tap(view.convertRectTo(view.bounds(), nullptr).center(), m_time += 1);
        settle();
        return true;
    }
    bool tapRow(platform::TableView& table, int row, int section = 0)
    {
        auto cell = table.cellForRow(platform::IndexPath::forRow(row, section));
        return cell && tap(*cell);
    }
    // A finger put on the list's top and moved down in small steps until
    // the list is pulled beyond `beyond` points, then lifted. False when
    // the list never got that far.
    bool pullDown(platform::ScrollView& list, double beyond)
    {
        const platform::Rect frame = list.convertRectTo(list.bounds(), nullptr);
        const platform::Point start { frame.center().x, frame.origin.y + 40 };
        window->touchDown(start, m_time += 1);
        platform::Point at = start;
        for (int step = 0; step < 60 && list.contentOffset().y > -beyond; ++step) {
            at.y += 10;
            window->touchMove(at, m_time += 0.02);
        }
        const bool far = list.contentOffset().y <= -beyond;
        window->touchUp(at, m_time += 0.02);
        (void)platform::testing::spinUntil([&list] { return !list.isDecelerating(); }, 5);
        settle();
        return far;
    }
    [[nodiscard]] std::shared_ptr<platform::Image> picture() const
    {
        window->layoutIfNeeded();
        auto image = platform::snapshotView(*window, 1);
        return image.ok() ? image.value() : nullptr;
    }

private:
    std::shared_ptr<ui_testing::MainWindowStage> m_stage;
    double m_time { 100 };

public:
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<platform::Window> window;
};

// The first screen of that class shown anywhere from `root` down: among
// the children, in navigation stacks and in presented screens.
template <class T>
[[nodiscard]] std::shared_ptr<T> presented(const platform::ViewControllerRef& root)
{
    if (!root)
        return nullptr;
    if (auto found = std::dynamic_pointer_cast<T>(root))
        return found;
    for (const auto& child : root->childViewControllers())
        if (auto found = presented<T>(child))
            return found;
    if (auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(root))
        for (const auto& shown : navigation->viewControllers())
            if (auto found = presented<T>(shown))
                return found;
    return presented<T>(root->presentedViewControllerRef());
}

} // namespace cloud_window_testing
