// The tablet scan toolbar: the variant by idiom, the feeder-only form, and
// the progress panel in place of the buttons.

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Window.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanner.h"
#include "scanning/progress/MPiPadScanProgressController.h"
#include "scanning/testing/ScanTestDoubles.h"
#include "scanning/toolbar/MPiPadScanToolbarController.h"
#include "scanning/toolbar/MPiPhoneScanToolbarController.h"
#include "scanning/testing/FakeScanOwner.h"

namespace ipad_scan_toolbar_test {

using platform::localized;
using platform::UserInterfaceIdiom;
using scan_screens_testing::FakeScanOwner;
using scanning_testing::FakeScanJob;
using scanning_testing::FakeScanService;

// Wraps a new fake scanner in default settings. The sources are what decides the toolbar's form:
// "Adf" alone is feeder-only, any list here with "Platen" is not.
std::shared_ptr<MPScanInfo> settingsWithSources(std::vector<std::string> sources)
{
    auto service = FakeScanService::make("scanner.example.com", "SN-TABLET");
    service->sources = std::move(sources);
    service->resolutions = FakeScanService::resolutionsOf({ 150, 300 });
    service->minimumResolution = { 75, 75 };
    service->maxScanSize = { 2550, 3508 };
    service->adfMaxSize = { 2550, 3508 };
    auto info = MPScanInfo::defaultScanInfo();
    info->setScanner(MPScanner::initWithScanService(service));
    return info;
}

// A tablet toolbar at the bottom of a window.
struct TabletToolbarKit {
    // The idiom has to be set before the factory runs, as it decides the class. A fatal gtest
    // assertion cannot be used in a constructor, so a wrong variant leaves toolbar null and each
    // test asserts on it before use.
    TabletToolbarKit()
    {
        platform::Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
        toolbar = std::dynamic_pointer_cast<MPiPadScanToolbarController>(MPScanToolbarController::controllerWithOwner(owner));
        if (!toolbar)
            return;
        // The toolbar needs a window because isProgressActive asks whether the panel's view is in
        // one.
        window->addSubview(toolbar->view());
        // Puts the 64-point strip at the bottom edge: its top is at 1024 - 64 = 960.
        toolbar->view()->setFrame(platform::Rect { 0, 1024 - MPiPadScanToolbarController::kToolbarHeight, 768,
            MPiPadScanToolbarController::kToolbarHeight });
        toolbar->view()->layoutIfNeeded();
    }
    // Takes the forced idiom off the shared device so that it does not leak into other tests.
    ~TabletToolbarKit() { platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
    std::shared_ptr<FakeScanOwner> owner = std::make_shared<FakeScanOwner>();
    std::shared_ptr<platform::Window> window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 768, 1024 });
    std::shared_ptr<MPiPadScanToolbarController> toolbar;
};

TEST(ScanToolbarVariants, TheTabletGetsTheTabletToolbarAndEveryOtherIdiomThePhones)
{
    auto owner = std::make_shared<FakeScanOwner>();
    for (auto idiom : { std::optional<UserInterfaceIdiom>(UserInterfaceIdiom::Pad), std::optional<UserInterfaceIdiom>(UserInterfaceIdiom::Phone) }) {
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        auto toolbar = MPScanToolbarController::controllerWithOwner(owner);
        bool tablet = idiom == UserInterfaceIdiom::Pad;
        // The casts are turned into bool so that one pair of checks serves both idioms: exactly
        // one of the two must succeed each time.
        EXPECT_EQ(bool(std::dynamic_pointer_cast<MPiPadScanToolbarController>(toolbar)), tablet);
        EXPECT_EQ(bool(std::dynamic_pointer_cast<MPiPhoneScanToolbarController>(toolbar)), !tablet);
        EXPECT_EQ(toolbar->owner(), owner);
    }
    // This test uses no kit, so it has to undo the forced idiom itself.
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

TEST(TabletScanToolbar, AFeederOnlyScannerOffersOnlyTheScanButton)
{
    struct Case {
        std::vector<std::string> sources;
        bool previewHidden;
    };
    for (const auto& c : { Case { { "Adf" }, true }, Case { { "Platen", "Adf" }, false }, Case { { "Platen" }, false } }) {
        // A new kit for each case, so no hidden state is carried over from the previous scanner.
        TabletToolbarKit kit;
        ASSERT_TRUE(kit.toolbar);
        kit.toolbar->updateWithScanInfo(settingsWithSources(c.sources));
        EXPECT_EQ(kit.toolbar->previewButton()->isHidden(), c.previewHidden) << c.sources.size();
        EXPECT_FALSE(kit.toolbar->scanButton()->isHidden());
        EXPECT_TRUE(kit.toolbar->scanButton()->isEnabled());
    }
}

TEST(TabletScanToolbar, AJobsProgressTakesThePlaceOfTheButtonsUntilShowButtons)
{
    TabletToolbarKit kit;
    ASSERT_TRUE(kit.toolbar);
    // A scanner with both sources, so whenever Preview is hidden below, the progress panel is the
    // reason and not the feeder-only rule.
    auto info = settingsWithSources({ "Platen", "Adf" });
    kit.toolbar->updateWithScanInfo(info);
    EXPECT_FALSE(kit.toolbar->isProgressActive());

    kit.toolbar->showProgressForScanJob(std::make_shared<FakeScanJob>());
    auto progress = kit.toolbar->progressController();
    EXPECT_TRUE(kit.toolbar->isProgressActive());
    EXPECT_EQ(progress->owner(), kit.owner) << "the progress talks to the scan screen";
    EXPECT_EQ(progress->view()->superview(), kit.toolbar->view().get());
    // The frame is in the toolbar's coordinates, so equality with its bounds means the panel
    // covers the whole strip: 0, 0, 768, 64.
    EXPECT_EQ(progress->view()->frame(), kit.toolbar->view()->bounds());
    EXPECT_EQ(progress->statusMessage(), localized("cScanningEllipsis"));
    EXPECT_TRUE(kit.toolbar->scanButton()->isHidden());
    EXPECT_TRUE(kit.toolbar->previewButton()->isHidden());

    // The same settings again: they would show Preview on their own, so this passes only because
    // the update also checks isProgressActive.
    kit.toolbar->updateWithScanInfo(info);
    EXPECT_TRUE(kit.toolbar->previewButton()->isHidden()) << "an update keeps Preview hidden while the progress is up";

    // Ends the job by calling the panel directly. The panel leaves the window and tells the owner,
    // but the fake owner only records the call, so the test then calls showButtons in the scan
    // screen's place.
    progress->scanningDidFinish();
    EXPECT_FALSE(kit.toolbar->isProgressActive());
    EXPECT_EQ(kit.owner->count("finishScanning"), 1);
    kit.toolbar->showButtons();
    EXPECT_FALSE(kit.toolbar->scanButton()->isHidden());
    EXPECT_FALSE(kit.toolbar->previewButton()->isHidden());
}

TEST(TabletScanToolbar, AMessageShowsInTheProgressAndClosesAfterTwoSeconds)
{
    TabletToolbarKit kit;
    ASSERT_TRUE(kit.toolbar);
    // Feeder-only settings, needed for the last check: showButtons must not bring Preview back
    // after a message.
    kit.toolbar->updateWithScanInfo(settingsWithSources({ "Adf" }));
    kit.toolbar->showProgressMessage(localized("cPreviewIsSupportedOnlyWhen_Message"));
    auto progress = kit.toolbar->progressController();
    EXPECT_TRUE(kit.toolbar->scanButton()->isHidden());
    EXPECT_EQ(progress->statusMessage(), localized("cPreviewIsSupportedOnlyWhen_Message"));
    EXPECT_FALSE(progress->cancelButton()->isEnabled());
    ASSERT_TRUE(progress->dismissTimer());
    // Checks the interval the timer was set up with and does not wait for it to fire.
    EXPECT_EQ(progress->dismissTimer()->timeInterval(), 2.0);
    kit.toolbar->showButtons();
    EXPECT_TRUE(kit.toolbar->previewButton()->isHidden()) << "still a feeder-only scanner";
}

TEST(TabletScanToolbar, AReleasedToolbarClearsItsProgressOwner)
{
    // Declared outside the block so that the panel outlives the toolbar and can be examined
    // afterwards.
    std::shared_ptr<MPiPadScanProgressController> progress;
    auto owner = std::make_shared<FakeScanOwner>();
    {
        TabletToolbarKit kit;
        ASSERT_TRUE(kit.toolbar);
        // Keeps the kit's owner alive past the block. The null owner seen below therefore comes
        // from the toolbar's destructor clearing it, not from the owner having gone.
        owner = kit.owner;
        progress = kit.toolbar->progressController();
        EXPECT_EQ(progress->owner(), owner);
        kit.window->setHidden(true);
    }
    EXPECT_EQ(progress->owner(), nullptr);
    EXPECT_TRUE(owner) << "the owner itself is still there";
}

} // namespace ipad_scan_toolbar_test
