#pragma once
// The print formatter of a web view: the loaded page laid out for the
// renderer's paper by the view's engine (its own print operation, written
// to a temporary PDF file), its pages read back through Poppler and drawn
// into the renderer's context. The layout is made on first need and again
// when the renderer's rectangles change.
// Lives on the main thread, with its web view.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/graphics/PDFFile.h"
#include "platform/ui/PrintPageRenderer.h"

namespace platform {

class WebView;

class WebViewPrintFormatter : public PrintFormatter {
public:
    explicit WebViewPrintFormatter(const std::shared_ptr<WebView>& webView);
    ~WebViewPrintFormatter() override;

    int pageCount() override;
    Rect rectForPageAtIndex(int pageIndex) override;
    void drawPage(GraphicsContext& context, int pageIndex, const Rect& rect) override;

    // Why the last layout failed, if it did.
    std::optional<Error> layoutError() const override { return m_error; }

private:
    void layOut();
    void discard();

    std::weak_ptr<WebView> m_webView;
    std::shared_ptr<PDFFile> m_pages;
    std::string m_path;
    Rect m_laidOutPaper;
    Rect m_laidOutPrintable;
    bool m_laidOut { false };
    std::optional<Error> m_error;
};

} // namespace platform
