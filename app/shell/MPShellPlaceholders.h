#pragma once
// What the root controller shows until the home screen and the set-up
// container are installed: an empty, titled home screen that takes no URL,
// and a set-up step with one button that hands over to the home screen.
// Main thread only.

#include "app/shell/MPShellScreens.h"

class MPPlaceholderHomeScreen : public MPHomeScreen {
    PLATFORM_CLASS(MPPlaceholderHomeScreen, platform::ViewController)
public:
    MPPlaceholderHomeScreen();
    bool canHandleURL(const platform::URL&) override { return false; }
    bool handleURL(const platform::URL&) override { return false; }
    void setCanPresentPopover(bool canPresent) override { m_canPresentPopover = canPresent; }
    bool canPresentPopover() const override { return m_canPresentPopover; }

private:
    bool m_canPresentPopover { true };
};

class MPPlaceholderSetupDeviceViewController : public MPSetupDeviceContainer {
    PLATFORM_CLASS(MPPlaceholderSetupDeviceViewController, platform::ViewController)
public:
    explicit MPPlaceholderSetupDeviceViewController(int option = 0) : m_option(option) { }
    [[nodiscard]] int option() const { return m_option; }
    void viewDidLoad() override;
    // The button's action: the set-up ends without a test print.
    void finish();

private:
    int m_option { 0 };
};
