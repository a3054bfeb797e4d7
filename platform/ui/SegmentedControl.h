/*
 * Describes a control that stores its segments by value along with one selected index. Calls about
 * a single segment take a zero-based index; when it is out of range, setters do nothing and
 * getters give an empty or false result. Insertion clamps the index instead, and selecting out of
 * range clears the selection.
 */
#pragma once
// A row of segments, one selected (or, when momentary, none stays selected).
// Lives on the thread that made it, the main thread, like every view.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

namespace platform {

inline constexpr int kSegmentedControlNoSegment = -1;

class SegmentedControl : public Control {
    PLATFORM_CLASS(SegmentedControl, Control)

public:
    SegmentedControl();
    explicit SegmentedControl(const std::vector<std::string>& titles);

    int numberOfSegments() const { return static_cast<int>(m_segments.size()); }
    int selectedSegmentIndex() const { return m_selected; }
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return m_momentary; }
    void setMomentary(bool m) { m_momentary = m; }
    void insertSegment(const std::string& title, int index, bool animated = false);
    void insertSegment(std::shared_ptr<Image> image, int index, bool animated = false);
    void removeSegment(int index, bool animated = false);
    void removeAllSegments();
    void setTitle(const std::string& title, int index);
    std::string titleForSegment(int index) const;
    void setImage(std::shared_ptr<Image> image, int index);
    using Control::setEnabled;
    // Turns one segment on or off. The using line above is needed because this overload would
    // otherwise hide the one for the whole control.
    void setEnabled(bool enabled, int index);
    bool isEnabledForSegment(int index) const;
    void setWidth(double width, int index);
    void setFont(const Font& font);

    Rect segmentRect(int index) const;
    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override { return intrinsicContentSize(); }
    void endTracking(const Touch* touch, const Event* event) override;
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    struct Segment {
        std::string title;
        std::shared_ptr<Image> image;
        bool enabled { true };
        // 0 means flexible: the segment gets an equal share of the width the fixed ones leave.
        double width { 0 };
    };
    std::vector<Segment> m_segments;
    // Either -1 or a valid index into m_segments; edits to the list must keep it so.
    int m_selected { kSegmentedControlNoSegment };
    bool m_momentary { false };
    Font m_font { Font::systemFont(13) };
};

} // namespace platform
