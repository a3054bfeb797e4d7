#pragma once
// The learn-more screen of the privacy settings: which data is collected
// when shopping for supplies, with a link to the online privacy statement
// (opened in the system browser). Scrolls only when its text is taller than
// the room it has. The tablet variant of the first launch sits lower.
// Lives on the main thread.

#include <memory>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "ui/MPLinkLabel.h"

class MPLearnMoreViewController;

class MPLearnMoreViewControllerDelegate {
public:
    virtual ~MPLearnMoreViewControllerDelegate() = default;
    virtual void learnMoreViewControllerDidFinish(MPLearnMoreViewController& controller) = 0;
};

class MPLearnMoreViewController : public platform::ViewController, public IMPLinkLabelDelegate {
    PLATFORM_CLASS(MPLearnMoreViewController, platform::ViewController)

public:
    ~MPLearnMoreViewController() override;

    std::shared_ptr<MPLearnMoreViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPLearnMoreViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const platform::BarButtonItemRef& closeButton();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;
    static void showPrivacyStatement();
    void dismiss();
    [[nodiscard]] static double linkFontSize();

    // Outlets.
    const std::shared_ptr<platform::Label>& learnMoreLabel() const { return m_learnMoreLabel; }
    const std::shared_ptr<MPLinkLabel>& privacyLinkButton() const { return m_privacyLinkButton; }
    const std::shared_ptr<platform::ScrollView>& scrollView() const { return m_scrollView; }
    const platform::LayoutConstraintRef& heightConstraint() const { return m_heightConstraint; }
    const platform::LayoutConstraintRef& topOffsetConstraint() const { return m_topOffsetConstraint; }

private:
    std::weak_ptr<MPLearnMoreViewControllerDelegate> m_delegate;
    platform::BarButtonItemRef m_closeButton;
    std::shared_ptr<platform::Label> m_learnMoreLabel;
    std::shared_ptr<MPLinkLabel> m_privacyLinkButton;
    std::shared_ptr<platform::ScrollView> m_scrollView;
    std::shared_ptr<platform::View> m_content;
    platform::LayoutConstraintRef m_widthConstraint;
    platform::LayoutConstraintRef m_heightConstraint;
    platform::LayoutConstraintRef m_topOffsetConstraint;
    platform::LayoutConstraintRef m_leftOffsetConstraint;
    platform::LayoutConstraintRef m_rightOffsetConstraint;
    platform::LayoutConstraintRef m_verticalOffsetConstraint;
};

class MPFLiPadLearnMoreViewController : public MPLearnMoreViewController {
    PLATFORM_CLASS(MPFLiPadLearnMoreViewController, MPLearnMoreViewController)

public:
    void viewDidLoad() override;
};
