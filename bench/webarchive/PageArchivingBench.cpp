// Rebuilding a page of 100 images served by nginx on loopback (the page
// itself from the scripted engine, the images downloaded five at a time
// into the page folder), side by side in one run with wget fetching the
// same page and its requisites (-p). The better of three rounds of each is
// shown, with the ratio.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PrintKit/PrintService/WebArchive/GBHTMLDOMBuilder.h"
#include "PrintKit/PrintService/WebArchive/testing/ScriptedPageEngine.h"
#include "PrintKit/PrintService/WebArchive/testing/WebPagePeer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "tests/support/ChildProcess.h"

namespace page_archiving_bench {

using Clock = std::chrono::steady_clock;
constexpr int kImages = 100;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct EndLog : GBHTMLDOMBuilderDelegate {
    bool finished { false };
    bool written { false };
    void DOMBuilderDidFinishDocument(GBHTMLDOMBuilder&, const std::optional<std::string>& path,
        const std::optional<platform::Error>&) override
    {
        finished = true;
        written = path.has_value();
    }
};

int run()
{
    platform::testing::TemporaryFolder container;
    platform::Container::setRoot(container.path());
    webarchive_testing::WebPagePeer peer;
    if (!peer.start()) {
        std::printf("nginx did not start: %s\n", peer.reason().c_str());
        return 1;
    }
    std::string html = "<!DOCTYPE html><html><head><title>Images</title></head><body>";
    std::vector<std::string> commands;
    for (int i = 0; i < kImages; ++i) {
        const std::string name = "img" + std::to_string(i) + ".png";
        const auto png = webarchive_testing::solidPNG(64, 64, static_cast<unsigned char>(i), 80, 160);
        testsupport::writeFile(peer.files() + "/" + name, std::string(png.begin(), png.end()));
        html += "<img src=\"" + name + "\">";
        commands.push_back(webarchive_testing::element("img", webarchive_testing::attributes({ { "src", name } })));
    }
    testsupport::writeFile(peer.files() + "/images.html", html + "</body></html>");

    webarchive_testing::ScriptedPages pages;
    pages.install();
    webarchive_testing::ScriptedPage page;
    page.url = peer.url("/images.html");
    page.title = "Images";
    for (std::size_t i = 0; i < commands.size(); i += 30)
        page.elementPortions.push_back(webarchive_testing::portion(
            std::vector<std::string>(commands.begin() + static_cast<long>(i),
                commands.begin() + static_cast<long>(std::min(commands.size(), i + 30)))));
    pages.pages[page.url] = page;

    double ours = 1e9, reference = 1e9;
    for (int round = 0; round < 3; ++round) {
        auto view = std::make_shared<platform::WebView>();
        view->loadRequest(platform::WebRequest(page.url));
        auto builder = GBHTMLDOMBuilder::initWithWebView(view, {});
        auto log = std::make_shared<EndLog>();
        builder->setDelegate(log);
        const auto start = Clock::now();
        builder->startDOMBuilding();
        if (!platform::testing::spinUntil([&] { return log->finished; }, 120) || !log->written) {
            std::printf("the page was not archived\n");
            return 1;
        }
        ours = std::min(ours, seconds(start));

        const std::string target = container.path() + "/wget" + std::to_string(round);
        const auto wgetStart = Clock::now();
        const int status = testsupport::runCommand({ "wget", "-q", "-p", "-P", target, page.url });
        reference = std::min(reference, seconds(wgetStart));
        if (status != 0) {
            std::printf("wget failed (%d)\n", status);
            return 1;
        }
    }
    std::printf("page of %d images: archiver %.1f ms, wget -p %.1f ms, ratio %.2f\n", kImages, ours * 1000,
        reference * 1000, ours / reference);
    platform::Container::setRoot({});
    return 0;
}

} // namespace page_archiving_bench

int main()
{
    return page_archiving_bench::run();
}
