/*
 * Lays out a title and a detail in one row by swapping constraints as either text comes or goes. A
 * text counts as present when its label has a superview, so labels can be created and styled early
 * without affecting the layout. The setters place a label, measure both texts and choose between a
 * title that runs to the right edge and one that ends before the detail. Widths are first worked
 * out from an assumed row width; the title's least width is corrected to the real one during
 * layout.
 */
#include "ui/MPDefaultStyleTableViewCell.h"

#include <algorithm>
#include <limits>

#include "platform/ui/Screen.h"
#include "ui/MPCellTheme.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPDefaultStyleTableViewCell);

namespace default_style_cell_detail {
constexpr double kTitleDetailSpace = 10;
// Measuring against this limit gives the width of the text uncut.
constexpr double kUnlimited = std::numeric_limits<double>::max();
} // namespace default_style_cell_detail

double MPDefaultStyleTableViewCell::defaultOffset() const
{
    return MPCellTheme::defaultOffset();
}

double MPDefaultStyleTableViewCell::availableContentWidth() const
{
    // The setters may run before the cell has a size, so they measure against this width and not
    // the content view's.
    return MPCellTheme::isPad() ? 540 : Screen::main().bounds().size.width;
}

const std::shared_ptr<Label>& MPDefaultStyleTableViewCell::nameLabel()
{
    // Created on first use and not yet added to the cell, so asking for the label does not make
    // hasTitle() true.
    if (!m_nameLabel) {
        m_nameLabel = makeView<Label>();
        m_nameLabel->setBackgroundColor(Color::clear());
        // Must be off, or the constraints generated from the label's frame would conflict with
        // those added here.
        m_nameLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_nameLabel->setFont(MPCellTheme::regularCustomFontWithSize(18));
        m_nameLabel->setHighlightedTextColor(Color::whiteColor());
        m_nameLabel->setNumberOfLines(1);
        m_nameLabel->setLineBreakMode(LineBreakMode::TruncateMiddle);
    }
    return m_nameLabel;
}

const std::shared_ptr<Label>& MPDefaultStyleTableViewCell::detailLabel()
{
    if (!m_detailLabel) {
        m_detailLabel = makeView<Label>();
        m_detailLabel->setBackgroundColor(Color::clear());
        m_detailLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_detailLabel->setFont(MPCellTheme::regularCustomFontWithSize(16));
        m_detailLabel->setTextColor(Color(135 / 255.0, 135 / 255.0, 135 / 255.0, 1));
        m_detailLabel->setHighlightedTextColor(Color::whiteColor());
        m_detailLabel->setTextAlignment(TextAlignment::Right);
        m_detailLabel->setLineBreakMode(LineBreakMode::TruncateMiddle);
        m_detailLabel->setNumberOfLines(1);
    }
    return m_detailLabel;
}

const LayoutConstraintRef& MPDefaultStyleTableViewCell::rightTitleConstraint()
{
    // One object is kept for the cell's lifetime, because installRightTitleConstraint finds it by
    // identity to add or remove it.
    if (!m_rightTitleConstraint) {
        m_rightTitleConstraint = LayoutConstraint::make(nameLabel(), LayoutAttribute::Right, LayoutRelation::Equal,
            contentViewRef(), LayoutAttribute::Right, 1, -defaultOffset());
        m_rightTitleConstraint->setPriority(750);
    }
    return m_rightTitleConstraint;
}

const LayoutConstraintRef& MPDefaultStyleTableViewCell::titleWidthConstraint()
{
    if (!m_titleWidthConstraint) {
        // The width of 0 is a placeholder until setTitleWidth supplies the real one. At priority
        // 50 the constraint gives way to stronger ones, such as the right edge at 750.
        m_titleWidthConstraint = LayoutConstraint::make(nameLabel(), LayoutAttribute::Width, LayoutRelation::Equal, 0);
        m_titleWidthConstraint->setPriority(50);
    }
    return m_titleWidthConstraint;
}

std::string MPDefaultStyleTableViewCell::title() const
{
    return m_nameLabel ? m_nameLabel->text() : std::string();
}

std::string MPDefaultStyleTableViewCell::details() const
{
    return m_detailLabel ? m_detailLabel->text() : std::string();
}

// Changes how the texts are cut and which gives way first. It creates both labels if needed, but
// does not place them, so it can be called before the texts are set.
void MPDefaultStyleTableViewCell::setDetailsTakePrecedence(bool precedence)
{
    if (m_detailsFirst == precedence)
        return;
    m_detailsFirst = precedence;
    const auto breakMode = precedence ? LineBreakMode::TruncateTail : LineBreakMode::TruncateMiddle;
    nameLabel()->setLineBreakMode(breakMode);
    detailLabel()->setLineBreakMode(breakMode);
    // Below the detail's resistance, the title is the one squeezed.
    nameLabel()->setContentCompressionResistancePriority(precedence ? 740 : 750, LayoutAxis::Horizontal);
    applyDetailsPrecedence();
}

void MPDefaultStyleTableViewCell::applyDetailsPrecedence()
{
    // The old constraint goes first, so a repeated call leaves at most one least width installed.
    if (m_titleLeastWidth) {
        contentView().removeConstraint(m_titleLeastWidth);
        m_titleLeastWidth = nullptr;
    }
    if (!m_detailsFirst || !hasTitle())
        return;
    // Before the first layout the content view has no width, so the assumed one stands in until
    // layoutSubviews sets the constant again.
    const double width = contentView().bounds().width() > 0 ? contentView().bounds().width() : availableContentWidth();
    m_titleLeastWidth = LayoutConstraint::make(nameLabel(), LayoutAttribute::Width, LayoutRelation::GreaterThanOrEqual, leastTitleWidth(width));
    contentView().addConstraint(m_titleLeastWidth);
}

double MPDefaultStyleTableViewCell::leastTitleWidth(double rowWidth)
{
    // With a row of 320 and an offset of 15 the texts share 320 - 30 - 10 = 280, a quarter of
    // which is 70. A title 200 wide is kept to at least 70, one 50 wide to its own 50. A row too
    // narrow for the margins would give a negative value, which max turns into 0.
    const double available = rowWidth - 2 * defaultOffset() - default_style_cell_detail::kTitleDetailSpace;
    return std::max(0.0, std::min(naturalWidth(*nameLabel()), available / 4));
}

void MPDefaultStyleTableViewCell::layoutSubviews()
{
    // Updated before the base class lays out, so that this pass already uses the real width.
    // Changing the constant avoids replacing the constraint on each layout.
    if (m_titleLeastWidth && contentView().bounds().width() > 0)
        m_titleLeastWidth->setConstant(leastTitleWidth(contentView().bounds().width()));
    MPTableViewCell::layoutSubviews();
}

double MPDefaultStyleTableViewCell::naturalWidth(Label& label) const
{
    return label.sizeThatFits({ default_style_cell_detail::kUnlimited, default_style_cell_detail::kUnlimited }).width;
}

// h when the two texts together exceed the width left and this one is
// longer than half of it, else its natural width.
double MPDefaultStyleTableViewCell::sharedWidth(double own, double other) const
{
    // At a width of 320 with offsets of 15, available is 280 and half is 140. A title of 200
    // beside a detail of 120 exceeds 280, so the title gets 140 and the detail keeps its 120.
    // Texts of 150 and 100 fit together, so both keep their width although one is longer than
    // half.
    const double available = availableContentWidth() - 2 * defaultOffset() - default_style_cell_detail::kTitleDetailSpace;
    const double half = available / 2;
    return own + other > available && own > half ? half : own;
}

void MPDefaultStyleTableViewCell::placeInContentView(const std::shared_ptr<Label>& label, bool leftEdge)
{
    // A label already in place has its edge and centre constraints; going on would add them a
    // second time.
    if (label->superview())
        return;
    // The label must be in the content view before constraints between the two are added.
    contentView().addSubview(label);
    const double offset = defaultOffset();
    // The offset is negative on the right, since coordinates grow rightwards and the label has to
    // end inside the edge.
    auto edge = leftEdge
        ? LayoutConstraint::make(label, LayoutAttribute::Left, LayoutRelation::Equal, contentViewRef(), LayoutAttribute::Left, 1, offset)
        : LayoutConstraint::make(label, LayoutAttribute::Right, LayoutRelation::Equal, contentViewRef(), LayoutAttribute::Right, 1, -offset);
    auto centre = LayoutConstraint::make(label, LayoutAttribute::CenterY, LayoutRelation::Equal, contentViewRef(), LayoutAttribute::CenterY);
    contentView().addConstraints({ edge, centre });
    (leftEdge ? m_titleLeft : m_detailRight) = edge;
    (leftEdge ? m_titleCentre : m_detailCentre) = centre;
}

// Brings the constraint to the wanted state whatever the present one is, so the setters can call
// it on each change. It is held by the label itself, unlike the right edge constraint, which the
// content view holds.
void MPDefaultStyleTableViewCell::installTitleWidthConstraint(bool install)
{
    const auto& constraint = titleWidthConstraint();
    const auto& installed = nameLabel()->constraints();
    const bool present = std::find(installed.begin(), installed.end(), constraint) != installed.end();
    if (install && !present)
        nameLabel()->addConstraint(constraint);
    else if (!install && present)
        nameLabel()->removeConstraint(constraint);
}

void MPDefaultStyleTableViewCell::installRightTitleConstraint(bool install)
{
    const auto& constraint = rightTitleConstraint();
    const auto& installed = contentView().constraints();
    // Looking it up first keeps a repeated install from adding it twice and a removal from
    // touching a constraint that is not there.
    const bool present = std::find(installed.begin(), installed.end(), constraint) != installed.end();
    if (install && !present)
        contentView().addConstraint(constraint);
    else if (!install && present)
        contentView().removeConstraint(constraint);
}

// Ties the title's right edge to 10 points before the detail's left edge. Both labels must already
// be in the content view, so the setters call it only when both texts are present.
void MPDefaultStyleTableViewCell::addSpaceConstraint()
{
    if (m_spaceConstraint)
        contentView().removeConstraint(m_spaceConstraint);
    m_spaceConstraint = LayoutConstraint::make(nameLabel(), LayoutAttribute::Right, LayoutRelation::Equal, detailLabel(),
        LayoutAttribute::Left, 1, -default_style_cell_detail::kTitleDetailSpace);
    contentView().addConstraint(m_spaceConstraint);
}

// Keeps the constraint and the label's own idea of its greatest width at the same value.
void MPDefaultStyleTableViewCell::setTitleWidth(double width)
{
    titleWidthConstraint()->setConstant(width);
    nameLabel()->setPreferredMaxLayoutWidth(width);
}

void MPDefaultStyleTableViewCell::setTitle(const std::optional<std::string>& title)
{
    // Only a missing title removes the label. An empty string still places it and counts as a
    // title, whereas setDetails treats an empty text as none.
    if (!title) {
        if (m_nameLabel) {
            // This constraint joins the two labels, so it is dropped, and its pointer cleared,
            // before one of them leaves the view.
            if (m_spaceConstraint) {
                contentView().removeConstraint(m_spaceConstraint);
                m_spaceConstraint = nullptr;
            }
            installRightTitleConstraint(false);
            m_nameLabel->removeFromSuperview();
        }
        return;
    }
    nameLabel()->setText(*title);
    placeInContentView(nameLabel(), true);
    const double t = naturalWidth(*nameLabel());
    // Beside a detail the title ends at the gap before it, so the right edge constraint has to go;
    // alone it takes the whole width between the offsets, 320 - 30 = 290 on a screen of 320.
    if (hasDetail()) {
        installTitleWidthConstraint(true);
        installRightTitleConstraint(false);
        addSpaceConstraint();
        setTitleWidth(sharedWidth(t, naturalWidth(*detailLabel())));
    } else {
        installTitleWidthConstraint(false);
        installRightTitleConstraint(true);
        setTitleWidth(availableContentWidth() - 2 * defaultOffset());
    }
    // Comes last, because the least width depends on the new text and on the label being placed.
    applyDetailsPrecedence();
}

void MPDefaultStyleTableViewCell::setDetails(const std::optional<std::string>& details)
{
    if (!details || details->empty()) {
        if (m_detailLabel) {
            if (m_spaceConstraint) {
                contentView().removeConstraint(m_spaceConstraint);
                m_spaceConstraint = nullptr;
            }
            m_detailLabel->removeFromSuperview();
        }
        return;
    }
    // The text is set before measuring, as both widths below depend on it.
    detailLabel()->setText(*details);
    placeInContentView(detailLabel(), false);
    const double d = naturalWidth(*detailLabel());
    if (hasTitle()) {
        const double t = naturalWidth(*nameLabel());
        // The title was pinned to the right edge while it stood alone; the detail now takes that
        // place.
        installRightTitleConstraint(false);
        installTitleWidthConstraint(true);
        setTitleWidth(sharedWidth(t, d));
        addSpaceConstraint();
        // The same rule with the arguments swapped. At most one text can be longer than half and
        // the other shorter, so a short one keeps its width while the long one gets half.
        detailLabel()->setPreferredMaxLayoutWidth(sharedWidth(d, t));
    } else {
        detailLabel()->setPreferredMaxLayoutWidth(availableContentWidth() - 2 * defaultOffset());
    }
    applyDetailsPrecedence();
}

const Font& MPDefaultStyleTableViewCell::titleLabelFont()
{
    return nameLabel()->font();
}

void MPDefaultStyleTableViewCell::setTitleLabelFont(const Font& font)
{
    nameLabel()->setFont(font);
    // The previous width belonged to the old font, so the title is measured again.
    setTitleWidth(naturalWidth(*nameLabel()));
}

const Font& MPDefaultStyleTableViewCell::detailLabelFont()
{
    // Creates the label if needed, so a font can be read or set before there is a detail.
    return detailLabel()->font();
}

void MPDefaultStyleTableViewCell::setDetailLabelFont(const Font& font)
{
    detailLabel()->setFont(font);
}

const Color& MPDefaultStyleTableViewCell::titleLabelColor()
{
    return nameLabel()->textColor();
}

void MPDefaultStyleTableViewCell::setTitleLabelColor(const Color& color)
{
    // The label is kept when its text is removed, so the colour is still there when a title is set
    // again.
    nameLabel()->setTextColor(color);
}

const Color& MPDefaultStyleTableViewCell::detailLabelColor()
{
    return detailLabel()->textColor();
}

void MPDefaultStyleTableViewCell::setDetailLabelColor(const Color& color)
{
    // As with the title, the colour may be set first: the label exists from here on but stays out
    // of the layout until setDetails places it.
    detailLabel()->setTextColor(color);
}
