#pragma once
// The application's popover chrome: an arrow of 32 x 13 points on one edge,
// a stretchable panel, and (style 0) a dimming layer over the whole screen
// beneath them; the implementor is what the toolkit's popovers are given as
// their background. Main thread only.

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/PopoverPresentationController.h"

class MPPopoverBackgroundView : public platform::View {
    PLATFORM_CLASS(MPPopoverBackgroundView, platform::View)
public:
    using View::View;
    // initWithFrame:style: — 0 the popover style with dimming, others the plain style.
    [[nodiscard]] static std::shared_ptr<MPPopoverBackgroundView> create(platform::Rect frame, unsigned style = 0);

    // The class operations; subclasses override them.
    [[nodiscard]] virtual double arrowBase() const { return 32.0; }
    [[nodiscard]] virtual double arrowHeight() const { return 13.0; }
    [[nodiscard]] virtual platform::EdgeInsets contentViewInsets() const { return {}; }

    double arrowOffset() const { return m_arrowOffset; }
    void setArrowOffset(double offset);
    unsigned arrowDirection() const { return m_arrowDirection; }
    void setArrowDirection(unsigned direction);
    unsigned style() const { return m_style; }
    platform::ImageView& arrowView() { return *m_arrowView; }
    platform::ImageView& backgroundView() { return *m_backgroundView; }
    std::shared_ptr<platform::View> dimmingView() const { return m_dimmingView; }

    void layoutSubviews() override;
    void layoutBackgroundViewWithFrame(const platform::Rect& frame);
    // The dimming layer covers the window the chrome joins.
    void didMoveToWindow() override;

protected:
    void setup(unsigned style);

private:
    std::shared_ptr<platform::ImageView> m_arrowView;
    std::shared_ptr<platform::ImageView> m_backgroundView;
    std::shared_ptr<platform::View> m_dimmingView;
    double m_arrowOffset { 0 };
    unsigned m_arrowDirection { platform::PopoverArrowDirectionUp };
    unsigned m_style { 0 };
    // The artwork shown, loaded once: a fresh image on every layout would
    // ask this view for another layout each time (and read the files again).
    std::string m_arrowImageName;
    bool m_backgroundImageLoaded { false };
};

class MPPopoverBackgroundViewImplementor : public platform::PopoverBackgroundView {
    PLATFORM_CLASS(MPPopoverBackgroundViewImplementor, platform::PopoverBackgroundView)
public:
    using PopoverBackgroundView::PopoverBackgroundView;
    [[nodiscard]] static std::shared_ptr<MPPopoverBackgroundViewImplementor> create(platform::Rect frame = {});

    const std::shared_ptr<MPPopoverBackgroundView>& backgroundView() const { return m_backgroundView; }
    double arrowBase() const override { return m_backgroundView->arrowBase(); }
    double arrowHeight() const override { return m_backgroundView->arrowHeight(); }
    platform::EdgeInsets contentViewInsets() const override { return m_backgroundView->contentViewInsets(); }
    void setArrowOffset(double offset) override;
    void setArrowDirection(platform::PopoverArrowDirection direction) override;
    void layoutSubviews() override;
    // wantsDefaultContentAppearance NO: the toolkit's own chrome is not drawn.
    void draw(platform::GraphicsContext&, const platform::Rect&) override { }

private:
    std::shared_ptr<MPPopoverBackgroundView> m_backgroundView;
};
