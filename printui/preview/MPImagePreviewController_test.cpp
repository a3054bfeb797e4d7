// One page of the multi-photo screen: the photo is read off the main
// thread and shown on the paper with editing off, or an error panel when
// it cannot be read; roll paper gets a sheet as long as the photo needs;
// the page follows the screen's print info and passes its touches on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <limits>
#include <thread>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/Screen.h"
#include "printui/preview/GBImagePreviewView.h"
#include "printui/preview/MPImagePreviewController.h"
#include "printui/preview/testing/PreviewTestSupport.h"
#include "ui/MPErrorStatusViewController.h"
#include "ui/MPProgressView.h"

namespace image_preview_controller_test {

using platform::Rect;
using platform::Size;
using preview_testing::FileAsset;
using preview_testing::fixture;
using preview_testing::letterPrintInfo;

// The multi-photo screen as far as a page goes: it counts the touches it gets.
class RecordingScreen : public platform::ViewController {
public:
    // Adds the size of the set, not one per call, so a single call carrying two fingers counts as
    // 2.
    void touchesBegan(const platform::TouchSet& touches, const platform::Event&) override { began += touches.size(); }
    void touchesEnded(const platform::TouchSet& touches, const platform::Event&) override { ended += touches.size(); }
    std::size_t began { 0 }, ended { 0 };
};

// The progress controller goes away when loading ends, whether with a preview or with the error
// panel, so this alone does not mean success. It asks hasProgressController() because
// progressController() could make one on first use and so change what is being tested.
bool loaded(const MPImagePreviewController& page) { return !page.hasProgressController(); }

TEST(MPImagePreviewController, ReadsThePhotoOffTheMainThreadAndShowsItOnPaper)
{
    // The test keeps its own pointer to the asset so that it can ask afterwards which thread did
    // the read.
    auto asset = std::make_shared<FileAsset>(fixture("turned-photo.jpg"));
    auto page = MPImagePreviewController::initWithAsset(asset);
    // Loading has already begun, but its result is handled on the main thread, which is busy here
    // until the test spins the run loop. The print info is therefore in place before any preview
    // is made.
    page->setPrintInfo(letterPrintInfo());
    // The first, plain view already sits in the screen's scroll view.
    auto container = platform::makeView<platform::View>(Rect { 0, 0, 320, 568 });
    // The frame differs from the container's bounds on purpose: x 5 and width 310 against 0 and
    // 320. The frame check after loading can then tell a frame taken over from the first view from
    // one that merely fills the container.
    page->view()->setFrame({ 5, 0, 310, 568 });
    container->addSubview(page->view());
    ASSERT_TRUE(page->hasProgressController()) << "the loading overlay shows at once";
    EXPECT_TRUE(page->imageTransform().isIdentity()) << "no preview yet";

    // Spinning lets the main thread take in the finished read; a plain wait would block the very
    // thread that has to end the loading.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return loaded(*page); }));
    EXPECT_NE(asset->readOnThread, std::this_thread::get_id());
    auto preview = page->previewView();
    ASSERT_TRUE(preview);
    // Loading replaces the page's view, so a pointer to view() taken before this point would no
    // longer be the page's view.
    EXPECT_EQ(page->view(), preview);
    EXPECT_EQ(preview->superview(), container.get()) << "the preview takes the first view's place";
    EXPECT_EQ(container->subviews().size(), 1u);
    EXPECT_EQ(preview->frame(), (Rect { 5, 0, 310, 568 }));
    EXPECT_FALSE(preview->isUserInteractionEnabled()) << "editing is off on a page";
    EXPECT_TRUE(preview->allowAutolayout());
    // The very same object, not a copy: letter paper has a fixed length, so updatedPrintInfo()
    // hands back the print info as it is.
    EXPECT_EQ(preview->printInfo(), page->printInfo());
    EXPECT_EQ(preview->originalImageSize(), (Size { 400, 600 }));
    EXPECT_EQ(preview->image(), page->image());
    EXPECT_FALSE(page->errorStatusController());
    // The page's transform is its preview's: the photo fills the page.
    EXPECT_EQ(page->imageTransform(), preview->imageTransform());
    EXPECT_FALSE(page->imageTransform().isIdentity());
}

TEST(MPImagePreviewController, AnUnreadablePhotoShowsTheErrorPanel)
{
    for (const char* name : { "", "empty.jpg", "truncated.jpg", "png-named.jpg" }) {
        SCOPED_TRACE(name);
        // An empty name stays an empty path, for which FileAsset returns null without opening
        // anything; fixture("") would give the path of the folder instead.
        const std::string path = *name ? fixture(name) : std::string();
        // The expected outcome comes from the platform's own decoder, so the test does not settle
        // which damaged files can be read. It demands that the page agrees: a preview if the file
        // decodes, otherwise the panel, and never both.
        const bool decodes = !path.empty() && platform::Image::fromFile(path);
        auto page = MPImagePreviewController::initWithAsset(std::make_shared<FileAsset>(path));
        page->setPrintInfo(letterPrintInfo());
        ASSERT_TRUE(platform::testing::spinUntil([&] { return loaded(*page); }));
        EXPECT_EQ(static_cast<bool>(page->previewView()), decodes);
        EXPECT_EQ(static_cast<bool>(page->errorStatusController()), !decodes);
        if (decodes)
            continue;
        auto panel = page->errorStatusController();
        EXPECT_EQ(panel->imageType(), 2);
        EXPECT_EQ(panel->statusMessage(), platform::localized("cUnableToReadImage"));
        // Guards the comparison above, which would also hold if both sides were just the bare key.
        EXPECT_NE(panel->statusMessage(), "cUnableToReadImage") << "the text is in the strings table";
        EXPECT_EQ(panel->view()->superview(), page->view().get());
        ASSERT_TRUE(panel->statusLabel);
        EXPECT_NEAR(panel->statusLabel->textColor().red(), 2.0 / 3, 1e-9);
        EXPECT_TRUE(page->imageTransform().isIdentity());
        page->paperSizeDidChange(); // nothing to bring up to date
    }
}

TEST(MPImagePreviewController, RollPaperGetsASheetAsLongAsThePhotoNeeds)
{
    auto page = MPImagePreviewController::initWithAsset(std::make_shared<FileAsset>(fixture("turned-photo.jpg")));
    auto roll = letterPrintInfo();
    // The height of 0 leaves the paper's length open, as does the huge device height on the next
    // line; only the width of 612 and the margins are fixed.
    roll->setPaperValidate(GBPaperDescriptionManager::defaultManager()->makePaperWithName("test-roll", { 612, 0 }, { 18, 18, 18, 18 }), false);
    roll->setDevicePaperSize({ 612, std::numeric_limits<float>::max() });
    page->setPrintInfo(roll);
    EXPECT_EQ(page->updatedPrintInfo(), roll) << "before the photo is read";
    ASSERT_TRUE(platform::testing::spinUntil([&] { return loaded(*page); }));
    // 18 + 18 + 600 / 400 x (612 - 18 - 18) = 900 points long, 612 wide.
    auto sheet = page->updatedPrintInfo();
    // The sheet has to be a copy: writing a length worked out for one photo into the print info
    // would change it for whoever else holds it.
    EXPECT_NE(sheet, roll);
    EXPECT_EQ(sheet->paperSize(), (Size { 612, 900 }));
    EXPECT_EQ(sheet->paper()->name(), "test-roll");
    auto preview = page->previewView();
    ASSERT_TRUE(preview);
    // Compared by size rather than by pointer, since updatedPrintInfo() may build a new copy on
    // each call.
    EXPECT_EQ(preview->printInfo()->paperSize(), (Size { 612, 900 }));
    EXPECT_FALSE(preview->allowAutolayout());

    // A fixed paper: the screen's own print info.
    auto letter = letterPrintInfo();
    // updatedPrintInfo() works from the print info held at the time of the call, so the change
    // shows without the page having to appear again.
    page->setPrintInfo(letter);
    EXPECT_EQ(page->updatedPrintInfo(), letter);
}

// A back-end that reads a photo smaller for a preview: a 40 x 60 image
// standing for a 400 x 600 photo.
class ReducingAsset : public FileAsset {
public:
    // The base class wants a path, but previewImage() below answers without opening the file.
    ReducingAsset() : FileAsset(fixture("turned-photo.jpg")) { }
    platform::CoveringImage previewImage(Size box) const override
    {
        askedBox = box;
        // First the reduced image, then the full photo's size, which the layout goes by.
        return { platform::Image::blank(40, 60), { 400, 600 } };
    }
    // Written during the load, through a const method, and read by the test only once loading has
    // ended.
    mutable Size askedBox;
};

TEST(MPImagePreviewController, ThePreviewIsReadSmallAndLaidOutForTheFullPhoto)
{
    auto asset = std::make_shared<ReducingAsset>();
    auto page = MPImagePreviewController::initWithAsset(asset);
    auto roll = letterPrintInfo();
    roll->setPaperValidate(GBPaperDescriptionManager::defaultManager()->makePaperWithName("test-roll", { 612, 0 }, { 18, 18, 18, 18 }), false);
    roll->setDevicePaperSize({ 612, std::numeric_limits<float>::max() });
    page->setPrintInfo(roll);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return loaded(*page); }));
    // Only fullResolutionImage() sets the id, so a default id shows it was not called.
    EXPECT_EQ(asset->readOnThread, std::thread::id()) << "the full photo is never read";
    // The box covers the screen whichever way the page turns the photo.
    const Size screen = platform::Screen::main().bounds().size;
    const double longer = std::max(screen.width, screen.height);
    // A square on the longer side: a 320 x 568 screen asks for 568 x 568, enough for the photo
    // upright or on its side.
    EXPECT_EQ(asset->askedBox, (Size { longer, longer }));
    auto preview = page->previewView();
    ASSERT_TRUE(preview);
    EXPECT_EQ(page->image()->size(), (Size { 40, 60 }));
    // Both sizes have the proportion 3 to 2 and so lead to the same 900-point sheet; the size
    // checks here are what tell the full photo from the reduced image.
    EXPECT_EQ(page->imageSize(), (Size { 400, 600 }));
    EXPECT_EQ(preview->originalImageSize(), (Size { 400, 600 }));
    EXPECT_EQ(preview->imageSize(), (Size { 40, 60 }));
    // The sheet as for the full photo: 18 + 18 + 600 / 400 x 576 points.
    EXPECT_EQ(page->updatedPrintInfo()->paperSize(), (Size { 612, 900 }));
}

TEST(MPImagePreviewController, APageComingIntoViewTakesThePrintInfoItHolds)
{
    auto page = MPImagePreviewController::initWithAsset(std::make_shared<FileAsset>(fixture("turned-photo.jpg")));
    page->setPrintInfo(letterPrintInfo());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return loaded(*page); }));
    auto other = letterPrintInfo();
    other->setPaperValidate(GBPaperDescriptionManager::defaultManager()->makePaperWithName("test-a4", { 595, 842 }, { 12, 12, 12, 12 }), false);
    // The setter only stores the pointer; the preview goes on with the earlier print info until
    // viewWillAppear() brings it up to date.
    page->setPrintInfo(other);
    EXPECT_NE(page->previewView()->printInfo(), other) << "only told when it appears";
    page->viewWillAppear(false);
    EXPECT_EQ(page->previewView()->printInfo(), other);
}

TEST(MPImagePreviewController, TouchesGoOnToTheScreen)
{
    // The page holds its controller weakly, so this local pointer is what keeps the screen alive
    // to receive the touches.
    auto screen = std::make_shared<RecordingScreen>();
    auto page = MPImagePreviewController::initWithAsset(std::make_shared<FileAsset>(""));
    page->setController(screen);
    auto touch = std::make_shared<platform::Touch>(platform::Point { 1, 1 }, 1.0);
    platform::Event event(platform::EventType::Touches, 1.0, { touch });
    // Sent while the photo is still loading: passing touches on does not wait for a preview.
    page->touchesBegan({ touch }, event);
    page->touchesEnded({ touch }, event);
    EXPECT_EQ(screen->began, 1u);
    EXPECT_EQ(screen->ended, 1u);
    // Lets the load end within this test, so that its work does not run on after the page and
    // screen are gone.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return loaded(*page); }));
}

} // namespace image_preview_controller_test
