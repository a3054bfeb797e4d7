#pragma once
// The further-help page of one printer alert: a web screen titled "cHelp"
// that, as it appears without a page address, asks the interactive help
// address service (through MPNotificationHelpSeam::fetchPage) for the page
// of the alert's help reference and loads it. A request that cannot be
// made or fails shows the web screen's connection-error alert, whose retry
// asks again. Leaving the screen drops an answer still to come.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "ui/MPWebViewController.h"

class MPNotificationMoreHelpViewController : public MPWebViewController {
    PLATFORM_CLASS(MPNotificationMoreHelpViewController, MPWebViewController)
public:
    // None for an empty reference.
    [[nodiscard]] static std::shared_ptr<MPNotificationMoreHelpViewController> initWithHelpItem(const std::string& helpItem);
    MPNotificationMoreHelpViewController() = default;

    [[nodiscard]] const std::string& helpItem() const { return m_helpItem; }
    // True while a page address is asked for.
    [[nodiscard]] bool isFetching() const { return m_fetching; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void reload() override;

private:
    void pageArrived(std::uint64_t request, const std::optional<platform::URL>& page, const std::optional<platform::Error>& error);
    void failed();

    std::string m_helpItem;
    // Each request's number; an answer to an older one is dropped.
    std::uint64_t m_request { 0 };
    bool m_fetching { false };
};
