/*
 * Builds a title label with a 40-point button to its right and passes taps on the button to a
 * target held weakly. The factory stores target and action, creates both children and then lays
 * them out with constraints. Both children are made on first use, so one supplied through a setter
 * beforehand is used instead. The spacing constraint ties the button to the label, and hiding the
 * button removes it so that the label can use the room.
 */
#include "ui/MPNavigationTitleView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Image.h"
#include "ui/UIView+MPExtension.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPNavigationTitleView);

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;

std::shared_ptr<MPNavigationTitleView> MPNavigationTitleView::create(const std::string& title,
    const std::shared_ptr<platform::Object>& target, Action action)
{
    auto view = platform::makeView<MPNavigationTitleView>();
    view->setExclusiveTouch(true);
    view->m_target = target;
    view->m_action = std::move(action);
    // The text has to be in place before setupSubviews(), which ends by sizing the view from the
    // label's intrinsic width.
    view->titleLabel().setText(title);
    // Both children join the view before any constraints are made, since centring the label and
    // the "|" edges in the formats refer to the superview.
    view->addSubview(view->titleLabelRef());
    view->addSubview(view->coachmarkButtonRef());
    view->setupSubviews();
    return view;
}

std::shared_ptr<platform::Label> MPNavigationTitleView::titleLabelRef()
{
    if (!m_titleLabel) {
        m_titleLabel = platform::makeView<platform::Label>();
        m_titleLabel->setBackgroundColor(platform::Color::clear());
        m_titleLabel->setTextAlignment(platform::TextAlignment::Center);
        m_titleLabel->setTextColor(platform::Color(0.2, 0.2, 0.2, 1.0));
        auto manager = MPUIManaging::sharedManager();
        if (auto builder = manager ? manager->defaultUIBuilder() : nullptr)
            m_titleLabel->setFont(builder->lightCustomFontWithSize(20.0));
        m_titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    return m_titleLabel;
}

platform::Label& MPNavigationTitleView::titleLabel() { return *titleLabelRef(); }

std::shared_ptr<platform::Button> MPNavigationTitleView::coachmarkButtonRef()
{
    if (!m_coachmarkButton) {
        m_coachmarkButton = platform::Button::withType(platform::ButtonType::Custom);
        m_coachmarkButton->setExclusiveTouch(true);
        m_coachmarkButton->setImage(platform::Image::named("Icon_Coachmarks"), platform::ControlStateNormal);
        // The view owns the button and the button owns this closure, so a strong capture would
        // form a cycle that keeps the view alive.
        std::weak_ptr<MPNavigationTitleView> weak = std::static_pointer_cast<MPNavigationTitleView>(self());
        m_coachmarkButton->addAction(
            [weak](platform::Control&) {
                if (auto strong = weak.lock())
                    strong->doTapButton();
            },
            platform::ControlEventTouchUpInside);
        m_coachmarkButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    return m_coachmarkButton;
}

platform::Button& MPNavigationTitleView::coachmarkButton() { return *coachmarkButtonRef(); }

void MPNavigationTitleView::setupSubviews()
{
    auto label = titleLabelRef();
    auto button = coachmarkButtonRef();
    UIView_MPExtension::centerVerticallyInSuperview(*label);
    UIView_MPExtension::addWidthConstraint(*button, 40.0);
    UIView_MPExtension::addHeightConstraint(*button, 40.0);
    const std::map<std::string, platform::ViewRef> views { { "label", label }, { "button", button } };
    // The two trailing edges compete by priority. While the spacing is active, the button's 999
    // beats the label's 500: in a 200-point view the button takes 160 to 200 and the label ends at
    // 160. With the spacing gone, the label's own 500 edge can hold and it reaches 200.
    addConstraints(LayoutConstraint::withVisualFormat("|[label]-(0@500)-|", 0, {}, views));
    addConstraints(LayoutConstraint::withVisualFormat("[button]-(0@999)-|", 0, {}, views));
    m_labelAndButtonSpacing = LayoutConstraint::make(button, LayoutAttribute::Left, LayoutRelation::Equal, label,
        LayoutAttribute::Right, 1.0, 0);
    addConstraint(m_labelAndButtonSpacing);
    addConstraint(LayoutConstraint::make(button, LayoutAttribute::CenterY, LayoutRelation::Equal, label,
        LayoutAttribute::CenterY, 1.0, 0));
    sizeToFit();
    layoutIfNeeded();
}

platform::Size MPNavigationTitleView::sizeThatFits(platform::Size) const
{
    // Reads the field directly because this const method cannot call the accessor that creates the
    // label. Without a label the result is 40 by 40.
    const auto label = m_titleLabel ? m_titleLabel->intrinsicContentSize() : platform::Size { 0, 0 };
    return { std::round(label.width + 40.0), std::max(label.height, 40.0) };
}

void MPNavigationTitleView::setHidesCoachmark(bool flag)
{
    if (flag != m_hidesCoachmark) {
        m_hidesCoachmark = flag;
        coachmarkButton().setHidden(flag);
        sizeToFit();
    }
    // No spacing exists until setupSubviews() has run, as in a view made without create().
    if (!m_labelAndButtonSpacing)
        return;
    // Runs even when the flag is unchanged, bringing the constraint back in line with it; the
    // isActive() check keeps it from being added twice.
    if (flag)
        removeConstraint(m_labelAndButtonSpacing);
    else if (!m_labelAndButtonSpacing->isActive())
        addConstraint(m_labelAndButtonSpacing);
}

void MPNavigationTitleView::doTapButton()
{
    // The locked pointer keeps the target alive during the call. An empty action is skipped,
    // because calling an empty std::function throws.
    auto target = m_target.lock();
    if (target && m_action)
        m_action(*target, *this);
}
