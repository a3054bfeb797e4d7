#pragma once
// The Dropbox client library's activity screen, shown while the sign-in is
// with the Dropbox application: a white screen with a Cancel item, which
// dismisses it through the session's presenter and hands the cancel
// callback URL to the application. The program's screen subclasses it.
// Main thread only.

#include <memory>

#include "platform/ui/ViewController.h"

namespace platform::dropbox {

class DropboxSession;

class DropboxOpenURLActivityController : public ViewController {
    PLATFORM_CLASS(DropboxOpenURLActivityController, ViewController)
public:
    explicit DropboxOpenURLActivityController(std::shared_ptr<DropboxSession> session);

    [[nodiscard]] const std::shared_ptr<DropboxSession>& session() const { return m_session; }

    void viewDidLoad() override;
    virtual void cancel();

private:
    std::shared_ptr<DropboxSession> m_session;
};

} // namespace platform::dropbox
