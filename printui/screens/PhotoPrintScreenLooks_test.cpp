// The photo print screen as the user sees it, on a phone and on a tablet:
// a two-colour photo on the paper preview above the print toolbar, and the
// phone's edit mode with its toolbar of restore and turn buttons.

#include <gtest/gtest.h>

#include "app/shell/MPFirstLaunchController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "printui/screens/GBImagzAdadeViewController.h"
#include "printui/toolbar/testing/ToolbarTestDoubles.h"
#include "ui/testing/UITestImages.h"
#include "ui/testing/UITestStage.h"

namespace photo_print_screen_looks_test {

using platform::testing::spinUntil;

// A landscape photo: orange on the left, blue on the right.
platform::ImageRef twoColourPhoto()
{
    // Each colour fills a 300 by 400 half. The seam is at x = 300, so a turned, mirrored or
    // shifted photo would be plain to see in the picture.
    platform::ImageRenderer renderer({ 600, 400 }, 1.0, true);
    renderer.context().setFillColor(platform::Color(0.95, 0.55, 0.1, 1));
    renderer.context().fillRect({ 0, 0, 300, 400 });
    renderer.context().setFillColor(platform::Color(0.15, 0.35, 0.8, 1));
    renderer.context().fillRect({ 300, 0, 300, 400 });
    return renderer.image();
}

// Every case opens a new screen, waits for its photo, enters edit mode if asked, and compares the
// window with the reference of that case.
TEST(PhotoPrintScreenLooks, PhoneAndTablet)
{
    struct Case {
        platform::Size size;
        platform::UserInterfaceIdiom idiom;
        // Kept apart from the idiom, so the phone appears twice at the same size, once in each
        // mode.
        bool editMode;
        const char* reference;
    } cases[] = {
        { { 320, 568 }, platform::UserInterfaceIdiom::Phone, false, "photo-print-screen-phone.png" },
        { { 320, 568 }, platform::UserInterfaceIdiom::Phone, true, "photo-print-screen-phone-edit.png" },
        { { 1024, 768 }, platform::UserInterfaceIdiom::Pad, false, "photo-print-screen-pad.png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        // First in the pass and so destroyed last, after the stage and the screen.
        platform::testing::TemporaryContainer container;
        // Past the first-launch screens.
        platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
        // The restore icon is supplied in its disabled form, the state the button has while
        // nothing has been edited yet.
        ui_testing::TestImages images;
        for (const char* name : { "icon-settings-normal", "icon-more-normal", "icon-edit-normal", "icon-restore-disabled",
                 "icon-rotate-left-normal", "icon-rotate-right-normal" })
            images.add(name, 24, 24, platform::Color(0.3, 0.3, 0.3, 1));
        ui_testing::MainWindowStage stage(c.size, c.idiom);
        printui_toolbar_testing::ManualPrinterKit printer;
        auto screen = std::dynamic_pointer_cast<GBImagzAdadeViewController>(
            GBPrintViewController::controllerWithImage(twoColourPhoto(), {}));
        ASSERT_TRUE(screen);
        // Given to the print info before the screen is shown, so the first layout already works
        // with this printer.
        screen->printInfo()->setPrinter(printer.printer);
        stage.root->rootNavigation()->setViewControllers({ screen }, false);
        stage.window->layoutIfNeeded();
        // The preview prepares the photo while the run loop turns; a snapshot taken earlier could
        // show the paper without its finished image.
        ASSERT_TRUE(spinUntil([&] { return !screen->previewView()->isProcessingImage(); }));
        // Edit mode opens only after the photo is ready, and the layout below then takes in the
        // change of toolbar.
        if (c.editMode)
            screen->showEditMode();
        stage.window->layoutIfNeeded();
        auto image = platform::snapshotView(*stage.window, 1);
        // The dereference below needs a successful result.
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), c.reference);
    }
}

} // namespace photo_print_screen_looks_test
