#include "ContentProviders/DocumentsStorage/Screens/MPStoredDocumentViewController.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PDFFile.h"
#include "platform/ui/Screen.h"

PLATFORM_DEFINE_CLASS(MPStoredDocumentViewController);

using namespace platform;

namespace stored_document_viewer_detail {

enum class Kind { None, Picture, PDF };

// The picture types the viewer takes, as the document types know them.
constexpr std::array<std::string_view, 15> kPictureTypes { "image/x-win-bitmap", "application/x-win-bitmap", "image/gif", "image/tiff",
    "image/bmp", "image/bmpf", "image/png", "image/jpeg", "image/xbm", "image/xbitmap", "image/x-xbitmap", "image/icon",
    "image/vnd.microsoft.icon", "image/ico", "image/x-icon" };

Kind kindOf(const MPStorageItemRef& item)
{
    auto document = item ? item->document() : nullptr;
    auto type = document ? document->MIMEType() : std::nullopt;
    if (!type)
        return Kind::None;
    std::string lower = *type;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "application/pdf")
        return Kind::PDF;
    if (std::find(kPictureTypes.begin(), kPictureTypes.end(), lower) != kPictureTypes.end())
        return Kind::Picture;
    return Kind::None;
}

} // namespace stored_document_viewer_detail

MPStoredDocumentViewController::MPStoredDocumentViewController(MPStorageItemRef item) : m_documentItem(std::move(item)) { }

bool MPStoredDocumentViewController::canShowItem(const MPStorageItemRef& item)
{
    return stored_document_viewer_detail::kindOf(item) != stored_document_viewer_detail::Kind::None;
}

void MPStoredDocumentViewController::loadView()
{
    m_scrollView = makeView<ScrollView>(Rect { 0, 0, 320, 480 });
    m_scrollView->setBackgroundColor(Color::groupTableViewBackground());
    m_scrollView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    setView(m_scrollView);
}

void MPStoredDocumentViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    const double width = view()->bounds().width();
    if (width > 2 * kPageMargin && std::fabs(width - m_shownWidth) >= 1)
        showPages(width);
}

void MPStoredDocumentViewController::showPages(double width)
{
    using namespace stored_document_viewer_detail;
    m_shownWidth = width;
    for (const auto& page : m_pageViews)
        page->removeFromSuperview();
    m_pageViews.clear();
    auto document = m_documentItem ? m_documentItem->document() : nullptr;
    if (!document)
        return;
    const std::string path = document->URL().path();
    const double scale = std::max(1.0, Screen::main().scale());
    switch (kindOf(m_documentItem)) {
    case Kind::Picture:
        showPicture(path, width, scale);
        break;
    case Kind::PDF:
        showPDF(path, width, scale);
        break;
    case Kind::None:
        break;
    }
}

void MPStoredDocumentViewController::showPicture(const std::string& path, double width, double scale)
{
    // Fitted into the screen, never enlarged past its own pixels.
    const Size box { width - 2 * kPageMargin, std::max(1.0, view()->bounds().height() - 2 * kPageMargin) };
    auto read = Image::fromFileFitting(path, { box.width * scale, box.height * scale });
    if (!read.image || read.fullPixelSize.width <= 0 || read.fullPixelSize.height <= 0)
        return;
    const Size natural { read.fullPixelSize.width / scale, read.fullPixelSize.height / scale };
    const double fit = std::min({ 1.0, box.width / natural.width, box.height / natural.height });
    const Size shown { std::round(natural.width * fit), std::round(natural.height * fit) };
    auto page = makeView<ImageView>(
        Rect { std::round((width - shown.width) / 2), kPageMargin + std::round((box.height - shown.height) / 2), shown.width, shown.height });
    page->setContentMode(ContentMode::ScaleAspectFit);
    page->setImage(read.image);
    page->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin);
    m_scrollView->addSubview(page);
    m_pageViews.push_back(page);
    m_scrollView->setContentSize({ width, box.height + 2 * kPageMargin });
}

void MPStoredDocumentViewController::showPDF(const std::string& path, double width, double scale)
{
    auto file = PDFFile::open(path);
    if (!file)
        return;
    const double pageWidth = width - 2 * kPageMargin;
    double y = kPageMargin;
    const int count = std::min(file->pageCount(), static_cast<int>(kMaxPages));
    for (int i = 0; i < count; ++i) {
        auto page = file->page(i);
        const Size size = page ? page->displaySize(PDFBox::Crop) : Size {};
        if (size.width <= 0 || size.height <= 0)
            continue;
        const double factor = pageWidth / size.width;
        const Size shown { pageWidth, std::round(size.height * factor) };
        auto renderer = ImageRenderer::create(shown, scale, true);
        if (!renderer)
            break;
        auto& context = renderer->context();
        context.setFillColor(Color::whiteColor());
        context.fillRect({ { 0, 0 }, shown });
        context.scale(factor, factor);
        page->draw(context, PDFBox::Crop);
        addPage(renderer->takeImage(), pageWidth, y);
    }
    m_scrollView->setContentSize({ width, y });
}

void MPStoredDocumentViewController::addPage(std::shared_ptr<Image> image, double width, double& y)
{
    if (!image)
        return;
    const double height = image->size().height;
    auto page = makeView<ImageView>(Rect { kPageMargin, y, width, height });
    page->setImage(std::move(image));
    m_scrollView->addSubview(page);
    m_pageViews.push_back(page);
    y += height + kPageMargin;
}
