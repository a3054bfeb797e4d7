/*
 * Overlays print formatters on a shared run of pages, translating each renderer page into the
 * formatter's own numbering when drawing.
 */
#include "platform/ui/PrintPageRenderer.h"

#include <algorithm>

namespace platform {

PrintPageRenderer::~PrintPageRenderer()
{
    // Formatters are shared and may outlive the renderer, so their back pointers are cleared.
    for (auto& formatter : m_formatters)
        formatter->m_renderer = nullptr;
}

void PrintPageRenderer::addPrintFormatter(const std::shared_ptr<PrintFormatter>& formatter, int startPage)
{
    if (!formatter)
        return;
    formatter->m_renderer = this;
    formatter->m_startPage = std::max(0, startPage);
    m_formatters.push_back(formatter);
}

int PrintPageRenderer::numberOfPages()
{
    int pages = 0;
    for (auto& formatter : m_formatters) {
        const int count = formatter->pageCount();
        // An empty formatter is skipped, or its start page alone would add blank pages.
        if (count > 0)
            pages = std::max(pages, formatter->startPage() + count);
    }
    return pages;
}

void PrintPageRenderer::drawPageAtIndex(GraphicsContext& context, int pageIndex, const Rect& rect)
{
    for (auto& formatter : m_formatters) {
        const int page = pageIndex - formatter->startPage();
        if (page < 0 || page >= formatter->pageCount())
            continue;
        // Keeps one formatter's graphics state from reaching the next.
        context.save();
        formatter->drawPage(context, page, rect);
        context.restore();
    }
}

} // namespace platform
