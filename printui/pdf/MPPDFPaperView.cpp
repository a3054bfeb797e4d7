/*
 * Previews one PDF page on a sheet of paper: nested views for the sheet, its printable area and
 * the page image are pinned to each other, and layout changes just the constants of those
 * constraints. create starts the view in a loading state with a progress indicator, which setImage
 * ends. On each layout pass refreshConstraints gets the sheet, printable area and image rectangles
 * from previewGeometry in paper units, then scales them to fit the view. shouldApplyAutoRotation
 * decides whether a landscape page turns the image or the sheet, so setImage and
 * refreshConstraints must both go by it.
 */
#include "printui/pdf/MPPDFPaperView.h"

#include <algorithm>
#include <cmath>

#include "PrintKit/PrintService/Spool/MPPDFHelper.h"
#include "core/system/UIDevice+MPExtension.h"
#include "ui/UIView+MPExtension.h"

PLATFORM_DEFINE_CLASS(MPPDFPaperView);

namespace pdf_paper_view_detail {

// The paper lies on the view at this share of the size that would fit.
constexpr double kPaperFill = 0.964;
// The device paper counts as known above this size on both sides.
constexpr double kKnownPaperSide = 0.001;

platform::LayoutConstraintRef pin(const platform::ViewRef& inner, const platform::ViewRef& outer, platform::LayoutAttribute edge)
{
    using platform::LayoutAttribute;
    // Constants are distances inwards: the outer edge comes first on the
    // right and at the bottom.
    bool outerFirst = edge == LayoutAttribute::Right || edge == LayoutAttribute::Bottom;
    auto constraint = outerFirst ? platform::LayoutConstraint::make(outer, edge, platform::LayoutRelation::Equal, inner, edge)
                                 : platform::LayoutConstraint::make(inner, edge, platform::LayoutRelation::Equal, outer, edge);
    // Activated at once, so the inner view must already have been added to the outer one, as
    // loadInterface does before each group of calls.
    constraint->setActive(true);
    return constraint;
}

void setConstant(const platform::LayoutConstraintRef& constraint, double value)
{
    // refreshConstraints runs in every layout pass; skipping equal values keeps an unchanged pass
    // from asking for another.
    if (constraint->constant() != value)
        constraint->setConstant(value);
}

} // namespace pdf_paper_view_detail

std::shared_ptr<MPPDFPaperView> MPPDFPaperView::create(platform::Rect frame, std::shared_ptr<platform::PDFPage> page,
    std::shared_ptr<GBPrintInfo> printInfo)
{
    auto view = platform::makeView<MPPDFPaperView>(frame);
    view->m_loading = true;
    view->loadInterface();
    view->m_printInfo = std::move(printInfo);
    // Stored directly and not through setPDFPage, as the new view has had no earlier page to lay
    // out again.
    view->m_page = std::move(page);
    view->progressController()->showInView(*view);
    return view;
}

MPPDFPaperView::~MPPDFPaperView() = default;

// The views nest as content, sheet, printable area and image, each held by its parent. The order
// matters: a parent must exist before its child is added and pinned.
void MPPDFPaperView::loadInterface()
{
    using platform::LayoutAttribute;
    using pdf_paper_view_detail::pin;
    m_contentView = platform::makeView<platform::View>();
    m_contentView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_contentView->setBackgroundColor(std::nullopt);
    addSubview(m_contentView);
    UIView_MPExtension::fillInSuperview(*m_contentView);

    // The sheet: white, with a soft shadow below.
    m_paperView = platform::makeView<platform::View>();
    m_paperView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_paperView->setBackgroundColor(platform::Color::whiteColor());
    m_paperView->setShadow(platform::Color::black(), 0.35, { 0, 2 }, 4);
    m_contentView->addSubview(m_paperView);
    m_paperLeft = pin(m_paperView, m_contentView, LayoutAttribute::Left);
    m_paperRight = pin(m_paperView, m_contentView, LayoutAttribute::Right);
    m_paperTop = pin(m_paperView, m_contentView, LayoutAttribute::Top);
    m_paperBottom = pin(m_paperView, m_contentView, LayoutAttribute::Bottom);
    // An empty sheet keeps this distance from the edges until a page
    // gives it a size.
    for (const auto& constraint : { m_paperLeft, m_paperRight, m_paperTop, m_paperBottom })
        constraint->setConstant(20);

    // The printable area: what lies outside it is not printed.
    m_pageView = platform::makeView<platform::View>();
    m_pageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_pageView->setBackgroundColor(std::nullopt);
    // An image larger than the printable area gets negative constants, and this clips the
    // overhang.
    m_pageView->setClipsToBounds(true);
    m_paperView->addSubview(m_pageView);
    m_pageLeft = pin(m_pageView, m_paperView, LayoutAttribute::Left);
    m_pageRight = pin(m_pageView, m_paperView, LayoutAttribute::Right);
    m_pageTop = pin(m_pageView, m_paperView, LayoutAttribute::Top);
    m_pageBottom = pin(m_pageView, m_paperView, LayoutAttribute::Bottom);

    m_imageView = platform::makeView<platform::ImageView>();
    m_imageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Filling does not distort the page as long as the image's frame already has the page's
    // proportions, which previewGeometry works out for flexible paper.
    m_imageView->setContentMode(platform::ContentMode::ScaleToFill);
    m_pageView->addSubview(m_imageView);
    m_imageLeft = pin(m_imageView, m_pageView, LayoutAttribute::Left);
    m_imageRight = pin(m_imageView, m_pageView, LayoutAttribute::Right);
    m_imageTop = pin(m_imageView, m_pageView, LayoutAttribute::Top);
    m_imageBottom = pin(m_imageView, m_pageView, LayoutAttribute::Bottom);
}

// setImage drops the controller, so a call after that makes a fresh one.
std::shared_ptr<MPProgressViewController> MPPDFPaperView::progressController()
{
    if (!m_progressController)
        m_progressController = std::make_shared<MPProgressViewController>(MPActivityIndicatorView::Medium);
    return m_progressController;
}

void MPPDFPaperView::setPDFPage(std::shared_ptr<platform::PDFPage> page)
{
    // Compares the pointers, not the contents: another object for the same page still causes a
    // layout.
    if (page == m_page)
        return;
    m_page = std::move(page);
    setNeedsLayout();
}

void MPPDFPaperView::setImage(std::shared_ptr<platform::Image> image)
{
    // The turn is decided from the print info and page held at this moment, so both should be set
    // before the image. A null image skips the turn but still ends the loading state.
    if (image && shouldApplyAutoRotation())
        image = platform::Image::fromImage(*image, 1, platform::ImageOrientation::Left);
    m_imageView->setImage(std::move(image));
    // Tests the member and not progressController(), which would create an indicator just to
    // dismiss it.
    if (m_progressController) {
        m_progressController->dismiss();
        m_progressController.reset();
    }
    m_loading = false;
}

bool MPPDFPaperView::shouldApplyAutoRotation() const
{
    if (!m_printInfo)
        return false;
    std::optional<platform::Size> pageSize;
    if (m_page)
        pageSize = MPPDFHelper::pageSizeWithPDFPage(*m_page);
    // Orientation 1 is the one for which previewGeometry swaps the page's sides. On paper of
    // unlimited height the sheet keeps its direction and the image is turned; otherwise the sheet
    // itself is turned.
    return m_printInfo->printOrientationForPDFPage(pageSize) == 1 && m_printInfo->isUnlimitedDevicePaperHeight();
}

void MPPDFPaperView::layoutSubviews()
{
    // The constants first, so that this pass already places the sheet.
    refreshConstraints();
    View::layoutSubviews();
}

void MPPDFPaperView::previewPaperSize(platform::Size* paperSize, platform::Rect* pageRect, platform::Rect* imageRect,
    const platform::PDFPage* page, bool rotated) const
{
    // Nothing is written without print info, so callers should give the variables a value first.
    // Each of the three pointers may be null.
    if (!m_printInfo)
        return;
    std::optional<platform::Size> pageSize;
    if (page)
        pageSize = MPPDFHelper::pageSizeWithPDFPage(*page);
    MPPDFPreviewGeometry geometry = previewGeometry(*m_printInfo, pageSize, rotated);
    if (paperSize)
        *paperSize = geometry.paperSize;
    if (pageRect)
        *pageRect = geometry.pageRect;
    if (imageRect)
        *imageRect = geometry.imageRect;
}

// Works in the paper's units, without regard to the view's size. The image rectangle is relative
// to the printable area, not to the sheet, and may reach beyond it.
MPPDFPreviewGeometry MPPDFPaperView::previewGeometry(const GBPrintInfo& info, std::optional<platform::Size> pageSize, bool rotated)
{
    const unsigned orientation = info.printOrientationForPDFPage(pageSize);
    const platform::Size device = info.devicePaperSize();
    const auto& paper = info.paper();
    MPPDFPreviewGeometry result;
    if (!(device.width > pdf_paper_view_detail::kKnownPaperSide && device.height > pdf_paper_view_detail::kKnownPaperSide && paper
            && paper->isFlexible())) {
        // Taken when the device size is unknown, or the paper is missing or not flexible: the
        // print info supplies the sizes and the image covers the whole printable area. Below this
        // branch the paper is known to be non-null.
        result.paperSize = info.paperSizeForPrintOrientation(orientation);
        result.pageRect = info.pageRectForPrintOrientation(orientation);
        result.imageRect = { 0, 0, result.pageRect.width(), result.pageRect.height() };
        return result;
    }

    // A roll or a loaded paper of known size: the sheet is as long as
    // what prints on it.
    const double a = device.width, b = device.height;
    const double l = paper->leftMargin(), r = paper->rightMargin(), t = paper->topMargin(), bottom = paper->bottomMargin();
    double n = a - l - r;
    const double h = b - t - bottom;
    // Without a page size both sides are 0; the fitted case then uses a scale of 1 and an empty
    // image, with no division by zero.
    platform::Size page = pageSize.value_or(platform::Size {});
    double pw = page.width, ph = page.height;
    if (orientation == 1)
        std::swap(pw, ph);
    const bool unlimited = info.isUnlimitedDevicePaperHeight();
    double g = h;
    platform::Rect image;
    if (paper->name() == "Auto" && !GBPrintInfo::isDocumentDimensionExceedsPaperDimension(pw, a)
        && !GBPrintInfo::isDocumentDimensionExceedsPaperDimension(ph, b)) {
        // Actual size.
        g = unlimited ? ph : h;
        // A page smaller than the printable area both ways lies at its top left. Otherwise it is
        // centred and may overhang: 210 wide on a printable 200 gives x = -5, so 5 is cut off at
        // each side. With unlimited height g equals ph, so y is 0.
        if (pw < n && ph < h)
            image = { 0, 0, pw, ph };
        else
            image = { -(pw - n) / 2, -(ph - g) / 2, pw, ph };
    } else {
        // Fitted into the printable width and height.
        double sx = pw > 0 ? n / pw : 1;
        double sy = ph > 0 ? h / ph : 1;
        // The smaller scale keeps the whole page visible, and it may exceed 1. A 400 x 400 page on
        // a printable 200 x 280 has scales 0.5 and 0.7, so it becomes 200 x 200.
        double s = std::min(sx, sy);
        image = { 0, 0, pw * s, ph * s };
        // The printable area shrinks to the image: in that example g drops from 280 to 200 and the
        // sheet is 200 plus the top and bottom margins long.
        if (unlimited) {
            n = pw * s;
            g = ph * s;
        }
    }
    if (!rotated || orientation != 1) {
        result.paperSize = { n + l + r, g + t + bottom };
        result.pageRect = { l, t, n, g };
        result.imageRect = image;
    } else {
        result.paperSize = { g + t + bottom, n + l + r };
        result.pageRect = { t, l, g, n };
        // A quarter turn clockwise: with g = 280, an image at (0, 0) of 200 x 100 moves to (180,
        // 0) and becomes 100 x 200, its top now along the right side.
        result.imageRect = { g - (image.y() + image.height()), image.x(), image.height(), image.width() };
    }
    return result;
}

void MPPDFPaperView::refreshConstraints()
{
    using pdf_paper_view_detail::setConstant;
    // A layout pass before loadInterface has no constraints to set.
    if (!m_paperView)
        return;
    const platform::Size f = bounds().size;
    if (!m_page) {
        // An empty sheet: narrower on the tablet, as the interface file
        // leaves it on the phone.
        if (UIDevice_MPExtension::iPadInterface()) {
            // The sheet keeps three sevenths of the width: in a 700-point view each side is 200,
            // leaving 300. Top and bottom are not touched here.
            setConstant(m_paperLeft, f.width / 3.5);
            setConstant(m_paperRight, f.width / 3.5);
        }
        return;
    }
    if (!m_printInfo)
        return;
    // The last argument asks for a turned sheet, which takes effect only for orientation 1. It is
    // the opposite of the image's own turn, so that the page is turned by one of them and not by
    // both.
    MPPDFPreviewGeometry geometry = previewGeometry(*m_printInfo, MPPDFHelper::pageSizeWithPDFPage(*m_page), !shouldApplyAutoRotation());
    const platform::Size paper = geometry.paperSize;
    // A sheet without area (no paper chosen) or a view without area has
    // nothing to scale to: the constants stay as they are.
    if (!(paper.width > 0 && paper.height > 0 && f.width > 0 && f.height > 0))
        return;
    // A 210 x 297 sheet in a 300 x 400 view is limited by its height: 400 / 297 times 0.964 is
    // about 1.298. The sheet is then about 272.6 x 385.6, with rounded insets of 14 at the sides
    // and 7 above and below.
    const double s = pdf_paper_view_detail::kPaperFill * std::min(f.width / paper.width, f.height / paper.height);
    auto round = [](double v) { return std::round(v); };
    setConstant(m_paperLeft, round((f.width - paper.width * s) / 2));
    setConstant(m_paperRight, round((f.width - paper.width * s) / 2));
    setConstant(m_paperTop, round((f.height - paper.height * s) / 2));
    setConstant(m_paperBottom, round((f.height - paper.height * s) / 2));

    const auto& chosen = m_printInfo->paper();
    const double l = chosen ? chosen->leftMargin() : 0, t = chosen ? chosen->topMargin() : 0;
    const double r = chosen ? chosen->rightMargin() : 0, b = chosen ? chosen->bottomMargin() : 0;
    // On a sheet lying on its side the margins move round clockwise with it: bottom to left, left
    // to top, top to right and right to bottom. This matches the direction in which
    // previewGeometry turns the image.
    if (!m_printInfo->isUnlimitedDevicePaperHeight() && paper.width > paper.height) {
        setConstant(m_pageLeft, round(s * b));
        setConstant(m_pageTop, round(s * l));
        setConstant(m_pageRight, round(s * t));
        setConstant(m_pageBottom, round(s * r));
    } else {
        setConstant(m_pageLeft, round(s * l));
        setConstant(m_pageTop, round(s * t));
        setConstant(m_pageRight, round(s * r));
        setConstant(m_pageBottom, round(s * b));
    }

    const platform::Rect& q = geometry.pageRect;
    const platform::Rect& i = geometry.imageRect;
    // Insets from the printable area, whose size alone is used here. An image 210 wide at x = -5
    // in an area 200 wide has a right inset of 200 - 205 = -5; at a scale of 1.2 both sides get
    // -6, and the overhang is clipped.
    setConstant(m_imageLeft, round(s * i.x()));
    setConstant(m_imageTop, round(s * i.y()));
    setConstant(m_imageRight, round(s * (q.width() - (i.x() + i.width()))));
    setConstant(m_imageBottom, round(s * (q.height() - (i.y() + i.height()))));
}
