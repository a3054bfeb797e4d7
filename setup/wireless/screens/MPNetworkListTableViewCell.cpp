/*
 * Dresses a table row with fonts, backgrounds and an accessory holding two icons, and switches the
 * bubble between its two images. setupCell() must run first, since it creates the image views that
 * setNetworkProtected() and the signal icon accessors dereference.
 */
#include "setup/wireless/screens/MPNetworkListTableViewCell.h"

#include "setup/wireless/screens/MPWSOWScreensSupport.h"

PLATFORM_DEFINE_CLASS(MPNetworkListTableViewCell);

namespace network_list_cell_detail {
constexpr double kIconSize = 24;
constexpr double kIconGap = 8;
} // namespace network_list_cell_detail

MPNetworkListTableViewCell::MPNetworkListTableViewCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

void MPNetworkListTableViewCell::setupCell()
{
    using namespace network_list_cell_detail;
    textLabel().setTextColor(platform::Color::darkGray());
    textLabel().setFont(wsow_screens::regularFont(18));
    textLabel().setBackgroundColor(platform::Color::clear());
    auto background = platform::makeView<platform::ImageView>(platform::Image::named("TableView_Printers_Grey_Center"));
    setBackgroundView(background);
    auto selected = platform::makeView<platform::View>();
    selected->setBackgroundColor(platform::Color(0.09, 0.6, 0.84, 1));
    setSelectedBackgroundView(selected);
    // The accessory: the bubble, then the signal bars.
    auto accessory = platform::makeView<platform::View>(platform::Rect { { 0, 0 }, { 2 * kIconSize + kIconGap, kIconSize } });
    encryptionImageView = platform::makeView<platform::ImageView>(platform::Rect { { 0, 0 }, { kIconSize, kIconSize } });
    signalStrengthImageView = platform::makeView<platform::ImageView>(platform::Rect { { kIconSize + kIconGap, 0 }, { kIconSize, kIconSize } });
    accessory->addSubview(encryptionImageView);
    accessory->addSubview(signalStrengthImageView);
    setAccessoryView(accessory);
    // Comes last because it needs encryptionImageView. A newly set up row therefore shows as open
    // until told otherwise, and running setupCell() again resets it to that.
    setNetworkProtected(false);
}

void MPNetworkListTableViewCell::setNetworkProtected(bool isProtected)
{
    // Flag and bubble change together here, so networkProtected() agrees with the image shown.
    m_networkProtected = isProtected;
    encryptionImageView->setImage(platform::Image::named(isProtected ? "RedBubble" : "GreenBubble"));
}
