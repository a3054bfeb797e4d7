#pragma once
// The kernel's PDF writer: JPEG files become pages of a PDF 1.1 file (CR
// line ends, except CR LF after each "stream" keyword, which a lone CR may
// not follow), each shown as a DCTDecode image XObject filling its page,
// without decoding the image. The colour space comes from the JPEG's frame
// header. The file is a complete PDF after every page.
// One writer per output file; lives on one thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t PDF_HEADER_SIZE = 16;
inline constexpr std::size_t kPdfWorkBufferSize = 65536;
inline constexpr int kPdfObjectTableSize = 3000;

struct PdfDocumentState {
    int imageNumber { 1 };
    int colourType { 1 }; // 0 gray, 1 RGB, 2 CMYK
    bool invertedCMYK { false }; // an Adobe CMYK JPEG stores inverted samples
    double pageWidth { 0 };
    double pageHeight { 0 };
    unsigned imageWidth { 0 };
    unsigned imageHeight { 0 };
    unsigned jpegLength { 0 };
    unsigned offset { 0 };
    std::uint16_t objectCount { 2 };
    std::vector<int> object_table = std::vector<int>(kPdfObjectTableSize, 0);
};

// Each writes into buf (of buflen bytes) and returns the byte count; 0 when
// the text does not fit.
std::size_t qxpdf_write_file_header(char* buf, std::size_t buflen, PdfDocumentState* state);
std::size_t qxpdf_write_page_header(char* buf, std::size_t buflen, PdfDocumentState* state);
std::size_t qxpdf_write_page_trailer(char* buf, std::size_t buflen, PdfDocumentState* state);
std::size_t qxpdf_write_file_trailer(char* buf, std::size_t buflen, PdfDocumentState* state);
// The length of the value's text: "%ld" when whole, else "%G".
int _qxwrite_digits(char* buf, std::size_t buflen, double value);

// What a JPEG's frame header says: the number of components (0 when the
// file is no JPEG) and whether an Adobe marker inverts CMYK samples.
struct JpegFrameInfo {
    int components { 0 };
    unsigned width { 0 };
    unsigned height { 0 };
    bool adobe { false };
};
// Reads markers up to the first frame header; never the whole file.
JpegFrameInfo ReadJpegFrameInfo(const char* path);

class PdfWriter {
public:
    explicit PdfWriter(const char* path);

    // Null on success, else one of "init_error", "jpg_open_error",
    // "pdf_open_error", "pdf_mismatch_error", "io_error", and the refusals
    // "jpg_format_error" (no JPEG frame header), "page_size_error" (a
    // resolution of 0 or a side of 32768 points or more), "page_limit_error"
    // (the trailer or the object table would overflow: 951 pages at most)
    // and "size_error" (the file would pass 4 GiB, beyond 32-bit offsets).
    const char* AddJpegPage(const char* jpegPath, unsigned width, unsigned height, unsigned resolution);

    bool valid() const { return m_valid; }
    int pageCount() const { return m_state.imageNumber - 1; }

private:
    std::string m_path;
    PdfDocumentState m_state;
    unsigned m_trailerOffset { 0 };
    unsigned m_expectedLength { 0 };
    bool m_valid { false };
};
