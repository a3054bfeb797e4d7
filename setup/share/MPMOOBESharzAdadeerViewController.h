#pragma once
// The share-your-printer step near the end of the out-of-box set-up: Share
// opens a menu of text message or e-mail and sends the printer invitation
// (MPSharzAdadeerManager); once one is sent the page offers Done and Share
// again. Skip asks for confirmation; Done or a confirmed Skip tell the
// owner that the step finished. The phone form offers the menu as an
// action sheet (text first), the tablet form as an alert (e-mail first).
// Lives on the main thread.

#include <memory>
#include <string>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "setup/share/MPSharzAdadeerManager.h"
#include "ui/MPActionController.h"

class MPMOOBESharzAdadeerViewController : public platform::ViewController,
                                          public platform::AlertViewDelegate,
                                          public IMPMOOBEContentViewController {
    PLATFORM_CLASS(MPMOOBESharzAdadeerViewController, platform::ViewController)
public:
    // The tablet form on the pad idiom, the phone form otherwise.
    [[nodiscard]] static std::shared_ptr<MPMOOBESharzAdadeerViewController> sharzAdadeerControllerWithDeviceName(
        const std::optional<std::string>& deviceName);
    ~MPMOOBESharzAdadeerViewController() override;

    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }
    const std::optional<std::string>& deviceName() const { return m_deviceName; }
    void setDeviceName(std::optional<std::string> name) { m_deviceName = std::move(name); }
    // Share and Skip shown (yes), or Done and Share again (no); no before
    // the view loads.
    [[nodiscard]] bool isActionState() const { return m_actionState; }
    void setActionState(bool actionState);
    const std::shared_ptr<MPSharzAdadeerManager>& sharzAdadeerManager() const { return m_sharzAdadeerManager; }
    const std::shared_ptr<platform::AlertView>& errorAlert() const { return m_errorAlert; }
    const std::shared_ptr<platform::AlertView>& skipAlert() const { return m_skipAlert; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    // Button actions.
    void sharePress();
    void skipPress();
    void donePress();
    void shareAgainPress();

    // The menu of the two kinds of message: each form makes its own.
    virtual void showSharzAdadeerMenu() = 0;
    void sendSMS() { performSharzAdadeerActionWithType(MPSharzAdadeerActionTypeMessage); }
    void sendEmail() { performSharzAdadeerActionWithType(MPSharzAdadeerActionTypeEmail); }
    void performSharzAdadeerActionWithType(unsigned type);
    void handleSharingResult(MPSharzAdadeerResult result, unsigned type);
    // Not stacked: while the last error alert shows, nothing happens.
    void showAlertWithTitle(const std::string& title, const std::string& message);
    void finishPrinterSharing();

    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

    // Outlets.
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> contentLabel;
    std::shared_ptr<platform::Label> messageSentLabel;
    std::shared_ptr<platform::Button> doneButton;
    std::shared_ptr<platform::Button> shareButton;
    std::shared_ptr<platform::Button> skipButton;
    std::shared_ptr<platform::Button> shareAgainButton;

protected:
    MPMOOBESharzAdadeerViewController() = default;
    void setupScreen();

private:
    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    std::optional<std::string> m_deviceName;
    bool m_actionState { false };
    bool m_stateSet { false };
    std::shared_ptr<MPSharzAdadeerManager> m_sharzAdadeerManager;
    std::shared_ptr<platform::AlertView> m_errorAlert;
    std::shared_ptr<platform::AlertView> m_skipAlert;
};

class MPiPhoneZIZURSharzAdadeerViewController : public MPMOOBESharzAdadeerViewController, public MPActionControllerDelegate {
    PLATFORM_CLASS(MPiPhoneZIZURSharzAdadeerViewController, MPMOOBESharzAdadeerViewController)
public:
    MPiPhoneZIZURSharzAdadeerViewController() = default;
    ~MPiPhoneZIZURSharzAdadeerViewController() override;
    const std::shared_ptr<MPActionController>& actionController() const { return m_actionController; }
    void showSharzAdadeerMenu() override;
    void actionControllerClickedButtonAtIndex(MPActionController& controller, long index) override;

private:
    std::shared_ptr<MPActionController> m_actionController;
};

class MPiPadZIZURSharzAdadeerViewController : public MPMOOBESharzAdadeerViewController {
    PLATFORM_CLASS(MPiPadZIZURSharzAdadeerViewController, MPMOOBESharzAdadeerViewController)
public:
    MPiPadZIZURSharzAdadeerViewController() = default;
    ~MPiPadZIZURSharzAdadeerViewController() override;
    const std::shared_ptr<platform::AlertView>& confirmationAlert() const { return m_confirmationAlert; }
    void showSharzAdadeerMenu() override;
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

private:
    std::shared_ptr<platform::AlertView> m_confirmationAlert;
};
