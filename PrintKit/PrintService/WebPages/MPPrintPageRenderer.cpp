/*
 * Lowers the base class's page count by at most one, judged by the last formatter's page
 * rectangle.
 */
#include "PrintKit/PrintService/WebPages/MPPrintPageRenderer.h"

int MPPrintPageRenderer::numberOfPages()
{
    const int pages = platform::PrintPageRenderer::numberOfPages();
    if (pages >= 2 && !printFormatters().empty() && printFormatters().back()->rectForPageAtIndex(pages - 1).height() < 1.0)
        return pages - 1;
    return pages;
}
