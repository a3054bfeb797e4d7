/*
 * Declares the screen together with the interface through which it reports a choice or asks for a
 * new list. The screen stands between two sides: it is itself the delegate of its table and its
 * message screens, and it has one delegate of its own, held weakly and seen through two
 * interfaces. Data comes in through updateWithNetworks, while choices go out as calls that carry
 * the screen as their first argument. The overlay, message and progress members are set only while
 * the thing they stand for is showing.
 */
#pragma once
// The network selection screen of the wireless set-up, presented by the
// connect-printer-to-network screen: a title, an instruction with a help
// button after its last word, the list of the networks the printer sees,
// and a button for a network that is not listed. The help and not-listed
// messages show as overlays (one at a time); the not-listed message offers
// leaving the set-up or retrying (a progress dialog shows until the next
// list arrives). Main thread only.

#include <memory>
#include <vector>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "devices/MPNetworkInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "setup/wireless/screens/MPMessageAndButtonsViewController.h"
#include "setup/wireless/screens/MPNetworkListTableViewController.h"
#include "ui/MPContainers.h"
#include "ui/MPDecoratedProgressViewController.h"

// The delegate interface below names the screen in its signatures before the class is defined.
class MPWSOWNetworkListViewController;

// Implemented by the same object that is given to setDelegate; the screen finds it by a dynamic
// cast. A delegate without this interface still gets the dismiss and bar item calls, but no
// selections or refreshes.
class IMPWSOWNetworkListViewControllerDelegate {
public:
    virtual ~IMPWSOWNetworkListViewControllerDelegate() = default;
    virtual void networkListViewControllerDidSelectNetwork(MPWSOWNetworkListViewController& controller,
        const std::shared_ptr<MPNetworkInfo>& network) = 0;
    // Sent by the table's own refresh and by Retry in the not-listed message. The answer is
    // expected through updateWithNetworks, possibly much later, and that call also hides the
    // progress dialog.
    virtual void networkListViewControllerWantsRefresh(MPWSOWNetworkListViewController& controller) = 0;
};

// The screen adopts the delegate interfaces of its own parts, so their callbacks are public here
// although they are meant for those parts. It has to be owned by a shared_ptr before its view
// loads, because it hands itself out through shared_from_this.
class MPWSOWNetworkListViewController : public platform::ViewController,
                                        public IMPMOOBEContentViewController,
                                        public IMPNetworkListTableViewControllerDelegate,
                                        public IMPMessageAndButtonsViewControllerDelegate,
                                        public IMPMOOBEContentViewControllerDelegate {
    PLATFORM_CLASS(MPWSOWNetworkListViewController, platform::ViewController)
public:
    // Shared by the Exit-Setup and Retry events, so both are counted under one category.
    static constexpr const char* kGANMessageCategory = "Zizur-message-screens";

    ~MPWSOWNetworkListViewController() override;

    void updateWithNetworks(const std::vector<std::shared_ptr<MPNetworkInfo>>& networks);
    void showProgressWithMessage(const std::string& message);
    void hideProgress();
    void dismissOverlay();
    // Creates the table on the first call, so the result is not null. It is a reference to the
    // member; copy it to keep the table beyond the screen's life.
    const std::shared_ptr<MPNetworkListTableViewController>& tableViewController();
    // Null while no overlay is open. The accessors of the messages and of the progress dialog
    // follow the same rule.
    const std::shared_ptr<MPOverlayViewController>& overlayController() const { return m_overlayController; }
    const std::shared_ptr<MPMessageAndButtonsViewController>& messageController() const { return m_messageController; }
    const std::shared_ptr<MPMessageAndButtonsViewController>& networkNotListedMessageController() const { return m_networkNotListedMessageController; }
    const std::shared_ptr<MPDecoratedProgressViewController>& progressController() const { return m_progressController; }

    // IMPMOOBEContentViewController. The delegate also adopts
    // IMPWSOWNetworkListViewControllerDelegate.
    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    // Set this before the view loads, since the navigation bar items are fetched from the delegate
    // only then.
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }
    [[nodiscard]] std::shared_ptr<IMPWSOWNetworkListViewControllerDelegate> listDelegate() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    void onNetworkNotListedButton();
    void onTooltipButton();

    // IMPNetworkListTableViewControllerDelegate.
    void networkListTableViewControllerDidSelectNetwork(MPNetworkListTableViewController&, const std::shared_ptr<MPNetworkInfo>& network) override;
    void networkListTableViewControllerWantsRefresh(MPNetworkListTableViewController&) override;
    // IMPMessageAndButtonsViewControllerDelegate.
    void messageAndButtonsViewControllerLeftButtonTouched(MPMessageAndButtonsViewController& controller) override;
    void messageAndButtonsViewControllerRightButtonTouched(MPMessageAndButtonsViewController& controller) override;
    // Announces that the optional link callback below is implemented.
    bool implementsMessageAndButtonsViewControllerWantsToOpenURL() const override { return true; }
    void messageAndButtonsViewControllerWantsToOpenURL(MPMessageAndButtonsViewController&, const platform::URL& url) override;
    // IMPMOOBEContentViewControllerDelegate of the message screens.
    void ZIZURContentViewControllerDidFinish(platform::ViewController&) override { }
    // Requests to finish or dismiss that come from a message screen are ignored: messages are
    // closed by the button and link handlers above.
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool) override { }
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }

    // Outlets.
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> messageLabel;
    std::shared_ptr<platform::Button> networkNotListedButton;
    std::shared_ptr<platform::Button> helpButton;
    std::shared_ptr<platform::View> containerView;
    std::shared_ptr<platform::ImageView> borderImageView;
    // The help button's distance from the message's left edge.
    double tooltipButtonLeading() const { return m_tooltipButtonLeading; }

private:
    void showMessageInOverlay(const std::shared_ptr<MPMessageAndButtonsViewController>& message);

    // Weak, so the screen does not keep its delegate alive; each use locks it and copes with null.
    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    std::shared_ptr<MPNetworkListTableViewController> m_tableViewController;
    std::shared_ptr<MPOverlayViewController> m_overlayController;
    // Told apart from the not-listed message by address in the button handlers, which is why the
    // two have separate members.
    std::shared_ptr<MPMessageAndButtonsViewController> m_messageController;
    std::shared_ptr<MPMessageAndButtonsViewController> m_networkNotListedMessageController;
    std::shared_ptr<MPDecoratedProgressViewController> m_progressController;
    // Worked out anew in each layout pass, before the cap that keeps the button inside the column;
    // 0 until the first pass.
    double m_tooltipButtonLeading { 0 };
};
