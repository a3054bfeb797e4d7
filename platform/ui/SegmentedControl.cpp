/*
 * Keeps the segment list and the selection in step, divides the width among the segments, and
 * handles taps and painting. segmentRect gives the geometry to both endTracking and draw, so a tap
 * lands on the segment that is seen there. Inserting and removing shift the selected index so that
 * it stays with the same segment. Setting the selection from code sends no event; a tap that
 * changes it sends value changed.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLayout.h"

namespace platform {

PLATFORM_DEFINE_CLASS(SegmentedControl);

SegmentedControl::SegmentedControl() : Control(Rect { 0, 0, 0, 29 }) { setOpaque(false); }

SegmentedControl::SegmentedControl(const std::vector<std::string>& titles) : SegmentedControl()
{
    for (auto& t : titles)
        m_segments.push_back({ t, nullptr, true, 0 });
    setFrame({ 0, 0, intrinsicContentSize().width, 29 });
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // An index out of range clears the selection instead of being clamped.
    m_selected = index >= 0 && index < numberOfSegments() ? index : kSegmentedControlNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::insertSegment(const std::string& title, int index, bool)
{
    // Out-of-range positions go to the nearest end: with three segments, 9 appends at 3 and -2
    // inserts at 0.
    index = std::clamp(index, 0, numberOfSegments());
    m_segments.insert(m_segments.begin() + index, { title, nullptr, true, 0 });
    // With segment 1 selected, inserting at 1 moves the selection to 2. No selection is -1, below
    // any valid index, and stays put.
    if (m_selected >= index)
        ++m_selected;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void SegmentedControl::insertSegment(std::shared_ptr<Image> image, int index, bool)
{
    index = std::clamp(index, 0, numberOfSegments());
    m_segments.insert(m_segments.begin() + index, { {}, std::move(image), true, 0 });
    if (m_selected >= index)
        ++m_selected;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void SegmentedControl::removeSegment(int index, bool)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    m_segments.erase(m_segments.begin() + index);
    // Removing the selected segment leaves none selected; with 2 selected, removing 0 makes it 1.
    if (m_selected == index)
        m_selected = kSegmentedControlNoSegment;
    else if (m_selected > index)
        --m_selected;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments()
{
    m_segments.clear();
    m_selected = kSegmentedControlNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::setTitle(const std::string& title, int index)
{
    if (index >= 0 && index < numberOfSegments()) {
        m_segments[index].title = title;
        // draw() prefers an image to a title, so the old image has to go for the title to show.
        m_segments[index].image.reset();
        setNeedsDisplay();
    }
}

std::string SegmentedControl::titleForSegment(int index) const
{
    return index >= 0 && index < numberOfSegments() ? m_segments[index].title : std::string {};
}

void SegmentedControl::setImage(std::shared_ptr<Image> image, int index)
{
    if (index >= 0 && index < numberOfSegments()) {
        m_segments[index].image = std::move(image);
        setNeedsDisplay();
    }
}

void SegmentedControl::setEnabled(bool enabled, int index)
{
    if (index >= 0 && index < numberOfSegments()) {
        m_segments[index].enabled = enabled;
        setNeedsDisplay();
    }
}

bool SegmentedControl::isEnabledForSegment(int index) const
{
    return index >= 0 && index < numberOfSegments() && m_segments[index].enabled;
}

void SegmentedControl::setWidth(double width, int index)
{
    if (index >= 0 && index < numberOfSegments()) {
        m_segments[index].width = width;
        setNeedsDisplay();
    }
}

void SegmentedControl::setFont(const Font& font)
{
    m_font = font;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

Size SegmentedControl::intrinsicContentSize() const
{
    double widest = 0;
    for (auto& s : m_segments) {
        // A set width counts as it is; otherwise the content gets 20 points of padding. Contents
        // 30 and 50 wide give a widest of 70 and a total of 140 for two segments.
        double w = s.width > 0 ? s.width : (s.image ? s.image->size().width : TextLayout::measure(s.title, m_font).width) + 20;
        widest = std::max(widest, w);
    }
    return { widest * m_segments.size(), 29 };
}

Rect SegmentedControl::segmentRect(int index) const
{
    const Rect b = bounds();
    double fixed = 0;
    int flexible = 0;
    for (auto& s : m_segments)
        if (s.width > 0)
            fixed += s.width;
        else
            ++flexible;
    // Segments without a width share what the fixed ones leave: at 300 wide with the first of
    // three fixed at 80, the others get 110 each and the last starts at 190. With none flexible
    // the division is skipped.
    double each = flexible > 0 ? (b.width() - fixed) / flexible : 0;
    double x = 0;
    for (int i = 0; i < numberOfSegments(); ++i) {
        double w = m_segments[i].width > 0 ? m_segments[i].width : each;
        if (i == index)
            return { x, 0, w, b.height() };
        x += w;
    }
    return {};
}

void SegmentedControl::endTracking(const Touch* touch, const Event*)
{
    if (!touch)
        return;
    Point p = touch->locationInView(this);
    for (int i = 0; i < numberOfSegments(); ++i) {
        if (!segmentRect(i).contains(p) || !m_segments[i].enabled)
            continue;
        // Tapping the selected segment again sends nothing, unless the control is momentary.
        if (!m_momentary && i == m_selected)
            return;
        // The index is set before the event so that handlers can read it; a momentary control
        // clears it once they return.
        m_selected = i;
        sendActionsForControlEvents(ControlEventValueChanged);
        if (m_momentary)
            m_selected = kSegmentedControlNoSegment;
        setNeedsDisplay();
        return;
    }
}

void SegmentedControl::draw(GraphicsContext& context, const Rect&)
{
    // The half point inset keeps the 1 point outline inside the bounds.
    const Rect b = bounds().insetBy(0.5, 0.5);
    Color tint = tintColor();
    for (int i = 0; i < numberOfSegments(); ++i) {
        Rect r = segmentRect(i);
        const Segment& s = m_segments[i];
        bool selected = i == m_selected;
        if (selected) {
            // The clip rounds the outer corners of an end segment's fill; restoring drops it
            // before the next drawing.
            context.save();
            context.clipToPath(Path::roundedRect(b, 4));
            context.setFillColor(tint);
            context.fillRect(r);
            context.restore();
        }
        if (i > 0) {
            context.setFillColor(tint);
            context.fillRect({ r.x(), 0, 1, b.height() + 1 });
        }
        if (s.image) {
            Size is = s.image->size();
            context.drawImage(s.image, rectFromCenter(r.center(), is));
            continue;
        }
        TextStyle style;
        style.font = m_font;
        style.alignment = TextAlignment::Center;
        style.lineBreakMode = LineBreakMode::TruncateTail;
        Color c = selected ? Color::whiteColor() : tint;
        style.color = s.enabled && isEnabled() ? c : c.withAlpha(0.4);
        TextLayout layout(s.title, style, r.width() - 8);
        layout.draw(context, { r.x() + 4, std::round(r.midY() - layout.size().height / 2) });
    }
    // Drawn last, so that the outline lies over the fills and dividers.
    context.setStrokeColor(tint);
    context.setLineWidth(1);
    context.strokePath(Path::roundedRect(b, 4));
}

} // namespace platform
