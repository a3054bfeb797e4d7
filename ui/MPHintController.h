#pragma once
// A hint: a small bubble whose arrow points at a control, drawn over the top
// screen, kept inside the screen with a margin, and dismissed by a tap
// outside it and outside the passthrough views. Style 2 is a sheet that
// slides up from the bottom edge over a dimmed screen. Main thread only.

#include <memory>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "ui/MPPopoverBackgroundView.h"

enum MPHintPresentationStyle : unsigned {
    MPHintPresentationStylePopover = 0,
    MPHintPresentationStyleHint = 1,
    MPHintPresentationStyleSheet = 2,
};

class MPHintController : public platform::ViewController, public platform::GestureRecognizerDelegate {
    PLATFORM_CLASS(MPHintController, platform::ViewController)
public:
    MPHintController() = default;
    ~MPHintController() override;
    // Null for a null content controller.
    [[nodiscard]] static std::shared_ptr<MPHintController> create(platform::ViewControllerRef content,
        unsigned style = MPHintPresentationStylePopover);

    bool autoPosition() const { return m_autoPosition; }
    void setAutoPosition(bool f) { m_autoPosition = f; }
    double layoutMargin() const { return m_layoutMargin; }
    // Made on first access by the style; a caller may set its own.
    std::shared_ptr<MPPopoverBackgroundView> backgroundView();
    void setBackgroundView(std::shared_ptr<MPPopoverBackgroundView> view) { m_backgroundView = std::move(view); }
    const platform::ViewControllerRef& contentViewController() const { return m_content; }
    unsigned presentationStyle() const { return m_style; }
    void setPresentationStyle(unsigned style);
    const std::vector<std::shared_ptr<platform::View>>& passthroughViews() const { return m_passthrough; }
    void setPassthroughViews(std::vector<std::shared_ptr<platform::View>> views) { m_passthrough = std::move(views); }
    const std::shared_ptr<platform::GestureRecognizer>& gestureRecognizer() const { return m_recognizer; }
    std::shared_ptr<platform::View> hintView();
    platform::Size hintContentSize() const { return m_hintContentSize; }
    void setHintContentSize(platform::Size size) { m_hintContentSize = size; }

    void viewDidLoad() override;
    // A subclass with its own way of being presented may refuse this one.
    virtual void presentHintFromRect(const platform::Rect& rect, const std::shared_ptr<platform::View>& view, bool animated);
    void dismissHintAnimated(bool animated);
    [[nodiscard]] bool isVisible() const;
    virtual void handleTap();

    [[nodiscard]] bool isUpArrowDirectionFromRect(const platform::Rect& rect);
    [[nodiscard]] bool isDownArrowDirectionFromRect(const platform::Rect& rect);
    void setupVerticalDirectionFromRect(const platform::Rect& rect, bool isTop);

    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;
    bool gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer) override;

    static constexpr double kAnimationDuration = 0.25;

protected:
    // initWithContentViewController:presentationStyle: for subclasses.
    void setupHint(platform::ViewControllerRef content, unsigned style);

private:
    [[nodiscard]] double neededHeight();

    bool m_autoPosition { true };
    double m_layoutMargin { 5.0 };
    std::shared_ptr<MPPopoverBackgroundView> m_backgroundView;
    platform::ViewControllerRef m_content;
    unsigned m_style { MPHintPresentationStylePopover };
    std::vector<std::shared_ptr<platform::View>> m_passthrough;
    std::shared_ptr<platform::GestureRecognizer> m_recognizer;
    std::shared_ptr<platform::View> m_hintView;
    platform::Size m_hintContentSize;
};
