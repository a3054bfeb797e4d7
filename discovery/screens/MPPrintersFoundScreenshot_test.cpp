// The printers-found pages (none, one, several) as the selection flow shows
// them, at phone and tablet size, against committed pictures.

#include <gtest/gtest.h>

#include "discovery/screens/MPConnectDeviceViewController.h"
#include "discovery/screens/MPSelectionTestSupport.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"

namespace printers_found_screenshot_test {

using selection_testing::IdiomScope;
using selection_testing::SelectionEnvironment;

// The flow needs a delegate but nothing may act on its wish to close, so the callback is empty and
// the found page stays up for the picture.
class NoEnd : public MPConnectDeviceViewControllerDelegate {
public:
    void connectDeviceControllerShouldDismiss(MPConnectDeviceViewController&) override { }
};

// Shows the flow until detection ends with `found` printers and draws the window.
std::shared_ptr<platform::Image> drawFoundPage(bool pad, int found)
{
    SelectionEnvironment environment { "printers-found-shot" };
    IdiomScope idiom(pad);
    for (int i = 0; i < found; ++i)
        environment.discover("SN-" + std::to_string(i), i == 0 ? "Office printer" : "Hall printer", "127.0.0." + std::to_string(20 + i));
    // A static setting, so it is set before the flow starts detecting and put back to 0 after the
    // wait; otherwise it would outlast this call.
    MPConnectDeviceViewController::setDetectionPeriodForTesting(0.05);
    auto delegate = std::make_shared<NoEnd>();
    auto flow = std::make_shared<MPConnectDeviceViewController>();
    flow->setConnectDelegate(delegate);
    auto outer = std::make_shared<MPNavigationController>(flow);
    auto window = selection_testing::makeWindow(pad);
    window->setRootViewController(outer);
    window->makeKeyAndVisible();
    // A time-out is recorded without leaving the function, so the detection period is still put
    // back.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !flow->isDetectingDevices(); }, 30));
    MPConnectDeviceViewController::setDetectionPeriodForTesting(0);
    window->layoutIfNeeded();
    auto image = platform::snapshotView(*window, 1);
    EXPECT_TRUE(image);
    // A failed snapshot becomes a null pointer, which the caller checks before it looks at the
    // picture.
    return image ? *image : nullptr;
}

TEST(PrintersFoundPages, MatchTheReferencePictures)
{
    struct Case {
        bool pad;
        int found;
        const char* reference;
    };
    // Two printers stand for "several".
    const Case cases[] = {
        { false, 0, "printers-found-none-phone.png" },
        { false, 1, "printers-found-one-phone.png" },
        { false, 2, "printers-found-several-phone.png" },
        { true, 0, "printers-found-none-pad.png" },
        { true, 1, "printers-found-one-pad.png" },
        { true, 2, "printers-found-several-pad.png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        auto image = drawFoundPage(c.pad, c.found);
        // A missing picture ends the whole test here, so the later cases do not run.
        ASSERT_TRUE(image);
        platform::testing::expectMatchesReference(*image, c.reference);
    }
}

} // namespace printers_found_screenshot_test
