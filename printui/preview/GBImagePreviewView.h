#pragma once
// A photo on a drawing of the chosen paper, the way it will print: the
// image fills the page (cropped) or fits it whole, or stays where the user
// put it. Holding a finger on it for half a second enters edit mode, in
// which one finger moves and two fingers zoom the image while everything
// beyond the printable page is shaded; a double tap toggles fill and fit.
// Large photos are shown as a scaled copy and the two-image composition is
// made once, both through the shared image processing manager.
// `imageTransform` maps the printed photo's pixels (y up, as stored) onto
// the page in page points; the print screens store it in the job's print
// info, and the content mode lives there too ("content-mode").
// Lives on the main thread: touches, timers, delayed performs and the image
// processing manager's callbacks all arrive there.

#include <memory>
#include <string>

#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"
#include "printui/preview/GBTouchImageView.h"

class GBContentComposition;
class GBImagePaperView;
class GBImagePreviewView;
class GBPaperCoverView;
class GBPrintInfo;
class GBTouchResponderView;
class MPImageProcessingManagerDelegate;

// How a photo is placed on the page (the print info's "content-mode").
enum GBPrintContentMode : unsigned {
    GBPrintContentModeFill = 0, // covers the content area; the overflow is cut off
    GBPrintContentModeFit = 1, // the whole image inside the content area
    GBPrintContentModeCustom = 2, // moved, zoomed or turned by the user
};

// Told of loading and editing; every operation is optional.
class GBImagePreviewViewDelegate {
public:
    virtual ~GBImagePreviewViewDelegate() = default;
    virtual void imageLoadingWillStart(GBImagePreviewView& view) { (void)view; }
    virtual void imageLoadingDidComplete(GBImagePreviewView& view) { (void)view; }
    virtual void imageEditingDidStart(GBImagePreviewView& view) { (void)view; }
    virtual void imageEditingDidFinish(GBImagePreviewView& view) { (void)view; }
    virtual void imageDidReturnToInitialSize(GBImagePreviewView& view) { (void)view; }
};

class GBImagePreviewView : public platform::View {
    PLATFORM_CLASS(GBImagePreviewView, platform::View)
public:
    static constexpr double kEnterEditModeDelay = 0.5;
    static constexpr double kLeaveEditModeDelay = 1.2;
    static constexpr double kLoadingCompleteDelay = 0.1;
    static constexpr double kMaxImageScale = 4.0;

    // `previewImage` is what is shown (the photo itself when there is no
    // separate preview); of `originalImage`, the photo that prints, only the
    // size and orientation are kept. Runs image set-up at once.
    GBImagePreviewView(platform::ImageRef previewImage, platform::ImageRef originalImage, std::shared_ptr<GBPrintInfo> printInfo);
    // The same when only the size and orientation of the photo that prints
    // are at hand (the preview image was read smaller than it).
    GBImagePreviewView(platform::ImageRef previewImage, platform::Size originalImageSize, platform::ImageOrientation originalImageOrientation,
        std::shared_ptr<GBPrintInfo> printInfo);
    // Withdraws queued jobs and the pending timer and perform.
    ~GBImagePreviewView() override;

    static GBPrintContentMode initialContentModeForComposition(const GBContentComposition* composition);

    const std::shared_ptr<GBPrintInfo>& printInfo() const { return m_printInfo; }
    void setPrintInfo(std::shared_ptr<GBPrintInfo> printInfo);
    bool allowAutolayout() const { return m_allowAutolayout; }
    void setAllowAutolayout(bool allow);
    // Touches are taken only while allowed and the composition shows one image.
    void setAllowEditMode(bool allow);
    std::shared_ptr<GBImagePreviewViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<GBImagePreviewViewDelegate>& delegate);

    const platform::ImageRef& image() const { return m_image; }
    const platform::ImageRef& originalImage() const { return m_originalImage; }
    platform::Size originalImageSize() const { return m_originalImageSize; }
    platform::Size imageSize() const { return m_imageSize; }
    platform::ImageOrientation imageOrientation() const { return m_imageOrientation; }
    const std::shared_ptr<GBImagePaperView>& paperView() const { return m_paperView; }
    const std::shared_ptr<GBTouchImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<GBTouchResponderView>& clipCoverView() const { return m_clipCoverView; }
    const std::shared_ptr<GBPaperCoverView>& activeCoverView() const { return m_activeCoverView; }
    bool isActive() const { return m_active; }
    bool isProcessingImage() const { return m_processingImage; }
    bool isImageUpdateRequested() const { return m_imageUpdateRequested; }
    int activeTouchesCount() const { return m_activeTouchesCount; }
    bool hasPendingSwitchModeTimer() const { return m_switchModeTimer && m_switchModeTimer->isValid(); }
    // The page rectangle the image view is clipped to now; none while active.
    [[nodiscard]] std::optional<platform::Rect> clipRect() const;

    // Set-up again when the composition mode changed.
    void updateImageIfNeeded();
    // Back to the composition's initial placement.
    void updateImageViewInitialTransform();
    // Turns the image by `angle` radians (quarter turns from the print screen).
    void rotateImageToAngle(double angle, bool animated);
    void saveState();
    void restoreState();
    platform::Point initialImageOrigin() const { return m_initialImageOrigin; }
    void setInitialImageOrigin(platform::Point origin) { m_initialImageOrigin = origin; }
    const GBImageFilterRef& imageFilter() const;
    void setImageFilter(GBImageFilterRef filter);

    // Image pixels to page points.
    [[nodiscard]] platform::AffineTransform imageTransform() const;
    [[nodiscard]] platform::AffineTransform imageRotationCGTransform() const;
    [[nodiscard]] platform::AffineTransform imageBaseCGTransform() const;
    [[nodiscard]] platform::AffineTransform imageCGTransform() const;
    [[nodiscard]] platform::AffineTransform viewRotationCGTransform() const;
    [[nodiscard]] platform::AffineTransform placementOffsetCGTransform() const;
    [[nodiscard]] double viewScaleFactor() const;
    // Scale of the shown copy: below 1 when the image is at least twice the
    // screen in its larger proportion.
    [[nodiscard]] double imageScaleFactor() const;

    void layoutSubviews() override;
    void touchesBegan(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesMoved(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesCancelled(const platform::TouchSet& touches, const platform::Event& event) override;
    std::string description() const override;

    // The image processing manager's results (main thread).
    void didFinishImageScaling(const platform::ImageRef& image);
    void didFinishImageCompositing(const platform::ImageRef& image);

private:
    class ProcessingReceiver;

    void setUpImage();
    void finishProcessing(const platform::ImageRef& image);
    void layoutImageView();
    void updateContents();
    void applyClipMask();
    void updateImageViewTransform();
    void applyContentMode();
    void switchPrintContentMode();
    void setActive(bool active);
    void scheduleSwitchModeTimer(double delay, bool enter);
    void invalidateSwitchModeTimer();
    void scheduleLoadingDidComplete();
    [[nodiscard]] GBPrintContentMode contentMode() const;
    void setContentMode(GBPrintContentMode mode);
    [[nodiscard]] std::shared_ptr<GBContentComposition> composition() const;
    [[nodiscard]] bool isSideways() const;
    [[nodiscard]] bool hasContentSize() const;

    std::shared_ptr<GBPrintInfo> m_printInfo;
    platform::ImageRef m_image;
    platform::ImageRef m_originalImage;
    platform::Size m_originalImageSize;
    platform::ImageOrientation m_originalImageOrientation { platform::ImageOrientation::Up };
    platform::Size m_imageSize;
    platform::ImageOrientation m_imageOrientation { platform::ImageOrientation::Up };
    std::weak_ptr<GBImagePreviewViewDelegate> m_delegate;
    std::shared_ptr<GBImagePaperView> m_paperView;
    std::shared_ptr<GBTouchImageView> m_imageView;
    std::shared_ptr<GBTouchResponderView> m_clipCoverView;
    std::shared_ptr<GBPaperCoverView> m_activeCoverView;
    std::shared_ptr<platform::Timer> m_switchModeTimer;
    std::shared_ptr<ProcessingReceiver> m_receiver;
    int m_activeTouchesCount { 0 };
    bool m_active { false };
    bool m_processingImage { false };
    bool m_imageUpdateRequested { false };
    bool m_allowAutolayout { true };
    bool m_editModeAllowed { true };
    platform::Rect m_savedPageRect;
    platform::Rect m_savedImageRect;
    std::shared_ptr<GBContentComposition> m_savedComposition;
    platform::AffineTransform m_savedTransform;
    platform::Point m_initialImageOrigin;
};

using GBImagePreviewViewRef = std::shared_ptr<GBImagePreviewView>;
