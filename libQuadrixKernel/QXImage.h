#pragma once
// Object wrappers of kernel images: the only way the application reaches
// them. A wrapper holds at most one kernel image and deletes it when it owns
// it; every operation that yields a new kernel image hands it back inside a
// new wrapper that owns it (a wrapper holding nothing when the kernel gave
// no image). Not thread-safe: the rules of the held image apply.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "libQuadrixKernel/common/Image.h"

struct QXSize {
    float width { 0 };
    float height { 0 };
};

class QXImage;
using QXImageRef = std::shared_ptr<QXImage>;

class QXImage : public std::enable_shared_from_this<QXImage> {
public:
    QXImage(quadrix::Image* image, bool ownPointer);
    virtual ~QXImage();
    QXImage(const QXImage&) = delete;
    QXImage& operator=(const QXImage&) = delete;

    quadrix::Image* getPtr() const { return m_pImage; }
    void setPtr(quadrix::Image* image, bool deleteExisting);
    bool ownPointer() const { return m_ownPointer; }
    void setOwnPointer(bool own) { m_ownPointer = own; }

    bool hasValidImageBuffer() const { return m_pImage && m_pImage->hasBuffer(); }
    std::uint64_t sizeInBytes() const;
    QXSize size() const;
    QXSize resolution() const;
    void setResolution(QXSize resolution);
    int samplesPerPixel() const { return m_pImage ? m_pImage->samplesPerPixel() : 0; }
    int imageType() const { return m_pImage ? m_pImage->imageType() : 0; }
    std::optional<std::string> name() const;
    std::optional<std::string> imageDescription() const;
    // Cut at a UTF-8 character boundary to 119 (name) or 255 bytes.
    void setName(const std::string& name);
    void setImageDescription(const std::string& description);
    std::uint8_t* getRowPointerForRow(int row) const;
    std::uint8_t* imageBuffer() const { return m_pImage ? m_pImage->data() : nullptr; }
    void setImagePointer(std::unique_ptr<std::uint8_t[]> buffer);

    QXImageRef downsize(int largestSide) const;
    int rotate90(int direction);
    QXImageRef fastRectifyCrop(QXQuadrilateral quad) const;
    QXImageRef fastRectifyCropWithQuadrilateral(quadrix::DocQuadrilateral quad) const;
    QXImageRef detectRectifyCrop() const;
    // Fills up to three records; returns their count.
    int detectDocQuadrilaterals(quadrix::DocQuadrilateral quads[3]) const;
    QXImageRef unsharpMasking(int windowSize, float amount) const;

    // Format operations: nothing here; the format wrappers override them.
    virtual void getPixelInfo(int row, int column, char* info) const;
    virtual QXImageRef toGRAY() const { return nullptr; }
    virtual QXImageRef toRGB() const { return nullptr; }
    virtual QXImageRef toYCbYCr() const { return nullptr; }
    virtual QXImageRef toYCC420() const { return nullptr; }
    virtual QXImageRef scaleTo(double) const { return nullptr; }
    virtual QXImageRef clone() const { return nullptr; }
    virtual QXImageRef gaussianSmooth(int, float) const { return nullptr; }
    virtual QXImageRef adaptiveSmooth(int, int) const { return nullptr; }
    virtual int inPlaceGaussianSmooth(int, float) { return 0; }
    virtual QXImageRef detectEdges(int) const { return nullptr; }
    virtual QXImageRef cropRect(const quadrix::LineRecord*) const { return nullptr; }
    virtual void drawLines(const quadrix::LineRecord*, int) { }
    virtual void drawLine(quadrix::KPoint, quadrix::KPoint, const std::uint8_t*) { }
    virtual QXImageRef rectifyQLToRect(QXQuadrilateral) const { return nullptr; }
    virtual QXImageRef cameraDocEnh(char mode, char doSharpen, char* howProcessed) const;

protected:
    // A new wrapper of the receiver's class that owns `image`.
    virtual QXImageRef makeSame(quadrix::ImagePtr image) const = 0;
    QXImageRef wrap(quadrix::ImagePtr image) const { return makeSame(std::move(image)); }

    quadrix::Image* m_pImage { nullptr };
    bool m_ownPointer { false };
};

class QXGRAYImage final : public QXImage {
public:
    using QXImage::QXImage;
    quadrix::GRAYImage* pGRAYImage() const { return static_cast<quadrix::GRAYImage*>(m_pImage); }
    void getPixelInfo(int row, int column, char* info) const override;
    QXImageRef toRGB() const override;
    QXImageRef clone() const override;
    void drawLines(const quadrix::LineRecord* lines, int count) override;
    void drawLine(quadrix::KPoint p1, quadrix::KPoint p2, const std::uint8_t* rgb) override;

protected:
    QXImageRef makeSame(quadrix::ImagePtr image) const override;
};

class QXRGBImage final : public QXImage {
public:
    using QXImage::QXImage;
    // A new RGB image of that size and resolution, named when the name is
    // not empty; the wrapper owns it.
    QXRGBImage(int width, int height, float xres, float yres, const std::string& name);
    quadrix::RGBImage* pRGBImage() const { return static_cast<quadrix::RGBImage*>(m_pImage); }
    QXImageRef toGRAY() const override;
    QXImageRef toYCbYCr() const override;
    QXImageRef toYCC420() const override;
    QXImageRef clone() const override;
    void drawLines(const quadrix::LineRecord* lines, int count) override;
    void drawLine(quadrix::KPoint p1, quadrix::KPoint p2, const std::uint8_t* rgb) override;
    QXImageRef rectifyQLToRect(QXQuadrilateral quad) const override;
    // Changes the held page (tone correction); the result of an RGB page is
    // a YCC 4:2:0 image inside a QXRGBImage: look at imageType().
    QXImageRef cameraDocEnh(char mode, char doSharpen, char* howProcessed) const override;

protected:
    QXImageRef makeSame(quadrix::ImagePtr image) const override;
};

class QXYCC420Image final : public QXImage {
public:
    using QXImage::QXImage;
    quadrix::YCC420Image* pYCC420Image() const { return static_cast<quadrix::YCC420Image*>(m_pImage); }
    std::uint8_t* getYPtr() const { return m_pImage ? pYCC420Image()->Y() : nullptr; }
    std::uint8_t* getCbPtr() const { return m_pImage ? pYCC420Image()->Cb() : nullptr; }
    std::uint8_t* getCrPtr() const { return m_pImage ? pYCC420Image()->Cr() : nullptr; }
    QXImageRef toGRAY() const override;
    QXImageRef toRGB() const override;
    QXImageRef clone() const override;

protected:
    QXImageRef makeSame(quadrix::ImagePtr image) const override;
};

class QXYCbYCrImage final : public QXImage {
public:
    using QXImage::QXImage;
    quadrix::YCbYCrImage* pYCbYCrImage() const { return static_cast<quadrix::YCbYCrImage*>(m_pImage); }
    QXImageRef toGRAY() const override;
    QXImageRef toRGB() const override;
    QXImageRef clone() const override;

protected:
    QXImageRef makeSame(quadrix::ImagePtr image) const override;
};
