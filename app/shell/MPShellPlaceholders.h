#pragma once
// What the root controller shows until the home screen is installed: an
// empty, titled home screen that takes no URL. Main thread only.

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
