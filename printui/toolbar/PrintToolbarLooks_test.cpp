// How the print toolbar looks with a job's progress, on a phone and on a
// tablet (reference pictures), and when the bar is used.

#include <gtest/gtest.h>

#include "app/home/MPToolbarProgressView.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "printui/toolbar/MPPrintToolbarVariants.h"
#include "printui/toolbar/testing/ToolbarTestDoubles.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/UIView+MPExtension.h"
#include "ui/testing/UITestStage.h"

namespace print_toolbar_looks_test {

using platform::testing::spinUntil;
using printui_toolbar_testing::FakePrintScreen;
using printui_toolbar_testing::ManualPrinterKit;
using printui_toolbar_testing::TestJobProcessor;

// A running job on a printer that reports numeric progress, its toolbar
// at the bottom of the root controller's view.
struct LooksKit {
    // Builds the toolbar and lays it out at a fixed height before the job starts. The toolbar is
    // the processor's delegate, and the constructor waits until it has made its progress, so a
    // test can use progressController() straight away.
    LooksKit(platform::Size size, platform::UserInterfaceIdiom idiom, double height, bool wendra = false)
        : stage(size, idiom), printer(true)
    {
        printer.wendra = wendra;
        screen->info = printer.info;
        toolbar = MPPrintToolbarController::toolbarControllerWithController(screen);
        auto root = stage.root->view();
        auto bar = toolbar->view();
        // The bar's place comes from the constraints added below; constraints translated from its
        // frame would conflict with them.
        bar->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(bar);
        UIView_MPExtension::fillInSuperviewByWidth(*bar);
        UIView_MPExtension::addBottomOffsetInSuperview(*bar, 0);
        toolbar->setToolbarHeight(height);
        toolbar->viewWillAppear(false);
        toolbar->setControlsEnabled(true);
        stage.window->layoutIfNeeded();
        processor->setDelegate(toolbar);
        processor->print(printer.info);
        EXPECT_TRUE(spinUntil([&] { return toolbar->progressController() != nullptr; }));
    }
    // Takes the bar out of the root's view while both still exist. The body runs before the
    // members are destroyed, and the toolbar, declared last, then goes before the stage.
    ~LooksKit() { toolbar->view()->removeFromSuperview(); }

    platform::testing::TemporaryContainer container;
    ui_testing::MainWindowStage stage;
    ManualPrinterKit printer;
    std::shared_ptr<FakePrintScreen> screen = std::make_shared<FakePrintScreen>();
    std::shared_ptr<TestJobProcessor> processor = std::make_shared<TestJobProcessor>();
    std::shared_ptr<MPPrintToolbarController> toolbar;
};

TEST(PrintToolbarLooks, APrinterWithNumericProgressUsesTheBarButAnEmailJobNever)
{
    {
        LooksKit kit({ 320, 568 }, platform::UserInterfaceIdiom::Phone, 110);
        auto progress = kit.toolbar->progressController();
        EXPECT_TRUE(progress->isProgressViewUsed());
        EXPECT_TRUE(progress->activityIndicatorView()->isHidden());
        EXPECT_EQ(progress->messageLabel()->textAlignment(), platform::TextAlignment::Center);
        kit.printer.job(1)->report(platform::Value::dictionary({ { "progressMessage", "Page 1" }, { "progressLevel", 40 } }));
        // progressLevel counts in percent and the bar from 0 to 1, so 40 gives 0.4. It is read
        // straight after the report, with no turn of the run loop between.
        EXPECT_DOUBLE_EQ(progress->progressView()->progress(), 0.4);
    }
    // The printer still reports numeric progress; the e-mail flag alone keeps the bar away. The
    // first kit ended with its block, so two window stages never exist at once.
    LooksKit kit({ 320, 568 }, platform::UserInterfaceIdiom::Phone, 110, true);
    EXPECT_FALSE(kit.toolbar->progressController()->isProgressViewUsed());
}

TEST(PrintToolbarLooks, WithAJobsProgressOnAPhoneAndATablet)
{
    struct Case {
        platform::Size size;
        platform::UserInterfaceIdiom idiom;
        double height;
        const char* reference;
    };
    const Case cases[] = {
        { { 320, 568 }, platform::UserInterfaceIdiom::Phone, 130, "print-toolbar-progress-phone.png" },
        { { 1024, 768 }, platform::UserInterfaceIdiom::Pad, 64, "print-toolbar-progress-pad.png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        LooksKit kit(c.size, c.idiom, c.height);
        kit.printer.job(1)->report(platform::Value::dictionary({ { "progressMessage", "Printing page 1 of 2…" }, { "progressLevel", 40 } }));
        // The report has changed the message and the bar since the kit's last layout, and the
        // picture must show them in their final places.
        kit.stage.window->layoutIfNeeded();
        auto image = platform::snapshotView(*kit.stage.window, 1);
        // Ends the test if there is no picture, since the next line reads the image's value.
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), c.reference);
    }
}

} // namespace print_toolbar_looks_test
