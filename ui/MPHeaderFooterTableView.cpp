/*
 * Wraps a title in a label with insets and sizes the view to fit it at an estimated width. Changes
 * to the title, insets or width end in sizeToFit, which takes its answer from sizeThatFits. That
 * method also writes the measured height into the label's height constraint, so the frame and the
 * inner layout agree. The constraints are created once, by whichever entry point needs them first.
 */
#include "ui/MPHeaderFooterTableView.h"

#include <cmath>
#include <limits>

using namespace platform;

PLATFORM_DEFINE_CLASS(MPHeaderFooterTableView);

namespace header_footer_view_detail {
// Width changes smaller than this count as none, which avoids resizing for rounding noise.
constexpr double kWidthTolerance = 1.1920929e-7;
// Holds only until the first sizeThatFits after the constraints exist replaces it with the
// measured height.
constexpr double kInitialLabelHeight = 11;
} // namespace header_footer_view_detail

MPHeaderFooterTableView::MPHeaderFooterTableView(Rect frame)
    : View(frame)
{
    setBackgroundColor(Color::clear());
    m_textLabel = makeView<Label>();
    m_textLabel->setBackgroundColor(Color::clear());
    m_textLabel->setNumberOfLines(0);
    m_textLabel->setLineBreakMode(LineBreakMode::WordWrap);
    m_textLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(m_textLabel);
}

// Made on first need: the constraints name this view, which has no shared
// pointer yet while it is being constructed.
void MPHeaderFooterTableView::ensureConstraints()
{
    // The height constraint is created last, so its presence shows that the whole set has been
    // made. Without this check each call would add a second set.
    if (m_heightConstraint)
        return;
    const std::map<std::string, double> metrics {
        { "leftMargin", m_insets.left }, { "rightMargin", m_insets.right },
        { "topMargin", m_insets.top }, { "bottomMargin", m_insets.bottom },
    };
    const std::map<std::string, ViewRef> views { { "label", m_textLabel } };
    m_hConstraints = LayoutConstraint::withVisualFormat("H:|-leftMargin-[label]-rightMargin-|", 0, metrics, views);
    // The bottom gap may grow but not shrink below the inset. The label's height is fixed by its
    // own constraint, so a view taller than its text needs this slack to avoid a conflict.
    m_vConstraints = LayoutConstraint::withVisualFormat("V:|-topMargin-[label]-(>=bottomMargin)-|", 0, metrics, views);
    addConstraints(m_hConstraints);
    addConstraints(m_vConstraints);
    m_heightConstraint = LayoutConstraint::make(m_textLabel, LayoutAttribute::Height, LayoutRelation::Equal,
        header_footer_view_detail::kInitialLabelHeight);
    addConstraint(m_heightConstraint);
}

void MPHeaderFooterTableView::setTitle(const std::string& title)
{
    ensureConstraints();
    m_textLabel->setText(title);
    sizeToFit();
}

void MPHeaderFooterTableView::setInsets(const EdgeInsets& insets)
{
    if (insets.top == m_insets.top && insets.left == m_insets.left && insets.bottom == m_insets.bottom
        && insets.right == m_insets.right)
        return;
    // Runs before the new insets are stored, so a first call builds the constraints with the old
    // values; the constants are then replaced below, the same path as for later calls.
    ensureConstraints();
    m_insets = insets;
    // The formats give the edge spacings in order: left then right, top then bottom.
    if (m_hConstraints.size() >= 2) {
        m_hConstraints[0]->setConstant(insets.left);
        m_hConstraints[1]->setConstant(insets.right);
    }
    if (m_vConstraints.size() >= 2) {
        m_vConstraints[0]->setConstant(insets.top);
        m_vConstraints[1]->setConstant(insets.bottom);
    }
    sizeToFit();
}

void MPHeaderFooterTableView::setEstimatedWidth(double width)
{
    // The first width that differs from the stored one by the tolerance or more is taken over;
    // smaller steps leave both the stored width and the frame alone.
    if (std::fabs(width - m_estimatedWidth) < header_footer_view_detail::kWidthTolerance)
        return;
    ensureConstraints();
    m_estimatedWidth = width;
    sizeToFit();
}

// Ignores the proposed size and measures for the estimated width. With insets of 10, 15, 5, 15 and
// a width of 320 the label gets 290; a label height of 34 then makes the view 10 + 34 + 5 = 49
// high. Insets wider than the estimate would give a negative width, so that is raised to 0.
Size MPHeaderFooterTableView::sizeThatFits(Size) const
{
    const double width = m_estimatedWidth - m_insets.left - m_insets.right;
    const Size label = m_textLabel->sizeThatFits({ width > 0 ? width : 0, std::numeric_limits<double>::max() });
    if (m_heightConstraint)
        m_heightConstraint->setConstant(label.height);
    return { m_insets.left + label.width + m_insets.right, m_insets.top + label.height + m_insets.bottom };
}

void MPHeaderFooterTableView::didMoveToSuperview()
{
    View::didMoveToSuperview();
    // Covers a view that is added to a parent before its title, insets or width were ever set.
    ensureConstraints();
}

void MPHeaderFooterTableView::layoutSubviews()
{
    // The constraints must exist before the base class lays out the label, because they alone give
    // it its place.
    ensureConstraints();
    View::layoutSubviews();
}
