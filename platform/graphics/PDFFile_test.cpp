/*
 * Writes small PDF files into temporary folders and checks how they are read and drawn. For
 * drawing, pdftoppm is the reference: both renderers draw a page of coloured rectangles, and the
 * pictures are compared by colour class at sampled pixels. The other tests let qpdf turn or check
 * pages, then look at rotation, page count and the refusal of files that are no PDF. Both tools
 * have to be installed, since a command that fails also fails its test.
 */
#include "platform/graphics/PDFFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/testing/PDFTestFiles.h"

namespace pdf_file_test {

using platform::PDFBox;
using platform::PDFFile;
using platform::testing::PDFTestPage;
using platform::testing::PDFTestRect;

// The command goes through the shell, so callers put file names in quotes. Zero means the tool ran
// and reported success.
int runTool(const std::string& command)
{
    return std::system(command.c_str());
}

// A page whose corners are told apart: red at the bottom left, blue at the
// top right of the crop box, green in the middle, in PDF coordinates.
PDFTestPage markedPage(int rotate, bool withCropBox)
{
    // The box is given as left, bottom, right, top. It starts away from zero so that a lost offset
    // shows in the drawing.
    PDFTestPage page;
    page.mediaBox[0] = 50;
    page.mediaBox[1] = 30;
    page.mediaBox[2] = 290;
    page.mediaBox[3] = 190; // 240 x 160
    double left = 50, bottom = 30, right = 290, top = 190;
    // The margins around the crop box all differ in pairs, 20 left against 40 right and 10 below
    // against 20 above, so a mirrored or swapped offset moves the picture.
    if (withCropBox) {
        page.cropBox = std::vector<double> { 70, 40, 250, 170 }; // 180 x 130
        left = 70, bottom = 40, right = 250, top = 170;
    }
    page.rotate = rotate;
    // Each entry is x, y, width, height and then red, green, blue. The corner blocks differ in
    // size as well as colour, and the green one lies off the exact centre, so no two turns look
    // alike.
    page.rects = {
        { left, bottom, 40, 30, 1, 0, 0 },
        { right - 50, top - 20, 50, 20, 0, 0, 1 },
        { left + 70, bottom + 50, 30, 30, 0, 1, 0 },
    };
    return page;
}

enum class Tint { White, Red, Green, Blue, Other };

// Sorts a pixel by its channels and ignores alpha. Values from 55 to 200 count as neither low nor
// high, so blended edge pixels usually end up as Other.
Tint tintOf(std::uint32_t argb)
{
    int r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    auto high = [](int v) { return v > 200; };
    auto low = [](int v) { return v < 55; };
    if (high(r) && high(g) && high(b))
        return Tint::White;
    if (high(r) && low(g) && low(b))
        return Tint::Red;
    if (low(r) && high(g) && low(b))
        return Tint::Green;
    if (low(r) && low(g) && high(b))
        return Tint::Blue;
    return Tint::Other;
}

// Compares two renderings of the same size at every 5th pixel, skipping
// pixels next to a colour edge (antialiasing differs between renderers).
int mismatches(const platform::Image& ours, const platform::Image& reference)
{
    int bad = 0;
    // Starting at 2 and stopping 2 short of the end keeps the neighbours read below inside the
    // picture.
    for (int y = 2; y < ours.pixelHeight() - 2; y += 5) {
        for (int x = 2; x < ours.pixelWidth() - 2; x += 5) {
            Tint want = tintOf(reference.pixel(x, y));
            // Looks at the points 2 pixels away in each direction, diagonals included, and stops
            // at the first that differs.
            bool edge = false;
            for (int dy = -2; dy <= 2 && !edge; dy += 2)
                for (int dx = -2; dx <= 2 && !edge; dx += 2)
                    edge = tintOf(reference.pixel(x + dx, y + dy)) != want;
            // Edges are found in the reference alone, so a shape drawn in the wrong place still
            // counts wherever the reference is flat.
            if (!edge && tintOf(ours.pixel(x, y)) != want)
                ++bad;
        }
    }
    return bad;
}

std::shared_ptr<platform::Image> renderOurs(const platform::PDFPage& page, PDFBox box)
{
    platform::Size size = page.displaySize(box);
    platform::ImageRenderer renderer(size, 1, true);
    // White stands for the paper. It also has to fill the part of the media box outside the crop
    // box, where draw() leaves the context untouched.
    renderer.context().setFillColor(platform::Color::white(1));
    renderer.context().fillRect({ 0, 0, size.width, size.height });
    page.draw(renderer.context(), box);
    return renderer.image();
}

struct BoxCase {
    int rotate;
    bool withCropBox;
};

class PDFFileRendering : public ::testing::TestWithParam<BoxCase> { };

TEST_P(PDFFileRendering, BoxesRotationAndDrawingMatchPdftoppm)
{
    const BoxCase c = GetParam();
    platform::testing::TemporaryFolder folder;
    std::string path = folder.file("page.pdf");
    ASSERT_TRUE(platform::testing::writePDFTestFile(path, { markedPage(c.rotate, c.withCropBox) }));

    auto file = PDFFile::open(path);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->pageCount(), 1);
    auto page = file->page(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->rotation(), c.rotate);
    EXPECT_EQ(page->mediaBox(), platform::Rect(50, 30, 240, 160));
    // Rect takes x, y, width, height, so 70 to 250 and 40 to 170 become 180 x 130. A page without
    // a crop box is expected to report its media box.
    EXPECT_EQ(page->cropBox(), c.withCropBox ? platform::Rect(70, 40, 180, 130) : platform::Rect(50, 30, 240, 160));
    // Only a quarter turn exchanges the sides; a half turn keeps 240 x 160.
    bool quarter = c.rotate == 90 || c.rotate == 270;
    EXPECT_EQ(page->displaySize(PDFBox::Media), quarter ? platform::Size(160, 240) : platform::Size(240, 160));

    // pdftoppm shows the media box unless told -cropbox; at 72 dpi a point is a pixel.
    for (PDFBox box : { PDFBox::Media, PDFBox::Crop }) {
        std::string stem = folder.file(box == PDFBox::Media ? "media" : "crop");
        // With -singlefile the tool adds just the extension to the stem and no page number, so the
        // name of the result is known.
        std::string command = "pdftoppm -r 72 -png -singlefile " + std::string(box == PDFBox::Crop ? "-cropbox " : "") + "'" + path + "' '" + stem + "'";
        ASSERT_EQ(runTool(command), 0) << command;
        auto reference = platform::Image::fromFile(stem + ".png");
        ASSERT_TRUE(reference);
        auto ours = renderOurs(*page, box);
        // Sizes are asserted before the comparison, because mismatches() reads the reference at
        // coordinates taken from our picture.
        ASSERT_EQ(ours->pixelWidth(), reference->pixelWidth());
        ASSERT_EQ(ours->pixelHeight(), reference->pixelHeight());
        EXPECT_EQ(mismatches(*ours, *reference), 0) << "rotation " << c.rotate << (box == PDFBox::Crop ? " crop box" : " media box");
    }
}

// Each of the four turns is run without and with a crop box, since the turn and the crop offset
// have to work together.
INSTANTIATE_TEST_SUITE_P(Rotations, PDFFileRendering,
    ::testing::Values(BoxCase { 0, false }, BoxCase { 90, false }, BoxCase { 180, false }, BoxCase { 270, false }, BoxCase { 0, true },
        BoxCase { 90, true }, BoxCase { 180, true }, BoxCase { 270, true }));

TEST(PDFFile, RotationSetByQpdfIsRead)
{
    platform::testing::TemporaryFolder folder;
    std::string plain = folder.file("plain.pdf");
    std::vector<PDFTestPage> pages(4);
    ASSERT_TRUE(platform::testing::writePDFTestFile(plain, pages));
    std::string turned = folder.file("turned.pdf");
    // qpdf counts pages from 1. A signed angle is added to the page's present turn and a plain one
    // replaces it, so -90 on an unturned page is read back as 270.
    ASSERT_EQ(runTool("qpdf --rotate=+90:2 --rotate=180:3 --rotate=-90:4 '" + plain + "' '" + turned + "'"), 0);
    auto file = PDFFile::open(turned);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->pageCount(), 4);
    const int expected[] = { 0, 90, 180, 270 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(file->page(i)->rotation(), expected[i]) << "page " << i + 1;
}

TEST(PDFFile, ManyPagesAreCountedAndOutOfRangePagesAreNull)
{
    platform::testing::TemporaryFolder folder;
    std::string path = folder.file("many.pdf");
    std::vector<PDFTestPage> pages(300);
    // Only the last page is 1000 wide, so finding that width shows that index 299 reaches the last
    // page and no other.
    pages[299].mediaBox[2] = 1000;
    ASSERT_TRUE(platform::testing::writePDFTestFile(path, pages));
    // Checks the generated file by itself first, so that a later failure points to the reading and
    // not to the test file.
    ASSERT_EQ(runTool("qpdf --check '" + path + "' > /dev/null"), 0);
    auto file = PDFFile::open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->pageCount(), 300);
    EXPECT_EQ(file->page(299)->mediaBox(), platform::Rect(0, 0, 1000, 792));
    // 300 equals the page count and is therefore the first index past the end.
    EXPECT_FALSE(file->page(300));
    EXPECT_FALSE(file->page(-1));
}

TEST(PDFFile, MissingOrDamagedFilesDoNotOpen)
{
    platform::testing::TemporaryFolder folder;
    std::string text = folder.file("not.pdf");
    {
        // The inner scope closes the stream, so the text is on disk before the file is opened as a
        // PDF.
        std::ofstream out(text);
        out << "plain text, not a PDF\n";
    }
    EXPECT_FALSE(PDFFile::open(text));
    EXPECT_FALSE(PDFFile::open(folder.file("missing.pdf")));
}

} // namespace pdf_file_test
