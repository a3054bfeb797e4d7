#pragma once
// Print formatters lay content out on pages; a print page renderer holds
// formatters (each from a starting page), a paper rectangle and a
// printable rectangle, counts the pages and draws one page at a time into
// a graphics context (a PDF page, usually).
// Lives on the main thread, with the content it prints.

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/GraphicsContext.h"

namespace platform {

class PrintPageRenderer;

class PrintFormatter {
public:
    virtual ~PrintFormatter() = default;

    // The renderer holding the formatter, and the page its content starts on.
    PrintPageRenderer* printPageRenderer() const { return m_renderer; }
    int startPage() const { return m_startPage; }

    // Pages the content takes on the renderer's paper.
    [[nodiscard]] virtual int pageCount() = 0;
    // Where the content lies on a page of the renderer (its page index):
    // the printable rectangle, shorter on the last page when the content
    // ends early; empty for pages outside the formatter's.
    [[nodiscard]] virtual Rect rectForPageAtIndex(int pageIndex) = 0;
    // Draws the formatter's page `pageIndex` (counted from its start page)
    // so that the renderer's paper covers `rect`.
    virtual void drawPage(GraphicsContext& context, int pageIndex, const Rect& rect) = 0;
    // Why the content could not be laid out, when it could not.
    [[nodiscard]] virtual std::optional<Error> layoutError() const { return std::nullopt; }

private:
    friend class PrintPageRenderer;
    PrintPageRenderer* m_renderer { nullptr };
    int m_startPage { 0 };
};

class PrintPageRenderer {
public:
    virtual ~PrintPageRenderer();

    virtual Rect paperRect() const { return {}; }
    virtual Rect printableRect() const { return {}; }

    // The formatter's content starts on `startPage`; a formatter belongs to
    // one renderer at a time.
    void addPrintFormatter(const std::shared_ptr<PrintFormatter>& formatter, int startPage);
    const std::vector<std::shared_ptr<PrintFormatter>>& printFormatters() const { return m_formatters; }

    // The last page any formatter reaches, plus one.
    [[nodiscard]] virtual int numberOfPages();
    // Draws page `pageIndex` of every formatter that has one there, the
    // paper covering `rect`.
    virtual void drawPageAtIndex(GraphicsContext& context, int pageIndex, const Rect& rect);

private:
    std::vector<std::shared_ptr<PrintFormatter>> m_formatters;
};

} // namespace platform
