#pragma once
// The screen the Evernote client shows while it prepares the sign-in, in
// the system's look: a themed bar with "cCancel" on the left (which ends
// the sign-in as cancelled) and the system's spinner in the middle, turning
// while the screen is on show and stopped when it goes. The library makes
// the screen from its class. Main thread only.

#include <memory>

#include "platform/cloud/evernote/EvernoteSignInScreens.h"
#include "ui/MPContainers.h"

class MPActivityIndicatorView;

class MPENLoadingViewController : public platform::cloud::evernote::EvernoteLoadingViewController, public MPModalContentController {
    PLATFORM_CLASS(MPENLoadingViewController, platform::cloud::evernote::EvernoteLoadingViewController)
public:
    MPENLoadingViewController() = default;
    ~MPENLoadingViewController() override;

    [[nodiscard]] platform::ViewController& presentationViewController() { return *this; }
    void setPresentedModalViewController(const std::shared_ptr<platform::ViewController>& container) { m_container = container; }
    [[nodiscard]] std::shared_ptr<platform::ViewController> presentedModalViewController() const { return m_container.lock(); }
    std::shared_ptr<platform::View> contentBackgroundView() const override { return m_contentBackgroundView; }
    void setContentBackgroundView(std::shared_ptr<platform::View> view) override { m_contentBackgroundView = std::move(view); }
    [[nodiscard]] const std::shared_ptr<MPActivityIndicatorView>& activityIndicatorView() const { return m_activityIndicatorView; }

    void customizeAppearance() override;
    void viewWillAppear(bool animated) override;

private:
    std::weak_ptr<platform::ViewController> m_container;
    std::shared_ptr<platform::View> m_contentBackgroundView;
    std::shared_ptr<MPActivityIndicatorView> m_activityIndicatorView;
};

namespace mp_evernote_screens {
// Both screens' dressing: the bar (the modal container's when there is
// one), "cCancel" on its left calling `cancel`, and a new medium spinner
// centred in `host`.
std::shared_ptr<MPActivityIndicatorView> customize(platform::ViewController& screen,
    const std::shared_ptr<platform::ViewController>& container, platform::View& host, std::function<void()> cancel);
} // namespace mp_evernote_screens
