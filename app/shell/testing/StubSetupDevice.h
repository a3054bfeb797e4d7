#pragma once
// A set-up container for tests that need the root controller to show one
// without running the real out-of-box set-up: it shows nothing and ends
// when told. StubSetupDeviceInstalled puts its factory in place for its
// lifetime. Main thread only.

#include <memory>

#include "app/shell/MPMainViewController.h"
#include "app/shell/MPShellScreens.h"

namespace shell_testing {

class StubSetupDevice : public MPSetupDeviceContainer {
public:
    explicit StubSetupDevice(int option) : option(option) { }
    // Ends the set-up, without a test print.
    void finish()
    {
        if (auto owner = delegate())
            owner->setupDeviceViewControllerShouldDismiss(*this, false);
    }
    int option;
};

class StubSetupDeviceInstalled {
public:
    StubSetupDeviceInstalled()
    {
        MPMainViewController::setSetupDeviceFactory([](int option) { return std::make_shared<StubSetupDevice>(option); });
    }
    ~StubSetupDeviceInstalled() { MPMainViewController::setSetupDeviceFactory(nullptr); }
    StubSetupDeviceInstalled(const StubSetupDeviceInstalled&) = delete;
    StubSetupDeviceInstalled& operator=(const StubSetupDeviceInstalled&) = delete;
};

} // namespace shell_testing
