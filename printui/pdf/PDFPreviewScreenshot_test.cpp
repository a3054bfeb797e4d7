// The document preview as the user sees it, on a phone and on a tablet:
// the first page of a three-page document on a Letter sheet with its
// margins, and the page navigator floating over it.

#include <gtest/gtest.h>

#include "platform/foundation/Device.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "printui/pdf/GBPDFDocumentPreviewView.h"
#include "printui/pdf/GBPageNavigationViewController.h"
#include "printui/pdf/testing/PDFPreviewFixtures.h"

namespace pdf_preview_screenshot_test {

using platform::Rect;
using platform::Size;
using platform::UserInterfaceIdiom;

// Each row builds the whole screen anew, waits for the first page and compares a snapshot of the
// window with the stored picture for that size.
TEST(PDFPreviewScreenshot, LooksAtPhoneAndTabletSizeWithTheNavigator)
{
    struct Case {
        Size size;
        UserInterfaceIdiom idiom;
        const char* reference;
    };
    const Case cases[] = {
        { { 320, 568 }, UserInterfaceIdiom::Phone, "pdf-preview-phone.png" },
        { { 1024, 768 }, UserInterfaceIdiom::Pad, "pdf-preview-pad.png" },
    };
    platform::testing::TemporaryFolder folder;
    std::string path = folder.file("document.pdf");
    ASSERT_TRUE(platform::testing::writePDFTestFile(path, printui_pdf_testing::numberedPages(3)));
    for (const auto& c : cases) {
        // The device object is shared, so the idiom is set before any view is built and stays in
        // force until the window and its views have been destroyed at the end of the inner block.
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        {
            auto window = platform::makeView<platform::Window>(Rect { { 0, 0 }, c.size });
            window->makeKeyAndVisible();
            // The print screen's content area, below the status bar.
            Size area { c.size.width, c.size.height - 20 };
            // The content starts 20 points down and is 20 points shorter than the window: 320 x
            // 548 on the phone and 1024 x 748 on the tablet.
            auto content = platform::makeView<platform::View>(Rect { { 0, 20 }, area });
            window->addSubview(content);
            auto preview = GBPDFDocumentPreviewView::create({ { 0, 0 }, area });
            preview->setPrintInfo(printui_pdf_testing::settingsWithPaper("Letter", 3));
            preview->setPDFDocument(platform::PDFFile::open(path));
            content->addSubview(preview);
            // The strip of 20 points above the content belongs to the window; giving it the
            // preview's colour makes the picture uniform there.
            window->setBackgroundColor(preview->backgroundColor());

            auto navigator = std::make_shared<GBPageNavigationViewController>();
            navigator->setContainerSize(area);
            navigator->setTotalPagesCount(preview->pageCount());
            // visiblePageIndex counts from 0 and the navigator from 1, so the first page is passed
            // as 1.
            navigator->setCurrentPageNumber(preview->visiblePageIndex() + 1);
            navigator->addToParentView(*content);
            navigator->updateContentWithOrientation(1);
            navigator->showForTime(2, false);

            // The page image arrives later through the run loop. The paper view may not exist yet
            // when the wait starts, so it is checked for null before being asked whether it is
            // loading.
            ASSERT_TRUE(platform::testing::spinUntil([&] {
                auto first = preview->paperViewWithIndex(0);
                return !preview->isLoadingImage() && first && !first->isLoading();
            })) << c.reference;
            // Any layout still pending is carried out now, so that the snapshot shows final
            // positions.
            window->layoutIfNeeded();
            auto image = platform::snapshotView(*window, 1);
            ASSERT_TRUE(image.ok()) << c.reference;
            platform::testing::expectMatchesReference(*image.value(), c.reference);
            // The navigator and window are taken off the screen before the next row puts up its
            // own.
            navigator->removeFromParentView();
            window->setHidden(true);
        }
        // Clears the override so that later tests do not run under this row's idiom.
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
}

} // namespace pdf_preview_screenshot_test
