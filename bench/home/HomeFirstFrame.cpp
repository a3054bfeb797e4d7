// A cold start of the home screen, headless, on the built-in demo printer:
// the root controller and the home screen in a key window, the demo printer
// started; as soon as the home screen shows it, the window is laid out and
// drawn once (to the PNG named by --screenshot=PATH) and the program ends.
// bench_home_start times it from the outside.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/home/MPHomeScreenViewController.h"
#include "app/shell/MPFirstLaunchController.h"
#include "app/shell/MPMainViewController.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "ui/shell/MPMainController.h"

namespace home_first_frame {

class Delegate final : public platform::ApplicationDelegate, public MPMainViewControllerOwner {
public:
    std::shared_ptr<platform::Object> root;
    std::shared_ptr<platform::Object> mainViewController() const override { return root; }
};

} // namespace home_first_frame

int main(int argc, char** argv)
{
    std::string screenshot = "home-first-frame.png";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--screenshot=", 13) == 0)
            screenshot = argv[i] + 13;
    }
    // A fresh installation every run: nothing cached from the last one.
    auto container = std::filesystem::temp_directory_path() / ("home-first-frame-" + std::to_string(::getpid()));
    std::filesystem::create_directories(container);
    platform::Container::setRoot(container.string());

    // Past the first launch: the root controller shows its navigation.
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
    auto delegate = std::make_shared<home_first_frame::Delegate>();
    auto root = std::make_shared<MPMainViewController>();
    delegate->root = root;
    platform::Application::sharedApplication()->setDelegate(delegate);
    auto window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto home = MPHomeScreenViewController::homeScreenViewController();
    root->rootNavigation()->setViewControllers({ home }, false);
    auto manager = MPDevicesManager::defaultManager();
    manager->startVirtualDevice();
    bool shown = platform::testing::spinUntil([&] { return home->device() && home->device()->isAvailable(); }, 60);
    window->layoutIfNeeded();
    window->layoutIfNeeded();
    auto failure = platform::writeScreenshot(*window, screenshot, 1);
    manager->stop();
    // Written now, while the folder is still there: at exit it would be
    // made again and left behind.
    bool saved = platform::UserDefaults::standardUserDefaults()->synchronize();
    (void)saved; // the run is over either way
    std::filesystem::remove_all(container);
    if (!shown || failure) {
        std::fprintf(stderr, "home-first-frame: %s\n", shown ? "the frame could not be written" : "the demo printer did not appear");
        return 1;
    }
    return 0;
}
