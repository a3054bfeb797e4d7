// A huge page against the scripted engine, its images from nginx on
// loopback: 200,000 elements and 10,000 images archive completely.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintKit/PrintService/WebArchive/GBHTMLDOMBuilder.h"
#include "PrintKit/PrintService/WebArchive/testing/ScriptedPageEngine.h"
#include "PrintKit/PrintService/WebArchive/testing/WebPagePeer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "tests/support/ChildProcess.h"

namespace dom_builder_huge_test {

using namespace webarchive_testing;
using platform::testing::spinUntil;

// Feeds the builder one very large scripted page and checks that nothing is lost on the way to the
// written file. The test queues the elements in portions, starts the builder and turns the run
// loop until the delegate's counter moves. Only then does it read the file at the reported path
// and compare tag and image counts with the input.
struct EndLog : GBHTMLDOMBuilderDelegate {
    int finished { 0 };
    std::optional<std::string> path;
    std::optional<platform::Error> error;
    void DOMBuilderDidFinishDocument(GBHTMLDOMBuilder&, const std::optional<std::string>& p,
        const std::optional<platform::Error>& e) override
    {
        ++finished;
        path = p;
        error = e;
    }
};

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(DOMBuilderHugePage, HugePageArchivesCompletely)
{
    platform::testing::TemporaryFolder container;
    platform::Container::setRoot(container.path());
    ScriptedPages pages;
    pages.install();
    WebPagePeer peer;
    ASSERT_TRUE(peer.start()) << peer.reason();
    ScriptedPage page;
    page.url = peer.url("/page.html");
    page.title = "Huge";
    // The counts must divide evenly: 200,000 / 10,000 puts an image at every 20th element, and
    // 200,000 / 5,000 gives 40 full portions. A portion is queued only when full, so a remainder
    // would never reach the page.
    const int elements = 200000, images = 10000, perPortion = 5000;
    std::vector<std::string> commands;
    for (int i = 0; i < elements; ++i) {
        // The query carries i (0, 20, 40 and so on), so no two image addresses are equal and one
        // download cannot serve several images.
        if (i % (elements / images) == 0)
            commands.push_back(element("img", attributes({ { "src", "a.png?n=" + std::to_string(i) } })));
        else
            commands.push_back(element("span", "", "", "e" + std::to_string(i)));
        if (commands.size() == static_cast<std::size_t>(perPortion)) {
            page.elementPortions.push_back(portion(commands));
            commands.clear();
        }
    }
    pages.pages[page.url] = page;
    auto view = std::make_shared<platform::WebView>();
    view->loadRequest(platform::WebRequest(page.url));
    auto builder = GBHTMLDOMBuilder::initWithWebView(view, {});
    auto log = std::make_shared<EndLog>();
    builder->setDelegate(log);
    builder->startDOMBuilding();
    ASSERT_TRUE(spinUntil([&] { return log->finished > 0; }, 900)) << "the run never ended";
    ASSERT_TRUE(log->path) << (log->error ? log->error->localizedDescription() : "");
    const std::string html = testsupport::readFile(*log->path);
    EXPECT_EQ(occurrences(html, "<span>"), static_cast<std::size_t>(elements - images));
    // An image whose download failed would keep its own address and be missing from this count, so
    // the match proves 10,000 local copies.
    EXPECT_EQ(occurrences(html, "src=\"resources/index_resource_"), static_cast<std::size_t>(images));
    // The --huge option lifts the parser's built-in size limits. Silence from xmllint means the
    // file is well-formed.
    EXPECT_EQ(platform::testing::commandOutput("xmllint --noout --huge '" + *log->path + "' 2>&1"), "");
    platform::Container::setRoot({});
}

} // namespace dom_builder_huge_test
