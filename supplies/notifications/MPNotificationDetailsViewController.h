#pragma once
// The details of one printer alert: its severity picture, title and
// message, the cartridges concerned when it heads a group of consumable
// alerts (its own first), up to three action buttons (the application's
// own action, a confirming answer, a cancelling answer) and a button for
// more help. It decides nothing: every tap goes to its delegate, the
// modal detail flow. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPDeviceStateInfo.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPNotificationDetailsViewController;

class IMPNotificationDetailsViewControllerDelegate {
public:
    virtual ~IMPNotificationDetailsViewControllerDelegate() = default;
    // `index`: the picked action's position in the alert's own actions.
    virtual void notificationDetailsControllerDidTapButtonAtIndex(MPNotificationDetailsViewController& details, long index) = 0;
    virtual void notificationDetailsControllerWantsToClose(MPNotificationDetailsViewController& details) = 0;
    // `helpItem`: the alert's name.
    virtual void notificationDetailsControllerMoreHelpItem(MPNotificationDetailsViewController& details, const std::string& helpItem) = 0;
    virtual void notificationDetailsControllerDidDismiss(MPNotificationDetailsViewController&) { }
};

class MPNotificationDetailsViewController : public platform::ViewController {
    PLATFORM_CLASS(MPNotificationDetailsViewController, platform::ViewController)
public:
    static constexpr long kNotFound = -1;

    // Null unless the record is an alert.
    [[nodiscard]] static std::shared_ptr<MPNotificationDetailsViewController> initWithAlertInfo(const std::shared_ptr<MPDeviceStateInfo>& info);
    explicit MPNotificationDetailsViewController(std::shared_ptr<IMPDeviceAlertInfo> alert);

    [[nodiscard]] const std::shared_ptr<IMPDeviceAlertInfo>& alertInfo() const { return m_alert; }
    // The offered actions, {"type", "index"} each; set before the view loads.
    void setActions(platform::Value actions) { m_actions = std::move(actions); }
    void setDelegate(std::weak_ptr<IMPNotificationDetailsViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The alert action index behind the first, third and second button.
    [[nodiscard]] long actionButtonIndex() const { return m_actionButtonIndex; }
    [[nodiscard]] long cancelButtonIndex() const { return m_cancelButtonIndex; }
    [[nodiscard]] long confirmationButtonIndex() const { return m_confirmationButtonIndex; }

    // The cartridges: the alert's own, then its group's in order; the image
    // names of their last marker colours, none for an alert without one.
    [[nodiscard]] std::vector<std::optional<std::string>> cartridgeImageNames() const;

    // The card behind the picture, title and message.
    [[nodiscard]] const std::shared_ptr<platform::ImageView>& backgroundView() { view(); return m_background; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& alertTitle() { view(); return m_title; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& alertDescription() { view(); return m_description; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& cartridgesTitle() { view(); return m_cartridgesTitle; }
    [[nodiscard]] const std::vector<std::shared_ptr<platform::ImageView>>& cartridgeViews() { view(); return m_cartridges; }
    // First, second, third: hidden when not offered.
    [[nodiscard]] const std::shared_ptr<platform::Button>& firstButton() { view(); return m_buttons[0]; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& secondButton() { view(); return m_buttons[1]; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& thirdButton() { view(); return m_buttons[2]; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& moreHelpButton() { view(); return m_moreHelp; }

    void tapButton(long tag);
    void tapMoreHelp();
    void dismiss();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void setupButtons();
    // The localised title of the alert's action at `index`; none when the
    // alert has no action there or the action has no title.
    [[nodiscard]] std::optional<std::string> titleForActionIndex(long index) const;
    void layoutParts();

    std::shared_ptr<IMPDeviceAlertInfo> m_alert;
    platform::Value m_actions { platform::Value::array() };
    std::weak_ptr<IMPNotificationDetailsViewControllerDelegate> m_delegate;
    long m_actionButtonIndex { kNotFound };
    long m_cancelButtonIndex { kNotFound };
    long m_confirmationButtonIndex { kNotFound };

    std::shared_ptr<platform::ImageView> m_background;
    std::shared_ptr<platform::ImageView> m_severity;
    std::shared_ptr<platform::Label> m_title;
    std::shared_ptr<platform::Label> m_description;
    std::shared_ptr<platform::Label> m_cartridgesTitle;
    std::vector<std::shared_ptr<platform::ImageView>> m_cartridges;
    std::shared_ptr<platform::Button> m_buttons[3];
    std::shared_ptr<platform::Button> m_moreHelp;
};
