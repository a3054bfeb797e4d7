#pragma once
// The page shown while a printer is being activated: registered with the
// maker's customer support, added to the user's account, its disk
// activated for the partner scanning service, in any combination. It
// spins and says what is being done, with a tip and a slide show; its
// owner does the work and reports the outcome (finishWithResult), after
// which the page shows a check mark, what succeeded and Continue.
// No step presents it yet. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPSlideShowViewController.h"

class MPProductRegistrationViewController : public platform::ViewController, public IMPMOOBEContentViewController {
    PLATFORM_CLASS(MPProductRegistrationViewController, platform::ViewController)
public:
    // Options: 1 send the registration, 2 add the printer to the account,
    // 4 activate the disk for the partner service.
    enum : std::uint32_t { OptionRegistration = 1, OptionAccount = 2, OptionDisk = 4 };
    // Result: 1 registration sent, 4 printer activated, 16 disk activated.
    enum : std::uint32_t { ResultRegistrationSent = 1, ResultPrinterActivated = 4, ResultDiskActivated = 16 };

    MPProductRegistrationViewController() = default;
    // initWithRegistrationOptions:.
    explicit MPProductRegistrationViewController(std::uint32_t registrationOptions) : m_registrationOptions(registrationOptions) { }

    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }
    [[nodiscard]] std::uint32_t registrationOptions() const { return m_registrationOptions; }
    const std::shared_ptr<MPSlideShowViewController>& slideShowViewController();
    [[nodiscard]] std::vector<std::string> slideshowImageNames() const;
    [[nodiscard]] std::vector<std::string> slideshowMessages() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    void finishWithResult(std::uint32_t result);
    // The continue button's action.
    void finish();

    // Outlets.
    std::shared_ptr<platform::Label> progressLabel;
    std::shared_ptr<platform::Label> descriptionLabel;
    std::shared_ptr<platform::Label> tipsLabel;
    std::shared_ptr<platform::Button> continueButton;
    std::shared_ptr<platform::ImageView> checkmark;
    std::shared_ptr<MPActivityIndicatorView> progress;
    std::shared_ptr<platform::View> slideShowContainerView;

private:
    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    std::uint32_t m_registrationOptions { 0 };
    std::shared_ptr<MPSlideShowViewController> m_slideShowViewController;
};
