/*
 * Builds Auto Layout constraints from two helpers: addFormat parses a visual format string with
 * the view under the name "theView", and pinToSuperview ties one attribute of the view to the same
 * attribute of its superview. The public functions choose the format or attribute and the sign of
 * the offset. None of them turns off the view's translated autoresizing mask, so the caller does
 * that, and adds the view to its superview first.
 */
#include "ui/UIView+MPExtension.h"

#include <cstdio>
#include <string>

namespace UIView_MPExtension {

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;

namespace view_extension_detail {

void addFormat(platform::View& view, platform::View& host, const std::string& format)
{
    // The key has to match the name in brackets in the format strings. In such a string "|" means
    // the superview of the view, so the host must contain it.
    host.addConstraints(LayoutConstraint::withVisualFormat(format, 0, {}, { { "theView", view.self() } }));
}

platform::LayoutConstraintRef pinToSuperview(platform::View& view, LayoutAttribute attribute, double constant)
{
    auto* superview = view.superview();
    if (!superview)
        return nullptr;
    // Reads as view.attribute = superview.attribute x 1.0 + constant, so a positive constant moves
    // the view right or down.
    auto c = LayoutConstraint::make(view.self(), attribute, LayoutRelation::Equal, superview->self(), attribute, 1.0, constant);
    superview->addConstraint(c);
    return c;
}

std::string formatted(const char* pattern, double a, double b)
{
    char buffer[160];
    // 10 and 30 turn the horizontal pattern into "H:|-10.000000-[theView]-30.000000-|".
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

} // namespace view_extension_detail

void fillInSuperview(platform::View& view)
{
    fillInSuperviewByWidth(view);
    fillInSuperviewByHeight(view);
}

// The constraints go to contentView without looking at the view's superview, so unlike its
// neighbours this one has no check for a view that was never added.
void fillInContentView(platform::View& view, platform::View& contentView)
{
    view_extension_detail::addFormat(view, contentView, "H:|-0-[theView]-0-|");
    view_extension_detail::addFormat(view, contentView, "V:|-0-[theView]-0-|");
}

void fillInSuperviewByWidth(platform::View& view)
{
    if (auto* superview = view.superview())
        view_extension_detail::addFormat(view, *superview, "H:|-0-[theView]-0-|");
}

void fillInSuperviewByHeight(platform::View& view)
{
    if (auto* superview = view.superview())
        view_extension_detail::addFormat(view, *superview, "V:|-0-[theView]-0-|");
}

void centerInSuperview(platform::View& view)
{
    centerHorizontallyInSuperview(view);
    centerVerticallyInSuperview(view);
}

void centerHorizontallyInSuperview(platform::View& view)
{
    (void)view_extension_detail::pinToSuperview(view, LayoutAttribute::CenterX, 0);
}

void centerVerticallyInSuperview(platform::View& view) { centerVerticallyInSuperviewWithConstant(view, 0); }

void centerVerticallyInSuperviewWithConstant(platform::View& view, double constant)
{
    (void)view_extension_detail::pinToSuperview(view, LayoutAttribute::CenterY, constant);
}

void addLeftOffsetInSuperview(platform::View& view, double offset)
{
    (void)view_extension_detail::pinToSuperview(view, LayoutAttribute::Left, offset);
}

// The offset is negated to move the edge inwards: 12 in a superview 200 wide puts the right edge
// at 188.
void addRightOffsetInSuperview(platform::View& view, double offset)
{
    (void)view_extension_detail::pinToSuperview(view, LayoutAttribute::Right, -offset);
}

void addHorizontalContraintsInSuperviewWithLeftOffset(platform::View& view, double left, double right)
{
    if (auto* superview = view.superview())
        view_extension_detail::addFormat(view, *superview, view_extension_detail::formatted("H:|-%f-[theView]-%f-|", left, right));
}

void addVerticalContraintsInSuperviewWithTopOffset(platform::View& view, double top, double bottom)
{
    if (auto* superview = view.superview())
        view_extension_detail::addFormat(view, *superview, view_extension_detail::formatted("V:|-%f-[theView]-%f-|", top, bottom));
}

// The constraint is returned so that the caller can keep it and adjust or remove it later; it is
// null without a superview.
platform::LayoutConstraintRef addTopOffsetInSuperview(platform::View& view, double offset)
{
    return view_extension_detail::pinToSuperview(view, LayoutAttribute::Top, offset);
}

void addBottomOffsetInSuperview(platform::View& view, double offset)
{
    (void)view_extension_detail::pinToSuperview(view, LayoutAttribute::Bottom, -offset);
}

void addSizeConstraints(platform::View& view, platform::Size size)
{
    addWidthConstraint(view, size.width);
    (void)addHeightConstraint(view, size.height);
}

void addWidthConstraint(platform::View& view, double width)
{
    // Width is fixed against a number and not another view, so the constraint sits on the view
    // itself and works without a superview.
    view.addConstraint(LayoutConstraint::make(view.self(), LayoutAttribute::Width, LayoutRelation::Equal, width));
}

platform::LayoutConstraintRef addHeightConstraint(platform::View& view, double height)
{
    auto c = LayoutConstraint::make(view.self(), LayoutAttribute::Height, LayoutRelation::Equal, height);
    view.addConstraint(c);
    return c;
}

} // namespace UIView_MPExtension
