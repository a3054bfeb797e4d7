/*
 * Draws a formatter's pages into a PDF and hands the outcome to a delegate. The run lays the
 * content out on a sheet at least as wide as the paper, draws it page by page and, if the content
 * is wider than the paper, replaces that file with one of tiles. Every way out of the run goes
 * through one finishing step, which stores the error, removes an unwanted file and passes the
 * report to the delegate's thread. The accessors hold the lock just long enough to copy one value,
 * so the lock is free during drawing and callbacks.
 */
#include "PrintKit/PrintService/WebPages/MPPrintFormatterRenderingOperation.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "PrintKit/PrintService/WebPages/MPPrintPageRenderer.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Container.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PDFFile.h"

namespace mp_print_formatter_rendering_operation_detail {

// Tiles of `tileWidth` needed to cover `fullWidth`. Rounding would drop the
// right part of content up to half a tile wide; a hair over a whole number
// of tiles (float noise) takes no extra tile.
int tileCount(double fullWidth, double tileWidth)
{
    // Avoids dividing by zero when the printable rectangle has no width.
    if (tileWidth <= 0)
        return 1;
    // With tiles 500 wide, a width of 1000.01 gives 2.00002, less the tolerance just under 2, so 2
    // tiles; 1200 gives 2.4 and so 3. Zero width still gives one tile.
    return std::max(1, static_cast<int>(std::ceil(fullWidth / tileWidth - 1e-4)));
}

} // namespace mp_print_formatter_rendering_operation_detail

std::shared_ptr<MPPrintFormatterRenderingOperation> MPPrintFormatterRenderingOperation::initWithPrintFormatter(
    const std::shared_ptr<platform::PrintFormatter>& printFormatter, const platform::Rect& paperRect, const platform::Rect& printableRect,
    double maxWidth)
{
    if (!printFormatter || !paperRect.contains(printableRect))
        return nullptr;
    return std::make_shared<MPPrintFormatterRenderingOperation>(printFormatter, paperRect, printableRect, maxWidth);
}

MPPrintFormatterRenderingOperation::MPPrintFormatterRenderingOperation(const std::shared_ptr<platform::PrintFormatter>& printFormatter,
    const platform::Rect& paperRect, const platform::Rect& printableRect, double maxWidth)
    : m_printFormatter(printFormatter), m_paperRect(paperRect), m_printableRect(printableRect), m_maxWidth(maxWidth)
{
}

std::shared_ptr<platform::PrintFormatter> MPPrintFormatterRenderingOperation::printFormatter() const
{
    std::lock_guard lock(m_mutex);
    return m_printFormatter;
}

platform::Rect MPPrintFormatterRenderingOperation::paperRect() const
{
    std::lock_guard lock(m_mutex);
    return m_paperRect;
}

platform::Rect MPPrintFormatterRenderingOperation::printableRect() const
{
    std::lock_guard lock(m_mutex);
    return m_printableRect;
}

double MPPrintFormatterRenderingOperation::maxWidth() const
{
    std::lock_guard lock(m_mutex);
    return m_maxWidth;
}

double MPPrintFormatterRenderingOperation::outputFileSizeScaleFactor() const
{
    std::lock_guard lock(m_mutex);
    return m_outputFileSizeScaleFactor;
}

void MPPrintFormatterRenderingOperation::setOutputFileSizeScaleFactor(double factor)
{
    std::lock_guard lock(m_mutex);
    m_outputFileSizeScaleFactor = factor;
}

double MPPrintFormatterRenderingOperation::contentSizeScaleFactor() const
{
    std::lock_guard lock(m_mutex);
    return m_contentSizeScaleFactor;
}

void MPPrintFormatterRenderingOperation::setContentSizeScaleFactor(double factor)
{
    std::lock_guard lock(m_mutex);
    m_contentSizeScaleFactor = factor;
}

std::optional<std::string> MPPrintFormatterRenderingOperation::outputFilePath() const
{
    std::lock_guard lock(m_mutex);
    return m_outputFilePath;
}

void MPPrintFormatterRenderingOperation::setOutputFilePath(std::optional<std::string> path)
{
    std::lock_guard lock(m_mutex);
    m_outputFilePath = std::move(path);
}

std::optional<platform::Error> MPPrintFormatterRenderingOperation::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void MPPrintFormatterRenderingOperation::setError(std::optional<platform::Error> error)
{
    std::lock_guard lock(m_mutex);
    m_error = std::move(error);
}

std::shared_ptr<platform::RunLoop> MPPrintFormatterRenderingOperation::thread() const
{
    std::lock_guard lock(m_mutex);
    return m_thread;
}

// The delegate is held weakly, so this gives null once its owner has let it go, and the report is
// then dropped.
std::shared_ptr<MPPrintFormatterRenderingOperationDelegate> MPPrintFormatterRenderingOperation::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate.lock();
}

void MPPrintFormatterRenderingOperation::setDelegate(const std::shared_ptr<MPPrintFormatterRenderingOperationDelegate>& delegate)
{
    // Delegate and thread change under one lock, so no reader finds the lock free with one updated
    // and the other not.
    std::lock_guard lock(m_mutex);
    m_delegate = delegate;
    m_thread = platform::RunLoop::current();
}

void MPPrintFormatterRenderingOperation::main()
{
    using namespace mp_print_formatter_rendering_operation_detail;
    if (isCancelled()) {
        finishWithError(std::nullopt);
        return;
    }
    const std::string path = platform::Container::temporaryDirectory() + "/" + NSString_MPExtension::generateUUID() + ".pdf";
    // The path is stored before anything is written, so the finishing step can find and remove the
    // file however the run ends.
    setOutputFilePath(path);

    const platform::Rect paper = paperRect();
    const platform::Rect printable = printableRect();
    // For paper 595 wide, a maximum width of 1200 gives sheets of 1200, while a maximum of 0
    // leaves them at 595.
    const double width = std::max(paper.width(), maxWidth());
    const platform::Rect widePaper(paper.x(), paper.y(), width, paper.height());
    const platform::Rect widePrintable(printable.x(), printable.y(), width, printable.height());
    MPPrintPageRenderer renderer(widePaper, widePrintable);
    renderer.addPrintFormatter(printFormatter(), 0);
    const int pages = renderer.numberOfPages();
    // No pages after a cancellation is not an error: the run goes on, the loop below draws nothing
    // and the finishing step cleans up.
    if (pages == 0 && !isCancelled()) {
        // Nothing laid out (the page's engine failed or gave up): say why
        // rather than deliver a file without pages.
        auto formatter = printFormatter();
        auto why = formatter ? formatter->layoutError() : std::nullopt;
        finishWithError(why ? *why : platform::Error("NSUnknownDomain", 0));
        return;
    }

    const double outputScale = outputFileSizeScaleFactor();
    // The output scale enlarges page and drawing alike, the content scale only the drawing. With 2
    // and 1.25, a sheet 600 wide becomes a page of 1200 drawn at 2.5.
    const double drawingScale = outputScale * contentSizeScaleFactor();
    const platform::Size pageSize { width * outputScale, paper.height() * outputScale };
    {
        platform::PDFDocument document(path);
        if (!document.ok()) {
            finishWithError(platform::Error("NSUnknownDomain", 0));
            return;
        }
        // Cancellation is looked at between pages, so a page that was begun is also ended.
        for (int i = 0; i < pages && !isCancelled(); ++i) {
            platform::GraphicsContext& context = document.beginPage(pageSize);
            context.scale(drawingScale, drawingScale);
            // The renderer's paper, drawn in the scaled space: at a content
            // scale of 1 it fills the page. (The engine lays CSS pixels out at
            // three quarters of a point, so 1.25 still keeps a single-sheet
            // page's content inside it.)
            renderer.drawPageAtIndex(context, i, widePaper);
            document.endPage();
        }
        document.close();
    }
    // The width is passed in the units of the file just written, whose pages already carry the
    // output scale. The document is closed by now, as the cutting opens that file by its path.
    if (maxWidth() > paper.width())
        cutIntoTiles(width * outputScale);
    finishWithError(std::nullopt);
}

void MPPrintFormatterRenderingOperation::cutIntoTiles(double fullWidth)
{
    using namespace mp_print_formatter_rendering_operation_detail;
    const std::string intermediate = outputFilePath().value_or(std::string());
    const std::string tiled = intermediate + "-2.pdf";
    // From here on the stored path names the tiled file, so a cancellation removes that one; the
    // intermediate file is removed at the end of this method.
    setOutputFilePath(tiled);
    const platform::Rect paper = paperRect();
    const platform::Rect printable = printableRect();
    {
        platform::PDFDocument document(tiled);
        auto laidOut = document.ok() && !isCancelled() ? platform::PDFFile::open(intermediate) : nullptr;
        if (laidOut) {
            // Tiles step by the printable width, so that many cover the width.
            const int tiles = tileCount(fullWidth, printable.width());
            // The tiles of one sheet come left to right before the next sheet starts: two sheets
            // of three tiles give six pages.
            for (int i = 0; i < laidOut->pageCount() && !isCancelled(); ++i) {
                auto sheet = laidOut->page(i);
                for (int j = 0; j < tiles; ++j) {
                    platform::GraphicsContext& context = document.beginPage(paper.size);
                    // The clip has to come before the shift, so that it stays at the printable
                    // area of the page while the sheet moves beneath it. With a printable area 500
                    // wide starting at 0, tile 1 shows the sheet from 500 to 1000. In the other
                    // order the clip would move along with the sheet and each tile would show the
                    // same strip.
                    context.clipToRect(printable);
                    context.translate(-j * printable.width(), 0);
                    sheet->draw(context);
                    document.endPage();
                }
            }
        }
        document.close();
    }
    unlink(intermediate.c_str());
}

void MPPrintFormatterRenderingOperation::finishWithError(const std::optional<platform::Error>& error)
{
    // Stored before the report, so the delegate can read the outcome from the operation it is
    // handed.
    setError(error);
    if (isCancelled() || error) {
        if (auto path = outputFilePath())
            unlink(path->c_str());
        setOutputFilePath(std::nullopt);
    }
    if (!isCancelled())
        postDidComplete();
}

void MPPrintFormatterRenderingOperation::postDidComplete()
{
    auto target = thread();
    // Without a thread no delegate was ever set, and the direct call then finds no listener.
    if (!target || target->isCurrent()) {
        notifyDidComplete();
        return;
    }
    // The block shares ownership of the operation while it crosses to the other thread. This
    // requires that the operation is itself held by a shared pointer, as the factory provides.
    auto self = std::static_pointer_cast<MPPrintFormatterRenderingOperation>(shared_from_this());
    target->performAndWait([self] { self->notifyDidComplete(); });
}

void MPPrintFormatterRenderingOperation::notifyDidComplete()
{
    // Checked again here, because a cancellation may have come in while the block was waiting for
    // its thread.
    if (isCancelled())
        return;
    if (auto listener = delegate())
        listener->printFormatterRenderingOperationDidComplete(*this);
}
