/*
 * Builds constraints, switches them on and off, and prints them for messages. Activation finds a
 * host view through nearestCommonAncestor and hands the constraint to it; a non-null m_host is
 * what counts as active. The setters of constant and priority bump m_revision and tell the host,
 * and the layout engine compares that number with the one it installed to know when to replace its
 * copy. Constraints hold their views weakly, so code that needs a view locks it first and has to
 * cope with one that is gone.
 */
#include "platform/ui/LayoutConstraint.h"

#include <iostream>
#include <sstream>

namespace platform {

PLATFORM_DEFINE_CLASS(LayoutConstraint);

namespace {
UnsatisfiableConstraintHandler g_unsatisfiable;

const char* attributeName(LayoutAttribute a)
{
    // Indexed by the numeric value of the enum, so the order must match LayoutAttribute exactly; a
    // value added in the middle of the enum would shift each name after it.
    static const char* names[] = { "notAnAttribute", "left", "right", "top", "bottom", "leading", "trailing", "width",
        "height", "centerX", "centerY", "baseline", "firstBaseline", "leftMargin", "rightMargin", "topMargin",
        "bottomMargin", "leadingMargin", "trailingMargin", "centerXWithinMargins", "centerYWithinMargins" };
    return names[static_cast<int>(a)];
}
} // namespace

// Without a second view the second attribute is forced to NotAnAttribute, whatever the caller
// passed, so the constraint compares against the constant alone.
LayoutConstraint::LayoutConstraint(const ViewRef& first, LayoutAttribute a1, LayoutRelation relation, const ViewRef& second,
    LayoutAttribute a2, double multiplier, double constant)
    : m_first(first)
    , m_second(second)
    , m_firstAttribute(a1)
    , m_secondAttribute(second ? a2 : LayoutAttribute::NotAnAttribute)
    , m_relation(relation)
    , m_multiplier(multiplier)
    , m_constant(constant)
{
}

LayoutConstraintRef LayoutConstraint::make(const ViewRef& first, LayoutAttribute a1, LayoutRelation relation,
    const ViewRef& second, LayoutAttribute a2, double multiplier, double constant)
{
    return std::make_shared<LayoutConstraint>(first, a1, relation, second, a2, multiplier, constant);
}

LayoutConstraintRef LayoutConstraint::make(const ViewRef& first, LayoutAttribute a1, LayoutRelation relation, double constant)
{
    return std::make_shared<LayoutConstraint>(first, a1, relation, nullptr, LayoutAttribute::NotAnAttribute, 1, constant);
}

// Climbs from a and returns the first view that b lies under. If one argument is null the other is
// returned, so a width or height constraint on a single view is hosted by that view itself.
View* nearestCommonAncestor(View* a, View* b)
{
    if (!b)
        return a;
    if (!a)
        return b;
    for (View* x = a; x; x = x->superview())
        if (b->isDescendantOf(x))
            return x;
    return nullptr;
}

void LayoutConstraint::setActive(bool active)
{
    if (active == isActive())
        return;
    if (!active) {
        if (View* host = m_host) {
            // The strong reference keeps this constraint alive through the call even if the host
            // held the last one. It requires that a shared_ptr owns the constraint, as make
            // arranges.
            auto self = std::static_pointer_cast<LayoutConstraint>(shared_from_this());
            host->removeConstraint(self);
        }
        return;
    }
    ViewRef a = firstItem(), b = secondItem();
    View* host = nearestCommonAncestor(a.get(), b.get());
    if (!host) {
        std::cerr << "Unable to activate constraint with items that have no common ancestor: " << description() << "\n";
        return;
    }
    host->addConstraint(std::static_pointer_cast<LayoutConstraint>(shared_from_this()));
}

void LayoutConstraint::activate(const std::vector<LayoutConstraintRef>& cs)
{
    for (auto& c : cs)
        c->setActive(true);
}

void LayoutConstraint::deactivate(const std::vector<LayoutConstraintRef>& cs)
{
    for (auto& c : cs)
        c->setActive(false);
}

void LayoutConstraint::setConstant(double constant)
{
    if (constant == m_constant)
        return;
    m_constant = constant;
    ++m_revision;
    if (m_host)
        m_host->constraintsChanged();
}

void LayoutConstraint::setPriority(double p)
{
    p = std::clamp(p, 1.0, 1000.0);
    // Compares whether the old and the new priority are required: on an installed constraint 1000
    // to 750 is ignored, while 750 to 500 goes through.
    if (m_host && ((p >= 1000) != (m_priority >= 1000)))
        return; // the platform refuses to switch an installed constraint between required and optional
    if (p == m_priority)
        return;
    m_priority = p;
    ++m_revision;
    if (m_host)
        m_host->constraintsChanged();
}

LayoutAxis LayoutConstraint::axis() const
{
    switch (m_firstAttribute) {
    case LayoutAttribute::Top:
    case LayoutAttribute::Bottom:
    case LayoutAttribute::Height:
    case LayoutAttribute::CenterY:
    case LayoutAttribute::Baseline:
    case LayoutAttribute::FirstBaseline:
    case LayoutAttribute::TopMargin:
    case LayoutAttribute::BottomMargin:
    case LayoutAttribute::CenterYWithinMargins: return LayoutAxis::Vertical;
    default: return LayoutAxis::Horizontal;
    }
}

bool LayoutConstraint::involvesSubtreeOf(const View* view) const
{
    ViewRef a = firstItem(), b = secondItem();
    return (a && a->isDescendantOf(view)) || (b && b->isDescendantOf(view));
}

std::string LayoutConstraint::description() const
{
    std::ostringstream os;
    // The low 16 bits of the address tell views of one class apart in a message; two views can
    // still share them.
    auto name = [](const ViewRef& v) { return v ? v->objectClass().name() + "@" + std::to_string(reinterpret_cast<std::uintptr_t>(v.get()) & 0xffff) : std::string("nil"); };
    os << "<LayoutConstraint";
    if (!m_identifier.empty())
        os << " '" << m_identifier << "'";
    os << " " << name(firstItem()) << "." << attributeName(m_firstAttribute) << " "
       << (m_relation == LayoutRelation::Equal ? "==" : m_relation == LayoutRelation::LessThanOrEqual ? "<=" : ">=") << " ";
    if (secondItem()) {
        os << name(secondItem()) << "." << attributeName(m_secondAttribute);
        if (m_multiplier != 1)
            os << " * " << m_multiplier;
        // The sign becomes the operator, so a constant of -8 prints as " - 8" and not as " + -8".
        if (m_constant != 0)
            os << (m_constant > 0 ? " + " : " - ") << std::abs(m_constant);
    } else {
        os << m_constant;
    }
    if (m_priority < 1000)
        os << " @" << m_priority;
    os << ">";
    return os.str();
}

void setUnsatisfiableConstraintHandler(UnsatisfiableConstraintHandler handler) { g_unsatisfiable = std::move(handler); }

void reportUnsatisfiableConstraint(const LayoutConstraint& c)
{
    if (g_unsatisfiable) {
        g_unsatisfiable(c);
        return;
    }
    std::cerr << "Unable to simultaneously satisfy constraints; breaking " << c.description() << "\n";
}

} // namespace platform
