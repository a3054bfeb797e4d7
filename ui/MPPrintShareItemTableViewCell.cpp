/*
 * Lays out a row by adding and removing layout constraints as its icon and title come and go. Each
 * view is created on first use, and being in the content view is what marks it as present. The
 * constraint between the two exists only while both are shown; setIcon and setTitle each add it
 * when the other part is already there, so they can be called in either order.
 */
#include "ui/MPPrintShareItemTableViewCell.h"

#include "ui/MPCellTheme.h"
#include "ui/UIView+MPExtension.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPPrintShareItemTableViewCell);

namespace print_share_item_cell_detail {
constexpr double kIconSide = 10;
constexpr double kTrailingInset = 5;
} // namespace print_share_item_cell_detail

double MPPrintShareItemTableViewCell::defaultOffset()
{
    return MPCellTheme::defaultOffset();
}

const std::shared_ptr<ImageView>& MPPrintShareItemTableViewCell::itemIconView()
{
    if (!m_itemIconView) {
        // This side is only a starting size; setIcon replaces both constants with the picture's
        // fitted size.
        const double side = print_share_item_cell_detail::kIconSide;
        m_itemIconView = makeView<ImageView>(Rect { 0, 0, side, side });
        m_itemIconView->setBackgroundColor(Color::clear());
        // Otherwise the constraints generated from the autoresizing mask would compete with the
        // ones added here.
        m_itemIconView->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_iconWidthConstraint = LayoutConstraint::make(m_itemIconView, LayoutAttribute::Width, LayoutRelation::Equal, side);
        m_iconHeightConstraint = LayoutConstraint::make(m_itemIconView, LayoutAttribute::Height, LayoutRelation::Equal, side);
        m_itemIconView->addConstraint(m_iconWidthConstraint);
        m_itemIconView->addConstraint(m_iconHeightConstraint);
    }
    return m_itemIconView;
}

const std::shared_ptr<Label>& MPPrintShareItemTableViewCell::itemTitleLabel()
{
    if (!m_itemTitleLabel) {
        m_itemTitleLabel = makeView<Label>();
        m_itemTitleLabel->setBackgroundColor(Color::clear());
        m_itemTitleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_itemTitleLabel->setFont(MPCellTheme::regularCustomFontWithSize(17));
        m_itemTitleLabel->setHighlightedTextColor(Color::whiteColor());
        // Cutting in the middle keeps both the start and the end of a long title readable.
        m_itemTitleLabel->setLineBreakMode(LineBreakMode::TruncateMiddle);
    }
    return m_itemTitleLabel;
}

// A fresh one replaces the last, so repeated calls never stack constraints.
void MPPrintShareItemTableViewCell::addSpaceConstraint()
{
    if (m_spaceConstraint)
        contentView().removeConstraint(m_spaceConstraint);
    // The icon's right edge equals the title's left edge minus the offset: with an offset of 15,
    // an icon ending at 39 puts the title at 54.
    m_spaceConstraint = LayoutConstraint::make(itemIconView(), LayoutAttribute::Right, LayoutRelation::Equal, itemTitleLabel(),
        LayoutAttribute::Left, 1, -defaultOffset());
    contentView().addConstraint(m_spaceConstraint);
}

void MPPrintShareItemTableViewCell::setIcon(std::shared_ptr<Image> icon)
{
    const auto& view = itemIconView();
    view->setImage(icon);
    // Must run before the size constants are set below, as they are read from the fitted frame.
    view->sizeToFit();
    if (!icon) {
        if (m_spaceConstraint) {
            contentView().removeConstraint(m_spaceConstraint);
            // Cleared so that addSpaceConstraint does not later try to remove a constraint already
            // gone.
            m_spaceConstraint = nullptr;
        }
        view->removeFromSuperview();
        return;
    }
    // Position constraints are added only when the view joins the row; changing the picture of a
    // shown icon must not stack a second set.
    if (!view->superview()) {
        contentView().addSubview(view);
        UIView_MPExtension::centerVerticallyInSuperview(*view);
        UIView_MPExtension::addLeftOffsetInSuperview(*view, defaultOffset());
    }
    if (hasTitle())
        addSpaceConstraint();
    m_iconWidthConstraint->setConstant(view->frame().size.width);
    m_iconHeightConstraint->setConstant(view->frame().size.height);
    setNeedsLayout();
}

void MPPrintShareItemTableViewCell::setTitle(const std::optional<std::string>& title)
{
    const auto& label = itemTitleLabel();
    label->setText(title.value_or(""));
    // Only nullopt takes the label out of the row; any string, even an empty one, counts as a
    // title.
    if (!title) {
        if (m_spaceConstraint) {
            contentView().removeConstraint(m_spaceConstraint);
            m_spaceConstraint = nullptr;
        }
        label->removeFromSuperview();
        return;
    }
    if (!label->superview()) {
        contentView().addSubview(label);
        UIView_MPExtension::centerVerticallyInSuperview(*label);
        m_leftTitleConstraint = LayoutConstraint::make(label, LayoutAttribute::Leading, LayoutRelation::Equal, contentViewRef(),
            LayoutAttribute::Leading, 1, defaultOffset());
        // Below the required priority of 1000, so the spacing constraint wins while an icon is
        // shown. With an offset of 15 and an icon 24 wide the title starts at 54; once the icon
        // goes, this constraint brings it back to 15.
        m_leftTitleConstraint->setPriority(750);
        m_rightTitleConstraint = LayoutConstraint::make(label, LayoutAttribute::Trailing, LayoutRelation::Equal, contentViewRef(),
            LayoutAttribute::Trailing, 1, -print_share_item_cell_detail::kTrailingInset);
        contentView().addConstraint(m_leftTitleConstraint);
        contentView().addConstraint(m_rightTitleConstraint);
    }
    if (hasIcon())
        addSpaceConstraint();
    setNeedsLayout();
}
