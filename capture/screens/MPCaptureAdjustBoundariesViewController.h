#pragma once
// The boundary screen: one photo of a paper page. It finds the page's
// corners with the image kernel, shows the photo with the found
// quadrilateral (animated in from the whole photo), lets the user drag
// corners and sides, and turns the enclosed region into a straight,
// enhanced page image for its delegate. Detection and processing run on
// the screen's own serial queue under a progress dialog; everything they
// change afterwards happens on the main thread.
// An abstract base: `adjustBoundariesViewControllerWithImage` makes the
// phone or tablet form, which differ in when a photo is turned.
// Main thread only.

#include <memory>
#include <string>

#include "capture/views/MPDocumentCaptureDrawView.h"
#include "libQuadrixKernel/libQuadrixKernel.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/ViewController.h"
#include "ui/MPBarItemButton.h"
#include "ui/MPDecoratedProgressViewController.h"

class MPCaptureAdjustBoundariesViewController;

class MPCaptureAdjustBoundariesViewControllerDelegate {
public:
    virtual ~MPCaptureAdjustBoundariesViewControllerDelegate() = default;
    // The page image, and whether the user changed the quadrilateral.
    virtual void adjustBoundariesControllerDidProcessImage(
        MPCaptureAdjustBoundariesViewController& controller, const platform::ImageRef& image, bool editedManually)
        = 0;
};

class MPCaptureAdjustBoundariesViewController : public platform::ViewController, public MPDocumentCaptureViewDelegate {
    PLATFORM_CLASS(MPCaptureAdjustBoundariesViewController, platform::ViewController)

public:
    // The tablet form on a tablet, else the phone form.
    [[nodiscard]] static std::shared_ptr<MPCaptureAdjustBoundariesViewController> adjustBoundariesViewControllerWithImage(
        platform::ImageRef image);
    ~MPCaptureAdjustBoundariesViewController() override;

    // Whether the photo (upright) is turned a quarter before detection.
    [[nodiscard]] virtual bool isRotationRequiredForImage(const platform::ImageRef& image) const = 0;
    unsigned supportedInterfaceOrientations() const override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // From the draw view.
    void notifyAnimationDone() override;
    void imageTouched() override;

    void onNextTapped();

    // The draw view's frame for an image of `imageSize` in the screen's view:
    // the image fitted and centred.
    [[nodiscard]] platform::Rect calcViewFrame(platform::Size imageSize) const;
    [[nodiscard]] bool isDetectedQuadValid() const;
    [[nodiscard]] bool isProcessingCompleted() const { return m_animationCompleted && m_imageCroppingCompleted; }

    void setDelegate(std::weak_ptr<MPCaptureAdjustBoundariesViewControllerDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    [[nodiscard]] const platform::ImageRef& originalImage() const { return m_originalImage; }
    [[nodiscard]] const QXQuadrilateral& detectedQuad() const { return m_detectedQuad; }
    [[nodiscard]] const QXQuadrilateral& adjustedQuad() const { return m_adjustedQuad; }
    [[nodiscard]] const platform::ImageRef& processedImage() const { return m_processedImage; }
    [[nodiscard]] const MPDocumentCaptureDrawViewRef& drawView() const { return m_drawView; }
    [[nodiscard]] const std::shared_ptr<MPDecoratedProgressViewController>& progressController() const
    {
        return m_progressController;
    }
    [[nodiscard]] const std::shared_ptr<MPBarItemButton>& nextButton();
    [[nodiscard]] bool quadSuccessfullyDetected() const { return m_quadSuccessfullyDetected; }
    [[nodiscard]] bool framewiseResultEditedManually() const { return m_framewiseResultEditedManually; }
    [[nodiscard]] bool isBusy() const { return m_busy; }

protected:
    explicit MPCaptureAdjustBoundariesViewController(platform::ImageRef image);

private:
    [[nodiscard]] std::shared_ptr<MPCaptureAdjustBoundariesViewController> selfPtr();
    [[nodiscard]] const std::shared_ptr<platform::DispatchQueue>& backgroundQueue();
    void installProgressControllerWithMessage(const std::string& message);
    void dismissProgressController();
    void setDrawViewWithImage(const platform::ImageRef& image, const QXQuadrilateral* quad);
    void startDetection();
    void doneDetectionWithResult(const std::shared_ptr<QXDetection>& detection);
    void dispatchProcessingWithQuad(QXQuadrilateral quad);
    void completeIfReady();
    void notifyImageReady();
    void notifyAnimationDoneDelayed();

    std::weak_ptr<MPCaptureAdjustBoundariesViewControllerDelegate> m_delegate;
    // Read and replaced on the background queue before the draw view
    // exists; afterwards only on the main thread.
    platform::ImageRef m_originalImage;
    QXQuadrilateral m_detectedQuad;
    QXQuadrilateral m_adjustedQuad;
    std::shared_ptr<QXRGBImage> m_rgbImage;
    platform::ImageRef m_processedImage;
    MPDocumentCaptureDrawViewRef m_drawView;
    std::shared_ptr<MPDecoratedProgressViewController> m_progressController;
    std::shared_ptr<MPBarItemButton> m_nextButton;
    std::shared_ptr<platform::DispatchQueue> m_backgroundQueue;
    bool m_quadSuccessfullyDetected { false };
    bool m_animationCompleted { false };
    bool m_imageCroppingCompleted { false };
    bool m_automaticProcessing { false };
    bool m_framewiseResultEditedManually { false };
    // Detection or processing is running on the background queue.
    bool m_busy { false };
};

class MPiPhoneCaptureAdjustBoundariesViewController final : public MPCaptureAdjustBoundariesViewController {
    PLATFORM_CLASS(MPiPhoneCaptureAdjustBoundariesViewController, MPCaptureAdjustBoundariesViewController)

public:
    explicit MPiPhoneCaptureAdjustBoundariesViewController(platform::ImageRef image)
        : MPCaptureAdjustBoundariesViewController(std::move(image))
    {
    }
    // A landscape photo is turned to portrait.
    [[nodiscard]] bool isRotationRequiredForImage(const platform::ImageRef& image) const override;
};

class MPiPadCaptureAdjustBoundariesViewController final : public MPCaptureAdjustBoundariesViewController {
    PLATFORM_CLASS(MPiPadCaptureAdjustBoundariesViewController, MPCaptureAdjustBoundariesViewController)

public:
    explicit MPiPadCaptureAdjustBoundariesViewController(platform::ImageRef image)
        : MPCaptureAdjustBoundariesViewController(std::move(image))
    {
    }
    // A portrait photo is turned to landscape.
    [[nodiscard]] bool isRotationRequiredForImage(const platform::ImageRef& image) const override;
};
