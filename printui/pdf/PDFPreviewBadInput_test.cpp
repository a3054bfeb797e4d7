// The document preview given awkward or bad files: turned pages, odd
// boxes, encrypted and damaged files (made with qpdf from a clean one), and
// pages whose media box is empty, inverted or absurdly long. Each shows
// its pages, repaired pages or an empty sheet; every page stops loading,
// and no page image grows past the preview's bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "PrintKit/PrintService/Spool/MPPDFHelper.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/ui/Window.h"
#include "printui/pdf/GBPDFDocumentPreviewView.h"
#include "printui/pdf/testing/PDFPreviewFixtures.h"

namespace pdf_preview_bad_input_test {

using platform::Rect;
using platform::testing::PDFTestPage;

int runTool(const std::string& command) { return std::system(command.c_str()); }

std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

void writeAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What the preview made of a file once every page it holds has settled.
struct Outcome {
    bool opened { false };
    unsigned long pageCount { 0 };
    int imagesDrawn { 0 };
    int largestImageSide { 0 };
};

Outcome previewOf(const std::string& path)
{
    auto window = platform::makeView<platform::Window>(Rect { 0, 0, 320, 480 });
    auto preview = GBPDFDocumentPreviewView::create({ 0, 0, 320, 480 });
    auto file = platform::PDFFile::open(path);
    Outcome outcome;
    outcome.opened = static_cast<bool>(file);
    preview->setPrintInfo(printui_pdf_testing::settingsWithPaper("Letter", file ? static_cast<unsigned long>(file->pageCount()) : 0));
    preview->setPDFDocument(file);
    window->addSubview(preview);
    window->layoutIfNeeded();
    outcome.pageCount = preview->pageCount();
    // Page along so that every page has been installed once.
    for (unsigned long page = 0; page < outcome.pageCount; ++page) {
        preview->setContentOffset({ 320.0 * double(page), 0 });
        auto settled = [&] {
            auto view = preview->paperViewWithIndex(page);
            return !preview->isLoadingImage() && view && (!view->isLoading() || !file);
        };
        EXPECT_TRUE(platform::testing::spinUntil(settled)) << path << " page " << page;
        auto view = preview->paperViewWithIndex(page);
        if (view && view->image()) {
            ++outcome.imagesDrawn;
            outcome.largestImageSide
                = std::max({ outcome.largestImageSide, view->image()->pixelWidth(), view->image()->pixelHeight() });
        }
    }
    return outcome;
}

struct BadFiles {
    platform::testing::TemporaryFolder folder;
    std::string clean = folder.file("clean.pdf");

    BadFiles() { EXPECT_TRUE(platform::testing::writePDFTestFile(clean, printui_pdf_testing::numberedPages(3))); }

    std::string made(const std::string& name, const std::string& qpdfArguments)
    {
        std::string out = folder.file(name);
        std::string command = "qpdf " + qpdfArguments + " '" + clean + "' '" + out + "'";
        EXPECT_EQ(runTool(command), 0) << command;
        return out;
    }
    // A plain (uncompressed, no object streams) copy whose bytes a test cuts.
    std::string plain() { return made("plain.pdf", "--object-streams=disable --compress-streams=n --decode-level=none"); }
};

TEST(PDFPreviewBadInput, TurnedAndEncryptedFilesShowWhatCanBeOpened)
{
    BadFiles files;
    struct Case {
        const char* name;
        std::string path;
        bool opens;
        unsigned long pages;
        int images;
    };
    const Case cases[] = {
        { "clean", files.clean, true, 3, 3 },
        { "first page turned", files.made("turned.pdf", "--rotate=+90:1"), true, 3, 3 },
        { "encrypted, empty user password", files.made("owner-only.pdf", "--encrypt '' owner-secret 256 --"), true, 3, 3 },
        { "encrypted, user password", files.made("locked.pdf", "--encrypt user-secret owner-secret 256 --"), false, 1, 0 },
    };
    for (const auto& c : cases) {
        Outcome outcome = previewOf(c.path);
        EXPECT_EQ(outcome.opened, c.opens) << c.name;
        EXPECT_EQ(outcome.pageCount, c.pages) << c.name;
        EXPECT_EQ(outcome.imagesDrawn, c.images) << c.name;
        EXPECT_LE(outcome.largestImageSide, 4096) << c.name;
    }
}

TEST(PDFPreviewBadInput, ATurnedPageIsDrawnTurned)
{
    BadFiles files;
    auto file = platform::PDFFile::open(files.made("turned.pdf", "--rotate=+90:1"));
    ASSERT_TRUE(file);
    auto image = MPPDFHelper::imageWithPDFPage(file->page(0).get(),
        static_cast<float>(GBPDFDocumentPreviewView::imageScaleForPage(MPPDFHelper::pageSizeWithPDFPage(*file->page(0)), 320)));
    ASSERT_TRUE(image);
    EXPECT_GT(image->pixelWidth(), image->pixelHeight()) << "a Letter page turned a quarter lies wide";
}

TEST(PDFPreviewBadInput, DamagedFilesShowTheirRepairedPagesOrNothing)
{
    BadFiles files;
    const std::string plain = readAll(files.plain());
    ASSERT_NE(plain.find("xref"), std::string::npos);

    // The cross-reference table and trailer cut off.
    std::string cutXref = files.folder.file("cut-xref.pdf");
    writeAll(cutXref, plain.substr(0, plain.rfind("xref")));
    // The file cut in the middle of its second page.
    std::string halved = files.folder.file("halved.pdf");
    writeAll(halved, plain.substr(0, plain.size() / 2));
    // The second page object broken: its dictionary never closes.
    std::string brokenPage = files.folder.file("broken-page.pdf");
    {
        std::string bytes = plain;
        // "/Type /Page" but not "/Type /Pages".
        auto pageAt = [&bytes](size_t from) {
            for (size_t at = bytes.find("/Type /Page", from); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
                if (bytes.compare(at, 12, "/Type /Pages") != 0)
                    return at;
            return std::string::npos;
        };
        size_t first = pageAt(0);
        ASSERT_NE(first, std::string::npos);
        size_t second = pageAt(first + 1);
        ASSERT_NE(second, std::string::npos);
        size_t end = bytes.find(">>", second);
        ASSERT_NE(end, std::string::npos);
        bytes.replace(end, 2, "  ");
        writeAll(brokenPage, bytes);
    }
    // Garbage where the document's root should be.
    std::string noRoot = files.folder.file("no-root.pdf");
    {
        std::string bytes = plain;
        size_t catalog = bytes.find("/Type /Catalog");
        ASSERT_NE(catalog, std::string::npos);
        bytes.replace(catalog, 14, "/Type /Garbage");
        writeAll(noRoot, bytes);
    }

    for (const std::string& path : { cutXref, halved, brokenPage, noRoot }) {
        Outcome outcome = previewOf(path);
        // Repaired pages are drawn; what cannot be read leaves empty sheets.
        EXPECT_LE(outcome.imagesDrawn, 3) << path;
        EXPECT_GE(outcome.pageCount, 1u) << path;
        EXPECT_LE(outcome.largestImageSide, 4096) << path;
        if (!outcome.opened) {
            EXPECT_EQ(outcome.imagesDrawn, 0) << path;
        }
    }
    // Poppler rebuilds a missing cross-reference table: all three pages.
    Outcome repaired = previewOf(cutXref);
    EXPECT_TRUE(repaired.opened);
    EXPECT_EQ(repaired.imagesDrawn, 3);
}

TEST(PDFPreviewBadInput, OddMediaBoxesGiveABoundedBitmapOrAnEmptySheet)
{
    enum Drawn { Yes, No, Either };
    struct Case {
        const char* name;
        double mediaBox[4];
        Drawn drawn;
    };
    const Case cases[] = {
        // Poppler may put a default box in place of an empty one.
        { "zero box", { 0, 0, 0, 0 }, Either },
        { "negative box", { 0, 0, -612, -792 }, Yes },
        { "inverted box", { 612, 792, 0, 0 }, Yes },
        { "offset box", { 100, 200, 400, 600 }, Yes },
        { "1 x 14,400 strip", { 0, 0, 1, 14400 }, No },
        { "300 x 14,400 banner", { 0, 0, 300, 14400 }, Yes },
        { "14,400 square", { 0, 0, 14400, 14400 }, Yes },
    };
    platform::testing::TemporaryFolder folder;
    for (const auto& c : cases) {
        std::string path = folder.file("box.pdf");
        PDFTestPage page;
        std::copy(std::begin(c.mediaBox), std::end(c.mediaBox), page.mediaBox);
        ASSERT_TRUE(platform::testing::writePDFTestFile(path, { page, printui_pdf_testing::numberedPage(2) }));
        Outcome outcome = previewOf(path);
        ASSERT_TRUE(outcome.opened) << c.name;
        EXPECT_EQ(outcome.pageCount, 2u) << c.name;
        // The odd page is drawn bounded or left empty; the plain one is drawn.
        if (c.drawn == Either) {
            EXPECT_GE(outcome.imagesDrawn, 1) << c.name;
        } else {
            EXPECT_EQ(outcome.imagesDrawn, c.drawn == Yes ? 2 : 1) << c.name;
        }
        EXPECT_LE(outcome.largestImageSide, 4096) << c.name;
    }
}

TEST(PDFPreviewBadInput, TheImageScaleIsBoundedAndEmptyPagesGetNone)
{
    struct Case {
        const char* name;
        platform::Size page;
        double width;
        double scale;
    };
    const Case cases[] = {
        { "Letter on a phone", { 612, 792 }, 320, 640.0 / 612 },
        { "Letter on a tablet", { 612, 792 }, 1024, 2048.0 / 612 },
        { "banner: the long side held at 4096", { 300, 14400 }, 320, -1 },
        { "strip: less than a pixel across", { 1, 14400 }, 320, 0 },
        { "no width", { 0, 792 }, 320, 0 },
        { "no height", { 612, 0 }, 320, 0 },
        { "no preview", { 612, 792 }, 0, 0 },
    };
    for (const auto& c : cases) {
        double scale = GBPDFDocumentPreviewView::imageScaleForPage(c.page, c.width);
        if (c.scale < 0) {
            // Within the last pixel below the bound, rounded up as the
            // bitmap's size is.
            EXPECT_LE(std::ceil(c.page.height * double(float(scale))), 4096) << c.name;
            EXPECT_GE(c.page.height * scale, 4095) << c.name;
        } else {
            EXPECT_DOUBLE_EQ(scale, c.scale) << c.name;
        }
    }
}

} // namespace pdf_preview_bad_input_test
