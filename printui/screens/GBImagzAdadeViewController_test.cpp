// The photo print screen on a printer of the manual test service: made by
// class name, the low-resolution rule, the analytics it sends (and holds
// back after the user opted out, the print transaction included), the
// order of the delegate calls at the end of a job, edit mode and the
// phone's menu.

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/NavigationController.h"
#include "PrintKit/PrintService/Settings/GBContentComposition.h"
#include "printui/screens/GBImagzAdadeViewController.h"
#include "printui/toolbar/MPPrintToolbarController.h"
#include "printui/toolbar/testing/ToolbarTestDoubles.h"
#include "ui/testing/UITestStage.h"

namespace photo_print_screen_test {

using platform::testing::spinUntil;

// Every hit that leaves the shared analytics client.
struct HitRecorder {
    // The lambda captures the recorder by its address, so a recorder must stay where it was built
    // for as long as it is installed. The tests create it before the screen, so it is destroyed
    // after the screen and still receives what the screen sends while closing.
    HitRecorder()
    {
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            // The lock lets the transport run on a different thread from the test body that reads
            // the hits.
            std::lock_guard lock(mutex);
            hits.push_back(hit);
        });
    }
    ~HitRecorder()
    {
        // Taking the transport out first keeps a later hit from reaching the lambda, whose
        // captured address is about to become invalid. Tracking is then switched off on the shared
        // environment, so a following test has to enable it for itself.
        MPGANClient::sharedInstance()->setTransport(nullptr);
        MPGANEnvironment::environment().enableGATracking(false);
    }
    std::vector<MPGANHit> snapshot()
    {
        std::lock_guard lock(mutex);
        // The copy is made under the lock, so callers can walk the result while more hits arrive.
        // A hit that comes later is not in it; take a new snapshot to see it.
        return hits;
    }
    void clear()
    {
        std::lock_guard lock(mutex);
        hits.clear();
    }
    // The hits of type `type` ("event", "screenview", "transaction").
    std::vector<MPGANHit> ofType(const std::string& type)
    {
        // Filters a snapshot rather than the live vector, which keeps the arrival order and avoids
        // holding the lock during the search. The mutex is not recursive, so locking here and then
        // calling snapshot() would deadlock.
        std::vector<MPGANHit> found;
        for (const auto& hit : snapshot())
            if (hit.count("&t") && hit.at("&t") == type)
                found.push_back(hit);
        return found;
    }
    std::mutex mutex;
    std::vector<MPGANHit> hits;
};

std::string field(const MPGANHit& hit, const char* key)
{
    auto found = hit.find(key);
    return found == hit.end() ? std::string("<none>") : found->second;
}

// Writes the delegate calls into one list in the order they come, so a test can compare whole
// sequences. The words differ on purpose: "finish" is the end of a job, "screen finished" is the
// screen being left.
struct RecordingDelegate : GBPrintViewControllerDelegate {
    void printControllerDidCompleteJobProcessor(GBPrintViewController&, const std::shared_ptr<MPJobProcessor>& processor) override
    {
        // Stored here and read in printControllerDidFinishPrinting; if the two calls came in the
        // other order, that method would record null or the processor of the previous job.
        completed = processor;
        order.push_back("complete");
    }
    void printControllerDidFinishPrinting(GBPrintViewController&) override
    {
        // What a task reads as the result of the job that just ended.
        resultAtFinish.push_back(completed);
        order.push_back("finish");
    }
    void printControllerDidFinish(GBPrintViewController&) override { order.push_back("screen finished"); }
    // Answers the screen's question whether the delegate wants the configuration call. It is a
    // flag so that one delegate type serves both the tests in which the screen shows its own
    // settings and the one in which the delegate takes them over.
    bool implementsPrintControllerRequiredConfigurationWithOptions() const override { return takesConfiguration; }
    void printControllerRequiredConfigurationWithOptions(GBPrintViewController&, GBConfigurationOptions options) override
    {
        requiredOptions.push_back(options);
    }

    bool takesConfiguration { false };
    std::shared_ptr<MPJobProcessor> completed;
    // One entry per finished job, null when no processor had been delivered by then.
    std::vector<std::shared_ptr<MPJobProcessor>> resultAtFinish;
    std::vector<GBConfigurationOptions> requiredOptions;
    std::vector<std::string> order;
};

// A processor that reports a number of printed pages.
class CountingProcessor final : public MPJobProcessor {
    PLATFORM_CLASS(CountingProcessor, MPJobProcessor)
public:
    CountingProcessor() = default;
    explicit CountingProcessor(std::size_t pages) : m_pages(pages) { }
    // The number is fixed by the constructor, so a test can pass off a job as having printed
    // nothing or several pages without a printer.
    std::size_t printedPageCount() const override { return m_pages; }

protected:
    // With no next document and empty overrides this processor runs no job. The tests hand it
    // straight to onFinishPrintingWithJobProcessor as if its job had just ended.
    bool isNextDocumentAvailable() const override { return false; }
    void increaseDocumentIndex() override { }
    void printNextDocument() override { }
    void updateJobState(platform::Value&) override { }

private:
    std::size_t m_pages { 0 };
};
PLATFORM_DEFINE_CLASS(CountingProcessor);

// A photo screen in a navigation stack in the main window, printing to a
// printer whose jobs the test ends.
struct PhotoScreenKit {
    // The idiom decides both the window size and the layout the screen chooses. The default photo
    // has enough pixels to print without the warning, and the default parameters name a source but
    // no cloud provider; tests that need otherwise pass their own.
    explicit PhotoScreenKit(platform::UserInterfaceIdiom idiom = platform::UserInterfaceIdiom::Phone,
        GBPrintViewController::Parameters parameters = { { kGBPrintViewParameterPrintSourceTypeKey, "Gallery" } },
        platform::ImageRef photo = platform::Image::blank(1200, 1600))
        : stage(idiom == platform::UserInterfaceIdiom::Pad ? platform::Size { 1024, 768 } : platform::Size { 320, 568 }, idiom)
    {
        image = photo;
        screen = std::dynamic_pointer_cast<GBImagzAdadeViewController>(GBPrintViewController::controllerWithImage(image, parameters));
        // A constructor cannot use the ASSERT macros, so a failed creation or cast just leaves
        // screen and navigation null. That is why the tests check kit.screen before they touch it.
        if (!screen)
            return;
        // The name is set before the tests look at the job name and document type, which are both
        // taken from it.
        screen->setImageName("IMG_0042.JPG");
        screen->printInfo()->setPrinter(printer.printer);
        screen->printInfo()->setPageRange({ 0, 1 });
        screen->setDelegate(delegate);
        navigation = std::make_shared<platform::NavigationController>(screen);
        // The navigation controller joins the stage's root as a child and its view is added below,
        // so the screen sits in a real window where taps and alerts work.
        stage.root->addChildViewController(navigation);
        auto frame = stage.root->view()->bounds();
        navigation->view()->setFrame(frame);
        stage.root->view()->addSubview(navigation->view());
        stage.window->layoutIfNeeded();
        // Called by hand, and with tracking on it sends a screen view. Tests that count hits
        // therefore clear the recorder after building the kit.
        screen->viewWillAppear(false);
    }
    ~PhotoScreenKit()
    {
        // Null when the factory gave no screen. The view leaves the stage here, while the window
        // and all other members still exist.
        if (navigation)
            navigation->view()->removeFromSuperview();
    }
    // As the user would: a tap on the alert's button.
    void tapAlertButton(const platform::AlertView& alert, int index)
    {
        auto controller = alert.controller();
        // A failed ASSERT leaves this helper but not the calling test, so callers go on to wait
        // for the alert to disappear, which fails in turn if no tap was made.
        ASSERT_TRUE(controller);
        // Presenting the alert can take some turns of the run loop; before its view is in a window
        // the button has no usable position.
        ASSERT_TRUE(spinUntil([&] { return controller->isViewLoaded() && controller->view()->window(); }));
        // The index is a position in the alert's actions, so callers pass cancelButtonIndex() or
        // firstOtherButtonIndex() and not a number of their own.
        auto button = controller->buttonForAction(controller->actions()[static_cast<std::size_t>(index)].get());
        stage.window->tap(button->convertPointTo(button->bounds().center(), nullptr), 1.0);
    }

    // Members are destroyed in reverse order: navigation and screen go first, then the delegate
    // and the printer, and the stage with its window last. Keep the stage at the top, since the
    // others are built on it.
    ui_testing::MainWindowStage stage;
    printui_toolbar_testing::ManualPrinterKit printer;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    platform::ImageRef image;
    std::shared_ptr<GBImagzAdadeViewController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
};

TEST(GBImagzAdadeViewController, TheFactoryFindsThePhotoScreenByName)
{
    // Declared first and so destroyed last, after the recorder and the kit. The other tests keep
    // the same order.
    platform::testing::TemporaryContainer container;
    HitRecorder recorder;
    MPGANEnvironment::environment().enableGATracking(true);
    // Cleared before the kit is built, unlike in the other tests, because the event counted here
    // is sent while the factory creates the screen.
    recorder.clear();
    PhotoScreenKit kit;
    ASSERT_TRUE(kit.screen);
    EXPECT_TRUE(kit.screen->allowEditMode());
    EXPECT_EQ(kit.screen->contentView(), kit.screen->previewView());
    EXPECT_EQ(kit.screen->printInfo()->numberOfCopies(), 1u);
    EXPECT_EQ(kit.screen->printInfo()->jobName(), std::optional<std::string>("IMG_0042.JPG"));
    // Without an image the factory returns no controller, and this call is the source of the one
    // failed event counted below.
    EXPECT_FALSE(GBPrintViewController::controllerWithImage(nullptr, {}));
    int done = 0;
    int failed = 0;
    for (const auto& hit : recorder.ofType("event")) {
        done += field(hit, "&ec") == "Print preview request done for" && field(hit, "&ea") == "Image";
        // The two spaces in this category are part of the text that is sent; with a single space
        // the comparison would not match and the count would stay 0.
        failed += field(hit, "&ec") == "Print  preview request failed for" && field(hit, "&ea") == "Image";
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(failed, 1);
}

// An image is too small when both its sides fall short of the area's, upright or turned. Reaching
// the limit on one side is enough to pass, and a side exactly at the limit counts as reached.
TEST(GBImagzAdadeViewController, TooFewPixelsInEitherOrientationRaiseTheWarning)
{
    // 576 × 792 points give W = 400 and H = 550 pixels.
    struct Case {
        double w, h;
        bool tooLow;
    } cases[] = {
        { 399, 549, true },
        { 400, 549, false },
        { 549, 399, true },
        { 399, 550, false },
        { 4000, 3000, false },
        { 10, 10, true },
    };
    // The limits come from 576 / 1.44 = 400 and 792 / 1.44 = 550. 549 x 399 passes upright since
    // 549 is over 400, but turned it gives 399 < 400 and 549 < 550, so it is too low. 399 x 550
    // reaches 550 upright and is over 400 turned, so it is accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(GBImagzAdadeViewController::isResolutionTooLow(c.w, c.h, { 576, 792 }), c.tooLow);
    }
}

TEST(GBImagzAdadeViewController, AContentSizeIsThePrintableAreaTurnedInLandscape)
{
    platform::testing::TemporaryContainer container;
    PhotoScreenKit kit;
    ASSERT_TRUE(kit.screen);
    auto info = kit.screen->printInfo();
    info->setContentComposition(std::make_shared<GBContentComposition>("test-wallet", GBContentComposition::kOneImage, platform::Size { 144, 216 }));
    auto composition = info->contentComposition();
    // Checks that the print info really holds a composition with a size; otherwise the
    // expectations below would be testing the fallback to the page rectangle.
    ASSERT_TRUE(composition && composition->isContentSizeSpecified());
    info->setPrintOrientation(0);
    EXPECT_EQ(kit.screen->printableAreaSize(), (platform::Size { 144, 216 }));
    info->setPrintOrientation(1);
    // Orientation 1 swaps the sides, so 144 x 216 becomes 216 x 144, while orientation 0 leaves
    // them as given.
    EXPECT_EQ(kit.screen->printableAreaSize(), (platform::Size { 216, 144 }));
    // Without a content size: the imageable page rectangle.
    info->setContentComposition(std::make_shared<GBContentComposition>("test-plain", GBContentComposition::kOneImage));
    EXPECT_EQ(kit.screen->printableAreaSize(), info->imageablePageRect().size);
}

TEST(GBImagzAdadeViewController, TheDocumentTypeIsTheNameExtensionOrPng)
{
    platform::testing::TemporaryContainer container;
    PhotoScreenKit kit;
    ASSERT_TRUE(kit.screen);
    struct Case {
        const char* name;
        const char* type;
    } cases[] = { { "IMG_0042.JPG", "JPG" }, { "beach.heic", "heic" }, { "noextension", "png" }, { "", "png" }, { "dir.d/file", "png" } };
    // The extension keeps its case, as in "JPG". In "dir.d/file" the dot belongs to the folder and
    // not to the last path component, so the name counts as having no extension.
    for (const auto& c : cases) {
        kit.screen->setImageName(c.name);
        EXPECT_EQ(kit.screen->documentType(), c.type) << c.name;
    }
}

TEST(GBImagzAdadeViewController, PrintingSendsTheStartEventsInOrder)
{
    platform::testing::TemporaryContainer container;
    HitRecorder recorder;
    MPGANEnvironment::environment().enableGATracking(true);
    PhotoScreenKit kit(platform::UserInterfaceIdiom::Phone,
        { { kGBPrintViewParameterPrintSourceTypeKey, "Files" }, { kGBPrintViewParameterCloudStorageTypeKey, "Example Drive" } });
    ASSERT_TRUE(kit.screen);
    // Drops the preview request and screen view sent while the kit was built, so the list below
    // starts with the first event of the print run.
    recorder.clear();
    kit.screen->onStartPrinting();
    ASSERT_TRUE(kit.screen->isPrinting());
    // The screen's events; the toolbar reports the printer path of the run.
    std::vector<MPGANHit> events;
    std::vector<std::string> seen;
    for (const auto& hit : recorder.ofType("event")) {
        // The action really begins with a space; without it the toolbar's event would stay in the
        // list and shift the positions used below.
        if (field(hit, "&ea") == " Printer path")
            continue;
        events.push_back(hit);
        seen.push_back(field(hit, "&ec") + "|" + field(hit, "&ea"));
    }
    const auto& info = *kit.screen->printInfo();
    // The order is part of the check. Paper, media and colour are read from the print info rather
    // than written out, so the test does not depend on the defaults of the test printer.
    const std::vector<std::string> expected {
        "Submitted print job from content source|" + MPGANEnvironment::environment().contentSource.value_or("<none>"),
        "Submitted print job with media type|" + info.mediaType().value_or("<none>"),
        "Submitted print job with paper|" + (info.paper() ? info.paper()->name() : std::string("<none>")),
        "Submitted print job with number of copies|1",
        "Submitted print job with color mode|" + info.colorMode().value_or("<none>"),
        "Printing|Document",
        "Printing|Document",
        "Printing|Color",
        "Printing|Paper size",
        "Printing|Two-sided",
        "Printing|Quality",
        "Printing|Paper type",
        "Printing|Source",
        "Cloud|Provider",
        "Printing|Photo size",
        "Printing|Photo resolution",
        // The images job processor reports the photo it prints as well.
        "Printing|Photo resolution",
        "Print job with document type and pages count|JPG",
    };
    EXPECT_EQ(seen, expected);
    // Stops the test when the count differs, since the lines below index into events by fixed
    // positions up to 17.
    ASSERT_EQ(seen.size(), expected.size());
    EXPECT_EQ(field(events[3], "&ev"), "1");
    EXPECT_EQ(field(events[5], "&el"), "Number of pages");
    EXPECT_EQ(field(events[13], "&el"), "Example Drive");
    // Width, a capital X and height of the kit's default photo, in pixels.
    EXPECT_EQ(field(events[15], "&el"), "1200X1600");
    EXPECT_EQ(field(events[17], "&el"), std::to_string(info.documentPageCount()));
    // The page count travels twice in this event, as the label and as the value.
    EXPECT_EQ(field(events[17], "&ev"), std::to_string(info.documentPageCount()));
    // Goes through every recorded hit, the toolbar's event left out above included, and expects
    // the user identifier on each.
    for (const auto& hit : recorder.snapshot())
        EXPECT_EQ(field(hit, "&cd1"), MPGANUniqueUserIdentifier());
    // Ends the job and waits for the screen to notice, so the kit is not torn down in the middle
    // of a print run.
    kit.printer.job(1)->finish(true);
    ASSERT_TRUE(spinUntil([&] { return !kit.screen->isPrinting(); }));
}

TEST(GBImagzAdadeViewController, ScreenViewsAndEditEventsAreSent)
{
    platform::testing::TemporaryContainer container;
    HitRecorder recorder;
    MPGANEnvironment::environment().enableGATracking(true);
    PhotoScreenKit kit;
    ASSERT_TRUE(kit.screen);
    recorder.clear();
    kit.screen->viewWillAppear(false);
    // Entering edit mode sends both a screen view of its own and the "Print-preview" event; the
    // two rotations add events but no further view.
    kit.screen->showEditMode();
    kit.screen->rotateRight();
    kit.screen->rotateLeft();
    auto views = recorder.ofType("screenview");
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(field(views[0], "&cd"), "/print-preview");
    EXPECT_EQ(field(views[0], "&cd6"), "Print");
    EXPECT_EQ(field(views[1], "&cd"), "/print-preview/edit");
    // The edit view is sent without this field, although the preview's view before it carried one.
    EXPECT_EQ(field(views[1], "&cd6"), "<none>");
    std::vector<std::string> events;
    for (const auto& hit : recorder.ofType("event"))
        events.push_back(field(hit, "&ec") + "|" + field(hit, "&ea") + "|" + field(hit, "&el"));
    EXPECT_EQ(events, (std::vector<std::string> { "Print-preview|Photo|<none>", "Edit|Rotate|Right", "Edit|Rotate|Left" }));
}

TEST(GBImagzAdadeViewController, LeavingTheScreenTellsTheDelegateUnlessTheSettingsHideIt)
{
    platform::testing::TemporaryContainer container;
    PhotoScreenKit kit;
    ASSERT_TRUE(kit.screen);
    kit.screen->showConfigurationController();
    ASSERT_TRUE(kit.screen->isConfiguring());
    // On the phone the settings cover the screen, which makes it disappear although the user has
    // not left it. While isConfiguring() holds, the delegate is not told.
    kit.screen->viewDidDisappear(false);
    EXPECT_TRUE(kit.delegate->order.empty()) << "the phone's settings sheet hides the screen";
    // Ends the configuring state, so the same disappearance now counts as leaving the screen and
    // is reported once.
    kit.screen->onFinishPrintingConfiguration();
    kit.screen->viewDidDisappear(false);
    EXPECT_EQ(kit.delegate->order, (std::vector<std::string> { "screen finished" }));
}

TEST(GBImagzAdadeViewController, TheActivityCoversThePreviewWhileTheImageIsProcessed)
{
    platform::testing::TemporaryContainer container;
    PhotoScreenKit kit;
    ASSERT_TRUE(kit.screen);
    kit.screen->imageEditingDidFinish(*kit.screen->previewView());
    EXPECT_TRUE(kit.screen->returnToOriginalButton()->isEnabled()) << "an edit enables restore";
    kit.screen->imageLoadingWillStart(*kit.screen->previewView());
    // This copy of the pointer keeps the controller alive for the checks after the processing has
    // ended, whatever the screen does with its own.
    auto progress = kit.screen->progressViewController();
    EXPECT_EQ(progress->message(), platform::localized("cProcessingImageEllipsis"));
    EXPECT_TRUE(progress->isAnimating());
    ASSERT_TRUE(progress->isViewLoaded());
    EXPECT_TRUE(progress->view()->isDescendantOf(kit.screen->previewView().get()));
    kit.screen->imageLoadingDidComplete(*kit.screen->previewView());
    EXPECT_FALSE(progress->isAnimating());
    // The animation stops at once, but the view may leave the preview later, so its removal is
    // waited for.
    EXPECT_TRUE(spinUntil([&] { return !progress->view()->superview(); }));
    // The end of processing disables restore again, although the edit above had enabled it.
    EXPECT_FALSE(kit.screen->returnToOriginalButton()->isEnabled());
}

TEST(GBImagzAdadeViewController, GoingToTheBackgroundClosesTheTabletSettings)
{
    platform::testing::TemporaryContainer container;
    PhotoScreenKit kit(platform::UserInterfaceIdiom::Pad);
    ASSERT_TRUE(kit.screen);
    kit.screen->showConfigurationController();
    ASSERT_TRUE(kit.screen->isConfiguring());
    // Posted by hand to stand for the app going to the background. The popover must be gone as
    // soon as the call returns, so nothing is waited for.
    platform::NotificationCenter::defaultCenter().post({ platform::kApplicationDidEnterBackgroundNotification, nullptr, nullptr, {} });
    EXPECT_FALSE(kit.screen->isConfiguring());
    EXPECT_FALSE(kit.screen->configurationPopover());
}

TEST(GBImagzAdadeViewController, ALocalFileSendsNoCloudEvent)
{
    platform::testing::TemporaryContainer container;
    HitRecorder recorder;
    MPGANEnvironment::environment().enableGATracking(true);
    PhotoScreenKit kit;
    ASSERT_TRUE(kit.screen);
    recorder.clear();
    kit.screen->onStartPrinting();
    // This loop would also pass with no events at all; that a print run does send them, with a
    // cloud event when a provider is given, is covered by PrintingSendsTheStartEventsInOrder.
    for (const auto& hit : recorder.ofType("event"))
        EXPECT_NE(field(hit, "&ec"), "Cloud");
    kit.printer.job(1)->finish(true);
    ASSERT_TRUE(spinUntil([&] { return !kit.screen->isPrinting(); }));
}

TEST(GBImagzAdadeViewController, NothingIsSentAfterTheUserOptedOut)
{
    platform::testing::TemporaryContainer container;
    HitRecorder recorder;
    MPGANEnvironment::environment().enableGATracking(true);
    PhotoScreenKit kit;
    ASSERT_TRUE(kit.screen);
    // The opt-out as the settings screen stores it; the client's own switch
    // is left as it was.
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPGANEnableKey);
    // The opt-out comes after the screen was built with tracking on, so the stored choice has to
    // be consulted when a hit is sent and not just at creation.
    recorder.clear();
    kit.screen->viewWillAppear(false);
    kit.screen->onStartPrinting();
    kit.screen->onFinishPrintingWithJobProcessor(std::make_shared<CountingProcessor>(2));
    kit.screen->showEditMode();
    kit.screen->rotateLeft();
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(recorder.snapshot().empty()) << recorder.snapshot().size() << " hits left, the first a " << field(recorder.snapshot().front(), "&t");
}

TEST(GBImagzAdadeViewController, AJobThatPrintedPagesIsRecordedAsATransaction)
{
    platform::testing::TemporaryContainer container;
    HitRecorder recorder;
    MPGANEnvironment::environment().enableGATracking(true);
    PhotoScreenKit kit;
    ASSERT_TRUE(kit.screen);
    recorder.clear();
    kit.screen->onFinishPrintingWithJobProcessor(std::make_shared<CountingProcessor>(0));
    // A job that ended without a printed page leaves no transaction, so the single one expected
    // below belongs to the second job.
    EXPECT_TRUE(recorder.ofType("transaction").empty()) << "no page printed";
    kit.screen->onFinishPrintingWithJobProcessor(std::make_shared<CountingProcessor>(3));
    ASSERT_EQ(recorder.ofType("transaction").size(), 1u);
    auto items = recorder.ofType("item");
    ASSERT_EQ(items.size(), 1u);
    // The item's name is the document type in lower case, although documentType() returns "JPG"
    // for this image.
    EXPECT_EQ(field(items[0], "&in"), "jpg");
    EXPECT_EQ(field(items[0], "&iq"), "3");
    // The source type the kit passes to the factory in its default parameters.
    EXPECT_EQ(field(items[0], "&iv"), "Gallery");
}

TEST(GBImagzAdadeViewController, TheDelegateHasTheJobWhenPrintingIsToldFinished)
{
    platform::testing::TemporaryContainer container;
    PhotoScreenKit kit;
    ASSERT_TRUE(kit.screen);
    auto first = std::make_shared<CountingProcessor>(1);
    auto second = std::make_shared<CountingProcessor>(1);
    kit.screen->printInfo()->setNumberOfCopies(3);
    kit.screen->onFinishPrintingWithJobProcessor(first);
    // The end of a job puts the copies back from 3 to 1, so the next print does not repeat the
    // earlier choice.
    EXPECT_EQ(kit.screen->printInfo()->numberOfCopies(), 1u);
    kit.screen->onFinishPrintingWithJobProcessor(second);
    ASSERT_EQ(kit.delegate->resultAtFinish.size(), 2u);
    EXPECT_EQ(kit.delegate->resultAtFinish[0], first);
    // The second job shows what one alone could not: a delegate told too early would still hold
    // the first processor here.
    EXPECT_EQ(kit.delegate->resultAtFinish[1], second);
    EXPECT_EQ(kit.delegate->order, (std::vector<std::string> { "complete", "finish", "complete", "finish" }));
}

TEST(GBImagzAdadeViewController, TooFewPixelsAskBeforePrinting)
{
    platform::testing::TemporaryContainer container;
    PhotoScreenKit kit(platform::UserInterfaceIdiom::Phone, {}, platform::Image::blank(8, 6));
    ASSERT_TRUE(kit.screen);
    // Cancel: nothing prints.
    kit.screen->onStartPrinting();
    // A copy of the pointer, so the alert outlives the tap that makes the screen let go of its
    // own.
    auto alert = kit.screen->tooLowResolutionAlert();
    ASSERT_TRUE(alert);
    EXPECT_FALSE(kit.screen->isPrinting());
    kit.tapAlertButton(*alert, alert->cancelButtonIndex());
    // The screen drops the alert once the tap has been handled, which makes the null pointer the
    // sign that the answer was processed.
    ASSERT_TRUE(spinUntil([&] { return !kit.screen->tooLowResolutionAlert(); }));
    EXPECT_FALSE(kit.screen->tooLowResolutionAlert());
    EXPECT_FALSE(kit.screen->isPrinting());
    EXPECT_TRUE(kit.printer.jobs.empty());
    // Continue prints when the printer is available.
    kit.screen->onStartPrinting();
    alert = kit.screen->tooLowResolutionAlert();
    ASSERT_TRUE(alert);
    kit.tapAlertButton(*alert, alert->firstOtherButtonIndex());
    ASSERT_TRUE(spinUntil([&] { return !kit.screen->tooLowResolutionAlert(); }));
    // Continuing does not force a job: the result follows the printer's availability, and the rest
    // of the test runs only if printing began.
    EXPECT_EQ(kit.screen->isPrinting(), kit.printer.printer->isAvailable());
    if (kit.screen->isPrinting()) {
        // The job may reach the printer later than isPrinting() turns true, so it is awaited
        // before it is finished.
        ASSERT_TRUE(spinUntil([&] { return kit.printer.job(1) != nullptr; }));
        kit.printer.job(1)->finish(true);
        ASSERT_TRUE(spinUntil([&] { return !kit.screen->isPrinting(); }));
    }
}

TEST(GBImagzAdadeViewController, EditModeBlocksPrintingAndDoneRestoresTheBar)
{
    platform::testing::TemporaryContainer container;
    for (auto idiom : { platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad }) {
        const bool pad = idiom == platform::UserInterfaceIdiom::Pad;
        SCOPED_TRACE(pad ? "tablet" : "phone");
        PhotoScreenKit kit(idiom);
        ASSERT_TRUE(kit.screen);
        // Taken as a copy, because showEditMode changes the item's buttons and the original list
        // is needed for the comparison at the end.
        auto before = kit.screen->navigationItem().rightBarButtonItems();
        ASSERT_EQ(before.size(), pad ? 3u : 1u);
        kit.screen->showEditMode();
        EXPECT_TRUE(kit.screen->isEditing());
        EXPECT_FALSE(kit.screen->toolbarController()->controlsEnabled());
        EXPECT_EQ(kit.screen->navigationItem().rightBarButtonItems().front(), kit.screen->exitEditModeBarButtonItem());
        // The tablet puts the done button in front of its three items, which makes 4; on the phone
        // it replaces the single item.
        EXPECT_EQ(kit.screen->navigationItem().rightBarButtonItems().size(), pad ? 4u : 1u);
        // The phone shows the edit controls in the bottom toolbar, while the tablet leaves that
        // empty.
        EXPECT_EQ(kit.screen->toolbarItems().size(), pad ? 0u : 5u);
        EXPECT_TRUE(kit.screen->toolbarController()->view()->isHidden());
        EXPECT_FALSE(kit.screen->returnToOriginalButton()->isEnabled());
        // Calls the print action directly, past the disabled controls, to show that the screen
        // itself refuses to print while editing.
        kit.screen->onStartPrinting();
        EXPECT_FALSE(kit.screen->isPrinting()) << "no printing in edit mode";
        EXPECT_TRUE(kit.printer.jobs.empty());
        kit.screen->exitEditMode();
        EXPECT_FALSE(kit.screen->isEditing());
        // Compares the items themselves, so the very same buttons must come back in their old
        // order.
        EXPECT_EQ(kit.screen->navigationItem().rightBarButtonItems(), before);
        EXPECT_FALSE(kit.screen->toolbarController()->view()->isHidden());
        EXPECT_TRUE(kit.screen->toolbarController()->controlsEnabled());
        EXPECT_TRUE(kit.screen->allowEditMode());
    }
}

TEST(GBImagzAdadeViewController, TheSettingsRowIsInactiveWithoutAnAvailablePrinter)
{
    platform::testing::TemporaryContainer container;
    PhotoScreenKit kit;
    ASSERT_TRUE(kit.screen);
    kit.screen->printInfo()->setPrinter(nullptr);
    EXPECT_TRUE(kit.screen->isMenuRowActive(GBImagzAdadeViewController::kMenuRowEdit));
    EXPECT_FALSE(kit.screen->isMenuRowActive(GBImagzAdadeViewController::kMenuRowSettings));
    // Choosing the inactive row must have no effect: no settings open and nothing is presented.
    // The edit row below still works without a printer.
    kit.screen->selectMenuRow(GBImagzAdadeViewController::kMenuRowSettings);
    EXPECT_FALSE(kit.screen->isConfiguring());
    EXPECT_FALSE(kit.screen->presentedViewController());
    kit.screen->selectMenuRow(GBImagzAdadeViewController::kMenuRowEdit);
    EXPECT_TRUE(kit.screen->isEditing());
}

TEST(GBImagzAdadeViewController, ADelegateThatTakesTheConfigurationGetsTheOptions)
{
    platform::testing::TemporaryContainer container;
    PhotoScreenKit kit;
    ASSERT_TRUE(kit.screen);
    kit.delegate->takesConfiguration = true;
    kit.screen->showConfigurationController();
    // Guards the index used next, and shows that the delegate was asked exactly once.
    ASSERT_EQ(kit.delegate->requiredOptions.size(), 1u);
    // A cut-sheet printer: paper, media, paper source and layout, and no
    // loaded-paper report.
    EXPECT_EQ(kit.delegate->requiredOptions[0], 0x0071u | GBConfigurationOptionLoadedPaperSizeUnknown);
    // With the delegate in charge the screen does not enter its own configuring state and is not
    // left busy, so it needs no matching end call.
    EXPECT_FALSE(kit.screen->isConfiguring());
    EXPECT_FALSE(kit.screen->isBusy());
}

} // namespace photo_print_screen_test
