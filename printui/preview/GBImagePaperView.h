#pragma once
// The paper sheet of the image preview: the chosen paper drawn to scale in
// the view (88 % of the fitted size, centred), white with a light grey
// edge, over the light grey background; and the derived rectangles the
// preview places the image by: the sheet, its printable page (or the
// content area of a photo size) and the image's own rectangle.
// A landscape image on cut-sheet paper is laid sideways: the paper and page
// are then seen turned a quarter (see `isSideways`).
// Lives on the main thread, like every view.

#include <memory>

#include "platform/ui/View.h"

class GBPrintInfo;

class GBImagePaperView : public platform::View {
    PLATFORM_CLASS(GBImagePaperView, platform::View)
public:
    GBImagePaperView();
    explicit GBImagePaperView(const platform::Rect& frame);
    // Image size zero, auto layout allowed.
    explicit GBImagePaperView(std::shared_ptr<GBPrintInfo> printInfo);

    const std::shared_ptr<GBPrintInfo>& printInfo() const { return m_printInfo; }
    void setPrintInfo(std::shared_ptr<GBPrintInfo> printInfo);
    bool allowAutolayout() const { return m_allowAutolayout; }
    void setAllowAutolayout(bool allow);
    platform::Size imageSize() const { return m_imageSize; }
    void setImageSize(platform::Size size);

    // A wider than tall image with auto layout allowed.
    [[nodiscard]] bool isSideways() const;
    // The print info's paper size and page rectangle (paper points), turned
    // when sideways.
    [[nodiscard]] platform::Size printingPaperSize() const;
    [[nodiscard]] platform::Rect printingPageRect() const;
    // In the view's own coordinates.
    [[nodiscard]] platform::Rect paperRect() const;
    [[nodiscard]] platform::Rect pageRect() const;
    [[nodiscard]] platform::Rect imageRect() const;

    void draw(platform::GraphicsContext& context, const platform::Rect& rect) override;

private:
    void setUp();
    // The composition's content size (turned when sideways), when it has one.
    [[nodiscard]] bool hasContentSize() const;
    [[nodiscard]] platform::Size printingContentSize() const;

    std::shared_ptr<GBPrintInfo> m_printInfo;
    bool m_allowAutolayout { true };
    platform::Size m_imageSize;
};

// The shade of edit mode over the paper view: half-transparent black
// outside the sheet and half-transparent light grey over the margins
// between the sheet's edge and the printable page. Takes no touches.
class GBPaperCoverView : public platform::View {
    PLATFORM_CLASS(GBPaperCoverView, platform::View)
public:
    GBPaperCoverView();
    explicit GBPaperCoverView(const platform::Rect& frame);
    explicit GBPaperCoverView(std::shared_ptr<GBImagePaperView> paperView);

    const std::shared_ptr<GBImagePaperView>& paperView() const { return m_paperView; }
    void setPaperView(std::shared_ptr<GBImagePaperView> view) { m_paperView = std::move(view); }

    static platform::Color externalShadeColor();
    static platform::Color internalShadeColor();

    void draw(platform::GraphicsContext& context, const platform::Rect& rect) override;

private:
    void setUp();
    std::shared_ptr<GBImagePaperView> m_paperView;
};
