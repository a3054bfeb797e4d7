#pragma once
// The pages of the demo printer's virtual eSCL scanner, drawn when asked
// rather than read from files. A posted eSCL ScanSettings document (passed
// on by the jobs resource that links this one) sets the colour mode, the
// scan region and the resolution, and starts a job: the next request
// answers one page (MPVirtualScanPage: the region at the resolution,
// JPEG), later ones answer not found until the next job, which is how an
// eSCL scanner says the job has no more pages.
// Like every virtual resource, one request at a time under its monitor.

#include <optional>

#include "devices/virtual/MPVirtualResource.h"
#include "platform/graphics/Geometry.h"

class MPDrawnScanPageVirtualResource : public MPFileVirtualResource {
    PLATFORM_CLASS(MPDrawnScanPageVirtualResource, MPFileVirtualResource)
public:
    static constexpr unsigned kPagesPerJob = 1;

    MPDrawnScanPageVirtualResource();
    MPDrawnScanPageVirtualResource(std::string method, std::string key);
    void initWithVirtualResourcesCoder(MPVirtualResourcesCoder& coder) override;

    // The page answer; a request with a body is taken as scan settings.
    std::shared_ptr<platform::HTTPURLResponse> handleRequest(const platform::URLRequest& request) override;
    // The drawn page while the job has one left, else none and not found.
    std::optional<platform::Data> data() override;
    // A new job: its pages start again.
    void reset() override;
    void clear() override;

    // Reads an eSCL ScanSettings document: ColorMode, the last
    // ScanRegion's Width and Height (three-hundredths of an inch) and
    // X/YResolution. Anything else (no XML, another root) leaves them as
    // they were.
    void setupWithData(const platform::Data& body);

    bool isGray() const { return m_gray; }
    platform::Size area() const { return m_area; }
    platform::Size resolution() const { return m_resolution; }
    unsigned pagesAnswered() const { return m_pagesAnswered; }

private:
    bool m_gray { false };
    platform::Size m_area;
    platform::Size m_resolution { 300, 300 };
    unsigned m_pagesAnswered { 0 };
};
