#pragma once
// An error or empty-state panel laid over a screen's content: a page
// picture, a status message and a detail message, stacked and centred; an
// absent picture or detail closes its gap. The interface file's views are
// built in code with the same outlets. Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"
#include "ui/MPContainers.h"

class MPErrorStatusViewController : public platform::ViewController, public MPModalContentController {
    PLATFORM_CLASS(MPErrorStatusViewController, platform::ViewController)
public:
    inline static constexpr double kSpacing = 8;

    // 0 none, 1 page, 2 page with error.
    [[nodiscard]] int imageType() const { return m_imageType; }
    void setImageType(int type);
    const std::shared_ptr<platform::Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<platform::Image> image);
    const std::string& statusMessage() const { return m_statusMessage; }
    void setStatusMessage(const std::string& message);
    const std::string& detailedStatusMessage() const { return m_detailedStatusMessage; }
    void setDetailedStatusMessage(const std::string& message);
    std::optional<platform::Color> backgroundColor() { return view()->backgroundColor(); }
    void setBackgroundColor(const std::optional<platform::Color>& color) { view()->setBackgroundColor(color); }
    [[nodiscard]] bool isInstalled() const { return isViewLoaded() && const_cast<MPErrorStatusViewController*>(this)->view()->superview(); }
    // The interface file this idiom would load.
    [[nodiscard]] static std::string nibName();
    // How often the view was refreshed (setupViews ran).
    [[nodiscard]] unsigned setupCount() const { return m_setupCount; }

    void showInView(platform::View& view) { showInView(view, 0); }
    // The view's bounds moved down by `offset`.
    void showInView(platform::View& view, double offset);
    void dismiss();
    void setupViews();

    std::shared_ptr<platform::View> contentBackgroundView() const override { return m_contentBackgroundView; }
    void setContentBackgroundView(std::shared_ptr<platform::View> view) override { m_contentBackgroundView = std::move(view); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Outlets.
    std::shared_ptr<platform::Label> statusLabel;
    std::shared_ptr<platform::Label> detailedStatusLabel;
    std::shared_ptr<platform::View> containerView;
    std::shared_ptr<platform::ImageView> imageView;
    platform::LayoutConstraintRef imageViewSpacingConstraint;
    platform::LayoutConstraintRef detailedStatusSpacingConstraint;

private:
    int m_imageType { 0 };
    std::shared_ptr<platform::Image> m_image;
    std::string m_statusMessage;
    std::string m_detailedStatusMessage;
    std::shared_ptr<platform::View> m_contentBackgroundView;
    unsigned m_setupCount { 0 };
};
