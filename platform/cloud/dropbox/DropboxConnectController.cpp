/*
 * Drives one sign-in from page load to redirect or cancel. Constructing the screen already begins
 * the authorization, and the base class gets the resulting page and the redirect address to watch
 * for. The web view starts hidden and is shown by finishedLoading, while the redirect and the
 * cancel are both handed to the session. A failed load gets its texts from alertTextsForError, and
 * m_loadedPage decides which buttons go with them.
 */
#include "platform/cloud/dropbox/DropboxConnectController.h"

#include "platform/cloud/OAuth2Client.h"
#include "platform/cloud/dropbox/DropboxSession.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/URLError.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/WebKitWebViewEngine.h"

namespace platform::dropbox {

PLATFORM_DEFINE_CLASS(DropboxConnectController);

// The base is initialized before m_session, so the session is still there to be read when the
// base's arguments are built; only afterwards is it moved.
DropboxConnectController::DropboxConnectController(std::shared_ptr<DropboxSession> session)
    : cloud::CloudSignInViewController(session->oauthClient()->beginAuthorization(), session->oauthClient()->configuration().redirectURL)
    , m_session(std::move(session))
{
}

DropboxConnectController::~DropboxConnectController() = default;

void DropboxConnectController::viewDidLoad()
{
    CloudSignInViewController::viewDidLoad();
    setTitle("Dropbox");
    if (const auto& web = webView())
        web->setHidden(true);
    // The button belongs to this screen's own navigation item, so a strong pointer in its handler
    // would keep the screen alive in a cycle.
    std::weak_ptr<DropboxConnectController> weak = std::dynamic_pointer_cast<DropboxConnectController>(shared_from_this());
    navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(localized("cCancel"), BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
        if (auto self = weak.lock())
            self->cancel();
    }));
}

void DropboxConnectController::cancel()
{
    // A second cancel, or one after the sign-in has finished, does nothing, so the session is not
    // told twice.
    if (isFinished())
        return;
    CloudSignInViewController::cancel();
    m_session->connectControllerDidCancel(std::dynamic_pointer_cast<ViewController>(shared_from_this()));
}

void DropboxConnectController::didReachRedirect(const std::string& url)
{
    m_session->webSignInReachedRedirect(url);
}

void DropboxConnectController::finishedLoading()
{
    // Never set back to false: a later failure leaves the user on a page that was already shown.
    m_loadedPage = true;
    if (const auto& web = webView())
        web->setHidden(false);
}

std::optional<DropboxConnectController::AlertTexts> DropboxConnectController::alertTextsForError(const Error& error)
{
    if (error.is(kWebKitErrorDomain, kWebKitErrorFrameLoadInterrupted) || error.is(kURLErrorDomain, kURLErrorCancelled))
        return std::nullopt;
    if (error.is(kURLErrorDomain, kURLErrorNotConnectedToInternet))
        return AlertTexts { localized("cNoInternetConnection"), localized("cTryAgainAfterYouHaveAn_Message") };
    if (error.is(kURLErrorDomain, kURLErrorTimedOut) || error.is(kURLErrorDomain, kURLErrorCannotConnectToHost))
        return AlertTexts { localized("cInternetConnectionLost"), localized("cTryAgainDot") };
    return AlertTexts { localized("cUnknownErrorOccurred"), localized("cThereWasAnErrorLoading_Message") };
}

void DropboxConnectController::failedToLoad(const Error& error)
{
    auto texts = alertTextsForError(error);
    if (!texts)
        return;
    m_alert = AlertController::make(texts->title, texts->message, AlertControllerStyle::Alert);
    std::weak_ptr<DropboxConnectController> weak = std::dynamic_pointer_cast<DropboxConnectController>(shared_from_this());
    if (m_loadedPage) {
        m_alert->addAction(AlertAction::make(localized("cOk"), AlertActionStyle::Cancel, [weak](AlertAction&) {
            if (auto self = weak.lock())
                self->m_alert.reset();
        }));
    } else {
        m_alert->addAction(AlertAction::make(localized("cCancel"), AlertActionStyle::Cancel, [weak](AlertAction&) {
            if (auto self = weak.lock()) {
                self->m_alert.reset();
                self->cancel();
            }
        }));
        m_alert->addAction(AlertAction::make(localized("cRetry"), AlertActionStyle::Default, [weak](AlertAction&) {
            if (auto self = weak.lock()) {
                // Cleared before the reload, so that an alert set by a new failure is not wiped
                // out.
                self->m_alert.reset();
                self->reload();
            }
        }));
    }
    presentViewController(m_alert, true);
}

} // namespace platform::dropbox
