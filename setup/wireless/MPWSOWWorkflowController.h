#pragma once
// The wireless set-up workflow: moves a new printer from its own set-up
// Wi-Fi network onto the user's home network, with the phone following it,
// by running stage controllers. The out-of-box set-up makes one with
// WSOWWorkflowController(), becomes its delegate, starts it, presents the
// screens it asks for, and hears success (with the printer found on the
// home network) or failure.
//
// The default workflow chooses each next stage from a transition table of
// stage class names and finish results; a stage it has made is kept and
// started again when the table leads back to its class (so retrying the
// connection returns to the very same network-choice stage and screen).
//
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "setup/wireless/MPWSOWStageController.h"

class MPWSOWWorkflowController;

class IMPWSOWWorkflowControllerDelegate {
public:
    virtual ~IMPWSOWWorkflowControllerDelegate() = default;
    virtual void WSOWWorkflowControllerWantsPresentViewController(MPWSOWWorkflowController& workflow,
        const std::shared_ptr<platform::ViewController>& controller, std::function<void()> completion) = 0;
    virtual void WSOWWorkflowControllerDidFinish(MPWSOWWorkflowController& workflow, const std::shared_ptr<MPDevice>& device) = 0;
    virtual void WSOWWorkflowControllerDidFail(MPWSOWWorkflowController& workflow) = 0;
    // Optional.
    [[nodiscard]] virtual bool implementsWSOWWorkflowControllerWantsNavigateBack() const { return false; }
    virtual void WSOWWorkflowControllerWantsNavigateBack(MPWSOWWorkflowController&) { }
};

class MPWSOWWorkflowController {
public:
    static constexpr const char* kGANCategory = "Wireless-Setup";

    // A new default workflow; callers never name its class.
    [[nodiscard]] static std::shared_ptr<MPWSOWWorkflowController> WSOWWorkflowController();
    virtual ~MPWSOWWorkflowController() = default;

    virtual void start() = 0;
    std::shared_ptr<IMPWSOWWorkflowControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPWSOWWorkflowControllerDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    std::weak_ptr<IMPWSOWWorkflowControllerDelegate> m_delegate;
};

class MPWSOWDefaultWorkflowController : public MPWSOWWorkflowController,
                                        public IMPWSOWStageDelegate,
                                        public std::enable_shared_from_this<MPWSOWDefaultWorkflowController> {
public:
    // Makes a stage of the named class; by default the registered class of
    // that name. Null for a class that cannot be made.
    using StageFactory = std::function<std::shared_ptr<MPWSOWStageController>(const std::string& className)>;
    // Finish result to the class name of the next stage, per stage class.
    using TransitionTable = std::map<std::string, std::map<unsigned, std::string>, std::less<>>;

    static constexpr const char* kConnectToPrinterStage = "MPWSOWConnectToPrinterStageController";
    static constexpr const char* kConnectPrinterToNetworkStage = "MPWSOWConnectPrinterToNetworkStageController";
    static constexpr const char* kConnectingStage = "MPWSOWConnectingStageController";
    static constexpr const char* kDropSetupNetworkStage = "MPWSOWDropSetupNetworkStageController";
    static constexpr const char* kAutoEstablishConnectionStage = "MPWSOWAutoEstablishConnectionStageController";
    static constexpr const char* kReconnectToNetworkStage = "MPWSOWReconnectToNetworkStageController";

    MPWSOWDefaultWorkflowController() = default;
    // Clears the delegate of every kept stage and of the current one.
    ~MPWSOWDefaultWorkflowController() override;

    void start() override;

    const std::shared_ptr<MPWSOWContext>& WSOWContext() const { return m_context; }
    const std::shared_ptr<MPWSOWStageController>& currentStageController() const { return m_currentStageController; }
    static const TransitionTable& transitionTable();
    void setStageFactory(StageFactory factory) { m_stageFactory = std::move(factory); }

    // IMPWSOWStageDelegate.
    void WSOWStageControllerDidFinish(MPWSOWStageController& stage) override;
    void WSOWStageControllerWantsPresentContentViewController(MPWSOWStageController& stage,
        const std::shared_ptr<platform::ViewController>& controller, std::function<void()> completion) override;
    platform::BarButtonItemRef leftButtonItemForContentOfWSOWStageController(MPWSOWStageController& stage) override;
    bool canWSOWStageControllerNavigateBack(MPWSOWStageController& stage) override;
    void WSOWStageControllerWantsNavigateBack(MPWSOWStageController& stage) override;

private:
    std::shared_ptr<MPWSOWStageController> makeStage(const std::string& className) const;
    void setCurrentStageController(std::shared_ptr<MPWSOWStageController> stage);
    void startWSOWStage(const std::shared_ptr<MPWSOWStageController>& stage);
    void switchToNextStage();

    std::shared_ptr<MPWSOWContext> m_context;
    std::shared_ptr<MPWSOWStageController> m_currentStageController;
    std::map<std::string, std::shared_ptr<MPWSOWStageController>> m_cachedStages;
    StageFactory m_stageFactory;
};
