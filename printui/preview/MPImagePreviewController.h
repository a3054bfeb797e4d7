#pragma once
// One page of the multi-photo print screen: reads its photo on a background
// queue, no larger than the preview can show (the print is laid out for the
// full photo's size), then shows it on the paper in an image preview with
// editing off (or an error panel when the photo cannot be
// read). It keeps the preview in step with the screen's print info, makes a
// sheet of the right length on roll paper, reports the preview's print
// transform and passes its taps on to the screen.
// Lives on the main thread; only the read of the photo runs elsewhere.

#include <memory>

#include "ContentProviders/DocumentsStorage/MPAsset.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"

class GBPrintInfo;
class GBImagePreviewView;
class MPErrorStatusViewController;
class MPProgressViewController;

class MPImagePreviewController : public platform::ViewController {
    PLATFORM_CLASS(MPImagePreviewController, platform::ViewController)
public:
    // Keeps the asset and starts loading at once.
    static std::shared_ptr<MPImagePreviewController> initWithAsset(MPAssetRef asset);
    explicit MPImagePreviewController(MPAssetRef asset);
    ~MPImagePreviewController() override;

    const MPAssetRef& asset() const { return m_asset; }
    const std::shared_ptr<GBPrintInfo>& printInfo() const { return m_printInfo; }
    void setPrintInfo(std::shared_ptr<GBPrintInfo> printInfo) { m_printInfo = std::move(printInfo); }
    std::shared_ptr<platform::ViewController> controller() const { return m_controller.lock(); }
    void setController(const std::shared_ptr<platform::ViewController>& controller) { m_controller = controller; }
    // The photo as read for the preview, and the full photo's size.
    const platform::ImageRef& image() const { return m_image; }
    platform::Size imageSize() const { return m_imageSize; }
    const std::shared_ptr<MPErrorStatusViewController>& errorStatusController() const { return m_errorStatusController; }
    // Made on first use (activity style 0); none once loading ended.
    std::shared_ptr<MPProgressViewController> progressController();
    [[nodiscard]] bool hasProgressController() const { return static_cast<bool>(m_progressController); }
    // The preview once the photo is shown, else null.
    [[nodiscard]] std::shared_ptr<GBImagePreviewView> previewView() const;

    void viewWillAppear(bool animated) override;
    // Brings the preview up to date with the print info and its paper.
    void paperSizeDidChange();
    // The print info the preview uses: on roll paper of no fixed length, a
    // copy whose sheet is as long as the photo needs; else the print info.
    [[nodiscard]] std::shared_ptr<GBPrintInfo> updatedPrintInfo() const;
    // The preview's print transform; the identity while there is none.
    [[nodiscard]] platform::AffineTransform imageTransform() const;

    void loadImage();
    void showCouldNotLoadImage();

    void touchesBegan(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::Event& event) override;

private:
    void didLoadImage(platform::CoveringImage read);
    void showPreview(const std::shared_ptr<GBImagePreviewView>& preview);

    MPAssetRef m_asset;
    std::shared_ptr<GBPrintInfo> m_printInfo;
    std::weak_ptr<platform::ViewController> m_controller;
    platform::ImageRef m_image;
    platform::Size m_imageSize;
    std::shared_ptr<MPProgressViewController> m_progressController;
    std::shared_ptr<MPErrorStatusViewController> m_errorStatusController;
};
