#pragma once
// The purchase panel of the supplies screens. Type 0 offers the ink
// subscription and opens its home page in the browser; any other type
// offers to buy supplies online: it tells its delegate, runs a re-ordering
// session for the current printer (the event post and the landing page)
// with a progress dialog, and opens the landing page in the browser, or
// shows the connection alert when the printer is not available or the page
// cannot be made. The line under the button links the other offer's name:
// in the ink subscription form "VQ Merrow" starts the buy-supplies flow,
// elsewhere "VQ Tindle" opens the ink subscription's home page.
// Main thread only.

#include <memory>

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "ui/MPLinkLabel.h"

class MPDecoratedProgressViewController;
class MPMerrowSession;

class MPMerrowViewControllerDelegate {
public:
    virtual ~MPMerrowViewControllerDelegate() = default;
    virtual void merrowButtonDidPressed() { }
};

class MPMerrowViewController : public platform::ViewController, public IMPLinkLabelDelegate {
    PLATFORM_CLASS(MPMerrowViewController, platform::ViewController)
public:
    [[nodiscard]] static std::shared_ptr<MPMerrowViewController> initWithSupplyInfoType(unsigned type);
    MPMerrowViewController() = default;
    ~MPMerrowViewController() override;

    unsigned supplyInfoType() const { return m_type; }
    std::shared_ptr<MPMerrowViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPMerrowViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<MPMerrowSession>& initiator() const { return m_initiator; }
    const std::shared_ptr<platform::AlertView>& alert() const { return m_alert; }
    // The height the panel needs at a width.
    [[nodiscard]] double heightForWidth(double width);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void buttonAction();
    void openMerrow();
    void openTindle();
    void showConnectionFailedAlert();
    // A tapped link of the line under the button.
    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;

    // Outlets.
    std::shared_ptr<platform::Button> actionButton;
    std::shared_ptr<platform::Label> infoLabel;
    std::shared_ptr<MPLinkLabel> bottomInfoLabel;

private:
    unsigned m_type { 1 };
    std::weak_ptr<MPMerrowViewControllerDelegate> m_delegate;
    std::shared_ptr<MPDecoratedProgressViewController> m_progressController;
    std::shared_ptr<platform::AlertView> m_alert;
    std::shared_ptr<MPMerrowSession> m_initiator;
};
