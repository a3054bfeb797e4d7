#pragma once
// The Dropbox client library's web sign-in screen: the sign-in page of the
// session's OAuth 2 client in a web view that stays hidden until the page
// has loaded; the redirect finishes the sign-in through the session. Its
// Cancel tells the session (which dismisses the screen through its
// presenter and hands the cancel callback URL to the application).
//
// A failed page load shows an alert (none for an interrupted frame load,
// 102, or a cancelled load, -999): "cNoInternetConnection" for -1009,
// "cInternetConnectionLost" for -1001 and -1004, "cUnknownErrorOccurred"
// else. Before any page has loaded it offers "cCancel" (the sign-in ends)
// and "cRetry" (the page loads again); afterwards only "cOk".
//
// The program's screen subclasses it (finishedLoading, failedToLoad and
// cancel may be extended). Main thread only.

#include <memory>

#include "platform/cloud/CloudSignInViewController.h"
#include "platform/ui/AlertController.h"

namespace platform::dropbox {

class DropboxSession;

class DropboxConnectController : public cloud::CloudSignInViewController {
    PLATFORM_CLASS(DropboxConnectController, cloud::CloudSignInViewController)
public:
    explicit DropboxConnectController(std::shared_ptr<DropboxSession> session);
    ~DropboxConnectController() override;

    [[nodiscard]] const std::shared_ptr<DropboxSession>& session() const { return m_session; }
    [[nodiscard]] bool hasLoadedPage() const { return m_loadedPage; }
    // The alert of the last failed load while it is up.
    [[nodiscard]] const std::shared_ptr<AlertController>& loadFailureAlert() const { return m_alert; }

    void viewDidLoad() override;
    void cancel() override;

    // The alert's texts for a load error: none when no alert is shown.
    struct AlertTexts {
        std::string title;
        std::string message;
    };
    [[nodiscard]] static std::optional<AlertTexts> alertTextsForError(const Error& error);

protected:
    void finishedLoading() override;
    void failedToLoad(const Error& error) override;
    void didReachRedirect(const std::string& url) override;

private:
    std::shared_ptr<DropboxSession> m_session;
    std::shared_ptr<AlertController> m_alert;
    bool m_loadedPage { false };
};

} // namespace platform::dropbox
