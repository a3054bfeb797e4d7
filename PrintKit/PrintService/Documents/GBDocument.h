#pragma once
// A printable document: its print settings, its number of pages, the area
// a printer can image at a resolution, and the object that draws its
// pages into a graphics context whose units are points of the page (y
// down, origin at the top left of the page).
// Made on the main thread and drawn on the job's rendering thread; not
// changed while a job draws it.

#include <cstddef>
#include <memory>

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/GraphicsContext.h"

class GBContentRendering {
public:
    virtual ~GBContentRendering() = default;
    // Zero-based page index.
    virtual void renderPage(std::size_t pageIndex, platform::GraphicsContext& context) = 0;
};

class GBDocument : public platform::Object {
    PLATFORM_CLASS(GBDocument, platform::Object)
public:
    GBDocument() = default;
    explicit GBDocument(std::shared_ptr<GBPrintInfo> printInfo) : m_printInfo(std::move(printInfo)) { }

    const std::shared_ptr<GBPrintInfo>& printInfo() const { return m_printInfo; }
    // The paper's page rectangle in device pixels at `dpi` (horizontal and
    // vertical dots per inch), rounded down; zero without a paper.
    platform::Size imageableAreaWithOutputDPI(platform::Size dpi) const;
    virtual std::size_t pageCount() const { return 0; }
    virtual GBContentRendering* contentRenderer() { return nullptr; }

protected:
    std::shared_ptr<GBPrintInfo> m_printInfo;
};
