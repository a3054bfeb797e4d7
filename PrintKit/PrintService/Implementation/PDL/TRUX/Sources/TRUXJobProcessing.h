#pragma once
// What the print context's job steps and the raster print job ask of a job
// processor. All but cancel, isCancelled and printedPagesCount run on the
// job's rendering thread.

#include <cstddef>
#include <cstdint>
#include <memory>

class GBPrintInfo;
class TRUXPrintContext;

class TRUXJobProcessing {
public:
    virtual ~TRUXJobProcessing() = default;
    [[nodiscard]] virtual const std::shared_ptr<GBPrintInfo>& printInfo() const = 0;
    [[nodiscard]] virtual std::size_t pageCount() const = 0;
    [[nodiscard]] virtual bool beginWithContext(TRUXPrintContext* context) = 0;
    [[nodiscard]] virtual bool beginPage(std::size_t pageIndex, TRUXPrintContext* context) = 0;
    [[nodiscard]] virtual bool processPage(std::size_t pageIndex, TRUXPrintContext* context) = 0;
    [[nodiscard]] virtual bool finishPage(std::size_t pageIndex, TRUXPrintContext* context) = 0;
    [[nodiscard]] virtual bool printEmptyPageForContext(TRUXPrintContext* context) = 0;
    [[nodiscard]] virtual bool finishWithContext(TRUXPrintContext* context) = 0;
    virtual void cancel() = 0;
    [[nodiscard]] virtual bool isCancelled() const = 0;
    [[nodiscard]] virtual std::uint32_t printedPagesCount() const = 0;
};
