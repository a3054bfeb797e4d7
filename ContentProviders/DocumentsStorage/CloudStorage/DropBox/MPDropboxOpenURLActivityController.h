#pragma once
// The program's screen while the Dropbox application signs in: the
// library's white screen with the program's spinner, centred by layout
// constraints and turning as long as the screen shows, its Cancel button
// and the same fixed orientations as the web sign-in screen. Main thread
// only.

#include <memory>

#include "platform/cloud/dropbox/DropboxOpenURLActivityController.h"

class MPActivityIndicatorView;

class MPDropboxOpenURLActivityController : public platform::dropbox::DropboxOpenURLActivityController {
    PLATFORM_CLASS(MPDropboxOpenURLActivityController, platform::dropbox::DropboxOpenURLActivityController)
public:
    explicit MPDropboxOpenURLActivityController(std::shared_ptr<platform::dropbox::DropboxSession> session);

    [[nodiscard]] const std::shared_ptr<MPActivityIndicatorView>& activityIndicator() const { return m_activityIndicator; }
    void setActivityIndicator(std::shared_ptr<MPActivityIndicatorView> indicator) { m_activityIndicator = std::move(indicator); }

    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override;

private:
    std::shared_ptr<MPActivityIndicatorView> m_activityIndicator;
};
