#pragma once
// The small modal dialog for work in progress and work done: a 240-point
// panel in the middle of a dimmed full-window backdrop with a large spinner
// (animating) or a big checkmark (done) and a message of up to three lines.
// While shown, the view it covers takes no touches; once dismissed it
// keeps no view. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "ui/MPActivityIndicatorView.h"

class MPDecoratedProgressViewController : public platform::ViewController {
    PLATFORM_CLASS(MPDecoratedProgressViewController, platform::ViewController)
public:
    MPDecoratedProgressViewController() = default;
    ~MPDecoratedProgressViewController() override;

    bool isAnimating() const { return m_animating; }
    void setAnimating(bool animating);
    // Whether the panel shows its picture; set before the view loads.
    bool isBordered() const { return m_bordered; }
    void setBordered(bool bordered) { m_bordered = bordered; }
    const std::string& message() const { return m_message; }
    void setMessage(const std::string& message);

    platform::ImageView& checkmarkImageView();
    platform::ImageView& dialogImageView();
    platform::Label& textLabel();
    MPActivityIndicatorView& activityIndicator();

    void viewDidLoad() override;
    void updateSubviews();
    void layoutProgress();

    // Covers the application delegate's window.
    void show();
    // Nothing for a null container.
    void showInView(const std::shared_ptr<platform::View>& container);
    void dismiss();
    // Nothing, and no completion, when not shown.
    void dismissAnimated(bool animated, std::function<void()> completion);
    void applyInterfaceOrientation(platform::InterfaceOrientation orientation, bool animated);

    // The fade the dialog comes and goes with.
    static constexpr double kTransitionDuration = 0.4;

private:
    void stopObservingOrientation();
    // Once dismissed the dialog lets go of its view, artwork and text; the
    // next show builds them again from the message and state kept here.
    // Its owners keep the dialog for their own lifetime (a scan task for
    // the application's), and the panel's pictures are large.
    void releaseViewIfHidden();

    bool m_animating { false };
    bool m_bordered { true };
    std::string m_message;
    std::shared_ptr<platform::ImageView> m_checkmarkImageView;
    std::shared_ptr<platform::ImageView> m_dialogImageView;
    std::shared_ptr<platform::Label> m_textLabel;
    std::shared_ptr<MPActivityIndicatorView> m_activityIndicator;
    std::optional<platform::NotificationCenter::ObserverToken> m_orientationObserver;
};
