/*
 * Answers an eSCL scanner's page requests with JPEG pages drawn on the spot. A request body goes
 * from handleRequest() through setupWithData() into the stored colour mode, area and resolution,
 * and data() draws from those. The page counter alone decides whether a page is left: data()
 * raises it and reset() returns it to zero, while the settings stay until another readable
 * document replaces them.
 */
#include "devices/virtual/MPDrawnScanPageVirtualResource.h"

#include "core/xml/GBXMLNodeDocument.h"
#include "core/xml/GBXMLNodeElement.h"
#include "core/xml/MPXMLCoder.h"
#include "devices/virtual/MPVirtualScanPage.h"

PLATFORM_DEFINE_CLASS(MPDrawnScanPageVirtualResource);

namespace drawn_scan_page_detail {

// The parts of a posted eSCL ScanSettings document a page is drawn from.
class PageSettings : public MPXMLCoding {
public:
    // A missing element does not reject the document: no ColorMode counts as colour, and an absent
    // size or resolution becomes 0, which is left to MPVirtualScanPage::pixelSize() to resolve.
    bool initWithXMLCoder(MPXMLCoder& coder) override
    {
        auto mode = coder.decodeStringForKey("ColorMode").value_or("");
        gray = mode == "Grayscale8" || mode == "BlackAndWhite1";
        area = { coder.decodeNumberForKey("ScanRegions/ScanRegion/Width").realValue(0),
            coder.decodeNumberForKey("ScanRegions/ScanRegion/Height").realValue(0) };
        resolution = { coder.decodeNumberForKey("XResolution").realValue(0), coder.decodeNumberForKey("YResolution").realValue(0) };
        return true;
    }
    void encodeWithXMLCoder(MPXMLCoder&) const override { }

    bool gray { false };
    platform::Size area;
    platform::Size resolution;
};

} // namespace drawn_scan_page_detail

MPDrawnScanPageVirtualResource::MPDrawnScanPageVirtualResource() { setContentType("image/jpeg"); }

MPDrawnScanPageVirtualResource::MPDrawnScanPageVirtualResource(std::string method, std::string key)
    : MPFileVirtualResource(std::move(method), std::move(key), std::optional<std::string>())
{
    setContentType("image/jpeg");
}

void MPDrawnScanPageVirtualResource::initWithVirtualResourcesCoder(MPVirtualResourcesCoder& coder)
{
    MPFileVirtualResource::initWithVirtualResourcesCoder(coder);
    // Set again after the base has read the coder, so that the type is JPEG whatever was read.
    setContentType("image/jpeg");
}

std::shared_ptr<platform::HTTPURLResponse> MPDrawnScanPageVirtualResource::handleRequest(const platform::URLRequest& request)
{
    auto response = MPFileVirtualResource::handleRequest(request);
    if (request.httpBody() && !request.httpBody()->empty())
        setupWithData(*request.httpBody());
    return response;
}

void MPDrawnScanPageVirtualResource::setupWithData(const platform::Data& body)
{
    auto coder = MPXMLCoder::initWithXMLData(body);
    if (!coder)
        return;
    // The root is compared without its namespace prefix, so scan:ScanSettings passes.
    auto root = (*coder)->document() ? (*coder)->document()->rootElement() : nullptr;
    if (!root || root->localName() != "ScanSettings")
        return;
    auto settings = (*coder)->deserializeRootObject<drawn_scan_page_detail::PageSettings>();
    if (!settings)
        return;
    // Assigned only once every check has passed, so a document that fails leaves all three old
    // values together.
    m_gray = settings->gray;
    m_area = settings->area;
    m_resolution = settings->resolution;
}

std::optional<platform::Data> MPDrawnScanPageVirtualResource::data()
{
    // With one page per job the first call sees 0, draws and leaves 1; the second sees 1 and
    // fails.
    if (m_pagesAnswered >= kPagesPerJob) {
        m_error = MPVirtualResourceNotFoundError();
        return std::nullopt;
    }
    ++m_pagesAnswered;
    return MPVirtualScanPage::JPEGData(MPVirtualScanPage::pixelSize(m_area, m_resolution), m_gray);
}

void MPDrawnScanPageVirtualResource::reset()
{
    m_pagesAnswered = 0;
    MPFileVirtualResource::reset();
}

void MPDrawnScanPageVirtualResource::clear()
{
    m_error.reset();
    MPFileVirtualResource::clear();
}
