// The scan toolbar: its buttons call the scan screen, when they are
// enabled, the settings summary, and the phone's feeder-only form.

#include <gtest/gtest.h>

#include "devices/screens/MPBriefDeviceInfoViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanner.h"
#include "scanning/testing/ScanTestDoubles.h"
#include "scanning/toolbar/MPiPhoneScanToolbarController.h"
#include "scanning/testing/FakeScanOwner.h"

namespace scan_toolbar_test {

using platform::localized;
using scan_screens_testing::FakeScanOwner;
using scanning_testing::FakeScanService;

// Builds a scanner over a fake service, with the sources as the one thing a test chooses. A list
// of just "Adf" makes the scanner feeder-only, while "Platen" alone or with "Adf" does not; the
// resolutions and sizes stay the same for every test here.
std::shared_ptr<MPScanner> scannerWithSources(std::vector<std::string> sources)
{
    auto service = FakeScanService::make("scanner.example.com", "SN-TOOLBAR");
    service->sources = std::move(sources);
    service->resolutions = FakeScanService::resolutionsOf({ 150, 300 });
    service->minimumResolution = { 75, 75 };
    service->maxScanSize = { 2550, 3508 };
    service->adfMaxSize = { 2550, 3508 };
    return MPScanner::initWithScanService(service);
}

// Default settings ("Photo", "Automatic", "Normal", "Color") on a scanner.
std::shared_ptr<MPScanInfo> settingsOn(const std::shared_ptr<MPScanner>& scanner)
{
    auto info = MPScanInfo::defaultScanInfo();
    info->setScanner(scanner);
    return info;
}

// Forces the phone idiom before it asks for a toolbar, because controllerWithOwner picks the class
// by idiom. The owner already exists when the constructor body runs, since its initializer comes
// first, and the kit holds the strong reference that the weak-owner test relies on.
struct ToolbarKit {
    ToolbarKit()
    {
        platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
        toolbar = MPScanToolbarController::controllerWithOwner(owner);
        // The width of 320 is what the frame numbers in the feeder-only test are worked out from.
        toolbar->view()->setFrame(platform::Rect { 0, 0, 320, toolbar->toolbarHeight() });
        toolbar->view()->layoutIfNeeded();
    }
    // The device object is shared by the tests, so the forced idiom is taken off again here;
    // otherwise the next test would inherit the phone.
    ~ToolbarKit() { platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
    std::shared_ptr<FakeScanOwner> owner = std::make_shared<FakeScanOwner>();
    std::shared_ptr<MPScanToolbarController> toolbar;
};

TEST(ScanToolbar, ButtonsCallTheScanScreenAndNothingOnceItIsGone)
{
    ToolbarKit kit;
    // The buttons start disabled, so settings with an available scanner go in before the presses.
    kit.toolbar->updateWithScanInfo(settingsOn(scannerWithSources({ "Platen", "Adf" })));
    kit.toolbar->previewButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    kit.toolbar->scanButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    // Comparing the whole list also catches an extra call, a swapped pair or a button wired to the
    // wrong action.
    EXPECT_EQ(kit.owner->calls, (std::vector<std::string> { "startPreviewScanning", "startScanning" }));

    std::weak_ptr<FakeScanOwner> weakOwner = kit.owner;
    // This drops the test's last strong reference, so the weak pointer expires only if neither the
    // toolbar nor its buttons keep the owner alive.
    kit.owner.reset();
    EXPECT_TRUE(weakOwner.expired()) << "the toolbar holds its owner weakly";
    // No expectation follows: the check is that a press with no owner returns normally.
    kit.toolbar->scanButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
}

TEST(ScanToolbar, LoadsWithTitlesExclusiveTouchFixedHeightAndDisabledButtons)
{
    // No settings are passed in this test, so what it sees is the state that loading alone leaves.
    ToolbarKit kit;
    auto& toolbar = *kit.toolbar;
    EXPECT_EQ(toolbar.scanButton()->titleForState(platform::ControlStateNormal), localized("cScan"));
    EXPECT_EQ(toolbar.previewButton()->titleForState(platform::ControlStateNormal), localized("cPreview"));
    // Without this check the two title comparisons above would also pass if both sides were just
    // the bare key.
    EXPECT_NE(localized("cScan"), "cScan") << "the key has a text";
    EXPECT_TRUE(toolbar.scanButton()->isExclusiveTouch());
    EXPECT_TRUE(toolbar.previewButton()->isExclusiveTouch());
    EXPECT_FALSE(toolbar.scanButton()->isEnabled()) << "no settings yet";
    EXPECT_FALSE(toolbar.previewButton()->isEnabled());
    // An ASSERT, because the next line dereferences the pointer; the same goes for the header
    // controller below.
    ASSERT_TRUE(toolbar.heightConstraint());
    EXPECT_EQ(toolbar.heightConstraint()->constant(), toolbar.toolbarHeight());
    ASSERT_TRUE(toolbar.deviceInfoController());
    EXPECT_EQ(toolbar.deviceInfoController()->view()->superview(), toolbar.deviceInfoContainer().get());
    EXPECT_EQ(toolbar.deviceInfoController()->interfaceIdentifiers(), (std::set<std::string> { "scan" }));
}

TEST(ScanToolbar, ButtonsAreEnabledOnlyWhenUnblockedAndTheScannerIsAvailable)
{
    // The four cases cover every combination of the two inputs: enabled is true only for blocked
    // false with available true.
    struct Case {
        bool blocked;
        bool available;
        bool enabled;
    };
    for (const Case c : { Case { false, true, true }, Case { true, true, false }, Case { false, false, false }, Case { true, false, false } }) {
        ToolbarKit kit;
        auto scanner = scannerWithSources({ "Platen" });
        // The settings still carry a scanner here, but one without its service. That is a
        // different path from having no scanner at all, which the next test covers.
        if (!c.available)
            scanner->resetScanService();
        // The block is set before the settings arrive, so this checks that an update respects a
        // block already in force. The next test takes the other order.
        kit.toolbar->setButtonsBlocked(c.blocked);
        kit.toolbar->updateWithScanInfo(settingsOn(scanner));
        SCOPED_TRACE(::testing::Message() << "blocked " << c.blocked << ", available " << c.available);
        EXPECT_EQ(kit.toolbar->scannerAvailable(), c.available);
        EXPECT_EQ(kit.toolbar->scanButton()->isEnabled(), c.enabled);
        EXPECT_EQ(kit.toolbar->previewButton()->isEnabled(), c.enabled);
    }
}

TEST(ScanToolbar, UnblockingReenablesOnlyWithAnAvailableScanner)
{
    ToolbarKit kit;
    kit.toolbar->updateWithScanInfo(settingsOn(scannerWithSources({ "Platen" })));
    kit.toolbar->setButtonsBlocked(true);
    EXPECT_FALSE(kit.toolbar->scanButton()->isEnabled());
    kit.toolbar->setButtonsBlocked(false);
    EXPECT_TRUE(kit.toolbar->scanButton()->isEnabled());

    // With the scanner gone, blocking and unblocking must leave the buttons off: lifting the block
    // has to look at the scanner again and not simply enable them.
    kit.toolbar->updateWithScanInfo(nullptr);
    kit.toolbar->setButtonsBlocked(true);
    kit.toolbar->setButtonsBlocked(false);
    EXPECT_FALSE(kit.toolbar->scanButton()->isEnabled()) << "no scanner";
    EXPECT_FALSE(kit.toolbar->previewButton()->isEnabled());
}

TEST(ScanToolbar, SummaryNamesContentSourceQualityAndColourOrKeepsItsText)
{
    ToolbarKit kit;
    auto info = settingsOn(scannerWithSources({ "Platen", "Adf" }));
    kit.toolbar->updateWithScanInfo(info);
    // The four parts come from the default settings in a fixed order, and the content type "Photo"
    // is shown under the cImage title.
    std::string expected = localized("cImage") + ", " + localized("cAutomatic") + ", " + localized("cNormal") + ", " + localized("cColor");
    EXPECT_EQ(kit.toolbar->settingsLabel()->text(), expected);

    // Each change spoils one of the four parts. The label must then keep its whole previous text,
    // not drop the one part or go blank, so it is filled with the full summary first.
    struct Case {
        const char* name;
        std::function<void(MPScanInfo&)> change;
    };
    for (const auto& c : {
             Case { "content type without a title", [](MPScanInfo& i) { i.setContentType(std::string("Blueprint")); } },
             Case { "no input source", [](MPScanInfo& i) { i.setValueForAttribute({}, "inputSourceType"); } },
             Case { "quality without a title", [](MPScanInfo& i) { i.setValueForAttribute(std::string("Best"), "quality"); } },
             Case { "no colour", [](MPScanInfo& i) { i.setColorSpace(std::nullopt); } },
         }) {
        // Working on a copy leaves info whole, so each case has exactly one part spoiled.
        auto changed = info->copyScanInfo();
        c.change(*changed);
        kit.toolbar->updateWithScanInfo(changed);
        EXPECT_EQ(kit.toolbar->settingsLabel()->text(), expected) << c.name;
    }
    auto noScanner = info->copyScanInfo();
    noScanner->setScanner(nullptr);
    // The content type differs from the default on purpose: with "Photo" a summary rebuilt by
    // mistake would read the same as the expected text.
    noScanner->setContentType(std::string("Document"));
    kit.toolbar->updateWithScanInfo(noScanner);
    EXPECT_EQ(kit.toolbar->settingsLabel()->text(), expected) << "settings without a scanner show nothing new";
}

TEST(ScanToolbar, PhoneHidesPreviewForAFeederOnlyScannerAndSwapsThePriorities)
{
    struct Case {
        std::vector<std::string> sources;
        bool hidden;
        double center;
        double left;
    };
    for (const auto& c : { Case { { "Adf" }, true, 250, 750 }, Case { { "Platen", "Adf" }, false, 750, 250 },
             Case { { "Platen" }, false, 750, 250 } }) {
        ToolbarKit kit;
        // The two constraint accessors exist only on the phone class, so the cast is needed and
        // also proves which variant the factory made.
        auto phone = std::dynamic_pointer_cast<MPiPhoneScanToolbarController>(kit.toolbar);
        ASSERT_TRUE(phone);
        phone->updateWithScanInfo(settingsOn(scannerWithSources(c.sources)));
        // The update changes priorities only; the frames follow at the next layout pass, so this
        // must come before the frame is read.
        phone->view()->layoutIfNeeded();
        SCOPED_TRACE(c.sources.size());
        EXPECT_EQ(phone->previewButton()->isHidden(), c.hidden);
        EXPECT_EQ(phone->scanButtonCenterConstraint()->priority(), c.center);
        EXPECT_EQ(phone->scanButtonLeftConstraint()->priority(), c.left);
        double scanLeft = phone->scanButton()->frame().origin.x;
        // In a strip 320 wide the centre constraint puts the left edge at 320 / 2 + 5 = 165, and
        // the left one at 0 + 10 = 10. The right edge stays at 310, so the button grows from 145
        // to 300 wide.
        EXPECT_EQ(scanLeft, c.hidden ? 10 : 165) << "the scan button takes the row when alone";
    }
}

} // namespace scan_toolbar_test
