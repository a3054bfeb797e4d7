/*
 * Prints a web view by having it write a PDF to a temporary file, then drawing that file's pages.
 * Counting and drawing both go through layOut, which reuses its result while the paper and
 * printable rectangles stay the same. A failure is kept in the same way, so it is not tried again
 * until they change.
 */
#include "platform/ui/WebViewPrintFormatter.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/foundation/Container.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/WebView.h"

namespace platform {

WebViewPrintFormatter::WebViewPrintFormatter(const std::shared_ptr<WebView>& webView) : m_webView(webView) { }

WebViewPrintFormatter::~WebViewPrintFormatter() { discard(); }

void WebViewPrintFormatter::discard()
{
    m_pages.reset();
    // An empty path means no file was made, so discarding before the first layout removes nothing.
    if (!m_path.empty())
        unlink(m_path.c_str());
    m_path.clear();
    m_laidOut = false;
}

void WebViewPrintFormatter::layOut()
{
    const PrintPageRenderer* renderer = printPageRenderer();
    const Rect paper = renderer ? renderer->paperRect() : Rect();
    const Rect printable = renderer ? renderer->printableRect() : Rect();
    if (m_laidOut && paper == m_laidOutPaper && printable == m_laidOutPrintable)
        return;
    discard();
    // Set before the steps that can fail, so that their error is remembered too.
    m_laidOut = true;
    m_laidOutPaper = paper;
    m_laidOutPrintable = printable;
    m_error.reset();
    auto webView = m_webView.lock();
    if (!webView || paper.size.isEmpty()) {
        m_error = Error(kUIErrorDomain, 4, Value::dictionary({ { Error::kLocalizedDescriptionKey, "There is nothing to print." } }));
        return;
    }
    std::string pattern = Container::temporaryDirectory() + "/webprint-XXXXXX";
    // Creates the file and fills in the X's in place, which reserves a unique name; the descriptor
    // is closed because printing goes by path.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        m_error = Error(kPOSIXErrorDomain, errno);
        return;
    }
    close(fd);
    // Stored before printing, so discard removes the file even when printing fails.
    m_path = pattern;
    // Order is top, left, bottom, right. Paper of 612 by 792 with a printable area of 540 by 720
    // at (36, 36) gives 36 for each.
    const EdgeInsets margins { printable.minY() - paper.minY(), printable.minX() - paper.minX(), paper.maxY() - printable.maxY(),
        paper.maxX() - printable.maxX() };
    if (auto failure = webView->printToPDF(m_path, paper.size, margins)) {
        m_error = failure.error();
        return;
    }
    m_pages = PDFFile::open(m_path);
    if (!m_pages)
        m_error = Error(kUIErrorDomain, 4, Value::dictionary({ { Error::kLocalizedDescriptionKey, "The printed page cannot be read." } }));
}

int WebViewPrintFormatter::pageCount()
{
    layOut();
    return m_pages ? m_pages->pageCount() : 0;
}

Rect WebViewPrintFormatter::rectForPageAtIndex(int pageIndex)
{
    const int page = pageIndex - startPage();
    // pageCount also refreshes the layout, so the rectangle returned below is current.
    if (page < 0 || page >= pageCount())
        return {};
    return m_laidOutPrintable;
}

void WebViewPrintFormatter::drawPage(GraphicsContext& context, int pageIndex, const Rect& rect)
{
    layOut();
    auto page = m_pages ? m_pages->page(pageIndex) : nullptr;
    if (!page)
        return;
    const Size size = page->displaySize();
    if (size.isEmpty())
        return;
    // Moving before scaling keeps the offset in the caller's units. A page 600 wide in a rect 300
    // wide is drawn at half width.
    context.translate(rect.minX(), rect.minY());
    context.scale(rect.width() / size.width, rect.height() / size.height);
    page->draw(context);
}

} // namespace platform
