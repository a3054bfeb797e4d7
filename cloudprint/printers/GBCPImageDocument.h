#pragma once
// A photo laid out as the print screens show it, as a one-page PDF for the
// cloud print service: the page is the print info's paper, the photo drawn
// by the image document inside the page rectangle.
// The bytes are made on first request and kept. Made on the main thread;
// one thread at a time asks for the bytes (no lock).

#include <memory>
#include <optional>

#include "PrintKit/PrintService/Documents/GBImageDocument.h"
#include "cloudprint/printers/GBCPDocument.h"

class GBCPImageDocument : public GBImageDocument, public GBCPDocument {
    PLATFORM_CLASS(GBCPImageDocument, GBImageDocument)
public:
    GBCPImageDocument() = default;
    // Null without an image or print settings.
    [[nodiscard]] static std::shared_ptr<GBCPImageDocument> documentWithImage(std::shared_ptr<platform::Image> image,
        std::shared_ptr<GBPrintInfo> printInfo);

    // Origin zero, the print info's paper size; zero without a print info.
    [[nodiscard]] platform::Rect mediaBox() const;
    // The page rectangle mirrored top to bottom within the media box (as a
    // PDF page, whose y runs up, places it); zero without a print info.
    [[nodiscard]] platform::Rect printableArea() const;
    // Where the content's origin goes, as a PDF page measures it: (media box
    // width − page rectangle's right edge, media box height − its bottom edge).
    [[nodiscard]] platform::Point contentTranslation() const;
    // The PDF bytes of the document (the image argument is not used: the
    // document draws itself); empty when no PDF could be made.
    [[nodiscard]] platform::Data PDFDataForImage(const std::shared_ptr<platform::Image>& image);

    // None when no PDF could be made (nothing is kept then).
    [[nodiscard]] std::optional<platform::Data> data() override;
    void setData(std::optional<platform::Data> data) { m_data = std::move(data); }
    [[nodiscard]] std::string format() const override { return "pdf"; }

private:
    std::optional<platform::Data> m_data;
};
