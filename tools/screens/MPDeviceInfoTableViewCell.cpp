/*
 * Places the view of a brief device information controller inside a table cell. The constructor
 * creates the controller and styles its labels once; after that, updates are passed on to it and
 * each layout pass fits its view to the cell.
 */
#include "tools/screens/MPDeviceInfoTableViewCell.h"

#include "platform/ui/Label.h"
#include "ui/MPCellTheme.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPDeviceInfoTableViewCell);

MPDeviceInfoTableViewCell::MPDeviceInfoTableViewCell(std::string reuseIdentifier)
    : MPTableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
    , m_deviceInfoController(MPBriefDeviceInfoViewController::create())
{
    // Without a manager or a builder the selection background is left as it was.
    if (auto manager = MPUIManaging::sharedManager())
        if (auto builder = manager->defaultUIBuilder())
            setSelectedBackgroundView(builder->selectedBackgroundView());
    setupDeviceInfoController();
}

void MPDeviceInfoTableViewCell::setupDeviceInfoController()
{
    // Asking for the view first gets it loaded before the mode is set and the labels are styled.
    m_deviceInfoController->view();
    m_deviceInfoController->setDetailedDeviceInfoMode(true);
    contentView().addSubview(m_deviceInfoController->view());
    auto& brief = m_deviceInfoController->deviceInfoView();
    // A label the brief view doesn't have is skipped.
    if (const auto& title = brief.titleLabel()) {
        title->setTextColor(platform::Color(0.2, 0.2, 0.2, 1));
        title->setHighlightedTextColor(platform::Color::whiteColor());
        title->setFont(MPCellTheme::regularCustomFontWithSize(18));
    }
    if (const auto& details = brief.detailsLabel()) {
        details->setTextColor(platform::Color::white(0.5));
        details->setHighlightedTextColor(platform::Color(0.63, 0.81, 0.92, 1));
        details->setFont(MPCellTheme::regularCustomFontWithSize(14));
    }
}

void MPDeviceInfoTableViewCell::updateWithDevice(const std::shared_ptr<MPDevice>& device)
{
    m_deviceInfoController->updateWithDevice(device);
    setNeedsLayout();
}

void MPDeviceInfoTableViewCell::layoutSubviews()
{
    MPTableViewCell::layoutSubviews();
    const platform::Rect content = contentView().bounds();
    // A content width of 320 gives a view 310 wide; below 10 the width stays at zero instead of
    // going negative.
    m_deviceInfoController->view()->setFrame(platform::Rect { 10, 0, std::max(0.0, content.size.width - 10), content.size.height });
}
