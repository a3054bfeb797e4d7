#pragma once
// One page of the document preview as it will come out of the printer: a
// sheet of the selected paper with the printable area on it and the page
// image placed inside that area. A spinner turns until the image arrives.
// The views and constraints that the interface file "MPPDFPaperView" would
// hold are built in code; the code sets the twelve constraint constants.
// Lives on the main thread, like every view.

#include <memory>
#include <optional>

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PDFFile.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "ui/MPProgressView.h"

// Where the paper, the printable area and the page image lie, in points:
// the paper's size, the printable area on the paper and the image within
// the printable area.
struct MPPDFPreviewGeometry {
    platform::Size paperSize;
    platform::Rect pageRect;
    platform::Rect imageRect;
};

class MPPDFPaperView : public platform::View {
    PLATFORM_CLASS(MPPDFPaperView, platform::View)
public:
    MPPDFPaperView() = default;
    using View::View;
    ~MPPDFPaperView() override;

    // initWithFrame:PDFPage:printInfo:. The page may be null (an empty
    // sheet); the spinner turns until setImage.
    [[nodiscard]] static std::shared_ptr<MPPDFPaperView> create(platform::Rect frame, std::shared_ptr<platform::PDFPage> page,
        std::shared_ptr<GBPrintInfo> printInfo);

    // The shown-page index within the preview.
    unsigned long index() const { return m_index; }
    void setIndex(unsigned long index) { m_index = index; }
    const std::shared_ptr<GBPrintInfo>& printInfo() const { return m_printInfo; }
    const std::shared_ptr<platform::PDFPage>& PDFPage() const { return m_page; }
    void setPDFPage(std::shared_ptr<platform::PDFPage> page);
    // Until the page image (or the news that there is none) arrives.
    bool isLoading() const { return m_loading; }
    // Made on first use: the medium spinner.
    std::shared_ptr<MPProgressViewController> progressController();

    // A null image leaves the sheet empty; either way the spinner stops.
    // Turned a quarter left when auto-rotation applies.
    void setImage(std::shared_ptr<platform::Image> image);
    std::shared_ptr<platform::Image> image() const { return m_imageView ? m_imageView->image() : nullptr; }
    platform::Rect pageFrame() const { return m_pageView ? m_pageView->frame() : platform::Rect {}; }
    // A landscape page on a roll of unlimited height: laid out upright and
    // its image shown turned.
    [[nodiscard]] bool shouldApplyAutoRotation() const;

    void layoutSubviews() override;
    // Sets the constraint constants for the view's size and page.
    void refreshConstraints();

    // previewPaperSize:pageRect:imageRect:forPDFPage:rotatedWithCurrentOrientation:
    // Each out value is written only when given.
    void previewPaperSize(platform::Size* paperSize, platform::Rect* pageRect, platform::Rect* imageRect,
        const platform::PDFPage* page, bool rotated) const;
    // The same for a page of `pageSize` points (after its rotation), none
    // standing for no page.
    [[nodiscard]] static MPPDFPreviewGeometry previewGeometry(const GBPrintInfo& info, std::optional<platform::Size> pageSize,
        bool rotated);

    // Outlets.
    const platform::ViewRef& contentView() const { return m_contentView; }
    const platform::ViewRef& paperView() const { return m_paperView; }
    const platform::ViewRef& pageView() const { return m_pageView; }
    const std::shared_ptr<platform::ImageView>& imageView() const { return m_imageView; }
    const platform::LayoutConstraintRef& paperLeftConstraint() const { return m_paperLeft; }
    const platform::LayoutConstraintRef& paperRightConstraint() const { return m_paperRight; }
    const platform::LayoutConstraintRef& paperTopConstraint() const { return m_paperTop; }
    const platform::LayoutConstraintRef& paperBottomConstraint() const { return m_paperBottom; }
    const platform::LayoutConstraintRef& pageLeftConstraint() const { return m_pageLeft; }
    const platform::LayoutConstraintRef& pageRightConstraint() const { return m_pageRight; }
    const platform::LayoutConstraintRef& pageTopConstraint() const { return m_pageTop; }
    const platform::LayoutConstraintRef& pageBottomConstraint() const { return m_pageBottom; }
    const platform::LayoutConstraintRef& imageLeftConstraint() const { return m_imageLeft; }
    const platform::LayoutConstraintRef& imageRightConstraint() const { return m_imageRight; }
    const platform::LayoutConstraintRef& imageTopConstraint() const { return m_imageTop; }
    const platform::LayoutConstraintRef& imageBottomConstraint() const { return m_imageBottom; }

private:
    // The interface file's views and constraints.
    void loadInterface();

    unsigned long m_index { 0 };
    std::shared_ptr<GBPrintInfo> m_printInfo;
    std::shared_ptr<platform::PDFPage> m_page;
    bool m_loading { true };
    std::shared_ptr<MPProgressViewController> m_progressController;

    platform::ViewRef m_contentView;
    platform::ViewRef m_paperView;
    platform::ViewRef m_pageView;
    std::shared_ptr<platform::ImageView> m_imageView;
    platform::LayoutConstraintRef m_paperLeft, m_paperRight, m_paperTop, m_paperBottom;
    platform::LayoutConstraintRef m_pageLeft, m_pageRight, m_pageTop, m_pageBottom;
    platform::LayoutConstraintRef m_imageLeft, m_imageRight, m_imageTop, m_imageBottom;
};
