/*
 * Declares one interface for two header views, so that a controller can set the name and state
 * without knowing which form it holds. The plain view owns the labels, the light and the state;
 * the button view owns a plain view and forwards to it. Both must be made through create(),
 * because their constructors leave the subview pointers null and the inline accessors do not check
 * them.
 */
#pragma once
// The brief printer header's views: a status light and the printer's name,
// optionally a second line (`MPBriefDeviceInfoView`), and the same header
// as a button with a drop-down mark (`MPBriefDeviceInfoButtonView`). Main
// thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

// Brief states: 0 no device or unavailable, 1 fine, 2 warning, 3 error.
enum MPBriefDeviceInfoViewState : unsigned {
    kMPBriefDeviceInfoViewStateUnavailable = 0,
    kMPBriefDeviceInfoViewStateFine = 1,
    kMPBriefDeviceInfoViewStateWarning = 2,
    // Shares the red image with Unavailable, yet remains a distinct number, so comparisons of
    // state tell the two apart.
    kMPBriefDeviceInfoViewStateError = 3,
};

// The status image's name for a state.
[[nodiscard]] const char* MPBriefDeviceInfoStatusImageName(unsigned state);

// What both header views answer.
class IMPBriefDeviceInfoView {
public:
    // Virtual so that a view deleted through this interface is destroyed completely.
    virtual ~IMPBriefDeviceInfoView() = default;
    virtual const std::shared_ptr<platform::Label>& titleLabel() const = 0;
    virtual const std::shared_ptr<platform::Label>& detailsLabel() const = 0;
    virtual unsigned state() const = 0;
    virtual void setState(unsigned state) = 0;
    // These four have defaults, unlike the pure virtual ones above. A view that does not override
    // them answers false and ignores the setters.
    virtual bool isStatusImageHidden() const { return false; }
    virtual void setStatusImageHidden(bool hidden) { }
    virtual bool isDetailedDeviceInfoMode() const { return false; }
    virtual void setDetailedDeviceInfoMode(bool detailed) { }
};

// Holds the state and the light's image together: setState() is the way to change m_state, and it
// replaces the image in the same call.
class MPBriefDeviceInfoView : public platform::View, public IMPBriefDeviceInfoView {
    PLATFORM_CLASS(MPBriefDeviceInfoView, platform::View)
public:
    static std::shared_ptr<MPBriefDeviceInfoView> create(platform::Rect frame = {});
    MPBriefDeviceInfoView() = default;

    const std::shared_ptr<platform::Label>& titleLabel() const override { return m_titleLabel; }
    const std::shared_ptr<platform::Label>& detailsLabel() const override { return m_detailsLabel; }
    const std::shared_ptr<platform::ImageView>& statusImageView() const { return m_statusImageView; }
    unsigned state() const override { return m_state; }
    void setState(unsigned state) override;
    bool isStatusImageHidden() const override { return m_statusImageView->isHidden(); }
    // Changes visibility and leaves the constraints from loadContentView() in place, so the width
    // and gap reserved for the light are not removed by this code.
    void setStatusImageHidden(bool hidden) override { m_statusImageView->setHidden(hidden); }
    bool isDetailedDeviceInfoMode() const override { return m_detailedDeviceInfoMode; }
    void setDetailedDeviceInfoMode(bool detailed) override;
    std::shared_ptr<platform::Image> statusImage() const;

private:
    void loadContentView();

    // Starts true to match a freshly built layout, which has no zero-height constraint on the
    // details label.
    bool m_detailedDeviceInfoMode { true };
    unsigned m_state { kMPBriefDeviceInfoViewStateUnavailable };
    std::shared_ptr<platform::ImageView> m_statusImageView;
    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<platform::Label> m_detailsLabel;
    // Null while the details line is shown; set while it is collapsed, so that the same constraint
    // can be found and removed.
    std::shared_ptr<platform::LayoutConstraint> m_detailsLabelHeightConstraint;
    std::shared_ptr<platform::LayoutConstraint> m_detailsLabelTopConstraint;
};

// Keeps no state number of its own: state() and setState() go to the inner view, so the two cannot
// disagree.
class MPBriefDeviceInfoButtonView : public platform::View, public IMPBriefDeviceInfoView {
    PLATFORM_CLASS(MPBriefDeviceInfoButtonView, platform::View)
public:
    using Action = std::function<void(MPBriefDeviceInfoButtonView&)>;
    // initWithTarget:action: — `action` stands for the target and its action.
    static std::shared_ptr<MPBriefDeviceInfoButtonView> create(Action action);
    MPBriefDeviceInfoButtonView() = default;
    ~MPBriefDeviceInfoButtonView() override;

    const std::shared_ptr<platform::Button>& button() const { return m_button; }
    // Null until create() has run setUp(); the forwarding methods below rely on it.
    const std::shared_ptr<MPBriefDeviceInfoView>& deviceInfoView() const { return m_deviceInfoView; }
    const std::shared_ptr<platform::Label>& titleLabel() const override { return m_deviceInfoView->titleLabel(); }
    const std::shared_ptr<platform::Label>& detailsLabel() const override { return m_deviceInfoView->detailsLabel(); }
    unsigned state() const override { return m_deviceInfoView->state(); }
    void setState(unsigned state) override { m_deviceInfoView->setState(state); }
    bool isStatusImageHidden() const override { return m_deviceInfoView->isStatusImageHidden(); }
    void setStatusImageHidden(bool hidden) override { m_deviceInfoView->setStatusImageHidden(hidden); }

    // Runs on touch up inside the button. It can also be called directly, and then obeys the
    // abandoned flag left by the last touch.
    void doButtonUp();
    // A touch in progress when the application is left does not fire.
    void onApplicationWillResignActive();

private:
    void setUp(Action action);
    void setupButton();

    std::shared_ptr<platform::Button> m_button;
    // Receives this view by reference, and may be empty, in which case a tap does nothing.
    Action m_action;
    std::shared_ptr<MPBriefDeviceInfoView> m_deviceInfoView;
    // True from the moment the application is left during a touch until the next touch down.
    bool m_touchAbandoned { false };
    // Kept so that the destructor can remove the resign-active observer.
    platform::NotificationCenter::ObserverToken m_resignObserver {};
};
