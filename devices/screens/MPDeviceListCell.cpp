/*
 * Shows one printer as a table row: status light, icon, name, model, address, e-mail printing
 * badge and a checkmark for the current device. `initWithReuseIdentifier` builds the subviews, and
 * `updateWithDeviceInfo` then fills them from the status information; it must run again whenever
 * the cell is given another printer. The helpers it calls read the stored `m_deviceInfo`, so that
 * is set first. Icons may arrive later through the shared icon manager, with which the cell
 * registers on its first update. Layout depends on whether the badge is hidden, so an update ends
 * by requesting a new layout.
 */
#include "devices/screens/MPDeviceListCell.h"

#include "devices/MPDevicesManager.h"
#include "devices/MPPrintInterface.h"
#include "devices/screens/MPDeviceHolder.h"
#include "platform/graphics/Image.h"
#include "ui/MPCellTheme.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPDeviceListCell);

namespace device_list_cell_detail {

// The row's geometry, in points.
constexpr double kStatusLeft = 10, kStatusSide = 13;
// The light ends at 10 + 13 = 23, leaving 8 points before the icon. The icon ends at 81, leaving
// 12 before the text.
constexpr double kIconLeft = 31, kIconSide = 50;
constexpr double kTextLeft = 93, kTextRightInset = 44;
// The same right inset as the text, so the badge takes the end of the text's space.
constexpr double kBadgeSide = 24, kBadgeRightInset = 44;
// Together the lines need 10 + 21 + 1 + 17 + 17 = 66 points of height.
constexpr double kNameTop = 10, kNameHeight = 21, kDetailHeight = 17;
constexpr double kNameFontSize = 17, kDetailFontSize = 13;

const platform::Color kNameColor = platform::Color::white(0.2);
const platform::Color kModelColor = platform::Color::white(0.68);
const platform::Color kModelHighlightedColor = platform::Color(0.63, 0.81, 0.92);

// Null without a shared manager, so callers must check the result.
std::shared_ptr<MPUIScreenBuilding> themeBuilder()
{
    auto manager = MPUIManaging::sharedManager();
    return manager ? manager->defaultUIBuilder() : nullptr;
}

} // namespace device_list_cell_detail

// The way to make a usable cell: one that skips `setUp` lacks the subviews which `layoutSubviews`
// and `updateWithDeviceInfo` dereference.
std::shared_ptr<MPDeviceListCell> MPDeviceListCell::initWithReuseIdentifier(const std::string& identifier)
{
    auto cell = platform::makeView<MPDeviceListCell>();
    cell->setReuseIdentifier(identifier);
    cell->setUp();
    return cell;
}

void MPDeviceListCell::setUp()
{
    using namespace device_list_cell_detail;
    m_cellContentsView = platform::makeView<platform::View>();
    m_cellContentsView->setBackgroundColor(platform::Color::clear());
    m_cellContentsView->setFrame(contentView().bounds());
    // The contents view follows the content view's size, and `layoutSubviews` computes all frames
    // from its bounds.
    m_cellContentsView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    contentView().addSubview(m_cellContentsView);

    m_statusImageView = platform::makeView<platform::ImageView>();
    m_statusImageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    m_deviceIconImageView = platform::makeView<platform::ImageView>();
    m_deviceIconImageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    m_WendraStatusImageView = platform::makeView<platform::ImageView>();
    m_WendraStatusImageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    m_printerNameLabel = platform::makeView<platform::Label>();
    m_printerNameLabel->setFont(MPCellTheme::regularCustomFontWithSize(kNameFontSize));
    m_printerNameLabel->setTextColor(kNameColor);
    m_modelNameLabel = platform::makeView<platform::Label>();
    m_modelNameLabel->setFont(MPCellTheme::regularCustomFontWithSize(kDetailFontSize));
    m_modelNameLabel->setTextColor(kModelColor);
    m_IPAddressLabel = platform::makeView<platform::Label>();
    m_IPAddressLabel->setFont(m_modelNameLabel->font());
    m_IPAddressLabel->setTextColor(kModelColor);
    for (const auto& label : { m_printerNameLabel, m_modelNameLabel, m_IPAddressLabel }) {
        label->setBackgroundColor(platform::Color::clear());
        label->setLineBreakMode(platform::LineBreakMode::TruncateTail);
    }
    for (const platform::ViewRef& view : std::initializer_list<platform::ViewRef> { m_statusImageView, m_deviceIconImageView,
             m_WendraStatusImageView, m_printerNameLabel, m_modelNameLabel, m_IPAddressLabel })
        m_cellContentsView->addSubview(view);

    // Without a theme the cell keeps its default selection background.
    if (auto builder = themeBuilder())
        setSelectedBackgroundView(builder->selectedBackgroundView());
}

// A cell that was never filled has not registered, and the flag spares it the call to the shared
// icon manager.
MPDeviceListCell::~MPDeviceListCell()
{
    if (m_listensToIcons)
        MPDeviceIconManager::sharedDeviceIconManager()->removeDelegate(this);
}

void MPDeviceListCell::layoutSubviews()
{
    using namespace device_list_cell_detail;
    platform::TableViewCell::layoutSubviews();
    const auto bounds = m_cellContentsView->bounds();
    const double height = bounds.height();
    // Centred vertically: in a row 66 points high the light's top is at (66 - 13) / 2 = 26.5.
    m_statusImageView->setFrame({ kStatusLeft, (height - kStatusSide) / 2, kStatusSide, kStatusSide });
    m_deviceIconImageView->setFrame({ kIconLeft, (height - kIconSide) / 2, kIconSide, kIconSide });
    m_WendraStatusImageView->setFrame({ bounds.width() - kBadgeRightInset - kBadgeSide, (height - kBadgeSide) / 2, kBadgeSide, kBadgeSide });
    // The badge, when shown, takes the end of the text lines.
    const double badgeRoom = m_WendraStatusImageView->isHidden() ? 0 : kBadgeSide + 4;
    // In contents 320 points wide the text gets 320 - 93 - 44 = 183 points, or 155 with the badge.
    // It then ends at 248, 4 points before the badge at 252. The lower bound of zero keeps a very
    // narrow cell from giving negative widths.
    const double textWidth = std::max(0.0, bounds.width() - kTextLeft - kTextRightInset - badgeRoom);
    m_printerNameLabel->setFrame({ kTextLeft, kNameTop, textWidth, kNameHeight });
    // The model line starts at 32 and the address at 49, directly below it.
    m_modelNameLabel->setFrame({ kTextLeft, kNameTop + kNameHeight + 1, textWidth, kDetailHeight });
    m_IPAddressLabel->setFrame({ kTextLeft, kNameTop + kNameHeight + 1 + kDetailHeight, textWidth, kDetailHeight });
    for (const auto& label : { m_printerNameLabel, m_modelNameLabel, m_IPAddressLabel })
        label->setPreferredMaxLayoutWidth(label->frame().size.width);
}

// Null information, or information without a device, is allowed: the texts become empty, the badge
// is hidden and no checkmark is set. Every part is written on each call, so a reused cell keeps
// nothing of its previous printer.
void MPDeviceListCell::updateWithDeviceInfo(const std::shared_ptr<MPDeviceStatusInfo>& deviceInfo)
{
    m_deviceInfo = deviceInfo;
    updateStatus();
    updateWendraStatus();
    updateLabels();
    auto device = m_deviceInfo ? m_deviceInfo->device() : nullptr;
    auto address = device ? device->humanReadableAddressString() : std::nullopt;
    m_IPAddressLabel->setText(address.value_or(""));
    auto manager = m_devicesManager.lock();
    // The manager is held weakly; if none was set or it is gone, the default one decides which
    // device is current.
    if (!manager)
        manager = MPDevicesManager::defaultManager();
    // The check for a device matters: with no current device both sides would be null and compare
    // equal, and an empty row would get the checkmark.
    const bool current = device && manager->currentDevice() == device;
    setAccessoryType(current ? platform::TableViewCellAccessoryType::Checkmark : platform::TableViewCellAccessoryType::None);

    auto icons = MPDeviceIconManager::sharedDeviceIconManager();
    // Registers before asking for the icon, so that one obtained after this point is still
    // reported to the cell.
    icons->addDelegate(std::dynamic_pointer_cast<MPDeviceListCell>(self()));
    m_listensToIcons = true;
    m_deviceIconImageView->setImage(icons->iconForDevice(device));
    // The badge may have appeared or gone, which changes the text width by 28 points.
    setNeedsLayout();
}

// Only the warning and normal states have their own pictures. Everything else, including missing
// information, is shown as red.
void MPDeviceListCell::updateStatus()
{
    const int state = m_deviceInfo ? m_deviceInfo->generalState() : kMPDeviceGeneralStateUnavailable;
    if (state == kMPDeviceGeneralStateWarning)
        m_statusImageName = "Status_Yellow";
    else if (state == kMPDeviceGeneralStateNormal)
        m_statusImageName = "Status_Green";
    else
        m_statusImageName = "Status_Red";
    m_statusImageView->setImage(platform::Image::named(m_statusImageName));
}

void MPDeviceListCell::updateWendraStatus()
{
    auto device = m_deviceInfo ? m_deviceInfo->device() : nullptr;
    // The pictures are cleared as well as hidden, so a reused cell does not hold on to an earlier
    // printer's badge.
    if (!device || !device->isWendraCapable()) {
        m_WendraStatusImageView->setHidden(true);
        m_WendraStatusImageView->setImage(nullptr);
        m_WendraStatusImageView->setHighlightedImage(nullptr);
        return;
    }
    // A capable printer without a print interface, or with another class under that identifier,
    // counts as not activated and gets the inactive badge.
    auto print = std::dynamic_pointer_cast<MPPrintInterface>(device->interfaceForIdentifier("print"));
    const bool activated = print && print->isWendraActivated();
    m_WendraStatusImageView->setHidden(false);
    m_WendraStatusImageView->setImage(platform::Image::named(activated ? "Icon_Wendra_Active_Nrml" : "Icon_Wendra_nonActive_Nrml"));
    m_WendraStatusImageView->setHighlightedImage(platform::Image::named(activated ? "Icon_Wendra_Active_Prsd" : "Icon_Wendra_nonActive_Prsd"));
    // An update can come while the row is pressed, so the badge takes over the present highlight
    // instead of waiting for the next change.
    m_WendraStatusImageView->setHighlighted(isHighlighted());
}

void MPDeviceListCell::updateLabels()
{
    auto device = m_deviceInfo ? m_deviceInfo->device() : nullptr;
    m_printerNameLabel->setText(device ? MPDeviceDisplayText(device->name()) : std::string());
    m_modelNameLabel->setText(device ? MPDeviceDisplayText(device->modelName()) : std::string());
}

void MPDeviceListCell::setHighlighted(bool highlighted, bool animated)
{
    using namespace device_list_cell_detail;
    // The base class may set the highlight before `setUp` has run. The one label stands for all
    // the subviews, which `setUp` makes together.
    platform::TableViewCell::setHighlighted(highlighted, animated);
    if (!m_printerNameLabel)
        return;
    m_printerNameLabel->setTextColor(highlighted ? platform::Color::whiteColor() : kNameColor);
    m_modelNameLabel->setTextColor(highlighted ? kModelHighlightedColor : kModelColor);
    m_WendraStatusImageView->setHighlighted(highlighted);
}

// The manager reports icons for other rows' printers too. Comparing with the device shown now also
// drops a late icon for a printer this cell displayed before it was reused.
void MPDeviceListCell::deviceIconManagerDidObtainIconForDevice(MPDeviceIconManager& manager, const std::shared_ptr<MPDevice>& device)
{
    auto own = m_deviceInfo ? m_deviceInfo->device() : nullptr;
    if (own && own == device)
        m_deviceIconImageView->setImage(manager.iconForDevice(device));
}
