/*
 * Checks the two kinds of document a cloud print job can upload: an image laid out on a page as
 * PDF, and a PDF file read from disk. The image tests first compare the computed rectangles, then
 * write the PDF to a temporary folder and have command line tools check, list and draw it, so the
 * result is judged by other programs than the one that wrote it. These tests therefore need qpdf
 * and the tools pdfinfo, pdftoppm and pdfimages on the machine. The file test covers when the
 * bytes are read and how long they are kept.
 */
#include "cloudprint/printers/GBCPImageDocument.h"
#include "cloudprint/printers/GBCPPDFDocument.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"
#include "tests/support/ChildProcess.h"

namespace cloud_print_documents_test {

// US Letter in points with 18 points of margin on each side, which leaves 612 - 36 = 576 by 792 -
// 36 = 756 to print on.
std::shared_ptr<GBPrintInfo> letterInfo()
{
    auto info = std::make_shared<GBPrintInfo>();
    info->setPaperValidate(GBPaper::paperNamed("na-letter", { 612, 792 }, { 18, 18, 18, 18 }), false);
    return info;
}

// Larger than the page: only the clip keeps it out of the margins.
std::shared_ptr<platform::Image> redImage()
{
    platform::ImageRenderer renderer({ 700, 900 }, 1, true);
    renderer.context().setFillColor(platform::Color(1, 0, 0, 1));
    renderer.context().fillRect({ 0, 0, 700, 900 });
    return renderer.image();
}

// Gives back what the command wrote to standard output, or an empty string when the pipe cannot be
// opened. The exit status is dropped, so callers judge the text. The command goes through a shell,
// which is why callers put the path in single quotes.
std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        // fread may return less than a full buffer, so n bytes are appended and not the buffer's
        // size; 0 ends the loop at end of output or on an error.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The first page as pdftoppm draws it at 72 dpi (RGB).
struct RenderedPage {
    // Stays 0 when the page could not be drawn. Tests assert the size before they call pixel(),
    // which does no range check.
    int width { 0 };
    int height { 0 };
    std::vector<unsigned char> pixels;
    std::vector<int> pixel(int x, int y) const
    {
        // Rows run from the top, three bytes to a pixel. On a page 612 wide, (306, 396) starts at
        // (396 * 612 + 306) * 3 = 727974.
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
        return { pixels[at], pixels[at + 1], pixels[at + 2] };
    }
};

RenderedPage renderedPage(const testsupport::TemporaryDirectory& folder, const std::string& pdf)
{
    RenderedPage page;
    // At 72 dpi one pixel is one point, so page coordinates can be used as pixel positions. With
    // -singlefile the tool adds no page number, hence the plain name "page.ppm" below.
    if (testsupport::runCommand({ "pdftoppm", "-r", "72", "-singlefile", pdf, folder.file("page") }) != 0)
        return page;
    std::ifstream in(folder.file("page.ppm"), std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> page.width >> page.height >> maximum;
    // A single whitespace byte separates the header from the samples. Left in the stream, it would
    // shift each colour value by one byte.
    in.get();
    if (magic != "P6" || page.width <= 0 || page.height <= 0)
        return {};
    // Widened before multiplying, so the product is not computed in int.
    page.pixels.resize(static_cast<std::size_t>(page.width) * page.height * 3);
    in.read(reinterpret_cast<char*>(page.pixels.data()), static_cast<std::streamsize>(page.pixels.size()));
    return page;
}

TEST(GBCPImageDocument, GeometryOfALetterPage)
{
    auto document = GBCPImageDocument::documentWithImage(redImage(), letterInfo());
    ASSERT_TRUE(document);
    EXPECT_EQ(document->mediaBox(), platform::Rect(0, 0, 612, 792));
    EXPECT_EQ(document->printableArea(), platform::Rect(18, 18, 576, 756));
    EXPECT_EQ(document->contentTranslation(), platform::Point(18, 18));
    EXPECT_EQ(document->format(), "pdf");
    EXPECT_FALSE(GBCPImageDocument::documentWithImage(nullptr, letterInfo()));
    EXPECT_FALSE(GBCPImageDocument::documentWithImage(redImage(), nullptr));

    // Margins that differ: the printable area is the page rectangle mirrored.
    auto info = std::make_shared<GBPrintInfo>();
    info->setPaperValidate(GBPaper::paperNamed("na-letter", { 612, 792 }, { 10, 20, 30, 40 }), false); // top, left, bottom, right
    auto uneven = GBCPImageDocument::documentWithImage(redImage(), info);
    // Left 20 and bottom 30 give the origin; the size is 612 - 20 - 40 = 552 by 792 - 10 - 30 =
    // 752.
    EXPECT_EQ(uneven->printableArea(), platform::Rect(20, 30, 552, 752));
    // Here x is the right margin, 40, where the printable area has the left one, 20. Equal
    // margins, as in letterInfo(), would not show the difference.
    EXPECT_EQ(uneven->contentTranslation(), platform::Point(40, 30));

    // Built without an image or print info: the rectangles are empty and there are no bytes,
    // rather than a crash.
    GBCPImageDocument none;
    EXPECT_EQ(none.mediaBox(), platform::Rect());
    EXPECT_EQ(none.printableArea(), platform::Rect());
    EXPECT_FALSE(none.data());
}

// The PDF as another program reads it: one letter page, the photo inside
// the page rectangle and nothing in the margins.
TEST(GBCPImageDocument, OnePagePDF)
{
    auto document = GBCPImageDocument::documentWithImage(redImage(), letterInfo());
    auto data = document->data();
    ASSERT_TRUE(data);
    // Asking a second time must give equal bytes.
    EXPECT_EQ(document->data(), data);
    testsupport::TemporaryDirectory folder("cp-documents");
    const std::string pdf = folder.file("photo.pdf");
    testsupport::writeFile(pdf, platform::stringFromData(*data));
    EXPECT_EQ(testsupport::runCommand({ "qpdf", "--check", pdf }), 0);
    const std::string info = commandOutput("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info;

    const RenderedPage page = renderedPage(folder, pdf);
    ASSERT_EQ(page.width, 612);
    ASSERT_EQ(page.height, 792);
    // The page rectangle spans 18 to 594 across and 18 to 774 down. The last two points lie just
    // inside opposite corners, so a shifted or shrunken image would show up here.
    for (auto [x, y] : { std::pair { 306, 396 }, std::pair { 20, 20 }, std::pair { 591, 771 } })
        EXPECT_EQ(page.pixel(x, y), (std::vector<int> { 255, 0, 0 })) << x << "," << y;
    // The margins stay paper white.
    for (auto [x, y] : { std::pair { 5, 5 }, std::pair { 306, 15 }, std::pair { 596, 396 }, std::pair { 306, 776 } })
        EXPECT_EQ(page.pixel(x, y), (std::vector<int> { 255, 255, 255 })) << x << "," << y;
}

// A photo as the library hands it out for printing: its JPEG file goes into
// the PDF as it is (the image stream pdfimages extracts is the file byte for
// byte), not encoded again from the pixels; the page still shows it.
TEST(GBCPImageDocument, APhotoFileIsEmbeddedAsItIs)
{
    testsupport::TemporaryDirectory folder("cp-documents");
    const std::string photo = folder.file("photo.jpg");
    {
        platform::ImageRenderer renderer({ 640, 480 }, 1, true);
        renderer.context().setFillColor(platform::Color(0, 0, 1, 1));
        renderer.context().fillRect({ 0, 0, 640, 480 });
        // The JPEG is encoded once here, and these bytes are the reference for the comparison
        // below.
        testsupport::writeFile(photo, platform::stringFromData(renderer.image()->jpegData(0.9)));
    }
    auto image = platform::PhotoLibrary::image({ "photo.jpg", photo, platform::PhotoMediaType::Image }, {}, false);
    ASSERT_TRUE(image);
    auto data = GBCPImageDocument::documentWithImage(image, letterInfo())->data();
    ASSERT_TRUE(data);
    const std::string pdf = folder.file("photo.pdf");
    testsupport::writeFile(pdf, platform::stringFromData(*data));
    EXPECT_EQ(testsupport::runCommand({ "qpdf", "--check", pdf }), 0);
    const std::string list = commandOutput("pdfimages -list '" + pdf + "'");
    // The columns are width, height, colour space, components, bits per component and encoding;
    // "jpeg" shows that the stream was not stored as raw pixels.
    EXPECT_NE(list.find(" 640   480  rgb     3   8  jpeg"), std::string::npos) << list;
    // With -j the tool writes JPEG streams out as JPEG files, numbered from 000.
    ASSERT_EQ(testsupport::runCommand({ "pdfimages", "-j", pdf, folder.file("embedded") }), 0);
    std::ifstream original(photo, std::ios::binary), embedded(folder.file("embedded-000.jpg"), std::ios::binary);
    const std::string originalBytes { std::istreambuf_iterator<char>(original), std::istreambuf_iterator<char>() };
    const std::string embeddedBytes { std::istreambuf_iterator<char>(embedded), std::istreambuf_iterator<char>() };
    EXPECT_EQ(embeddedBytes.size(), originalBytes.size());
    // Compared as a bool so that a failure does not print two whole binary files; the size check
    // above gives the readable hint.
    EXPECT_TRUE(embeddedBytes == originalBytes);
    const RenderedPage page = renderedPage(folder, pdf);
    ASSERT_EQ(page.width, 612);
    const std::vector<int> centre = page.pixel(306, 396);
    // JPEG is lossy, so the blue is tested within a tolerance and not as exactly 0, 0, 255.
    EXPECT_LT(centre[0], 30);
    EXPECT_LT(centre[1], 30);
    EXPECT_GT(centre[2], 225);
}

// The document is made before its file exists. The first data() finds nothing, and that miss is
// not remembered: once the file is written, the next call reads it.
TEST(GBCPPDFDocument, TheFileIsReadWhenItExists)
{
    testsupport::TemporaryDirectory folder("cp-documents");
    const std::string path = folder.file("later.pdf");
    auto document = GBCPPDFDocument::documentWithURL(platform::URL::fileURLWithPath(path), letterInfo());
    ASSERT_TRUE(document);
    EXPECT_EQ(document->format(), "pdf");
    EXPECT_EQ(document->data(), std::nullopt);
    testsupport::writeFile(path, "%PDF-1.4 bytes");
    EXPECT_EQ(document->data(), platform::dataFromString("%PDF-1.4 bytes"));
    // Kept once read.
    testsupport::writeFile(path, "changed");
    EXPECT_EQ(document->data(), platform::dataFromString("%PDF-1.4 bytes"));
    // Bytes set by hand take the place of those already read.
    document->setData(platform::dataFromString("given"));
    EXPECT_EQ(document->data(), platform::dataFromString("given"));
    // Without a URL no document is made at all, unlike a URL whose file is merely absent.
    EXPECT_FALSE(GBCPPDFDocument::documentWithURL(std::nullopt, letterInfo()));
}

} // namespace cloud_print_documents_test
