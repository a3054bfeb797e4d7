#pragma once
// Applies the crop rectangles the user set in the scan preview to the
// pages' image files, one page after the other through the image
// processing manager, and refreshes each cropped page's preview image.
// A page's file is replaced only by a cropped file that reads as an
// image, and by a rename over it, so a failed crop or move leaves the page
// as it was; the processor then goes on with the next page.
// Lives on the main thread; the manager answers there.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/MPImageProcessingManager.h"
#include "platform/graphics/Geometry.h"

class MPScanPage;
class MPScanPagesCropProcessor;

class MPScanPagesCropProcessorDataSource {
public:
    virtual ~MPScanPagesCropProcessorDataSource() = default;
    virtual std::vector<std::shared_ptr<MPScanPage>> scanPages() = 0;
    // Unit rectangle of the page as shown (after its rotation), origin at
    // the bottom left; (0, 0, 1, 1) is the whole page.
    virtual platform::Rect cropRectForPageAtIndex(std::size_t index) = 0;
};

class MPScanPagesCropProcessorDelegate {
public:
    virtual ~MPScanPagesCropProcessorDelegate() = default;
    virtual void scanPagesCropProcessorDidCropPages(MPScanPagesCropProcessor& processor) = 0;
};

class MPScanPagesCropProcessor : public MPImageProcessingManagerDelegate, public std::enable_shared_from_this<MPScanPagesCropProcessor> {
public:
    // How a crop is done: the manager's cropImageAtPath unless a test
    // puts another in.
    using Cropper = std::function<void(const std::string& path, const platform::Rect& rect, MPImageProcessingManager::CropCompletion)>;

    // `screenSize`: the main screen in points, for the preview's scale.
    explicit MPScanPagesCropProcessor(platform::Size screenSize,
        std::shared_ptr<MPImageProcessingManager> manager = MPImageProcessingManager::sharedImageProcessingManager());

    void setDataSource(std::weak_ptr<MPScanPagesCropProcessorDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    void setDelegate(std::weak_ptr<MPScanPagesCropProcessorDelegate> delegate) { m_delegate = std::move(delegate); }
    void setCropperForTesting(Cropper cropper) { m_cropper = std::move(cropper); }

    // The image's size, turned for a rotation of ±1; zero when unreadable.
    static platform::Size sizeOfPage(MPScanPage& page);
    // Every page has the size of the first page whose size is not zero.
    bool mayApplyToAll();
    void cropScanPages();
    std::size_t processedPageIndex() const { return m_processedPageIndex; }

    // The rectangle in the page image's pixels (origin top left) for a
    // unit rectangle of the page as shown.
    static platform::Rect cropRectInImage(const platform::Rect& unit, int rotation, platform::Size imageSize);

    void imageProcessingManagerDidFinishImageScaling(MPImageProcessingManager& manager, const platform::ImageRef& image,
        const platform::Value& attributes, const std::string& operationID) override;

private:
    void processPage();
    void advance();
    void didCrop(const std::string& croppedPath, const std::optional<platform::Error>& error);
    std::vector<std::shared_ptr<MPScanPage>> pages() const;

    platform::Size m_screenSize;
    std::shared_ptr<MPImageProcessingManager> m_manager;
    std::weak_ptr<MPScanPagesCropProcessorDataSource> m_dataSource;
    std::weak_ptr<MPScanPagesCropProcessorDelegate> m_delegate;
    Cropper m_cropper;
    std::size_t m_processedPageIndex { 0 };
    std::string m_scaleOperationID;
};
