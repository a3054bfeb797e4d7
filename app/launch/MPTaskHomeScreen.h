#pragma once
// The stand-in home screen the application shows until the real home
// screen is installed: one task controller per registered task identifier
// ("print", "scan", "scan.by.camera"; a class is taken when it is alone for
// its identifier or composite), given the current device's interfaces, and
// the application URLs they accept: the first task that accepts a URL
// handles it and its screen is pushed. Main thread only.

#include <memory>
#include <vector>

#include "app/shell/MPShellScreens.h"
#include "app/tasks/MPTaskController.h"

class MPTaskHomeScreen : public MPHomeScreen {
    PLATFORM_CLASS(MPTaskHomeScreen, platform::ViewController)
public:
    MPTaskHomeScreen();

    [[nodiscard]] const std::vector<std::shared_ptr<MPTaskController>>& taskControllers();
    bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;
    void setCanPresentPopover(bool canPresent) override { m_canPresentPopover = canPresent; }
    bool canPresentPopover() const override { return m_canPresentPopover; }

private:
    std::vector<std::shared_ptr<MPTaskController>> m_taskControllers;
    bool m_made { false };
    bool m_canPresentPopover { true };
};
