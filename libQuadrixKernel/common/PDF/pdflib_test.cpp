// The JPEG-to-PDF writer: byte layout, appending, the colour space from
// the frame header, and its limits. Files are read back with qpdf and
// pdfimages where it matters.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "libQuadrixKernel/common/PDF/pdflib.h"

namespace pdflib_test {

namespace fs = std::filesystem;

// Gives each test its own folder for the JPEGs it makes and the PDF it writes.
class PdfWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep tests running at the same time apart; removing the folder
        // first clears what an aborted run with the same name left behind.
        folder = fs::temp_directory_path() / ("kernel-pdf-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes a plain one-colour JPEG and returns its path. One channel gives a gray file, any
    // other count a three-component one. The temporary stream closes at the end of its statement,
    // so the file is complete on return.
    std::string jpeg(const char* name, int channels, int w = 24, int h = 16)
    {
        cv::Mat image(h, w, channels == 1 ? CV_8UC1 : CV_8UC3, cv::Scalar(90, 160, 220));
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(cv::imencode(".jpg", image, bytes));
        const auto path = (folder / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::string pdf() const { return (folder / "out.pdf").string(); }

    static std::string read(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // Runs a shell command and returns its output with the error stream mixed in, so a failed
    // check can print the tool's own message. status is what pclose gives, 0 for a normal exit
    // with code 0.
    static std::string run(const std::string& command, int& status)
    {
        std::string output;
        FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        status = pclose(pipe);
        return output;
    }

    fs::path folder;
};

// 2550 by 3300 pixels at 300 per inch are 612 by 792 points. The JPEG itself is only 24 by 16, so
// the width and height found in the PDF are those passed in.
TEST_F(PdfWriterTest, OneLetterPage)
{
    const std::string image = jpeg("page.jpg", 3);
    PdfWriter writer(pdf().c_str());
    ASSERT_EQ(writer.AddJpegPage(image.c_str(), 2550, 3300, 300), nullptr);
    const std::string file = read(pdf());
    EXPECT_EQ(file.substr(0, 16), std::string("%PDF-1.1\n% \xE2\xE3\xCF\xD3\r"));
    EXPECT_NE(file.find("/MediaBox [0 0 612 792]\r"), std::string::npos);
    EXPECT_NE(file.find("/Length 33\r>>\rstream\r\nq\r612 0 0 792 0 0 cm\r/Image1 Do\rQ\rendstream"), std::string::npos);
    EXPECT_NE(file.find("/Width 2550\r/Height 3300\r"), std::string::npos);
    EXPECT_NE(file.find("/ColorSpace /DeviceRGB \r>>"), std::string::npos);
    EXPECT_NE(file.find("/Kids [ 3 0 R ]\r/Count 1\r"), std::string::npos);
    EXPECT_NE(file.find("/Size 6\r"), std::string::npos);
    // Every cross-reference entry points at its object.
    const std::size_t xref = file.find("xref\r0 6\r");
    ASSERT_NE(xref, std::string::npos);
    for (int object = 1; object <= 5; ++object) {
        // "xref\r0 6\r" is 9 bytes and entry 0 is the free one, so object 1's entry begins 29
        // bytes after the keyword.
        const std::size_t entry = xref + 9 + 20 * static_cast<std::size_t>(object);
        const std::size_t offset = std::stoul(file.substr(entry, 10));
        EXPECT_EQ(file.compare(offset, 8, std::to_string(object) + " 0 obj\r"), 0) << object;
    }
    std::smatch start;
    ASSERT_TRUE(std::regex_search(file, start, std::regex("startxref\r([0-9]+)\r%%EOF\r$")));
    EXPECT_EQ(std::stoul(start[1]), xref);
    int status = 0;
    const std::string check = run("qpdf --check '" + pdf() + "'", status);
    EXPECT_EQ(status, 0) << check;
}

// 2501 pixels at 300 per inch give 600.24, a side that is not whole. The tenth page's image number
// has two digits, which must raise the content length from 33 to 34.
TEST_F(PdfWriterTest, PageSidesAndTenthPage)
{
    const std::string image = jpeg("page.jpg", 3);
    PdfWriter writer(pdf().c_str());
    ASSERT_EQ(writer.AddJpegPage(image.c_str(), 2500, 2501, 300), nullptr);
    // Read after the first page alone, since the file has to be complete at that point.
    EXPECT_NE(read(pdf()).find("/MediaBox [0 0 600 600.24]\r"), std::string::npos);
    for (int k = 2; k <= 10; ++k)
        ASSERT_EQ(writer.AddJpegPage(image.c_str(), 2550, 3300, 300), nullptr);
    const std::string file = read(pdf());
    EXPECT_NE(file.find("/Length 33\r>>\rstream\r\nq\r612 0 0 792 0 0 cm\r/Image9 Do"), std::string::npos);
    EXPECT_NE(file.find("/Length 34\r>>\rstream\r\nq\r612 0 0 792 0 0 cm\r/Image10 Do"), std::string::npos);
    EXPECT_NE(file.find("/Count 10\r"), std::string::npos);
    int status = 0;
    const std::string check = run("qpdf --check '" + pdf() + "'", status);
    EXPECT_EQ(status, 0) << check;
}

// Four bytes added from outside make the file longer than the writer remembers. The second page
// must be refused without altering even the added bytes.
TEST_F(PdfWriterTest, ChangedFileIsNotTouched)
{
    const std::string image = jpeg("page.jpg", 3);
    PdfWriter writer(pdf().c_str());
    ASSERT_EQ(writer.AddJpegPage(image.c_str(), 100, 100, 72), nullptr);
    std::ofstream(pdf(), std::ios::app) << "tail";
    const std::string before = read(pdf());
    EXPECT_STREQ(writer.AddJpegPage(image.c_str(), 100, 100, 72), "pdf_mismatch_error");
    EXPECT_EQ(read(pdf()), before);
}

// A gray JPEG needs a gray colour space: the frame header decides.
TEST_F(PdfWriterTest, GrayJpegGetsDeviceGray)
{
    const std::string gray = jpeg("gray.jpg", 1, 40, 30);
    const std::string colour = jpeg("colour.jpg", 3, 40, 30);
    PdfWriter writer(pdf().c_str());
    ASSERT_EQ(writer.AddJpegPage(gray.c_str(), 40, 30, 72), nullptr);
    ASSERT_EQ(writer.AddJpegPage(colour.c_str(), 40, 30, 72), nullptr);
    EXPECT_NE(read(pdf()).find("/ColorSpace /DeviceGray\r>>"), std::string::npos);
    int status = 0;
    const std::string list = run("pdfimages -list '" + pdf() + "'", status);
    ASSERT_EQ(status, 0) << list;
    // The columns are page, image number, type, width, height, colour, components, bits and
    // encoding: the gray page must show one component, the next page three.
    EXPECT_TRUE(std::regex_search(list, std::regex("\n\\s*1\\s+0\\s+image\\s+40\\s+30\\s+gray\\s+1\\s+8\\s+jpeg"))) << list;
    EXPECT_TRUE(std::regex_search(list, std::regex("\n\\s*2\\s+1\\s+image\\s+40\\s+30\\s+rgb\\s+3\\s+8\\s+jpeg"))) << list;
    const std::string check = run("qpdf --check '" + pdf() + "'", status);
    EXPECT_EQ(status, 0) << check;
    // Checks the reader directly, including height and width, which the frame header stores in
    // that order.
    const JpegFrameInfo info = ReadJpegFrameInfo(gray.c_str());
    EXPECT_EQ(info.components, 1);
    EXPECT_EQ(info.width, 40u);
    EXPECT_EQ(info.height, 30u);
}

// With 951 pages the trailer still fits the work buffer and with 952 it does not. The refusal
// comes from the rehearsal, so the file must stay the same byte for byte.
TEST_F(PdfWriterTest, The952ndPageIsRefused)
{
    const std::string image = jpeg("page.jpg", 3, 8, 8);
    PdfWriter writer(pdf().c_str());
    for (int k = 1; k <= 951; ++k)
        ASSERT_EQ(writer.AddJpegPage(image.c_str(), 8, 8, 72), nullptr) << k;
    const std::string before = read(pdf());
    EXPECT_STREQ(writer.AddJpegPage(image.c_str(), 8, 8, 72), "page_limit_error");
    EXPECT_EQ(read(pdf()), before);
    EXPECT_NE(before.find("/Count 951\r"), std::string::npos);
    int status = 0;
    const std::string check = run("qpdf --check '" + pdf() + "'", status);
    EXPECT_EQ(status, 0) << check.substr(0, 400);
}

// Offsets are 32-bit: a page that would carry the file past 4 GiB is
// refused before anything is written. A sparse file stands in for a huge
// JPEG (only its header is read).
TEST_F(PdfWriterTest, PagesPastFourGibibytesAreRefused)
{
    const std::string small = jpeg("page.jpg", 3, 8, 8);
    const std::string huge = (folder / "huge.jpg").string();
    fs::copy_file(small, huge);
    // Ten bytes past 4 GiB would become a length of 10 in 32 bits, so this also shows that the
    // check uses the full length.
    fs::resize_file(huge, (std::uintmax_t(1) << 32) + 10);
    PdfWriter writer(pdf().c_str());
    EXPECT_STREQ(writer.AddJpegPage(huge.c_str(), 8, 8, 72), "size_error");
    // The refusal comes before the output is opened, so no empty PDF is left, and the small page
    // that follows is still treated as the first.
    EXPECT_FALSE(fs::exists(pdf()));
    ASSERT_EQ(writer.AddJpegPage(small.c_str(), 8, 8, 72), nullptr);
    const std::string before = read(pdf());
    EXPECT_STREQ(writer.AddJpegPage(huge.c_str(), 8, 8, 72), "size_error");
    EXPECT_EQ(read(pdf()), before);
}

// The cases follow the order of the checks in AddJpegPage; each input passes the checks before the
// one it is meant to fail.
TEST_F(PdfWriterTest, BadInputs)
{
    const std::string image = jpeg("page.jpg", 3);
    PdfWriter none(nullptr);
    EXPECT_STREQ(none.AddJpegPage(image.c_str(), 10, 10, 72), "init_error");
    PdfWriter writer(pdf().c_str());
    EXPECT_STREQ(writer.AddJpegPage((folder / "missing.jpg").string().c_str(), 10, 10, 72), "jpg_open_error");
    const std::string text = (folder / "text.jpg").string();
    std::ofstream(text) << "not a picture";
    EXPECT_STREQ(writer.AddJpegPage(text.c_str(), 10, 10, 72), "jpg_format_error");
    EXPECT_STREQ(writer.AddJpegPage(image.c_str(), 10, 10, 0), "page_size_error");
    // At 72 per inch a pixel is a point, so this side is 4000000 points, far over the limit of
    // 32768.
    EXPECT_STREQ(writer.AddJpegPage(image.c_str(), 4000000, 10, 72), "page_size_error");
    EXPECT_FALSE(fs::exists(pdf()));
    // Opening for writing does not create missing folders, so the first page fails at the output
    // file.
    EXPECT_STREQ(PdfWriter((folder / "no" / "such" / "dir.pdf").string().c_str()).AddJpegPage(image.c_str(), 10, 10, 72), "pdf_open_error");
}

// 600.24 takes the "%G" path and counts its decimal point; the sign of -5 counts as well.
TEST(PdfDigits, TextLengths)
{
    char buffer[64];
    EXPECT_EQ(_qxwrite_digits(buffer, sizeof buffer, 612), 3);
    EXPECT_EQ(_qxwrite_digits(buffer, sizeof buffer, 600.24), 6);
    EXPECT_EQ(_qxwrite_digits(buffer, sizeof buffer, -5), 2);
}

} // namespace pdflib_test
