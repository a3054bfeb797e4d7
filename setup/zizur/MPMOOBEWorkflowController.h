/*
 * Declares the step numbers, the option bits, the delegate and the controller that ties them
 * together. The controller is itself the delegate of its pages, of the wireless set-up and of the
 * failure alert, so their callbacks are the inputs that move it once startWithInitiator has been
 * called. It has to be owned by a shared_ptr before that call, as it hands out weak references to
 * itself. The accessors show the state the callbacks build up, and the page and step pointers are
 * null until their step is reached.
 */
#pragma once
// The out-of-box set-up workflow: a numbered step machine that presents
// the set-up pages through its initiator (welcome, choose your printer,
// agreements, printer connected, partner scanning service, diagnostics and
// usage) and runs the steps around them: the wireless set-up for a new
// printer, the printer's disk detection, the onboarding session and the
// set-up-complete workflow. It tells its delegate (the set-up container)
// when the set-up finished or was cancelled. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "app/agreements/MPAgreementsViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPModalOperationIssuer.h"
#include "devices/MPDevice.h"
#include "discovery/screens/MPConnectBaseViewController.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/ui/AlertView.h"
#include "setup/wireless/MPWSOWWorkflowController.h"
#include "setup/zizur/MPMOOBEConnectDeviceViewController.h"
#include "setup/zizur/MPMOOBEWelcomeViewController.h"
#include "setup/zizur/MPMOOBEWorkflowSteps.h"
#include "tova/resources/MPDiskDriveInfo.h"
#include "ui/MPDecoratedProgressViewController.h"

class MPMOOBEWorkflowController;

// Implemented by the owner of the workflow. Finish is also sent after an exit or a set-up without
// a printer; Cancel is sent when the user goes Back from the agreements of a set-up that skipped
// the welcome.
class IMPMOOBEWorkflowDelegate {
public:
    virtual ~IMPMOOBEWorkflowDelegate() = default;
    virtual void ZIZURWorkflowControllerDidAbort(MPMOOBEWorkflowController& workflow) = 0;
    virtual void ZIZURWorkflowControllerDidCancel(MPMOOBEWorkflowController& workflow) = 0;
    virtual void ZIZURWorkflowControllerDidFinish(MPMOOBEWorkflowController& workflow) = 0;
};

// The steps (currentStep).
enum MPMOOBEStep : std::uint32_t {
    // The numbers identify the steps and do not give their order: agreements (7) come before the
    // wireless set-up (3). Diagnostics is 0, which is also what currentStep gives before the
    // start.
    MPMOOBEStepDiagnostics = 0,
    MPMOOBEStepWelcome = 1,
    MPMOOBEStepDiscovery = 2,
    MPMOOBEStepWirelessSetup = 3,
    MPMOOBEStepDiskDetection = 4,
    MPMOOBEStepPrinterConnected = 6,
    MPMOOBEStepAgreements = 7,
    MPMOOBEStepPartnerService = 8,
    MPMOOBEStepExit = 9,
    MPMOOBEStepOnboarding = 13,
    MPMOOBEStepSetupComplete = 14,
};

// The bits of initialRegistrationOptions.
enum MPMOOBERegistrationOption : std::uint32_t {
    // These are not the bits of the onboarding request: web services is 2 here and 4 there, and 16
    // is usage data here but product registration there. getULMAgreementsOptions gives the other
    // form, so the two must not be mixed.
    MPMOOBERegistrationOptionProductRegistration = 1,
    MPMOOBERegistrationOptionWebServices = 2,
    MPMOOBERegistrationOptionPartnerService = 4,
    MPMOOBERegistrationOptionUsageData = 16,
};

class MPMOOBEWorkflowController : public IMPMOOBEWelcomeViewControllerDelegate,
                                  public IMPWSOWWorkflowControllerDelegate,
                                  public MPSetupDeviceContentViewControllerDelegate,
                                  public platform::AlertViewDelegate,
                                  public std::enable_shared_from_this<MPMOOBEWorkflowController> {
public:
    // The wireless set-up a new printer goes through; by default
    // MPWSOWWorkflowController::WSOWWorkflowController(). Tests script it.
    using WirelessSetupMaker = std::function<std::shared_ptr<MPWSOWWorkflowController>()>;
    // Assign to the result to replace the maker, or assign nullptr to go back to the default. The
    // maker is shared by the whole process and is read when the agreements finish with no printer
    // known.
    static WirelessSetupMaker& wirelessSetupMaker();
    // Whether the phone is on a printer's own set-up network; by default
    // GBNetworkSettings says.
    using DirectSetupNetworkCheck = std::function<bool()>;
    // Asked when the printer search wants to close. True together with an available current
    // printer leads to the agreements; otherwise the diagnostics page follows.
    static DirectSetupNetworkCheck& directSetupNetworkCheck();

    MPMOOBEWorkflowController() = default;
    ~MPMOOBEWorkflowController() override;

    std::shared_ptr<IMPMOOBEWorkflowDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEWorkflowDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<MPModalOperationIssuer> initiator() const { return m_initiator.lock(); }
    [[nodiscard]] bool skipWelcome() const { return m_skipWelcome; }
    [[nodiscard]] std::uint32_t currentStep() const { return m_currentStep; }
    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    [[nodiscard]] std::uint32_t initialRegistrationOptions() const { return m_initialRegistrationOptions; }
    const std::shared_ptr<MPDiskDriveInfo>& diskInfo() const { return m_diskInfo; }
    const std::string& appName() const { return m_appName; }
    const std::shared_ptr<platform::AlertView>& alert() const { return m_alert; }
    const std::shared_ptr<MPMOOBEWelcomeViewController>& welcomeViewController() const { return m_welcomeViewController; }
    const std::shared_ptr<MPMOOBEConnectDeviceViewController>& discoveryController() const { return m_discoveryController; }
    const std::shared_ptr<MPAgreementsViewController>& agreementsController() const { return m_agreementsController; }
    const std::shared_ptr<MPWSOWWorkflowController>& WSOWController() const { return m_WSOWController; }
    const std::shared_ptr<MPMOOBEWorkflowStep>& ULMController() const { return m_ULMController; }
    const std::shared_ptr<MPMOOBEWorkflowStep>& setupCompleteController() const { return m_setupCompleteController; }
    const std::shared_ptr<MPDecoratedProgressViewController>& diskProgressController() const { return m_progress; }

    // The controller must already be owned by a shared_ptr, or the pages get an empty delegate.
    // With skipWelcome the agreements page is the first one shown.
    void startWithInitiator(const std::shared_ptr<MPModalOperationIssuer>& initiator, bool skipWelcome);
    // Pages, external steps and the disk request come here when they are done. A caller that wants
    // to jump sets m_currentStep to the step before the wanted one and then calls this.
    void currentStepDidFinish();
    [[nodiscard]] bool requiresTestPrint() const;
    // Replaces the options with what the agreements page says now, which also clears the partner
    // bit. Finishing the partner step adds that bit later.
    void getRegistrationOptions();
    [[nodiscard]] unsigned getULMAgreementsOptions();
    void startDiskDetection();
    void startPrinterConnectedStep();
    void startULMSetupStep();
    void showDiagnosticsAndUsage();
    void backFromDiagnosticAndUsage();
    void setupComplete();
    // The early way out: screen type 0 without registration options, whatever was agreed. The
    // workflow finishes when that step is done.
    void performExitSetup();
    // Ends the set-up without a further page, also for a missing or incompatible printer.
    void completeZIZURWorkflow();
    void setupCompleteWithCompleteScreenType(unsigned screenType, unsigned registrationOptions, unsigned registrationResult,
        bool scanToNCCapable, bool presentTindleInfo);
    [[nodiscard]] static bool isCurrentLocaleQuaverSupported();
    // The URIs the onboarding session gets for a printer.
    [[nodiscard]] static std::vector<platform::URL> deviceURIs(const MPDevice& device);

    // IMPMOOBEContentViewControllerDelegate.
    void ZIZURContentViewControllerDidFinish(platform::ViewController& page) override;
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController& page, bool animated) override;
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController& page) override;
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    // This and the other implements functions tell the caller that the optional callback of the
    // same name is provided.
    bool implementsCanContentViewControllerNavigateBack() const override { return true; }
    bool canContentViewControllerNavigateBack(platform::ViewController& page) override;
    bool implementsZIZURContentViewControllerWantsNavigateBack() const override { return true; }
    void ZIZURContentViewControllerWantsNavigateBack(platform::ViewController& page) override;
    // IMPMOOBEWelcomeViewControllerDelegate.
    void welcomeControllerWantsSetup(platform::ViewController& page) override;
    void welcomeControllerWantsConnect(platform::ViewController& page);
    // IMPWSOWWorkflowControllerDelegate.
    void WSOWWorkflowControllerWantsPresentViewController(MPWSOWWorkflowController& workflow,
        const std::shared_ptr<platform::ViewController>& controller, std::function<void()> completion) override;
    void WSOWWorkflowControllerDidFinish(MPWSOWWorkflowController& workflow, const std::shared_ptr<MPDevice>& device) override;
    void WSOWWorkflowControllerDidFail(MPWSOWWorkflowController& workflow) override;
    bool implementsWSOWWorkflowControllerWantsNavigateBack() const override { return true; }
    void WSOWWorkflowControllerWantsNavigateBack(MPWSOWWorkflowController& workflow) override;
    // MPSetupDeviceContentViewControllerDelegate (the diagnostics page).
    void setupDeviceContentViewControllerDidFinish(MPSetupDeviceContentViewController& page) override;
    // The disk-detection failure alert.
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

private:
    void present(const platform::ViewControllerRef& page, std::function<void()> completion = {});
    void runStep(const std::shared_ptr<MPMOOBEWorkflowStep>& step);
    // False without disk info, as after a failed disk request, so the partner page is then left
    // out.
    [[nodiscard]] bool scanFlag() const { return m_diskInfo && m_diskInfo->isScanToNCCapable(); }
    void finishWorkflow();

    // Checked when the workflow starts and whenever a step ends.
    platform::ThreadAffinity m_thread;
    // Weak, like the initiator, so the workflow does not keep its owner alive.
    std::weak_ptr<IMPMOOBEWorkflowDelegate> m_delegate;
    std::weak_ptr<MPModalOperationIssuer> m_initiator;
    bool m_skipWelcome { false };
    std::uint32_t m_currentStep { 0 };
    // Comes from the wireless set-up or from the choice in the printer search. It goes back to
    // null on Back from the diagnostics page.
    std::shared_ptr<MPDevice> m_device;
    // Bits of MPMOOBERegistrationOption, filled when the agreements page is finished.
    std::uint32_t m_initialRegistrationOptions { 0 };
    std::shared_ptr<MPDiskDriveInfo> m_diskInfo;
    std::string m_appName;
    std::shared_ptr<platform::AlertView> m_alert;
    // Belongs to the newest disk request and is cleared by the reply to that request.
    std::shared_ptr<MPDecoratedProgressViewController> m_progress;
    std::shared_ptr<MPMOOBEWelcomeViewController> m_welcomeViewController;
    std::shared_ptr<MPMOOBEConnectDeviceViewController> m_discoveryController;
    std::shared_ptr<MPAgreementsViewController> m_agreementsController;
    std::shared_ptr<MPWSOWWorkflowController> m_WSOWController;
    std::shared_ptr<MPMOOBEWorkflowStep> m_ULMController;
    std::shared_ptr<MPMOOBEWorkflowStep> m_setupCompleteController;
    // Counts the runs of the external steps, so a late finish of an older
    // one is dropped.
    unsigned m_stepRun { 0 };
};
