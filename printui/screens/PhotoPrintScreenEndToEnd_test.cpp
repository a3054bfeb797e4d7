// A photo opened through the public factory, placed on the current
// printer's paper (filled, fitted, or turned in edit mode) and printed with
// the toolbar's Print button, to the demo printer and to a simulated
// network printer whose raw port keeps the print data: the toolbar shows
// the progress and returns to Print, the delegate hears of the job and of
// the end of printing, the job carries the preview's placement, and the
// copies are back to 1.

#include <gtest/gtest.h>

#include <optional>

#include "devices/MPDevicesManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"
#include "platform/ui/NavigationController.h"
#include "printui/screens/GBImagzAdadeViewController.h"
#include "printui/screens/testing/EndOfPrinting.h"
#include "printui/testing/DemoPrinterSession.h"
#include "printui/testing/RawJobDecoding.h"
#include "printui/testing/SimulatedRawPrinter.h"
#include "printui/toolbar/MPPrintToolbarController.h"
#include "ui/testing/UITestStage.h"

namespace photo_print_end_to_end_test {

using platform::testing::spinUntil;

using printui_screens_testing::EndOfPrinting;

// Fill and Fit are set through the print info's content mode, while TurnedInEditMode goes through
// the screen's editing calls.
enum class Placement { Fill, Fit, TurnedInEditMode };

// Labels the failures of one round in the loop over placements; the default branch serves
// TurnedInEditMode.
const char* nameOf(Placement placement)
{
    switch (placement) {
    case Placement::Fill:
        return "fill";
    case Placement::Fit:
        return "fit";
    default:
        return "turned";
    }
}

// Holds one photo screen and the steps shared by the tests, which call openPhoto, place and
// printWithToolbar in that order: place needs the screen that openPhoto makes, and
// printWithToolbar records the transform that place left behind.
class PhotoPrinting : public ::testing::Test {
protected:
    void SetUp() override { platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home")); }
    void TearDown() override
    {
        // Null when a test stopped before openPhoto built the stack. The view is taken out of the
        // stage here, while the stage still exists.
        if (navigation)
            navigation->view()->removeFromSuperview();
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    }

    // The photo screen on the current printer, in a navigation stack.
    void openPhoto(const std::shared_ptr<GBPrinter>& printer)
    {
        auto photo = platform::Image::blank(1800, 1200);
        // The factory returns a general print controller, so the cast also checks that an image
        // leads to the photo screen.
        screen = std::dynamic_pointer_cast<GBImagzAdadeViewController>(
            GBPrintViewController::controllerWithImage(photo, { { kGBPrintViewParameterPrintSourceTypeKey, "Gallery" } }));
        // A failed assertion leaves only this helper, not the test that called it, which is why
        // the callers assert the screen again.
        ASSERT_TRUE(screen);
        screen->setImageName("holiday.jpg");
        ASSERT_EQ(screen->printer(), printer) << "the screen prints to the current printer";
        screen->setDelegate(delegate);
        navigation = std::make_shared<platform::NavigationController>(screen);
        stage.root->addChildViewController(navigation);
        navigation->view()->setFrame(stage.root->view()->bounds());
        stage.root->view()->addSubview(navigation->view());
        stage.window->layoutIfNeeded();
        // Called by hand because the navigation view was put into the stage directly, and the
        // screen's preparation for printing belongs to this step of its life cycle.
        screen->viewWillAppear(false);
    }

    // Fill and Fit change the print info and then tell the screen, which has to be told before the
    // preview follows. The turn works the other way round: the screen is edited and the preview's
    // transform is watched until it moves.
    void place(Placement placement)
    {
        auto info = screen->printInfo();
        switch (placement) {
        case Placement::Fill:
            info->setContentMode(GBPrintContentModeFill);
            screen->onChangzAdadeInfo();
            break;
        case Placement::Fit:
            info->setContentMode(GBPrintContentModeFit);
            screen->onChangzAdadeInfo();
            break;
        case Placement::TurnedInEditMode: {
            // Taken before edit mode opens, as the reference the wait below compares with. Without
            // it there would be no telling when the turn has arrived.
            const auto before = screen->previewView()->imageTransform();
            screen->showEditMode();
            ASSERT_TRUE(screen->isEditing());
            screen->rotateRight();
            ASSERT_TRUE(spinUntil([&] { return !(screen->previewView()->imageTransform() == before); }))
                << "the turn did not reach the placement";
            // A changed transform alone does not show that the edit is over. Edit mode is left
            // only after the restore button becomes enabled.
            ASSERT_TRUE(spinUntil([&] { return screen->returnToOriginalButton()->isEnabled(); }))
                << "a finished edit enables restore";
            screen->exitEditMode();
            break;
        }
        }
        stage.window->layoutIfNeeded();
    }

    // Print with the toolbar's button; waits for the end of printing.
    std::shared_ptr<MPJobProcessor> printWithToolbar()
    {
        // Uses expectations throughout, because the fatal assertions of the test library work only
        // in functions that return void. A missing job comes back as null for the caller to
        // assert.
        auto toolbar = screen->toolbarController();
        EXPECT_EQ(toolbar->actionButton()->tag(), MPPrintToolbarActionPrint);
        // Set to something other than 1, so the return to 1 after printing can be observed.
        screen->printInfo()->setNumberOfCopies(2);
        // Recorded just before the button is pressed; the tests compare it with the transform in
        // the finished job.
        placementAtPrint = screen->previewView()->imageTransform();
        toolbar->actionButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        EXPECT_TRUE(screen->isPrinting());
        // A quick job may be over before the progress controller is ever seen, so a finish call is
        // accepted here too.
        EXPECT_TRUE(spinUntil([&] { return toolbar->progressController() != nullptr || delegate->finished > 0; }, 60))
            << "no progress shown";
        EXPECT_TRUE(spinUntil([&] { return delegate->finished > 0; }, 300)) << "printing never ended";
        EXPECT_EQ(toolbar->actionButton()->tag(), MPPrintToolbarActionPrint);
        EXPECT_FALSE(screen->isPrinting());
        // The screen's own settings are back to one copy, while the job's copy of them still says
        // 2, as the demo printer test checks.
        EXPECT_EQ(screen->printInfo()->numberOfCopies(), 1u);
        EXPECT_EQ(delegate->completed.size(), 1u);
        return delegate->completed.empty() ? nullptr : delegate->completed.front();
    }

    // Members are destroyed from the bottom up, so the navigation, the screen and the delegate go
    // before the stage, and the container goes last.
    platform::testing::TemporaryContainer container;
    ui_testing::MainWindowStage stage;
    std::shared_ptr<EndOfPrinting> delegate = std::make_shared<EndOfPrinting>();
    std::shared_ptr<GBImagzAdadeViewController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
    platform::AffineTransform placementAtPrint;
};

// Prints three times in one demo session, with a new screen for each placement.
TEST_F(PhotoPrinting, TheDemoPrinterPrintsThePhotoAsPlaced)
{
    printui_testing::DemoPrinterSession demo;
    ASSERT_TRUE(demo.isStarted());
    auto printer = demo.printer();
    ASSERT_TRUE(printer);
    for (auto placement : { Placement::Fill, Placement::Fit, Placement::TurnedInEditMode }) {
        SCOPED_TRACE(nameOf(placement));
        // A new recorder for each round: with the old one, finished would already be above 0 and
        // the waits in printWithToolbar would end at once.
        delegate = std::make_shared<EndOfPrinting>();
        // Takes the previous round's stack out of the stage before openPhoto replaces it.
        if (navigation)
            navigation->view()->removeFromSuperview();
        openPhoto(printer);
        ASSERT_TRUE(screen);
        place(placement);
        auto processor = printWithToolbar();
        ASSERT_TRUE(processor);
        EXPECT_TRUE(processor->isCompletedSuccessfully());
        EXPECT_EQ(processor->printedPageCount(), 2u) << "one page, two copies";
        ASSERT_TRUE(processor->printInfo());
        EXPECT_EQ(processor->printInfo()->transform(), placementAtPrint) << "the job carries the preview's placement";
        EXPECT_EQ(processor->printInfo()->numberOfCopies(), 2u);
        // Compares pointers, not contents: the job must own a separate object, or resetting the
        // screen's copies to 1 would also change the 2 checked above.
        EXPECT_NE(processor->printInfo(), screen->printInfo()) << "the job has a copy of the settings";
    }
}

TEST_F(PhotoPrinting, TheSimulatedPrinterReceivesTheTurnedPhoto)
{
    printui_testing::SimulatedRawPrinter simulated;
    ASSERT_TRUE(simulated.start()) << simulated.failure();
    auto printer = simulated.registerAsCurrentDevice();
    ASSERT_TRUE(printer) << simulated.failure();
    openPhoto(printer);
    ASSERT_TRUE(screen);
    place(Placement::TurnedInEditMode);
    auto processor = printWithToolbar();
    ASSERT_TRUE(processor);
    EXPECT_TRUE(processor->isCompletedSuccessfully());
    EXPECT_EQ(processor->printInfo()->transform(), placementAtPrint);
    // The listener is waited for separately, since the processor's success and the listener's
    // count of complete jobs are kept by different objects.
    ASSERT_TRUE(spinUntil([&] { return simulated.listener().completeJobCount() == 1; }, 60));
    auto decoded = printui_testing::decodeRawJob(simulated.listener().jobs().front());
    EXPECT_TRUE(decoded.error.empty()) << decoded.error;
    EXPECT_GE(decoded.pageCount, 1u) << "two copies of one page";
    // Asserted before the first element is read below.
    ASSERT_FALSE(decoded.rowBytes.empty());
    EXPECT_GT(decoded.rowBytes[0], 0u);
}

} // namespace photo_print_end_to_end_test
