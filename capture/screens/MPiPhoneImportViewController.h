#pragma once
// One photo picked from the library for document capture: shows it,
// refuses it when it is too small (an alert and a dimmed, disabled import
// button) and hands the full-resolution photo to its delegate.
// Main thread only.

#include <memory>

#include "ContentProviders/DocumentsStorage/MPAsset.h"
#include "capture/screens/MPCapturingImportContentView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

class MPiPhoneImportViewController;

class MPiPhoneImportViewControllerDelegate {
public:
    virtual ~MPiPhoneImportViewControllerDelegate() = default;
    virtual void importViewControllerDidImportImage(MPiPhoneImportViewController& controller, const platform::ImageRef& image) = 0;
    virtual void importViewControllerDidRejectAsset(MPiPhoneImportViewController& controller, const MPAssetRef& asset) = 0;
};

class MPiPhoneImportViewController : public platform::ViewController, public platform::AlertViewDelegate {
    PLATFORM_CLASS(MPiPhoneImportViewController, platform::ViewController)

public:
    // The smallest photo document capture takes, either way round.
    static constexpr double kMinimumShortSide = 1936;
    static constexpr double kMinimumLongSide = 2592;

    // Null for an asset that is no longer valid.
    [[nodiscard]] static std::shared_ptr<MPiPhoneImportViewController> initWithAsset(const MPAssetRef& asset);
    explicit MPiPhoneImportViewController(MPAssetRef asset);
    ~MPiPhoneImportViewController() override;

    void setDelegate(std::weak_ptr<MPiPhoneImportViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] static bool isEnoughResolution(const platform::ImageRef& image);
    [[nodiscard]] bool isEnoughResolutionOfImage() const { return isEnoughResolution(m_fullResolutionAssetImage); }

    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override { return false; }
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void onImportFromCapture();
    void back();

    // Made on first use.
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& alertView();

    // Outlets.
    std::shared_ptr<platform::Button> importFromCaptureButton;
    std::shared_ptr<MPCapturingImportContentView> contentView;

    [[nodiscard]] const MPAssetRef& importAsset() const { return m_importAsset; }
    [[nodiscard]] const platform::ImageRef& fullResolutionAssetImage() const { return m_fullResolutionAssetImage; }

private:
    std::weak_ptr<MPiPhoneImportViewControllerDelegate> m_delegate;
    MPAssetRef m_importAsset;
    platform::ImageRef m_fullScreenAssetImage;
    platform::ImageRef m_fullResolutionAssetImage;
    std::shared_ptr<platform::AlertView> m_alertView;
};
