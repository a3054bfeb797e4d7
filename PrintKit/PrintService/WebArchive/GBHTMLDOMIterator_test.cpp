// The DOM iterator against a scripted engine that answers the page
// script's calls from a table.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PrintKit/PrintService/WebArchive/GBHTMLDOMIterator.h"
#include "PrintKit/PrintService/WebArchive/testing/ScriptedPageEngine.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace dom_iterator_test {

using namespace webarchive_testing;
using platform::testing::spinUntil;

// Flattens events into strings so that a test can compare content and order in one vector. Head,
// attributes, styles and the start and finish of the element phase are not recorded, so their
// absence from an expected list proves nothing.
struct EventLog : GBHTMLDOMIteratorDelegate {
    std::vector<std::string> events;
    bool finished { false };
    // Gives absent text its own mark, so it cannot pass for a present but empty string.
    static std::string show(const Text& text) { return text ? *text : "<absent>"; }
    void DOMIteratorDidStartDocument(GBHTMLDOMIterator&, const Text& title, const Text&, const std::optional<platform::URL>&,
        const std::optional<platform::URL>& base) override
    {
        // Shows the base URL, not the document's own URL, which is left unnamed in the parameters.
        events.push_back("start " + show(title) + " " + (base ? base->absoluteString() : "<absent>"));
    }
    void DOMIteratorDidFinishDocument(GBHTMLDOMIterator&) override
    {
        events.push_back("finish");
        finished = true;
    }
    void DOMIteratorDidStartStylesIteration(GBHTMLDOMIterator&) override { events.push_back("styles"); }
    void DOMIteratorDidFinishStylesIteration(GBHTMLDOMIterator&) override { events.push_back("/styles"); }
    void DOMIteratorDidBeginStylesheet(GBHTMLDOMIterator&, const Text& media, const Text& href, bool readable) override
    {
        events.push_back("sheet " + show(media) + " " + show(href) + (readable ? " yes" : " no"));
    }
    void DOMIteratorDidEndStyleSheet(GBHTMLDOMIterator&) override { events.push_back("/sheet"); }
    void DOMIteratorDidObtainStyleRule(GBHTMLDOMIterator&, const Text& rule) override { events.push_back("rule " + show(rule)); }
    void DOMIteratorDidBeginContainerElement(GBHTMLDOMIterator&, const Text& tag, const Text&, const Text&) override
    {
        events.push_back("<" + show(tag));
    }
    void DOMIteratorDidEndContainerElement(GBHTMLDOMIterator&, const Text& tag) override { events.push_back("</" + show(tag)); }
    void DOMIteratorDidObtainSingleElement(GBHTMLDOMIterator&, const Text& tag, const Text&, const Text&,
        const Text& text) override
    {
        events.push_back("el " + show(tag) + " " + show(text));
    }
    void DOMIteratorDidReportError(GBHTMLDOMIterator&, const platform::Error& error) override
    {
        events.push_back("error " + error.localizedDescription());
    }
};

// Holds a scripted page, the view that loads it and the event log. A test fills in page first and
// then calls open(), which registers and loads it.
class DOMIteratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pages.install();
        page.url = "http://example.com/page.html";
    }
    std::shared_ptr<GBHTMLDOMIterator> open()
    {
        // The page must be registered before the request, and the script is installed during
        // initWithWebView(). Attaching the delegate last loses nothing, as events start only with
        // iterate().
        pages.pages[page.url] = page;
        view = std::make_shared<platform::WebView>();
        view->loadRequest(platform::WebRequest(page.url));
        auto iterator = GBHTMLDOMIterator::initWithWebView(view);
        iterator->setDelegate(log);
        return iterator;
    }
    // Compares whole script texts, so arguments count too: a call with (20) is not matched by one
    // with (30).
    std::size_t count(const std::string& script) const { return std::count(pages.log.begin(), pages.log.end(), script); }

    ScriptedPages pages;
    ScriptedPage page;
    std::shared_ptr<platform::WebView> view;
    // The iterator keeps only a weak pointer to its delegate, so the fixture must own the log or
    // no event would arrive.
    std::shared_ptr<EventLog> log { std::make_shared<EventLog>() };
};

TEST_F(DOMIteratorTest, InstallsTheScriptOnceAndResetsEachTime)
{
    // With an empty script text initWithWebView() skips the installation, and the count below
    // could not reach 1.
    ASSERT_FALSE(GBHTMLDOMIterator::extractionScript().empty()) << "DOMExtraction.js among the resources";
    auto first = open();
    // Uses the same view, where the first iterator's script is already present: one install, but
    // two resets.
    auto second = GBHTMLDOMIterator::initWithWebView(view);
    EXPECT_EQ(pages.installs, 1);
    EXPECT_EQ(count("gGBWebPageIterator.reset();"), 2u);
}

TEST_F(DOMIteratorTest, ReadsStylesAndElementsInOrder)
{
    page.title = "Title";
    // This answer is run as a command after the iterator's own start, which accounts for "styles"
    // appearing twice in the expected events.
    page.stylesBegin = "beginStylesIteration";
    // Covers both ways to be absent, "undefined" and an empty field. The first sheet is closed by
    // its own command; the second is left open, so its "/sheet" has to come from
    // "endStylesIteration". The rule after that marker must not appear.
    page.stylePortions = { portion({ fields({ "beginStyleSheet:", "undefined", "", "yes" }), fields({ "beginStyleSheetRule:", "p {}" }),
                               "endStyleSheet", fields({ "beginStyleSheet:", "print", "http://example.com/s.css", "no" }) }),
        portion({ "endStylesIteration", fields({ "beginStyleSheetRule:", "dropped" }) }) };
    // The first portion has no end marker, so a second is requested. The img after the marker must
    // be dropped.
    page.elementPortions = { portion({ begin("DIV"), text("hello") }), portion({ end("DIV"), "endOfElementsIteration", element("img") }) };
    auto iterator = open();
    iterator->iterate();
    // Later portions are run loop callbacks, so the remaining events arrive only while the loop
    // spins.
    ASSERT_TRUE(spinUntil([&] { return log->finished; }));
    // The iterator starts the styles itself, then runs the script's answer.
    EXPECT_EQ(log->events, (std::vector<std::string> { "start Title http://example.com/page.html", "styles", "styles",
                               "sheet <absent> <absent> yes", "rule p {}", "/sheet", "sheet print http://example.com/s.css no",
                               "/sheet", "/styles", "<DIV", "el #text hello", "</DIV", "finish" }));
}

TEST_F(DOMIteratorTest, EndAnswersSkipPortionsAndEmptyFieldsAreAbsent)
{
    // Mixes a cell without text, an element without a tag, a rule without text and an unknown
    // name. The two faulty commands each yield an error followed by their normal event, and the
    // unknown one leaves no trace.
    page.elementPortions = { portion({ element("td", "", "", ""), fields({ "singleElement:", "" }),
        fields({ "beginStyleSheetRule:" }), "unknownCommand" }) };
    auto iterator = open();
    iterator->iterate();
    ASSERT_TRUE(spinUntil([&] { return log->finished; }));
    EXPECT_EQ(count("gGBWebPageIterator.nextPortionOfStyleRules(20)"), 0u);
    EXPECT_EQ(log->events, (std::vector<std::string> { "start <absent> http://example.com/page.html", "styles", "/styles",
                               "el td <absent>", "error Empty tag name for container", "el <absent> <absent>",
                               "error No css text is specified for rule", "rule <absent>", "finish" }));
}

TEST_F(DOMIteratorTest, StopBetweenPortionsEndsTheRunWithoutCompletion)
{
    page.elementPortions = { portion({ text("one") }), portion({ text("two") }) };
    auto iterator = open();
    // Queues the stop on the run loop instead of calling it directly, so it happens after the
    // first portion is handled and not in the middle of it.
    pages.beforeElementPortion = [&](std::size_t index) {
        if (index == 0)
            platform::RunLoop::current()->perform([iterator] { iterator->stop(); });
    };
    iterator->iterate();
    ASSERT_TRUE(spinUntil([&] { return iterator->isStopped(); }));
    // Long enough for the next portion, due 0.01 s later, to have run.
    EXPECT_FALSE(spinUntil([&] { return log->finished; }, 0.3));
    // One request in total shows that the second portion was never fetched, not merely that its
    // events were withheld.
    EXPECT_EQ(count("gGBWebPageIterator.nextPortionOfElements(30)"), 1u);
}

TEST_F(DOMIteratorTest, FramesSwitchOnlyForKnownIds)
{
    page.frames["inner"] = "http://example.com/frame.html";
    ScriptedPage frame;
    frame.url = "http://example.com/frame.html";
    frame.title = "Frame";
    // The frame needs its own entry beside the main page, since the frames table only links the id
    // "inner" to a URL.
    pages.pages[frame.url] = frame;
    auto iterator = open();
    // Taken after open(), which evaluates scripts of its own.
    const auto before = pages.log.size();
    EXPECT_FALSE(iterator->setDocumentForFrame(""));
    EXPECT_EQ(pages.log.size(), before) << "nothing evaluated for an empty id";
    // An unknown id does reach the page, but any answer other than "true" counts as failure.
    EXPECT_FALSE(iterator->setDocumentForFrame("other"));
    ASSERT_TRUE(iterator->setDocumentForFrame("inner"));
    iterator->iterate();
    ASSERT_TRUE(spinUntil([&] { return log->finished; }));
    // Title and base URL both come from the frame, so iterate() reads whichever document is
    // current.
    EXPECT_EQ(log->events.front(), "start Frame http://example.com/frame.html");
    iterator->resetDocumentToParent();
    EXPECT_EQ(pages.log.back(), "gGBWebPageIterator.setCurrentDocument(null);");
}

} // namespace dom_iterator_test
