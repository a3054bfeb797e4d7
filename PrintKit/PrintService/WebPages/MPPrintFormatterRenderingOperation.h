#pragma once
// Renders a print formatter page by page into a new PDF file in the
// temporary directory ("<UUID>.pdf"); content wider than the paper (a wide
// spreadsheet) is first rendered at its full width and then cut into
// paper-wide tiles, as many as it takes to hold the whole width.
//
// The generators add it to the main operation queue: it runs on the main
// thread, as its formatter (a web view's) needs. Completion is reported
// once, on the thread that set the delegate, unless the operation was
// cancelled; a cancelled or failed operation leaves no file. The
// properties are guarded by a lock and may be read from any thread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Operation.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/PrintPageRenderer.h"

class MPPrintFormatterRenderingOperation;

class MPPrintFormatterRenderingOperationDelegate {
public:
    virtual ~MPPrintFormatterRenderingOperationDelegate() = default;
    virtual void printFormatterRenderingOperationDidComplete(MPPrintFormatterRenderingOperation& operation) { }
};

class MPPrintFormatterRenderingOperation : public platform::Operation {
public:
    // Null without a formatter, or when the printable rectangle sticks out
    // of the paper rectangle. Both scale factors start at 1.
    [[nodiscard]] static std::shared_ptr<MPPrintFormatterRenderingOperation> initWithPrintFormatter(
        const std::shared_ptr<platform::PrintFormatter>& printFormatter, const platform::Rect& paperRect,
        const platform::Rect& printableRect, double maxWidth);

    MPPrintFormatterRenderingOperation(const std::shared_ptr<platform::PrintFormatter>& printFormatter, const platform::Rect& paperRect,
        const platform::Rect& printableRect, double maxWidth);

    std::shared_ptr<platform::PrintFormatter> printFormatter() const;
    platform::Rect paperRect() const;
    platform::Rect printableRect() const;
    double maxWidth() const;
    double outputFileSizeScaleFactor() const;
    void setOutputFileSizeScaleFactor(double factor);
    double contentSizeScaleFactor() const;
    void setContentSizeScaleFactor(double factor);
    std::optional<std::string> outputFilePath() const;
    void setOutputFilePath(std::optional<std::string> path);
    std::optional<platform::Error> error() const;
    void setError(std::optional<platform::Error> error);
    std::shared_ptr<platform::RunLoop> thread() const;
    std::shared_ptr<MPPrintFormatterRenderingOperationDelegate> delegate() const;
    // Also makes the calling thread the one completion is reported on.
    void setDelegate(const std::shared_ptr<MPPrintFormatterRenderingOperationDelegate>& delegate);

    void main() override;

private:
    void finishWithError(const std::optional<platform::Error>& error);
    void postDidComplete();
    void notifyDidComplete();
    // Cuts the file just written into paper-wide tiles, in a new file.
    void cutIntoTiles(double fullWidth);

    mutable std::mutex m_mutex;
    std::shared_ptr<platform::PrintFormatter> m_printFormatter;
    platform::Rect m_paperRect;
    platform::Rect m_printableRect;
    double m_maxWidth { 0 };
    double m_outputFileSizeScaleFactor { 1 };
    double m_contentSizeScaleFactor { 1 };
    std::optional<std::string> m_outputFilePath;
    std::optional<platform::Error> m_error;
    std::weak_ptr<MPPrintFormatterRenderingOperationDelegate> m_delegate;
    std::shared_ptr<platform::RunLoop> m_thread;
};
