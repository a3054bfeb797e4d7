// The upload screen of a cloud storage: the panel at the bottom on a phone
// and the dialog on a tablet (reference pictures of both), the dialog
// growing with its text, the check mark and the disabled Cancel at the end
// of a batch before it closes, and a close cancelling the storage's batch.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPUploadToCloudStorageViewController.h"
#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPContainers.h"
#include "ui/testing/UITestStage.h"

namespace upload_to_cloud_test {

using cloud_storage_testing::RecordingIssuer;
using cloud_storage_testing::TestStorage;
using platform::UserInterfaceIdiom;
using platform::testing::spinUntil;

// The application's delegate: the main controller and its window.
class StageDelegate final : public ui_testing::MainViewControllerDelegate, public MPApplicationWindowOwner {
public:
    std::shared_ptr<platform::View> window() const override { return mainWindow; }
    std::shared_ptr<platform::View> mainWindow;
};

// A storage uploading three documents on a window of the idiom.
struct UploadStage {
    // The delegate gets its root and window before the application receives it, and the documents
    // are written before the folder is created over their directory.
    explicit UploadStage(UserInterfaceIdiom idiom)
        : stage(idiom == UserInterfaceIdiom::Pad ? platform::Size { 768, 1024 } : platform::Size { 320, 568 }, idiom)
    {
        cloud_storage_testing::setNetwork(true);
        delegate->root = stage.root;
        delegate->mainWindow = stage.window;
        platform::Application::sharedApplication()->setDelegate(delegate);
        const std::string documents = platform::Container::documentsDirectory();
        for (const char* name : { "a.pdf", "b.pdf", "c.pdf" })
            documents_storage_testing::writeFile(documents + "/" + name, "%PDF-1.4\n");
        folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
        issuer->root = stage.root;
    }
    // The connectivity override is static state that outlives the stage, so it is lifted here to
    // keep it from reaching later tests.
    ~UploadStage() { platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt); }
    // Keeps its own reference to the screen, so a test can still inspect it after the storage has
    // let it go.
    void upload()
    {
        storage->uploadDocumentItems({ folder->childWithName("a.pdf"), folder->childWithName("b.pdf"), folder->childWithName("c.pdf") }, issuer);
        screen = storage->uploadToCloudStorageViewController();
        settle();
    }
    // Waits up to five seconds for running animations and then forces layout, so that frames and
    // pictures are final. A failed ASSERT leaves only this helper; the calling test goes on.
    void settle()
    {
        ASSERT_TRUE(spinUntil([] { return !platform::Animator::shared().isAnimating(); }, 5));
        stage.window->layoutIfNeeded();
    }
    void expectLooksLike(const std::string& reference)
    {
        auto image = platform::snapshotView(*stage.window, 1);
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), reference);
    }

    // Declared first, so the temporary container exists before the other members and the
    // constructor body use the documents directory, and it is destroyed after all of them.
    platform::testing::TemporaryContainer container;
    ui_testing::MainWindowStage stage;
    std::shared_ptr<StageDelegate> delegate = std::make_shared<StageDelegate>();
    std::shared_ptr<MPMainDocumentsStorageFolder> folder;
    std::shared_ptr<TestStorage> storage = std::make_shared<TestStorage>();
    std::shared_ptr<RecordingIssuer> issuer = std::make_shared<RecordingIssuer>();
    std::shared_ptr<MPUploadToCloudStorageViewController> screen;
};

TEST(UploadToCloudStorageScreen, ThePhonePanelAndTheTabletDialog)
{
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        const bool pad = idiom == UserInterfaceIdiom::Pad;
        SCOPED_TRACE(pad ? "tablet" : "phone");
        UploadStage s(idiom);
        s.upload();
        ASSERT_TRUE(s.screen);
        // One finished transfer moves the batch from its first document to the second, hence "2 of
        // 3" in the expected text.
        s.storage->finishTransfer();
        EXPECT_EQ(s.screen->statusMessage(), "Uploading file 2 of 3 to Box…");
        // The two forms exclude each other: the tablet has a modal host and no toolbar controller,
        // the phone the reverse.
        EXPECT_EQ(s.screen->hasCustomModalViewController(), pad);
        EXPECT_EQ(s.screen->toolbarViewController() != nullptr, !pad);
        EXPECT_TRUE(s.screen->activityView()->isAnimating()) << "the indicator turns";
        EXPECT_TRUE(s.screen->cancelButton()->isEnabled());
        if (pad) {
            // The dialog's frame: 310 wide, its parts placed inside it.
            const auto view = s.screen->view();
            EXPECT_EQ(view->bounds().width(), 310);
            EXPECT_EQ(s.screen->cancelButton()->frame().minX(), 10);
            // 310 - 2 * 10 = 290.
            EXPECT_EQ(s.screen->cancelButton()->frame().width(), 290);
            // The button starts 55 points above the bottom and is 45 high, which leaves 10. The
            // check uses the current height because the status text may already have resized the
            // dialog.
            EXPECT_EQ(s.screen->cancelButton()->frame().maxY(), view->bounds().height() - 10);
            EXPECT_EQ(s.screen->statusLabel()->frame().minX(), 25);
            EXPECT_EQ(s.screen->statusLabel()->frame().minY(), s.screen->activityView()->frame().maxY() + 20);
            // Half of 310, with half a point allowed because the indicator's frame is rounded to
            // whole points.
            EXPECT_NEAR(s.screen->activityView()->frame().midX(), 155, 0.5);
            EXPECT_LE(s.screen->statusLabel()->frame().maxY(), s.screen->cancelButton()->frame().minY()) << "the text is not covered";
        }
        s.settle();
        s.expectLooksLike(pad ? "upload-cloud-pad.png" : "upload-cloud-phone.png");
        // Two of the three documents are still outstanding, so the batch is ended and its
        // animations run out before the stage is torn down for the next idiom.
        s.storage->cancelDocumentItemsUploading();
        s.settle();
    }
}

TEST(UploadToCloudStorageScreen, TheEndOfABatchShowsTheCheckMarkThenCloses)
{
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        const bool pad = idiom == UserInterfaceIdiom::Pad;
        SCOPED_TRACE(pad ? "tablet" : "phone");
        UploadStage s(idiom);
        s.upload();
        // One call for each of the three documents, so the last one completes the batch.
        for (int i = 0; i < 3; ++i)
            s.storage->finishTransfer();
        auto screen = s.screen;
        EXPECT_EQ(screen->statusMessage(), "Upload to Box completed.");
        EXPECT_FALSE(screen->cancelButton()->isEnabled());
        // Has to be checked before the run loop is spun below, as the screen closes by itself
        // after a delay.
        EXPECT_FALSE(screen->isClosed()) << "the message stays a while";
        // The check mark belongs to the dialog; on a phone setCanCancel goes to the base panel and
        // makes none.
        if (pad) {
            ASSERT_TRUE(screen->shownCheckMark());
            EXPECT_EQ(screen->shownCheckMark()->superview(), screen->view().get());
            EXPECT_EQ(screen->shownCheckMark()->center(), screen->activityView()->center()) << "where the indicator was";
            s.settle();
            s.expectLooksLike("upload-cloud-done-pad.png");
        }
        ASSERT_TRUE(spinUntil([&] { return screen->isClosed(); }, 10));
        EXPECT_FALSE(s.storage->uploadToCloudStorageViewController());
        // Holds for both idioms: the phone has no use for a host, and the tablet's close gives its
        // host away.
        EXPECT_FALSE(screen->hasCustomModalViewController());
        if (pad)
            EXPECT_FALSE(screen->view()->superview()) << "the dialog is gone";
    }
}

TEST(UploadToCloudStorageScreen, TheTabletDialogGrowsWithItsText)
{
    UploadStage s(UserInterfaceIdiom::Pad);
    // Created directly, without a batch, so the storage does not count it as its current screen
    // and the final close leaves the storage alone.
    auto screen = MPUploadToCloudStorageViewController::create(s.storage);
    // Before the dialog is shown only the text changes.
    screen->setStatusMessage("Waiting");
    EXPECT_EQ(screen->statusMessage(), "Waiting");
    EXPECT_EQ(screen->view()->bounds().height(), 190);
    screen->showInView(s.stage.root->view());
    screen->setStatusMessage("One line");
    // The first text shown in the dialog replaces the built height of 22 with a measured one, so
    // these values, not 22 and 190, are the base for the comparisons below.
    const double oneLineLabel = screen->statusLabel()->frame().height();
    const double oneLineDialog = screen->view()->bounds().height();
    std::string longText;
    // Six sentences of 60 characters make 360, enough to wrap past three lines in a label 260
    // points wide yet meant to stay within its ten.
    for (int i = 0; i < 6; ++i)
        longText += "Uploading a document with a long name to a server far away. ";
    screen->setStatusMessage(longText);
    const double grownLabel = screen->statusLabel()->frame().height();
    const double lineHeight = screen->statusLabel()->font().lineHeight();
    EXPECT_GT(grownLabel, 3 * lineHeight);
    EXPECT_LE(grownLabel, 10 * lineHeight + 1) << "at most the label's ten lines";
    // Dialog and label receive the same difference; the point of tolerance covers the rounding of
    // the label's frame.
    EXPECT_NEAR(screen->view()->bounds().height() - oneLineDialog, grownLabel - oneLineLabel, 1) << "the dialog grows by as much";
    screen->setStatusMessage("Short");
    EXPECT_NEAR(screen->view()->bounds().height(), oneLineDialog, 1) << "and shrinks back";
    screen->close();
}

TEST(UploadToCloudStorageScreen, ClosingCancelsTheStoragesBatch)
{
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        UploadStage s(idiom);
        s.upload();
        // Proves that a batch is running, without which the checks after the close would pass for
        // nothing.
        ASSERT_TRUE(s.storage->currentlyUploadedItem());
        s.screen->close();
        EXPECT_FALSE(s.storage->currentlyUploadedItem());
        // The waiting documents must go too, not only the one in transfer.
        EXPECT_TRUE(s.storage->documentItemsToUploadQueue().empty());
        // The storage may drop its reference to the screen later than close() returns, so this is
        // waited for rather than checked at once.
        EXPECT_TRUE(spinUntil([&] { return !s.storage->uploadToCloudStorageViewController(); }, 5));
    }
}

} // namespace upload_to_cloud_test
