#pragma once
// One printer invitation: checks that the desktop can take the chosen kind
// of message, fills the mail or text-message composer with a subject
// naming the printer, a link to the printer set-up web page and the
// printer's name, presents it and reports how it ended. Without the
// service it shows the no-access alert instead. The caller keeps the
// manager until the completion has run.
// Lives on the main thread, where the composers and alerts report.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/ThreadAffinity.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/MessageComposeViewController.h"
#include "platform/ui/ViewController.h"

class MPMailComposeViewController;
class MPMessageComposeViewController;

enum MPSharzAdadeerActionType : unsigned {
    MPSharzAdadeerActionTypeEmail = 0,
    // Any value other than e-mail means a text message.
    MPSharzAdadeerActionTypeMessage = 1,
};

enum MPSharzAdadeerResult : unsigned {
    MPSharzAdadeerResultSent = 0,
    // Cancelled, saved as a draft, or the no-access alert closed.
    MPSharzAdadeerResultCancelled = 1,
    MPSharzAdadeerResultFailed = 2,
};

class MPSharzAdadeerManager : public platform::MailComposeViewControllerDelegate,
                              public platform::MessageComposeViewControllerDelegate,
                              public platform::AlertViewDelegate,
                              public std::enable_shared_from_this<MPSharzAdadeerManager> {
public:
    using Completion = std::function<void(MPSharzAdadeerResult)>;

    // The host of the printer set-up web site is a setting.
    static constexpr const char* kSetupPageHostKey = "MPSharzAdadeerSetupPageHost";
    // "http://<host>?source=PwkiOS": inserted into the texts and searched
    // for in them again, always made the same way.
    [[nodiscard]] static std::string setupPageLink();

    [[nodiscard]] static bool isServiceAvailableForActionType(unsigned type);

    MPSharzAdadeerManager() = default;
    ~MPSharzAdadeerManager() override;

    [[nodiscard]] bool partOfZIZUR() const { return m_partOfZIZUR; }
    void setPartOfZIZUR(bool value) { m_partOfZIZUR = value; }

    // The whole invitation; `presenter` may be null (the main toolbar
    // controller presents then). The completion runs once the composer or
    // the alert is gone.
    void showShareControllerWithType(unsigned type, const platform::ViewControllerRef& presenter, const std::string& printerName,
        Completion completion);
    // Closes the composer, animated, and runs the block once it is closed.
    void hideActionController(const platform::ViewControllerRef& composer, std::function<void()> completion);

    // The texts as the composer gets them.
    [[nodiscard]] static std::string subjectForPrinter(const std::string& printerName);
    [[nodiscard]] static std::string textMessageBody(const std::string& printerName);
    // The printer's name and every text are escaped; a visit text without
    // its placeholder is followed by the link.
    [[nodiscard]] static std::string mailBody(const std::string& printerName);
    // The same with a given visit format (its "%@" is the link).
    [[nodiscard]] static std::string textMessageBodyWithVisitFormat(const std::string& printerName, const std::string& visitFormat);
    [[nodiscard]] static std::string mailBodyWithVisitFormat(const std::string& printerName, const std::string& visitFormat);

    const std::shared_ptr<MPMailComposeViewController>& mailController() const { return m_mailController; }
    const std::shared_ptr<MPMessageComposeViewController>& messageController() const { return m_messageController; }
    const std::shared_ptr<platform::AlertView>& noAccessAlert() const { return m_noAccessAlert; }

    // Platform callbacks.
    void didFinish(platform::MailComposeViewController& composer, platform::MailComposeResult result,
        const std::optional<platform::Error>& error) override;
    void didFinish(platform::MessageComposeViewController& composer, platform::MessageComposeResult result) override;
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

private:
    void showNoAccessAlert(bool message);
    void finishComposer(const platform::ViewControllerRef& composer, MPSharzAdadeerResult result);

    platform::ThreadAffinity m_thread;
    bool m_partOfZIZUR { false };
    std::shared_ptr<MPMailComposeViewController> m_mailController;
    std::shared_ptr<MPMessageComposeViewController> m_messageController;
    std::weak_ptr<platform::ViewController> m_controllerPresenter;
    bool m_hasPresenter { false };
    std::shared_ptr<platform::AlertView> m_noAccessAlert;
    Completion m_completion;
};
