#pragma once
// Test equipment for the page collection and the pages strip: pages whose
// data file is a JPEG of a chosen pixel size, and a data source over a list
// of them. Main thread only.

#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/Image.h"
#include "scanning/MPScanPage.h"
#include "scanning/pages/MPScanPreviewDataSource.h"

namespace scan_pages_testing {

// A page of `pixels` whose preview is a small picture of the same shape.
inline std::shared_ptr<MPScanPage> makePage(unsigned index, platform::Size pixels = { 300, 400 })
{
    auto page = std::make_shared<MPScanPage>(index);
    auto image = platform::Image::blank(static_cast<int>(pixels.width), static_cast<int>(pixels.height));
    (void)page->appendScannedData(image->jpegData(0.5));
    page->synchronize();
    page->setPreviewImage(platform::Image::blank(static_cast<int>(pixels.width / 10), static_cast<int>(pixels.height / 10)));
    return page;
}

class PagesSource : public MPScanPreviewDataSource {
public:
    explicit PagesSource(std::size_t count = 0)
    {
        for (std::size_t i = 0; i < count; ++i)
            pages.push_back(makePage(static_cast<unsigned>(i + 1)));
    }
    std::vector<std::shared_ptr<MPScanPage>> scanPages() override { return pages; }
    void movePageAtIndex(std::size_t from, std::size_t to) override
    {
        auto page = pages[from];
        pages.erase(pages.begin() + static_cast<long>(from));
        pages.insert(pages.begin() + static_cast<long>(to), page);
        moves.emplace_back(from, to);
    }

    std::vector<std::shared_ptr<MPScanPage>> pages;
    std::vector<std::pair<std::size_t, std::size_t>> moves;
};

} // namespace scan_pages_testing
