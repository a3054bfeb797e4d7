/*
 * Works out where a sheet of paper, its printable area and the content lie inside a view, paints
 * the sheet, and shades what lies around the printable area in a separate cover view. The
 * rectangles build on one another: the sheet is fitted to the bounds, the page area is scaled from
 * the sheet, and the image is placed by the page area. They are computed afresh at each call from
 * the print info, the image size and the autolayout flag, so the setters need only ask for a
 * redraw. The cover takes its rectangles from the paper view and uses them unconverted, so both
 * views must share the same origin and size.
 */
#include "printui/preview/GBImagePaperView.h"

#include <algorithm>

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "platform/graphics/GraphicsContext.h"
#include "ui/UIColor+KELColors.h"

PLATFORM_DEFINE_CLASS(GBImagePaperView);
PLATFORM_DEFINE_CLASS(GBPaperCoverView);

namespace image_paper_view_detail {

// Each side of the fitted sheet gives up this share of its length.
constexpr double kSheetInset = 0.06;

platform::Color sheetEdgeColor() { return platform::Color::lightGray(); }

// `outer` less `inner` (which lies inside it): what an even-odd fill of the
// two rectangles paints.
void fillFrameBetween(platform::GraphicsContext& context, const platform::Rect& outer, const platform::Rect& inner)
{
    // The inner rectangle can reach past the outer one, for instance when the content is larger
    // than the paper. Clamping its edges keeps the strips below from getting negative sizes or
    // painting outside.
    const double left = std::clamp(inner.minX(), outer.minX(), outer.maxX());
    const double right = std::clamp(inner.maxX(), outer.minX(), outer.maxX());
    const double top = std::clamp(inner.minY(), outer.minY(), outer.maxY());
    const double bottom = std::clamp(inner.maxY(), outer.minY(), outer.maxY());
    // The strips must not overlap, because a half-transparent colour would come out darker where
    // two meet. Top and bottom take the full width and the sides only the height between. With
    // outer 100 x 100 at the origin and inner { 10, 20, 50, 60 } they are 100 x 20, 100 x 20, 10 x
    // 60 and 40 x 60, together 7000 = 10000 - 3000.
    context.fillRect({ outer.minX(), outer.minY(), outer.width(), top - outer.minY() });
    context.fillRect({ outer.minX(), bottom, outer.width(), outer.maxY() - bottom });
    context.fillRect({ outer.minX(), top, left - outer.minX(), bottom - top });
    context.fillRect({ right, top, outer.maxX() - right, bottom - top });
}

} // namespace image_paper_view_detail

GBImagePaperView::GBImagePaperView() { setUp(); }

GBImagePaperView::GBImagePaperView(const platform::Rect& frame)
    : platform::View(frame)
{
    setUp();
}

GBImagePaperView::GBImagePaperView(std::shared_ptr<GBPrintInfo> printInfo)
    : m_printInfo(std::move(printInfo))
{
    setUp();
}

void GBImagePaperView::setUp()
{
    m_allowAutolayout = true;
    setBackgroundColor(UIColor_KELColors::lightGrayBackgroundColor());
}

void GBImagePaperView::setPrintInfo(std::shared_ptr<GBPrintInfo> printInfo)
{
    m_printInfo = std::move(printInfo);
    setNeedsDisplay();
}

void GBImagePaperView::setAllowAutolayout(bool allow)
{
    m_allowAutolayout = allow;
    setNeedsDisplay();
}

void GBImagePaperView::setImageSize(platform::Size size)
{
    m_imageSize = size;
    setNeedsDisplay();
}

// Only the comparison of the two sides matters, so pixels serve as well as points. A square image,
// or one whose size is still zero, counts as upright.
bool GBImagePaperView::isSideways() const { return m_allowAutolayout && m_imageSize.width > m_imageSize.height; }

platform::Size GBImagePaperView::printingPaperSize() const
{
    // The zero size makes paperRect and pageRect return empty rectangles, so without print info
    // nothing is drawn.
    if (!m_printInfo)
        return {};
    platform::Size size = m_printInfo->paperSize();
    return isSideways() ? platform::Size { size.height, size.width } : size;
}

platform::Rect GBImagePaperView::printingPageRect() const
{
    if (!m_printInfo)
        return {};
    platform::Rect page = m_printInfo->pageRect();
    // Swapping x with y and width with height mirrors the area across the diagonal, so the left
    // margin becomes the top one: { 18, 36, 576, 700 } turns into { 36, 18, 700, 576 }. It must
    // swap under the same condition as the paper size, or the area would not fit the sheet.
    return isSideways() ? platform::Rect { page.y(), page.x(), page.height(), page.width() } : page;
}

bool GBImagePaperView::hasContentSize() const
{
    auto composition = m_printInfo ? m_printInfo->contentComposition() : nullptr;
    return composition && composition->isContentSizeSpecified();
}

platform::Size GBImagePaperView::printingContentSize() const
{
    auto composition = m_printInfo ? m_printInfo->contentComposition() : nullptr;
    if (!composition)
        return {};
    platform::Size size = composition->contentSize();
    return isSideways() ? platform::Size { size.height, size.width } : size;
}

platform::Rect GBImagePaperView::paperRect() const
{
    const platform::Size box = bounds().size;
    const platform::Size paper = printingPaperSize();
    // Keeps the divisions below from dividing by zero.
    if (paper.width <= 0 || paper.height <= 0)
        return {};
    // The smaller ratio lets the whole sheet fit. Letter in 320 x 480 gives min(0.606, 0.523), so
    // the sheet is 320 x 414.1 before the inset.
    const double s = std::min(box.height / paper.height, box.width / paper.width);
    const double width = paper.width * s, height = paper.height * s;
    platform::Rect fitted { (box.width - width) / 2, (box.height - height) / 2, width, height };
    // The inset is a share of each side, not a fixed distance, so the sheet keeps the paper's
    // proportions. In the same example 19.2 and 24.8 points go from each edge, leaving about 281.6
    // x 364.4.
    const double dx = image_paper_view_detail::kSheetInset * width, dy = image_paper_view_detail::kSheetInset * height;
    return { fitted.x() + dx, fitted.y() + dy, width - 2 * dx, height - 2 * dy };
}

platform::Rect GBImagePaperView::pageRect() const
{
    const platform::Rect sheet = paperRect();
    const platform::Size paper = printingPaperSize();
    // Also covers missing print info, whose paper size is zero; m_printInfo can therefore be used
    // below without another check.
    if (paper.width <= 0)
        return {};
    // One factor serves both directions because the sheet has the paper's proportions. A sheet
    // 281.6 wide for 612-point paper gives 0.46, so an 18-point margin shows as 8.3.
    const double k = sheet.width() / paper.width;
    const platform::Rect q = printingPageRect();
    platform::Rect page { sheet.minX() + k * q.minX(), sheet.minY() + k * q.minY(), k * q.width(), k * q.height() };
    auto composition = m_printInfo->contentComposition();
    // A specified content size that is not custom takes the place of the printable area, centred
    // on it. hasContentSize comes first because it also makes sure that the composition exists.
    if (hasContentSize() && !composition->isCustomContentSize()) {
        const platform::Size c = printingContentSize();
        const double w = k * c.width, h = k * c.height;
        page = { page.midX() - w / 2, page.midY() - h / 2, w, h };
    }
    return page;
}

platform::Rect GBImagePaperView::imageRect() const
{
    const platform::Rect page = pageRect();
    // With no size specified, the image takes the whole page area.
    if (!hasContentSize())
        return page;
    const platform::Rect sheet = paperRect();
    const platform::Size paper = printingPaperSize();
    const platform::Size c = printingContentSize();
    const double w = sheet.width() / paper.width * c.width, h = sheet.height() / paper.height * c.height;
    // With autolayout the content is centred in the page area; otherwise it starts at the area's
    // top left corner. For a size that is not custom, pageRect already has these dimensions, so
    // both ways give the same place.
    if (m_allowAutolayout)
        return { page.midX() - w / 2, page.midY() - h / 2, w, h };
    return { page.minX(), page.minY(), w, h };
}

void GBImagePaperView::draw(platform::GraphicsContext& context, const platform::Rect&)
{
    const platform::Rect sheet = paperRect();
    // The sheet is empty when print info is missing or the view has no size.
    if (sheet.width() <= 0 || sheet.height() <= 0)
        return;
    context.setFillColor(platform::Color::whiteColor());
    context.fillRect(sheet);
    context.setLineWidth(1.0);
    context.setStrokeColor(image_paper_view_detail::sheetEdgeColor());
    context.strokeRect(sheet);
}

GBPaperCoverView::GBPaperCoverView() { setUp(); }

GBPaperCoverView::GBPaperCoverView(const platform::Rect& frame)
    : platform::View(frame)
{
    setUp();
}

GBPaperCoverView::GBPaperCoverView(std::shared_ptr<GBImagePaperView> paperView)
    : m_paperView(std::move(paperView))
{
    setUp();
}

void GBPaperCoverView::setUp()
{
    // The shades are half transparent, so the view must not claim to be opaque, or what lies
    // beneath might not be drawn. Switching interaction off lets touches through to the views
    // below.
    setOpaque(false);
    setUserInteractionEnabled(false);
    setExclusiveTouch(false);
}

platform::Color GBPaperCoverView::externalShadeColor() { return platform::Color(0, 0, 0, 0.5); }

platform::Color GBPaperCoverView::internalShadeColor() { return platform::Color(2.0 / 3, 2.0 / 3, 2.0 / 3, 0.5); }

void GBPaperCoverView::draw(platform::GraphicsContext& context, const platform::Rect&)
{
    if (!m_paperView)
        return;
    const platform::Rect sheet = m_paperView->paperRect();
    context.setFillColor(externalShadeColor());
    // Shades from the view's edges to the sheet. When the sheet is empty, the bottom strip alone
    // covers the whole view.
    image_paper_view_detail::fillFrameBetween(context, bounds(), sheet);
    context.setFillColor(internalShadeColor());
    // Shades the margins, from the sheet's edge to the printable area, which itself stays clear.
    image_paper_view_detail::fillFrameBetween(context, sheet, m_paperView->pageRect());
}
