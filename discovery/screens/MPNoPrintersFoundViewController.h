#pragma once
// The page the selection flow shows when it found no printer: two ways to
// connect (on a Wi-Fi network, directly to the printer) and a link to add a
// printer by its address. It only reports the choice to its delegate.
// The phone and tablet forms differ in layout and orientations only.
// Lives on the main thread.

#include <memory>

#include "discovery/screens/MPConnectBaseViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "ui/MPImageAndTextButton.h"
#include "ui/MPLinkLabel.h"

class MPNoPrintersFoundViewController;

// Every operation optional.
class MPNoPrintersFoundViewControllerDelegate {
public:
    virtual ~MPNoPrintersFoundViewControllerDelegate() = default;
    virtual void noPrintersViewControllerWantsToConnectViaNetwork(MPNoPrintersFoundViewController&) { }
    virtual void noPrintersViewControllerWantsToConnectWirelessly(MPNoPrintersFoundViewController&) { }
    virtual void noPrintersViewControllerWantsToAddDeviceByIP(MPNoPrintersFoundViewController&) { }
    virtual void noPrintersViewControllerWillAppear(MPNoPrintersFoundViewController&) { }
};

class MPNoPrintersFoundViewController : public MPConnectBaseViewController, public IMPLinkLabelDelegate {
    PLATFORM_CLASS(MPNoPrintersFoundViewController, MPConnectBaseViewController)
public:
    ~MPNoPrintersFoundViewController() override;

    std::shared_ptr<MPNoPrintersFoundViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPNoPrintersFoundViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void setupOnNetworkButton();
    void setupDirectlyToPrinterButton();
    void connectViaNetwork();
    void connectViaWirelessDirect();
    // The add-by-address link; label and URL are not looked at.
    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;

    // Outlets.
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::View> contentView;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> questionLabel;
    std::shared_ptr<MPImageAndTextButton> onANetworkButton;
    std::shared_ptr<MPImageAndTextButton> directlyToPrinterButton;
    std::shared_ptr<MPLinkLabel> addDeviceByIPLink;

protected:
    // Lays the content out in a column of the given width; answers its height.
    double layoutContent(double width);

private:
    void prepareChoiceButton(MPImageAndTextButton& button, const char* title, const char* message, const char* image);
    std::weak_ptr<MPNoPrintersFoundViewControllerDelegate> m_delegate;
};

// The phone form: portrait, light gray background, the add-by-address link
// kept at the foot of the visible area when the content is shorter.
class MPiPhoneNoPrintersFoundViewController : public MPNoPrintersFoundViewController {
    PLATFORM_CLASS(MPiPhoneNoPrintersFoundViewController, MPNoPrintersFoundViewController)
public:
    MPiPhoneNoPrintersFoundViewController() { setNibName("iPhoneNoPrintersFoundViewController"); }
    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override { return platform::OrientationMaskPortrait; }
    bool shouldAutorotate() const override { return true; }
};

// The tablet form: landscape.
class MPiPadNoPrintersFoundViewController : public MPNoPrintersFoundViewController {
    PLATFORM_CLASS(MPiPadNoPrintersFoundViewController, MPNoPrintersFoundViewController)
public:
    MPiPadNoPrintersFoundViewController() { setNibName("IPadNoPrintersFoundViewController"); }
    unsigned supportedInterfaceOrientations() const override { return platform::OrientationMaskLandscape; }
    bool shouldAutorotate() const override { return true; }
};
