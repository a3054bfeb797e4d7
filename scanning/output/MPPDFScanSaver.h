#pragma once
// Turns scanned pages into one PDF file in the temporary folder, named
// after the last page ("scan <date>.pdf", "scan <date>_1.pdf", …), at the
// scan's resolution where a page carries none. Writes synchronously on the
// calling thread; holds no shared state.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

class MPScanInfo;
class MPScanPage;
class MPPDFCreator;

class MPPDFScanSaver {
public:
    using PageList = std::vector<std::shared_ptr<MPScanPage>>;
    // A page size stands for nothing at 0 dpi: without any resolution the
    // pages are taken as scanned at this one.
    static constexpr double kFallbackResolution = 300;

    MPPDFScanSaver(std::shared_ptr<MPScanInfo> scanInfo, PageList pages);
    static MPPDFScanSaver initWithScanResolution(platform::Size resolution, const std::string& inputType, PageList pages);

    const std::shared_ptr<MPScanInfo>& scanInfo() const { return m_scanInfo; }
    const PageList& scanPages() const { return m_scanPages; }

    // The path of the written PDF; none when there are no pages or when
    // no page could be written (then no file is left behind).
    [[nodiscard]] std::optional<std::string> pathToPDF();
    std::unique_ptr<MPPDFCreator> newPDFCreator(const std::string& outputPath) const;
    // The resolution the pages fall back to.
    platform::Size resolution() const;

private:
    std::shared_ptr<MPScanInfo> m_scanInfo;
    PageList m_scanPages;
};
