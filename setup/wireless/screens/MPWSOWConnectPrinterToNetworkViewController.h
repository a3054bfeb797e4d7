#pragma once
// The wireless set-up screen on which the user confirms the Wi-Fi network
// the printer is to join and types its pass phrase. It proposes the
// network the phone was on before the set-up, lets the user pick another
// in the network list screen, keeps GO disabled until the pass phrase fits
// the printer's limits, and on GO stores the pass phrase in the network
// record as the printer takes it (upper-case hexadecimal of its UTF-8
// bytes) before telling its delegate that it finished.
//
// GO is judged on that stored form, not on the typed characters: one typed
// character of code point 128-255 takes two bytes, so a pass phrase within
// the capability's length in characters can still be refused, and a
// refused key is never handed over.
//
// Processing (until the first list arrives): a spinner with "Processing…".
// Ready: the chosen network, the change button, and for a protected
// network the pass-phrase field with its show button. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "devices/MPNetworkInfo.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "setup/wireless/screens/MPMessageAndButtonsViewController.h"
#include "setup/wireless/screens/MPWSOWNetworkListViewController.h"
#include "ui/MPActivityView.h"
#include "ui/MPContainers.h"

class MPWSOWConnectPrinterToNetworkViewController;

class IMPWSOWConnectPrinterToNetworkViewControllerDelegate {
public:
    virtual ~IMPWSOWConnectPrinterToNetworkViewControllerDelegate() = default;
    virtual void connectPrinterToNetworkControllerWantsToRefreshNetworkList(MPWSOWConnectPrinterToNetworkViewController& controller) = 0;
};

class MPWSOWConnectPrinterToNetworkViewController : public platform::ViewController,
                                                    public IMPMOOBEContentViewController,
                                                    public IMPWSOWNetworkListViewControllerDelegate,
                                                    public IMPMOOBEContentViewControllerDelegate,
                                                    public IMPMessageAndButtonsViewControllerDelegate,
                                                    public platform::TextFieldDelegate {
    PLATFORM_CLASS(MPWSOWConnectPrinterToNetworkViewController, platform::ViewController)
public:
    ~MPWSOWConnectPrinterToNetworkViewController() override;

    const std::optional<std::string>& preferredNetworkSSID() const { return m_preferredNetworkSSID; }
    void setPreferredNetworkSSID(std::optional<std::string> ssid) { m_preferredNetworkSSID = std::move(ssid); }
    const std::shared_ptr<MPNetworkInfo>& currentNetworkInfo() const { return m_currentNetworkInfo; }
    // Also shows the network's name.
    void setCurrentNetworkInfo(std::shared_ptr<MPNetworkInfo> network);
    const std::vector<std::shared_ptr<MPNetworkInfo>>& networks() const { return m_networks; }
    // Stored sorted by SSID value, compared case-insensitively.
    void setNetworks(const std::vector<std::shared_ptr<MPNetworkInfo>>& networks);
    // The networks the printer sees (possibly none).
    void updateWithNetworks(const std::vector<std::shared_ptr<MPNetworkInfo>>& networks);
    // With false: leaves the processing state.
    void setShowsActivity(bool shows);
    bool showsActivity() const;
    const std::shared_ptr<MPWSOWNetworkListViewController>& networkListController();
    bool networkListIsPresenting() const { return m_networkListIsPresenting; }
    const std::shared_ptr<MPOverlayViewController>& overlayController() const { return m_overlayController; }
    const std::shared_ptr<MPMessageAndButtonsViewController>& messageController() const { return m_messageController; }

    // Whether GO may hand over the pass phrase as typed: for a protected
    // network a non-empty text whose stored (hexadecimal) form the
    // capability accepts; for an open network an empty text.
    [[nodiscard]] bool passPhraseIsAcceptable(const std::string& text) const;
    // Every character of the text has a code point from 0 to 255 (and the
    // text is UTF-8).
    [[nodiscard]] static bool passPhraseCharactersAllowed(const std::string& text);

    // IMPMOOBEContentViewController. The delegate also adopts
    // IMPWSOWConnectPrinterToNetworkViewControllerDelegate.
    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }
    [[nodiscard]] std::shared_ptr<IMPWSOWConnectPrinterToNetworkViewControllerDelegate> connectDelegate() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    void onChangeNetworkButton();
    void onGoButton();
    void onHidePasswordButton();
    void onHelpButton();
    void onTextDidChange();
    void keyboardFrameWillChange(const platform::Rect& endFrameInScreen);
    void presentNetworkList();

    // IMPWSOWNetworkListViewControllerDelegate.
    void networkListViewControllerDidSelectNetwork(MPWSOWNetworkListViewController&, const std::shared_ptr<MPNetworkInfo>& network) override;
    void networkListViewControllerWantsRefresh(MPWSOWNetworkListViewController&) override;
    // IMPMOOBEContentViewControllerDelegate (of the network list).
    void ZIZURContentViewControllerDidFinish(platform::ViewController&) override { }
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController& controller, bool animated) override;
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController&) override;
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override;
    // IMPMessageAndButtonsViewControllerDelegate (of the help message).
    void messageAndButtonsViewControllerLeftButtonTouched(MPMessageAndButtonsViewController&) override;
    // TextFieldDelegate.
    bool shouldChangeCharacters(platform::TextField& field, std::size_t start, std::size_t length, const std::string& replacement) override;
    bool shouldReturn(platform::TextField& field) override;

    // Outlets.
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> enterPasscodeLabel;
    std::shared_ptr<platform::Label> yourNetworkLabel;
    std::shared_ptr<platform::Label> networkNameLabel;
    std::shared_ptr<platform::TextField> networkPasswordTextField;
    std::shared_ptr<platform::Button> changeNetworkButton;
    std::shared_ptr<platform::Button> goButton;
    std::shared_ptr<platform::Button> hidePasswordButton;
    std::shared_ptr<platform::Button> helpButton;
    std::shared_ptr<MPActivityView> activityView;
    double scrollViewBottomSpace() const { return m_scrollViewBottomSpace; }

private:
    void setTextFieldHidden(bool hidden);
    void updateGoButton();
    void dismissHelpOverlay();
    void stopObserving();
    [[nodiscard]] bool currentNetworkIsOpen() const;

    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    std::optional<std::string> m_preferredNetworkSSID;
    std::shared_ptr<MPNetworkInfo> m_currentNetworkInfo;
    std::vector<std::shared_ptr<MPNetworkInfo>> m_networks;
    std::shared_ptr<MPWSOWNetworkListViewController> m_networkListController;
    bool m_networkListIsPresenting { false };
    std::shared_ptr<MPOverlayViewController> m_overlayController;
    std::shared_ptr<MPMessageAndButtonsViewController> m_messageController;
    std::vector<platform::NotificationCenter::ObserverToken> m_observations;
    double m_scrollViewBottomSpace { 0 };
    bool m_textFieldHidden { false };
};
