/*
 * Lays out the phone's toolbar in three bands and switches the bottom one between two buttons and
 * one. The Scan button has two competing constraints for its left edge; both stay active and their
 * priorities decide which one holds. A settings update works out from the scanner whether Preview
 * is to be hidden, and setPreviewButtonHidden applies that to the button and to both priorities
 * together. The buttons and constraints do not exist until the view has loaded, so that method
 * loads it when necessary.
 */
#include "scanning/toolbar/MPiPhoneScanToolbarController.h"

#include "scanning/MPScanInfo.h"
#include "scanning/MPScanner.h"
#include "scanning/toolbar/ScanToolbarLooks.h"
#include "ui/UIButton+GBCompatibilityExtension.h"

PLATFORM_DEFINE_CLASS(MPiPhoneScanToolbarController);

namespace iphone_scan_toolbar_detail {

// The two left-edge constraints contradict each other, so both must stay below the required
// priority of 1000 and must differ. The layout then meets the higher one and gives up the lower.
constexpr double kLowPriority = 250;
constexpr double kHighPriority = 750;

} // namespace iphone_scan_toolbar_detail

void MPiPhoneScanToolbarController::buildInterface()
{
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    using namespace iphone_scan_toolbar_detail;
    auto root = view();
    root->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_backgroundView = ScanToolbarLooks::makeBackground(*root);
    m_deviceInfoContainer = platform::makeView<platform::View>();
    m_deviceInfoContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(m_deviceInfoContainer);
    m_settingsLabel = ScanToolbarLooks::makeSummaryLabel();
    root->addSubview(m_settingsLabel);
    m_previewButton = ScanToolbarLooks::makePreviewButton();
    root->addSubview(m_previewButton);
    m_scanButton = ScanToolbarLooks::makeScanButton();
    root->addSubview(m_scanButton);

    // Together with Preview's right edge at the centre minus 5 this leaves a gap of 10. In a strip
    // 320 wide Preview spans 10 to 155 and Scan 165 to 310.
    m_scanButtonCenterConstraint = LayoutConstraint::make(m_scanButton, LayoutAttribute::Left, LayoutRelation::Equal, root,
        LayoutAttribute::CenterX, 1, 5);
    m_scanButtonCenterConstraint->setPriority(kHighPriority);
    // The same left margin as Preview's, so Scan takes over its place when Preview is hidden.
    m_scanButtonLeftConstraint = LayoutConstraint::make(m_scanButton, LayoutAttribute::Left, LayoutRelation::Equal, root,
        LayoutAttribute::Left, 1, 10);
    m_scanButtonLeftConstraint->setPriority(kLowPriority);
    // In the 116-point strip the header takes 0 to 44, the summary 48 to 66 and the buttons 72 to
    // 108. Changing one of the heights or margins means checking this sum against kToolbarHeight.
    LayoutConstraint::activate({
        LayoutConstraint::make(m_deviceInfoContainer, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top, 1, 0),
        LayoutConstraint::make(m_deviceInfoContainer, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left, 1, 0),
        LayoutConstraint::make(m_deviceInfoContainer, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, 0),
        LayoutConstraint::make(m_deviceInfoContainer, LayoutAttribute::Height, LayoutRelation::Equal, 44),
        LayoutConstraint::make(m_settingsLabel, LayoutAttribute::Top, LayoutRelation::Equal, m_deviceInfoContainer,
            LayoutAttribute::Bottom, 1, 4),
        LayoutConstraint::make(m_settingsLabel, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left, 1, 10),
        LayoutConstraint::make(m_settingsLabel, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, -10),
        LayoutConstraint::make(m_settingsLabel, LayoutAttribute::Height, LayoutRelation::Equal, 18),
        LayoutConstraint::make(m_previewButton, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left, 1, 10),
        LayoutConstraint::make(m_previewButton, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::CenterX, 1, -5),
        LayoutConstraint::make(m_previewButton, LayoutAttribute::Bottom, LayoutRelation::Equal, root, LayoutAttribute::Bottom, 1, -8),
        LayoutConstraint::make(m_previewButton, LayoutAttribute::Height, LayoutRelation::Equal, 36),
        m_scanButtonCenterConstraint,
        m_scanButtonLeftConstraint,
        LayoutConstraint::make(m_scanButton, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, -10),
        LayoutConstraint::make(m_scanButton, LayoutAttribute::Bottom, LayoutRelation::Equal, root, LayoutAttribute::Bottom, 1, -8),
        LayoutConstraint::make(m_scanButton, LayoutAttribute::Height, LayoutRelation::Equal, 36),
    });
}

void MPiPhoneScanToolbarController::viewDidLoad()
{
    MPScanToolbarController::viewDidLoad();
    // The cap insets keep the image's edges unstretched while its middle fills the rest. Scan
    // needs this because its width changes when Preview goes; the 15-point caps at top and bottom
    // fit in its height of 36.
    for (const auto& button : { m_scanButton, m_previewButton })
        UIButton_GBCompatibilityExtension::makeBackgroundStretchableWithCapInsets(*button, platform::EdgeInsets { 15, 5, 15, 5 });
}

void MPiPhoneScanToolbarController::updateWithScanInfo(const std::shared_ptr<MPScanInfo>& scanInfo)
{
    MPScanToolbarController::updateWithScanInfo(scanInfo);
    auto scanner = scanInfo ? scanInfo->scanner() : nullptr;
    // With no settings or no scanner this passes false, so Preview comes back after a feeder-only
    // scanner is removed.
    setPreviewButtonHidden(scanner && scanner->isOnlyADFInputSource());
}

// Can be called before the view has loaded, as it loads it first. Scan's frame changes at the next
// layout pass, not on return.
void MPiPhoneScanToolbarController::setPreviewButtonHidden(bool hidden)
{
    using namespace iphone_scan_toolbar_detail;
    if (!isViewLoaded())
        view();
    m_previewButton->setHidden(hidden);
    // Both priorities have to change together. Hiding gives centre 250 and left 750, and showing
    // gives the reverse; changing just one would leave them equal, with no clear winner.
    m_scanButtonCenterConstraint->setPriority(hidden ? kLowPriority : kHighPriority);
    m_scanButtonLeftConstraint->setPriority(hidden ? kHighPriority : kLowPriority);
}
