#pragma once
// The stage most screen tests stand on: an application delegate that hands
// out the shell's main view controller, and a key window whose root is that
// controller. Main thread only.

#include <memory>
#include <optional>

#include "app/shell/MPMainViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Window.h"
#include "ui/shell/MPMainController.h"

namespace ui_testing {

// An application delegate whose "mainViewController" is `root`.
class MainViewControllerDelegate : public platform::ApplicationDelegate, public MPMainViewControllerOwner {
public:
    std::shared_ptr<platform::Object> root;
    [[nodiscard]] std::shared_ptr<platform::Object> mainViewController() const override { return root; }
};

// Installs the delegate above and shows a laid-out key window of `size`
// with a new MPMainViewController as root. With an idiom, the device takes
// it before the root is made and drops it again at the end. On the way out
// the window is hidden and the application left without a delegate.
class MainWindowStage {
public:
    explicit MainWindowStage(platform::Size size = { 320, 568 }, std::optional<platform::UserInterfaceIdiom> idiom = std::nullopt)
        : m_setIdiom(idiom.has_value())
    {
        if (idiom)
            platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        root = std::make_shared<MPMainViewController>();
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, size.width, size.height });
        delegate->root = root;
        platform::Application::sharedApplication()->setDelegate(delegate);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    ~MainWindowStage()
    {
        window->setHidden(true);
        platform::Application::sharedApplication()->setDelegate(nullptr);
        if (m_setIdiom)
            platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    MainWindowStage(const MainWindowStage&) = delete;
    MainWindowStage& operator=(const MainWindowStage&) = delete;

    std::shared_ptr<MainViewControllerDelegate> delegate = std::make_shared<MainViewControllerDelegate>();
    std::shared_ptr<MPMainViewController> root;
    std::shared_ptr<platform::Window> window;

private:
    bool m_setIdiom;
};

} // namespace ui_testing
