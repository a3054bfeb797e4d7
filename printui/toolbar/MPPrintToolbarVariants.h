#pragma once
// The print toolbar's two layouts. Phone: the progress spans the toolbar
// between the printer header and the action button, and the toolbar grows
// for a message that needs more lines. Tablet: one row, the progress in a
// holder right of the header and the summary.
// Live on the main thread.

#include "platform/ui/ImageView.h"
#include "printui/toolbar/MPPrintToolbarController.h"

class MPiPhonzAdadeToolbarController final : public MPPrintToolbarController {
    PLATFORM_CLASS(MPiPhonzAdadeToolbarController, MPPrintToolbarController)
public:
    MPiPhonzAdadeToolbarController() = default;

    [[nodiscard]] const std::shared_ptr<platform::ImageView>& backgroundImageView() const { return m_backgroundImageView; }
    void viewDidLoad() override;
    void dismissProgressView() override;
    [[nodiscard]] bool implementsToolbarHeightChange() const override { return true; }
    // Grows (or shrinks) the toolbar by the value unless that would make it
    // lower than its normal height, then runs the completion.
    void progressViewController(MPToolbarProgressViewController& progress, double value, std::function<void()> completion) override;

protected:
    void buildInterface() override;
    void setupProgressViewConstaints() override;

private:
    std::shared_ptr<platform::ImageView> m_backgroundImageView;
};

class MPiPadPrintToolbarController final : public MPPrintToolbarController {
    PLATFORM_CLASS(MPiPadPrintToolbarController, MPPrintToolbarController)
public:
    MPiPadPrintToolbarController() = default;

    [[nodiscard]] const std::shared_ptr<platform::ImageView>& backgroundImageView() const { return m_backgroundImageView; }
    [[nodiscard]] const std::shared_ptr<platform::View>& progressViewContentHolder() const { return m_progressViewContentHolder; }
    [[nodiscard]] const platform::LayoutConstraintRef& progressViewHolderLeftConstraint() const { return m_progressViewHolderLeftConstraint; }
    void viewWillAppear(bool animated) override;

protected:
    void buildInterface() override;
    void setupProgressViewConstaints() override;

private:
    std::shared_ptr<platform::ImageView> m_backgroundImageView;
    std::shared_ptr<platform::View> m_progressViewContentHolder;
    platform::LayoutConstraintRef m_progressViewHolderLeftConstraint;
};
