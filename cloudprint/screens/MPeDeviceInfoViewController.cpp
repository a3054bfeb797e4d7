/*
 * Puts a printer's brief view above a description and an address line, and keeps that line in step
 * with the printer. At each appearance the manager's current device goes to the brief child
 * controller, and its print interface yields the printer whose address is shown. Between
 * appearances printerAttributesDidChange brings new addresses in. m_printer names the printer
 * whose delegate this panel is, so it may change only through setPrinter, which moves the
 * registration along with it.
 */
#include "cloudprint/screens/MPeDeviceInfoViewController.h"

#include "devices/MPPrintInterface.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/LayoutConstraint.h"
#include "ui/MPCellTheme.h"

PLATFORM_DEFINE_CLASS(MPeDeviceInfoViewController);

namespace e_device_info_panel_detail {

constexpr double kHolderHeight = 50;
constexpr double kDescriptionFontSize = 12, kEmailFontSize = 14;

} // namespace e_device_info_panel_detail

std::shared_ptr<MPeDeviceInfoViewController> MPeDeviceInfoViewController::create(std::shared_ptr<MPDevicesManager> manager)
{
    auto panel = std::make_shared<MPeDeviceInfoViewController>();
    // viewWillAppear uses m_manager without a null check, so a panel that is to be shown has to be
    // made here and not by the bare constructor.
    panel->m_manager = manager ? std::move(manager) : MPDevicesManager::defaultManager();
    return panel;
}

MPeDeviceInfoViewController::~MPeDeviceInfoViewController()
{
    // Removal goes by the plain pointer, since shared_from_this can no longer be used while the
    // object is being destroyed.
    if (m_printer)
        m_printer->removeDelegate(this);
}

const std::shared_ptr<MPBasicInfoViewController>& MPeDeviceInfoViewController::basicInfoViewController()
{
    // Made once with the m_manager of that moment, so the manager has to be set before the first
    // call. Later calls return the same child, which the embedding and the updates rely on.
    if (!m_basicInfoViewController)
        m_basicInfoViewController = MPBasicInfoViewController::initWithViewMode(2, m_manager);
    return m_basicInfoViewController;
}

void MPeDeviceInfoViewController::loadView()
{
    namespace detail = e_device_info_panel_detail;
    auto root = platform::makeView<platform::View>();
    root->setBackgroundColor(platform::Color::clear());
    m_deviceInfoHolderView = platform::makeView<platform::View>();
    m_descriptionLabel = platform::makeView<platform::Label>();
    m_descriptionLabel->setFont(MPCellTheme::lightCustomFontWithSize(detail::kDescriptionFontSize));
    m_descriptionLabel->setTextColor(platform::Color::white(0.45));
    m_descriptionLabel->setNumberOfLines(2);
    m_emailOfDevice = platform::makeView<platform::Label>();
    m_emailOfDevice->setFont(MPCellTheme::regularCustomFontWithSize(detail::kEmailFontSize));
    // Cutting in the middle keeps both the start of a long address and the end of its domain
    // readable.
    m_emailOfDevice->setLineBreakMode(platform::LineBreakMode::TruncateMiddle);
    for (const platform::ViewRef& view : std::initializer_list<platform::ViewRef> { m_deviceInfoHolderView, m_descriptionLabel, m_emailOfDevice }) {
        // Otherwise the autoresizing masks would turn into constraints of their own and conflict
        // with the ones added below.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    const std::map<std::string, platform::ViewRef> views { { "holder", m_deviceInfoHolderView }, { "description", m_descriptionLabel },
        { "email", m_emailOfDevice } };
    const std::map<std::string, double> metrics { { "holderHeight", detail::kHolderHeight } };
    // Each view spans the full width. Vertically the holder takes 50 points and a gap of 2
    // follows, so the description starts at 52; the closing gap of 0 or more takes up spare height
    // below the address.
    for (const char* format : { "H:|[holder]|", "H:|[description]|", "H:|[email]|",
             "V:|[holder(holderHeight)]-2-[description][email]-(>=0)-|" })
        root->addConstraints(platform::LayoutConstraint::withVisualFormat(format, 0, metrics, views));
    setView(root);
}

void MPeDeviceInfoViewController::viewDidLoad()
{
    view()->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    auto brief = basicInfoViewController();
    // Containment goes in this order: add the child, add its view, then tell the child. The
    // constraints come after that, because they need the brief view to be inside the holder
    // already.
    addChildViewController(brief);
    m_deviceInfoHolderView->addSubview(brief->view());
    brief->didMoveToParentViewController(this);
    setupConstraints();
    m_descriptionLabel->setText(platform::localized("cThisPrinterCanNowBeUsed_Message"));
    platform::ViewController::viewDidLoad();
}

void MPeDeviceInfoViewController::setupConstraints()
{
    auto briefView = basicInfoViewController()->view();
    briefView->setTranslatesAutoresizingMaskIntoConstraints(false);
    const std::map<std::string, platform::ViewRef> views { { "basicInfoView", briefView } };
    for (const char* format : { "|-0-[basicInfoView]-0-|", "V:|-0-[basicInfoView]-0-|" })
        m_deviceInfoHolderView->addConstraints(platform::LayoutConstraint::withVisualFormat(format, 0, {}, views));
}

void MPeDeviceInfoViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    auto device = m_manager->currentDevice();
    basicInfoViewController()->updateWithDevice(device);
    // Needed besides the line above, because updateWithDevice leaves the address line alone.
    updateWendraInfoWithDevice(device);
}

void MPeDeviceInfoViewController::updateWithDevice(const std::shared_ptr<MPDevice>& device)
{
    basicInfoViewController()->updateWithDevice(device);
}

void MPeDeviceInfoViewController::updateWendraInfoWithDevice(const std::shared_ptr<MPDevice>& device)
{
    auto interface = device ? device->interfaceForIdentifier(MPPrintInterface::kIdentifier) : nullptr;
    // No device, no print interface, no object or an object of another type all end in a null
    // printer, which also ends the registration with the previous one.
    setPrinter(std::dynamic_pointer_cast<GBPrinter>(interface ? interface->object() : nullptr));
    updateEmail(m_printer ? m_printer->WendraConfig()->email() : std::nullopt);
}

void MPeDeviceInfoViewController::setPrinter(const std::shared_ptr<GBPrinter>& printer)
{
    // The same printer again keeps its one registration.
    if (printer == m_printer)
        return;
    if (m_printer)
        m_printer->removeDelegate(this);
    m_printer = printer;
    // shared_from_this needs the panel to be owned by a shared_ptr, as create makes it.
    if (m_printer)
        m_printer->addDelegate(std::static_pointer_cast<MPeDeviceInfoViewController>(shared_from_this()));
}

void MPeDeviceInfoViewController::updateEmail(const std::optional<std::string>& email)
{
    // The label exists only after loadView. An address that comes earlier is dropped here and read
    // again from the printer in viewWillAppear.
    if (!m_emailOfDevice)
        return;
    m_emailOfDevice->setText(email ? *email : platform::localized("cVQWendraCapable"));
}

void MPeDeviceInfoViewController::printerAttributesDidChange(GBPrinter&, const platform::Value& changes)
{
    // An address that went away leaves the last text shown.
    if (!changes.isDictionary())
        return;
    // "WendraConfig.email" is one flat key, not a path. Its entry is a dictionary, and only a
    // string under "new" reaches the label.
    if (const std::string* email = changes["WendraConfig.email"]["new"].asString())
        updateEmail(*email);
}
