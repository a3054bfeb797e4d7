#pragma once
// Sends stored documents by e-mail: opens the mail composer with the
// items' files attached, presented by the parent controller, and closes
// itself when the composer finishes (a failed send says so). Lives on the
// main thread.
// Whatever the result but a failure, "Perform drop document to" / "email"
// goes to analytics.

#include <memory>
#include <optional>

#include "ContentProviders/DocumentsStorage/Screens/MPUploadViewController.h"
#include "platform/ui/MailComposeViewController.h"
#include "ui/shell/MPModalActivityTask.h"

class MPSendByEmailViewController : public MPUploadViewController,
                                    public MPModalActivityTask,
                                    public platform::MailComposeViewControllerDelegate {
    PLATFORM_CLASS(MPSendByEmailViewController, MPUploadViewController)
public:
    // At least one file, and the device can send mail.
    [[nodiscard]] static bool canUploadFiles(const std::vector<std::string>& paths);
    // None when the items' files cannot be sent or mail cannot be sent.
    [[nodiscard]] static std::shared_ptr<MPSendByEmailViewController> initWithItems(const MPStorageItems& items);
    // Not a background task; a modal activity for its whole life.
    explicit MPSendByEmailViewController(MPStorageItems items);
    ~MPSendByEmailViewController() override;

    // YES while the composer is on screen.
    [[nodiscard]] bool hasModalActivity() const override { return m_hasModalActivity; }
    [[nodiscard]] const std::shared_ptr<platform::MailComposeViewController>& composer() const { return m_composer; }
    // The base's handling, then the composer: the parent controller (set
    // first) presents it.
    void showInView(const std::shared_ptr<platform::View>& view) override;
    void didFinish(platform::MailComposeViewController& composer, platform::MailComposeResult result,
        const std::optional<platform::Error>& error) override;

private:
    bool m_hasModalActivity { false };
    std::shared_ptr<platform::MailComposeViewController> m_composer;
};
