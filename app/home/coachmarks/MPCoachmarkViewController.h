#pragma once
// A coachmark: a full-screen overlay with an SVG picture explaining the
// controls below it, laid over the root controller's view and gone at the
// first touch. The picture is drawn by the toolkit's web view when a web
// engine that draws SVG is installed (setSVGEngineInstalled); without one
// the overlay draws nothing but still takes the touch that removes it.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/URL.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class MPCoachmarkViewController;

class MPCoachmarkViewControllerDelegate {
public:
    virtual ~MPCoachmarkViewControllerDelegate() = default;
    virtual void coachmarkViewControllerShouldDismiss(MPCoachmarkViewController& coachmark) = 0;
};

class MPCoachmarkViewController : public platform::ViewController {
    PLATFORM_CLASS(MPCoachmarkViewController, platform::ViewController)
public:
    // initWithCoachmark: (a file URL, or none when no picture was found).
    explicit MPCoachmarkViewController(std::optional<platform::URL> url);

    // Whether the program installed a web engine that draws SVG pictures.
    static void setSVGEngineInstalled(bool installed);
    [[nodiscard]] static bool isSVGEngineInstalled();

    [[nodiscard]] const std::optional<platform::URL>& URL() const { return m_URL; }
    [[nodiscard]] bool originalSize() const { return m_originalSize; }
    void setOriginalSize(bool original) { m_originalSize = original; }
    [[nodiscard]] bool animated() const { return m_animated; }
    void setDelegate(std::weak_ptr<MPCoachmarkViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] std::shared_ptr<MPCoachmarkViewControllerDelegate> delegate() const { return m_delegate.lock(); }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;

    // Joins the root controller's view, full size.
    void showAnimated(bool animated);
    // Leaves it; the completion runs after the fade.
    void dismissAnimated(bool animated, std::function<void()> completion);
    void touchesBegan(const platform::TouchSet& touches, const platform::Event& event) override;

    std::shared_ptr<platform::WebView> webView;
    std::shared_ptr<platform::View> firstResponderView;

private:
    std::optional<platform::URL> m_URL;
    bool m_originalSize { false };
    bool m_animated { false };
    std::weak_ptr<MPCoachmarkViewControllerDelegate> m_delegate;
    std::function<void()> m_completionBlock;
};
