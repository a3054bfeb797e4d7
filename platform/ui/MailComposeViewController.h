#pragma once
// The mail composer: a screen with the recipients, subject, body and
// attachments the application filled in, Cancel and Send. There is no mail
// account on this platform: Send writes the message as a MIME file
// (RFC 5322) to the outbox folder and hands it to the desktop's mail
// program. The delegate hears the result and dismisses the composer.
// Lives on the thread that made it, the main thread, like every view
// controller.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/ui/NavigationController.h"

namespace platform {

class MailComposeViewController;

enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    virtual void didFinish(MailComposeViewController&, MailComposeResult, const std::optional<Error>&) { }
};

class MailComposeViewController : public NavigationController {
    PLATFORM_CLASS(MailComposeViewController, NavigationController)

public:
    MailComposeViewController();

    // True when a desktop program can take the message (the window host
    // says so when it has a desktop).
    static bool canSendMail();
    static void setCanSendMail(bool can);
    // Where sent messages are written: <container>/tmp/Outbox.
    static std::string outboxDirectory();

    void setToRecipients(std::vector<std::string> r);
    void setCcRecipients(std::vector<std::string> r) { m_cc = std::move(r); }
    void setBccRecipients(std::vector<std::string> r) { m_bcc = std::move(r); }
    void setSubject(std::string subject);
    void setMessageBody(std::string body, bool isHTML);
    void addAttachmentData(Data data, std::string mimeType, std::string fileName);
    void setMailComposeDelegate(std::weak_ptr<MailComposeViewControllerDelegate> d) { m_delegate = std::move(d); }
    std::shared_ptr<MailComposeViewControllerDelegate> mailComposeDelegate() const { return m_delegate.lock(); }

    const std::vector<std::string>& toRecipients() const { return m_to; }
    const std::string& subject() const { return m_subject; }
    std::size_t attachmentCount() const { return m_attachments.size(); }
    // The message as it would be sent.
    std::string messageSource() const;

    // The two buttons of the screen.
    void send();
    void cancel();

    void viewDidLoad() override;

private:
    struct Attachment {
        Data data;
        std::string mimeType;
        std::string fileName;
    };
    void refresh();
    void finish(MailComposeResult result, const std::optional<Error>& error);

    std::vector<std::string> m_to, m_cc, m_bcc;
    std::string m_subject;
    std::string m_body;
    bool m_html { false };
    std::vector<Attachment> m_attachments;
    std::weak_ptr<MailComposeViewControllerDelegate> m_delegate;
    ViewControllerRef m_form;
};

// Header values never carry line breaks (they would start new headers).
std::string mailHeaderSafe(const std::string& value);

} // namespace platform
