#pragma once
// The document image kernel's one entry object. The capture screens hand it
// a photo; it finds the page's corners, later rectifies the quadrilateral
// the user chose and cleans the page up. Also JPEG files into a PDF file.
//
// Thread-safe: the facade holds no state; every operation runs to its end
// on the calling thread (the capture screens call it from a serial
// background queue), polls an optional operation for cancellation at fixed
// points, and answers every failure with a plain result (null, false, or a
// detection whose success is false). Kernel images passed in must not be
// used by another thread at the same time.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "libQuadrixKernel/QXImage.h"
#include "platform/foundation/Operation.h"
#include "platform/graphics/Image.h"

// A photo with its orientation (0 up … 7 right mirrored, the platform's
// image orientation numbers).
struct QXPhoto {
    platform::ImageRef image;
    int orientation { 0 };
    explicit operator bool() const { return image != nullptr; }
};

class QXDetection {
public:
    bool success { false };
    bool foundQuad { false };
    QXQuadrilateral detectedQuad;
    QXQuadrilateral fullPageQuad;
    std::shared_ptr<QXRGBImage> rgbImage;
};

// One page source of the PDF road: a JPEG file and its size in pixels.
struct QXJpegInfo {
    std::string path;
    float width { 0 };
    float height { 0 };
};

using QXOperation = std::shared_ptr<platform::Operation>;

class libQuadrixKernel {
public:
    static std::shared_ptr<libQuadrixKernel> sharedInstance();
    static void cleanupSharedInstance();

    // Raises the kernel's cancellation exception when the operation is
    // cancelled. The only operation besides rotateImage that raises.
    void throwIfCanceled(const QXOperation& operation) const;

    std::shared_ptr<QXRGBImage> createRGBImageFromUIImage(const platform::ImageRef& photo, const QXOperation& operation) const;
    QXPhoto createUIImageFromRGBImage(const QXRGBImage* image, int orientation, const QXOperation& operation) const;
    QXQuadrilateral quadForFullImage(const QXImage* image) const;

    // Never null.
    std::shared_ptr<QXDetection> detectQuadrilateralInImage(const platform::ImageRef& photo, const QXOperation& operation) const;
    // The RGB image is used when given (it stays as it was), else one is
    // made from the photo. Null when no usable image results.
    QXPhoto rectifyAndEnhanceImage(const platform::ImageRef& photo, const std::shared_ptr<QXRGBImage>& rgbImage, QXQuadrilateral quad,
        int orientation, const QXOperation& operation) const;
    QXPhoto rectifyImage(const platform::ImageRef& photo, const std::shared_ptr<QXRGBImage>& rgbImage, QXQuadrilateral quad,
        int orientation, const QXOperation& operation) const;

    // Pages fit within maxLongDim × maxShortDim inches; false on any failure
    // (the pages written before it form a complete file).
    bool createPdfAtPath(const std::string& path, const std::vector<QXJpegInfo>& jpegs, float maxLongDim, float maxShortDim,
        const QXOperation& operation) const;
    // Detects, rectifies and enhances a JPEG file; writes the result as JPEG
    // when an output path is given.
    QXPhoto detectRectifyEnhanceJPGFile(const std::string& input, const std::string& output, const QXOperation& operation) const;

    // The photo redrawn upright for an orientation 0 … 7; raises
    // std::invalid_argument "Invalid image orientation" for any other.
    static platform::ImageRef rotateImage(const platform::ImageRef& image, int orientation);

private:
    QXPhoto detectRectifyEnhanceJPGFile(const std::string& input, const QXOperation& operation) const;
};
