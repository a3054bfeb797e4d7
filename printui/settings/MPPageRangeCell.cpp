/*
 * Holds what the expanding rows share: the tick, the active flag, the inset of the leading text
 * and the way a range reaches the delegate. setActive changes the flag and the tick and then calls
 * activeDidChange, where a subclass shows its control and may call reportRange. A range reported
 * with no living delegate is dropped.
 */
#include "printui/settings/MPPageRangeCell.h"

#include "platform/graphics/Image.h"
#include "ui/UIView+MPExtension.h"

PLATFORM_DEFINE_CLASS(MPPageRangeCell);

MPPageRangeCell::MPPageRangeCell(std::string reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
    , m_checkmarkImageView(platform::makeView<platform::ImageView>(platform::Image::named("icon-tick-blue")))
{
    // The rows' own controls take the touches, not the standard content.
    contentView().setUserInteractionEnabled(false);
    setSelectedBackgroundView(platform::makeView<platform::ImageView>(platform::Image::named("TableView_White_Plain_Selected_Without_Sep_iOS7")));
    m_checkmarkImageView->setHighlightedImage(platform::Image::named("icon-tick-white"));
    m_checkmarkImageView->setHidden(true);
    m_checkmarkImageView->setFrame({ 0, 0, 20, 20 });
    addSubview(m_checkmarkImageView);
}

void MPPageRangeCell::setActive(bool active)
{
    if (m_active == active)
        return;
    // The flag changes before the hook runs, because subclasses read isActive() inside
    // activeDidChange.
    m_active = active;
    m_checkmarkImageView->setHidden(!active);
    activeDidChange();
}

void MPPageRangeCell::reportRange(GBRange range)
{
    if (auto delegate = m_delegate.lock())
        delegate->pageRangeCellDidChangeValue(*this, range);
}

void MPPageRangeCell::placeLeadingLabel(platform::View& label, double top)
{
    label.setTranslatesAutoresizingMaskIntoConstraints(false);
    auto constraint = platform::LayoutConstraint::make(label.self(), platform::LayoutAttribute::Left, platform::LayoutRelation::Equal,
        self(), platform::LayoutAttribute::Left, 1.0, separatorInset().left);
    // The constraint ties the label to this cell, so the label must already be inside it.
    addConstraint(constraint);
    UIView_MPExtension::addTopOffsetInSuperview(label, top);
    if (!m_customTextLeftOffset)
        m_customTextLeftOffset = constraint;
}

void MPPageRangeCell::layoutSubviews()
{
    // The separator inset can change after the label was placed, so the offset is renewed before
    // the base class lays out.
    if (m_customTextLeftOffset)
        m_customTextLeftOffset->setConstant(separatorInset().left);
    TableViewCell::layoutSubviews();
    m_checkmarkImageView->setFrame({ bounds().size.width - 35, 12, 20, 20 });
}
