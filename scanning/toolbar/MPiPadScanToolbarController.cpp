/*
 * Lays out the tablet's toolbar row and swaps its buttons for a progress panel while a job or a
 * message is shown. The views are kept in fields inherited from the base, and the later methods
 * change only their visibility. Each settings update records in m_onlyFeeder whether Preview may
 * be offered, and showButtons reads that flag when the buttons return. Both progress methods hide
 * the buttons first and then hand this toolbar's view to the panel. The panel's closing does not
 * bring the buttons back: someone has to call showButtons.
 */
#include "scanning/toolbar/MPiPadScanToolbarController.h"

#include "scanning/MPScanInfo.h"
#include "scanning/MPScanner.h"
#include "scanning/progress/MPiPadScanProgressController.h"
#include "scanning/toolbar/ScanToolbarLooks.h"

PLATFORM_DEFINE_CLASS(MPiPadScanToolbarController);

// progressController() hands out a shared pointer, so the panel can outlive the toolbar. Clearing
// its owner here stops it from reporting to the scan screen after that; a panel that was never
// made needs nothing.
MPiPadScanToolbarController::~MPiPadScanToolbarController()
{
    if (m_progressController)
        m_progressController->setOwner(nullptr);
}

// The owner is read once, at the first call, and later calls return the same panel. The result
// refers to the member itself, so copy it if it must outlast the toolbar.
const std::shared_ptr<MPiPadScanProgressController>& MPiPadScanToolbarController::progressController()
{
    if (!m_progressController)
        m_progressController = MPiPadScanProgressController::makeWithOwner(owner());
    return m_progressController;
}

void MPiPadScanToolbarController::buildInterface()
{
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    auto root = view();
    // The background goes in first so that the views added after it are drawn on top.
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
    // The row is pinned from both ends. In a strip 768 wide Scan spans 648 to 758, Preview 528 to
    // 638, and the summary starts at 290 and may reach 518 at most. No constraint changes when
    // Preview is hidden, so the summary keeps that limit.
    LayoutConstraint::activate({
        LayoutConstraint::make(m_deviceInfoContainer, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top, 1, 0),
        LayoutConstraint::make(m_deviceInfoContainer, LayoutAttribute::Bottom, LayoutRelation::Equal, root, LayoutAttribute::Bottom, 1, 0),
        LayoutConstraint::make(m_deviceInfoContainer, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left, 1, 0),
        LayoutConstraint::make(m_deviceInfoContainer, LayoutAttribute::Width, LayoutRelation::Equal, 280),
        LayoutConstraint::make(m_settingsLabel, LayoutAttribute::Left, LayoutRelation::Equal, m_deviceInfoContainer, LayoutAttribute::Right,
            1, 10),
        LayoutConstraint::make(m_settingsLabel, LayoutAttribute::CenterY, LayoutRelation::Equal, root, LayoutAttribute::CenterY, 1, 0),
        LayoutConstraint::make(m_settingsLabel, LayoutAttribute::Right, LayoutRelation::LessThanOrEqual, m_previewButton,
            LayoutAttribute::Left, 1, -10),
        LayoutConstraint::make(m_scanButton, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, -10),
        LayoutConstraint::make(m_scanButton, LayoutAttribute::CenterY, LayoutRelation::Equal, root, LayoutAttribute::CenterY, 1, 0),
        LayoutConstraint::make(m_scanButton, LayoutAttribute::Width, LayoutRelation::Equal, 110),
        LayoutConstraint::make(m_scanButton, LayoutAttribute::Height, LayoutRelation::Equal, 36),
        LayoutConstraint::make(m_previewButton, LayoutAttribute::Right, LayoutRelation::Equal, m_scanButton, LayoutAttribute::Left, 1, -10),
        LayoutConstraint::make(m_previewButton, LayoutAttribute::CenterY, LayoutRelation::Equal, root, LayoutAttribute::CenterY, 1, 0),
        LayoutConstraint::make(m_previewButton, LayoutAttribute::Width, LayoutRelation::Equal, 110),
        LayoutConstraint::make(m_previewButton, LayoutAttribute::Height, LayoutRelation::Equal, 36),
    });
}

void MPiPadScanToolbarController::viewDidLoad()
{
    MPScanToolbarController::viewDidLoad();
    // Null settings count as not feeder-only, so Preview starts out visible.
    updateWithScanInfo(nullptr);
}

void MPiPadScanToolbarController::updateWithScanInfo(const std::shared_ptr<MPScanInfo>& scanInfo)
{
    MPScanToolbarController::updateWithScanInfo(scanInfo);
    auto scanner = scanInfo ? scanInfo->scanner() : nullptr;
    m_onlyFeeder = scanner && scanner->isOnlyADFInputSource();
    // Without the second test, an update during a job would bring Preview back while the panel is
    // up. m_onlyFeeder is set either way, so showButtons later follows the newest settings.
    m_previewButton->setHidden(m_onlyFeeder || isProgressActive());
}

void MPiPadScanToolbarController::showButtons()
{
    // view() is called for its side effect: loading creates the buttons, which are null until
    // then.
    if (!isViewLoaded())
        view();
    m_scanButton->setHidden(false);
    // A feeder-only scanner still offers no preview.
    m_previewButton->setHidden(m_onlyFeeder);
}

// Leaves m_onlyFeeder alone, so showButtons can still tell whether Preview should return.
void MPiPadScanToolbarController::hideButtons()
{
    if (!isViewLoaded())
        view();
    m_scanButton->setHidden(true);
    m_previewButton->setHidden(true);
}

bool MPiPadScanToolbarController::isProgressActive() const
{
    // The order matters: a panel that was never made or never loaded answers false without being
    // created or loaded by the question. A loaded panel counts only while its view is in a window,
    // so a toolbar outside a window reports false too.
    return m_progressController && m_progressController->isViewLoaded() && m_progressController->view()->window();
}

void MPiPadScanToolbarController::showProgressForScanJob(const std::shared_ptr<MPScanJob>& job)
{
    hideButtons();
    progressController()->showInViewForScanJob(view(), job);
}

// The same swap as for a job, but with text alone. The buttons stay hidden after the message has
// closed, until showButtons is called.
void MPiPadScanToolbarController::showProgressMessage(const std::string& message)
{
    hideButtons();
    progressController()->showMessageInView(message, view());
}
