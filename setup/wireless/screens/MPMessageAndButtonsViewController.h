#pragma once
// The one message page of the wireless set-up: a title, a message (plain
// text or light HTML with bold parts) whose web addresses are links,
// optional icons beside it, and one or two buttons. Shown in an overlay
// over the calling screen or as the root of a presented navigation
// controller; it only reports button and link taps to its delegate, which
// decides what happens. The settings are fixed before the view loads.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "ui/MPLinkLabel.h"

class MPMessageAndButtonsViewController;

class IMPMessageAndButtonsViewControllerDelegate {
public:
    virtual ~IMPMessageAndButtonsViewControllerDelegate() = default;
    virtual void messageAndButtonsViewControllerLeftButtonTouched(MPMessageAndButtonsViewController& controller) = 0;
    // Optional.
    virtual void messageAndButtonsViewControllerRightButtonTouched(MPMessageAndButtonsViewController&) { }
    [[nodiscard]] virtual bool implementsMessageAndButtonsViewControllerWantsToOpenURL() const { return false; }
    virtual void messageAndButtonsViewControllerWantsToOpenURL(MPMessageAndButtonsViewController&, const platform::URL&) { }
};

class MPMessageAndButtonsViewController : public platform::ViewController,
                                          public IMPMOOBEContentViewController,
                                          public IMPLinkLabelDelegate {
    PLATFORM_CLASS(MPMessageAndButtonsViewController, platform::ViewController)
public:
    static constexpr double kIconSpacing = 10;
    static constexpr double kNarrowButtonMargin = 6;

    [[nodiscard]] static std::shared_ptr<MPMessageAndButtonsViewController> create(std::string title, std::string message,
        std::string leftButtonTitle, std::optional<std::string> rightButtonTitle, bool messageAsHTML, bool showIcons);
    ~MPMessageAndButtonsViewController() override;

    const std::string& titleText() const { return m_titleText; }
    const std::string& messageText() const { return m_messageText; }
    const std::string& leftButtonTitle() const { return m_leftButtonTitle; }
    const std::optional<std::string>& rightButtonTitle() const { return m_rightButtonTitle; }
    bool interpretMessageAsHTML() const { return m_messageAsHTML; }
    bool shouldShowIcons() const { return m_showIcons; }
    bool centeredLayout() const { return m_centeredLayout; }
    // Before the view loads.
    void setCenteredLayout(bool centered) { m_centeredLayout = centered; }

    // IMPMOOBEContentViewController. The delegate also adopts
    // IMPMessageAndButtonsViewControllerDelegate to hear the taps.
    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }
    [[nodiscard]] std::shared_ptr<IMPMessageAndButtonsViewControllerDelegate> messageDelegate() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    void onLeftButton();
    void onRightButton();
    // IMPLinkLabelDelegate.
    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;

    // Outlets.
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<MPLinkLabel> messageLabel;
    std::shared_ptr<platform::ImageView> topImageView;
    std::shared_ptr<platform::ImageView> bottomImageView;
    std::shared_ptr<platform::Button> leftButton;
    std::shared_ptr<platform::Button> rightButton;

    // The outer margin of the buttons (6 once a title is too wide for its button).
    double buttonsMargin() const { return m_buttonsMargin; }

private:
    void applyHTMLFormattingToMessage();
    void addDetectedLinks();
    void makeIconsVisible();

    std::string m_titleText;
    std::string m_messageText;
    std::string m_leftButtonTitle;
    std::optional<std::string> m_rightButtonTitle;
    bool m_messageAsHTML { false };
    bool m_showIcons { false };
    bool m_centeredLayout { false };
    double m_buttonsMargin { 20 };
    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
};
