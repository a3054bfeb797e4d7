// The printer simulator's eSCL server against an independent client:
// Debian's eSCL SANE backend (sane-airscan), driven by scanimage with a
// private SANE configuration naming only the simulator. `scanimage -L`
// must list it, and a scan must bring back a PNG of the size the backend
// asked the server for in its posted scan settings. The page is the demo
// printer's drawn page, made at that size when the backend fetches it.

#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "devices/virtual/MPVirtualScanPage.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/Image.h"
#include "scanning/testing/ESCLPrinterFixture.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"

namespace escl_simulator_sane_test {

using testsupport::PrinterSimulator;

// The number in the first element of that local name, 0 when none.
double numberIn(const std::string& xml, const std::string& name)
{
    std::smatch match;
    if (!std::regex_search(xml, match, std::regex("<(?:[A-Za-z0-9]+:)?" + name + ">\\s*([0-9.]+)\\s*<")))
        return 0;
    return std::stod(match[1].str());
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
}

TEST(ESCLSimulatorWithSANE, ScanimageListsTheSimulatorAndScansAPageOfTheAskedSize)
{
    platform::testing::TemporaryFolder folder;
    PrinterSimulator printer({ {}, "127.0.0.7", 0, false });
    ASSERT_TRUE(printer.start());
    scanning_testing::installESCLPrinter(printer);
    const std::string jobPath = "/eSCL/ScanJobs/1";
    PrinterSimulator::ScriptedAnswer page;
    page.contentType = "image/jpeg";
    page.makeBody = [jobPath](const std::map<std::string, std::string>& documents) {
        auto posted = documents.find(jobPath);
        std::string settings = posted == documents.end() ? std::string() : posted->second;
        platform::Size area { numberIn(settings, "Width"), numberIn(settings, "Height") };
        platform::Size resolution { numberIn(settings, "XResolution"), numberIn(settings, "YResolution") };
        auto jpeg = MPVirtualScanPage::JPEGData(MPVirtualScanPage::pixelSize(area, resolution), false);
        return jpeg ? std::string(jpeg->begin(), jpeg->end()) : std::string();
    };
    page.thenDocuments = { { scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Idle", "", jobPath, "Completed") } };
    printer.queueAnswers(jobPath + "/NextDocument", { page });

    const std::string config = folder.path();
    writeFile(config + "/dll.conf", "airscan\n");
    writeFile(config + "/airscan.conf",
        "[devices]\n\"Steward Simulator\" = http://" + printer.address() + ":" + std::to_string(printer.port())
            + "/eSCL/, eSCL\n\n[options]\ndiscovery = disable\n");
    const std::string environment = "SANE_CONFIG_DIR='" + config + "' ";

    std::string listed = platform::testing::commandOutput(environment + "timeout 60 scanimage -L 2>&1");
    EXPECT_NE(listed.find("Steward Simulator"), std::string::npos) << listed;

    const std::string png = config + "/page.png";
    std::string scanned = platform::testing::commandOutput(environment
        + "timeout 120 scanimage -d 'airscan:e0:Steward Simulator' --format=png --mode Color --resolution 150 -l 0 -t 0 -x 101.6 -y 127 -o '"
        + png + "' 2>&1");

    std::string posted;
    for (const auto& request : printer.requests())
        if (request.method == "POST" && request.path == scanning_testing::kESCLJobsPath)
            posted = request.body;
    ASSERT_FALSE(posted.empty()) << "no scan settings were posted\n" << scanned;
    auto image = platform::Image::fromFile(png);
    ASSERT_TRUE(image) << scanned;
    // The region in three-hundredths of an inch at the posted resolution.
    EXPECT_EQ(numberIn(posted, "XResolution"), 150) << posted;
    EXPECT_NEAR(image->pixelWidth(), numberIn(posted, "Width") * 150 / 300, 1) << posted;
    EXPECT_NEAR(image->pixelHeight(), numberIn(posted, "Height") * 150 / 300, 1) << posted;
    // 4 × 5 inches at 150 dpi.
    EXPECT_NEAR(image->pixelWidth(), 600, 1);
    EXPECT_NEAR(image->pixelHeight(), 750, 1);
    EXPECT_EQ(printer.requestCount(jobPath + "/NextDocument") >= 1, true);
}

} // namespace escl_simulator_sane_test
