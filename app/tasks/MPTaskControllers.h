#pragma once
// The capture task controller behind its home tile, in the least form: it
// has its title, its icons and an empty screen in a navigation controller,
// and accepts the application URLs meant for it. The scan and capture
// subsystems grow their screens here (the print tasks live with the print
// screens). Live on the main thread.

#include <memory>
#include <string>

#include "app/tasks/MPTaskController.h"
#include "platform/ui/NavigationController.h"

// A task whose screen is an empty, titled screen inside a navigation
// controller made on first use.
class MPPlainTaskController : public MPTaskController {
    PLATFORM_CLASS(MPPlainTaskController, MPTaskController)
public:
    [[nodiscard]] std::string title() const override;
    [[nodiscard]] std::shared_ptr<platform::Image> icon() const override;
    [[nodiscard]] std::shared_ptr<platform::Image> highlightedIcon() const override;
    platform::ViewControllerRef contentViewController() override;
    // Makes sure the navigation controller exists; yes for what canHandeURL accepts.
    bool handleURL(const platform::URL& url) override;
    void clearResources() override;

protected:
    // The localisation key of the title and the stem of the icon names
    // ("<stem>-normal", "<stem>-pressed", "<stem>-disabled").
    [[nodiscard]] virtual std::string titleKey() const { return {}; }
    [[nodiscard]] virtual std::string iconStem() const { return {}; }
    // "wexmoor://<host>" URLs this task accepts; none when empty.
    [[nodiscard]] bool isApplicationURLWithHost(const platform::URL& url, const char* host) const;

private:
    std::shared_ptr<platform::NavigationController> m_navigationController;
};

// Capture by camera: usable without a printer.
class MPScanByCameraTaskController final : public MPPlainTaskController {
    PLATFORM_CLASS(MPScanByCameraTaskController, MPPlainTaskController)
public:
    [[nodiscard]] bool isAlwaysAccessible() const override { return true; }
    [[nodiscard]] bool canHandeURL(const platform::URL& url) const override { return isApplicationURLWithHost(url, "capture"); }

protected:
    std::string titleKey() const override { return "cCaptureTaskTitle"; }
    std::string iconStem() const override { return "icon-task-capture"; }
};
