#pragma once
// A home toolbar tile that wraps a task controller: title, images, screen
// and URLs are the task's; the screen is always pushed; the tile is always
// available when the task is always accessible. Main thread only.

#include <memory>

#include "app/home/MPContentSource.h"
#include "app/tasks/MPTaskController.h"

class MPTaskContentSource : public MPContentSource, public MPTaskControllerDelegate {
    PLATFORM_CLASS(MPTaskContentSource, MPContentSource)
public:
    // initWithTaskController: becomes the controller's delegate.
    [[nodiscard]] static std::shared_ptr<MPTaskContentSource> create(const std::shared_ptr<MPTaskController>& taskController);
    ~MPTaskContentSource() override;

    [[nodiscard]] const std::shared_ptr<MPTaskController>& taskController() const { return m_taskController; }

    std::optional<std::string> title() const override;
    ImageRef icon() const override { return m_taskController->icon(); }
    ImageRef highlightedIcon() const override { return m_taskController->highlightedIcon(); }
    ImageRef disabledIcon() const override { return m_taskController->disabledIcon(); }
    ImageRef footerImage() const override { return m_taskController->footerImage(); }
    platform::ViewControllerRef contentViewController() override { return m_taskController->contentViewController(); }
    bool canHandleURL(const platform::URL& url) override { return m_taskController->canHandeURL(url); }
    bool handleURL(const platform::URL& url) override { return m_taskController->handleURL(url); }
    int presentationStyle() const override { return MPContentPresentationStylePush; }
    bool isAlwaysAvailable() const override { return m_taskController->isAlwaysAccessible(); }

    void taskControllerShouldDismiss(MPTaskController&) override;
    void taskControllerShouldGoHome(MPTaskController&) override { }

    explicit MPTaskContentSource(std::shared_ptr<MPTaskController> taskController);

private:
    std::shared_ptr<MPTaskController> m_taskController;
};
