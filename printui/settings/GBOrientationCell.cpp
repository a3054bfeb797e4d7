/*
 * Shows the paper orientation as a two-segment control and writes the user's choice back to the
 * print info. The segment index and the orientation number are the same, 0 or 1, so values pass
 * between them directly. update() carries the print info's value to the control, and
 * changeOrientation() carries the control's value to the print info and then to the delegate. Both
 * refresh the icons from the selected segment. The print info is held weakly, so the cell doesn't
 * keep it alive.
 */
#include "printui/settings/GBOrientationCell.h"

#include "core/system/GBResources.h"
#include "platform/foundation/Bundle.h"
#include "ui/UIView+MPExtension.h"

PLATFORM_DEFINE_CLASS(GBOrientationCell);

namespace orientation_cell_detail {

constexpr double kControlWidth = 94;
constexpr double kControlRightInset = 20;
// Used when the background picture is missing.
constexpr double kFallbackControlHeight = 29;

} // namespace orientation_cell_detail

GBOrientationCell::GBOrientationCell(const std::shared_ptr<GBPrintInfo>& printInfo, const platform::Rect& frame, std::string reuseIdentifier)
    : MPTableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
    , m_printInfo(printInfo)
{
    contentView().setFrame(frame);
    setUpTextLabel();
}

std::shared_ptr<GBOrientationCell> GBOrientationCell::create(const std::shared_ptr<GBPrintInfo>& printInfo, const platform::Rect& frame,
    std::string reuseIdentifier)
{
    auto cell = platform::makeView<GBOrientationCell>(printInfo, frame, std::move(reuseIdentifier));
    // The control's action needs a weak pointer to the cell, and shared_from_this() doesn't work
    // until construction is over, so this step can't move into the constructor.
    cell->setUpSegmentedControl();
    return cell;
}

void GBOrientationCell::setUpTextLabel()
{
    auto& label = textLabel();
    label.setText(platform::localized("cOrientation"));
    label.setFont(platform::Font::boldSystemFont(16));
    label.setBackgroundColor(platform::Color::clear());
    label.setTextColor(platform::Color::fromRGB255(76, 76, 77));
}

void GBOrientationCell::setUpSegmentedControl()
{
    m_segmentedControl = platform::makeView<platform::SegmentedControl>();
    m_segmentedControl->insertSegment(GBResources::portraitOrientationImage(), 0);
    m_segmentedControl->insertSegment(GBResources::landscapeOrientationImage(), 1);
    // Without this, the autoresizing mask would add constraints of its own that conflict with the
    // ones below.
    m_segmentedControl->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The control must be in the content view before the centring and right offset constraints are
    // added, since both refer to the superview.
    contentView().addSubview(m_segmentedControl);
    auto background = GBResources::pressedLeftOrientationBackgroundImage();
    // The control takes its height from the background picture, so the two match; the constant is
    // used when the picture can't be loaded.
    double height = background ? background->size().height : orientation_cell_detail::kFallbackControlHeight;
    UIView_MPExtension::addHeightConstraint(*m_segmentedControl, height);
    UIView_MPExtension::addWidthConstraint(*m_segmentedControl, orientation_cell_detail::kControlWidth);
    UIView_MPExtension::centerVerticallyInSuperview(*m_segmentedControl);
    UIView_MPExtension::addRightOffsetInSuperview(*m_segmentedControl, orientation_cell_detail::kControlRightInset);
    // The cell owns the control and the control owns the action, so a strong capture here would
    // keep the cell alive for good.
    std::weak_ptr<GBOrientationCell> weak = std::static_pointer_cast<GBOrientationCell>(shared_from_this());
    m_segmentedControl->addAction(
        [weak](platform::Control&) {
            if (auto cell = weak.lock())
                cell->changeOrientation();
        },
        platform::ControlEventValueChanged, "changeOrientation");
}

void GBOrientationCell::update()
{
    if (auto info = printInfo()) {
        unsigned orientation = info->printOrientation();
        // Any other number has no segment, so the selection stays as it was and the icons are
        // refreshed for that selection.
        if (orientation == 0 || orientation == 1)
            m_segmentedControl->setSelectedSegmentIndex(static_cast<int>(orientation));
    }
    updateSegmentedControllImages();
}

void GBOrientationCell::updateSegmentedControllImages()
{
    // The control draws its own segment backgrounds; only the icons follow
    // the selection.
    if (m_segmentedControl->selectedSegmentIndex() == 0) {
        // Both icons are set on every refresh, so the segment that lost the selection also goes
        // back to its normal picture.
        m_segmentedControl->setImage(GBResources::pressedPortraitOrientationImage(), 0);
        m_segmentedControl->setImage(GBResources::landscapeOrientationImage(), 1);
    } else {
        m_segmentedControl->setImage(GBResources::portraitOrientationImage(), 0);
        m_segmentedControl->setImage(GBResources::pressedLandscapeOrientationImage(), 1);
    }
}

void GBOrientationCell::changeOrientation()
{
    // The icons follow the tap even when the print info is gone; in that case nothing is stored
    // and no delegate is told.
    updateSegmentedControllImages();
    auto info = printInfo();
    if (!info)
        return;
    unsigned before = info->printOrientation();
    info->setPrintOrientation(m_segmentedControl->selectedSegmentIndex() == 0 ? 0u : 1u);
    // The value is read back rather than assumed, so the delegate hears what the print info really
    // holds. Going from portrait to landscape reports 0 and 1; if the number stays the same,
    // nothing is sent.
    unsigned after = info->printOrientation();
    if (after != before)
        notifyDelegateDidChangeSetting("orientationMode", platform::Value(before), platform::Value(after));
}
