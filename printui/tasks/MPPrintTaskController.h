#pragma once
// The print tile: the one home tile of the print interface. Its screen is
// the sources screen, whose sections (photo albums, saved documents, a
// received file) each make their own task. Received files and the test
// print URL go to that screen. Lives on the main thread.

#include "app/tasks/MPTaskController.h"

class MPPrintTaskController : public MPTaskController {
    PLATFORM_CLASS(MPPrintTaskController, MPTaskController)
public:
    MPPrintTaskController() = default;

    [[nodiscard]] bool isCompositeController() const override { return true; }
    [[nodiscard]] bool isAlwaysAccessible() const override { return true; }
    [[nodiscard]] std::string title() const override;
    [[nodiscard]] std::shared_ptr<platform::Image> icon() const override;
    [[nodiscard]] std::shared_ptr<platform::Image> highlightedIcon() const override;
    [[nodiscard]] std::shared_ptr<platform::Image> footerImage() const override;
    // The tablet's sources root screen, or the phone's sources list; made
    // on first use with the task's title.
    [[nodiscard]] platform::ViewControllerRef contentViewController() override;

    // Yes when the sources screen can handle the URL.
    [[nodiscard]] bool canHandeURL(const platform::URL& url) const override;
    // File URLs and the test print URL go to the sources screen; any other
    // URL is answered yes and left alone.
    bool handleURL(const platform::URL& url) override;
    void clearResources() override;

private:
    platform::ViewControllerRef m_contentViewController;
};
