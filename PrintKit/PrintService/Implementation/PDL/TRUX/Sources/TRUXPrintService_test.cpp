// The raster print service: resolving the demo printer, the settings it
// offers, and a photo printed through a printer object end to end to a
// loopback raw listener, read back as the kit's PCL.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintJob.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/PCLStream.h"
#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Stream/testing/LoopbackPrinter.h"
#include "discovery/service/MPTCPIPRawService.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/graphics/GraphicsContext.h"

namespace trux_print_service_test {

using platform::testing::spinUntil;

// The demo printer's raw service, whose channel is the loopback listener.
class LoopbackVirtualRawService : public MPTCPIPRawService {
public:
    explicit LoopbackVirtualRawService(int port)
        : MPTCPIPRawService({ MPIPAddress::addressWithString(std::string_view("127.0.0.1"), unsigned(port)) })
    {
    }
    std::optional<std::string> name() const override { return std::string("Example Demo Printer"); }
    std::optional<std::string> makeAndModelName() const override { return std::string("Example Demo Printer"); }
    bool isVirtual() const override { return true; }
};

class ResolveRecorder : public MPServiceDelegate {
public:
    void serviceDidResolveAttributes(MPService&) override { ++resolved; }
    void serviceDidNotResolve(MPService&, const std::optional<platform::Error>&) override { ++failed; }
    int resolved { 0 };
    int failed { 0 };
};

class JobEnd : public GBPrintJobDelegate {
public:
    void jobDidComplete(GBPrintJob&) override { ++completed; }
    int completed { 0 };
};

class PrintServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(printer.isListening());
        TRUXPrintJob::setStatusObserverProvider([](const std::shared_ptr<MPRawService>&) { return nullptr; });
        raw = std::make_shared<LoopbackVirtualRawService>(printer.port());
        service = TRUXPrintService::initWithRawService(raw);
        ASSERT_TRUE(service);
    }
    void TearDown() override { TRUXPrintJob::setStatusObserverProvider(nullptr); }

    void resolve()
    {
        auto recorder = std::make_shared<ResolveRecorder>();
        service->addDelegate(recorder);
        service->resolve();
        ASSERT_TRUE(spinUntil([&] { return recorder->resolved + recorder->failed > 0; }, 60));
        ASSERT_EQ(recorder->resolved, 1);
        service->resolve();
        EXPECT_TRUE(service->isResolving()) << "a finished resolution may run again";
        ASSERT_TRUE(spinUntil([&] { return recorder->resolved + recorder->failed > 1; }, 60));
    }

    printservice_testing::LoopbackPrinter printer;
    std::shared_ptr<LoopbackVirtualRawService> raw;
    std::shared_ptr<TRUXPrintService> service;
};

TEST_F(PrintServiceTest, RegisteredForEveryRawService)
{
    const auto services = GBPrintService::servicesForRawService(raw, nullptr);
    EXPECT_TRUE(std::any_of(services.begin(), services.end(),
        [](const auto& made) { return std::dynamic_pointer_cast<TRUXPrintService>(made) != nullptr; }));
    EXPECT_EQ(service->type(), 1);
}

TEST_F(PrintServiceTest, AnUnresolvedServiceOffersNoConstraintsAndNoMargins)
{
    EXPECT_FALSE(service->printContext());
    EXPECT_EQ(service->flexibleSizeMargins(), platform::EdgeInsets {});
    GBPrintInfo info;
    EXPECT_FALSE(service->printSettingsConstrainsForPrintInfo(info));
    EXPECT_FALSE(service->printModesConstrainsForPrintInfo(info));
}

TEST_F(PrintServiceTest, TheDemoPrinterResolvesWithItsOwnDeviceID)
{
    resolve();
    ASSERT_TRUE(service->printContext());
    EXPECT_EQ(service->deviceID(), TRUXPrintService::virtualDeviceID());
    ASSERT_TRUE(service->serialNumber());
    EXPECT_TRUE(service->serialNumber()->starts_with("Virtual_"));
    EXPECT_EQ(service->serialNumber()->size(), 8u + 14u);
    EXPECT_TRUE(service->printContext()->isDuplexerInstalled());
    EXPECT_FALSE(service->WendraCapable());
    const auto names = *service->namesOfChangeableSettings();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
        (std::set<std::string> { "pageOrder", "media", "paperSource", "quality", "numberOfCopies", "duplex-mode", "colorMode" }));
    EXPECT_EQ(service->defaultSettings()["quality"].stringValue(), "normal");
    EXPECT_EQ(service->defaultSettings()["duplex-mode"].stringValue(), "off");
}

TEST_F(PrintServiceTest, APhotoPrintedThroughThePrinterReachesTheRawChannel)
{
    resolve();
    auto papers = service->availablePapers();
    ASSERT_TRUE(papers && !papers->empty());
    auto gbPrinter = GBPrinter::initWithPrintService(service);
    ASSERT_TRUE(gbPrinter);
    auto info = std::make_shared<GBPrintInfo>();
    info->setPaper(papers->front());
    info->setQuality("draft");
    info->setMediaType("plain-paper");
    info->setContentMIMEType(std::string("image/png"));

    platform::ImageRenderer renderer({ 120, 80 }, 1, true);
    renderer.context().setFillColor(platform::Color(0, 0, 1, 1));
    renderer.context().fillRect(platform::Rect { { 0, 0 }, { 120, 80 } });
    auto submitted = gbPrinter->printImage(renderer.image(), info);
    ASSERT_TRUE(submitted.ok());
    auto job = *submitted;
    ASSERT_TRUE(job);
    auto end = std::make_shared<JobEnd>();
    job->addDelegate(end);
    ASSERT_TRUE(spinUntil([&] { return end->completed > 0 || job->isCompleted(); }, 300));
    EXPECT_TRUE(job->isCompletedSuccessfully()) << (job->jobError() ? job->jobError()->localizedDescription() : "");
    ASSERT_TRUE(spinUntil([&] { return printer.connectionCount() == 1 && printer.sawEnd(0); }, 30));
    const auto bytes = printer.connection(0).received;
    std::vector<trux::testing::PCLItem> items;
    ASSERT_TRUE(trux::testing::ParsePCL(std::string(bytes.begin(), bytes.end()), items));
    const auto decoded = trux::testing::DecodeRaster(items);
    EXPECT_TRUE(decoded.error.empty()) << decoded.error;
    EXPECT_EQ(decoded.pages.size(), 1u);
}

} // namespace trux_print_service_test
