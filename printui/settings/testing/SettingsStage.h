#pragma once
// A key window showing a navigation stack, and a user's taps on its table
// rows. Test (main) thread only.

#include <memory>

#include "platform/foundation/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

namespace printui_settings_testing {

class StackStage {
public:
    StackStage(const platform::ViewControllerRef& root, platform::UserInterfaceIdiom idiom, platform::Size size = { 320, 568 })
    {
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        navigation = std::dynamic_pointer_cast<platform::NavigationController>(root);
        if (!navigation)
            navigation = std::make_shared<platform::NavigationController>(root);
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, size.width, size.height });
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    ~StackStage()
    {
        window->setHidden(true);
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    StackStage(const StackStage&) = delete;
    StackStage& operator=(const StackStage&) = delete;

    // A tap in the middle of the row, as a finger would; false when the
    // row is not on screen.
    bool tapRow(platform::TableView& table, platform::IndexPath path)
    {
        window->layoutIfNeeded();
        if (!table.cellForRow(path))
            return false;
        auto rect = table.convertRectTo(table.rectForRow(path), window.get());
        m_time += 1;
        window->tap({ rect.midX(), rect.midY() }, m_time);
        window->layoutIfNeeded();
        return true;
    }

    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<platform::Window> window;

private:
    double m_time { 0 };
};

} // namespace printui_settings_testing
