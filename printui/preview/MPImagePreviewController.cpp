/*
 * Shows the photo of an asset as a print preview and keeps it in step with the paper. Loading runs
 * on a background queue and ends in didLoadImage on the main queue, which either puts a
 * GBImagePreviewView in place of the page's first view or shows an error. From then on each
 * appearance or paper change hands the preview a print info from updatedPrintInfo. Touches that
 * begin or end here are passed on to the controller above.
 */
#include "printui/preview/MPImagePreviewController.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Screen.h"
#include "printui/preview/GBImagePreviewView.h"
#include "ui/MPErrorStatusViewController.h"
#include "ui/MPProgressView.h"

PLATFORM_DEFINE_CLASS(MPImagePreviewController);

// Loading starts here and not in the constructor, because loadImage calls shared_from_this, which
// needs a shared_ptr that already owns the object.
std::shared_ptr<MPImagePreviewController> MPImagePreviewController::initWithAsset(MPAssetRef asset)
{
    auto controller = std::make_shared<MPImagePreviewController>(std::move(asset));
    controller->loadImage();
    return controller;
}

MPImagePreviewController::MPImagePreviewController(MPAssetRef asset)
    : m_asset(std::move(asset))
{
}

MPImagePreviewController::~MPImagePreviewController() = default;

std::shared_ptr<MPProgressViewController> MPImagePreviewController::progressController()
{
    // Made on first use. didLoadImage drops it, so a later load would get a new one.
    if (!m_progressController)
        m_progressController = std::make_shared<MPProgressViewController>(0);
    return m_progressController;
}

std::shared_ptr<GBImagePreviewView> MPImagePreviewController::previewView() const
{
    // Null until the preview has replaced the first view, so callers must check it.
    return std::dynamic_pointer_cast<GBImagePreviewView>(viewIfLoaded());
}

void MPImagePreviewController::loadImage()
{
    m_threadAffinity.check();
    auto progress = progressController();
    progress->showInView(*view());
    progress->setShowsActivity(true);
    // Weak, so that a slow read does not keep a closed page alive.
    std::weak_ptr<MPImagePreviewController> weakSelf = std::static_pointer_cast<MPImagePreviewController>(shared_from_this());
    // The preview shows the photo no larger than the screen (in points),
    // turned to suit the page: a square of the screen's longer side covers
    // either way.
    const platform::Size screen = platform::Screen::main().bounds().size;
    const double side = std::max(screen.width, screen.height);
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)->async([weakSelf, asset = m_asset, side] {
        // A page without an asset gets an empty result and ends on the error path.
        platform::CoveringImage read = asset ? asset->previewImage({ side, side }) : platform::CoveringImage {};
        // The page may be gone by now; then the photo is simply dropped.
        platform::DispatchQueue::main()->sync([&] {
            // The block can move out of read by reference because sync does not return until the
            // block has run.
            if (auto self = weakSelf.lock())
                self->didLoadImage(std::move(read));
        });
    });
}

void MPImagePreviewController::didLoadImage(platform::CoveringImage read)
{
    m_image = std::move(read.image);
    // The size of the full photo, not of the reduced preview image; the sheet for roll paper is
    // made from it.
    m_imageSize = m_image ? read.fullPixelSize : platform::Size {};
    if (m_image) {
        // m_image and m_imageSize must be set by now, since updatedPrintInfo reads both.
        auto preview = platform::makeView<GBImagePreviewView>(m_image, m_imageSize, m_image->imageOrientation(), updatedPrintInfo());
        preview->setAllowEditMode(false);
        preview->setAllowAutolayout(!(m_printInfo && m_printInfo->isUnlimitedDevicePaperHeight()));
        showPreview(preview);
    } else {
        showCouldNotLoadImage();
    }
    // Reached after success and failure alike, so the progress view does not stay over the error.
    if (m_progressController)
        m_progressController->dismiss();
    m_progressController.reset();
}

// The page's first view may already sit in the screen's scroll view: the
// preview takes its place there, with the same frame.
void MPImagePreviewController::showPreview(const std::shared_ptr<GBImagePreviewView>& preview)
{
    platform::ViewRef old = viewIfLoaded();
    platform::View* parent = old ? old->superview() : nullptr;
    if (old) {
        preview->setFrame(old->frame());
        preview->setAutoresizingMask(old->autoresizingMask());
    }
    if (parent) {
        // The old view marks the position, so it can only be removed after the insertion.
        parent->insertSubviewAbove(preview, old.get());
        old->removeFromSuperview();
    }
    setView(preview);
    preview->setNeedsLayout();
    preview->layoutIfNeeded();
}

void MPImagePreviewController::showCouldNotLoadImage()
{
    m_errorStatusController = std::make_shared<MPErrorStatusViewController>();
    m_errorStatusController->setImageType(2);
    // Called for its effect: the view has to be loaded before the label is looked at.
    m_errorStatusController->view();
    if (m_errorStatusController->statusLabel)
        m_errorStatusController->statusLabel->setTextColor(platform::Color::white(2.0 / 3));
    m_errorStatusController->setStatusMessage(platform::localized("cUnableToReadImage"));
    m_errorStatusController->showInView(*view());
}

void MPImagePreviewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    // Picks up a paper change made while the page was not showing.
    paperSizeDidChange();
}

void MPImagePreviewController::paperSizeDidChange()
{
    m_threadAffinity.check();
    auto info = updatedPrintInfo();
    if (auto preview = previewView()) {
        preview->setPrintInfo(info);
        preview->setAllowAutolayout(!(m_printInfo && m_printInfo->isUnlimitedDevicePaperHeight()));
    }
    if (auto v = viewIfLoaded()) {
        v->setNeedsLayout();
        v->layoutIfNeeded();
    }
}

std::shared_ptr<GBPrintInfo> MPImagePreviewController::updatedPrintInfo() const
{
    // A paper height of zero stands for a roll without a fixed length. Any other height, or no
    // paper, image or print info, returns the print info unchanged, which may be null.
    if (!m_printInfo || !m_image || !m_printInfo->paper() || std::fabs(m_printInfo->paperSize().height) >= FLT_EPSILON)
        return m_printInfo;
    // Works on a copy, so the sheet made for this photo does not end up in the print info the page
    // was given.
    auto copy = m_printInfo->copyPrintInfo();
    const auto& paper = m_printInfo->paper();
    auto rollSheet = GBPaperDescriptionManager::defaultManager()->makePaperWithNameImageSize(
        paper->name(), m_imageSize, paper->margins(), m_printInfo->devicePaperSize());
    // Taken as made: validation would swap it for a paper of the table.
    copy->setPaperValidate(rollSheet, false);
    return copy;
}

platform::AffineTransform MPImagePreviewController::imageTransform() const
{
    auto preview = previewView();
    return preview ? preview->imageTransform() : platform::AffineTransform::identity();
}

void MPImagePreviewController::touchesBegan(const platform::TouchSet& touches, const platform::Event& event)
{
    if (auto screen = controller())
        screen->touchesBegan(touches, event);
}

void MPImagePreviewController::touchesEnded(const platform::TouchSet& touches, const platform::Event& event)
{
    if (auto screen = controller())
        screen->touchesEnded(touches, event);
}
