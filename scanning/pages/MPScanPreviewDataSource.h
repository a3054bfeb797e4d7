#pragma once
// What the scan preview reads its pages from: the scan or capture task
// that owns them, and, for the page collection and the pages strip, the
// preview screen itself. Lives on the main thread.

#include <cstddef>
#include <memory>
#include <vector>

class MPScanPage;

class MPScanPreviewDataSource {
public:
    virtual ~MPScanPreviewDataSource() = default;
    // The pages in document order.
    [[nodiscard]] virtual std::vector<std::shared_ptr<MPScanPage>> scanPages() = 0;
    virtual void movePageAtIndex(std::size_t from, std::size_t to) = 0;

    // Optional: where the pages come from, 0 the scanner, 1 the camera.
    [[nodiscard]] virtual bool implementsScanSource() const { return false; }
    [[nodiscard]] virtual int scanSource() { return 0; }
};
