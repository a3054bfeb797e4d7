/*
 * Drives a chain of cleaning runs from one piece of state, m_previousToolName, from which both the
 * message and the next level are worked out. Yes starts the next level under the progress dialog.
 * When a run finishes, the dialog's callback either starts the verification page or moves the
 * level on and refreshes the screen. A dialog cancelled by hand takes the user back. Changes in
 * the device's state touch nothing but whether the buttons are enabled.
 */
#include "tools/screens/MPCleanToolViewController.h"

#include <algorithm>

#include "core/values/NSString+MPExtension.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/NavigationController.h"
#include "tools/jobs/MPTOVAPrintReportJob.h"
#include "ui/MPCellTheme.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPCleanToolViewController);

namespace clean_tool_screen {

std::string text(const char* key)
{
    return platform::localized(key);
}

constexpr double kMargin = 20;
constexpr double kButtonHeight = 44;
constexpr double kDeviceInfoHeight = 64;

} // namespace clean_tool_screen

MPCleanToolViewController::MPCleanToolViewController(std::shared_ptr<MPPrinterToolsHandler> toolsHandler)
    : m_toolsHandler(std::move(toolsHandler))
{
}

MPCleanToolViewController::~MPCleanToolViewController()
{
    // shared_from_this no longer works during destruction, so the raw pointer tells the device
    // which delegate to drop.
    if (m_device)
        m_device->removeDelegate(this);
    if (m_progressController)
        m_progressController->setDelegate({});
}

const std::shared_ptr<MPPrinterToolsProgressController>& MPCleanToolViewController::progressController()
{
    // Made on first request, so code that must not create a dialog reads m_progressController
    // directly.
    if (!m_progressController)
        m_progressController = MPPrinterToolsProgressController::progressController();
    return m_progressController;
}

std::optional<std::string> MPCleanToolViewController::nextToolName() const
{
    // Empty both without a handler and when the handler names no further level; callers treat the
    // two alike, as the end of the chain.
    return m_toolsHandler ? m_toolsHandler->nextLevelToolForCleanTool(m_previousToolName) : std::nullopt;
}

std::string MPCleanToolViewController::messageToDisplay() const
{
    using clean_tool_screen::text;
    std::string message;
    // The question must match the level that Yes would start, so each case needs a next tool as
    // well as the right previous one. After level 2 with a further level on offer, the third-level
    // text is shown; with none, the closing advice is.
    if (nextToolName() && m_previousToolName == kMPPrinterToolCleaning)
        message = text("cCheckThzAdadeQuality_Message") + " " + text("cTryUsingSecondLevelCleaning_Message") + "\n\n"
            + text("cTheSecondLevelCleaningIsMore_Message") + "\n\n" + text("cDoYouWantToProceedToTheSecondLevel");
    else if (nextToolName() && m_previousToolName == kMPPrinterToolCleaningLevel2)
        message = text("cCheckThzAdadeQuality_Message") + " " + text("cTryUsingThirdLevelCleaning_Message") + "\n\n"
            + text("cTheThirdLevelCleaningIsMore_Message") + "\n\n" + text("cDoYouWantToProceedToTheThirdLevel");
    else
        message = text("cCheckThzAdadeQuality_Message") + "\n\n" + text("cIfThzAdadeQualityIsStill_Message");
    // A missing handler counts as no verification page, so the extra paragraph is put in front
    // then too.
    if (!m_toolsHandler || !m_toolsHandler->isSupportedPrinterTool(kMPPrinterToolCleaningVerification))
        message = text("cPleaseWaitWhileTestPagzAdadeed_Message") + "\n\n" + message;
    return message;
}

void MPCleanToolViewController::loadView()
{
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(platform::Color::whiteColor());
    // On a pad the container stays null, and that null is what later tells viewDidLoad and the
    // layout to leave out the header.
    if (!MPCellTheme::isPad()) {
        m_deviceInfoContainerView = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, clean_tool_screen::kDeviceInfoHeight });
        root->addSubview(m_deviceInfoContainerView);
    }
    // These frames last until viewDidLayoutSubviews works from the real bounds, but the height of
    // 200 lives on there as the label's least height.
    m_messageLabel = platform::makeView<platform::Label>(platform::Rect { clean_tool_screen::kMargin, clean_tool_screen::kMargin, 280, 200 });
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setFont(platform::Font::systemFont(16));
    root->addSubview(m_messageLabel);
    m_buttonYes = platform::Button::withType(platform::ButtonType::System);
    m_buttonNo = platform::Button::withType(platform::ButtonType::System);
    root->addSubview(m_buttonYes);
    root->addSubview(m_buttonNo);
    setView(root);
}

void MPCleanToolViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    setTitle(clean_tool_screen::text("cClean"));
    m_buttonYes->setTitle(clean_tool_screen::text("cYes"), platform::ControlStateNormal);
    m_buttonNo->setTitle(clean_tool_screen::text("cNo"), platform::ControlStateNormal);
    // The controller owns the buttons and they own their actions, so a strong pointer in the
    // actions would form a cycle and keep the screen alive.
    std::weak_ptr<MPCleanToolViewController> weakSelf = std::static_pointer_cast<MPCleanToolViewController>(shared_from_this());
    m_buttonYes->addAction(
        [weakSelf](platform::Control&) {
            if (auto self = weakSelf.lock())
                self->proceedToNextLevel();
        },
        platform::ControlEventTouchUpInside, "proceedToNextLevel");
    m_buttonNo->addAction(
        [weakSelf](platform::Control&) {
            if (auto self = weakSelf.lock())
                self->back();
        },
        platform::ControlEventTouchUpInside, "back");
    // Registers through shared_from_this, which the constructor could not use. It comes before the
    // header cell and update(), since both read m_device.
    setDevice(MPDevicesManager::defaultManager()->currentDevice());
    if (m_deviceInfoContainerView) {
        m_deviceInfoCell = platform::makeView<MPDeviceInfoTableViewCell>("identifier");
        m_deviceInfoCell->setFrame(m_deviceInfoContainerView->bounds());
        m_deviceInfoContainerView->addSubview(m_deviceInfoCell);
        m_deviceInfoCell->updateWithDevice(m_device);
    }
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    update();
}

void MPCleanToolViewController::viewDidLayoutSubviews()
{
    platform::ViewController::viewDidLayoutSubviews();
    const platform::Rect bounds = view()->bounds();
    // With bounds 320 wide, width is 280 and half is 130: Yes spans 20 to 150 and No spans 170 to
    // 300.
    const double width = bounds.size.width - 2 * clean_tool_screen::kMargin;
    double y = clean_tool_screen::kMargin;
    if (m_deviceInfoContainerView) {
        m_deviceInfoContainerView->setFrame(platform::Rect { 0, 0, bounds.size.width, clean_tool_screen::kDeviceInfoHeight });
        if (m_deviceInfoCell)
            m_deviceInfoCell->setFrame(m_deviceInfoContainerView->bounds());
        y += clean_tool_screen::kDeviceInfoHeight;
    }
    // The height of 100000 is in effect no limit, so the label reports what its wrapped text
    // needs. On a phone y is 20 + 64 = 84; text needing 120 still gets 200, which puts the buttons
    // at 84 + 20 + 200 = 304.
    platform::Size fits = m_messageLabel->sizeThatFits(platform::Size { width, 100000 });
    // The label grows to its text and never shrinks.
    double height = std::max(m_messageLabel->frame().size.height, fits.height);
    m_messageLabel->setFrame(platform::Rect { clean_tool_screen::kMargin, y, width, height });
    const double top = y + clean_tool_screen::kMargin + height;
    const double half = (width - clean_tool_screen::kMargin) / 2;
    m_buttonYes->setFrame(platform::Rect { clean_tool_screen::kMargin, top, half, clean_tool_screen::kButtonHeight });
    m_buttonNo->setFrame(platform::Rect { clean_tool_screen::kMargin * 2 + half, top, half, clean_tool_screen::kButtonHeight });
}

void MPCleanToolViewController::update()
{
    // The label and buttons don't exist until loadView has run.
    if (!isViewLoaded())
        return;
    m_messageLabel->setText(messageToDisplay());
    const bool hasNext = nextToolName().has_value();
    m_buttonYes->setHidden(!hasNext);
    m_buttonNo->setHidden(!hasNext);
    updateButtonsForDevice();
    // The new message may need a taller label, which the layout pass measures.
    view()->setNeedsLayout();
}

void MPCleanToolViewController::setDevice(std::shared_ptr<MPDevice> device)
{
    // Setting the same device again must not add this screen as a delegate twice.
    if (m_device == device)
        return;
    if (m_device)
        m_device->removeDelegate(this);
    m_device = std::move(device);
    // The pointer is cast down to this class first, because the delegate interface is a separate
    // base that can't be reached directly from the view controller's type.
    if (m_device)
        m_device->addDelegate(std::static_pointer_cast<MPDeviceDelegate>(std::static_pointer_cast<MPCleanToolViewController>(shared_from_this())));
}

void MPCleanToolViewController::updateButtonsForDevice()
{
    // Having no device counts as unavailable and disables both buttons.
    const bool available = m_device && m_device->isAvailable();
    m_buttonYes->setEnabled(available);
    m_buttonNo->setEnabled(available);
}

void MPCleanToolViewController::deviceStateDidChange(MPDevice&)
{
    if (isViewLoaded())
        updateButtonsForDevice();
}

void MPCleanToolViewController::proceedToNextLevel()
{
    // The level is worked out again at the tap; if there is none, nothing starts.
    if (auto next = nextToolName())
        performCleaningTool(*next);
}

void MPCleanToolViewController::back()
{
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}

void MPCleanToolViewController::performCleaningTool(const std::string& tool)
{
    if (!m_toolsHandler)
        return;
    auto job = m_toolsHandler->startJobWithPrinterToolName(tool);
    auto dialog = progressController();
    // Set for each run, because the dismissal callback clears it. The same dialog serves the
    // cleaning and the verification page after it.
    dialog->setDelegate(std::static_pointer_cast<MPPrinterToolsProgressControllerDelegate>(
        std::static_pointer_cast<MPCleanToolViewController>(shared_from_this())));
    std::shared_ptr<platform::View> host;
    // The main controller's view is preferred as host, then the navigation controller's, then this
    // screen's own.
    if (auto main = std::dynamic_pointer_cast<platform::ViewController>(UIViewController_UIAdditions::mainController()))
        host = main->view();
    else
        host = navigationController() ? navigationController()->view() : view();
    dialog->showInViewForJob(host, job);
}

void MPCleanToolViewController::printerToolsProgressControllerDidFinishWithTool(MPPrinterToolsProgressController& dialog, const std::string& tool)
{
    // A finished cleaning is followed by the verification page before the level moves on. That
    // page must not itself count as a cleaning tool, or its own finish would start it again.
    if (MPPrinterToolsHandler::isCleaningTool(tool) && m_toolsHandler->isSupportedPrinterTool(kMPPrinterToolCleaningVerification)) {
        performCleaningTool(kMPPrinterToolCleaningVerification);
        return;
    }
    // The finished tool may be the verification page, so the new level is taken from
    // nextToolName() and not from tool. At the last level there is no next tool, and
    // m_previousToolName stays as it is.
    if (auto next = nextToolName())
        m_previousToolName = *next;
    update();
    dialog.dismissAfterDelay();
}

void MPCleanToolViewController::printerToolsProgressControllerDidDismiss(MPPrinterToolsProgressController& dialog)
{
    dialog.setDelegate({});
    if (dialog.isManuallyCancelled())
        back();
}

void MPCleanToolViewController::viewDidDisappear(bool animated)
{
    platform::ViewController::viewDidDisappear(animated);
    // Reads the member, not progressController(), so that leaving the screen doesn't create a
    // dialog just to close it.
    if (m_progressController && m_progressController->isShowing())
        m_progressController->dismiss();
}
