// What the selection screens hand the device screens when they load: the
// printer connection screen's search problem view and the one-printer
// page's icons from the device icon manager.

#include <gtest/gtest.h>

#include <fstream>

#include "devices/screens/MPPrinterConnectionViewController.h"
#include "discovery/screens/MPDeviceSearchProblemController.h"
#include "discovery/screens/MPOnzAdadeerFoundViewController.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "discovery/screens/MPSelectionTestSupport.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/Image.h"

namespace selection_installation_test {

using selection_testing::IdiomScope;
using selection_testing::SelectionEnvironment;

TEST(SelectionScreensInstallation, TheConnectionScreenCoversAnEmptyListWithTheSearchPage)
{
    // Declared first so that it is destroyed last: the screen, the window and the problem view are
    // gone before its destructor stops the manager and deletes the folder.
    SelectionEnvironment environment { "installation-search" };
    IdiomScope idiom(false);
    auto screen = MPPrinterConnectionViewController::create(environment.manager());
    auto window = selection_testing::makeWindow(false);
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    // The cast tells the type apart: if the factory made another class, or nothing, the pointer is
    // null and the test ends at the assertion instead of dereferencing it below.
    auto problem = std::dynamic_pointer_cast<MPDeviceSearchProblemController>(screen->searchProblemController());
    ASSERT_TRUE(problem) << "the selection screens' search problem view, not the empty cover";
    auto page = problem->searchViewController();
    EXPECT_EQ(page->view()->superview(), screen->tableViewContainer().get());
    EXPECT_EQ(page->progressTitle(), selection_screens::localized("cSearchingForPrinterEllipsis"));
    EXPECT_EQ(page->progressView()->setUpNewDeviceLinkLabel()->superview(), page->view().get());
    window->setRootViewController(nullptr);
}

TEST(SelectionScreensInstallation, TheOnePrinterPageShowsTheIconManagersIcon)
{
    SelectionEnvironment environment { "installation-icon" };
    IdiomScope idiom(false);
    // A generic icon told apart by its width.
    platform::testing::TemporaryFolder resources;
    // Seven pixels is a width the assertion can recognise: blank(7, 1) is written out as the
    // generic icon and must come back with a pixelWidth of 7.
    auto png = platform::Image::blank(7, 1)->pngData();
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before the page looks for it.
    std::ofstream(resources.file("GenericDeviceIcon.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    const auto previous = platform::Image::resourcesPath();
    platform::Image::setResourcesPathForTesting(resources.path());

    auto page = std::make_shared<MPiPhoneOnzAdadeerFoundViewController>();
    // Asking for the view loads it, so the image view exists before a device is set.
    page->view();
    // The loopback address keeps any fetch from the printer on this machine.
    page->setCurrentDevice(environment.discover("SN-I", "Icon printer", "127.0.0.31"));
    auto icon = page->imageView->image();
    ASSERT_TRUE(icon) << "an icon while the model's own is being fetched";
    EXPECT_EQ(icon->pixelWidth(), 7);
    platform::Image::setResourcesPathForTesting(previous);
}

} // namespace selection_installation_test
