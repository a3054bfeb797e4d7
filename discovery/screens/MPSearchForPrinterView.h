#pragma once
// The searching-for-printer page's view: the progress view's spinner, title
// and message, then, 10 points under them, a detail message that may carry
// a link, and 10 points under that a link that starts the set-up of a new
// printer; the whole block centred vertically. Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "ui/MPLinkLabel.h"
#include "ui/MPProgressView.h"

// The application's own address that opens the set-up of a new printer.
inline constexpr const char* kMPSetupNewDeviceURL = "wexmoor://setupNewDevice/";
// Between the progress block, the detail message and the set-up link.
inline constexpr double kMPSearchForPrinterViewGap = 10;

class MPSearchForPrinterView : public MPProgressView, public IMPLinkLabelDelegate {
    PLATFORM_CLASS(MPSearchForPrinterView, MPProgressView)
public:
    MPSearchForPrinterView() = default;
    using MPProgressView::MPProgressView;
    // initWithActivityIndicatorViewStyle:
    [[nodiscard]] static std::shared_ptr<MPSearchForPrinterView> createWithActivityIndicatorViewStyle(unsigned style);

    const std::optional<std::string>& detailMessageText() const { return m_detailMessageText; }
    // The same text again does not process the label again.
    void setDetailMessageText(std::optional<std::string> text);
    const std::optional<std::string>& detailMessageLink() const { return m_detailMessageLink; }
    // Stored; processed only while a detail text is set.
    void setDetailMessageLink(std::optional<std::string> link);
    const std::shared_ptr<MPLinkLabel>& detailMessageLabel() const { return m_detailMessageLabel; }
    // Made on first access.
    const std::shared_ptr<MPLinkLabel>& setUpNewDeviceLinkLabel();

    void layoutSubviews() override;
    // Either label: the application opens the address.
    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;

private:
    void processDetailMessageText();
    std::optional<std::string> m_detailMessageText;
    std::optional<std::string> m_detailMessageLink;
    std::shared_ptr<MPLinkLabel> m_detailMessageLabel;
    std::shared_ptr<MPLinkLabel> m_setUpNewDeviceLinkLabel;
};
