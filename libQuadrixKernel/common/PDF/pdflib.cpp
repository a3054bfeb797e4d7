/*
 * Builds a PDF one JPEG at a time, each new page overwriting the old file trailer and being
 * followed by a longer one. AddJpegPage checks its input, rehearses the page on a copy of the
 * document state, then writes page header, JPEG bytes, page trailer and file trailer in that
 * order. The text writers share PdfDocumentState: offset follows the position in the file, and
 * object_table collects the object positions that the file trailer turns into the cross-reference
 * table. ReadJpegFrameInfo supplies the component count that picks the colour space.
 */
#include "libQuadrixKernel/common/PDF/pdflib.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pdflib_detail {

// Appends printf output at buf + used; false when it does not fit.
bool append(char* buf, std::size_t buflen, std::size_t& used, const char* format, ...) __attribute__((format(printf, 4, 5)));
bool append(char* buf, std::size_t buflen, std::size_t& used, const char* format, ...)
{
    if (used >= buflen)
        return false;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf + used, buflen - used, format, args);
    va_end(args);
    // vsnprintf returns the full length without the NUL, so a result equal to the space left is
    // already cut short. used stays as it was on failure.
    if (n < 0 || static_cast<std::size_t>(n) >= buflen - used)
        return false;
    used += static_cast<std::size_t>(n);
    return true;
}

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace pdflib_detail



// The text must be exactly PDF_HEADER_SIZE bytes, since offset is set from that constant and not
// from used: 9 for the version line, 2 for "% ", 4 high bytes and a CR make 16.
std::size_t qxpdf_write_file_header(char* buf, std::size_t buflen, PdfDocumentState* state)
{
    std::size_t used = 0;
    if (!pdflib_detail::append(buf, buflen, used, "%%PDF-%1d.%1d\n%% %c%c%c%c\r", 1, 1, 226, 227, 207, 211))
        return 0;
    state->imageNumber = 1;
    state->objectCount = 2;
    state->offset = static_cast<unsigned>(PDF_HEADER_SIZE);
    return used;
}

// For whole values below 32768, "%ld" and the page header's "%G" give the same text, so the
// returned length also holds for what the page header prints.
int _qxwrite_digits(char* buf, std::size_t buflen, double value)
{
    const double whole = std::trunc(value);
    if (whole == value)
        return std::snprintf(buf, buflen, "%ld", static_cast<long>(value));
    return std::snprintf(buf, buflen, "%G", value);
}

std::size_t qxpdf_write_page_header(char* buf, std::size_t buflen, PdfDocumentState* s)
{
    std::size_t used = 0;
    const int k = s->imageNumber;
    // Objects 1 and 2 are the catalog and the page tree, so page k owns 3k (page), 3k + 1
    // (content) and 3k + 2 (image): page 1 has 3, 4 and 5. Object n is stored at object_table[n -
    // 1].
    const int P = 3 * k, C = 3 * k + 1, X = 3 * k + 2;
    char digits[64];
    // The fixed text from "q" through "Q" is 26 bytes; the two sides and the image number add
    // their digits. For 612 by 792 and image 1 that is 26 + 3 + 3 + 1 = 33. Changing the content
    // stream below means changing the 26. digits is only scratch space here.
    const int length = 26 + _qxwrite_digits(digits, sizeof digits, s->pageWidth) + _qxwrite_digits(digits, sizeof digits, s->pageHeight)
        + std::snprintf(digits, sizeof digits, "%d", k);
    // Each object's position is stored before its text is added, and offset moves on after it, so
    // the next object starts where this one ended.
    s->object_table[static_cast<std::size_t>(P - 1)] = static_cast<int>(s->offset);
    const std::size_t pageStart = used;
    if (!pdflib_detail::append(buf, buflen, used, "%d 0 obj\r<<\r/Type /Page\r/Parent 2 0 R\r/MediaBox [0 0 %G %G]\r/Resources\r<<\r/XObject\r<<\r/Image%d %d 0 R\r>>\r>>\r/Contents %d 0 R\r>>\rendobj\r",
            P, s->pageWidth, s->pageHeight, k, X, C))
        return 0;
    s->offset += static_cast<unsigned>(used - pageStart);
    s->object_table[static_cast<std::size_t>(C - 1)] = static_cast<int>(s->offset);
    const std::size_t contentStart = used;
    if (!pdflib_detail::append(buf, buflen, used, "%d 0 obj\r<<\r/Length %d\r>>\rstream\r\nq\r%G 0 0 %G 0 0 cm\r/Image%d Do\rQ\rendstream\rendobj\r",
            C, length, s->pageWidth, s->pageHeight, k))
        return 0;
    s->offset += static_cast<unsigned>(used - contentStart);
    s->object_table[static_cast<std::size_t>(X - 1)] = static_cast<int>(s->offset);
    const std::size_t imageStart = used;
    if (!pdflib_detail::append(buf, buflen, used, "%d 0 obj\r<<\r/Type /Xobject\r/Subtype /Image\r/Name /Image%u\r/Width %u\r/Height %u\r/BitsPerComponent 8\r/Length %u\r/Filter /DCTDecode\r/ColorSpace ",
            X, static_cast<unsigned>(k), s->imageWidth, s->imageHeight, s->jpegLength))
        return 0;
    // The space after RGB makes all three names 12 bytes long with their CR.
    const char* space = s->colourType == 0 ? "/DeviceGray\r" : (s->colourType == 2 ? "/DeviceCMYK\r" : "/DeviceRGB \r");
    if (!pdflib_detail::append(buf, buflen, used, "%s", space))
        return 0;
    // One "1 0" pair per CMYK component maps stored 0 to full ink and stored 255 to none, undoing
    // the inversion.
    if (s->colourType == 2 && s->invertedCMYK && !pdflib_detail::append(buf, buflen, used, "/Decode [1 0 1 0 1 0 1 0]\r"))
        return 0;
    // The text stops right after the stream keyword's line end: the next byte in the file must be
    // the first of the JPEG.
    if (!pdflib_detail::append(buf, buflen, used, ">>\rstream\r\n"))
        return 0;
    s->objectCount = static_cast<std::uint16_t>(s->objectCount + 3);
    s->offset += static_cast<unsigned>(used - imageStart);
    return used;
}

// Closes the image object. The caller must have added the JPEG's length to offset beforehand,
// because only these 18 bytes are added here. Raising imageNumber is what makes the page count.
std::size_t qxpdf_write_page_trailer(char* buf, std::size_t buflen, PdfDocumentState* s)
{
    std::size_t used = 0;
    if (!pdflib_detail::append(buf, buflen, used, "\rendstream\rendobj\r"))
        return 0;
    s->offset += static_cast<unsigned>(used);
    ++s->imageNumber;
    return used; // 18
}

// Runs after the page trailer, when imageNumber is one past the last page. Positions in the file
// are start plus the bytes used so far, so buf must be written exactly at state offset.
std::size_t qxpdf_write_file_trailer(char* buf, std::size_t buflen, PdfDocumentState* s)
{
    std::size_t used = 0;
    const int pages = s->imageNumber - 1;
    const unsigned start = s->offset;
    s->object_table[0] = static_cast<int>(start);
    if (!pdflib_detail::append(buf, buflen, used, "1 0 obj\r<<\r/Type /Catalog\r/Pages 2 0 R\r>>\rendobj\r"))
        return 0;
    s->object_table[1] = static_cast<int>(start + used);
    if (!pdflib_detail::append(buf, buflen, used, "2 0 obj\r<<\r/Type /Pages\r/Kids [ "))
        return 0;
    // The page objects are every third number: three pages give "3 0 R 6 0 R 9 0 R ".
    for (int k = 1; k <= pages; ++k)
        if (!pdflib_detail::append(buf, buflen, used, "%d 0 R ", 3 * k))
            return 0;
    if (!pdflib_detail::append(buf, buflen, used, "]\r/Count %d\r>>\rendobj\r", pages))
        return 0;
    const unsigned xref = start + static_cast<unsigned>(used);
    // The size counts object 0, the head of the free list, as well as the two fixed objects and
    // three per page: one page gives 6.
    if (!pdflib_detail::append(buf, buflen, used, "xref\r0 %d\r0000000000 65535 f \r", 3 * pages + 3))
        return 0;
    // Entry i describes object i + 1. Readers find entries by multiplication, so each must be
    // exactly 20 bytes: 10 digits, a space, 5 digits, a space, "n", a space and CR.
    for (int i = 0; i < 3 * pages + 2; ++i)
        if (!pdflib_detail::append(buf, buflen, used, "%010u 00000 n \r", static_cast<unsigned>(s->object_table[static_cast<std::size_t>(i)])))
            return 0;
    if (!pdflib_detail::append(buf, buflen, used, "trailer\r<<\r/Size %d\r/Root 1 0 R\r>>\rstartxref\r%u\r%%%%EOF\r", 3 * pages + 3, xref))
        return 0;
    // offset now lies past the trailer, so the next page has to go back to the trailer's start
    // before it uses the state.
    s->offset += static_cast<unsigned>(used);
    return used;
}

// Walks the marker segments in order. Every early return before a frame header leaves components
// at 0, which AddJpegPage refuses.
JpegFrameInfo ReadJpegFrameInfo(const char* path)
{
    JpegFrameInfo info;
    pdflib_detail::File f(std::fopen(path, "rb"));
    if (!f)
        return info;
    auto byte = [&]() { return std::fgetc(f.get()); };
    if (byte() != 0xFF || byte() != 0xD8)
        return info;
    for (;;) {
        int c = byte();
        if (c != 0xFF)
            return info;
        // A marker may be preceded by any number of 0xFF fill bytes; the first other byte is its
        // code. EOF is negative and ends the loop too.
        while (c == 0xFF)
            c = byte();
        if (c == EOF)
            return info;
        const int marker = c;
        // These markers stand alone, with no length field to read or skip.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (marker == 0xD9 || marker == 0xDA)
            return info; // end or scan before any frame header
        const int hi = byte(), lo = byte();
        if (hi == EOF || lo == EOF)
            return info;
        const int length = (hi << 8) | lo;
        if (length < 2)
            return info;
        // C4, C8 and CC lie within the frame header range but are not frame headers.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            unsigned char h[6];
            // The length counts its own two bytes, so 8 is the least that holds the six read here:
            // precision, two of height, two of width and the component count.
            if (length < 8 || std::fread(h, 1, 6, f.get()) != 6)
                return info;
            info.height = static_cast<unsigned>((h[1] << 8) | h[2]);
            info.width = static_cast<unsigned>((h[3] << 8) | h[4]);
            info.components = h[5];
            return info;
        }
        if (marker == 0xEE && length >= 7) {
            char tag[5];
            if (std::fread(tag, 1, 5, f.get()) != 5)
                return info;
            info.adobe = std::memcmp(tag, "Adobe", 5) == 0;
            // Two length bytes and five tag bytes are already consumed: a segment of length 14 has
            // 7 left to skip.
            if (std::fseek(f.get(), length - 7, SEEK_CUR) != 0)
                return info;
            continue;
        }
        if (std::fseek(f.get(), length - 2, SEEK_CUR) != 0)
            return info;
    }
}

PdfWriter::PdfWriter(const char* path)
    : m_valid(path != nullptr)
{
    if (path)
        m_path = path;
}

// Page size and image dictionary use the caller's width and height; the frame header gives only
// the component count and the Adobe flag. m_state stays untouched until every refusal has been
// passed.
const char* PdfWriter::AddJpegPage(const char* jpegPath, unsigned width, unsigned height, unsigned resolution)
{
    using pdflib_detail::File;
    if (!m_valid)
        return "init_error";
    File jpeg(jpegPath ? std::fopen(jpegPath, "rb") : nullptr);
    if (!jpeg)
        return "jpg_open_error";
    if (std::fseek(jpeg.get(), 0, SEEK_END) != 0)
        return "jpg_open_error";
    const long fileLength = std::ftell(jpeg.get());
    if (fileLength < 0 || std::fseek(jpeg.get(), 0, SEEK_SET) != 0)
        return "jpg_open_error";

    // Refusals come before anything of the document changes.
    const JpegFrameInfo frame = ReadJpegFrameInfo(jpegPath);
    if (frame.components != 1 && frame.components != 3 && frame.components != 4)
        return "jpg_format_error";
    if (resolution == 0)
        return "page_size_error";
    // Pixels to points at 72 per inch: 2550 pixels at 300 give 612.
    const double pageWidth = width * 72.0 / resolution, pageHeight = height * 72.0 / resolution;
    if (!(pageWidth < 32768) || !(pageHeight < 32768))
        return "page_size_error";
    const bool firstPage = m_trailerOffset == 0;
    PdfDocumentState next = m_state;
    if (firstPage) {
        next.imageNumber = 1;
        next.objectCount = 2;
        next.offset = static_cast<unsigned>(PDF_HEADER_SIZE);
    } else {
        // The saved offset points past the old trailer; the new page starts where that trailer
        // began.
        next.offset = m_trailerOffset;
    }
    // The table alone would allow 999 pages. The trailer rehearsal below stops earlier, because a
    // late page adds 69 bytes (9 in Kids, three entries of 20) to a trailer that must fit in
    // 65536.
    if (next.imageNumber * 3 + 2 > kPdfObjectTableSize)
        return "page_limit_error";
    next.colourType = frame.components == 1 ? 0 : (frame.components == 4 ? 2 : 1);
    next.invertedCMYK = frame.components == 4 && frame.adobe;
    next.pageWidth = pageWidth;
    next.pageHeight = pageHeight;
    next.imageWidth = width;
    next.imageHeight = height;
    next.jpegLength = static_cast<unsigned>(fileLength);

    std::unique_ptr<char[]> work(new char[kPdfWorkBufferSize]);
    // Dry run on a copy: the page's objects, then the trailer with this page.
    {
        PdfDocumentState probe = next;
        const std::size_t header = qxpdf_write_page_header(work.get(), kPdfWorkBufferSize, &probe);
        if (!header)
            return "page_size_error";
        const std::uint64_t end = static_cast<std::uint64_t>(probe.offset) + static_cast<std::uint64_t>(fileLength) + 18;
        // Tests the length as read, since jpegLength above may already have been cut to 32 bits.
        // One work buffer is held back so that the trailer's offsets fit as well.
        if (static_cast<std::uint64_t>(fileLength) > 0xFFFFFFFFull || end > 0xFFFFFFFFull - kPdfWorkBufferSize)
            return "size_error";
        // Stands in for copying the JPEG and writing the page trailer, so the rehearsed file
        // trailer includes this page.
        probe.offset = static_cast<unsigned>(end);
        ++probe.imageNumber;
        if (!qxpdf_write_file_trailer(work.get(), kPdfWorkBufferSize, &probe))
            return "page_limit_error";
    }

    File out;
    if (firstPage) {
        out.reset(std::fopen(m_path.c_str(), "wb"));
        if (!out)
            return "pdf_open_error";
    } else {
        // "r+b" keeps the existing pages, where "wb" would empty the file. Nothing needs
        // truncating, as the new page and its longer trailer reach past the old end.
        out.reset(std::fopen(m_path.c_str(), "r+b"));
        if (!out)
            return "pdf_open_error";
        // A length other than the one left by the last page means something else changed the file,
        // and the stored offsets can no longer be relied on.
        if (std::fseek(out.get(), 0, SEEK_END) != 0 || std::ftell(out.get()) != static_cast<long>(m_expectedLength))
            return "pdf_mismatch_error";
        if (std::fseek(out.get(), static_cast<long>(m_trailerOffset), SEEK_SET) != 0 || std::ftell(out.get()) != static_cast<long>(m_trailerOffset))
            return "pdf_mismatch_error";
    }
    m_state = next;
    // Leaves m_trailerOffset nonzero, so a later call does not take the first-page path and empty
    // the file.
    auto fail = [&]() {
        m_trailerOffset = m_state.offset;
        return "io_error";
    };
    std::size_t used = 0;
    if (firstPage)
        used = qxpdf_write_file_header(work.get(), kPdfWorkBufferSize, &m_state);
    const std::size_t header = qxpdf_write_page_header(work.get() + used, kPdfWorkBufferSize - used, &m_state);
    used += header;
    if (!header || std::fwrite(work.get(), 1, used, out.get()) != used)
        return fail();
    // ">>\rstream\r" and the JPEG bytes are counted before they are written.
    m_state.offset += m_state.jpegLength;
    unsigned long copied = 0;
    while (copied < m_state.jpegLength) {
        const std::size_t want = std::min<std::size_t>(kPdfWorkBufferSize, m_state.jpegLength - copied);
        const std::size_t got = std::fread(work.get(), 1, want, jpeg.get());
        // Reading nothing before jpegLength bytes are copied means the JPEG is shorter than
        // measured, and the length already written would be wrong.
        if (got == 0 || std::fwrite(work.get(), 1, got, out.get()) != got)
            return fail();
        copied += got;
    }
    const std::size_t pageTrailer = qxpdf_write_page_trailer(work.get(), kPdfWorkBufferSize, &m_state);
    if (std::fwrite(work.get(), 1, pageTrailer, out.get()) != pageTrailer)
        return fail();
    // Must be saved before the file trailer is built, because that call moves offset past the
    // trailer.
    m_trailerOffset = m_state.offset;
    const std::size_t trailer = qxpdf_write_file_trailer(work.get(), kPdfWorkBufferSize, &m_state);
    // The flush brings out buffered write errors while they can still be reported.
    if (!trailer || std::fwrite(work.get(), 1, trailer, out.get()) != trailer || std::fflush(out.get()) != 0)
        return fail();
    m_expectedLength = m_trailerOffset + static_cast<unsigned>(trailer);
    return nullptr;
}
