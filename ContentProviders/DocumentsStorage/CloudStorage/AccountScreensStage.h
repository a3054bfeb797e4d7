#pragma once
// The stage of the account screens' tests: the window of an idiom (a
// tablet in landscape) with the shell's main controller, a navigation
// controller shown over it, taps on views, rows and bar items, and a
// picture of the window. Main thread only.

#include <memory>
#include <string>

#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableViewController.h"
#include "ui/MPNavigationController.h"
#include "ui/testing/UITestStage.h"

namespace accounts_testing {

class Stage {
public:
    explicit Stage(platform::UserInterfaceIdiom idiom)
        : main(idiom == platform::UserInterfaceIdiom::Pad ? platform::Size { 1024, 768 } : platform::Size { 320, 568 }, idiom)
    {
    }
    void show(const platform::ViewControllerRef& root)
    {
        navigation = std::make_shared<MPNavigationController>(root);
        main.root->showModalController(navigation, false, {});
        settle();
    }
    void settle()
    {
        (void)platform::testing::spinUntil([] { return !platform::Animator::shared().isAnimating(); }, 5);
        main.window->layoutIfNeeded();
    }
    platform::ViewController* top() const { return navigation->topViewController(); }
    bool tap(const platform::View& view)
    {
        if (view.window() != main.window.get() || view.isHidden())
            return false;
        main.window->tap(view.convertRectTo(view.bounds(), nullptr).center(), m_time += 1);
        settle();
        return true;
    }
    bool tapRow(platform::TableViewController& screen, int row, int section = 0)
    {
        auto table = screen.tableView();
        auto cell = table->cellForRow(platform::IndexPath::forRow(row, section));
        return cell && tap(*cell);
    }
    bool tapItem(const std::shared_ptr<platform::BarButtonItem>& item)
    {
        main.window->layoutIfNeeded();
        auto view = navigation->navigationBar().viewForItem(item.get());
        return view && tap(*view);
    }
    // The first button inside `view` whose normal title is `title`.
    static std::shared_ptr<platform::Button> button(const std::shared_ptr<platform::View>& view, const std::string& title)
    {
        if (auto found = std::dynamic_pointer_cast<platform::Button>(view))
            if (found->titleForState(platform::ControlStateNormal) == title)
                return found;
        for (const auto& child : view->subviews())
            if (auto found = button(child, title))
                return found;
        return nullptr;
    }
    std::shared_ptr<platform::Image> picture() const
    {
        main.window->layoutIfNeeded();
        auto image = platform::snapshotView(*main.window, 1);
        return image.ok() ? image.value() : nullptr;
    }

    ui_testing::MainWindowStage main;
    std::shared_ptr<MPNavigationController> navigation;

private:
    double m_time { 100 };
};

} // namespace accounts_testing
