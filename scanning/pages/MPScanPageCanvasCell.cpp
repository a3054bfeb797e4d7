/*
 * Builds a page card and keeps its image, number and selection frame in step with the state set
 * from outside. The constructor fixes the layout except for the canvas's aspect, which setScanPage
 * adds from the preview image. Selection and crop mode arrive separately, and both lead to
 * updateSelectionUI, which derives the frame's look from the pair. For reuse the margins, frame,
 * image and label text are reset, while crop mode, the page number and the aspect constraint stay
 * until they are set again.
 */
#include "scanning/pages/MPScanPageCanvasCell.h"

#include <string>

#include "platform/graphics/Image.h"
#include "scanning/MPScanPage.h"

PLATFORM_DEFINE_CLASS(MPScanPageCanvasCell);

namespace scan_page_cell_detail {

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;

// A constraint between two views, at a priority below required when given.
platform::LayoutConstraintRef pin(const platform::ViewRef& first, LayoutAttribute a1, LayoutRelation relation,
    const platform::ViewRef& second, LayoutAttribute a2, double constant, double priority = platform::priority::required)
{
    auto constraint = LayoutConstraint::make(first, a1, relation, second, a2, 1, constant);
    constraint->setPriority(priority);
    return constraint;
}

} // namespace scan_page_cell_detail

MPScanPageCanvasCell::MPScanPageCanvasCell()
{
    using namespace scan_page_cell_detail;
    using A = LayoutAttribute;
    using R = LayoutRelation;
    m_imageCanvas = platform::makeView<MPScanCanvasView>();
    m_pageNumberLabel = platform::makeView<platform::Label>();
    m_pageNumberLabel->setTextAlignment(platform::TextAlignment::Center);
    auto content = contentViewRef();
    content->addSubview(m_imageCanvas);
    content->addSubview(m_pageNumberLabel);
    m_imageCanvas->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_pageNumberLabel->setTranslatesAutoresizingMaskIntoConstraints(false);

    // The label along the bottom; the canvas as large as fits above it,
    // centred (its aspect constraint comes with the page image).
    const double m = kCanvasMargin;
    // Width and height both aim to fill the space, but below required priority, so that one can
    // give way to the aspect constraint. In a 300 by 432 card the space is 284 by 400, and a page
    // of ratio 0.5 becomes 200 by 400. The vertical centre moves by (8 - 24) / 2 = -8, to the
    // middle between the top margin and the label.
    LayoutConstraint::activate({
        pin(m_pageNumberLabel, A::Left, R::Equal, content, A::Left, m),
        pin(m_pageNumberLabel, A::Right, R::Equal, content, A::Right, -m),
        pin(m_pageNumberLabel, A::Bottom, R::Equal, content, A::Bottom, 0),
        LayoutConstraint::make(m_pageNumberLabel, A::Height, R::Equal, kLabelHeight),
        pin(m_imageCanvas, A::CenterX, R::Equal, content, A::CenterX, 0),
        pin(m_imageCanvas, A::CenterY, R::Equal, content, A::CenterY, (m - kLabelHeight) / 2),
        pin(m_imageCanvas, A::Top, R::GreaterThanOrEqual, content, A::Top, m),
        pin(m_imageCanvas, A::Bottom, R::LessThanOrEqual, m_pageNumberLabel, A::Top, 0),
        pin(m_imageCanvas, A::Width, R::LessThanOrEqual, content, A::Width, -2 * m),
        pin(m_imageCanvas, A::Width, R::Equal, content, A::Width, -2 * m, platform::priority::defaultHigh),
        pin(m_imageCanvas, A::Height, R::Equal, content, A::Height, -(m + kLabelHeight), platform::priority::defaultHigh),
    });
    updateSelectionUI();
}

void MPScanPageCanvasCell::setScanPage(const std::shared_ptr<MPScanPage>& page)
{
    m_scanPage = page;
    auto image = page ? page->previewImage() : nullptr;
    // A page without a preview is stored, but the canvas keeps its image and aspect. The same
    // image again needs no new constraint.
    if (!image || image == m_imageCanvas->image())
        return;
    m_imageCanvas->setImage(image);
    // Two aspect constraints with different ratios could not both hold, so the old one goes first.
    if (m_canvasAspectRatioConstraint)
        m_imageCanvas->removeConstraint(m_canvasAspectRatioConstraint);
    const auto size = image->size();
    const double ratio = size.height > 0 ? size.width / size.height : 1;
    m_canvasAspectRatioConstraint = platform::LayoutConstraint::make(m_imageCanvas, platform::LayoutAttribute::Width,
        platform::LayoutRelation::Equal, m_imageCanvas, platform::LayoutAttribute::Height, ratio, 0);
    m_imageCanvas->addConstraint(m_canvasAspectRatioConstraint);
}

void MPScanPageCanvasCell::clearScanPage()
{
    m_scanPage = nullptr;
    m_imageCanvas->setImage(nullptr);
}

void MPScanPageCanvasCell::setScanPageNumber(std::size_t number)
{
    // The empty text is tested too because prepareForReuse clears the label but not the number: a
    // card reused for the same page, or a new card for page 0, would otherwise stay blank.
    if (number != m_scanPageNumber || m_pageNumberLabel->text().empty())
        m_pageNumberLabel->setText(std::to_string(number + 1));
    m_scanPageNumber = number;
}

void MPScanPageCanvasCell::setInCropMode(bool inCropMode)
{
    m_inCropMode = inCropMode;
    updateSelectionUI();
}

void MPScanPageCanvasCell::setSelected(bool selected)
{
    // The base class goes first, since updateSelectionUI reads isSelected().
    platform::CollectionViewCell::setSelected(selected);
    updateSelectionUI();
}

void MPScanPageCanvasCell::updateSelectionUI()
{
    // Without a frame the states are only remembered; they show at the next call after one is
    // attached.
    auto selection = selectionView();
    if (!selection)
        return;
    selection->setHidden(!isSelected() && !m_inCropMode);
    const bool editable = isSelected() && m_inCropMode;
    selection->hideKnobs(!editable);
    // Only the frame that shows its knobs may be dragged: a plain frame
    // (outside crop mode, or on another card) is for looking at.
    selection->setUserInteractionEnabled(editable);
}

void MPScanPageCanvasCell::prepareForReuse()
{
    // The margins go first because the scan area depends on them: read earlier, it would give the
    // frame the last page's crop.
    m_imageCanvas->setLeftTopMargin({});
    m_imageCanvas->setRightBottomMargin({});
    if (auto selection = selectionView()) {
        selection->setSelectionBorderRect(m_imageCanvas->scanAreaRect());
        selection->hideKnobs(true);
    }
    m_imageCanvas->setImage(nullptr);
    m_pageNumberLabel->setText("");
    m_imageCanvas->setNeedsLayout();
    m_imageCanvas->layoutIfNeeded();
    platform::CollectionViewCell::prepareForReuse();
}
