#pragma once
// A PDF file as the cloud print service takes it: the file's bytes, read on
// first request and kept (a file that cannot be read gives none, and the
// next request tries again). Made on the main thread; one thread at a time
// asks for the bytes (no lock).

#include <memory>
#include <optional>

#include "PrintKit/PrintService/Documents/GBPDFDocument.h"
#include "cloudprint/printers/GBCPDocument.h"

class GBCPPDFDocument : public GBPDFDocument, public GBCPDocument {
    PLATFORM_CLASS(GBCPPDFDocument, GBPDFDocument)
public:
    GBCPPDFDocument() = default;
    // Null without a URL or print settings.
    [[nodiscard]] static std::shared_ptr<GBCPPDFDocument> documentWithURL(const std::optional<platform::URL>& documentURL,
        std::shared_ptr<GBPrintInfo> printInfo);

    [[nodiscard]] std::optional<platform::Data> data() override;
    void setData(std::optional<platform::Data> data) { m_data = std::move(data); }
    [[nodiscard]] std::string format() const override { return "pdf"; }

private:
    std::optional<platform::Data> m_data;
};
