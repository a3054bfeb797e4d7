#pragma once
// The last leg of the out-of-box set-up: up to three content pages the
// owner presents in turn (share your printer, the set-up-complete page,
// the partner scanning service's app offer) and, on the onboarding road,
// silently lifting the printer's ink-offer lock and switching its usage-data
// collection on when the user agreed. The share and offer pages come from
// MPSetupCompleteSeams; without one the workflow goes on as if it had been
// left. Screen views and events go out as direct analytics.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ViewController.h"

class MPDevice;
class MPMOOBESetupCompleteViewController;
class MPMOOBESetupCompleteWorkflowBaseController;

enum MPSetupCompleteScreenType : unsigned {
    MPSetupCompleteScreenTypeExitSetup = 0,
    MPSetupCompleteScreenTypeNonZRV = 1,
    MPSetupCompleteScreenTypeDiskActivated = 3,
    MPSetupCompleteScreenTypeOnboarding = 7,
};

enum MPSetupCompleteStep : unsigned {
    MPSetupCompleteStepSharzAdadeer = 0,
    MPSetupCompleteStepCompletePage = 1,
    MPSetupCompleteStepPartnerApp = 2,
};

// Bits of the registration options and result this workflow reads.
inline constexpr unsigned kMPSetupCompletePartnerServiceActivated = 4;
inline constexpr unsigned kMPSetupCompleteUsageDataAgreed = 16;
inline constexpr unsigned kMPSetupCompleteDiskActivated = 16;

inline constexpr const char* kMPMOOBESetupCompleteScreenMessage = "MPMOOBESetupCompleteScreenMessage";
inline constexpr const char* kMPMOOBESetupCompleteGANScreenName = "MPMOOBESetupCompleteGANScreenName";

class IMPSetupCompleteWorkflowControllerDelegate {
public:
    virtual ~IMPSetupCompleteWorkflowControllerDelegate() = default;
    virtual void setupCompleteWorkflowControllerWantsPresentViewController(MPMOOBESetupCompleteWorkflowBaseController& workflow,
        const std::shared_ptr<platform::ViewController>& page) = 0;
    virtual void setupCompleteWorkflowControllerDidFinish(MPMOOBESetupCompleteWorkflowBaseController& workflow) = 0;
    [[nodiscard]] virtual std::shared_ptr<platform::View> stepsViewForSetupCompleteWorkflowController(MPMOOBESetupCompleteWorkflowBaseController&)
    {
        return nullptr;
    }
};

class MPMOOBESetupCompleteWorkflowBaseController : public IMPMOOBEContentViewControllerDelegate,
                                                   public std::enable_shared_from_this<MPMOOBESetupCompleteWorkflowBaseController> {
public:
    // The onboarding road's workflow (MPMOOBESetupCompleteWorkflowULMController).
    [[nodiscard]] static std::shared_ptr<MPMOOBESetupCompleteWorkflowBaseController> setupCompleteWorkflowController();
    virtual ~MPMOOBESetupCompleteWorkflowBaseController();

    void startWithSetupCompleteScreenType(unsigned screenType, unsigned registrationOptions, unsigned registrationResult,
        bool scanToNCCapable, bool presentTindleInfo);
    void currentStepDidFinish();

    // Null when the set-up was left before a printer was chosen.
    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    void setDevice(std::shared_ptr<MPDevice> device) { m_device = std::move(device); }
    void setAppName(std::optional<std::string> name) { m_appName = std::move(name); }
    void setPrinterID(std::optional<std::string> id) { m_printerID = std::move(id); }
    std::shared_ptr<IMPSetupCompleteWorkflowControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPSetupCompleteWorkflowControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    bool requiresTestPrint() const { return m_requiresTestPrint; }
    unsigned currentStep() const { return m_currentStep; }
    unsigned setupCompleteScreenType() const { return m_screenType; }

    // Made on first use; every call also gives it the printer's model name.
    const std::shared_ptr<MPMOOBESetupCompleteViewController>& setupCompleteController();
    // Null for a screen type without screen text.
    [[nodiscard]] virtual platform::Value setupCompleteScreenInfo();
    // Sends the screen type's event; YES for the types that have one.
    bool trackGANEvents();

    // IMPMOOBEContentViewControllerDelegate.
    void ZIZURContentViewControllerDidFinish(platform::ViewController& controller) override;
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController& controller, bool animated) override;
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController& controller) override;
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    bool implementsZIZURContentViewControllerWantsNavigateBack() const override { return true; }
    void ZIZURContentViewControllerWantsNavigateBack(platform::ViewController& controller) override;

protected:
    MPMOOBESetupCompleteWorkflowBaseController() = default;
    [[nodiscard]] std::optional<std::string> modelName() const;

private:
    void startSetupCompleteWorkflow();
    void presentSetupCompleteScreen();
    void presentPartnerAppOffer();
    void finishSetupCompleteWorkflow();
    void present(const std::shared_ptr<platform::ViewController>& page);
    void transferPrinterToConsensualStateIfNeeded();
    void unlockQrb2IfNeeded();
    void enableUsageDataCollectionIfNeeded();
    platform::Value setupCompleteScreenInfoForExitSetup();
    platform::Value setupCompleteScreenInfoForNonZRV();

    std::shared_ptr<MPDevice> m_device;
    std::optional<std::string> m_appName;
    std::optional<std::string> m_printerID;
    std::weak_ptr<IMPSetupCompleteWorkflowControllerDelegate> m_delegate;
    std::shared_ptr<MPMOOBESetupCompleteViewController> m_setupCompleteController;
    std::shared_ptr<platform::ViewController> m_neatController;
    std::shared_ptr<platform::ViewController> m_sharzAdadeerController;
    unsigned m_registrationOption { 0 };
    unsigned m_registrationResult { 0 };
    unsigned m_screenType { 0 };
    bool m_scanToNCCapable { false };
    bool m_TLFunctionalityEnabled { false };
    unsigned m_currentStep { 0 };
    bool m_requiresTestPrint { false };
};

class MPMOOBESetupCompleteWorkflowULMController : public MPMOOBESetupCompleteWorkflowBaseController {
public:
    MPMOOBESetupCompleteWorkflowULMController() = default;
    // Type 7 has the onboarding road's text; others as the base.
    platform::Value setupCompleteScreenInfo() override;
};
