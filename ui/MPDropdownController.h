#pragma once
// A menu panel that hangs below an anchor: a background fades in over the
// screen, a small arrow points up at the anchor and the content slides down
// from behind a boundary line. A tap on the background (or on the content's
// bare root view) closes it once it has finished appearing. The open
// dropdown is a modal activity. Main thread only.
//
// The layout the design keeps in an interface file ("DropdownViewController")
// is built here in code with the same roles: backView fills the screen,
// boundaryView sits at the anchor's y, the arrow stands on it, and
// contentView, a white panel, hangs below it centred under the arrow, moved
// sideways as far as it takes to stay on the screen.

#include <functional>
#include <memory>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"
#include "ui/shell/MPModalActivityTask.h"

class MPInternalDropdownViewController : public platform::ViewController {
    PLATFORM_CLASS(MPInternalDropdownViewController, platform::ViewController)
public:
    MPInternalDropdownViewController() = default;
    // Null for a null content controller.
    [[nodiscard]] static std::shared_ptr<MPInternalDropdownViewController> create(platform::ViewControllerRef content);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void presentFromRect(const platform::Rect& rect, const std::shared_ptr<platform::View>& view, bool animated,
        std::function<void()> completion);
    void dismissAnimated(bool animated, std::function<void()> completion);
    void setContentSize(platform::Size size, bool animated);

    const platform::ViewControllerRef& contentController() const { return m_content; }
    platform::Point position() const { return m_position; }
    platform::Size contentSize() const { return m_contentSize; }
    bool isPresented() const { return m_presented; }
    const std::shared_ptr<platform::ImageView>& arrow() const { return m_arrow; }
    const std::shared_ptr<platform::View>& contentView() const { return m_contentView; }
    const std::shared_ptr<platform::View>& backView() const { return m_backView; }
    const std::shared_ptr<platform::View>& boundaryView() const { return m_boundaryView; }
    const platform::LayoutConstraintRef& yContentConstraint() const { return m_yContent; }

    static constexpr double kAnimationDuration = 0.3;

private:
    void runCompletion();
    // Places the panel under the arrow for the current position and size.
    void placeContent();

    platform::ViewControllerRef m_content;
    std::shared_ptr<platform::ImageView> m_arrow;
    std::shared_ptr<platform::View> m_contentView;
    std::shared_ptr<platform::View> m_backView;
    std::shared_ptr<platform::View> m_boundaryView;
    platform::LayoutConstraintRef m_yContent, m_yBoundary, m_contentWidth, m_contentHeight, m_xArrow, m_xContent;
    std::function<void()> m_completion;
    platform::Point m_position;
    platform::Size m_contentSize;
    bool m_animated { false };
    bool m_presented { false };
};

class MPDropdownController;

// Both optional.
class IMPDropdownController {
public:
    virtual ~IMPDropdownController() = default;
    [[nodiscard]] virtual bool implementsShouldDismissDropdown() const { return false; }
    [[nodiscard]] virtual bool dropdownControllerShouldDismissDropdown(MPDropdownController&) { return true; }
    virtual void dropdownControllerDidDismissDropdown(MPDropdownController&) { }
};

class MPDropdownController : public platform::Object,
                             public platform::GestureRecognizerDelegate,
                             public MPModalActivityTask {
    PLATFORM_CLASS(MPDropdownController, platform::Object)
public:
    MPDropdownController() = default;
    ~MPDropdownController() override;
    // Null for a null content controller.
    [[nodiscard]] static std::shared_ptr<MPDropdownController> create(platform::ViewControllerRef content);

    std::shared_ptr<IMPDropdownController> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPDropdownController> d) { m_delegate = std::move(d); }
    const std::shared_ptr<MPInternalDropdownViewController>& internalController() const { return m_internal; }
    const platform::ViewControllerRef& contentViewController() const { return m_internal->contentController(); }
    const std::shared_ptr<platform::GestureRecognizer>& gestureRecognizer() const { return m_recognizer; }

    void presentFromRect(const platform::Rect& rect, const std::shared_ptr<platform::View>& view, bool animated);
    // Nothing when not visible or when the delegate says no.
    void dismissAnimated(bool animated);
    void setContentSize(platform::Size size, bool animated) { m_internal->setContentSize(size, animated); }
    [[nodiscard]] bool isVisible() const { return m_internal->isPresented(); }
    void handleGesture() { dismissAnimated(true); }

    bool shouldReceiveTouch(platform::GestureRecognizer&, const platform::Touch& touch) override;

    bool hasModalActivity() const override { return true; }
    bool implementsCanInterruptModalActivity() const override { return true; }
    bool canInterruptModalActivity() const override { return true; }
    bool implementsInterruptModalActivity() const override { return true; }
    void interruptModalActivity() override { dismissAnimated(false); }

private:
    void dropRecognizer();

    std::weak_ptr<IMPDropdownController> m_delegate;
    std::shared_ptr<platform::GestureRecognizer> m_recognizer;
    std::shared_ptr<MPInternalDropdownViewController> m_internal;
};
