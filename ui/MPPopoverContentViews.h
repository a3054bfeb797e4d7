#pragma once
// Small views used with popovers and overlays: the three-part content
// background, a view that passes every touch on, and a view that asks its
// data source whether a touch is its own. Main thread only.

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"

class MPPopoverContentBackgroundView : public platform::View {
    PLATFORM_CLASS(MPPopoverContentBackgroundView, platform::View)
public:
    using View::View;
    // initWithFrame: — adds the top, centre and bottom parts in this order.
    [[nodiscard]] static std::shared_ptr<MPPopoverContentBackgroundView> create(platform::Rect frame);

    // Subclasses name other pictures; the bottom uses the centre picture here.
    [[nodiscard]] virtual std::string topResourceName() const { return "PopoverArea_Top"; }
    [[nodiscard]] virtual std::string centerResourceName() const { return "PopoverArea_Center"; }
    [[nodiscard]] virtual std::string bottomResourceName() const { return "PopoverArea_Center"; }

    platform::ImageView& topBackgroundView();
    // A plain view with the centre picture tiled as its background colour.
    platform::View& centerBackgroundView();
    platform::ImageView& bottomBackgroundView();

    void layoutSubviews() override;

protected:
    void addParts();

private:
    std::shared_ptr<platform::ImageView> m_top;
    std::shared_ptr<platform::View> m_center;
    std::shared_ptr<platform::ImageView> m_bottom;
};

// Passes every touch to the next responder and handles none itself.
class GBTouchResponderView : public platform::View {
    PLATFORM_CLASS(GBTouchResponderView, platform::View)
public:
    using View::View;
    void touchesBegan(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesMoved(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesCancelled(const platform::TouchSet& touches, const platform::Event& event) override;
};

class MPTouchEventView;

// Optional: a data source without it lets the view take every touch inside.
class IMPTouchEventViewDataSource {
public:
    virtual ~IMPTouchEventViewDataSource() = default;
    [[nodiscard]] virtual bool implementsShouldViewHandleEvent() const { return false; }
    [[nodiscard]] virtual bool shouldViewHandleEvent(MPTouchEventView& view, const platform::Event* event, platform::Point point)
    {
        return true;
    }
};

class MPTouchEventView : public platform::View {
    PLATFORM_CLASS(MPTouchEventView, platform::View)
public:
    using View::View;
    std::shared_ptr<IMPTouchEventViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<IMPTouchEventViewDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    bool pointInside(platform::Point point, const platform::Event* event) const override;

private:
    std::weak_ptr<IMPTouchEventViewDataSource> m_dataSource;
};
