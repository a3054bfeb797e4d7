#pragma once
// Crops a JPEG file through the imaging pipeline kit (decode, crop, encode)
// into the processed-images folder (MPImageProcessingOperation), then
// reports to its delegate on the main queue.
// Thread-safe: made on one thread, run once on the manager's queue thread;
// the result path is read once the completion has been reported.

#include <memory>
#include <mutex>
#include <string>

#include "capture/MPImageProcessingOperation.h"
#include "platform/graphics/Geometry.h"

class MPImageCropOperation : public MPImageProcessingOperation {
public:
    // Null when the path is empty or the rectangle is the zero rectangle.
    static std::shared_ptr<MPImageCropOperation> operationWithImagePath(const std::string& path, const platform::Rect& cropRect);
    MPImageCropOperation(std::string path, const platform::Rect& cropRect);

    const std::string& imagePath() const { return m_imagePath; }
    const platform::Rect& cropRect() const { return m_cropRect; }
    // Where the crop was written; empty until the operation has run.
    std::string cropedImagePath() const;

    void main() override;

private:
    const std::string m_imagePath;
    const platform::Rect m_cropRect;
    mutable std::mutex m_mutex;
    std::string m_cropedImagePath;
};
