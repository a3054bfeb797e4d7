// The scan task's whole run on the TOVA scan printer (the printer
// simulator) and on a WS-Scan scanner (the WS-Scan simulator), on the
// phone and on the tablet, through the preview's buttons: feeder sheets
// scanned and all deleted; a glass page scanned and rescanned, then more
// feeder sheets added than the rearrange overlay shows at once; a crop
// applied to all pages, then each page's own crop applied to all and
// reverted; a page turned; in the rearrange overlay the last page carried
// to the front while the strip scrolls, and a drag cancelled while it
// scrolls; one page deleted; rescan offered only where it may be. Each
// page file is read back with djpeg, the saved PDF with pdfinfo,
// pdfimages and qpdf, and the analytics events of what was done are
// caught at the application's client.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "app/home/rate/MPRateApplicationManager.h"
#include "devices/MPDeviceTraits.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/ApplicationDelegate.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanInterface.h"
#include "scanning/screens_testing/ScanTaskApplication.h"
#include "scanning/screens_testing/TestScanViewController.h"
#include "scanning/pages/MPScannedPagesPreviewView.h"
#include "scanning/preview/MPScanPreviewController.h"
#include "scanning/preview/MPScanRearrangeViewController.h"
#include "scanning/task/MPScanByScannerTaskController.h"
#include "scanning/testing/ESCLPrinterFixture.h"
#include "scanning/testing/TOVAScanPrinterFixture.h"
#include "scanning/tova/MPTOVAScanService.h"
#include "scanning/wsscan/MPSOAPScanService.h"
#include "scanning/wsscan/WSScanTestKit.h"
#include "tova/MPTOVARequestProcessor.h"
#include "ui/MPActionController.h"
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

// The scan task's analytics events, "category/action/label", as they
// leave the application's client while the opt-in is on.
class ScanEventRecorder {
public:
    ScanEventRecorder()
    {
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(m_mutex);
            const auto field = [&hit](const char* key) { return hit.count(key) ? hit.at(key) : std::string(); };
            const auto category = field("&ec");
            if (field("&t") == "event" && (category == "Perform scan" || category == "Scanned image saved"))
                m_events.push_back(category + "/" + field("&ea") + "/" + field("&el"));
        });
        MPGANEnvironment::environment().enableGATracking(true);
    }
    ~ScanEventRecorder()
    {
        MPGANEnvironment::environment().enableGATracking(false);
        MPGANClient::sharedInstance()->setTransport(nullptr);
    }
    std::vector<std::string> events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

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
        // The rate-the-app question comes a few seconds after a save, over
        // whatever shows then (the next run's overlay): this user declined it.
        MPRateApplicationManager::sharedRateManager()->finishRateApplicationDialogWithState(MPRateApplicationStateDeclined);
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

    static void tap(const std::shared_ptr<platform::Button>& button)
    {
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    }

    // A scan from the scan screen; `pages` is how many pages the task
    // holds afterwards. A rescan of the last page replaces it.
    void scan(const Sheets& sheets, bool feeder, std::optional<std::size_t> pages = std::nullopt)
    {
        const auto before = task->pages().size();
        const auto expected = pages.value_or(before + sheets.size());
        const auto lastBefore = task->pages().empty() ? nullptr : task->pages().back();
        rig->scriptJob(sheets, feeder);
        auto info = screen().scanInfo();
        info->setInputSourceType(std::string(feeder ? kMPScanInputSourceAdf : kMPScanInputSourcePlaten));
        info->setContentType(std::string(kMPScanContentTypeDocument));
        screen().updateScanLayoutControllerWithScanInfo();
        screen().startScanning();
        ASSERT_TRUE(spinUntil([&] { return task->pages().size() == expected && task->pages().back() != lastBefore; }, 60))
            << task->pages().size() << " pages, busy " << screen().isBusy() << ", jobs " << screen().startedJobs.size();
        ASSERT_TRUE(spinUntil([&] { return !screen().isBusy(); }, 30));
        ASSERT_TRUE(spinUntil([&] { return topScreen() == task->previewController(); }));
    }

    [[nodiscard]] platform::ViewControllerRef topScreen()
    {
        const auto& stack = task->navigationController()->viewControllers();
        return stack.empty() ? nullptr : stack.back();
    }

    // What djpeg reads of each page's file, in the task's order.
    std::vector<std::pair<int, int>> pageSizes()
    {
        std::vector<std::pair<int, int>> sizes;
        for (const auto& page : task->pages())
            sizes.push_back(djpegSize(page->pathToScannedData()));
        return sizes;
    }

    // The trash button's sheet, and its button of the given title tapped.
    void tapInDeleteSheet(const std::string& title)
    {
        tap(preview().barTrashButton());
        auto sheet = preview().trashActionController();
        ASSERT_TRUE(sheet);
        auto content = sheet->actionContentViewController();
        for (unsigned i = 0; i < sheet->numberOfButtons(); ++i)
            if (sheet->buttonTitleAtIndex(i) == std::optional<std::string>(title)) {
                content->doButtonTap(*content->buttons().at(i));
                return;
            }
        FAIL() << "no " << title << " in the delete sheet";
    }

    // One visit to crop mode: each page given its rectangle (in page
    // fractions), then Apply to All tapped on `applyFrom` (and tapped again
    // to revert when asked), then Done; returns once the pages are cut.
    void cropPages(const std::vector<platform::Rect>& rects, std::optional<std::size_t> applyFrom, bool revert)
    {
        auto collection = preview().scannedCollectionController();
        const auto before = pageSizes();
        tap(preview().barCropButton());
        ASSERT_EQ(preview().currentMode(), unsigned(MPScanPreviewModeCropping));
        for (std::size_t i = 0; i < rects.size(); ++i)
            collection->applyCropRectForPageAtIndex(rects[i], i);
        if (applyFrom) {
            auto applyToAll = preview().applyToAllButton();
            ASSERT_TRUE(applyToAll);
            ASSERT_FALSE(applyToAll->isHidden()) << "pages of one size";
            EXPECT_EQ(applyToAll->titleForState(platform::ControlStateNormal), "Apply to All");
            collection->scrollToPageAtIndex(*applyFrom, false);
            tap(applyToAll);
            EXPECT_EQ(applyToAll->titleForState(platform::ControlStateNormal), "Revert to Custom");
            for (std::size_t i = 0; i < task->pages().size(); ++i)
                EXPECT_EQ(collection->cropRectForPageIndex(i), rects[*applyFrom]) << "page " << i;
            if (revert) {
                tap(applyToAll);
                EXPECT_EQ(applyToAll->titleForState(platform::ControlStateNormal), "Apply to All");
            }
        }
        tap(preview().barDoneButton());
        ASSERT_TRUE(spinUntil([&] { return preview().currentMode() == MPScanPreviewModeBrowsing && pageSizes() != before; }, 30));
    }

    // A long press on the overlay's page in slot `slot`, carried to a few
    // points inside the strip's left or right edge, held there until the
    // strip has scrolled by itself to `until` (a content offset), then
    // lifted, or the touch cancelled.
    void dragInOverlayToEdge(std::size_t slot, bool left, double until, bool cancel)
    {
        auto overlay = preview().rearrangeController();
        ASSERT_TRUE(overlay);
        const auto strip = overlay->pagesView();
        ASSERT_TRUE(strip->pageViewAtIndex(slot)) << "slot " << slot << " is not on screen";
        auto finger = strip->convertPointTo(strip->pageViewAtIndex(slot)->frame().center(), window.get());
        window->touchDown(finger, clock);
        clock += 0.25;
        window->tick(clock);
        ASSERT_TRUE(strip->movingPageView());
        const double offset = strip->contentOffset().x;
        const double edge = strip->convertPointTo({ left ? offset + 3 : offset + strip->bounds().width() - 3, 0 }, window.get()).x;
        const double start = finger.x;
        for (int step = 1; step <= 4; ++step) {
            finger.x = start + (edge - start) * step / 4;
            clock += 0.05;
            window->touchMove(finger, clock);
        }
        ASSERT_TRUE(spinUntil([&] { return left ? strip->contentOffset().x <= until : strip->contentOffset().x >= until; }, 20))
            << "offset " << strip->contentOffset().x << ", waiting for " << until;
        clock += 0.05;
        if (cancel)
            window->touchCancel(clock);
        else
            window->touchUp(finger, clock);
        window->layoutIfNeeded();
    }

    std::unique_ptr<ScannerRig> rig;
    std::shared_ptr<MPScanner> scanner;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<MPScanByScannerTaskController> task;
    std::shared_ptr<ScanTaskAppDelegate> delegate = std::make_shared<ScanTaskAppDelegate>();
    double clock { 100 };
};

TEST_P(ScanTaskOnEveryScanner, AGlassPageAndFeederSheetsAreEditedAndSavedAsOnePDF)
{
    // Two feeder sheets scanned, then all deleted from the delete sheet:
    // back on the scan screen with nothing to go forward to.
    ASSERT_NO_FATAL_FAILURE(scan({ { 150, 200 }, { 160, 210 } }, true));
    ASSERT_NO_FATAL_FAILURE(tapInDeleteSheet("Delete All Pages"));
    EXPECT_TRUE(task->pages().empty());
    ASSERT_TRUE(spinUntil([&] { return topScreen() == task->scanViewController(); }));
    EXPECT_FALSE(task->scanViewControllerCanNavigateForward(screen()));

    // A glass page: its rescan is offered; the back button goes to the
    // scan screen, and the new scan takes the page's place.
    ASSERT_NO_FATAL_FAILURE(scan({ { 200, 280 } }, false));
    EXPECT_TRUE(task->scanPreviewControllerCanRescanLastPage(preview()));
    EXPECT_EQ(pageSizes(), (Sheets { { 200, 280 } }));
    ASSERT_FALSE(preview().backButton()->isHidden());
    tap(preview().backButton());
    ASSERT_TRUE(spinUntil([&] { return topScreen() == task->scanViewController(); }));
    const std::pair<int, int> glass { 240, 320 };
    ASSERT_NO_FATAL_FAILURE(scan({ glass }, false, 1));
    EXPECT_EQ(pageSizes(), (Sheets { glass }));

    // Feeder sheets added, more than the rearrange overlay shows at once
    // (five slots on the phone, ten on the tablet): no rescan of the last.
    tap(preview().addPageButton());
    ASSERT_TRUE(spinUntil([&] { return topScreen() == task->scanViewController(); }));
    const std::size_t count = GetParam().idiom == UserInterfaceIdiom::Pad ? 11 : 6;
    ASSERT_NO_FATAL_FAILURE(scan(Sheets(count - 1, glass), true));
    EXPECT_FALSE(task->scanPreviewControllerCanRescanLastPage(preview()));
    EXPECT_EQ(pageSizes(), Sheets(count, glass));

    // The first page's lower three quarters applied to all pages.
    ASSERT_NO_FATAL_FAILURE(cropPages({ { 0, 0, 1, 0.75 } }, 0, false));
    EXPECT_EQ(pageSizes(), Sheets(count, { 240, 240 }));

    // The second page cut to its left half, the third to three quarters of
    // its width, the last to its lower half; the second's applied to all,
    // then reverted: every page is cut to its own.
    std::vector<platform::Rect> own(count, { 0, 0, 1, 1 });
    own[1] = { 0, 0, 0.5, 1 };
    own[2] = { 0, 0, 0.75, 1 };
    own[count - 1] = { 0, 0, 1, 0.5 };
    ASSERT_NO_FATAL_FAILURE(cropPages(own, 1, true));
    const auto sizes = pageSizes();
    ASSERT_EQ(sizes.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_NEAR(sizes[i].first, 240 * own[i].width(), 1) << "page " << i;
        EXPECT_NEAR(sizes[i].second, 240 * own[i].height(), 1) << "page " << i;
    }

    // The glass page turned a quarter left.
    preview().scannedCollectionController()->scrollToPageAtIndex(0, false);
    tap(preview().barRotateLeftButton());
    ASSERT_TRUE(spinUntil([&] { return task->pages()[0]->rotation() == 1; }));

    // In the rearrange overlay (scrolled to its end): the last page carried
    // to the left edge until the strip has scrolled to its start, and
    // dropped there; then the second page held at the right edge while
    // the strip scrolls, and the touch cancelled. Done applies the one move.
    tap(preview().barRearrangeButton());
    ASSERT_EQ(preview().currentMode(), unsigned(MPScanPreviewModeRearranging));
    ASSERT_TRUE(spinUntil([&] { return window->isUserInteractionEnabled(); }));
    window->layoutIfNeeded();
    const auto strip = preview().rearrangeController()->pagesView();
    ASSERT_GT(strip->contentOffset().x, 0) << "more pages than the overlay shows";
    ASSERT_NO_FATAL_FAILURE(dragInOverlayToEdge(count - 1, true, 0, false));
    const double end = strip->contentSize().width - strip->bounds().width();
    ASSERT_NO_FATAL_FAILURE(dragInOverlayToEdge(1, false, std::min(strip->pageContentRectWidth(), end), true));
    ASSERT_EQ(preview().rearrangeController()->indexOrder(), (std::vector<MPScanRearrangeMove> { { count - 1, 0 } }));
    tap(preview().barDoneButton());
    EXPECT_EQ(preview().currentMode(), unsigned(MPScanPreviewModeBrowsing));
    EXPECT_TRUE(task->isLastPageMoved());
    EXPECT_FALSE(task->scanPreviewControllerCanRescanLastPage(preview()));
    Sheets moved = { sizes[count - 1] };
    moved.insert(moved.end(), sizes.begin(), sizes.end() - 1);
    EXPECT_EQ(pageSizes(), moved);

    // The last page discarded from the delete sheet.
    preview().scannedCollectionController()->scrollToPageAtIndex(count - 1, false);
    ASSERT_NO_FATAL_FAILURE(tapInDeleteSheet("Discard Current Page"));
    ASSERT_EQ(task->pages().size(), count - 1);
    moved.pop_back();

    ScanEventRecorder recorder;
    tap(preview().barSaveButton());
    ASSERT_TRUE(spinUntil([&] { return task->scanResultFileURL().has_value(); }, 30));
    const auto name = "Every Scanner " + paramName({ GetParam(), 0 });
    task->saveAsViewController()->nameTextField->setText(name);
    task->saveAsViewController()->rename();
    ASSERT_TRUE(spinUntil([&] { return !delegate->main->opened.empty(); }, 30));
    const auto pdf = delegate->main->opened.back();
    EXPECT_EQ(pdf, platform::Container::documentsDirectory() + "/" + name + ".pdf");

    const auto info = commandOutput("pdfinfo -box '" + pdf + "' 2>&1");
    EXPECT_TRUE(std::regex_search(info, std::regex("\nPages:\\s+" + std::to_string(count - 1) + "\n"))) << info;
    // The images in page order: the page cut to its lower half first, then
    // the glass page (turned on the page or in its pixels) and the others
    // as cut; nothing of the sheets deleted at the start.
    std::istringstream lines(commandOutput("pdfimages -list '" + pdf + "' 2>&1"));
    Sheets images;
    std::string line;
    const std::regex row(R"(^\s*\d+\s+\d+\s+image\s+(\d+)\s+(\d+)\s)");
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_search(line, match, row))
            images.emplace_back(std::stoi(match[1]), std::stoi(match[2]));
    }
    EXPECT_EQ(images, moved);
    const auto check = commandOutput("qpdf --check '" + pdf + "' 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    EXPECT_TRUE(task->pages().empty());
    // What the user did, as analytics reports it.
    EXPECT_EQ(recorder.events(), (std::vector<std::string> {
                                     "Perform scan/Rotation/used",
                                     "Perform scan/Add Page/used",
                                     "Perform scan/Back to adjust current page/used",
                                     "Scanned image saved/pdf/" + std::to_string(count - 1),
                                 }));
}

INSTANTIATE_TEST_SUITE_P(Scanners, ScanTaskOnEveryScanner,
    ::testing::Values(Param { Kind::TOVA, UserInterfaceIdiom::Phone }, Param { Kind::TOVA, UserInterfaceIdiom::Pad },
        Param { Kind::WSScan, UserInterfaceIdiom::Phone }, Param { Kind::WSScan, UserInterfaceIdiom::Pad }),
    paramName);

} // namespace scan_task_every_scanner_test
