#pragma once
// Auto Layout shortcuts that pin a view into its superview. Each adds its
// constraints to the superview (or the named view, or the view itself for
// width and height) and never removes any; a view without a superview gets
// nothing from the superview ones. Main thread only.

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

namespace UIView_MPExtension {

void fillInSuperview(platform::View& view);
void fillInContentView(platform::View& view, platform::View& contentView);
void fillInSuperviewByWidth(platform::View& view);
void fillInSuperviewByHeight(platform::View& view);
void centerInSuperview(platform::View& view);
void centerHorizontallyInSuperview(platform::View& view);
void centerVerticallyInSuperview(platform::View& view);
void centerVerticallyInSuperviewWithConstant(platform::View& view, double constant);
void addLeftOffsetInSuperview(platform::View& view, double offset);
// Right edge `offset` inside the superview's (constant -offset).
void addRightOffsetInSuperview(platform::View& view, double offset);
void addHorizontalContraintsInSuperviewWithLeftOffset(platform::View& view, double left, double right);
void addVerticalContraintsInSuperviewWithTopOffset(platform::View& view, double top, double bottom);
platform::LayoutConstraintRef addTopOffsetInSuperview(platform::View& view, double offset);
void addBottomOffsetInSuperview(platform::View& view, double offset);
void addSizeConstraints(platform::View& view, platform::Size size);
void addWidthConstraint(platform::View& view, double width);
platform::LayoutConstraintRef addHeightConstraint(platform::View& view, double height);

} // namespace UIView_MPExtension
