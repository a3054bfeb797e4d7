/*
 * Runs the printer attributes resolver against a simulated print service and checks three things
 * together: the reports to its delegate, its own state and the requests it sent. A test puts
 * printers into the service, sets a listener, calls start(), spins until the expected report has
 * come and then compares. The listener's yes or no answers decide which optional steps run, and
 * the recorded paths show whether the resolver obeyed. Reports pile up in a listener over repeated
 * starts, so the counts awaited are running totals.
 */
#include "cloudprint/printers/GBCPPrinterAttributesResolver.h"

#include <gtest/gtest.h>

#include "cloudprint/printers/testing/CloudPrintersTestSupport.h"

namespace cloud_print_resolver_test {

using platform::Value;

// Every report as text; answers to the three questions as set.
struct Listener : GBCPPrinterAttributesResolverDelegate {
    // All default to yes, so a test names just the steps it wants skipped. They are read at the
    // moment of each question, so a change between two starts counts for the next run.
    bool email { true }, elements { true }, status { true };
    std::vector<std::string> events;
    Value attributes;
    std::optional<platform::Error> error;

    void printerAttributesResolverWillResolve(GBCPPrinterAttributesResolver&) override { events.push_back("will"); }
    bool printerAttributesResolverShouldResolveStatus(GBCPPrinterAttributesResolver&) override { return status; }
    bool printerAttributesResolverShouldResolveProcessingElements(GBCPPrinterAttributesResolver&) override { return elements; }
    bool printerAttributesResolverShouldResolveEmail(GBCPPrinterAttributesResolver&) override { return email; }
    void printerAttributesResolverDidResolveAttributes(GBCPPrinterAttributesResolver&, const Value& resolved) override
    {
        events.push_back("resolved");
        attributes = resolved;
    }
    void printerAttributesResolverDidFinishWithError(GBCPPrinterAttributesResolver&, const std::optional<platform::Error>& failure) override
    {
        // Two texts keep a failure that carries an error apart from one that carries none, which
        // is what a resolver with nothing to resolve reports.
        events.push_back(failure ? "failed" : "failed without error");
        error = failure;
    }
    // Counts every event but "will", so a success and a failure both count as an end: "will",
    // "failed", "will", "resolved" gives 2.
    std::size_t ended() const
    {
        return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e != "will"; }));
    }
};

// The questions left to the base: every one answers yes.
struct QuietListener : GBCPPrinterAttributesResolverDelegate {
    // Null until a run succeeds, which the test uses as its sign to stop waiting; a failed run
    // leaves it null and the wait does not pass.
    Value attributes;
    void printerAttributesResolverDidResolveAttributes(GBCPPrinterAttributesResolver&, const Value& resolved) override
    {
        attributes = resolved;
    }
};

class ResolverTest : public cloud_printers_testing::CloudPrintersTest {
protected:
    // The count is the total since the listener was made, not since the last start, so a second
    // run waits for 2. More ends than asked for also pass, so a test that needs an exact number
    // checks it separately.
    bool waitForEnd(const Listener& listener, std::size_t count = 1)
    {
        return platform::testing::spinUntil([&] { return listener.ended() >= count; });
    }
};

TEST_F(ResolverTest, FromALinkEverythingIsResolvedInOrder)
{
    m_service.addPrinter(cloud_printers_testing::officePrinter());
    auto resolver = GBCPPrinterAttributesResolver::resolverWithPrinterLink("/devices/printers/1");
    ASSERT_TRUE(resolver);
    auto listener = std::make_shared<QuietListener>();
    resolver->setDelegate(listener);
    resolver->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !listener->attributes.isNull(); }));
    EXPECT_EQ(resolver->status(), GBCPPrinterAttributesResolver::kResolved);
    // The whole list is compared, so an extra request fails as well as a wrong order. The printer
    // comes first, then email, processing elements and status.
    EXPECT_EQ(paths(), (std::vector<std::string> { "devices/printers/1", "devices/printers/1/emailaddress/",
                           "devices/printers/1/supportedprocessingelements/", "devices/printers/1/status/" }));

    const Value& attributes = listener->attributes;
    EXPECT_EQ(attributes["email"], Value("office@mail.example.com"));
    EXPECT_EQ(attributes["link"], Value("/devices/printers/1"));
    EXPECT_EQ(attributes["name"], Value("Office"));
    EXPECT_EQ(attributes["makeAndModel"], Value("VQ Example Inkjet 500"));
    EXPECT_EQ(attributes["modelNumber"], Value("M100"));
    EXPECT_EQ(attributes["serialNumber"], Value("SN0001"));
    EXPECT_EQ(attributes["ID"], Value("P-0001"));
    // This key must be missing altogether, while geoLocation below must be present as an empty
    // dictionary.
    EXPECT_FALSE(attributes.contains("info"));
    EXPECT_EQ(attributes["location"], Value::dictionary({ { "city", "Springfield" } }));
    EXPECT_EQ(attributes["geoLocation"], Value::dictionary());
    EXPECT_EQ(attributes["status"], Value::dictionary({ { "connection", true }, { "isAcceptingJobs", true }, { "state", "Idle" } }));
    // Compared as one whole dictionary, so a lost bin or an unexpected key fails too. In both bins
    // the default size and type are among the supported ones.
    const Value expectedElements = Value::dictionary({
        { "quality", Value::array({ "Normal", "FastDraft" }) },
        { "marginType", Value::array({ "Margin", "MarginLess" }) },
        { "color", Value::array({ "Color", "Grey_K" }) },
        { "inputBin",
            Value::array({
                Value::dictionary({ { "type", "Cassette" }, { "plex", "None" }, { "name", "Tray1" },
                    { "supportedMediaSize", Value::array({ "NaLetter_8.5x11in", "IsoA4_210x297mm", "NaLegal_8.5x14in" }) },
                    { "defaultMediaSize", "NaLetter_8.5x11in" }, { "supportedMediaType", Value::array({ "Plain" }) },
                    { "defaultMediaType", "Plain" } }),
                Value::dictionary({ { "type", "Cassette" }, { "plex", "AutoDuplex" }, { "name", "PhotoTray" },
                    { "supportedMediaSize", Value::array({ "NaIndex_4x6_4x6in", "OmPhoto_89x127mm" }) },
                    { "defaultMediaSize", "NaIndex_4x6_4x6in" }, { "supportedMediaType", Value::array({ "LightGlossy", "Plain" }) },
                    { "defaultMediaType", "LightGlossy" } }),
            }) },
    });
    EXPECT_EQ(attributes["processingElements"], expectedElements);
    // The resolver keeps the same dictionary that it reported, so a caller may read it later
    // without a delegate.
    EXPECT_EQ(resolver->attributes(), attributes);
}

TEST_F(ResolverTest, FromAnAddressTheLastPrinterListedIsResolved)
{
    auto first = cloud_printers_testing::officePrinter();
    // The plus sign is deliberate: left as it is in a query, it is commonly read as a space. The
    // request expected below carries %2B for it and %40 for the at sign.
    first.email = "shared+desk@mail.example.com";
    auto second = first;
    second.name = "Second";
    second.serialNumber = "SN0002";
    m_service.addPrinter(first);
    // The order of adding gives the links: the first printer becomes 1 and this one 2, so a
    // resolver that took the first match would ask for devices/printers/1.
    m_service.addPrinter(second);
    auto resolver = GBCPPrinterAttributesResolver::resolverWithPrinterEmail("shared+desk@mail.example.com");
    auto listener = std::make_shared<Listener>();
    // With elements and email refused, three requests remain: the lookup by address, the printer
    // and its status.
    listener->elements = false;
    listener->email = false;
    resolver->setDelegate(listener);
    resolver->start();
    ASSERT_TRUE(waitForEnd(*listener));
    EXPECT_EQ(listener->events, (std::vector<std::string> { "will", "resolved" }));
    EXPECT_EQ(paths(), (std::vector<std::string> { "devices/printers/?emailid=shared%2Bdesk%40mail.example.com",
                           "devices/printers/2", "devices/printers/2/status/" }));
    EXPECT_EQ(listener->attributes["name"], Value("Second"));
    EXPECT_EQ(listener->attributes["link"], Value("/devices/printers/2"));
    EXPECT_FALSE(listener->attributes.contains("processingElements"));

    // Resolved: a new start fetches only what the delegate asks for, and
    // refills over the kept dictionary.
    listener->status = false;
    // The service now disagrees with what was fetched before. If the next run still reports the
    // connection as true, the status really was not asked for again.
    m_service.setPrinterConnected(2, false);
    resolver->start();
    ASSERT_TRUE(waitForEnd(*listener, 2));
    // Still the three requests of the first run, since all three questions are now answered no.
    EXPECT_EQ(paths().size(), 3u);
    EXPECT_EQ(listener->attributes["name"], Value("Second"));
    EXPECT_EQ(listener->attributes["status"]["connection"], Value(true));
    listener->status = true;
    resolver->start();
    ASSERT_TRUE(waitForEnd(*listener, 3));
    EXPECT_EQ(paths().back(), "devices/printers/2/status/");
    // The lost connection also turns isAcceptingJobs to false, while the state stays "Idle".
    EXPECT_EQ(listener->attributes["status"], Value::dictionary({ { "connection", false }, { "isAcceptingJobs", false }, { "state", "Idle" } }));
}

TEST_F(ResolverTest, Failures)
{
    m_service.addPrinter(cloud_printers_testing::officePrinter());

    // Nothing to resolve: failure without error, at once.
    auto empty = GBCPPrinterAttributesResolver::resolver();
    auto listener = std::make_shared<Listener>();
    empty->setDelegate(listener);
    empty->start();
    // Compared straight after start(), without spinning: the report arrives inside the call, and
    // no "will" comes before it.
    EXPECT_EQ(listener->events, (std::vector<std::string> { "failed without error" }));
    EXPECT_EQ(empty->status(), GBCPPrinterAttributesResolver::kFailed);
    // Without a link or an address these give null rather than a resolver that would fail on
    // start.
    EXPECT_FALSE(GBCPPrinterAttributesResolver::resolverWithPrinterLink(std::nullopt));
    EXPECT_FALSE(GBCPPrinterAttributesResolver::resolverWithPrinterEmail(std::nullopt));

    // A failing step: its error, no further step.
    m_service.failPrinterResource(1, "supportedprocessingelements", true);
    auto resolver = GBCPPrinterAttributesResolver::resolverWithPrinterLink("/devices/printers/1");
    // A new listener, so that the end already reported by the empty resolver is not counted here.
    listener = std::make_shared<Listener>();
    resolver->setDelegate(listener);
    resolver->start();
    ASSERT_TRUE(waitForEnd(*listener));
    EXPECT_EQ(listener->events, (std::vector<std::string> { "will", "failed" }));
    ASSERT_TRUE(listener->error);
    EXPECT_EQ(listener->error->domain(), kCloudPrintDomain);
    EXPECT_EQ(resolver->status(), GBCPPrinterAttributesResolver::kFailed);
    // The status comes after the processing elements, so the failure must leave its request
    // unsent.
    EXPECT_EQ(requestsFor("devices/printers/1/status/"), 0u);
    // The printer itself had been fetched before the failing step, yet nothing of that partial
    // result is shown.
    EXPECT_TRUE(resolver->attributes().isNull());

    // Started again after the failure: from the link, in full.
    m_service.failPrinterResource(1, "supportedprocessingelements", false);
    resolver->start();
    // The same listener already holds the failed end, so the end of the second run is number 2.
    ASSERT_TRUE(waitForEnd(*listener, 2));
    EXPECT_EQ(listener->events.back(), "resolved");
    // One fetch for each run: the second did not pick up at the step that had failed.
    EXPECT_EQ(requestsFor("devices/printers/1"), 2u);

    // An address no printer has: the printer has no link and its step fails.
    auto unknown = GBCPPrinterAttributesResolver::resolverWithPrinterEmail("nobody@mail.example.com");
    auto unknownListener = std::make_shared<Listener>();
    unknown->setDelegate(unknownListener);
    unknown->start();
    ASSERT_TRUE(waitForEnd(*unknownListener));
    EXPECT_EQ(unknownListener->events.back(), "failed");
    // The link is learned from the lookup by address, so it stays unset when that finds no
    // printer.
    EXPECT_EQ(unknown->link(), std::nullopt);
}

TEST_F(ResolverTest, EmptyAnswersStillGiveTheDictionaries)
{
    // A printer whose processing elements list nothing.
    testsupport::CloudPrintSimulator::Printer bare { "Bare", "bare@mail.example.com", "SN0009" };
    m_service.addPrinter(bare);
    auto resolver = GBCPPrinterAttributesResolver::resolverWithPrinterLink("/devices/printers/1");
    auto listener = std::make_shared<Listener>();
    listener->status = false;
    resolver->setDelegate(listener);
    resolver->start();
    ASSERT_TRUE(waitForEnd(*listener));
    // The list of bins is present even when empty, while quality, colour and margin keys with
    // nothing to say are left out.
    EXPECT_EQ(listener->attributes["processingElements"], Value::dictionary({ { "inputBin", Value::array() } }));
    // The status was never asked for, yet its key holds an empty dictionary. Skipped processing
    // elements behave differently: in the test by address their key is missing.
    EXPECT_EQ(listener->attributes["status"], Value::dictionary());
    EXPECT_EQ(listener->attributes["location"], Value::dictionary());
    EXPECT_EQ(listener->attributes["geoLocation"], Value::dictionary());

    // Resolved, with every question answered no: no request, a report on a later turn.
    const auto before = paths().size();
    // The status answer is still no from above, so now no question is answered yes.
    listener->email = listener->elements = false;
    resolver->start();
    // The count is still 1 right after start(): even with nothing to fetch, the report does not
    // arrive inside the call. A caller can rely on start() returning first here.
    EXPECT_EQ(listener->ended(), 1u);
    ASSERT_TRUE(waitForEnd(*listener, 2));
    EXPECT_EQ(paths().size(), before);
    EXPECT_EQ(listener->events.back(), "resolved");
    EXPECT_EQ(listener->attributes["name"], Value("Bare"));
}

TEST_F(ResolverTest, CancelAndRestart)
{
    m_service.addPrinter(cloud_printers_testing::officePrinter());
    auto resolver = GBCPPrinterAttributesResolver::resolverWithPrinterLink("/devices/printers/1");
    auto listener = std::make_shared<Listener>();
    resolver->setDelegate(listener);

    // Two starts before the first has begun: the first is stopped.
    resolver->start();
    // Held on to so that the first operation can still be asked after the resolver has replaced
    // it.
    auto first = resolver->operation();
    resolver->start();
    EXPECT_NE(resolver->operation(), first);
    EXPECT_TRUE(first->isStopped());
    ASSERT_TRUE(waitForEnd(*listener));

    // Cancelled: no report; the next start begins again from the link and
    // is the only one to report.
    resolver->start();
    // Waits until the run has really begun, so that cancel() meets work in progress and not just a
    // start still waiting its turn.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return resolver->status() == GBCPPrinterAttributesResolver::kResolving; }));
    resolver->cancel();
    // The state changes inside cancel() itself, with no spinning in between.
    EXPECT_EQ(resolver->status(), GBCPPrinterAttributesResolver::kCancelled);
    resolver->start();
    ASSERT_TRUE(waitForEnd(*listener, 2));
    // The wait above would also accept three ends, so this exact count is what shows that the
    // cancelled run stayed silent.
    EXPECT_EQ(listener->ended(), 2u);
    EXPECT_EQ(listener->events.back(), "resolved");
    // The printer was fetched again (the cancelled run may have asked too).
    EXPECT_GE(requestsFor("devices/printers/1"), 2u);
}

} // namespace cloud_print_resolver_test
