#pragma once
// The two occasions of the change-Wi-Fi-network screen: joining the
// printer's own set-up network at the start of the wireless set-up, and
// going back to the home network at its end. Each fills the shared screen
// with its texts and pictures, its tooltips and its screen views.
// Main thread only.

#include "setup/wireless/screens/MPWSOWChangeWiFiNetworkViewController.h"

class MPWSOWConnectToPrinterViewController : public MPWSOWChangeWiFiNetworkViewController {
    PLATFORM_CLASS(MPWSOWConnectToPrinterViewController, MPWSOWChangeWiFiNetworkViewController)
public:
    void viewDidLoad() override;
    // The shared behaviour, then the connection-not-detected help: its
    // title's tooltip in place of the message's.
    void showError() override;

protected:
    void showTooltipForFirstStep() override;
    void showTooltipForAdditionalHelpTitle() override;
    void showTooltipForAdditionalHelpMessage() override;
    void trackScreenViewOnAppear() override;
};

class MPWSOWReconnectToYourNetworkViewController : public MPWSOWChangeWiFiNetworkViewController {
    PLATFORM_CLASS(MPWSOWReconnectToYourNetworkViewController, MPWSOWChangeWiFiNetworkViewController)
public:
    void viewDidLoad() override;
    // It offers no how-to: nothing to finish, no bar items.
    void ZIZURContentViewControllerDidFinish(platform::ViewController&) override { }
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }

protected:
    void showTooltipForFirstStep() override;
    void showTooltipForAdditionalHelpMessage() override;
    void trackScreenViewOnAppear() override;
};
