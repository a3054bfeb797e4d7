#pragma once
// A navigation title with a help ("coachmark") button beside it. The button
// sends the stored action to the target with the title view. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"

class MPNavigationTitleView : public platform::View {
    PLATFORM_CLASS(MPNavigationTitleView, platform::View)
public:
    using Action = std::function<void(platform::Object& target, MPNavigationTitleView& sender)>;

    MPNavigationTitleView() = default;
    // initWithTitle:target:action:
    [[nodiscard]] static std::shared_ptr<MPNavigationTitleView> create(const std::string& title,
        const std::shared_ptr<platform::Object>& target, Action action);

    bool hidesCoachmark() const { return m_hidesCoachmark; }
    void setHidesCoachmark(bool flag);
    platform::Label& titleLabel();
    std::shared_ptr<platform::Label> titleLabelRef();
    void setTitleLabel(std::shared_ptr<platform::Label> label) { m_titleLabel = std::move(label); }
    platform::Button& coachmarkButton();
    std::shared_ptr<platform::Button> coachmarkButtonRef();
    void setCoachmarkButton(std::shared_ptr<platform::Button> button) { m_coachmarkButton = std::move(button); }
    std::shared_ptr<platform::Object> target() const { return m_target.lock(); }
    void setTarget(const std::shared_ptr<platform::Object>& target) { m_target = target; }
    const Action& action() const { return m_action; }
    void setAction(Action action) { m_action = std::move(action); }
    const platform::LayoutConstraintRef& labelAndButtonSpacing() const { return m_labelAndButtonSpacing; }
    void setLabelAndButtonSpacing(platform::LayoutConstraintRef c) { m_labelAndButtonSpacing = std::move(c); }

    // The label's intrinsic width plus the button's 40 points (hidden or
    // not), rounded; the taller of the label and 40.
    platform::Size sizeThatFits(platform::Size size) const override;
    void doTapButton();

private:
    void setupSubviews();

    bool m_hidesCoachmark { false };
    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<platform::Button> m_coachmarkButton;
    std::weak_ptr<platform::Object> m_target;
    Action m_action;
    platform::LayoutConstraintRef m_labelAndButtonSpacing;
};
