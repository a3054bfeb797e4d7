#pragma once
// The mail composer: a screen with the recipients, subject, body and
// attachments the application filled in, Cancel and Send. There is no mail
// account on this platform: Send writes the message as a MIME file
// (RFC 5322) to the outbox folder and hands it to the desktop's mail
// program. The delegate hears the result and dismisses the composer.
// Lives on the thread that made it, the main thread, like every view
// controller.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Status.h"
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
    // An attachment read from its file only while the message is written,
    // piece by piece, so a large one is never held in memory; a file that
    // can no longer be read then fails the send.
    void addAttachmentFile(std::string path, std::string mimeType, std::string fileName);
    void setMailComposeDelegate(std::weak_ptr<MailComposeViewControllerDelegate> d) { m_delegate = std::move(d); }
    std::shared_ptr<MailComposeViewControllerDelegate> mailComposeDelegate() const { return m_delegate.lock(); }

    const std::vector<std::string>& toRecipients() const { return m_to; }
    const std::string& subject() const { return m_subject; }
    std::size_t attachmentCount() const { return m_attachments.size(); }
    // The message as it would be sent (the whole of it, in memory: for
    // small messages and tests; send() writes it piece by piece).
    std::string messageSource() const;

    // The two buttons of the screen.
    void send();
    void cancel();

    void viewDidLoad() override;

private:
    struct Attachment {
        Data data;
        // When not empty, the bytes are this file's instead of `data`.
        std::string path;
        std::string mimeType;
        std::string fileName;
    };
    // Writes the message to `sink` in pieces; stops at the first piece the
    // sink refuses or the first attachment file that cannot be read.
    [[nodiscard]] Status writeMessage(const std::function<bool(std::string_view)>& sink) const;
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
