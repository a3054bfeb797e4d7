#pragma once
// The searching-for-printer page: the progress page's spinner, title and
// message, and under them a detail message whose whole text links to a web
// page. Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "ui/MPLinkLabel.h"
#include "ui/MPProgressView.h"

class MPSearchForPrinterController : public MPProgressViewController, public IMPLinkLabelDelegate {
    PLATFORM_CLASS(MPSearchForPrinterController, MPProgressViewController)
public:
    // initWithActivityIndicatorViewStyle:
    explicit MPSearchForPrinterController(unsigned activityStyle = 0) : MPProgressViewController(activityStyle) { }

    void loadView() override;
    void viewDidLayoutSubviews() override;

    const std::optional<std::string>& detailMessage() const { return m_detailMessage; }
    // Setting the same text again does not process the label again.
    void setDetailMessage(std::optional<std::string> text);
    const std::optional<std::string>& detailMessageLink() const { return m_detailMessageLink; }
    void setDetailMessageLink(std::optional<std::string> link);
    const std::shared_ptr<MPLinkLabel>& detailMessageLabel() const { return m_detailMessageLabel; }

    // Opens the link's address through the application.
    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;

private:
    void processDetailMessageText();
    // The detail message 10 points under the message.
    void layoutDetailMessage();
    std::optional<std::string> m_detailMessage;
    std::optional<std::string> m_detailMessageLink;
    std::shared_ptr<MPLinkLabel> m_detailMessageLabel;
};
