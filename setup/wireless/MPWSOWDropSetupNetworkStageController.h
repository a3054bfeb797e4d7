#pragma once
// The stage after a successful connecting stage: the printer has its
// address on the home network and the phone is still on the printer's
// set-up network. It writes the printer's wireless-direct state once, then
// waits up to 40 seconds for the phone to land on the home network by
// itself. Succeeds (the workflow looks for the printer without asking)
// when the phone is on the destination network and that network is
// reachable; ends cancelled in every other case (the user is asked to
// reconnect by hand). No screen: the connecting slide show stays in view.
//
// Main thread only.

#include <memory>

#include "setup/wireless/MPWSOWStageController.h"
#include "tova/resources/MPTOVADirectNetworkSwitcher.h"

class MPWSOWDropSetupNetworkStageController : public MPWSOWStageController, public IMPDirectNetworkSwitcherDelegate {
    PLATFORM_CLASS(MPWSOWDropSetupNetworkStageController, MPWSOWStageController)
public:
    static constexpr double kTimeout = 40;

    MPWSOWDropSetupNetworkStageController() = default;
    ~MPWSOWDropSetupNetworkStageController() override;

    bool startWithContext(std::shared_ptr<MPWSOWContext> context) override;
    void completeWithFinishResult(MPWSOWFinishResult result) override;
    std::string GANStageName() const override { return "Drop-Setup-Network"; }
    void currentNetworkReachabilityDidChange() override;
    void backgroundTaskDidEnterBackground() override;

    void directNetworkSwitcherDidFinish(MPTOVADirectNetworkSwitcher& switcher) override;
    void directNetworkSwitcherDidFailed(MPTOVADirectNetworkSwitcher& switcher, const platform::Error& error) override;

private:
    void invalidateTimer();
    void trackCompletedStage();
    bool isOnDestinationNetwork() const;

    std::shared_ptr<MPTOVADirectNetworkSwitcher> m_directNetworkSwitcher;
    const char m_timeoutKey { 0 };
};
