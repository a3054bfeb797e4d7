// The multi-photo print screen as the user sees it, on a phone and on a
// tablet: the first of two photos on the paper preview, inset by the gap
// between pages, above the print toolbar (the page navigator hidden, as it
// is two seconds after a page change).

#include <gtest/gtest.h>

#include "app/shell/MPFirstLaunchController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "printui/pdf/GBPageNavigationViewController.h"
#include "printui/preview/GBImagePreviewView.h"
#include "printui/screens/MPComplexImagzAdadeViewController.h"
#include "printui/toolbar/testing/ToolbarTestDoubles.h"
#include "ui/testing/UITestImages.h"
#include "ui/testing/UITestStage.h"

namespace multi_photo_screen_looks_test {

using platform::testing::spinUntil;

// A photo of two colour halves.
class TwoColourAsset : public MPAsset {
public:
    TwoColourAsset(std::string id, platform::Color left, platform::Color right) : m_id(std::move(id))
    {
        // The halves cover x from 0 to 300 and from 300 to 600 at full height, so no pixel of the
        // 600 by 400 image stays unpainted and a mirrored or wrongly cropped photo would change
        // the picture.
        platform::ImageRenderer renderer({ 600, 400 }, 1.0, true);
        renderer.context().setFillColor(left);
        renderer.context().fillRect({ 0, 0, 300, 400 });
        renderer.context().setFillColor(right);
        renderer.context().fillRect({ 300, 0, 300, 400 });
        m_image = renderer.image();
    }
    const std::string& identifier() const override { return m_id; }
    // All three sizes return the same 600 by 400 image, so the pixels on the paper do not depend
    // on which of them the screen asks for.
    platform::ImageRef thumbnail() const override { return m_image; }
    platform::ImageRef fullScreenImage() const override { return m_image; }
    platform::ImageRef fullResolutionImage() const override { return m_image; }
    bool isPhoto() const override { return true; }
    void invalidate() override { setValidFlag(false); }

private:
    std::string m_id;
    platform::ImageRef m_image;
};

// Each case builds the whole environment anew, lets both photos load, fixes what would vary with
// time, and compares a snapshot of the window with the reference named in the case.
TEST(MultiPhotoPrintScreenLooks, PhoneAndTablet)
{
    struct Case {
        platform::Size size;
        platform::UserInterfaceIdiom idiom;
        const char* reference;
    } cases[] = {
        { { 320, 568 }, platform::UserInterfaceIdiom::Phone, "multi-photo-print-screen-phone.png" },
        { { 1024, 768 }, platform::UserInterfaceIdiom::Pad, "multi-photo-print-screen-pad.png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        // Declared first in the pass, so it is destroyed last, after the screen, the stage and the
        // images that were made while it existed.
        platform::testing::TemporaryContainer container;
        platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
        // Plain grey squares take the place of the toolbar's icons under the names listed here.
        ui_testing::TestImages images;
        for (const char* name : { "icon-settings-normal", "icon-more-normal" })
            images.add(name, 24, 24, platform::Color(0.3, 0.3, 0.3, 1));
        ui_testing::MainWindowStage stage(c.size, c.idiom);
        printui_toolbar_testing::ManualPrinterKit printer;
        const std::vector<MPAssetRef> photos {
            std::make_shared<TwoColourAsset>("first", platform::Color(0.95, 0.55, 0.1, 1), platform::Color(0.15, 0.35, 0.8, 1)),
            std::make_shared<TwoColourAsset>("second", platform::Color(0.2, 0.7, 0.3, 1), platform::Color(0.8, 0.2, 0.5, 1)),
        };
        auto screen = std::make_shared<MPComplexImagzAdadeViewController>();
        ASSERT_TRUE(screen->initWithImages(photos, {}));
        // The printer is chosen before the screen enters the navigation stack, so the first layout
        // below already has it.
        screen->printInfo()->setPrinter(printer.printer);
        stage.root->rootNavigation()->setViewControllers({ screen }, false);
        stage.window->layoutIfNeeded();
        // Checked before the loop, which would pass without testing anything if the list were
        // empty.
        ASSERT_EQ(screen->previewControllers().size(), 2u);
        // Preview views arrive only while the run loop turns. Both pages are waited for, though
        // the picture shows the first, so no load is still under way at the snapshot.
        for (const auto& page : screen->previewControllers())
            ASSERT_TRUE(spinUntil([&] { return page->previewView() != nullptr; })) << "a photo never showed";
        // Hidden directly instead of waiting for it to go by itself; the layout that follows
        // brings the window up to date before it is drawn.
        screen->pageNavigator()->hide(false);
        stage.window->layoutIfNeeded();
        auto image = platform::snapshotView(*stage.window, 1);
        // Stops here on failure, because the next line dereferences the value.
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), c.reference);
    }
}

} // namespace multi_photo_screen_looks_test
