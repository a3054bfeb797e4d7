// 200 registered cloud printers on the cloud print simulator, browsed as
// the devices manager browses them (resolving e-mail addresses): the
// requests and processor time of one 15 s browse cycle, printed beside the
// floor the design sets: one resolution chain per printer per cycle, the
// processing elements fetched once (so a resolved printer costs its status
// and its e-mail address). The cycles are driven one after another rather
// than every 15 s; the figures are per cycle. Two configurations in turn:
// the simulator's certificate exempted from evaluation (each request's
// verified handshake refused, then the trust question and a handshake of
// its own), then trusted as a real service's certificate is; the new
// connections per cycle are printed beside each.

#include <time.h>

#include <cstdio>
#include <memory>

#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/browsers/GBCPFavoritesServiceBrowser.h"
#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLSession.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/cloud-print-simulator/BearerTokenCenter.h"
#include "tests/support/cloud-print-simulator/CloudPrintSimulator.h"

namespace bench_cloudprint_favorites {

double seconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool settled(const GBCPFavoritesServiceBrowser& browser)
{
    for (const auto& service : browser.foundServices())
        if (service->isResolving())
            return false;
    return true;
}

} // namespace bench_cloudprint_favorites

int main()
{
    using namespace bench_cloudprint_favorites;
    constexpr int kPrinters = 200;
    constexpr int kCycles = 5;

    platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
        { "CloudPrintSchemaNamespace", platform::Value("http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20") } }));
    testsupport::CloudPrintSimulator simulator("127.0.0.59");
    if (!simulator.start())
        return 1;
    simulator.acceptBearer("bench");
    auto exemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation({ simulator.address() });
    platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
        { MPOAuthCenterSettings::kCloudPrintServiceURL, platform::Value(simulator.rootURL()) } }));
    MPOAuthCenter::setDefaultCenter(std::make_shared<testsupport::BearerTokenCenter>("bench"));

    auto browser = GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser();
    browser->unregisterAllPrintServices();
    for (int i = 1; i <= kPrinters; ++i) {
        const std::string serial = "SN" + std::to_string(10000 + i);
        testsupport::CloudPrintSimulator::Printer printer { "Printer " + std::to_string(i), std::string("p").append(std::to_string(i)).append("@mail.example.com"), serial };
        printer.printerID = std::to_string(i);
        printer.inputBins = { { "Tray1", "Duplex", { "IsoA4_210x297mm" }, { "Plain" } } };
        printer.qualities = { "Normal" };
        simulator.addPrinter(printer);
        auto service = GBCPPrintService::serviceWithLink("/devices/printers/" + std::to_string(i), printer.name, printer.modelNumber, serial);
        GBCPPrinterAttributesResolver resolver;
        service->printerAttributesResolverDidResolveAttributes(resolver,
            platform::Value::dictionary({ { "ID", std::to_string(i) }, { "serialNumber", serial } }));
        if (!browser->registerPrintService(service)) {
            std::fprintf(stderr, "printer %d was not registered\n", i);
            return 1;
        }
    }
    browser->setResolvingEmail(true);
    // The first resolutions (registration asked each copy to resolve).
    if (!platform::testing::spinUntil([&] { return browser->resolvedServices().size() == kPrinters && settled(*browser); }, 300)) {
        std::fprintf(stderr, "%zu of %d printers resolved\n", browser->resolvedServices().size(), kPrinters);
        return 1;
    }
    const std::size_t first = simulator.server().requestCount();
    const double floor = 2.0 * kPrinters; // status and e-mail address per printer
    std::printf("%d registered cloud printers, resolving e-mail addresses; first resolution: %zu requests (%.1f per printer)\n",
        kPrinters, first, double(first) / kPrinters);

    auto measure = [&](const char* configuration) {
        std::size_t requests = 0, connections = 0;
        double process = 0, thread = 0;
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            const std::size_t before = simulator.server().requestCount();
            const std::size_t accepted = simulator.server().acceptedConnections();
            const double p0 = seconds(CLOCK_PROCESS_CPUTIME_ID), t0 = seconds(CLOCK_THREAD_CPUTIME_ID);
            browser->browse();
            platform::testing::spinUntil([&] { return settled(*browser); }, 120);
            process += seconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
            thread += seconds(CLOCK_THREAD_CPUTIME_ID) - t0;
            requests += simulator.server().requestCount() - before;
            connections += simulator.server().acceptedConnections() - accepted;
        }
        std::printf("%s:\n", configuration);
        std::printf("  requests per 15 s cycle: %.1f   floor (one chain per printer, processing elements once): %.0f   ratio %.2fx\n",
            double(requests) / kCycles, floor, double(requests) / kCycles / floor);
        std::printf("  new connections per cycle: %.1f\n", double(connections) / kCycles);
        std::printf("  processor time per cycle: %.1f ms (browsing thread %.1f ms, %.1f us per request; the rest is the simulator in process)\n",
            1000 * process / kCycles, 1000 * thread / kCycles, requests ? 1e6 * thread / double(requests) : 0.0);
    };
    measure("certificate exempted from evaluation");
    exemption.reset();
    platform::URLSession::setAdditionalTrustedCertificatesForTesting(simulator.server().certificatePEM());
    measure("certificate trusted (as a real service's)");
    platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
    browser->stop();
    browser->unregisterAllPrintServices();
    MPOAuthCenter::setDefaultCenter(nullptr);
    return 0;
}
