#pragma once
// Interim: the print settings as the documents, spool generators and PDF
// processor use them, in the shape the print settings give them, until
// the print settings' own class lands here (same name, same operations;
// that one replaces this file whole).
// Used on the main thread; a copy goes with a job to its thread.

#include <algorithm>
#include <cstddef>
#include <memory>

#include "PrintKit/PrintService/Settings/GBContentComposition.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "platform/graphics/Geometry.h"

class GBPrinter;

// Zero-based first page and page count.
struct GBPageRange {
    std::size_t location { 0 };
    std::size_t length { 0 };
    bool operator==(const GBPageRange&) const = default;
};

class GBPrintInfo {
public:
    GBPrintInfo() = default;

    std::shared_ptr<GBPaper> paper() const { return m_paper; }
    void setPaper(std::shared_ptr<GBPaper> paper) { m_paper = std::move(paper); }
    std::shared_ptr<GBContentComposition> contentComposition() const { return m_composition; }
    void setContentComposition(std::shared_ptr<GBContentComposition> composition) { m_composition = std::move(composition); }
    std::shared_ptr<GBPrinter> printer() const { return m_printer.lock(); }
    void setPrinter(const std::shared_ptr<GBPrinter>& printer) { m_printer = printer; }

    // 0 portrait, 1 landscape.
    int printOrientation() const { return m_printOrientation; }
    void setPrintOrientation(int orientation) { m_printOrientation = orientation; }
    // The paper's printable rectangle, width and height exchanged for landscape.
    platform::Rect pageRect() const
    {
        if (!m_paper)
            return {};
        platform::Rect r = m_paper->pageRect();
        return m_printOrientation == 1 ? platform::Rect(r.y(), r.x(), r.height(), r.width()) : r;
    }
    // 0 fill the paper, 1 keep the whole image.
    int contentMode() const { return m_contentMode; }
    void setContentMode(int mode) { m_contentMode = mode; }
    // The fitting transform of the content.
    platform::AffineTransform transform() const { return m_transform; }
    void setTransform(const platform::AffineTransform& transform) { m_transform = transform; }

    std::size_t documentPageCount() const { return m_documentPageCount; }
    void setDocumentPageCount(std::size_t count) { m_documentPageCount = count; }
    GBPageRange pageRange() const { return m_pageRange; }
    void setPageRange(GBPageRange range) { m_pageRange = range; }
    // The setting "pageOrder": 0 automatic, 1 normal, 2 reverse.
    int pageOrder() const { return m_pageOrder; }
    void setPageOrder(int order) { m_pageOrder = order; }
    // The setting "numberOfCopies": 1 when absent or zero.
    unsigned numberOfCopies() const { return std::max(1u, m_numberOfCopies); }
    void setNumberOfCopies(unsigned copies) { m_numberOfCopies = copies; }

    std::shared_ptr<GBPrintInfo> copy() const { return std::make_shared<GBPrintInfo>(*this); }

private:
    std::shared_ptr<GBPaper> m_paper;
    std::shared_ptr<GBContentComposition> m_composition;
    std::weak_ptr<GBPrinter> m_printer;
    int m_printOrientation { 0 };
    int m_contentMode { 0 };
    platform::AffineTransform m_transform;
    std::size_t m_documentPageCount { 0 };
    GBPageRange m_pageRange;
    int m_pageOrder { 0 };
    unsigned m_numberOfCopies { 1 };
};
