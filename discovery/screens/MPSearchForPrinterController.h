#pragma once
// The searching-for-printer page: a progress page whose view adds a detail
// message that may carry a link and a link that starts the set-up of a new
// printer. Fades out when dismissed. Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "discovery/screens/MPSearchForPrinterView.h"
#include "ui/MPProgressView.h"

class MPSearchForPrinterController : public MPProgressViewController {
    PLATFORM_CLASS(MPSearchForPrinterController, MPProgressViewController)
public:
    // initWithActivityIndicatorViewStyle:
    explicit MPSearchForPrinterController(unsigned activityStyle = 0) : MPProgressViewController(activityStyle) { }

    void loadView() override;
    // The view, loaded on first access.
    [[nodiscard]] std::shared_ptr<MPSearchForPrinterView> progressView();

    std::optional<std::string> detailMessage() { return progressView()->detailMessageText(); }
    void setDetailMessage(std::optional<std::string> text) { progressView()->setDetailMessageText(std::move(text)); }
    std::optional<std::string> detailMessageLink() { return progressView()->detailMessageLink(); }
    void setDetailMessageLink(std::optional<std::string> link) { progressView()->setDetailMessageLink(std::move(link)); }
    const std::shared_ptr<MPLinkLabel>& detailMessageLabel() { return progressView()->detailMessageLabel(); }

    // Fades out, then the progress page's own dismissal.
    void dismiss();
};
