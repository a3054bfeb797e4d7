// The scan task's whole run on the TOVA scan printer (the printer
// simulator) and on a WS-Scan scanner (the WS-Scan simulator), on the
// phone and on the tablet: a glass page, then three feeder sheets added;
// a page turned, one cropped, the last moved to the front, one deleted;
// rescan offered only where it may be; the pages saved as one PDF read
// back with pdfinfo, pdfimages and qpdf.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "devices/MPDeviceTraits.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/ApplicationDelegate.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Window.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanInterface.h"
#include "scanning/screens_testing/ScanTaskApplication.h"
#include "scanning/screens_testing/TestScanViewController.h"
#include "scanning/preview/MPScanPreviewController.h"
#include "scanning/task/MPScanByScannerTaskController.h"
#include "scanning/testing/ESCLPrinterFixture.h"
#include "scanning/testing/TOVAScanPrinterFixture.h"
#include "scanning/tova/MPTOVAScanService.h"
#include "scanning/wsscan/MPSOAPScanService.h"
#include "scanning/wsscan/WSScanTestKit.h"
#include "tova/MPTOVARequestProcessor.h"
#include "ui/shell/MPMainController.h"

namespace scan_task_every_scanner_test {

using scan_screens_testing::ScanTaskAppDelegate;
using platform::UserInterfaceIdiom;
using platform::testing::commandOutput;
using platform::testing::spinUntil;
using testsupport::PrinterSimulator;
using Sheets = std::vector<std::pair<int, int>>;

// One container for the whole program: the main documents storage keeps
// the root it was made with.
class EveryScannerContainer : public ::testing::Environment {
private:
    platform::testing::TemporaryContainer m_container;
};
const auto* const kEveryScannerContainer = ::testing::AddGlobalTestEnvironment(new EveryScannerContainer());

// A scanner of one kind, with its next job's pages scripted.
class ScannerRig {
public:
    virtual ~ScannerRig() = default;
    [[nodiscard]] virtual std::shared_ptr<MPScanner> scanner() = 0;
    virtual void scriptJob(const Sheets& sheets, bool feeder) = 0;
};

PrinterSimulator::ScriptedAnswer record(const std::string& body)
{
    PrinterSimulator::ScriptedAnswer answer;
    answer.status = 200;
    answer.body = body;
    answer.contentType = "text/xml";
    return answer;
}

class TOVARig final : public ScannerRig {
public:
    TOVARig()
    {
        EXPECT_TRUE(m_printer.start());
        MPTOVARequestProcessor::setHTTPPortForTesting(m_printer.port());
        MPScanJob::setTimeScaleForTesting(0.05);
        scanning_testing::installTOVAScanPrinter(m_printer);
    }
    ~TOVARig() override
    {
        if (m_service)
            m_service->setScanJob(nullptr);
        MPScanJob::setTimeScaleForTesting(1);
    }
    std::shared_ptr<MPScanner> scanner() override
    {
        auto raw = devices_testing::FakeRawService::make("SN-EVERY-TOVA", "tova-printer", { m_printer.address() });
        m_service = MPServiceBase::initWithRawService<MPTOVAScanService>(raw);
        m_service->resolve();
        if (!spinUntil([&] { return !m_service->isResolving(); }) || !m_service->scanCapabilities())
            return nullptr;
        return MPScanner::initWithScanService(m_service);
    }
    // Each record reports the page before it uploaded and offers the next.
    void scriptJob(const Sheets& sheets, bool feeder) override
    {
        m_printer.waitUntilIdle(10);
        m_printer.setDocument(scanning_testing::kTOVAScanStatusPath, scanning_testing::tovaScanStatus("Idle", feeder ? "Loaded" : "Empty"));
        m_printer.queueAnswers(scanning_testing::kTOVABufferInfoPath, { record(scanning_testing::tovaBufferInfo(1500, 2100)) });
        // Each job the printer makes is /Scan/Jobs/<n>, n counting from 1.
        const auto job = "/Scan/Jobs/" + std::to_string(++m_jobs);
        std::vector<PrinterSimulator::ScriptedAnswer> records;
        for (std::size_t next = 0; next <= sheets.size(); ++next) {
            const bool offers = next < sheets.size();
            const auto pagePath = job + "/Pages/" + std::to_string(next + 1);
            if (offers)
                m_printer.setDocument(pagePath, scanning_testing::jpegPage(sheets[next].first, sheets[next].second));
            records.push_back(record(scanning_testing::tovaScanJobRecord(offers ? "ReadyToUpload" : "", offers ? pagePath : "",
                next > 0 ? "UploadCompleted" : "", next > 0 ? sheets[next - 1].second : 0)));
        }
        m_printer.queueAnswers(job, records);
    }

private:
    PrinterSimulator m_printer { { {}, "127.0.0.6", 0, false } };
    std::shared_ptr<MPTOVAScanService> m_service;
    int m_jobs { 0 };
};

class WSScanRig final : public ScannerRig {
public:
    std::shared_ptr<MPScanner> scanner() override
    {
        m_simulator.enqueue(wsscan_testing::WSScanSimulator::Answer::reply(wsscan_testing::elementsReply(m_spec)));
        auto traits = std::make_shared<MPMutableDeviceTraits>();
        traits->addDeviceTrait(kMPSOAPScanDeviceTrait);
        m_interface = std::make_shared<MPScanInterface>();
        auto raw = devices_testing::FakeRawService::make("SN-EVERY-WS", "wsscan-printer", { m_simulator.address() });
        m_interface->applyRawService(raw, traits);
        const bool resolved = spinUntil([&] {
            auto current = m_interface->scanner();
            auto service = current ? std::dynamic_pointer_cast<MPSOAPScanService>(current->scanService()) : nullptr;
            return service && service->scannerConfiguration() && !service->isResolving();
        }, 60);
        return resolved ? m_interface->scanner() : nullptr;
    }
    void scriptJob(const Sheets& sheets, bool feeder) override
    {
        using Answer = wsscan_testing::WSScanSimulator::Answer;
        m_simulator.enqueue(Answer::reply(wsscan_testing::elementsReply(m_spec)));
        m_simulator.enqueue(Answer::reply(wsscan_testing::createdReply(++m_jobs)));
        for (const auto& [width, height] : sheets)
            m_simulator.enqueue(Answer::reply(wsscan_testing::imageReply(scanning_testing::jpegPage(width, height))));
        if (feeder)
            m_simulator.enqueue(Answer::reply(wsscan_testing::faultReply()));
        m_simulator.enqueue(Answer::reply(wsscan_testing::jobInfoReply("Completed")));
    }

private:
    wsscan_testing::WSScanSimulator m_simulator;
    wsscan_testing::ScannerSpec m_spec = wsscan_testing::ScannerSpec::withPaper(true);
    std::shared_ptr<MPScanInterface> m_interface;
    int m_jobs { 0 };
};

enum class Kind { TOVA, WSScan };

struct Param {
    Kind kind;
    UserInterfaceIdiom idiom;
};

std::string paramName(const ::testing::TestParamInfo<Param>& info)
{
    return std::string(info.param.kind == Kind::TOVA ? "TOVA" : "WSScan") + (info.param.idiom == UserInterfaceIdiom::Pad ? "Tablet" : "Phone");
}

// The pixel size djpeg decodes a JPEG file at.
std::pair<int, int> djpegSize(const std::string& path)
{
    std::istringstream header(commandOutput("djpeg -pnm '" + path + "' 2>/dev/null | head -c 32"));
    std::string magic;
    int width = 0, height = 0;
    header >> magic >> width >> height;
    return { width, height };
}

class ScanTaskOnEveryScanner : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override
    {
        platform::Device::currentDevice()->setUserInterfaceIdiom(GetParam().idiom);
        if (GetParam().kind == Kind::TOVA)
            rig = std::make_unique<TOVARig>();
        else
            rig = std::make_unique<WSScanRig>();
        scanner = rig->scanner();
        ASSERT_TRUE(scanner);
        MPScanByScannerTaskController::setScanScreenFactory([this] { return scan_screens_testing::TestScanViewController::make(scanner); });
        MPScanByScannerTaskController::setScannerSource([this] { return scanner; });
        const bool pad = GetParam().idiom == UserInterfaceIdiom::Pad;
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, pad ? 1024.0 : 320.0, pad ? 768.0 : 568.0 });
        task = std::make_shared<MPScanByScannerTaskController>();
        window->setRootViewController(task->contentViewController());
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        delegate->stageWindow = window;
        platform::Application::sharedApplication()->setDelegate(delegate);
    }
    void TearDown() override
    {
        if (window)
            window->setHidden(true);
        platform::Application::sharedApplication()->setDelegate(nullptr);
        MPScanByScannerTaskController::setScanScreenFactory(nullptr);
        MPScanByScannerTaskController::setScannerSource(nullptr);
        task.reset();
        scanner.reset();
        rig.reset();
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }

    scan_screens_testing::TestScanViewController& screen()
    {
        return dynamic_cast<scan_screens_testing::TestScanViewController&>(*task->scanViewController());
    }
    MPScanPreviewController& preview() { return *task->previewController(); }

    void scan(const Sheets& sheets, bool feeder)
    {
        const auto before = task->pages().size();
        rig->scriptJob(sheets, feeder);
        auto info = screen().scanInfo();
        info->setInputSourceType(std::string(feeder ? kMPScanInputSourceAdf : kMPScanInputSourcePlaten));
        info->setContentType(std::string(kMPScanContentTypeDocument));
        screen().updateScanLayoutControllerWithScanInfo();
        screen().startScanning();
        ASSERT_TRUE(spinUntil([&] { return task->pages().size() >= before + sheets.size(); }, 60))
            << task->pages().size() << " pages, busy " << screen().isBusy() << ", jobs " << screen().startedJobs.size();
        ASSERT_EQ(task->pages().size(), before + sheets.size());
        ASSERT_TRUE(spinUntil([&] { return !screen().isBusy(); }, 30));
    }

    std::unique_ptr<ScannerRig> rig;
    std::shared_ptr<MPScanner> scanner;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<MPScanByScannerTaskController> task;
    std::shared_ptr<ScanTaskAppDelegate> delegate = std::make_shared<ScanTaskAppDelegate>();
};

TEST_P(ScanTaskOnEveryScanner, AGlassPageAndThreeFeederSheetsAreEditedAndSavedAsOnePDF)
{
    // A glass page: its rescan is offered.
    ASSERT_NO_FATAL_FAILURE(scan({ { 200, 280 } }, false));
    EXPECT_TRUE(task->scanPreviewControllerCanRescanLastPage(preview()));

    // Three feeder sheets added: no rescan of the last one.
    task->scanPreviewControllerWantToScanNextPage(preview());
    const Sheets sheets = { { 210, 290 }, { 220, 300 }, { 230, 310 } };
    ASSERT_NO_FATAL_FAILURE(scan(sheets, true));
    EXPECT_FALSE(task->scanPreviewControllerCanRescanLastPage(preview()));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(djpegSize(task->pages()[i + 1]->pathToScannedData()), sheets[i]);

    // The glass page turned, the first sheet cropped to its lower left quarter.
    bool turned = false;
    task->scanPreviewControllerWantToRotateImageAtIndex(preview(), 0, 1, [&] { turned = true; });
    ASSERT_TRUE(spinUntil([&] { return turned; }));
    preview().scannedCollectionController()->scrollToPageAtIndex(1, false);
    preview().onCropTapped();
    ASSERT_EQ(preview().currentMode(), unsigned(MPScanPreviewModeCropping));
    preview().scannedCollectionController()->applyCropRectForPageAtIndex({ 0, 0.5, 0.5, 0.5 }, 1);
    preview().onDoneButton();
    ASSERT_TRUE(spinUntil([&] { return preview().currentMode() == MPScanPreviewModeBrowsing && djpegSize(task->pages()[1]->pathToScannedData()) != sheets[0]; }, 30));
    const auto cropped = djpegSize(task->pages()[1]->pathToScannedData());
    EXPECT_NEAR(cropped.first, 105, 1);
    EXPECT_NEAR(cropped.second, 145, 1);

    // The last sheet moved to the front, then the sheet after the crop deleted.
    task->movePageAtIndex(3, 0);
    EXPECT_TRUE(task->isLastPageMoved());
    task->scanPreviewControllerWantToDiscardPageAtIndex(preview(), 3);
    ASSERT_EQ(task->pages().size(), 3u);

    task->scanPreviewControllerWantToSaveAllPages(preview());
    ASSERT_TRUE(spinUntil([&] { return task->scanResultFileURL().has_value(); }, 30));
    const auto name = "Every Scanner " + paramName({ GetParam(), 0 });
    task->saveAsViewController()->nameTextField->setText(name);
    task->saveAsViewController()->rename();
    ASSERT_TRUE(spinUntil([&] { return !delegate->main->opened.empty(); }, 30));
    const auto pdf = delegate->main->opened.back();
    EXPECT_EQ(pdf, platform::Container::documentsDirectory() + "/" + name + ".pdf");

    const auto info = commandOutput("pdfinfo -box '" + pdf + "' 2>&1");
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(\nPages:\s+3\n)"))) << info;
    // The images in page order: the last sheet, the glass page (turned on
    // the page or in its pixels), the cropped sheet.
    std::istringstream lines(commandOutput("pdfimages -list '" + pdf + "' 2>&1"));
    std::vector<std::pair<int, int>> images;
    std::string line;
    const std::regex row(R"(^\s*\d+\s+\d+\s+image\s+(\d+)\s+(\d+)\s)");
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_search(line, match, row))
            images.emplace_back(std::stoi(match[1]), std::stoi(match[2]));
    }
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0], sheets[2]);
    EXPECT_TRUE(images[1] == (std::pair<int, int> { 200, 280 }) || images[1] == (std::pair<int, int> { 280, 200 }));
    EXPECT_EQ(images[2], cropped);
    const auto check = commandOutput("qpdf --check '" + pdf + "' 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    EXPECT_TRUE(task->pages().empty());
}

INSTANTIATE_TEST_SUITE_P(Scanners, ScanTaskOnEveryScanner,
    ::testing::Values(Param { Kind::TOVA, UserInterfaceIdiom::Phone }, Param { Kind::TOVA, UserInterfaceIdiom::Pad },
        Param { Kind::WSScan, UserInterfaceIdiom::Phone }, Param { Kind::WSScan, UserInterfaceIdiom::Pad }),
    paramName);

} // namespace scan_task_every_scanner_test
