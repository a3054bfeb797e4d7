#pragma once
// An immutable bitmap with a scale (pixels per point), an orientation,
// optional cap insets that make it stretch or tile in nine parts, and
// optional animation frames.
// Decodes PNG, JPEG and GIF (every frame with its delay), draws SVG at a
// chosen scale, and encodes PNG and JPEG. A picture that cannot be read gives null; drawing code treats
// null as an empty image.
// Immutable: an image made on one thread may be handed to another.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/graphics/Geometry.h"

namespace platform {

enum class ImageResizingMode { Tile, Stretch };

// How the stored pixels are turned to be seen upright: Left is stored
// turned 90 degrees anticlockwise, Right 90 degrees clockwise; the mirrored
// ones are also flipped left to right.
enum class ImageOrientation { Up, Down, Left, Right, UpMirrored, DownMirrored, LeftMirrored, RightMirrored };

// The orientation an EXIF orientation tag stands for: 1 Up, 2 UpMirrored,
// 3 Down, 4 DownMirrored, 5 LeftMirrored, 6 Right, 7 RightMirrored,
// 8 Left; anything else (a missing tag, 0, 9 ...) counts as Up.
ImageOrientation imageOrientationFromExif(int tag);
// Whether the orientation swaps width and height.
bool isQuarterTurn(ImageOrientation orientation);

class Image;

// A picture read no larger than a caller needs (Image::fromFileCovering).
struct CoveringImage {
    // Null when the file does not decode.
    std::shared_ptr<Image> image;
    // The picture's full size in pixels as seen (EXIF orientation
    // applied): what fromFile(path)->size() is at scale 1. Zero when
    // `image` is null.
    Size fullPixelSize;
};

class Image {
public:
    struct Pixels; // private: the pixel store

    // An image named in the resources folder: "name@2x.png", "name.png",
    // the same for .jpg and .gif, then "name" are tried in that order (the
    // @2x file gets scale 2); then the artwork "Images/name.svg", drawn at
    // artworkScale(). A name given with an extension ("name.png",
    // "name.svg") also finds "Images/name.svg". Null when no file is there. Drawn
    // artwork is kept, so asking again for the same name and scale is cheap.
    static std::shared_ptr<Image> named(const std::string& name);
    // The scale (pixels per point) artwork is drawn at: the main screen's
    // (the screen sets it); 2 until then. Safe from any thread.
    static void setArtworkScale(double scale);
    static double artworkScale();
    // An SVG picture drawn at `scale` pixels per point; its width and height
    // (else its view box) give its size in points. Null for bytes librsvg
    // cannot read, a picture without a size, or one over 8192 pixels a side.
    static std::shared_ptr<Image> fromSVGData(const Data& data, double scale);
    static std::shared_ptr<Image> fromSVGFile(const std::string& path, double scale);
    // A JPEG keeps the orientation its EXIF data gives.
    static std::shared_ptr<Image> fromFile(const std::string& path, double scale = 1);
    static std::shared_ptr<Image> fromData(const Data& data, double scale = 1);
    // The file read for a use that needs at most `pixels` (width x height,
    // as seen): a JPEG is decoded at the smallest libjpeg scale N/8 whose
    // result still covers `pixels` on both sides, each side of the result
    // being ceil(side x N / 8) of the stored picture (the full picture when
    // no smaller scale covers); PNG and GIF are read in full. The image has
    // scale 1 and the orientation fromFile would give it; files that
    // fromFile cannot read give a null image.
    // A factor worked out from the full picture, as callers that scale "the
    // image" to a size do (say min(maxWidth / width, maxHeight / height)),
    // is worked out from `fullPixelSize`, never from image->size(), which
    // is the reduced one; applied to the reduced image it becomes
    // factor x fullPixelSize.width / image->size().width.
    [[nodiscard]] static CoveringImage fromFileCovering(const std::string& path, Size pixels);
    // As fromFileCovering, for a use that shows the picture scaled down
    // (never up) to fit inside `box` (pixels, as seen) keeping its aspect:
    // it covers that fitted size, each side rounded up, so a wide picture
    // meant for a tall box is read smaller than the box itself would ask.
    [[nodiscard]] static CoveringImage fromFileFitting(const std::string& path, Size box);
    // As fromFile; a JPEG also keeps its file's bytes, so a PDF page it is
    // drawn on embeds them as they are instead of encoding the pixels
    // again (scanned pages keep their size and quality).
    static std::shared_ptr<Image> fromFileKeepingJPEG(const std::string& path, double scale = 1);
    // Whether the image carries the JPEG bytes it was decoded from.
    bool keepsJPEGData() const;
    // The stored pixel size of grey or colour JPEG bytes, read from their
    // header alone; none for anything else.
    static std::optional<Size> JPEGPixelSize(const Data& data);
    // The same for a JPEG file, reading no more of it than its header.
    static std::optional<Size> JPEGPixelSizeOfFile(const std::string& path);
    // The same pixels at another scale and orientation.
    static std::shared_ptr<Image> fromImage(const Image& image, double scale, ImageOrientation orientation);
    // A transparent image of that size in pixels.
    static std::shared_ptr<Image> blank(int widthPixels, int heightPixels, double scale = 1);
    // An animated image from frames shown for `duration` seconds in all.
    static std::shared_ptr<Image> animated(std::vector<std::shared_ptr<Image>> frames, double duration);

    // The folder `named` reads from: the main bundle's resources folder,
    // unless a test sets another.
    static void setResourcesPathForTesting(const std::string& path);
    static std::string resourcesPath();

    // In points, as seen upright: a quarter-turned image swaps the stored
    // width and height.
    Size size() const;
    double scale() const { return m_scale; }
    ImageOrientation imageOrientation() const { return m_orientation; }
    // The stored pixels, before the orientation is applied.
    int pixelWidth() const;
    int pixelHeight() const;
    // 0xAARRGGBB, not premultiplied; zero outside the image. Stored pixels.
    std::uint32_t pixel(int x, int y) const;
    // The image turned upright: the same picture with its pixels stored as
    // seen and orientation Up (sharing the pixels when already so).
    std::shared_ptr<Image> upright() const;

    const EdgeInsets& capInsets() const { return m_capInsets; }
    ImageResizingMode resizingMode() const { return m_resizingMode; }
    std::shared_ptr<Image> resizable(EdgeInsets capInsets, ImageResizingMode mode = ImageResizingMode::Tile) const;
    // Keeps the orientation (and the cap insets).
    std::shared_ptr<Image> withScale(double scale) const;

    const std::vector<std::shared_ptr<Image>>& frames() const { return m_frames; }
    double duration() const { return m_duration; }
    // Per-frame delays in seconds of a decoded GIF.
    const std::vector<double>& frameDelays() const { return m_delays; }

    // The part of the image inside `pixelRect` (pixel coordinates, top-left
    // origin), cut to the image's bounds and made integral; null when
    // nothing of the image is inside.
    std::shared_ptr<Image> croppedToPixels(const Rect& pixelRect) const;
    // The picture seen through a grey mask stretched over it, as an image
    // mask works: where the mask is black the picture shows, where it is
    // white it is transparent, grey in between (transparent mask pixels
    // count as white). Same size and scale, upright; null when either
    // image has no pixels.
    std::shared_ptr<Image> maskedWith(const Image& mask) const;

    // Both encode the picture as seen (upright), since neither file keeps
    // an orientation here.
    Data pngData() const;
    // `quality` from 0 to 1.
    Data jpegData(double quality) const;

    const std::shared_ptr<Pixels>& pixels() const { return m_pixels; }
    explicit Image(std::shared_ptr<Pixels> pixels, double scale = 1);

private:
    std::shared_ptr<Pixels> m_pixels;
    double m_scale { 1 };
    ImageOrientation m_orientation { ImageOrientation::Up };
    EdgeInsets m_capInsets;
    ImageResizingMode m_resizingMode { ImageResizingMode::Tile };
    std::vector<std::shared_ptr<Image>> m_frames;
    std::vector<double> m_delays;
    double m_duration { 0 };
};

using ImageRef = std::shared_ptr<Image>;

} // namespace platform
