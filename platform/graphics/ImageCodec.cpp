/*
 * Turns PNG, JPEG and GIF bytes into cairo surfaces and writes surfaces back out as PNG or JPEG.
 * The three public decode functions differ just in the JPEGReduction they build; decodeReduced
 * then picks a decoder from the leading bytes, and the reduction matters to JPEG alone. Finished
 * surfaces go through wrap into the frames of a DecodedImage, and input that cannot be decoded
 * gives a result with no frames. The JPEG functions leave libjpeg errors by longjmp, so each sets
 * its jump point before it creates the codec object. Cursors, error managers and codec objects
 * belong to a single call, so calls share no changing state.
 */
#include "platform/graphics/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include <gif_lib.h>
#include <jpeglib.h>
#include <libexif/exif-data.h>

#include "platform/graphics/HugePages.h"
#include "platform/graphics/private/CairoBridge.h"

namespace platform {

namespace {

// A cursor over bytes it does not own. Both read callbacks keep offset at or below length, so
// `length - offset` never wraps around.
struct Reader {
    const std::uint8_t* bytes;
    std::size_t length;
    std::size_t offset { 0 };
};

// Takes over the surface: a failed one is destroyed here, a good one is handed to Pixels, so
// callers must not destroy it afterwards. Cairo reports a failed creation as a non-null surface
// with an error status, which is why the null test alone is not enough.
std::shared_ptr<Image::Pixels> wrap(cairo_surface_t* s)
{
    if (!s)
        return nullptr;
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return std::make_shared<Image::Pixels>(s);
}

// All or nothing, since cairo expects the whole `length` to be filled. With 2 bytes left and 4
// asked for, it fails and leaves the offset where it was.
cairo_status_t readPNG(void* closure, unsigned char* out, unsigned int length)
{
    auto* r = static_cast<Reader*>(closure);
    if (length > r->length - r->offset)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->bytes + r->offset, length);
    r->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

DecodedImage decodePNG(const std::uint8_t* bytes, std::size_t length)
{
    Reader reader { bytes, length };
    DecodedImage out;
    // Cairo reports damaged PNG data through the surface's status, so wrap returns null and the
    // result stays empty.
    if (auto p = wrap(cairo_image_surface_create_from_png_stream(readPNG, &reader)))
        out.frames.push_back(p);
    return out;
}

struct JpegError {
    // Must stay the first member: jpegFail casts libjpeg's pointer to `mgr` back to the whole
    // JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. An error_exit handler must not
// return, so this jumps back to the setjmp of the function that is running the codec.
void jpegFail(j_common_ptr info)
{
    auto* err = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(err->jump, 1);
}

// Warnings are neither printed nor counted, so a JPEG with damage libjpeg can work around still
// gives a picture.
void jpegSilence(j_common_ptr, int) { }

// Cairo's ARGB32 pixels are native-endian 32-bit words; libjpeg-turbo
// writes them directly, with an opaque alpha byte.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr J_COLOR_SPACE kCairoJPEGColorSpace = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE kCairoJPEGColorSpace = JCS_EXT_ARGB;
#endif

// How much of a JPEG is wanted: all of it, a thumbnail fitting a square,
// or enough stored pixels to cover a width and height.
struct JPEGReduction {
    // When above 0 it takes precedence over the other modes in chooseReducedScale.
    int thumbnailSide { 0 };
    // A flag of its own, because covering 0 x 0 is a real request (the smallest scale) and differs
    // from asking for no reduction.
    bool covering { false };
    int coverWidth { 0 };
    int coverHeight { 0 };
    // Cover the picture fitted (never enlarged) in this box instead.
    bool fitting { false };
    double fitWidth { 0 };
    double fitHeight { 0 };
};

// Picks the smallest scale N/8 whose output still covers the wanted size;
// 8/8 (the full picture) when no smaller one does.
void chooseReducedScale(jpeg_decompress_struct& info, const JPEGReduction& reduction)
{
    // Has to run between jpeg_read_header, which supplies the stored size, and
    // jpeg_start_decompress, which fixes the output size.
    int wantedWidth = reduction.coverWidth, wantedHeight = reduction.coverHeight;
    if (reduction.thumbnailSide > 0) {
        ThumbnailSize wanted = thumbnailSizeFitting(static_cast<int>(info.image_width), static_cast<int>(info.image_height), reduction.thumbnailSide);
        wantedWidth = wanted.width;
        wantedHeight = wanted.height;
    } else if (reduction.fitting) {
        const double width = info.image_width, height = info.image_height;
        // The tighter side decides: 5100 x 6600 in a 1024 x 1366 box gives min(0.2008, 0.2070), so
        // 1024 x 1325.2, wanted as 1024 x 1326.
        const double scale = std::min(1.0, std::min(reduction.fitWidth / width, reduction.fitHeight / height));
        // Rounded up, so the decode covers every pixel of the fitted
        // picture; a side that is whole but for the arithmetic's last bit
        // (2550 x (1024 / 2550)) stays whole.
        const auto up = [](double side) { return static_cast<int>(std::ceil(std::max(side, 0.0) - 1e-6)); };
        wantedWidth = up(width * scale);
        wantedHeight = up(height * scale);
    } else if (!reduction.covering) {
        // jpeg_read_header has left the scale at 1/1, so the picture is decoded in full.
        return;
    }
    info.scale_denom = 8;
    // libjpeg rounds each scaled side up. For 2550 x 3300 and a wanted 1024 x 1326, N=3 gives 957
    // x 1238, too narrow, and N=4 gives 1275 x 1650 and stops. If nothing covers the size, the
    // loop runs out with 8/8 set.
    for (unsigned n = 1; n <= 8; ++n) {
        info.scale_num = n;
        // Only computes output_width and output_height for the current scale; no picture data is
        // read.
        jpeg_calc_output_dimensions(&info);
        if (static_cast<int>(info.output_width) >= wantedWidth && static_cast<int>(info.output_height) >= wantedHeight)
            return;
    }
}

bool readJPEGHeader(const std::uint8_t* bytes, std::size_t length, int& width, int& height)
{
    // Zeroed so that jpeg_destroy_decompress finds a null memory manager, and skips it, if
    // creation itself fails.
    jpeg_decompress_struct info {};
    JpegError err {};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegSilence;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    bool known = info.jpeg_color_space == JCS_GRAYSCALE || info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB;
    // Written before the checks below, so the caller's variables can change even when the result
    // is false.
    width = static_cast<int>(info.image_width);
    height = static_cast<int>(info.image_height);
    jpeg_destroy_decompress(&info);
    // The limit applies to the stored size here, whereas decodeJPEG applies it to the scaled
    // output.
    return known && width > 0 && height > 0 && width <= 32768 && height <= 32768;
}

DecodedImage decodeJPEG(const std::uint8_t* bytes, std::size_t length, const JPEGReduction& reduction)
{
    DecodedImage out;
    jpeg_decompress_struct info {};
    JpegError err {};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegSilence;
    cairo_surface_t* surface = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        if (surface)
            cairo_surface_destroy(surface);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    // Only grey and colour pictures; CMYK and other spaces are refused.
    if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    // Set after jpeg_read_header, which fills in a default output space, and before
    // jpeg_start_decompress, which acts on it.
    info.out_color_space = kCairoJPEGColorSpace;
    chooseReducedScale(info, reduction);
    jpeg_start_decompress(&info);
    int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
    // Four components per pixel are required because the rows are written straight into the
    // surface's 32-bit pixels.
    if (w <= 0 || h <= 0 || w > 32768 || h > 32768 || info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        jpeg_destroy_decompress(&info);
        cairo_surface_destroy(surface);
        return {};
    }
    unsigned char* base = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    adviseHugePages(base, static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
    // jpeg_read_scanlines advances output_scanline. Data cut short does not stall the loop:
    // libjpeg's memory source supplies an end marker and the missing rows are filled in.
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = { base + static_cast<std::ptrdiff_t>(info.output_scanline) * stride };
        jpeg_read_scanlines(&info, rows, 1);
    }
    out.sourceWidth = static_cast<int>(info.image_width);
    out.sourceHeight = static_cast<int>(info.image_height);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // Cairo has to be told that the pixels were changed behind its back.
    cairo_surface_mark_dirty(surface);
    if (auto p = wrap(surface))
        out.frames.push_back(p);
    surface = nullptr;
    return out;
}

// Unlike readPNG, this may return fewer bytes than asked; giflib sees the shortfall from the
// count. A negative length reads nothing.
int readGIF(GifFileType* gif, GifByteType* out, int length)
{
    auto* r = static_cast<Reader*>(gif->UserData);
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), r->length - r->offset);
    std::memcpy(out, r->bytes + r->offset, n);
    r->offset += n;
    return static_cast<int>(n);
}

DecodedImage decodeGIF(const std::uint8_t* bytes, std::size_t length)
{
    Reader reader { bytes, length };
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readGIF, &error);
    if (!gif)
        return {};
    DecodedImage out;
    // DGifSlurp reads every frame up front, so an error in a late frame rejects the whole file,
    // including the frames before it.
    if (DGifSlurp(gif) != GIF_OK || gif->SWidth <= 0 || gif->SHeight <= 0 || gif->SWidth > 16384 || gif->SHeight > 16384) {
        DGifCloseFile(gif, &error);
        return {};
    }
    const int w = gif->SWidth, h = gif->SHeight;
    // Starts fully transparent and is carried from frame to frame, because a GIF frame may redraw
    // just part of the picture.
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(w) * h, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& frame = gif->SavedImages[i];
        GraphicsControlBlock gcb {};
        // A frame without a graphics control block keeps these values. Left at 0, this field would
        // make colour index 0 transparent.
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &gcb);
        // A frame's own colour table wins over the file's. With neither, nothing is drawn, but the
        // unchanged canvas still counts as a frame.
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        // Holds the canvas as it was before this frame is drawn, copied only when the frame asks
        // to be undone afterwards.
        std::vector<std::uint32_t> before;
        if (gcb.DisposalMode == DISPOSE_PREVIOUS)
            before = canvas;
        const GifImageDesc& d = frame.ImageDesc;
        if (map && frame.RasterBits) {
            for (int y = 0; y < d.Height; ++y) {
                for (int x = 0; x < d.Width; ++x) {
                    int cx = d.Left + x, cy = d.Top + y;
                    if (cx < 0 || cy < 0 || cx >= w || cy >= h)
                        continue;
                    int index = frame.RasterBits[static_cast<std::size_t>(y) * d.Width + x];
                    // Skipped pixels let the earlier canvas show through; this also keeps an index
                    // beyond the colour table from being looked up.
                    if (index == gcb.TransparentColor || index >= map->ColorCount)
                        continue;
                    const GifColorType& c = map->Colors[index];
                    // Alpha is full, so the colour needs no premultiplying for cairo.
                    canvas[static_cast<std::size_t>(cy) * w + cx] = 0xff000000u | c.Red << 16 | c.Green << 8 | c.Blue;
                }
            }
        }
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        unsigned char* base = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        // Copied row by row because cairo decides the stride of the surface.
        for (int y = 0; y < h; ++y)
            std::memcpy(base + y * stride, &canvas[static_cast<std::size_t>(y) * w], static_cast<std::size_t>(w) * 4);
        cairo_surface_mark_dirty(s);
        if (auto p = wrap(s)) {
            out.frames.push_back(p);
            // Browsers show delays under 20 ms as 100 ms; so do we.
            double delay = gcb.DelayTime / 100.0;
            // DelayTime counts hundredths of a second: 1 becomes 0.1 s, 2 stays 0.02 s. Pushed
            // together with the frame, so both lists keep the same length.
            out.delays.push_back(delay < 0.02 ? 0.1 : delay);
        }
        // Disposal comes after the frame is stored, so it affects only what the next frame is
        // drawn on. The background is restored as transparent, within the part of the frame that
        // lies on the canvas.
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = std::max(0, d.Top); y < std::min(h, d.Top + d.Height); ++y)
                for (int x = std::max(0, d.Left); x < std::min(w, d.Left + d.Width); ++x)
                    canvas[static_cast<std::size_t>(y) * w + x] = 0;
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            canvas = std::move(before);
        }
    }
    DGifCloseFile(gif, &error);
    // A single frame is a still picture, which carries no delays.
    if (out.frames.size() == 1)
        out.delays.clear();
    return out;
}

cairo_status_t writeToData(void* closure, const unsigned char* bytes, unsigned int length)
{
    auto* data = static_cast<Data*>(closure);
    data->insert(data->end(), bytes, bytes + length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

bool readJPEGSize(const std::uint8_t* bytes, std::size_t length, int& width, int& height)
{
    // The length is tested first so that the signature bytes can be read; `bytes` must not be null
    // when the length is 3 or more.
    if (length < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    return readJPEGHeader(bytes, length, width, height);
}

ThumbnailSize thumbnailSizeFitting(int width, int height, int side)
{
    if (width <= 0 || height <= 0 || side <= 0)
        return { 0, 0 };
    double scale = std::min(1.0, std::min(static_cast<double>(side) / width, static_cast<double>(side) / height));
    // 1000 x 3 for a side of 100 has scale 0.1: the height truncates from 0.3 to 0 and is raised
    // to 1, giving 100 x 1.
    return { std::max(1, static_cast<int>(std::floor(width * scale))), std::max(1, static_cast<int>(std::floor(height * scale))) };
}

namespace {

DecodedImage decodeReduced(const std::uint8_t* bytes, std::size_t length, JPEGReduction reduction)
{
    // Eight bytes is the longest signature compared below, so no comparison reads past the end.
    if (!bytes || length < 8)
        return {};
    static const std::uint8_t png[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    DecodedImage decoded;
    if (std::memcmp(bytes, png, 8) == 0) {
        decoded = decodePNG(bytes, length);
    } else if (bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
        // The covered size is as seen: a picture stored a quarter turned
        // needs it the other way round.
        const int orientation = readExifOrientation(bytes, length);
        if (orientation >= 5 && orientation <= 8) {
            // For 300 x 200 seen with tag 6 on a stored 800 x 600, the stored picture must cover
            // 200 x 300, so N=4 (400 x 300) is needed instead of N=3 (300 x 225). A thumbnail's
            // square is the same either way and needs no swap.
            std::swap(reduction.coverWidth, reduction.coverHeight);
            std::swap(reduction.fitWidth, reduction.fitHeight);
        }
        decoded = decodeJPEG(bytes, length, reduction);
        if (!decoded.frames.empty())
            decoded.exifOrientation = orientation;
    } else if (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0) {
        decoded = decodeGIF(bytes, length);
    }
    // Only decodeJPEG fills in the source size. PNG and GIF are decoded in full, so their first
    // frame has it.
    if (!decoded.frames.empty() && decoded.sourceWidth == 0) {
        decoded.sourceWidth = cairo_image_surface_get_width(decoded.frames.front()->surface);
        decoded.sourceHeight = cairo_image_surface_get_height(decoded.frames.front()->surface);
    }
    return decoded;
}

} // namespace

DecodedImage decodeImage(const std::uint8_t* bytes, std::size_t length, int thumbnailSide)
{
    return decodeReduced(bytes, length, JPEGReduction { thumbnailSide > 0 ? thumbnailSide : 0, false, 0, 0, false, 0, 0 });
}

DecodedImage decodeImageCovering(const std::uint8_t* bytes, std::size_t length, int coverWidth, int coverHeight)
{
    // Negative sizes count as 0, and 0 x 0 is covered by the smallest scale, not the full picture.
    return decodeReduced(bytes, length, JPEGReduction { 0, true, std::max(coverWidth, 0), std::max(coverHeight, 0), false, 0, 0 });
}

DecodedImage decodeImageFitting(const std::uint8_t* bytes, std::size_t length, double boxWidth, double boxHeight)
{
    return decodeReduced(bytes, length, JPEGReduction { 0, false, 0, 0, true, std::max(boxWidth, 0.0), std::max(boxHeight, 0.0) });
}

Data encodePNG(const Image::Pixels& pixels)
{
    Data out;
    // On failure the part already collected in `out` is dropped, so callers never get a truncated
    // PNG.
    if (cairo_surface_write_to_png_stream(pixels.surface, writeToData, &out) != CAIRO_STATUS_SUCCESS)
        return {};
    return out;
}

Data encodeJPEG(const Image::Pixels& pixels, double quality)
{
    // Finishes pending drawing before the pixels are read directly. The loop below reads them as
    // 32-bit premultiplied ARGB words.
    cairo_surface_flush(pixels.surface);
    int w = cairo_image_surface_get_width(pixels.surface), h = cairo_image_surface_get_height(pixels.surface);
    const unsigned char* base = cairo_image_surface_get_data(pixels.surface);
    int stride = cairo_image_surface_get_stride(pixels.surface);
    if (w <= 0 || h <= 0 || !base)
        return {};
    jpeg_compress_struct info {};
    JpegError err {};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    // With a null `buffer`, libjpeg allocates one with malloc and replaces it as the output grows.
    // The final pointer and size are stored by jpeg_finish_compress, and the memory is the
    // caller's to free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Defaults depend on in_color_space and would overwrite a quality set earlier, so this call
    // sits between the two.
    jpeg_set_defaults(&info);
    // Maps 0 to 1 onto libjpeg's 0 to 100, so 0.8 becomes 80; values outside are clamped. TRUE
    // keeps the quantisation tables within baseline JPEG limits.
    jpeg_set_quality(&info, static_cast<int>(std::clamp(quality, 0.0, 1.0) * 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    while (info.next_scanline < info.image_height) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(base + info.next_scanline * stride);
        for (int x = 0; x < w; ++x) {
            // Composite over white: JPEG has no alpha.
            std::uint32_t v = src[x];
            std::uint32_t a = v >> 24;
            // Premultiplied colour already includes alpha, so only white's share is added:
            // half-transparent red (a = 128, red 128, green 0) gives red 255 and green 127. A
            // channel never exceeds its alpha, so the sum stays within 255.
            row[x * 3] = static_cast<unsigned char>((v >> 16 & 0xff) + (255 - a));
            row[x * 3 + 1] = static_cast<unsigned char>((v >> 8 & 0xff) + (255 - a));
            row[x * 3 + 2] = static_cast<unsigned char>((v & 0xff) + (255 - a));
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Data out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

int readExifOrientation(const std::uint8_t* bytes, std::size_t length)
{
    // libexif takes an unsigned int length, so longer data is refused instead of being cut by the
    // cast.
    if (!bytes || length == 0 || length > std::numeric_limits<unsigned int>::max())
        return 0;
    ExifData* exif = exif_data_new_from_data(bytes, static_cast<unsigned int>(length));
    if (!exif)
        return 0;
    int orientation = 0;
    // IFD 0 describes the main picture. The format and size are checked because exif_get_short
    // reads two bytes, in the byte order the EXIF block declares. The value is returned without a
    // range check; decodeReduced acts only on 5 to 8.
    if (ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->data && entry->size >= 2)
        orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif));
    // The entry belongs to `exif`, so its value has to be read before this release.
    exif_data_unref(exif);
    return orientation;
}

} // namespace platform
