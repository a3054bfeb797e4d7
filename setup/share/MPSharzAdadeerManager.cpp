/*
 * Runs one invitation from the choice of message type to the reported result. The static functions
 * build link, subject and bodies; the show method stores presenter and completion, then presents a
 * composer or the no-access alert. Composer callbacks map their result and go through
 * finishComposer, which closes the composer before it reports and resets the state; the alert
 * reports directly. The manager must be owned by a shared_ptr, since it hands out weak references
 * to itself as delegate and locks itself during callbacks.
 */
#include "setup/share/MPSharzAdadeerManager.h"

#include "core/values/NSString+MPExtension.h"
#include "core/xml/GBXMLEscaping.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "ui/MPMailComposeViewController.h"
#include "ui/MPMessageComposeViewController.h"
#include "ui/UIViewController+UIAdditions.h"

namespace share_printer_manager_detail {

// Looks the text up first and fills in the argument afterwards, so the printer name never takes
// part in the lookup.
std::string format(std::string_view key, const std::string& argument)
{
    return NSString_MPExtension::stringWithPositionalArguments(platform::localized(key), { argument });
}

std::string escaped(std::string_view text, GBXMLEscaping::Context context = GBXMLEscaping::Context::Text)
{
    std::string out;
    GBXMLEscaping::appendEscaped(out, text, context);
    return out;
}

// The visit sentence split around the link: lead-in and tail. A text
// without its placeholder keeps the whole text as lead-in, and the link
// follows it.
struct VisitText {
    std::string leadIn;
    std::string tail;
};

// Fills the link in, then finds it again to cut the sentence around it, so callers can put plain
// text or an anchor in its place. "See %@ now" gives "See " and " now". With no link found, "See
// us" becomes the lead-in "See us " with an empty tail; an empty text stays empty, without the
// space.
VisitText visitText(const std::string& visitFormat)
{
    const std::string link = MPSharzAdadeerManager::setupPageLink();
    const std::string text = NSString_MPExtension::stringWithPositionalArguments(visitFormat, { link });
    const auto at = text.find(link);
    if (at == std::string::npos)
        return { text.empty() ? text : text + " ", {} };
    return { text.substr(0, at), text.substr(at + link.size()) };
}

} // namespace share_printer_manager_detail

std::string MPSharzAdadeerManager::setupPageLink()
{
    std::string link = "http://";
    // A missing setting leaves the host empty; the link is still built, so the bodies always have
    // something to insert.
    link += platform::UserDefaults::standardUserDefaults()->stringForKey(kSetupPageHostKey).value_or(std::string());
    link += "?source=PwkiOS";
    return link;
}

bool MPSharzAdadeerManager::isServiceAvailableForActionType(unsigned type)
{
    return type == MPSharzAdadeerActionTypeEmail ? platform::MailComposeViewController::canSendMail()
                                                 : platform::MessageComposeViewController::canSendText();
}

MPSharzAdadeerManager::~MPSharzAdadeerManager()
{
    // The composers and the alert are shared objects that may outlive the manager, so each is
    // detached from it here.
    if (m_mailController)
        m_mailController->setMailComposeDelegate({});
    if (m_messageController)
        m_messageController->setMessageComposeDelegate({});
    if (m_noAccessAlert)
        m_noAccessAlert->setDelegate({});
}

std::string MPSharzAdadeerManager::subjectForPrinter(const std::string& printerName)
{
    return share_printer_manager_detail::format("cConnectTo%@Message", printerName);
}

std::string MPSharzAdadeerManager::textMessageBody(const std::string& printerName)
{
    return textMessageBodyWithVisitFormat(printerName, platform::localized("cVisitTheWebSite"));
}

// Plain text, so nothing is escaped, unlike in the mail body.
std::string MPSharzAdadeerManager::textMessageBodyWithVisitFormat(const std::string& printerName, const std::string& visitFormat)
{
    const auto visit = share_printer_manager_detail::visitText(visitFormat);
    const std::string link = setupPageLink();
    std::string body = visit.leadIn;
    body += link;
    body += visit.tail;
    body += "\n\n";
    body += platform::localized("cPrinterInformation");
    body += "\n";
    body += platform::localized("cName");
    body += ": ";
    body += printerName;
    body += "\n";
    return body;
}

std::string MPSharzAdadeerManager::mailBody(const std::string& printerName)
{
    return mailBodyWithVisitFormat(printerName, platform::localized("cVisitTheWebSite"));
}

std::string MPSharzAdadeerManager::mailBodyWithVisitFormat(const std::string& printerName, const std::string& visitFormat)
{
    using share_printer_manager_detail::escaped;
    // The split works on the unescaped sentence: escaping first could change characters of the
    // link, and the search would then miss it.
    const auto visit = share_printer_manager_detail::visitText(visitFormat);
    const std::string link = setupPageLink();
    std::string body = "<div>";
    body += escaped(visit.leadIn);
    body += "<a href=\"";
    // Inside the quoted href the link needs attribute escaping; the visible copy below is escaped
    // as text.
    body += escaped(link, GBXMLEscaping::Context::Attribute);
    body += "\">";
    body += escaped(link);
    body += "</a>";
    body += escaped(visit.tail);
    body += "</div>\n<br>\n<div>";
    body += escaped(platform::localized("cPrinterInformation"));
    body += "</div>\n<div>";
    body += escaped(platform::localized("cName"));
    body += ": ";
    body += escaped(printerName);
    body += "</div>\n";
    return body;
}

void MPSharzAdadeerManager::showShareControllerWithType(unsigned type, const platform::ViewControllerRef& presenter,
    const std::string& printerName, Completion completion)
{
    m_thread.check();
    const bool email = type == MPSharzAdadeerActionTypeEmail;
    // Tracked before the service check, so attempts that end in the no-access alert count too.
    wsow_screens::trackEvent("App-used-to-send", email ? "Email" : "Message", std::nullopt);
    m_controllerPresenter = presenter;
    // Remembers that a presenter was given, because the weak pointer alone can't later tell "none
    // given" from "gone since". hideActionController chooses its way of closing by this flag.
    m_hasPresenter = static_cast<bool>(presenter);
    // Stored before the service check because the alert path reports through it as well.
    m_completion = std::move(completion);
    if (!isServiceAvailableForActionType(type)) {
        showNoAccessAlert(!email);
        return;
    }
    platform::ViewControllerRef composer;
    if (email) {
        m_mailController = MPMailComposeViewController::mailComposeController();
        m_mailController->setMailComposeDelegate(weak_from_this());
        m_mailController->setSubject(subjectForPrinter(printerName));
        m_mailController->setMessageBody(mailBody(printerName), true);
        composer = m_mailController;
    } else {
        m_messageController = MPMessageComposeViewController::messageComposeController();
        m_messageController->setMessageComposeDelegate(weak_from_this());
        m_messageController->setSubject(subjectForPrinter(printerName));
        m_messageController->setBody(textMessageBody(printerName));
        composer = m_messageController;
    }
    // As part of ZIZUR, an e-mail is tracked as "/zizur/share-printer/email"; otherwise the path
    // starts at "/share-printer/".
    std::string screen = m_partOfZIZUR ? "/zizur/share-printer/" : "/share-printer/";
    screen += email ? "email" : "message";
    composer->setModalPresentationStyle(platform::ModalPresentationStyle::PageSheet);
    if (auto shown = m_controllerPresenter.lock())
        shown->presentViewController(composer, true);
    else if (auto toolbar = UIViewController_UIAdditions::mainToolbarController())
        toolbar->showModalController(composer, true, {});
    wsow_screens::trackScreenView(screen);
}

void MPSharzAdadeerManager::hideActionController(const platform::ViewControllerRef& composer, std::function<void()> completion)
{
    m_thread.check();
    // The presenter's presentation (a screen inside a navigation presents
    // through it), else the main toolbar controller's.
    if (m_hasPresenter) {
        // A composer that nothing presents any more has nothing to dismiss, so control falls to
        // the end and the block runs at once.
        if (auto* presenting = composer ? composer->presentingViewController() : nullptr) {
            // The block is moved away here, so the return is needed to keep the call at the end
            // from using it again.
            presenting->dismissViewController(true, std::move(completion));
            return;
        }
    } else if (auto toolbar = UIViewController_UIAdditions::mainToolbarController()) {
        toolbar->hideModalViewControllerAnimated(true, std::move(completion));
        return;
    }
    if (completion)
        completion();
}

void MPSharzAdadeerManager::didFinish(platform::MailComposeViewController&, platform::MailComposeResult result,
    const std::optional<platform::Error>&)
{
    // Cancelled is the default, so any result other than sent or failed, such as a saved draft,
    // counts as cancelled.
    MPSharzAdadeerResult mapped = MPSharzAdadeerResultCancelled;
    if (result == platform::MailComposeResult::Sent)
        mapped = MPSharzAdadeerResultSent;
    else if (result == platform::MailComposeResult::Failed)
        mapped = MPSharzAdadeerResultFailed;
    finishComposer(m_mailController, mapped);
}

void MPSharzAdadeerManager::didFinish(platform::MessageComposeViewController&, platform::MessageComposeResult result)
{
    MPSharzAdadeerResult mapped = MPSharzAdadeerResultCancelled;
    if (result == platform::MessageComposeResult::Sent)
        mapped = MPSharzAdadeerResultSent;
    else if (result == platform::MessageComposeResult::Failed)
        mapped = MPSharzAdadeerResultFailed;
    finishComposer(m_messageController, mapped);
}

void MPSharzAdadeerManager::finishComposer(const platform::ViewControllerRef& composer, MPSharzAdadeerResult result)
{
    m_thread.check();
    // The block keeps the manager until it has run.
    auto self = shared_from_this();
    hideActionController(composer, [self, result] {
        // Calls a copy, so the function stays valid while it runs even if the member is replaced.
        // The composers are released only afterwards and can still be read from the completion.
        if (auto completion = self->m_completion)
            completion(result);
        self->m_completion = nullptr;
        self->m_controllerPresenter.reset();
        self->m_hasPresenter = false;
        if (self->m_mailController)
            self->m_mailController->setMailComposeDelegate({});
        if (self->m_messageController)
            self->m_messageController->setMessageComposeDelegate({});
        self->m_mailController = nullptr;
        self->m_messageController = nullptr;
    });
}

void MPSharzAdadeerManager::showNoAccessAlert(bool message)
{
    // The flag picks the title and text as a pair: true for text messages, false for e-mail.
    m_noAccessAlert = std::make_shared<platform::AlertView>(platform::localized(message ? "cCannotSendMessage" : "cCannotSendEmail"),
        platform::localized(message ? "cMessageNotSetup" : "cEmailNotSetup"), weak_from_this(), platform::localized("cOk"));
    m_noAccessAlert->show();
}

void MPSharzAdadeerManager::clickedButtonAtIndex(platform::AlertView& alert, int)
{
    m_thread.check();
    // Only the current no-access alert counts; a click from another alert must not report a
    // result.
    if (&alert != m_noAccessAlert.get())
        return;
    // The completion may drop the owner's last reference; this one keeps the members valid for the
    // lines after it.
    auto self = shared_from_this();
    if (auto completion = m_completion)
        completion(MPSharzAdadeerResultCancelled);
    // Detached before the member is cleared, since that may release the last reference to the
    // alert.
    alert.setDelegate({});
    m_noAccessAlert = nullptr;
}
