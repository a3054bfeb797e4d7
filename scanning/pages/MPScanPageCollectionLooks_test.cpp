/*
 * Compares the collection in crop mode with stored reference pictures, one for a phone window and
 * one for a tablet window. Each case sets the idiom, gives the pages drawn previews, shows the
 * controller in a window, crops the first page and takes a snapshot. The drawn previews make the
 * picture depend on fixed content instead of scanned files.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/foundation/Device.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "scanning/pages/MPScanPageCollectionController.h"
#include "scanning/pages/PageCollectionTesting.h"

namespace scan_page_collection_looks_test {

using platform::Rect;
using platform::Size;

// A page-like picture: white with a few grey lines of "text".
std::shared_ptr<platform::Image> drawnPage(Size size)
{
    platform::ImageRenderer renderer(size);
    auto& context = renderer.context();
    context.setFillColor(platform::Color::whiteColor());
    context.fillRect({ { 0, 0 }, size });
    context.setFillColor(platform::Color::gray());
    // For a height of 400 the lines start at 40 and follow every 33.3 points, each 10 high, which
    // leaves a tenth of the page free at the top.
    for (double y = size.height * 0.1; y < size.height * 0.9; y += size.height / 12)
        context.fillRect({ size.width * 0.1, y, size.width * 0.8, size.height / 40 });
    return renderer.image();
}

TEST(MPScanPageCollectionLooks, CropModeOnPhoneAndTablet)
{
    struct Case {
        Size window;
        platform::UserInterfaceIdiom idiom;
        const char* reference;
    };
    const Case cases[] = {
        { { 320, 480 }, platform::UserInterfaceIdiom::Phone, "scan-page-collection-crop-phone.png" },
        { { 1024, 768 }, platform::UserInterfaceIdiom::Pad, "scan-page-collection-crop-pad.png" },
    };
    for (const auto& c : cases) {
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        auto source = std::make_shared<scan_pages_testing::PagesSource>(3);
        for (auto& page : source->pages)
            page->setPreviewImage(drawnPage({ 300, 400 }));
        auto controller = std::make_shared<MPScanPageCollectionController>(std::make_shared<platform::CollectionViewFlowLayout>());
        controller->setDataSource(source);
        auto window = platform::makeView<platform::Window>(Rect { { 0, 0 }, c.window });
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        // Crop mode comes first because switching it forgets all stored crops; the other order
        // would show an uncropped page.
        controller->setInCropMode(true);
        // Leaves margins of 0.125 at left and right and 0.25 at top and bottom.
        controller->applyCropRect({ 0.125, 0.25, 0.75, 0.5 }, 0);
        window->layoutIfNeeded();

        auto image = platform::snapshotView(*window, 1);
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), c.reference);
        window->setHidden(true);
    }
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

} // namespace scan_page_collection_looks_test
