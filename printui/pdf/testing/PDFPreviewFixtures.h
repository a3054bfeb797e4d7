#pragma once
// Test and benchmark equipment for the document preview: PDF files whose
// pages tell themselves apart by the colour of a large block in their
// middle, and print settings on a test printer with papers of known
// margins (Letter with a quarter inch all round, a 24-inch roll "Auto"
// without margins). Used on the test's thread.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsTestPrinter.h"
#include "platform/graphics/testing/PDFTestFiles.h"

namespace printui_pdf_testing {

// The block colour of page `number` (counted from 1): channels far apart
// from one page to the next and never near white.
inline void pageColor(int number, double& red, double& green, double& blue)
{
    red = double((number * 67) % 200) / 255.0;
    green = double((number * 131 + 40) % 200) / 255.0;
    blue = double((number * 29 + 90) % 200) / 255.0;
}

inline std::uint32_t pageColorARGB(int number)
{
    double r, g, b;
    pageColor(number, r, g, b);
    auto byte = [](double v) { return std::uint32_t(std::lround(v * 255)); };
    return 0xff000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Whether two colours are alike channel by channel (anti-aliasing and
// colour management leave a little).
inline bool similarColor(std::uint32_t a, std::uint32_t b, int tolerance = 12)
{
    for (int shift : { 0, 8, 16 })
        if (std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)) > tolerance)
            return false;
    return true;
}

// A Letter page (or `mediaBox`) whose middle half is the block of its number.
inline platform::testing::PDFTestPage numberedPage(int number, const double (&mediaBox)[4] = { 0, 0, 612, 792 })
{
    platform::testing::PDFTestPage page;
    for (int i = 0; i < 4; ++i)
        page.mediaBox[i] = mediaBox[i];
    double width = mediaBox[2] - mediaBox[0], height = mediaBox[3] - mediaBox[1];
    double r, g, b;
    pageColor(number, r, g, b);
    page.rects = { { mediaBox[0] + width / 4, mediaBox[1] + height / 4, width / 2, height / 2, r, g, b } };
    return page;
}

inline std::vector<platform::testing::PDFTestPage> numberedPages(int count)
{
    std::vector<platform::testing::PDFTestPage> pages;
    for (int number = 1; number <= count; ++number)
        pages.push_back(numberedPage(number));
    return pages;
}

// A printer offering Letter with 18-point margins, A4 without margins and
// the flexible "Auto" and "FitToPaper" without margins.
inline std::shared_ptr<print_settings_testing::TestPrinter> previewPrinter()
{
    auto printer = std::make_shared<print_settings_testing::TestPrinter>();
    printer->paperList.push_back(GBPaper::paperNamed("Letter", { 612, 792 }, { 18, 18, 18, 18 }));
    printer->paperList.push_back(GBPaper::paperNamed("A4", { 595, 842 }, {}));
    printer->paperList.push_back(GBPaper::paperNamed("Auto", { 612, 792 }, {}));
    printer->paperList.push_back(GBPaper::paperNamed("FitToPaper", { 612, 792 }, {}));
    return printer;
}

// Settings for the named paper of the preview printer, for a document of
// `documentPages` pages.
inline std::shared_ptr<GBPrintInfo> settingsWithPaper(const std::string& name, unsigned long documentPages)
{
    auto printer = previewPrinter();
    auto info = std::make_shared<GBPrintInfo>();
    info->setPrinter(printer);
    for (const auto& paper : printer->paperList)
        if (paper->name() == name)
            info->setPaper(paper);
    info->setDocumentPageCount(documentPages);
    return info;
}

} // namespace printui_pdf_testing
