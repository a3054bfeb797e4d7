/*
 * Shows one multi-line label in a table cell and derives the cell's height from the label's text.
 * The constructors all end in the private one with four arguments, which gets the label from
 * infoTextLabel() and pins it to the content view. From then on setFrame() replaces the height it
 * is given by the one calculateHeigthForWidth() measures for the new width. showInfoMessage()
 * itself only sets the text, so a height measured before it belongs to the old text.
 */
#include "ui/MPSelfAligningInfoCell.h"

#include <limits>

#include "platform/ui/LayoutConstraint.h"
#include "ui/MPCellTheme.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPSelfAligningInfoCell);

MPSelfAligningInfoCell::MPSelfAligningInfoCell(TableViewCellStyle style, std::string reuseIdentifier)
    : MPSelfAligningInfoCell(style, std::move(reuseIdentifier), 7)
{
}

MPSelfAligningInfoCell::MPSelfAligningInfoCell(TableViewCellStyle style, std::string reuseIdentifier, std::shared_ptr<Label> label)
    : MPSelfAligningInfoCell(style, std::move(reuseIdentifier), 7, std::move(label))
{
}

MPSelfAligningInfoCell::MPSelfAligningInfoCell(TableViewCellStyle style, std::string reuseIdentifier, double sideInset)
    : MPSelfAligningInfoCell(style, std::move(reuseIdentifier), sideInset, nullptr)
{
}

MPSelfAligningInfoCell::MPSelfAligningInfoCell(TableViewCellStyle style, std::string reuseIdentifier, double sideInset,
    std::shared_ptr<Label> ownLabel)
    : MPTableViewCell(style, std::move(reuseIdentifier))
    , m_infoTextLabel(std::move(ownLabel))
    , m_horizontalBorderOffset(sideInset)
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    // A null ownLabel makes infoTextLabel() create and style the usual label here; a label passed
    // in comes back without that styling.
    auto label = infoTextLabel();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView().addSubview(label);
    const std::map<std::string, double> metrics { { "Hspacing", horizontalBorderOffset() }, { "Vspacing", verticalBorderOffset() } };
    const std::map<std::string, ViewRef> views { { "view", label } };
    contentView().addConstraints(LayoutConstraint::withVisualFormat("|-Hspacing-[view]-Hspacing-|", 0, metrics, views));
    contentView().addConstraints(LayoutConstraint::withVisualFormat("V:|-Vspacing-[view]-Vspacing-|", 0, metrics, views));
}

const std::shared_ptr<Label>& MPSelfAligningInfoCell::infoTextLabel()
{
    if (!m_infoTextLabel) {
        m_infoTextLabel = makeView<Label>();
        m_infoTextLabel->setFont(MPCellTheme::lightItalicCustomFontWithSize(14));
        m_infoTextLabel->setTextColor(Color::gray());
        m_infoTextLabel->setBackgroundColor(Color::clear());
        m_infoTextLabel->setNumberOfLines(0);
        m_infoTextLabel->setUserInteractionEnabled(true);
    }
    return m_infoTextLabel;
}

void MPSelfAligningInfoCell::showInfoMessage(const std::string& message)
{
    infoTextLabel()->setText(message);
}

double MPSelfAligningInfoCell::proposedHeight() const
{
    return MPCellTheme::isPad() ? 44 : 24;
}

void MPSelfAligningInfoCell::setFrame(const Rect& frame)
{
    Rect sized = frame;
    // Only the width of the caller's frame counts.
    sized.size.height = calculateHeigthForWidth(frame.size.width);
    MPTableViewCell::setFrame(sized);
}

double MPSelfAligningInfoCell::calculateHeigthForWidth(double width)
{
    // Margins on both sides narrow the text, so it may wrap into more lines.
    if (hasMargins())
        width -= 2 * cellOffset();
    double height = 20;
    // Without margins, width 320 leaves 320 - 14 = 306 for the text; a text 34 high gives 54. The
    // constraints use 14 of the added 20. An empty text stays at 20 and so gets the minimum.
    if (!infoTextLabel()->text().empty())
        height = infoTextLabel()->sizeThatFits({ width - 2 * horizontalBorderOffset(), std::numeric_limits<double>::max() }).height + 20;
    return height > proposedHeight() ? height : proposedHeight();
}
