#pragma once
// What the screen tests of local documents and photos share: a key window
// of the idiom's size whose root is a navigation controller, and taps on
// views as a user makes them. Main thread only.

#include <memory>

#include "platform/foundation/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace documents_screens_testing {

class NavigationStage {
public:
    explicit NavigationStage(platform::UserInterfaceIdiom idiom) : m_idiom(idiom)
    {
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        const bool pad = idiom == platform::UserInterfaceIdiom::Pad;
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, pad ? 768.0 : 320.0, pad ? 1024.0 : 568.0 });
        navigation = std::make_shared<platform::NavigationController>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    ~NavigationStage()
    {
        window->setHidden(true);
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    NavigationStage(const NavigationStage&) = delete;
    NavigationStage& operator=(const NavigationStage&) = delete;

    bool pad() const { return m_idiom == platform::UserInterfaceIdiom::Pad; }
    void push(const platform::ViewControllerRef& controller)
    {
        navigation->pushViewController(controller, false);
        window->layoutIfNeeded();
    }
    // A tap in the middle of `view`; false when the view is not on screen.
    bool tap(const platform::View& view)
    {
        if (view.window() != window.get() || view.isHidden())
            return false;
        const auto frame = view.convertRectTo(view.bounds(), nullptr);
        m_time += 1.0;
        window->tap(frame.center(), m_time);
        window->layoutIfNeeded();
        return true;
    }
    // A tap on a bar item of the navigation bar or the toolbar.
    bool tapItem(const std::shared_ptr<platform::BarButtonItem>& item)
    {
        window->layoutIfNeeded();
        auto view = navigation->navigationBar().viewForItem(item.get());
        if (!view)
            view = navigation->toolbar().viewForItem(item.get());
        return view && tap(*view);
    }

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> navigation;

private:
    platform::UserInterfaceIdiom m_idiom;
    double m_time { 100 };
};

} // namespace documents_screens_testing
