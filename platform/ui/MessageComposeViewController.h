#pragma once
// The text-message composer: recipients and a body the application filled
// in, Cancel and Send. Send hands an "sms:" address to the desktop; where
// nothing takes it the result is a failure. canSendText() is false unless
// the window host says the desktop can take such addresses.
// Lives on the thread that made it, the main thread, like every view
// controller.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/ui/NavigationController.h"

namespace platform {

class MessageComposeViewController;

enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

class MessageComposeViewControllerDelegate {
public:
    virtual ~MessageComposeViewControllerDelegate() = default;
    virtual void didFinish(MessageComposeViewController&, MessageComposeResult) { }
};

class MessageComposeViewController : public NavigationController {
    PLATFORM_CLASS(MessageComposeViewController, NavigationController)

public:
    MessageComposeViewController();
    static bool canSendText();
    static void setCanSendText(bool can);

    const std::vector<std::string>& recipients() const { return m_recipients; }
    void setRecipients(std::vector<std::string> r) { m_recipients = std::move(r); }
    const std::string& body() const { return m_body; }
    void setBody(std::string b) { m_body = std::move(b); }
    void setSubject(std::string s) { m_subject = std::move(s); }
    void addAttachmentData(Data data, std::string typeIdentifier, std::string fileName) { m_attachments.push_back(std::move(fileName)); }
    void setMessageComposeDelegate(std::weak_ptr<MessageComposeViewControllerDelegate> d) { m_delegate = std::move(d); }

    // The address Send hands on: sms:<recipients>?body=<percent-encoded body>.
    std::string messageURL() const;
    void send();
    void cancel();
    void viewDidLoad() override;

private:
    void finish(MessageComposeResult result);
    std::vector<std::string> m_recipients;
    std::string m_body;
    std::string m_subject;
    std::vector<std::string> m_attachments;
    std::weak_ptr<MessageComposeViewControllerDelegate> m_delegate;
};

} // namespace platform
