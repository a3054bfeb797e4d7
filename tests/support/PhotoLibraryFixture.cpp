/*
 * Makes small image files with known colours, EXIF fields and dates for photo tests, and reads
 * EXIF values back through the exif command-line tool. Pictures are drawn with the platform's
 * renderer and returned as encoded bytes. For a JPEG with EXIF, libexif builds the payload and
 * withExifSegment() splices it into the finished file, so the encoder need not know about
 * metadata. Writing the bytes to disk and dating the file are separate steps, in that order, since
 * a later write would change the date again.
 */
#include "tests/support/PhotoLibraryFixture.h"

#include <sys/stat.h>

#include <libexif/exif-data.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

namespace photos_testing {

namespace photo_fixture_detail {

// Takes 0xRRGGBB and scales each byte to the range 0 to 1: 0xFF8000 gives red 1, green 128/255
// (about 0.5) and blue 0, fully opaque.
platform::Color colorOf(std::uint32_t rgb)
{
    return platform::Color((rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1);
}

// The entry is added before it is initialized because libexif looks up the byte order through the
// entry's parent. The content holds its own reference, so the returned pointer stays valid after
// the unref for as long as the data keeps the entry.
ExifEntry* addEntry(ExifData* data, ExifIfd ifd, ExifTag tag)
{
    ExifEntry* entry = exif_entry_new();
    exif_content_add_entry(data->ifd[ifd], entry);
    exif_entry_initialize(entry, tag);
    exif_entry_unref(entry);
    return entry;
}

void setAscii(ExifData* data, ExifIfd ifd, ExifTag tag, const std::string& text, ExifFormat format = EXIF_FORMAT_ASCII)
{
    ExifEntry* entry = exif_entry_new();
    entry->tag = tag;
    entry->format = format;
    // ASCII values count their closing NUL, so a 19-character date has 20 components; calloc
    // supplies that zero. Each component is one byte in the formats used here, so the size equals
    // the count.
    entry->components = text.size() + (format == EXIF_FORMAT_ASCII ? 1 : 0);
    entry->size = static_cast<unsigned>(entry->components);
    entry->data = static_cast<unsigned char*>(std::calloc(1, entry->size));
    std::memcpy(entry->data, text.data(), text.size());
    exif_content_add_entry(data->ifd[ifd], entry);
    exif_entry_unref(entry);
}

std::string exifPayload(const ExifFields& fields)
{
    ExifData* data = exif_data_new();
    exif_data_set_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_data_type(data, EXIF_DATA_TYPE_COMPRESSED);
    // The orientation is stored as raw bytes below, so it must use the same byte order as the one
    // set here.
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    if (fields.orientation) {
        ExifEntry* entry = addEntry(data, EXIF_IFD_0, EXIF_TAG_ORIENTATION);
        exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(*fields.orientation));
    }
    if (fields.dateTimeOriginal)
        setAscii(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, *fields.dateTimeOriginal);
    if (fields.paddingBytes)
        setAscii(data, EXIF_IFD_EXIF, EXIF_TAG_USER_COMMENT, "ASCII\0\0\0" + std::string(fields.paddingBytes, 'x'), EXIF_FORMAT_UNDEFINED);
    unsigned char* bytes = nullptr;
    unsigned int length = 0;
    exif_data_save_data(data, &bytes, &length);
    // The saved block belongs to the caller, so it is copied into the string before being freed.
    std::string payload(reinterpret_cast<const char*>(bytes), length);
    std::free(bytes);
    exif_data_unref(data);
    return payload;
}

} // namespace photo_fixture_detail

// Inserts the payload right after the two-byte start marker, ahead of the segments already there.
// The input must be a JPEG of at least two bytes.
std::string withExifSegment(const std::string& jpeg, const std::string& exifPayload)
{
    std::string segment = "\xFF\xE1";
    // The length field counts its own two bytes but not the marker, and is written high byte
    // first: a payload of 300 bytes gives 302, stored as 0x01 0x2E. It can express 65535 at most,
    // so the payload may have up to 65533 bytes.
    const std::size_t length = exifPayload.size() + 2;
    segment += static_cast<char>(length >> 8 & 0xFF);
    segment += static_cast<char>(length & 0xFF);
    segment += exifPayload;
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

std::string jpegBytes(int width, int height, std::uint32_t left, std::uint32_t right, const std::optional<ExifFields>& exif)
{
    platform::ImageRenderer renderer(platform::Size { double(width), double(height) }, 1, true);
    renderer.context().setFillColor(photo_fixture_detail::colorOf(left));
    // The halves meet at width / 2.0, which for an odd width lies within a pixel column: 5 gives
    // 2.5. An even width keeps the edge sharp before encoding.
    renderer.context().fillRect({ 0, 0, width / 2.0, double(height) });
    renderer.context().setFillColor(photo_fixture_detail::colorOf(right));
    renderer.context().fillRect({ width / 2.0, 0, width / 2.0, double(height) });
    // JPEG is lossy, so decoded pixels may differ slightly from the colours asked for, most of all
    // near the edge between the halves.
    const platform::Data data = renderer.image()->jpegData(0.9);
    std::string jpeg(data.begin(), data.end());
    if (!exif)
        return jpeg;
    // The payload libexif saves starts with the "Exif\0\0" header.
    return withExifSegment(jpeg, photo_fixture_detail::exifPayload(*exif));
}

std::string pngBytes(int width, int height, std::uint32_t color)
{
    platform::ImageRenderer renderer(platform::Size { double(width), double(height) }, 1, true);
    renderer.context().setFillColor(photo_fixture_detail::colorOf(color));
    renderer.context().fillRect({ 0, 0, double(width), double(height) });
    const platform::Data data = renderer.image()->pngData();
    return std::string(data.begin(), data.end());
}

std::string gifBytes()
{
    // GIF89a, 1 × 1, a two-colour table, one LZW-coded pixel.
    static const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0,
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B
    };
    // The length is passed because the data contains zero bytes, at which a plain C string would
    // end.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    // The stream is a temporary that closes at the end of this statement, so the bytes have been
    // handed to the system before the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void setFileDate(const std::string& path, double secondsSince1970)
{
    // Converted between the clocks, not measured against both "now"s: on a
    // busy machine time passes between two readings.
    std::error_code error;
    // Fractions of a second survive the conversion: 1.5 becomes 1,500,000,000 nanoseconds.
    const std::chrono::sys_time<std::chrono::nanoseconds> when(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(secondsSince1970)));
    std::filesystem::last_write_time(path,
        std::chrono::time_point_cast<std::filesystem::file_time_type::duration>(std::chrono::file_clock::from_sys(when)), error);
}

// Returns an empty string when the pipe cannot be opened or the tool prints nothing to its
// standard output.
std::string exifToolValue(const std::string& path, const std::string& tag)
{
    const std::string command = "exif -m --tag=" + tag + " '" + path + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return {};
    std::string out;
    std::array<char, 256> buffer {};
    // fgets reads at most 255 characters at a time, so a longer line arrives in pieces that are
    // joined here.
    while (std::fgets(buffer.data(), buffer.size(), pipe.get()))
        out += buffer.data();
    // Only line ends at the very end are removed; trailing spaces in the value stay.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

} // namespace photos_testing
