#pragma once
// A full-window overlay whose bottom toolbar slides in and carries a
// content view (the upload progress screen uses it). Shown: installed in
// the application delegate's window with the toolbar just below its
// bottom, then slid in over 0.2 s; dismissed: slid out and faded, then
// removed. Main thread only.

#include <functional>
#include <memory>

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

class MPToolbarViewController : public platform::ViewController {
    PLATFORM_CLASS(MPToolbarViewController, platform::ViewController)
public:
    // initWithContentView:toolbarHeight:
    MPToolbarViewController(std::shared_ptr<platform::View> contentView, double toolbarHeight);

    void showToolbar();
    void setToolbarHeight(double height, bool animated);
    void dismissAnimated(bool animated, std::function<void()> completion);
    void viewDidAppear(bool animated) override;

    [[nodiscard]] double toolBarHeight() const { return m_toolBarHeight; }
    // Made on first use.
    [[nodiscard]] const std::shared_ptr<platform::Toolbar>& toolbar();
    [[nodiscard]] const platform::LayoutConstraintRef& toolbarBottomConstraint() const { return m_toolbarBottomConstraint; }
    [[nodiscard]] const platform::LayoutConstraintRef& toolbarHeightConstraint() const { return m_toolbarHeightConstraint; }

private:
    void setupContent(const std::shared_ptr<platform::View>& window);

    double m_toolBarHeight;
    std::shared_ptr<platform::Toolbar> m_toolbar;
    std::shared_ptr<platform::View> m_contentView;
    platform::LayoutConstraintRef m_toolbarBottomConstraint;
    platform::LayoutConstraintRef m_toolbarHeightConstraint;
};
