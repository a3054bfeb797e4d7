#pragma once
// Small PDF files written by hand for tests and benchmarks: each page has
// a media box, an optional crop box, a rotation and filled rectangles, so
// a test knows exactly what is where without a PDF library making it.
// Pure functions; any thread.

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace platform::testing {

struct PDFTestRect {
    double x { 0 }, y { 0 }, width { 0 }, height { 0 }; // PDF user space
    double red { 0 }, green { 0 }, blue { 0 };
};

struct PDFTestPage {
    double mediaBox[4] { 0, 0, 612, 792 }; // left, bottom, right, top
    std::optional<std::vector<double>> cropBox;
    int rotate { 0 };
    std::vector<PDFTestRect> rects;
};

inline std::string pdfTestFileContents(const std::vector<PDFTestPage>& pages)
{
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return std::string(text);
    };
    // 1: catalog, 2: page tree, then a page and its contents per page.
    std::ostringstream kids;
    for (size_t i = 0; i < pages.size(); ++i)
        kids << (3 + 2 * i) << " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [ " + kids.str() + "] /Count " + std::to_string(pages.size()) + " >>");
    for (size_t i = 0; i < pages.size(); ++i) {
        const PDFTestPage& page = pages[i];
        std::string dict = "<< /Type /Page /Parent 2 0 R /MediaBox [" + number(page.mediaBox[0]) + " " + number(page.mediaBox[1]) + " "
            + number(page.mediaBox[2]) + " " + number(page.mediaBox[3]) + "]";
        if (page.cropBox && page.cropBox->size() == 4)
            dict += " /CropBox [" + number((*page.cropBox)[0]) + " " + number((*page.cropBox)[1]) + " " + number((*page.cropBox)[2]) + " "
                + number((*page.cropBox)[3]) + "]";
        if (page.rotate)
            dict += " /Rotate " + std::to_string(page.rotate);
        dict += " /Resources << >> /Contents " + std::to_string(4 + 2 * i) + " 0 R >>";
        object(dict);
        std::string stream;
        for (const PDFTestRect& r : page.rects)
            stream += number(r.red) + " " + number(r.green) + " " + number(r.blue) + " rg " + number(r.x) + " " + number(r.y) + " "
                + number(r.width) + " " + number(r.height) + " re f\n";
        object("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream");
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// Writes the file; false when it cannot be written.
inline bool writePDFTestFile(const std::string& path, const std::vector<PDFTestPage>& pages)
{
    std::ofstream file(path, std::ios::binary);
    file << pdfTestFileContents(pages);
    return bool(file);
}

} // namespace platform::testing
