#pragma once
// A relation between attributes of two views:
//   first.attribute1  (= | <= | >=)  second.attribute2 * multiplier + constant
// at a priority from 1 to 1000 (required). Installed on the nearest common
// ancestor of its views; solved per layout island by the layout engine.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/ui/View.h"

namespace platform {

enum class LayoutAttribute {
    NotAnAttribute,
    Left,
    Right,
    Top,
    Bottom,
    Leading,
    Trailing,
    Width,
    Height,
    CenterX,
    CenterY,
    Baseline,
    FirstBaseline,
    LeftMargin,
    RightMargin,
    TopMargin,
    BottomMargin,
    LeadingMargin,
    TrailingMargin,
    CenterXWithinMargins,
    CenterYWithinMargins,
};

enum class LayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

// Options of the visual format: how the views of one line are aligned to
// each other across the line.
enum LayoutFormatOptions : unsigned {
    LayoutFormatAlignAllLeft = 1 << 1,
    LayoutFormatAlignAllRight = 1 << 2,
    LayoutFormatAlignAllTop = 1 << 3,
    LayoutFormatAlignAllBottom = 1 << 4,
    LayoutFormatAlignAllLeading = 1 << 5,
    LayoutFormatAlignAllTrailing = 1 << 6,
    LayoutFormatAlignAllCenterX = 1 << 9,
    LayoutFormatAlignAllCenterY = 1 << 10,
    LayoutFormatAlignAllBaseline = 1 << 11,
};

class LayoutConstraint;
using LayoutConstraintRef = std::shared_ptr<LayoutConstraint>;

class LayoutConstraint : public Object {
    PLATFORM_CLASS(LayoutConstraint, Object)

public:
    LayoutConstraint() = default;
    LayoutConstraint(const ViewRef& first, LayoutAttribute a1, LayoutRelation relation, const ViewRef& second,
        LayoutAttribute a2, double multiplier, double constant);

    static LayoutConstraintRef make(const ViewRef& first, LayoutAttribute a1, LayoutRelation relation,
        const ViewRef& second, LayoutAttribute a2, double multiplier = 1, double constant = 0);
    // first.attribute relation constant (width and height only).
    static LayoutConstraintRef make(const ViewRef& first, LayoutAttribute a1, LayoutRelation relation, double constant);

    // Constraints from a visual format string such as "H:|-20-[label]-(>=8)-[button(40)]-|".
    // A malformed format yields no constraints and one message on stderr.
    static std::vector<LayoutConstraintRef> withVisualFormat(const std::string& format, unsigned options,
        const std::map<std::string, double>& metrics, const std::map<std::string, ViewRef>& views);
    // The parse error of the last withVisualFormat call on this thread, empty when it succeeded.
    static const std::string& lastVisualFormatError();

    // Installs on (or removes from) the nearest common ancestor.
    static void activate(const std::vector<LayoutConstraintRef>& constraints);
    static void deactivate(const std::vector<LayoutConstraintRef>& constraints);
    bool isActive() const { return m_host != nullptr; }
    void setActive(bool active);

    ViewRef firstItem() const { return m_first.lock(); }
    ViewRef secondItem() const { return m_second.lock(); }
    LayoutAttribute firstAttribute() const { return m_firstAttribute; }
    LayoutAttribute secondAttribute() const { return m_secondAttribute; }
    LayoutRelation relation() const { return m_relation; }
    double multiplier() const { return m_multiplier; }
    double constant() const { return m_constant; }
    void setConstant(double constant);
    double priority() const { return m_priority; }
    // A required constraint cannot become optional once installed, and the
    // other way round; other changes take effect at the next layout.
    void setPriority(double priority);
    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string identifier) { m_identifier = std::move(identifier); }
    LayoutAxis axis() const;

    std::string description() const override;

    // The engine's view of the constraint.
    View* host() const { return m_host; }
    void setHost(View* host) { m_host = host; }
    bool involvesSubtreeOf(const View* view) const;
    // Bumped on every change of constant or priority.
    unsigned revision() const { return m_revision; }

private:
    std::weak_ptr<View> m_first;
    std::weak_ptr<View> m_second;
    LayoutAttribute m_firstAttribute { LayoutAttribute::NotAnAttribute };
    LayoutAttribute m_secondAttribute { LayoutAttribute::NotAnAttribute };
    LayoutRelation m_relation { LayoutRelation::Equal };
    double m_multiplier { 1 };
    double m_constant { 0 };
    double m_priority { priority::required };
    std::string m_identifier;
    View* m_host { nullptr };
    unsigned m_revision { 0 };
};

// The nearest view that contains both, or null.
View* nearestCommonAncestor(View* a, View* b);

// When constraints cannot all be satisfied, the engine leaves out the one
// that broke them and reports it here once. By default the report goes to
// stderr; tests install their own.
using UnsatisfiableConstraintHandler = std::function<void(const LayoutConstraint&)>;
void setUnsatisfiableConstraintHandler(UnsatisfiableConstraintHandler handler);
void reportUnsatisfiableConstraint(const LayoutConstraint& constraint);

} // namespace platform
