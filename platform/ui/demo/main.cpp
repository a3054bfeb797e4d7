// The toolkit's demonstration: a navigation bar, a grouped table and an
// alert, in a desktop window or headless; or (--notes) a notes screen for
// trying text editing, which prints each edit ("notes: TEXT") on stdout.
//   steward-ui-demo [--headless] [--screenshot=PATH] [--screenshot-scale=1|2] [--idiom=pad|phone] [--zoom=N] [--alert | --notes]
#include <cstring>
#include <iostream>

#include "platform/ui/Window.h"
#include "platform/ui/demo/DemoScreen.h"
#include "platform/ui/demo/NotesScreen.h"
#include "platform/ui/host/WindowHost.h"

int main(int argc, char** argv)
{
    platform::HostOptions options;
    if (!platform::parseHostOptions(argc, argv, options))
        return 2;
    bool alert = false;
    bool notes = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--alert") == 0) {
            alert = true;
        } else if (std::strcmp(argv[i], "--notes") == 0) {
            notes = true;
        } else {
            std::cerr << "unknown option " << argv[i] << "\n";
            return 2;
        }
    }
    std::shared_ptr<platform::Window> window;
    return platform::runApplication(argc, argv, options, [&] {
        window = platform::makeView<platform::Window>();
        if (notes) {
            window->setRootViewController(platform::demo::makeNotesController([](const std::string& part, const std::string& text) {
                std::cout << part << ": " << text << std::endl;
            }));
            window->makeKeyAndVisible();
            return;
        }
        auto root = platform::demo::makeDemoRootController();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        if (alert)
            platform::demo::showDemoAlert(*root);
    });
}
