#pragma once
// A short animation that shows how to put the phone on the printer's own
// Wi-Fi network. It plays once when the page appears; a play button then
// comes back (after exactly one run of the animation, or at once when the
// application resigns active) to play it again. Done tells the owner that
// the page finished. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPMOOBEShowMeHowViewController : public platform::ViewController, public IMPMOOBEContentViewController {
    PLATFORM_CLASS(MPMOOBEShowMeHowViewController, platform::ViewController)
public:
    // The animation's resource in the main bundle.
    static constexpr const char* kAnimationResource = "iOSMOOBEgifv2.2";
    static constexpr const char* kAnimationType = "gif";

    MPMOOBEShowMeHowViewController() = default;
    // The page for the animation file at `url`.
    explicit MPMOOBEShowMeHowViewController(std::optional<platform::URL> url) : m_URL(std::move(url)) { }
    ~MPMOOBEShowMeHowViewController() override;
    // The main bundle's animation resource; none when it is missing.
    [[nodiscard]] static std::optional<platform::URL> defaultShowMeHowGIFURL();

    const std::optional<platform::URL>& URL() const { return m_URL; }
    // Whether the play-again timer is armed.
    [[nodiscard]] bool hasTimer() const { return m_timerArmed; }

    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    // Actions.
    void playGIF();
    void close();
    void showPlayButton();
    void applicationWillResignActive();

    // Outlets.
    std::shared_ptr<platform::ImageView> GIFImageView;
    std::shared_ptr<platform::Button> playButton;
    std::shared_ptr<platform::Button> doneButton;
    std::shared_ptr<platform::Label> connectToPrinterLabel;

private:
    void setupTimer();
    void invalidateTimer();
    void stopObserving();

    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    std::optional<platform::URL> m_URL;
    bool m_timerArmed { false };
    const char m_timerKey { 0 };
    std::vector<platform::NotificationCenter::ObserverToken> m_observations;
};
