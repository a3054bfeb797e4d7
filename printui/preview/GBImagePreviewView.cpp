/*
 * Shows a photo on its sheet of paper, lets the user fit, fill, drag and turn it there, and
 * converts the result into the transform it prints with. setUpImage shows the photo directly or
 * queues it with the shared processing manager, whose answer comes back through a small receiver
 * to finishProcessing and a new layout. The content mode lives in the print info: fit and fill are
 * recomputed from the paper view's rectangles, while custom keeps the transform the user made.
 * imageTransform chains the steps from photo pixels to page points.
 */
#include "printui/preview/GBImagePreviewView.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "PrintKit/PrintService/Documents/GBPageLayoutManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "capture/MPImageProcessingManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "printui/preview/GBImagePaperView.h"
#include "ui/MPPopoverContentViews.h"
#include "ui/UIColor+KELColors.h"

PLATFORM_DEFINE_CLASS(GBImagePreviewView);

namespace image_preview_view_detail {

constexpr double kContentModeAnimation = 0.4;
constexpr double kActiveCoverAnimation = 0.4;
constexpr double kRotationAnimation = 0.3;
constexpr double kImageFadeIn = 0.5;

bool sameComposition(const std::shared_ptr<GBContentComposition>& a, const std::shared_ptr<GBContentComposition>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->isEqualToObject(*b);
}

int compositionModeOf(const std::shared_ptr<GBContentComposition>& composition)
{
    return composition ? composition->compositionMode() : 0;
}

// Mirrored orientations count as their unmirrored ones.
platform::ImageOrientation unmirrored(platform::ImageOrientation orientation)
{
    const int value = static_cast<int>(orientation);
    // Relies on each mirrored value being 4 above its unmirrored one: 6 becomes 2, while 3 stays
    // 3.
    return static_cast<platform::ImageOrientation>(value >= 4 ? value - 4 : value);
}

std::string describe(const platform::AffineTransform& t)
{
    std::ostringstream out;
    out << "[" << t.a << ", " << t.b << ", " << t.c << ", " << t.d << ", " << t.tx << ", " << t.ty << "]";
    return out.str();
}

template <class T>
std::string describe(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace image_preview_view_detail

// The manager holds its senders weakly; this small receiver is the sender,
// so that the view can withdraw its jobs while it is being destroyed.
class GBImagePreviewView::ProcessingReceiver final : public MPImageProcessingManagerDelegate {
public:
    explicit ProcessingReceiver(GBImagePreviewView* owner) : m_owner(owner) { }
    void detach() { m_owner = nullptr; }
    void imageProcessingManagerDidFinishImageScaling(MPImageProcessingManager&, const platform::ImageRef& image,
        const platform::Value&, const std::string&) override
    {
        if (m_owner)
            m_owner->didFinishImageScaling(image);
    }
    void imageProcessingManagerDidFinishImageCompositing(MPImageProcessingManager&, const platform::ImageRef& image,
        const platform::Value&, const std::string&) override
    {
        if (m_owner)
            m_owner->didFinishImageCompositing(image);
    }

private:
    GBImagePreviewView* m_owner;
};

// The photo that prints decides the print transform's pixel space: its
// size and orientation, whatever the preview image looks like.
GBImagePreviewView::GBImagePreviewView(
    platform::ImageRef previewImage, platform::ImageRef originalImage, std::shared_ptr<GBPrintInfo> printInfo)
    : GBImagePreviewView(previewImage, originalImage ? originalImage->size() : previewImage ? previewImage->size() : platform::Size {},
        originalImage ? originalImage->imageOrientation() : previewImage ? previewImage->imageOrientation() : platform::ImageOrientation::Up,
        std::move(printInfo))
{
}

// setUpImage may already hand m_receiver to the manager, so the receiver is made in the
// initialiser list, and the call stays last because it needs all four subviews. No delegate can be
// set yet; setDelegate makes up for the missed imageLoadingWillStart.
GBImagePreviewView::GBImagePreviewView(platform::ImageRef previewImage, platform::Size originalImageSize,
    platform::ImageOrientation originalImageOrientation, std::shared_ptr<GBPrintInfo> printInfo)
    : m_printInfo(std::move(printInfo))
    , m_receiver(std::make_shared<ProcessingReceiver>(this))
{
    m_allowAutolayout = !(m_printInfo && m_printInfo->isUnlimitedDevicePaperHeight());
    m_image = previewImage;
    m_originalImage = previewImage;
    if (previewImage) {
        m_imageOrientation = previewImage->imageOrientation();
        m_imageSize = previewImage->size();
    }
    m_originalImageSize = originalImageSize;
    m_originalImageOrientation = originalImageOrientation;
    m_savedComposition = m_printInfo ? m_printInfo->contentComposition() : nullptr;

    setClipsToBounds(true);
    setBackgroundColor(UIColor_KELColors::lightGrayBackgroundColor());
    m_paperView = platform::makeView<GBImagePaperView>(m_printInfo);
    m_paperView->setAllowAutolayout(m_allowAutolayout);
    m_imageView = platform::makeView<GBTouchImageView>(platform::Rect {});
    m_imageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    m_imageView->setClipsToBounds(true);
    m_imageView->setMaxScaleFactor(kMaxImageScale);
    m_clipCoverView = platform::makeView<GBTouchResponderView>();
    m_clipCoverView->setBackgroundColor(platform::Color::clear());
    m_clipCoverView->setOpaque(false);
    // applyClipMask switches this container between page size and full size; the image view must
    // keep its own frame through that.
    m_clipCoverView->setAutoresizesSubviews(false);
    m_clipCoverView->addSubview(m_imageView);
    m_activeCoverView = platform::makeView<GBPaperCoverView>(m_paperView);
    m_activeCoverView->setAlpha(0);
    addSubview(m_paperView);
    addSubview(m_clipCoverView);
    addSubview(m_activeCoverView);
    setUpImage();
}

// The timer and the delayed perform hold a bare pointer to the view, so both are withdrawn here.
// The receiver is detached before the manager is told to drop it, so that a late result finds no
// owner.
GBImagePreviewView::~GBImagePreviewView()
{
    m_printInfo.reset();
    invalidateSwitchModeTimer();
    platform::RunLoop::main()->cancelPerforms(this);
    m_receiver->detach();
    MPImageProcessingManager::sharedImageProcessingManager()->dissmissSender(m_receiver);
}

GBPrintContentMode GBImagePreviewView::initialContentModeForComposition(const GBContentComposition* composition)
{
    if (composition && (composition->isCustomContentSize() || composition->isFitToPageContent()))
        return GBPrintContentModeFit;
    return GBPrintContentModeFill;
}

std::shared_ptr<GBContentComposition> GBImagePreviewView::composition() const
{
    return m_printInfo ? m_printInfo->contentComposition() : nullptr;
}

GBPrintContentMode GBImagePreviewView::contentMode() const
{
    return m_printInfo ? static_cast<GBPrintContentMode>(m_printInfo->contentMode()) : GBPrintContentModeFill;
}

void GBImagePreviewView::setContentMode(GBPrintContentMode mode)
{
    if (m_printInfo)
        m_printInfo->setContentMode(mode);
}

bool GBImagePreviewView::isSideways() const { return m_allowAutolayout && m_imageSize.width > m_imageSize.height; }

bool GBImagePreviewView::hasContentSize() const
{
    auto c = composition();
    return c && c->isContentSizeSpecified();
}

void GBImagePreviewView::setPrintInfo(std::shared_ptr<GBPrintInfo> printInfo)
{
    m_threadAffinity.check();
    if (printInfo == m_printInfo)
        return;
    m_printInfo = std::move(printInfo);
    m_paperView->setPrintInfo(m_printInfo);
}

void GBImagePreviewView::setAllowAutolayout(bool allow)
{
    m_allowAutolayout = allow;
    m_paperView->setAllowAutolayout(allow);
}

// The wish is remembered apart from its effect, because touches are let through only for
// composition mode 0. updateImageIfNeeded calls this again with the remembered value when the mode
// changes.
void GBImagePreviewView::setAllowEditMode(bool allow)
{
    m_editModeAllowed = allow;
    setUserInteractionEnabled(allow && image_preview_view_detail::compositionModeOf(composition()) == 0);
}

void GBImagePreviewView::setDelegate(const std::shared_ptr<GBImagePreviewViewDelegate>& delegate)
{
    const bool different = delegate != m_delegate.lock();
    m_delegate = delegate;
    // A delegate that arrives during a running job, such as one queued by the constructor, still
    // hears that loading started.
    if (different && delegate && m_processingImage)
        delegate->imageLoadingWillStart(*this);
}

const GBImageFilterRef& GBImagePreviewView::imageFilter() const { return m_imageView->imageFilter(); }

void GBImagePreviewView::setImageFilter(GBImageFilterRef filter) { m_imageView->setImageFilter(std::move(filter)); }

// Image set-up

double GBImagePreviewView::imageScaleFactor() const
{
    if (!m_image)
        return 1.0;
    platform::Size size = m_image->size();
    if (size.width > size.height && m_allowAutolayout)
        size = { size.height, size.width };
    const platform::Size screen = platform::Screen::main().bounds().size;
    const double larger = std::max(size.width / screen.width, size.height / screen.height);
    return larger > 0 ? 1.0 / larger : 1.0;
}

void GBImagePreviewView::setUpImage()
{
    // One job runs at a time: requests made meanwhile collapse into one flag, and finishProcessing
    // then starts over once.
    if (m_processingImage) {
        m_imageUpdateRequested = true;
        return;
    }
    m_image = m_originalImage;
    platform::Size shownSize = m_image ? m_image->size() : platform::Size {};
    auto manager = MPImageProcessingManager::sharedImageProcessingManager();
    auto c = composition();
    const int mode = image_preview_view_detail::compositionModeOf(c);
    bool queued = false;
    if (mode == 1 && m_image && c) {
        platform::Value attributes = platform::Value::dictionary({
            { MPImageProcessingManager::kFitInSizeKey, MPImageProcessingManager::sizeValue(platform::Screen::main().bounds().size) },
            { MPImageProcessingManager::kCompositionSizeKey, MPImageProcessingManager::sizeValue(c->contentSize()) },
        });
        manager->compositeImage(m_image, attributes, m_receiver, "");
        m_processingImage = queued = true;
        shownSize = c->contentSize();
    } else if (mode == 0) {
        const double f = imageScaleFactor();
        // A photo is scaled once its larger ratio to the screen reaches 2. At 0.1875 a 3000 x 2000
        // photo is laid out as 562.5 x 375 while the job runs.
        if (f <= 0.5) {
            manager->scaleImage(m_image, platform::Value::dictionary({ { MPImageProcessingManager::kScaleFactorKey, f } }), m_receiver, "");
            m_processingImage = queued = true;
            shownSize = { f * shownSize.width, f * shownSize.height };
        }
    }
    if (queued) {
        if (auto d = delegate())
            d->imageLoadingWillStart(*this);
    } else {
        m_imageView->setImage(m_image);
        scheduleLoadingDidComplete();
    }
    m_paperView->setImageSize(shownSize);
    updateContents();
}

void GBImagePreviewView::scheduleLoadingDidComplete()
{
    // Registered under this view, so the destructor can cancel it. The delegate is looked up when
    // the call fires, so one set just after construction can still be told.
    platform::RunLoop::main()->performAfterDelay(kLoadingCompleteDelay, this, [this] {
        if (auto d = delegate())
            d->imageLoadingDidComplete(*this);
    });
}

// The copy just fits the screen, so its own factor is about 1 and a later setUpImage does not
// scale it again.
void GBImagePreviewView::didFinishImageScaling(const platform::ImageRef& image)
{
    m_threadAffinity.check();
    // The scaled copy stands in for the photo from now on; the photo's own
    // size stays the one the print transform is made for.
    if (image && image != m_image)
        m_originalImage = image;
    finishProcessing(image);
}

void GBImagePreviewView::didFinishImageCompositing(const platform::ImageRef& image)
{
    m_threadAffinity.check();
    finishProcessing(image);
}

void GBImagePreviewView::finishProcessing(const platform::ImageRef& image)
{
    m_processingImage = false;
    if (image && image != m_image) {
        m_image = image;
        m_imageView->setImage(image);
        m_paperView->setImageSize(image->size());
        updateImageViewTransform();
        scheduleLoadingDidComplete();
    }
    platform::View::animate(image_preview_view_detail::kImageFadeIn, [this] { m_imageView->setAlpha(1.0); });
    if (m_imageUpdateRequested) {
        m_imageUpdateRequested = false;
        setUpImage();
    }
    updateImageViewTransform();
    setNeedsLayout();
    // layoutSubviews skips the image view while a job runs, so it is placed now, unless setUpImage
    // has just queued another job.
    layoutIfNeeded();
}

// Layout

std::optional<platform::Rect> GBImagePreviewView::clipRect() const
{
    if (!m_clipCoverView->clipsToBounds())
        return std::nullopt;
    return m_clipCoverView->frame();
}

// The image is masked to the printable page by making its container the
// page rectangle with clipping, its bounds origin moved along so the image
// view keeps the paper view's coordinates; while active the container
// covers the whole preview again and nothing is clipped.
void GBImagePreviewView::applyClipMask()
{
    if (m_active) {
        m_clipCoverView->setFrame(bounds());
        m_clipCoverView->setBounds({ { 0, 0 }, bounds().size });
        m_clipCoverView->setClipsToBounds(false);
        return;
    }
    const platform::Rect page = m_paperView->pageRect();
    m_clipCoverView->setFrame(page);
    // With a page at (20, 30) the container sits there and its own coordinates start there too, so
    // a point has the same coordinates in the preview and in the container.
    m_clipCoverView->setBounds(page);
    m_clipCoverView->setClipsToBounds(true);
}

// updateImageIfNeeded must come before layoutImageView, which overwrites the saved composition
// that it compares with. The paper view gets its frame before the clip mask and the image view,
// because their rectangles are read from it.
void GBImagePreviewView::layoutSubviews()
{
    platform::View::layoutSubviews();
    updateImageIfNeeded();
    m_paperView->setFrame(bounds());
    m_activeCoverView->setFrame(bounds());
    applyClipMask();
    if (!m_processingImage)
        layoutImageView();
}

// A new page rectangle or composition sets the content mode back; a new image rectangle alone
// leaves a custom placement in custom mode. When nothing changed it returns early, so a plain
// layout pass does not restart the transform animation.
void GBImagePreviewView::layoutImageView()
{
    if (!m_printInfo)
        return;
    bool layoutChanged = false;
    const platform::Rect page = m_printInfo->pageRect();
    if (page != m_savedPageRect) {
        m_savedPageRect = page;
        layoutChanged = true;
    }
    auto c = composition();
    if (!image_preview_view_detail::sameComposition(c, m_savedComposition)) {
        m_savedComposition = c;
        layoutChanged = true;
    }
    bool imageRectChanged = false;
    const platform::Rect imageRect = m_paperView->imageRect();
    if (imageRect != m_savedImageRect) {
        m_savedImageRect = imageRect;
        m_imageView->setFrame(imageRect);
        imageRectChanged = true;
    }
    if (layoutChanged) {
        // Asked before the mode is overwritten: the user's own placement is about to be lost, and
        // the delegate is told.
        if (contentMode() == GBPrintContentModeCustom)
            if (auto d = delegate())
                d->imageDidReturnToInitialSize(*this);
        setContentMode(initialContentModeForComposition(c.get()));
    }
    if (!layoutChanged && !imageRectChanged)
        return;
    updateImageViewTransform();
    updateContents();
}

void GBImagePreviewView::updateContents()
{
    applyClipMask();
    for (platform::View* view : { static_cast<platform::View*>(m_paperView.get()), static_cast<platform::View*>(m_activeCoverView.get()),
             static_cast<platform::View*>(m_clipCoverView.get()) }) {
        view->setNeedsLayout();
        view->layoutIfNeeded();
        view->setNeedsDisplay();
    }
}

// Placement

void GBImagePreviewView::updateImageViewTransform()
{
    // In custom mode the transform is the user's own and is not recomputed.
    if (contentMode() != GBPrintContentModeCustom)
        applyContentMode();
}

void GBImagePreviewView::applyContentMode()
{
    platform::AffineTransform t = platform::AffineTransform::identity();
    const platform::Size size = m_image ? m_image->size() : platform::Size {};
    if (contentMode() == GBPrintContentModeFill && size.width > 0 && size.height > 0) {
        const platform::Rect page = m_paperView->pageRect();
        const double sx = page.width() / size.width, sy = page.height() / size.height;
        if (sx > 0 && sy > 0) {
            const double k = std::max(sx, sy) / std::min(sx, sy);
            t = platform::AffineTransform::scale(k, k);
        }
    }
    platform::View::animate(image_preview_view_detail::kContentModeAnimation, [&] { m_imageView->setTransform(t); });
    // The origin is in paper points: with a 612 point sheet drawn 306 wide, an x of 18 moves the
    // image by 9. The move comes after the scale, so k does not enlarge it. It builds on
    // transform(), so animate must have run its block by now.
    if (!m_allowAutolayout && m_initialImageOrigin != platform::Point {} && m_printInfo) {
        const platform::Size paper = m_printInfo->paperSize();
        const platform::Rect sheet = m_paperView->paperRect();
        if (paper.width > 0 && paper.height > 0) {
            const auto move = platform::AffineTransform::translation(
                sheet.width() / paper.width * m_initialImageOrigin.x, sheet.height() / paper.height * m_initialImageOrigin.y);
            m_imageView->setTransform(m_imageView->transform().concat(move));
        }
    }
}

// Reacts to a change of composition mode; other composition changes are left to layoutImageView.
// As the saved composition is updated here, layoutImageView no longer sees the difference, so the
// content mode is set here too.
void GBImagePreviewView::updateImageIfNeeded()
{
    auto c = composition();
    if (image_preview_view_detail::compositionModeOf(c) == image_preview_view_detail::compositionModeOf(m_savedComposition))
        return;
    m_savedComposition = c;
    setContentMode(initialContentModeForComposition(c.get()));
    setAllowEditMode(m_editModeAllowed);
    setUpImage();
}

void GBImagePreviewView::updateImageViewInitialTransform()
{
    setContentMode(initialContentModeForComposition(composition().get()));
    applyContentMode();
    if (auto d = delegate())
        d->imageDidReturnToInitialSize(*this);
}

void GBImagePreviewView::rotateImageToAngle(double angle, bool animated)
{
    // The angle is added to the current turn: two calls with a quarter turn leave the image upside
    // down. Custom mode, set next, keeps later layouts from replacing the turn.
    platform::View::animate(animated ? image_preview_view_detail::kRotationAnimation : 0,
        [&] { m_imageView->setTransform(m_imageView->transform().rotated(angle)); });
    setContentMode(GBPrintContentModeCustom);
    if (auto d = delegate())
        d->imageEditingDidFinish(*this);
}

void GBImagePreviewView::saveState() { m_savedTransform = m_imageView->transform(); }

void GBImagePreviewView::restoreState() { m_imageView->setTransform(m_savedTransform); }

// Touches and edit mode

void GBImagePreviewView::touchesBegan(const platform::TouchSet& touches, const platform::Event& event)
{
    m_threadAffinity.check();
    m_activeTouchesCount += static_cast<int>(touches.size());
    if (!m_active && !touches.empty() && touches.front()->tapCount() == 2)
        switchPrintContentMode();
    invalidateSwitchModeTimer();
    if (m_active)
        return;
    scheduleSwitchModeTimer(kEnterEditModeDelay, true);
    platform::View::touchesBegan(touches, event);
}

void GBImagePreviewView::touchesMoved(const platform::TouchSet& touches, const platform::Event& event)
{
    m_threadAffinity.check();
    if (m_active) {
        // The first movement makes the placement custom, so that layout no longer recomputes what
        // the image view's own gestures change.
        if (contentMode() != GBPrintContentModeCustom)
            setContentMode(GBPrintContentModeCustom);
        return;
    }
    platform::View::touchesMoved(touches, event);
}

void GBImagePreviewView::touchesEnded(const platform::TouchSet& touches, const platform::Event& event)
{
    m_threadAffinity.check();
    m_activeTouchesCount = std::max(0, m_activeTouchesCount - static_cast<int>(touches.size()));
    // Edit mode is left a short while after the last finger is up. Outside it, a lift stops the
    // timer that would enter it.
    if (m_active && m_activeTouchesCount == 0)
        scheduleSwitchModeTimer(kLeaveEditModeDelay, false);
    else
        invalidateSwitchModeTimer();
    if (!m_active)
        platform::View::touchesEnded(touches, event);
}

void GBImagePreviewView::touchesCancelled(const platform::TouchSet& touches, const platform::Event& event)
{
    m_threadAffinity.check();
    if (m_active) {
        touchesEnded(touches, event);
        return;
    }
    platform::View::touchesCancelled(touches, event);
}

// Entering and leaving share one timer, so scheduling either replaces the other.
void GBImagePreviewView::scheduleSwitchModeTimer(double delay, bool enter)
{
    invalidateSwitchModeTimer();
    m_switchModeTimer = platform::Timer::scheduled(delay, false, [this, enter](platform::Timer&) {
        m_switchModeTimer.reset();
        setActive(enter);
        if (auto d = delegate()) {
            if (enter)
                d->imageEditingDidStart(*this);
            else
                d->imageEditingDidFinish(*this);
        }
    });
}

void GBImagePreviewView::invalidateSwitchModeTimer()
{
    if (m_switchModeTimer)
        m_switchModeTimer->invalidate();
    m_switchModeTimer.reset();
}

void GBImagePreviewView::setActive(bool active)
{
    if (active == m_active)
        return;
    // Set before applyClipMask, which reads it to choose between the page and the whole preview.
    m_active = active;
    m_imageView->setAllowsTransformChangeOnTouches(active);
    applyClipMask();
    platform::View::animate(image_preview_view_detail::kActiveCoverAnimation, [&] { m_activeCoverView->setAlpha(active ? 1.0 : 0.0); });
}

// Alternates between the starting mode and its opposite. Without a composition a photo starts
// filled: one double tap fits it, the next goes back through updateImageViewInitialTransform. A
// specified size or a fit-to-page composition does not alternate, but a custom placement there is
// still taken back to the start.
void GBImagePreviewView::switchPrintContentMode()
{
    auto c = composition();
    const GBPrintContentMode mode = contentMode();
    if (c && (c->isContentSizeSpecified() || c->isFitToPageContent()) && mode != GBPrintContentModeCustom)
        return;
    const bool customSize = c && c->isCustomContentSize();
    if ((mode == GBPrintContentModeFit && customSize) || (mode == GBPrintContentModeFill && !customSize)) {
        setContentMode(mode == GBPrintContentModeFit ? GBPrintContentModeFill : GBPrintContentModeFit);
        applyContentMode();
        if (auto d = delegate())
            d->imageEditingDidFinish(*this);
        return;
    }
    updateImageViewInitialTransform();
}

// The print transform

platform::AffineTransform GBImagePreviewView::imageRotationCGTransform() const
{
    // The pixels mapped are those of the photo that prints, so its own size
    // and orientation turn them upright (a smaller or already upright
    // preview image would misplace the print).
    const double w = m_originalImageSize.width, h = m_originalImageSize.height;
    using platform::AffineTransform;
    // The size is the upright one, and y points up. For a photo seen as 400 x 600 and stored as
    // 600 x 400, Right turns (x, y) into (y, -x) and lifts it by 600: the stored corner (600, 0)
    // lands on (0, 0), and (0, 400) on (400, 600).
    switch (image_preview_view_detail::unmirrored(m_originalImageOrientation)) {
    case platform::ImageOrientation::Down: return AffineTransform::rotation(std::numbers::pi).concat(AffineTransform::translation(w, h));
    case platform::ImageOrientation::Left: return AffineTransform::rotation(std::numbers::pi / 2).concat(AffineTransform::translation(w, 0));
    case platform::ImageOrientation::Right: return AffineTransform::rotation(-std::numbers::pi / 2).concat(AffineTransform::translation(0, h));
    default: break;
    }
    return AffineTransform::identity();
}

// Turns the photo's pixels upright and fits them whole into a box at the origin, in view points.
// The image rectangle gives its size alone; the position on the page comes from
// placementOffsetCGTransform.
platform::AffineTransform GBImagePreviewView::imageBaseCGTransform() const
{
    const platform::Rect imageRect = m_paperView->imageRect();
    GBPageLayoutManager layout({ 0, 0, imageRect.width(), imageRect.height() });
    layout.setPreserveEntireImage(true);
    return imageRotationCGTransform().concat(layout.transformForImageRect({ { 0, 0 }, m_originalImageSize }));
}

// Rewrites the image view's transform, which acts about its centre with y down, as one about the
// origin with y up: b, c and ty change sign. For bounds of 100 x 200 scaled by 2 the offsets are
// 50 - 100 = -50 and 100 - 200 = -100, so the centre (50, 100) stays put.
platform::AffineTransform GBImagePreviewView::imageCGTransform() const
{
    const platform::AffineTransform& t = m_imageView->transform();
    const platform::Rect b = m_imageView->bounds();
    const double mx = b.midX(), my = b.midY();
    return { t.a, -t.b, -t.c, t.d, t.tx + mx - (t.a * mx - t.c * my), my - (-t.b * mx + t.d * my) - t.ty };
}

// Centres a specified content size on the page, or puts it at the top when auto layout is off.
// Offsets are divided by the scale because imageTransform multiplies by it at the end: 288 x 432
// on a 576 x 756 page at scale 2 gives 144 / 2 = 72 and 162 / 2 = 81. A landscape photo gets them
// swapped, as viewRotationCGTransform turns it afterwards.
platform::AffineTransform GBImagePreviewView::placementOffsetCGTransform() const
{
    if (!hasContentSize() || !m_printInfo)
        return platform::AffineTransform::identity();
    const platform::Size c = composition()->contentSize();
    const platform::Rect page = m_printInfo->pageRect();
    const double w = page.width(), h = page.height(), s = viewScaleFactor();
    if (s == 0)
        return platform::AffineTransform::identity();
    if (!m_allowAutolayout)
        return platform::AffineTransform::translation(0, (h - c.height) / s);
    if (m_imageSize.width > m_imageSize.height)
        return platform::AffineTransform::translation((h - c.height) / 2 / s, (w - c.width) / 2 / s);
    return platform::AffineTransform::translation((w - c.width) / 2 / s, (h - c.height) / 2 / s);
}

// Turns a sideways view back onto the upright page: (x, y) becomes (y, H - x), H being the page
// height in view points. For a height of 756 at scale 2, H is 378, and the view's lower right
// corner (378, 0) lands on (0, 0).
platform::AffineTransform GBImagePreviewView::viewRotationCGTransform() const
{
    if (!isSideways() || !m_printInfo)
        return platform::AffineTransform::identity();
    const double s = viewScaleFactor();
    return platform::AffineTransform::rotation(-std::numbers::pi / 2)
        .concat(platform::AffineTransform::translation(0, s != 0 ? m_printInfo->pageRect().height() / s : 0));
}

// Paper points per view point, or 0 without a print info or a drawn width. A page 576 wide drawn
// 288 wide gives 2; sideways the drawn width stands for the paper's height, and 756 / 378 gives 2
// again. A specified, non-custom content size is measured against the image rectangle instead.
double GBImagePreviewView::viewScaleFactor() const
{
    if (!m_printInfo)
        return 0;
    auto c = composition();
    if (c && c->isContentSizeSpecified() && !c->isCustomContentSize()) {
        const double width = m_paperView->imageRect().width();
        return width > 0 ? (isSideways() ? c->contentSize().height : c->contentSize().width) / width : 0;
    }
    const platform::Rect page = m_printInfo->pageRect();
    const double width = m_paperView->pageRect().width();
    return width > 0 ? (isSideways() ? page.height() : page.width()) / width : 0;
}

// The order matters: the pixels are fitted in view points, the user's placement, the offset and
// the quarter turn follow in the same units, and the last step goes to page points. A scale of 0
// collapses the photo to a point, so the views need a layout first.
platform::AffineTransform GBImagePreviewView::imageTransform() const
{
    const double s = viewScaleFactor();
    return imageBaseCGTransform()
        .concat(imageCGTransform())
        .concat(placementOffsetCGTransform())
        .concat(viewRotationCGTransform())
        .concat(platform::AffineTransform::scale(s, s));
}

std::string GBImagePreviewView::description() const
{
    using image_preview_view_detail::describe;
    auto c = composition();
    std::ostringstream out;
    out << platform::View::description() << " imageBaseCGTransform: " << describe(imageBaseCGTransform())
        << " imageCGTransform: " << describe(imageCGTransform()) << " viewScaleFactor: " << viewScaleFactor()
        << " isPrintInfoContentSizeSpecified: " << (hasContentSize() ? 1 : 0)
        << " pageRect: " << describe(m_printInfo ? m_printInfo->pageRect() : platform::Rect {})
        << " contentSize: " << describe(c ? c->contentSize() : platform::Size {}) << " allowAutoLayout: " << (m_allowAutolayout ? 1 : 0)
        << " imageSize: " << describe(m_imageSize) << " viewRotatingCGTransform: " << describe(viewRotationCGTransform());
    return out.str();
}
