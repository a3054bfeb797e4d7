// How a photo looks on the paper, at phone and tablet size: filled, and
// turned a quarter in edit mode (shade outside the page, image unclipped).
// Against platform/ui/testdata/photo-on-paper-*.png.

#include <gtest/gtest.h>

#include <numbers>

#include "platform/foundation/Device.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "printui/preview/GBImagePaperView.h"
#include "printui/preview/GBImagePreviewView.h"
#include "printui/preview/testing/PreviewTestSupport.h"

namespace image_preview_screenshots_test {

// One device kind to run under. The suffix names both the test instance and the reference picture:
// "phone" is compared with photo-on-paper-filled-phone.png and photo-on-paper-turned-phone.png.
struct Idiom {
    const char* suffix;
    platform::UserInterfaceIdiom idiom;
};

class PhotoOnPaper : public ::testing::TestWithParam<Idiom> {
protected:
    // The idiom is process-wide state, so it is set before the body reads the screen bounds and
    // cleared in TearDown, which googletest runs even after a failed assertion. Later tests would
    // otherwise inherit it.
    void SetUp() override { platform::Device::currentDevice()->setUserInterfaceIdiom(GetParam().idiom); }
    void TearDown() override { platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }

    // A preview filling the screen in a window of the screen's size.
    std::shared_ptr<GBImagePreviewView> showPreview()
    {
        const platform::Rect screen = platform::Screen::main().bounds();
        window = platform::makeView<platform::Window>(screen);
        auto photo = platform::Image::fromFile(preview_testing::fixture("turned-photo.jpg"));
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(photo);
        auto preview = platform::makeView<GBImagePreviewView>(photo, photo, preview_testing::letterPrintInfo());
        preview->setFrame(screen);
        window->addSubview(preview);
        window->layoutIfNeeded();
        return preview;
    }
    platform::WindowRef window;
};

TEST_P(PhotoOnPaper, Filled)
{
    auto preview = showPreview();
    ASSERT_EQ(preview->printInfo()->contentMode(), unsigned(GBPrintContentModeFill));
    auto picture = platform::snapshotView(*preview, 1);
    ASSERT_TRUE(picture);
    platform::testing::expectMatchesReference(**picture, std::string("photo-on-paper-filled-") + GetParam().suffix + ".png");
}

TEST_P(PhotoOnPaper, TurnedInEditMode)
{
    auto preview = showPreview();
    const platform::Point centre = preview->paperView()->imageRect().center();
    window->touchDown(centre, 1.0, 1);
    // Edit mode starts when the hold timer fires, so the run loop has to turn while the finger
    // stays down.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return preview->isActive(); }));
    // In paper points the filled 400 x 600 photo covers 576 x 864 of the 576 x 756 page. Turned,
    // it is 864 x 576: 90 points stay bare above and below, and 144 run over each side.
    preview->rotateImageToAngle(std::numbers::pi / 2, false);
    auto picture = platform::snapshotView(*preview, 1);
    // The finger is lifted after the snapshot, since lifting it starts the timer that leaves edit
    // mode and clips the image again.
    window->touchUp(centre, 1.1, 1);
    ASSERT_TRUE(picture);
    platform::testing::expectMatchesReference(**picture, std::string("photo-on-paper-turned-") + GetParam().suffix + ".png");
}

INSTANTIATE_TEST_SUITE_P(Idioms, PhotoOnPaper,
    ::testing::Values(Idiom { "phone", platform::UserInterfaceIdiom::Phone }, Idiom { "pad", platform::UserInterfaceIdiom::Pad }),
    [](const ::testing::TestParamInfo<Idiom>& info) { return std::string(info.param.suffix); });

} // namespace image_preview_screenshots_test
