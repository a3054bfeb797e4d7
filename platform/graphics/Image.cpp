/*
 * Turns encoded files into bitmaps held in Cairo surfaces, and derives further images from them by
 * cropping, masking, turning and rescaling. Bytes reach fromData, which asks the codec for frames
 * and builds either a still picture with its EXIF orientation or an animation; the covering and
 * fitting readers go through coveringImage instead. Derived images start as copies that share the
 * pixel store, and new pixels are drawn only where the picture itself changes. Lookups by name
 * share process-wide state under two mutexes, one for the resources path and the names not found,
 * the other for drawn artwork.
 */
#include "platform/graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include "platform/foundation/Bundle.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageNamesNotFound.h"
#include "platform/graphics/private/CairoBridge.h"

namespace platform {

namespace image_detail {
// Guards both the resources path and the list of names not found.
std::mutex g_pathMutex;
std::string g_resourcesPath;
std::vector<std::string> g_namesNotFound;
// Artwork drawn, by file and scale. Images are immutable, so one drawing
// serves every caller while any of them holds it; once none does it is let
// go (a screen's icons would otherwise stay for the life of the process).
std::mutex g_artworkMutex;
// The weak pointers keep no picture alive; an expired slot stays in the map and is filled again at
// the next request for its key.
std::map<std::string, std::weak_ptr<Image>> g_drawnArtwork;
} // namespace image_detail

ImageOrientation imageOrientationFromExif(int tag)
{
    switch (tag) {
    case 2: return ImageOrientation::UpMirrored;
    case 3: return ImageOrientation::Down;
    case 4: return ImageOrientation::DownMirrored;
    case 5: return ImageOrientation::LeftMirrored;
    case 6: return ImageOrientation::Right;
    case 7: return ImageOrientation::RightMirrored;
    case 8: return ImageOrientation::Left;
    default: return ImageOrientation::Up;
    }
}

bool isQuarterTurn(ImageOrientation o)
{
    return o == ImageOrientation::Left || o == ImageOrientation::Right || o == ImageOrientation::LeftMirrored
        || o == ImageOrientation::RightMirrored;
}

// A scale of zero or less becomes 1, since size() divides by it.
Image::Image(std::shared_ptr<Pixels> pixels, double scale)
    : m_pixels(std::move(pixels))
    , m_scale(scale > 0 ? scale : 1)
{
}

void Image::setResourcesPathForTesting(const std::string& path)
{
    std::lock_guard lock(image_detail::g_pathMutex);
    image_detail::g_resourcesPath = path;
}

// A path set for testing wins over the main bundle's. The result is a copy made under the lock, so
// a later change does not reach it.
std::string Image::resourcesPath()
{
    std::lock_guard lock(image_detail::g_pathMutex);
    if (!image_detail::g_resourcesPath.empty())
        return image_detail::g_resourcesPath;
    return Bundle::mainBundle()->resourcePath();
}

std::shared_ptr<Image> Image::named(const std::string& name)
{
    // A name with ".." anywhere is refused, even "a..b". Names refused here are not recorded as
    // not found.
    if (name.empty() || name.find("..") != std::string::npos)
        return nullptr;
    namespace fs = std::filesystem;
    fs::path root = resourcesPath();
    std::string stem = name;
    std::string ext;
    // The dot counts towards the length, so at most four characters may follow it: "photo.jpeg" is
    // split, while "icon.large" counts as having no extension.
    if (auto dot = name.rfind('.'); dot != std::string::npos && name.size() - dot <= 5) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    struct Candidate {
        std::string file;
        double scale;
    };
    std::vector<Candidate> candidates;
    if (!ext.empty()) {
        candidates.push_back({ stem + "@2x" + ext, 2 });
        candidates.push_back({ name, 1 });
    } else {
        for (const char* e : { ".png", ".jpg", ".gif" }) {
            candidates.push_back({ stem + "@2x" + e, 2 });
            candidates.push_back({ stem + e, 1 });
        }
        candidates.push_back({ name, 1 });
    }
    std::error_code ec;
    // A candidate that exists but does not decode is passed over for the next one. With an error
    // code given, is_regular_file returns false for a missing file instead of throwing.
    for (const Candidate& c : candidates) {
        fs::path p = root / c.file;
        if (fs::is_regular_file(p, ec))
            if (auto image = fromFile(p.string(), c.scale))
                return image;
    }
    // Only these extensions are dropped for the artwork: "icon.png" looks for "Images/icon.svg",
    // but "icon.v2" for "Images/icon.v2.svg", so a dot inside a plain name is kept.
    const bool knownExtension = ext == ".png" || ext == ".jpg" || ext == ".gif" || ext == ".svg";
    fs::path artwork = root / "Images" / ((knownExtension ? stem : name) + ".svg");
    std::shared_ptr<Image> drawn;
    if (fs::is_regular_file(artwork, ec)) {
        const double scale = artworkScale();
        std::string key = artwork.string() + '@' + std::to_string(scale);
        // Held while drawing, so two threads asking for the same artwork share one image instead
        // of drawing it twice.
        std::lock_guard lock(image_detail::g_artworkMutex);
        auto& slot = image_detail::g_drawnArtwork[key];
        drawn = slot.lock();
        if (!drawn) {
            drawn = fromSVGFile(artwork.string(), scale);
            slot = drawn;
        }
    }
    // Also reached when the artwork exists but cannot be drawn. Each name is listed once, in the
    // order of the first miss; the artwork lock has already been released with its block.
    if (!drawn) {
        std::lock_guard lock(image_detail::g_pathMutex);
        auto& notFound = image_detail::g_namesNotFound;
        if (std::find(notFound.begin(), notFound.end(), name) == notFound.end())
            notFound.push_back(name);
    }
    return drawn;
}

std::vector<std::string> imageNamesNotFound()
{
    std::lock_guard lock(image_detail::g_pathMutex);
    return image_detail::g_namesNotFound;
}

std::shared_ptr<Image> Image::fromFile(const std::string& path, double scale)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    Data data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fromData(data, scale);
}

namespace image_detail {

// Pairs the decoded picture with the full size the codec reports, so a caller can work from the
// original's size even when fewer pixels were decoded. No frames gives a null image and a zero
// size.
CoveringImage coveringImage(const Data& data, const DecodedImage& decoded)
{
    if (decoded.frames.empty())
        return {};
    CoveringImage out;
    if (decoded.frames.size() == 1) {
        const Image stored(decoded.frames.front(), 1);
        // The orientation is private to Image, so this free function sets it through fromImage,
        // which shares the decoded pixels.
        out.image = Image::fromImage(stored, 1, imageOrientationFromExif(decoded.exifOrientation));
    } else {
        // An animation is never reduced: the same image as fromFile.
        out.image = Image::fromData(data, 1);
        if (!out.image)
            return {};
    }
    // The source size is that of the stored pixels, so a quarter turn swaps it: 4000 x 3000 stored
    // with EXIF tag 6 is reported as 3000 x 4000.
    const bool turned = isQuarterTurn(out.image->imageOrientation());
    out.fullPixelSize = turned ? Size { double(decoded.sourceHeight), double(decoded.sourceWidth) }
                               : Size { double(decoded.sourceWidth), double(decoded.sourceHeight) };
    return out;
}

// The file's bytes in one allocation of their size (a page file runs to
// megabytes; growing a buffer as it is read costs copies and fresh pages).
std::optional<Data> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    // Opening at the end makes the first position the file's size; reading then has to go back to
    // the start.
    const std::streamoff size = in.tellg();
    if (size < 0)
        return std::nullopt;
    Data data(static_cast<std::size_t>(size));
    in.seekg(0);
    // An empty file gives empty data, not a failure; a read that comes up short gives none.
    if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), size))
        return std::nullopt;
    return data;
}

} // namespace image_detail

CoveringImage Image::fromFileCovering(const std::string& path, Size pixels)
{
    const auto data = image_detail::readWholeFile(path);
    if (!data)
        return {};
    // Rounds up so the decoded picture still covers the request: 100.2 asks for 101. The cap keeps
    // the conversion within int, and zero, negative or NaN sides become 0.
    const auto wanted = [](double side) { return side > 0 ? static_cast<int>(std::min(std::ceil(side), 1e9)) : 0; };
    return image_detail::coveringImage(*data, decodeImageCovering(data->data(), data->size(), wanted(pixels.width), wanted(pixels.height)));
}

CoveringImage Image::fromFileFitting(const std::string& path, Size box)
{
    const auto data = image_detail::readWholeFile(path);
    if (!data)
        return {};
    return image_detail::coveringImage(*data, decodeImageFitting(data->data(), data->size(), box.width, box.height));
}

std::shared_ptr<Image> Image::fromFileKeepingJPEG(const std::string& path, double scale)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    // On the heap because Cairo may hold on to these bytes long after this call returns.
    auto kept = std::make_unique<Data>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = fromData(*kept, scale);
    const bool jpeg = kept->size() > 2 && (*kept)[0] == 0xFF && (*kept)[1] == 0xD8;
    // Only a still JPEG gets its bytes attached; other pictures that decode are returned as
    // fromData made them.
    if (!image || !jpeg || !image->m_pixels || !image->m_frames.empty())
        return image;
    // Cairo's PDF writer embeds the attached bytes as the image's stream;
    // they live as long as the surface.
    const unsigned char* bytes = kept->data();
    const unsigned long length = kept->size();
    // Ownership passes to the surface, whose callback deletes the data. If attaching fails, the
    // callback is not going to run, so the data is deleted below.
    Data* owner = kept.release();
    cairo_status_t status = cairo_surface_set_mime_data(image->m_pixels->surface, CAIRO_MIME_TYPE_JPEG, bytes, length,
        [](void* closure) { delete static_cast<Data*>(closure); }, owner);
    if (status != CAIRO_STATUS_SUCCESS)
        delete owner;
    return image;
}

std::optional<Size> Image::JPEGPixelSize(const Data& data)
{
    int width = 0, height = 0;
    if (!readJPEGSize(data.data(), data.size(), width, height))
        return std::nullopt;
    return Size { double(width), double(height) };
}

std::optional<Size> Image::JPEGPixelSizeOfFile(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return std::nullopt;
    // The frame header usually sits in the first few kilobytes; Exif
    // thumbnails and colour profiles can push it further, so read on in
    // growing steps until it is found or the file ends.
    std::vector<std::uint8_t> bytes;
    // The total grows fourfold each round: 4096 bytes, then 16384, then 65536. Earlier bytes are
    // kept, so the second round reads only 12288 more, but the header is parsed again from the
    // start.
    std::size_t wanted = 4096;
    while (true) {
        const std::size_t had = bytes.size();
        bytes.resize(wanted);
        const std::size_t read = std::fread(bytes.data() + had, 1, wanted - had, file.get());
        bytes.resize(had + read);
        int width = 0, height = 0;
        if (readJPEGSize(bytes.data(), bytes.size(), width, height))
            return Size { double(width), double(height) };
        // A short read means the file has ended or failed, so more rounds could not find the
        // header.
        if (read < wanted - had)
            return std::nullopt;
        wanted *= 4;
    }
}

// Cairo leaves the pointer null when no JPEG data is attached. The bytes belong to the surface, so
// copies sharing the pixel store give the same answer, while an image drawn anew has none.
bool Image::keepsJPEGData() const
{
    if (!m_pixels || !m_pixels->surface)
        return false;
    const unsigned char* bytes = nullptr;
    unsigned long length = 0;
    cairo_surface_get_mime_data(m_pixels->surface, CAIRO_MIME_TYPE_JPEG, &bytes, &length);
    return bytes && length > 0;
}

std::shared_ptr<Image> Image::fromData(const Data& data, double scale)
{
    DecodedImage decoded = decodeImage(data.data(), data.size());
    if (decoded.frames.empty())
        return nullptr;
    if (decoded.frames.size() == 1) {
        auto image = std::make_shared<Image>(decoded.frames.front(), scale);
        image->m_orientation = imageOrientationFromExif(decoded.exifOrientation);
        return image;
    }
    std::vector<std::shared_ptr<Image>> frames;
    double total = 0;
    for (auto& f : decoded.frames)
        frames.push_back(std::make_shared<Image>(f, scale));
    for (double d : decoded.delays)
        total += d;
    // The first frame's pixels also become the animation's own, so it can be drawn as a still. Its
    // duration is the sum of the delays, which are stored separately afterwards.
    auto image = animated(std::move(frames), total);
    image->m_delays = decoded.delays;
    return image;
}

std::shared_ptr<Image> Image::fromImage(const Image& image, double scale, ImageOrientation orientation)
{
    // Copies the pointer to the pixels, not the pixels; insets and frames come along as well.
    auto copy = std::make_shared<Image>(image);
    copy->m_scale = scale > 0 ? scale : 1;
    copy->m_orientation = orientation;
    return copy;
}

std::shared_ptr<Image> Image::blank(int w, int h, double scale)
{
    if (w <= 0 || h <= 0)
        return nullptr;
    auto* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Cairo reports failure through a surface in an error state, not a null pointer, and that
    // surface still has to be destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return std::make_shared<Image>(std::make_shared<Pixels>(s), scale);
}

std::shared_ptr<Image> Image::croppedToPixels(const Rect& pixelRect) const
{
    if (!m_pixels || !m_pixels->surface)
        return nullptr;
    // Cutting to the bounds keeps the result inside the stored pixels: from a 100 x 100 image, a
    // 20 x 20 rectangle at (90, 10) yields 10 x 20.
    Rect cut = pixelRect.integral().intersection(Rect(0, 0, pixelWidth(), pixelHeight()));
    if (cut.isEmpty())
        return nullptr;
    auto made = blank(int(cut.width()), int(cut.height()), 1);
    if (!made)
        return nullptr;
    cairo_t* cr = cairo_create(made->m_pixels->surface);
    // Copies colour and alpha as they are instead of blending; the negative offset brings the
    // cut's corner to the new origin.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, m_pixels->surface, -cut.x(), -cut.y());
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(made->m_pixels->surface);
    return made;
}

// Works in three steps: flatten the mask over white, turn its darkness into an alpha-only coverage
// surface, then paint the upright picture through that. Both images are turned upright first so
// that their pixels line up as seen.
std::shared_ptr<Image> Image::maskedWith(const Image& mask) const
{
    auto picture = upright();
    auto seen = mask.upright();
    if (!picture || !picture->m_pixels || !picture->m_pixels->surface || !seen || !seen->m_pixels || !seen->m_pixels->surface)
        return nullptr;
    const int w = picture->pixelWidth(), h = picture->pixelHeight();
    // The mask over white, stretched to the picture's pixels.
    auto* grey = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(grey);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, double(w) / seen->pixelWidth(), double(h) / seen->pixelHeight());
    cairo_set_source_surface(cr, seen->m_pixels->surface, 0, 0);
    // Repeats the mask's edge pixels outwards; otherwise filtering while stretching would mix in
    // transparency, and so white, along the border.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(grey);
    // Dark lets the picture through: coverage is 255 minus the luminance.
    auto* coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_surface_flush(coverage);
    const unsigned char* from = cairo_image_surface_get_data(grey);
    unsigned char* to = cairo_image_surface_get_data(coverage);
    const int fromStride = cairo_image_surface_get_stride(grey), toStride = cairo_image_surface_get_stride(coverage);
    for (int y = 0; y < h && from && to; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(from + y * fromStride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            // The weights add up to 1, so the result stays within 0 to 255: black gives coverage
            // 255, white 0, and a grey of 128 gives 127.
            const double luminance = 0.299 * (p >> 16 & 0xff) + 0.587 * (p >> 8 & 0xff) + 0.114 * (p & 0xff);
            to[y * toStride + x] = static_cast<unsigned char>(255 - std::lround(luminance));
        }
    }
    // The bytes were written behind Cairo's back, so it has to be told before the surface is used
    // as a mask.
    cairo_surface_mark_dirty(coverage);
    auto made = blank(w, h, picture->scale());
    if (made) {
        cr = cairo_create(made->m_pixels->surface);
        cairo_set_source_surface(cr, picture->m_pixels->surface, 0, 0);
        cairo_mask_surface(cr, coverage, 0, 0);
        cairo_destroy(cr);
        cairo_surface_flush(made->m_pixels->surface);
    }
    cairo_surface_destroy(coverage);
    cairo_surface_destroy(grey);
    return made;
}

std::shared_ptr<Image> Image::animated(std::vector<std::shared_ptr<Image>> frames, double duration)
{
    if (frames.empty())
        return nullptr;
    // Takes pixels and scale from the first frame, so frames.front() must be read before the
    // vector is moved.
    auto image = std::make_shared<Image>(frames.front()->m_pixels, frames.front()->m_scale);
    image->m_frames = std::move(frames);
    image->m_duration = duration;
    return image;
}

Size Image::size() const
{
    // For example, 200 x 100 stored pixels at scale 2 are 100 x 50 points, and a quarter turn
    // makes that 50 x 100.
    Size stored { pixelWidth() / m_scale, pixelHeight() / m_scale };
    return isQuarterTurn(m_orientation) ? Size { stored.height, stored.width } : stored;
}

std::shared_ptr<Image> Image::upright() const
{
    auto copy = std::make_shared<Image>(*this);
    // Nothing to turn, so the copy keeps sharing the pixels, including any JPEG bytes attached to
    // them.
    if (m_orientation == ImageOrientation::Up || !m_pixels)
        return copy;
    const int w = pixelWidth(), h = pixelHeight();
    const bool turned = isQuarterTurn(m_orientation);
    // A quarter turn needs a surface with the sides swapped, while the matrix below is still built
    // from the stored width and height.
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, turned ? h : w, turned ? w : h);
    cairo_t* cr = cairo_create(out);
    cairo_matrix_t m = orientationMatrix(m_orientation, w, h);
    cairo_transform(cr, &m);
    cairo_set_source_surface(cr, m_pixels->surface, 0, 0);
    // Whole pixels map onto whole pixels: no filtering.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_destroy(cr);
    copy->m_pixels = std::make_shared<Pixels>(out);
    // The pixels are now stored as seen; keeping the old orientation would turn them a second time
    // and swap size() again.
    copy->m_orientation = ImageOrientation::Up;
    return copy;
}

int Image::pixelWidth() const { return m_pixels ? cairo_image_surface_get_width(m_pixels->surface) : 0; }
int Image::pixelHeight() const { return m_pixels ? cairo_image_surface_get_height(m_pixels->surface) : 0; }

std::uint32_t Image::pixel(int x, int y) const
{
    if (!m_pixels || x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight())
        return 0;
    // Finishes pending drawing so that the memory read next is up to date.
    cairo_surface_flush(m_pixels->surface);
    const unsigned char* base = cairo_image_surface_get_data(m_pixels->surface);
    int stride = cairo_image_surface_get_stride(m_pixels->surface);
    // Rows are found by the stride, which may be wider than the pixels in them.
    std::uint32_t v = *reinterpret_cast<const std::uint32_t*>(base + y * stride + x * 4);
    std::uint32_t a = v >> 24;
    if (a == 0)
        return 0;
    // Cairo stores colours multiplied by alpha, so this divides it out again, rounding to nearest:
    // a stored 64 at alpha 128 gives (64 x 255 + 64) / 128 = 128. The cap holds the result to one
    // byte.
    auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return a << 24 | un(v >> 16 & 0xff) << 16 | un(v >> 8 & 0xff) << 8 | un(v & 0xff);
}

std::shared_ptr<Image> Image::resizable(EdgeInsets capInsets, ImageResizingMode mode) const
{
    // Only the insets and mode differ in the copy; the pixels are shared and this image stays
    // unchanged.
    auto copy = std::make_shared<Image>(*this);
    copy->m_capInsets = capInsets;
    copy->m_resizingMode = mode;
    return copy;
}

std::shared_ptr<Image> Image::withScale(double scale) const
{
    auto copy = std::make_shared<Image>(*this);
    copy->m_scale = scale > 0 ? scale : 1;
    return copy;
}

// An image without pixels encodes to empty data.
Data Image::pngData() const { return m_pixels ? encodePNG(*upright()->m_pixels) : Data {}; }
Data Image::jpegData(double quality) const { return m_pixels ? encodeJPEG(*upright()->m_pixels, quality) : Data {}; }

} // namespace platform
