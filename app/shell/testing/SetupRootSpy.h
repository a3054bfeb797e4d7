#pragma once
// The root controller's part in a set-up, recorded and passed on: each
// dismissal with its test-print flag, and each Back. Main thread only.

#include <memory>
#include <utility>
#include <vector>

#include "app/shell/MPShellScreens.h"

namespace shell_testing {

class RootSpy : public MPSetupDeviceViewControllerDelegate {
public:
    explicit RootSpy(std::shared_ptr<MPSetupDeviceViewControllerDelegate> root) : m_root(std::move(root)) { }
    void setupDeviceViewControllerShouldDismiss(MPSetupDeviceContainer& controller, bool testPrint) override
    {
        dismissals.push_back(testPrint);
        m_root->setupDeviceViewControllerShouldDismiss(controller, testPrint);
    }
    void setupDeviceViewControllerWantsBack(MPSetupDeviceContainer& controller) override
    {
        ++backs;
        m_root->setupDeviceViewControllerWantsBack(controller);
    }
    std::vector<bool> dismissals;
    int backs { 0 };

private:
    std::shared_ptr<MPSetupDeviceViewControllerDelegate> m_root;
};

} // namespace shell_testing
