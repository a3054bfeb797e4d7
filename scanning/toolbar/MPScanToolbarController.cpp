/*
 * Runs the scan toolbar's shared behaviour on top of views that a subclass builds. loadView() has
 * the subclass create its outlets and then wires the buttons, and viewDidLoad() fills them with
 * titles, images and the device header. Button state comes from two separate flags, one for
 * blocking and one for scanner availability, joined in updateButtonsEnabledState(). Taps go to the
 * owner, if it still exists.
 */
#include "scanning/toolbar/MPScanToolbarController.h"

#include "core/system/GBResources.h"
#include "devices/MPDevicesManager.h"
#include "devices/screens/MPBriefDeviceInfoViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Value.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanner.h"
#include "scanning/toolbar/MPiPhoneScanToolbarController.h"
#include "ui/UIButton+GBCompatibilityExtension.h"
#include "ui/UIView+MPExtension.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPScanToolbarController);

namespace scan_toolbar_detail {

// The localised title of the setting's current value; none when the
// settings' table has no title for it.
std::optional<std::string> settingValueTitle(const platform::Value& titles, const std::string& setting,
    const std::optional<std::string>& value)
{
    // Each level is checked before it is read: the setting, then its value, then that the title is
    // a string.
    if (!value || !titles.contains(setting) || !titles[setting].contains(*value) || !titles[setting][*value].isString())
        return std::nullopt;
    auto key = titles[setting][*value].stringValue();
    // An empty key comes back as an empty title without a lookup, which differs from having no
    // title at all.
    return key.empty() ? key : platform::localized(key);
}

} // namespace scan_toolbar_detail

std::shared_ptr<MPScanToolbarController> MPScanToolbarController::controllerWithOwner(const std::shared_ptr<MPScanning>& owner)
{
    std::shared_ptr<MPScanToolbarController> toolbar;
    toolbar = std::make_shared<MPiPhoneScanToolbarController>();
    toolbar->initWithOwner(owner);
    return toolbar;
}

MPScanToolbarController::~MPScanToolbarController()
{
    // Uses the member rather than deviceInfoController(), which would create a header just to
    // remove it.
    if (m_deviceInfoController)
        m_deviceInfoController->removeFromParentViewController();
}

const std::shared_ptr<MPBriefInterfaceInfoViewController>& MPScanToolbarController::deviceInfoController()
{
    if (!m_deviceInfoController)
        m_deviceInfoController = MPBriefInterfaceInfoViewController::initWithInterfaceIdentifiers({ "scan" });
    return m_deviceInfoController;
}

// ---- View

void MPScanToolbarController::loadView()
{
    // The root view must be set before buildInterface(), and that call must have set both buttons
    // before they are used below.
    setView(platform::makeView<platform::View>());
    buildInterface();
    // shared_from_this() needs a shared_ptr to own the toolbar already, so this wiring cannot move
    // into a constructor.
    auto self = std::static_pointer_cast<MPScanToolbarController>(shared_from_this());
    m_scanButton->addTarget(self, &MPScanToolbarController::scan, platform::ControlEventTouchUpInside);
    m_previewButton->addTarget(self, &MPScanToolbarController::preview, platform::ControlEventTouchUpInside);
    // toolbarHeight() is read once here; a later change would have to go through the constraint.
    m_heightConstraint = platform::LayoutConstraint::make(view(), platform::LayoutAttribute::Height, platform::LayoutRelation::Equal,
        toolbarHeight());
    platform::LayoutConstraint::activate({ m_heightConstraint });
}

void MPScanToolbarController::viewDidLoad()
{
    auto header = deviceInfoController();
    addChildViewController(header);
    header->view()->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The header needs its superview before it can be made to fill it.
    m_deviceInfoContainer->addSubview(header->view());
    UIView_MPExtension::fillInSuperview(*header->view());

    m_scanButton->setTitle(platform::localized("cScan"), platform::ControlStateNormal);
    m_previewButton->setTitle(platform::localized("cPreview"), platform::ControlStateNormal);
    // Exclusive touch keeps a preview and a scan from being pressed at the same time.
    m_scanButton->setExclusiveTouch(true);
    m_previewButton->setExclusiveTouch(true);
    // Starts with both buttons disabled, until settings with an available scanner arrive.
    updateWithScanInfo(nullptr);

    if (auto image = m_backgroundView->image())
        m_backgroundView->setImage(image->resizable(platform::EdgeInsets { 1, 0, 1, 0 }, platform::ImageResizingMode::Stretch));
    for (const auto& button : { m_scanButton, m_previewButton })
        UIButton_GBCompatibilityExtension::makeBackgroundStretchableWithCapInsets(*button, platform::EdgeInsets { 10, 10, 10, 10 });
}

void MPScanToolbarController::viewWillAppear(bool)
{
    // The current device may have changed while the toolbar was off screen.
    updateDeviceHeader();
}

void MPScanToolbarController::updateDeviceHeader()
{
    deviceInfoController()->updateWithDevice(MPDevicesManager::defaultManager()->currentDevice());
}

// ---- Settings and buttons

void MPScanToolbarController::updateWithScanInfo(const std::shared_ptr<MPScanInfo>& scanInfo)
{
    // Loads the view so that the label used below exists. This must come before the availability
    // is stored, because viewDidLoad() makes an update with null settings that would clear it.
    if (!isViewLoaded())
        view();
    auto scanner = scanInfo ? scanInfo->scanner() : nullptr;
    m_scannerAvailable = scanner && scanner->isAvailable();
    updateButtonsEnabledState();
    if (scanner) {
        using scan_toolbar_detail::settingValueTitle;
        auto titles = scanInfo->localizedSettingValues();
        auto content = settingValueTitle(titles, "contentType", scanInfo->contentType());
        auto source = settingValueTitle(titles, "inputSourceType", scanInfo->inputSourceType());
        auto quality = settingValueTitle(titles, "quality", scanInfo->quality());
        auto colour = settingValueTitle(titles, "colorSpace", scanInfo->colorSpace());
        // If a title is missing, the label keeps its earlier text.
        if (content && !content->empty() && source && !source->empty() && quality && colour)
            m_settingsLabel->setText(*content + ", " + *source + ", " + *quality + ", " + *colour);
    }
    updateDeviceHeader();
}

// Blocking does not touch the availability flag. If the scanner becomes available while blocked,
// the buttons stay disabled until unblocking, which then enables them without a new settings
// update.
void MPScanToolbarController::setButtonsBlocked(bool blocked)
{
    m_buttonsBlocked = blocked;
    updateButtonsEnabledState();
}

void MPScanToolbarController::updateButtonsEnabledState()
{
    bool enabled = !m_buttonsBlocked && m_scannerAvailable;
    // The outlets are null until the view is loaded, yet blocking can be set earlier; the flag is
    // kept and applied by the update in viewDidLoad().
    if (m_scanButton)
        m_scanButton->setEnabled(enabled);
    if (m_previewButton)
        m_previewButton->setEnabled(enabled);
}

void MPScanToolbarController::scan(platform::Object*)
{
    // The owner may drop its toolbar during the call, so hold a reference until the action
    // returns.
    auto keepAlive = shared_from_this();
    if (auto owner = this->owner())
        owner->startScanning();
}

void MPScanToolbarController::preview(platform::Object*)
{
    // As in scan(), the toolbar must outlive the owner's call; with the owner gone the tap does
    // nothing.
    auto keepAlive = shared_from_this();
    if (auto owner = this->owner())
        owner->startPreviewScanning();
}
