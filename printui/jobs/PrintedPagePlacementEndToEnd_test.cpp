// What comes out of the printer, seen as a user would: a photo and a PDF
// page with a frame and one coloured quadrant, printed on Letter to
// simulated network printers of three kinds (an ink-jet that takes pixel
// rows, a black-only laser, a PostScript printer). The bytes each printer
// received are decoded to pixels (PostScript by Ghostscript, as the whole
// sheet): the raster is as wide as the printable area, or the sheet, and
// the frame and the quadrant land where fitting the whole source into the
// printable area and centring it puts them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPPHAssetCollection.h"
#include "ContentProviders/DocumentsStorage/PhotoLibraryTesting.h"
#include "PrintKit/PrintService/Processor/MPPDFPrintJobProcessor.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "discovery/snmp/GBSNMPRequest.h"
#include "discovery/snmp/GBSNMPService.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PDFFile.h"
#include "platform/graphics/testing/PDFTestFiles.h"
#include "platform/net/NetworkFacts.h"
#include "printui/jobs/MPImagesPrintJobProcessor.h"
#include "printui/testing/RawJobDecoding.h"
#include "printui/testing/SimulatedRawPrinter.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PhotoLibraryFixture.h"
#include "tests/support/SnmpAgent.h"

namespace printed_page_placement_test {

using platform::testing::spinUntil;
using printui_testing::PixelBox;
using printui_testing::RGB;

// A printer model, the size of its Letter printable area in inches, and
// the resolution its normal quality prints with. Printers that take pixel
// rows get the printable area only; a PostScript printer gets the whole
// sheet, the area `areaLeft` and `areaTop` inches from its edges.
struct ModelCase {
    const char* label;
    printui_testing::SimulatedModel model;
    const char* colorMode;
    double printableWidth;
    double printableHeight;
    double dpi;
    double decodedWidth; // inches: the printable width, or the sheet's
    double areaLeft { 0 };
    double areaTop { 0 };
    // What the printer answers when asked for its device ID over SNMP;
    // null where the test lets nothing answer.
    const char* snmpDeviceID { nullptr };
};

void PrintTo(const ModelCase& c, std::ostream* out) { *out << c.label; }

// The demo model's table entry gives 0.125 inch all round; the laser's
// one sixth of an inch. The PostScript model has no table entry: the kit
// knows it by the command set of its device ID alone, and gives Letter
// 0.25 inch at the sides and 0.125 inch at the top and bottom.
const ModelCase kModels[] = {
    { "PixelRowInkjet", {}, "color", 8.25, 10.75, 300, 8.25 },
    { "MonoLaser", { "Example Laserline 5", "Laserline 5", "PCL,PJL" }, "black-and-white", 8.5 - 2 * 0.1667, 11 - 2 * 0.1667, 300,
        8.5 - 2 * 0.1667 },
    { "PostScriptPrinter", { "Example Pagewriter PS 9", "Pagewriter PS 9", "POSTSCRIPT,PJL" }, "color", 8, 10.375, 300, 8.5, 0.25,
        0.125, "MFG:VQ;MDL:Pagewriter PS 9;CMD:POSTSCRIPT,PJL;CLS:PRINTER;" },
};

// The source's marks: a black frame `frame` wide along its edges and a red
// top-left quadrant inside it, in the source's own units.
struct Marks {
    double width;
    double height;
    double frame;
};

// Where the source lands: fitted whole into the printable area and
// centred, in printer pixels from the raster's top-left corner.
struct Placement {
    double left, top, width, height, scale; // scale: printer pixels per source unit
};

Placement fitted(const ModelCase& model, const Marks& source)
{
    const double scale = std::min(model.printableWidth / source.width, model.printableHeight / source.height) * model.dpi;
    const double width = source.width * scale, height = source.height * scale;
    return { model.areaLeft * model.dpi + (model.printableWidth * model.dpi - width) / 2,
        model.areaTop * model.dpi + (model.printableHeight * model.dpi - height) / 2, width, height, scale };
}

// snmpd answering the printer's device ID (and that no job is running)
// from files of its scenario folder, through a persistent pass script.
class DeviceIDAgent : public testsupport::SnmpAgent {
public:
    DeviceIDAgent() : testsupport::SnmpAgent("snmpd-placement") { }
    [[nodiscard]] bool start()
    {
        const char* sourceDir = std::getenv("STEWARD_SOURCE_DIR");
        const std::string pass = "/usr/bin/env SCENARIO=" + scenario() + " /bin/sh " + (sourceDir ? sourceDir : ".")
            + "/PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Capabilities/tests/snmp-capabilities-pass.sh\n";
        std::filesystem::create_directories(scenario());
        testsupport::writeFile(scenario() + "/currentjob", "integer\n-1\n");
        return testsupport::SnmpAgent::start("rocommunity public 127.0.0.1\npass_persist .1.3.6.1.4.1.64911 " + pass, kCurrentJobOID);
    }
    void setDeviceID(const std::string& id) { testsupport::writeFile(scenario() + "/deviceid", "string\n" + id + "\n"); }
    // Whether anyone asked for the device ID since the agent started.
    bool wasAskedForDeviceID() const
    {
        return testsupport::readFile(scenario() + "/requests").find(".1.3.6.1.4.1.64911.2.3.9.1.1.7.0") != std::string::npos;
    }

private:
    static constexpr const char* kCurrentJobOID = "1.3.6.1.4.1.64911.2.3.9.4.2.1.1.6.2.1.1.0";
    std::string scenario() const { return dir.file("scenario"); }
};

// Ghostscript's one page per page of a PostScript job, in colour at
// `dpi`; an error names what went wrong.
printui_testing::PixelJob ghostscriptPages(const std::vector<std::uint8_t>& postscript, double dpi)
{
    printui_testing::PixelJob out;
    testsupport::TemporaryDirectory dir("placement-postscript");
    testsupport::writeFile(dir.file("job.ps"), std::string(postscript.begin(), postscript.end()));
    const int status = testsupport::runCommand({ "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw",
                                                     "-r" + std::to_string(int(dpi)), "-sOutputFile=" + dir.file("page-%d.ppm"), dir.file("job.ps") },
        dir.file("gs.log"));
    if (status != 0)
        out.error = "Ghostscript: " + testsupport::readFile(dir.file("gs.log"));
    for (int number = 1; std::filesystem::exists(dir.file("page-" + std::to_string(number) + ".ppm")); ++number) {
        std::ifstream file(dir.file("page-" + std::to_string(number) + ".ppm"), std::ios::binary);
        // The header's fields, past any comment lines Ghostscript writes there.
        auto field = [&file](std::string& value) {
            while (file >> value && value.starts_with('#'))
                file.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            return bool(file);
        };
        std::string magic, width, height, maximum;
        if (!field(magic) || !field(width) || !field(height) || !field(maximum) || magic != "P6" || maximum != "255") {
            out.error = "page " + std::to_string(number) + " is no 8-bit PPM";
            return out;
        }
        file.get();
        printui_testing::PagePixels page;
        page.width = std::stoul(width);
        page.height = std::stoul(height);
        std::string bytes(page.width * page.height * 3, '\0');
        file.read(bytes.data(), std::streamsize(bytes.size()));
        page.pixels.resize(page.width * page.height);
        for (std::size_t i = 0; i < page.pixels.size(); ++i)
            page.pixels[i] = { std::uint8_t(bytes[3 * i]), std::uint8_t(bytes[3 * i + 1]), std::uint8_t(bytes[3 * i + 2]) };
        out.pages.push_back(std::move(page));
    }
    return out;
}

bool isPostScript(const std::vector<std::uint8_t>& bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return text.find("%!PS") != std::string_view::npos;
}

bool inked(const RGB& p) { return std::min({ p.red, p.green, p.blue }) < 128; }
bool reddish(const RGB& p) { return p.red > 160 && p.green < 100 && p.blue < 100; }

class PrintedPagePlacement : public ::testing::TestWithParam<ModelCase> {
protected:
    static void SetUpTestSuite()
    {
        agent = new DeviceIDAgent;
        agentStarted = agent->start();
    }
    static void TearDownTestSuite()
    {
        delete agent;
        agent = nullptr;
    }
    void SetUp() override
    {
        if (const char* id = GetParam().snmpDeviceID) {
            ASSERT_TRUE(agentStarted) << agent->log();
            agent->setDeviceID(id);
            GBSNMPRequestBase::setDestinationPortForTesting(static_cast<std::uint16_t>(agent->port));
            // As the devices manager's discovery does when it starts.
            GBSNMPService::defaultService()->scheduleInRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
        }
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
        printui_testing::SimulatedRawPrinter::Options options;
        options.model = GetParam().model;
        simulated = std::make_unique<printui_testing::SimulatedRawPrinter>(options);
        ASSERT_TRUE(simulated->start()) << simulated->failure();
        printer = simulated->registerAsCurrentDevice();
        ASSERT_TRUE(printer) << simulated->failure();
        if (GetParam().snmpDeviceID) {
            EXPECT_TRUE(agent->wasAskedForDeviceID()) << "the print service never asked the printer who it is";
        }
    }
    void TearDown() override
    {
        simulated.reset();
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
        if (GetParam().snmpDeviceID)
            GBSNMPService::defaultService()->removeFromRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
        GBSNMPRequestBase::setDestinationPortForTesting(161);
    }

    // Letter from the printer's own papers, normal quality on plain
    // paper, the source fitted whole.
    std::shared_ptr<GBPrintInfo> letterSettings()
    {
        auto info = std::make_shared<GBPrintInfo>();
        info->setPrinter(printer);
        for (const auto& paper : printer->papers())
            if (paper->name() == "na-letter")
                info->setPaper(paper);
        EXPECT_TRUE(info->paper() && info->paper()->name() == "na-letter") << "the printer offers no Letter paper";
        info->setQuality("normal");
        info->setMediaType("plain-paper");
        info->setColorMode(GetParam().colorMode);
        info->setContentMode(1);
        return info;
    }

    // The one page of the one job the printer received, as pixels.
    printui_testing::PagePixels receivedPage()
    {
        EXPECT_TRUE(spinUntil([&] { return simulated->listener().completeJobCount() == 1; }, 60));
        const auto jobs = simulated->listener().jobs();
        if (jobs.size() != 1) {
            ADD_FAILURE() << jobs.size() << " jobs";
            return {};
        }
        auto decoded = isPostScript(jobs.front().bytes) ? ghostscriptPages(jobs.front().bytes, GetParam().dpi)
                                                        : printui_testing::decodeRawJobPixels(jobs.front());
        EXPECT_TRUE(decoded.error.empty()) << decoded.error;
        if (decoded.pages.size() != 1) {
            ADD_FAILURE() << decoded.pages.size() << " pages";
            return {};
        }
        return std::move(decoded.pages.front());
    }

    // Checks the raster's width and the marks: the frame's outer edge is
    // the placed source's, the red quadrant is the top-left one.
    void expectMarksWhereTheyBelong(const printui_testing::PagePixels& page, const Placement& at, const Marks& marks)
    {
        const ModelCase& model = GetParam();
        // The kit's raster width: the printable width in pixels, rounded (to
        // whole bytes where the printer is told only those); Ghostscript's,
        // the sheet's.
        const std::size_t pixels = std::size_t(model.decodedWidth * model.dpi + 0.5);
        const std::size_t granularity = page.widthGranularity;
        EXPECT_EQ(page.width, (pixels + granularity - 1) / granularity * granularity);
        constexpr double kTolerance = 3; // pixels: rounding of the page rectangle to whole points, and of the scale
        const PixelBox frame = printui_testing::boundingBox(page, inked);
        ASSERT_FALSE(frame.empty()) << "a blank page";
        EXPECT_NEAR(frame.left, at.left, kTolerance);
        EXPECT_NEAR(frame.top, at.top, kTolerance);
        EXPECT_NEAR(frame.width(), at.width, kTolerance);
        EXPECT_NEAR(frame.height(), at.height, kTolerance);

        // Inside the frame, each quadrant with a margin of a few pixels.
        const double inset = marks.frame * at.scale + 4;
        auto quadrant = [&](int column, int row) {
            const double halfWidth = at.width / 2, halfHeight = at.height / 2;
            const double left = at.left + column * halfWidth, top = at.top + row * halfHeight;
            return PixelBox { long(std::ceil(left + (column ? 4 : inset))), long(std::ceil(top + (row ? 4 : inset))),
                long(std::floor(left + halfWidth - (column ? inset : 4))), long(std::floor(top + halfHeight - (row ? inset : 4))) };
        };
        const double marked = printui_testing::shareOf(page, quadrant(0, 0), inked);
        EXPECT_GT(marked, 0.3) << "the top-left quadrant carries the colour";
        for (const auto& [column, row] : { std::pair { 1, 0 }, std::pair { 0, 1 }, std::pair { 1, 1 } })
            EXPECT_LT(printui_testing::shareOf(page, quadrant(column, row), inked), 0.01) << "quadrant " << column << ", " << row;
        if (std::string(model.colorMode) == "color") {
            EXPECT_GT(printui_testing::shareOf(page, quadrant(0, 0), reddish), 0.95) << "red stays red";
        }
    }

    std::unique_ptr<printui_testing::SimulatedRawPrinter> simulated;
    std::shared_ptr<GBPrinter> printer;
    platform::testing::TemporaryContainer container;
    static inline DeviceIDAgent* agent = nullptr;
    static inline bool agentStarted = false;
};

struct RunRecorder : MPJobProcessorDelegate, MPJobProcessorProgressStateDelegate {
    int completions { 0 };
    void jobProcessorDidComplete(MPJobProcessor&) override { ++completions; }
    void jobProcessorDidCompleteWithoutPrinting(MPJobProcessor&) override { ++completions; }
};

TEST_P(PrintedPagePlacement, APortraitPhotoIsFittedWholeAndCentred)
{
    // 1200 x 1800 pixels: black frame 24 pixels wide, red top-left quadrant.
    const Marks marks { 1200, 1800, 24 };
    photo_library_testing::FreshPhotoLibrary library;
    {
        platform::ImageRenderer renderer(platform::Size { marks.width, marks.height }, 1, true);
        auto& context = renderer.context();
        context.setFillColor(platform::Color::whiteColor());
        context.fillRect({ 0, 0, marks.width, marks.height });
        context.setFillColor(platform::Color::fromRGB255(255, 0, 0));
        context.fillRect({ 0, 0, marks.width / 2, marks.height / 2 });
        context.setFillColor(platform::Color::black());
        context.fillRect({ 0, 0, marks.width, marks.frame });
        context.fillRect({ 0, marks.height - marks.frame, marks.width, marks.frame });
        context.fillRect({ 0, 0, marks.frame, marks.height });
        context.fillRect({ marks.width - marks.frame, 0, marks.frame, marks.height });
        const platform::Data png = renderer.image()->pngData();
        photos_testing::writeFile(library.file("Marks/marks.png"), std::string(png.begin(), png.end()));
    }
    auto album = MPPHAssetCollection::initWithAssetsCollection(
        { "Marks", "Marks", platform::PhotoAlbumType::Regular, platform::kPhotoAlbumSubtypeRegular }, 90300);
    auto walked = std::make_shared<photo_library_testing::RecordingGroupDelegate>();
    album->addDelegate(walked);
    album->setEnumerationRequired(true);
    album->enumerate();
    ASSERT_TRUE(spinUntil([&] { return walked->finished > 0; }));
    ASSERT_EQ(album->assets().size(), 1u);

    auto processor = std::make_shared<MPImagesPrintJobProcessor>();
    auto recorder = std::make_shared<RunRecorder>();
    processor->setDelegate(recorder);
    processor->setProgressDelegate(recorder);
    processor->printImages(album->assets(), letterSettings());
    ASSERT_TRUE(spinUntil([&] { return recorder->completions > 0; }, 300)) << "the run never ended";
    ASSERT_TRUE(processor->isCompletedSuccessfully()) << (processor->error() ? processor->error()->localizedDescription() : "");
    const auto page = receivedPage();
    expectMarksWhereTheyBelong(page, fitted(GetParam(), marks), marks);
}

TEST_P(PrintedPagePlacement, ALetterPDFPageIsFittedWholeAndCentred)
{
    // A Letter page in points: black frame 18 points wide, red top-left
    // quadrant (PDF space grows upwards: the top half is y 396 to 792).
    const Marks marks { 612, 792, 18 };
    platform::testing::PDFTestPage pdfPage;
    pdfPage.rects = {
        { 0, 396, 306, 396, 1, 0, 0 },
        { 0, 0, 612, 18, 0, 0, 0 },
        { 0, 774, 612, 18, 0, 0, 0 },
        { 0, 0, 18, 792, 0, 0, 0 },
        { 594, 0, 18, 792, 0, 0, 0 },
    };
    platform::testing::TemporaryFolder folder;
    const std::string path = folder.file("marks.pdf");
    ASSERT_TRUE(platform::testing::writePDFTestFile(path, { pdfPage }));
    auto document = platform::PDFFile::open(path);
    ASSERT_TRUE(document);

    auto processor = std::make_shared<MPPDFPrintJobProcessor>();
    auto recorder = std::make_shared<RunRecorder>();
    processor->setDelegate(recorder);
    processor->setProgressDelegate(recorder);
    auto info = letterSettings();
    info->setDocumentPageCount(1);
    processor->printPDFDocument(document, path, info);
    ASSERT_TRUE(spinUntil([&] { return recorder->completions > 0; }, 300)) << "the run never ended";
    ASSERT_TRUE(processor->isCompletedSuccessfully()) << (processor->error() ? processor->error()->localizedDescription() : "");
    const auto page = receivedPage();
    expectMarksWhereTheyBelong(page, fitted(GetParam(), marks), marks);
}

INSTANTIATE_TEST_SUITE_P(Models, PrintedPagePlacement, ::testing::ValuesIn(kModels),
    [](const ::testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.label); });

} // namespace printed_page_placement_test
