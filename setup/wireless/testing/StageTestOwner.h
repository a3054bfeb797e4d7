#pragma once
// Test equipment for the wireless set-up stages: an owner that presents a
// stage's screen as the root of a phone window at once and records how the
// stage finished, and a counter of reachability changes.

#include <functional>
#include <memory>
#include <vector>

#include "core/network/MPReachability.h"
#include "discovery/screens/MPSelectionTestSupport.h"
#include "platform/ui/Window.h"
#include "setup/wireless/MPWSOWStageController.h"

namespace wsow_testing {

class StageOwner : public IMPWSOWStageDelegate {
public:
    void WSOWStageControllerDidFinish(MPWSOWStageController& stage) override { results.push_back(stage.finishResult()); }
    void WSOWStageControllerWantsPresentContentViewController(MPWSOWStageController&, const std::shared_ptr<platform::ViewController>& controller,
        std::function<void()> completion) override
    {
        if (window->rootViewController() != controller) {
            window->setRootViewController(controller);
            window->makeKeyAndVisible();
            window->layoutIfNeeded();
        }
        completion();
    }
    platform::BarButtonItemRef leftButtonItemForContentOfWSOWStageController(MPWSOWStageController&) override { return nullptr; }
    std::vector<MPWSOWFinishResult> results;
    std::shared_ptr<platform::Window> window = selection_testing::makeWindow(false);
};

class ReachabilityCounter : public MPReachabilityDelegate {
public:
    void reachabilityDidChange(MPReachability&) override { ++changes; }
    int changes { 0 };
};

} // namespace wsow_testing
