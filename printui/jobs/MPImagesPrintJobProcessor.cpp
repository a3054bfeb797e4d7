/*
 * Runs photos through the printer one document at a time and computes where each lands on the
 * page. The two public print calls store photos and settings first, then startPrinting() resets
 * the index and printNextDocument() loads a photo, skips it if unreadable, or submits it. The
 * layout methods keep no results: they read the current image and the print info afresh, so both
 * must be in place before transform() is called. An empty photo list means a single ready-made
 * image.
 */
#include "printui/jobs/MPImagesPrintJobProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "PrintKit/PrintService/Documents/GBPageLayoutManager.h"
#include "PrintKit/PrintService/Settings/GBContentComposition.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "app/analytics/MPGANEnvironment.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"

PLATFORM_DEFINE_CLASS(MPImagesPrintJobProcessor);

namespace mp_images_print_job_processor_detail {

// Quarter and half turns with exact entries, so that a turned rectangle
// lands on whole numbers.
platform::AffineTransform halfTurn() { return { -1, 0, 0, -1, 0, 0 }; }
platform::AffineTransform quarterTurnCounterClockwise() { return { 0, 1, -1, 0, 0, 0 }; } // by π/2
platform::AffineTransform quarterTurnClockwise() { return { 0, -1, 1, 0, 0, 0 }; }        // by −π/2


} // namespace mp_images_print_job_processor_detail

void MPImagesPrintJobProcessor::printImage(const platform::ImageRef& image, const std::shared_ptr<GBPrintInfo>& info)
{
    m_threadAffinity.check();
    // With no list, printNextDocument() keeps m_currentImage and the transform already in the
    // settings, and nextAssetIndex() finds nothing to follow.
    m_images.clear();
    m_currentImage = image;
    setPrintInfo(info);
    setMultiJob(false);
    startPrinting();
}

void MPImagesPrintJobProcessor::printImages(const std::vector<MPAssetRef>& assets, const std::shared_ptr<GBPrintInfo>& info)
{
    m_threadAffinity.check();
    setImages(assets);
    // Drops the image of an earlier run. If setImages() kept nothing, printNextDocument() then
    // finds no image and ends the run.
    m_currentImage = nullptr;
    setPrintInfo(info);
    setMultiJob(assets.size() > 1);
    startPrinting();
}

void MPImagesPrintJobProcessor::setImages(const std::vector<MPAssetRef>& assets)
{
    if (&assets == &m_images)
        return;
    std::vector<MPAssetRef> valid;
    std::copy_if(assets.begin(), assets.end(), std::back_inserter(valid), [](const MPAssetRef& asset) { return asset && asset->isValid(); });
    m_images = std::move(valid);
}

// Validity is asked again here because an asset can become invalid after setImages() filtered it.
// With four photos, current index 1 and photo 2 now invalid, the result is 3. From kNoAssetIndex
// the loop does not start, so the answer stays kNoAssetIndex.
std::size_t MPImagesPrintJobProcessor::nextAssetIndex() const
{
    for (std::size_t index = m_currentAssetIndex + 1; index < m_images.size(); ++index)
        if (m_images[index] && m_images[index]->isValid())
            return index;
    return kNoAssetIndex;
}

void MPImagesPrintJobProcessor::startPrinting()
{
    MPJobProcessor::startPrinting();
    m_currentAssetIndex = 0;
    printNextDocument();
}

bool MPImagesPrintJobProcessor::isNextDocumentAvailable() const
{
    // A remaining photo is not enough: the base class's own condition must hold too.
    return MPJobProcessor::isNextDocumentAvailable() && nextAssetIndex() != kNoAssetIndex;
}

void MPImagesPrintJobProcessor::increaseDocumentIndex()
{
    // May store kNoAssetIndex; printNextDocument() checks the index against the list size before
    // using it, and then has no image.
    m_currentAssetIndex = nextAssetIndex();
}

void MPImagesPrintJobProcessor::printNextDocument()
{
    m_threadAffinity.check();
    if (!m_images.empty())
        m_currentImage = m_currentAssetIndex < m_images.size() ? m_images[m_currentAssetIndex]->fullResolutionImage() : nullptr;
    sendResolutionEvent();
    if (!m_currentImage) {
        // An unreadable photo is skipped without a job.
        if (nextAssetIndex() == kNoAssetIndex) {
            finishWithoutNextDocument();
            return;
        }
        increaseDocumentIndex();
        // Recurses once for each unreadable photo in a row. It ends because the index only moves
        // forward and the check above stops at the last one.
        printNextDocument();
        return;
    }
    auto info = printInfo();
    if (!info) {
        finishWithoutNextDocument();
        return;
    }
    if (info->isUnlimitedDevicePaperHeight() && info->paper()) {
        // Roll paper: each photo gets a paper of its own length.
        const auto& paper = info->paper();
        // The new paper must be set before transform() is taken below, since the layout reads the
        // page rectangle from these same settings.
        info->setPaper(GBPaperDescriptionManager::defaultManager()->makePaperWithNameImageSize(paper->name(), m_currentImage->size(),
            paper->margins(), info->devicePaperSize()));
    }
    info->setJobName(platform::localized("cImage"));
    // Only listed photos get their placement here; for a single image the caller's transform must
    // survive.
    if (!m_images.empty())
        info->setTransform(transform());
    auto image = m_currentImage;
    // The lambda refers to local variables, so it can be called only until this function returns.
    submitJob([&image, &info](GBPrinter& printer) { return printer.printImage(image, info); });
}

// Turns one job's percentage into that of the whole run, each photo counting 1/n. With 4 photos, 1
// printed and the job at 50, overall is (0.25 + 0.125) * 100 = 37.5, stored as 38, and the message
// names page 2 of 4. A single image has an empty list and keeps its job's own progress.
void MPImagesPrintJobProcessor::updateJobState(platform::Value& state)
{
    double n = static_cast<double>(m_images.size());
    if (n <= 0)
        return;
    double c = static_cast<double>(printedJobCount());
    double level = static_cast<double>(static_cast<float>(state["progressLevel"].realValue()));
    double overall = ((1.0 / n) * c + (level / 100.0) / n) * 100.0;
    state["progressLevel"] = static_cast<std::int64_t>(std::lround(std::max(0.0, overall)));
    state["progressMessage"] = NSString_MPExtension::stringWithPositionalArguments(platform::localized("cPrintingPage%1$dOf%2$DEllipsis"),
        { std::to_string(printedJobCount() + 1), std::to_string(m_images.size()) });
}

void MPImagesPrintJobProcessor::sendResolutionEvent() const
{
    // Read again for every hit: the user may have switched it meanwhile.
    if (!platform::UserDefaults::standardUserDefaults()->boolForKey(kMPGANEnableKey))
        return;
    platform::Size size = imageSize();
    char label[64];
    std::snprintf(label, sizeof label, "%dX%d", static_cast<int>(size.width), static_cast<int>(size.height));
    auto hit = MPGANHitBuilder::event("Printing", std::string("Photo resolution"), std::string(label), 0);
    hit[MPGANHitBuilder::customDimensionKey(1)] = MPGANUniqueUserIdentifier();
    if (auto tracker = MPGANEnvironment::environment().client()->defaultTracker())
        tracker->send(hit);
}

// Layout.

platform::Size MPImagesPrintJobProcessor::imageSize() const
{
    return m_currentImage ? m_currentImage->size() : platform::Size {};
}

platform::ImageOrientation MPImagesPrintJobProcessor::imageOrientation() const
{
    return m_currentImage ? m_currentImage->imageOrientation() : platform::ImageOrientation::Up;
}

bool MPImagesPrintJobProcessor::isLandscape() const
{
    platform::Size size = imageSize();
    // A square photo, or none at all, counts as portrait.
    return size.width > size.height;
}

bool MPImagesPrintJobProcessor::isPaperHeightLimited() const
{
    // Without settings the paper counts as cut sheet.
    return !(printInfo() && printInfo()->isUnlimitedDevicePaperHeight());
}

bool MPImagesPrintJobProcessor::hasContentSize() const
{
    auto composition = printInfo() ? printInfo()->contentComposition() : nullptr;
    return composition && composition->isContentSizeSpecified();
}

bool MPImagesPrintJobProcessor::hasFixedContentSize() const
{
    // hasContentSize() comes first: when it is true, both the settings and their composition
    // exist.
    return hasContentSize() && !printInfo()->contentComposition()->isCustomContentSize();
}

platform::Size MPImagesPrintJobProcessor::contentSize() const
{
    return hasContentSize() ? printInfo()->contentComposition()->contentSize() : platform::Size {};
}

platform::Size MPImagesPrintJobProcessor::orientedContentSize() const
{
    platform::Size size = contentSize();
    if (isLandscape())
        std::swap(size.width, size.height);
    return size;
}

platform::Rect MPImagesPrintJobProcessor::mediaBox() const
{
    return { { 0, 0 }, printInfo() ? printInfo()->paperSize() : platform::Size {} };
}

platform::Rect MPImagesPrintJobProcessor::printableArea() const
{
    platform::Rect pr = printInfo() ? printInfo()->pageRect() : platform::Rect {};
    // Flips the vertical axis: on a 792 point high paper, a page rectangle from y 10 to 710 gets
    // its bottom edge at 792 - 710 = 82.
    return { pr.x(), mediaBox().height() - pr.maxY(), pr.width(), pr.height() };
}

platform::Size MPImagesPrintJobProcessor::printingPaperSize() const
{
    platform::Size size = printInfo() ? printInfo()->paperSize() : platform::Size {};
    if (isLandscape())
        std::swap(size.width, size.height);
    return size;
}

platform::Rect MPImagesPrintJobProcessor::paperRect() const
{
    return { { 0, 0 }, printingPaperSize() };
}

platform::Rect MPImagesPrintJobProcessor::printingPageRect() const
{
    platform::Rect pr = printInfo() ? printInfo()->pageRect() : platform::Rect {};
    // Swaps the axes, margins included, so a landscape photo is laid out on a page lying on its
    // side; viewRotationCGTransform() turns it back. Roll paper is not swapped.
    if (isLandscape() && isPaperHeightLimited())
        return { pr.minY(), pr.minX(), pr.height(), pr.width() };
    return pr;
}

platform::Rect MPImagesPrintJobProcessor::pageRect() const
{
    platform::Rect r = printingPageRect().integral();
    // A fixed content size replaces the page itself, while a custom one leaves the page alone and
    // narrows only imageRect().
    if (hasFixedContentSize())
        return platform::rectFromCenter(r.center(), orientedContentSize());
    return r;
}

platform::Rect MPImagesPrintJobProcessor::imageRect() const
{
    platform::Rect page = pageRect();
    if (hasContentSize())
        return platform::rectFromCenter(page.center(), orientedContentSize());
    return page;
}

// Ratio of the exact page width to the whole-number width the layout used, so rounding does not
// change the printed size: 588.5 laid out as 589 gives about 0.999. A landscape photo on cut sheet
// compares the page height, because its axes were swapped. An empty width yields 1, which avoids a
// division by zero.
double MPImagesPrintJobProcessor::scaleFactor() const
{
    if (hasFixedContentSize()) {
        platform::Size size = contentSize();
        double width = imageRect().width();
        return width > 0 ? (isLandscape() ? size.height : size.width) / width : 1;
    }
    platform::Rect pr = printInfo() ? printInfo()->pageRect() : platform::Rect {};
    double width = pageRect().width();
    if (width <= 0)
        return 1;
    return (isLandscape() && isPaperHeightLimited() ? pr.height() : pr.width()) / width;
}

// A turn about the origin moves the picture to negative coordinates, and the translation brings it
// back. Stored 300 by 200 with Left, the upright size is 200 by 300: the turn gives x from -200 to
// 0, and adding the width 200 restores 0 to 200. This relies on imageSize() being the upright
// size.
platform::AffineTransform MPImagesPrintJobProcessor::imageRotationCGTransform() const
{
    using namespace mp_images_print_job_processor_detail;
    platform::Size size = imageSize();
    switch (imageOrientation()) {
    case platform::ImageOrientation::Down:
    case platform::ImageOrientation::DownMirrored:
        return halfTurn().concat(platform::AffineTransform::translation(size.width, size.height));
    case platform::ImageOrientation::Left:
    case platform::ImageOrientation::LeftMirrored:
        return quarterTurnCounterClockwise().concat(platform::AffineTransform::translation(size.width, 0));
    case platform::ImageOrientation::Right:
    case platform::ImageOrientation::RightMirrored:
        return quarterTurnClockwise().concat(platform::AffineTransform::translation(0, size.height));
    case platform::ImageOrientation::Up:
    case platform::ImageOrientation::UpMirrored:
        break;
    }
    return platform::AffineTransform::identity();
}

platform::AffineTransform MPImagesPrintJobProcessor::imageBaseCGTransform() const
{
    // The target starts at zero, so this matrix does not hold the image rectangle's position on
    // the page.
    GBPageLayoutManager layout(platform::Rect { { 0, 0 }, imageRect().size });
    layout.setPreserveEntireImage(true);
    // The turn comes first because the fit is computed for the upright size.
    return imageRotationCGTransform().concat(layout.transformForImageRect({ { 0, 0 }, imageSize() }));
}

platform::AffineTransform MPImagesPrintJobProcessor::imageCGTransform() const
{
    platform::Size size = imageSize();
    if (!printInfo() || printInfo()->contentMode() != 0 || size.isEmpty())
        return platform::AffineTransform::identity();
    // The whole-image fit becomes a fill that crops.
    platform::Rect page = pageRect();
    double sx = page.width() / size.width;
    double sy = page.height() / size.height;
    double low = std::min(sx, sy);
    if (low <= 0)
        return platform::AffineTransform::identity();
    // Ratio of the filling scale to the fitting one. For a 200 by 400 photo on a 600 by 800 page,
    // sx is 3 and sy is 2, so k is 1.5: the fitted 400 by 800 grows to 600 by 1200 and the excess
    // height is cropped.
    double k = std::max(sx, sy) / low;
    platform::Rect image = imageRect();
    // The translation keeps the centre of imageRect() fixed while everything around it grows.
    return { k, 0, 0, k, image.midX() * (1 - k), image.midY() * (1 - k) };
}

platform::AffineTransform MPImagesPrintJobProcessor::viewRotationCGTransform() const
{
    if (!isLandscape() || !isPaperHeightLimited())
        return platform::AffineTransform::identity();
    platform::Rect pr = printInfo() ? printInfo()->pageRect() : platform::Rect {};
    // The clockwise turn sends x to -y, so the sideways page's width, which is pr.height(), is
    // added back. It is divided by the scale because transform() scales last and multiplies it
    // again.
    return mp_images_print_job_processor_detail::quarterTurnClockwise().concat(platform::AffineTransform::translation(0, pr.height() / scaleFactor()));
}

platform::AffineTransform MPImagesPrintJobProcessor::centringTranslation() const
{
    if (!hasContentSize())
        return platform::AffineTransform::identity();
    platform::Rect pr = printInfo()->pageRect();
    platform::Size cs = contentSize();
    double s = scaleFactor();
    // This offset applies before the quarter turn, so the page's height is the horizontal
    // direction here. With a 600 by 800 page, content 300 by 400 and scale 1, a landscape photo
    // moves by 200 and 150.
    if (isLandscape())
        return platform::AffineTransform::translation((pr.height() - cs.height) / 2 / s, (pr.width() - cs.width) / 2 / s);
    return platform::AffineTransform::translation((pr.width() - cs.width) / 2 / s, (pr.height() - cs.height) / 2 / s);
}

// The order matters, as each step works in the coordinates the previous one leaves: upright and
// fitted, filled, centred, turned onto the sheet, then scaled. Moving the scale forward would
// break the two translations that were divided by s.
platform::AffineTransform MPImagesPrintJobProcessor::transform() const
{
    double s = scaleFactor();
    return imageBaseCGTransform()
        .concat(imageCGTransform())
        .concat(centringTranslation())
        .concat(viewRotationCGTransform())
        .concat(platform::AffineTransform::scale(s, s));
}
