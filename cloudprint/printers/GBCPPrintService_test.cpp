/*
 * Checks the cloud print service both without and with a server. The plain tests build an
 * attribute dictionary by hand and pass it straight to the service's resolver delegate method, so
 * papers, settings, equality and archiving can be checked without a run loop. The fixture tests
 * resolve against a simulated cloud service, spin the run loop until a listener has counted the
 * expected answers, and then look at the requests the simulator received. The last of them carries
 * on from the resolved service through printing and upload to the job history.
 */
#include "cloudprint/printers/GBCPPrintService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintAnalytics.h"
#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "cloudprint/history/MPCPPrintJobHistoryManager.h"
#include "cloudprint/jobs/GBCPPrintJob.h"
#include "cloudprint/jobs/testing/CloudPrintJobTestPeer.h"
#include "cloudprint/printers/GBCPRowliteNameMatcher.h"
#include "cloudprint/printers/testing/CloudPrintersTestSupport.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

namespace cloud_print_service_test {

using platform::Value;

// Makes one entry of the "inputBin" list; sizes and types are arrays of the cloud service's own
// names, while plex is a single text such as "Duplex" or "None".
Value bin(const char* name, Value sizes, Value types, const char* plex)
{
    return Value::dictionary({ { "name", name }, { "supportedMediaSize", sizes }, { "supportedMediaType", types }, { "plex", plex } });
}

// A resolved printer's attributes, as the resolver delivers them.
Value resolvedAttributes(bool marginLess, std::optional<std::string> makeAndModel = "VQ Example Inkjet 500")
{
    // The two bins share no size and differ in duplex, so a test can tell which bin a result came
    // from: letter, A4 and legal belong to Tray1, and 4x6 belongs to PhotoTray, which alone offers
    // glossy media.
    Value elements = Value::dictionary({
        { "inputBin",
            Value::array({
                bin("Tray1", Value::array({ "NaLetter_8.5x11in", "IsoA4_210x297mm", "NaLegal_8.5x14in" }), Value::array({ "Plain" }), "Duplex"),
                bin("PhotoTray", Value::array({ "NaIndex_4x6_4x6in" }), Value::array({ "Plain", "LightGlossy" }), "None"),
            }) },
        { "quality", Value::array({ "Normal" }) },
        { "color", Value::array({ "Color" }) },
        { "marginType", marginLess ? Value::array({ "Margin", "MarginLess" }) : Value::array({ "Margin" }) },
    });
    // The "connection" flag inside "status" is what makes the service available; without that
    // dictionary isAvailable() answers false.
    Value attributes = Value::dictionary({
        { "ID", "P-0001" },
        { "email", "office@mail.example.com" },
        { "serialNumber", "SN0001" },
        { "processingElements", elements },
        { "status", Value::dictionary({ { "connection", true } }) },
    });
    // With no make and model the key is left out altogether, which is how the tests get a printer
    // whose model is unknown.
    if (makeAndModel)
        attributes.set("makeAndModel", *makeAndModel);
    return attributes;
}

std::shared_ptr<GBCPPrintService> resolvedService(bool marginLess, std::optional<std::string> makeAndModel = "VQ Example Inkjet 500")
{
    // Calling the delegate method directly puts the attributes in place before this function
    // returns, with no request sent. The local resolver is there to fill the sender parameter and
    // ends with the function.
    auto service = GBCPPrintService::serviceWithLink("/devices/printers/1/");
    GBCPPrinterAttributesResolver resolver;
    service->printerAttributesResolverDidResolveAttributes(resolver, resolvedAttributes(marginLess, std::move(makeAndModel)));
    return service;
}

// Sorts the texts so that comparisons don't depend on the order in which the service lists them.
// Duplicates are kept, so a value offered twice fails a comparison, and a value that isn't an
// array gives an empty list.
std::vector<std::string> texts(const Value& values)
{
    std::vector<std::string> out;
    if (const auto* list = values.asArray()) {
        for (const auto& value : *list)
            out.push_back(value.stringValue());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(GBCPPrintService, Creation)
{
    // The identifier is put into the path with a closing slash, so "42" gives
    // "/devices/printers/42/".
    EXPECT_EQ(GBCPPrintService::serviceWithID("42")->link(), "/devices/printers/42/");
    EXPECT_FALSE(GBCPPrintService::serviceWithID(std::nullopt));
    EXPECT_FALSE(GBCPPrintService::serviceWithLink(std::nullopt));
    EXPECT_FALSE(GBCPPrintService::serviceWithEmail(std::nullopt));
    auto byEmail = GBCPPrintService::serviceWithEmail("office@mail.example.com");
    EXPECT_EQ(byEmail->name(), "office@mail.example.com");
    EXPECT_EQ(byEmail->type(), 2);
    EXPECT_TRUE(byEmail->WendraCapable());
    EXPECT_TRUE(byEmail->isPageSizeSelectionSupported());
    // An address alone brings no status, and without a status the service counts as unavailable.
    EXPECT_FALSE(byEmail->isAvailable());
    EXPECT_TRUE(byEmail->IPAddresses().empty());
    EXPECT_EQ(byEmail->suggestedDeviceName(), std::nullopt);
    // Setting none has to take the key out rather than leave an empty value behind, which is why
    // contains() is asked and not email().
    byEmail->setEmail(std::nullopt);
    EXPECT_FALSE(byEmail->attributes().contains("email"));

    // Not resolved yet: the model number stands as the make and model and chooses the matcher.
    auto laser = GBCPPrintService::serviceWithLink("/devices/printers/7/", "Desk", "VQ Rowlite T77x", "SN7");
    EXPECT_EQ(laser->makeAndModelName(), "VQ Rowlite T77x");
    EXPECT_EQ(laser->humanReadableName(), "VQ Rowlite T77x");
    EXPECT_EQ(laser->serialNumber(), "SN7");
    EXPECT_EQ(laser->attributes()["name"], Value("Desk"));
    EXPECT_TRUE(std::dynamic_pointer_cast<const GBCPRowliteNameMatcher>(laser->nameMatcher()));
    // Compares the pointers, not the contents: a second call must hand back the matcher made by
    // the first.
    EXPECT_EQ(laser->nameMatcher(), laser->nameMatcher());
    // A service made from an identifier has no make and model, and then gets the shared default
    // matcher itself, not an equal copy.
    EXPECT_EQ(GBCPPrintService::serviceWithID("8")->nameMatcher(), GBCPNameMatcher::defaultNameMatcher());

    // The catalogue knows the class but builds it from no raw service.
    EXPECT_TRUE(GBPrintService::serviceClassesCatalog()->contains(&GBCPPrintService::staticClass()));
}

TEST(GBCPPrintService, EqualityByIdentifier)
{
    auto a = resolvedService(false);
    auto b = GBCPPrintService::serviceWithEmail("other@mail.example.com");
    GBCPPrinterAttributesResolver resolver;
    // The e-mail address and name differ from those of the first service; the shared "ID" P-0001
    // alone must make the two equal, in both directions.
    b->printerAttributesResolverDidResolveAttributes(resolver, Value::dictionary({ { "ID", "P-0001" }, { "name", "Else" } }));
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_TRUE(b->isEqual(*a));
    // Equal services must give equal hashes, or a hashed container would hold the same printer
    // twice.
    EXPECT_EQ(a->hash(), b->hash());
    auto c = GBCPPrintService::serviceWithID("9");
    c->printerAttributesResolverDidResolveAttributes(resolver, Value::dictionary({ { "ID", "P-0002" } }));
    EXPECT_FALSE(a->isEqual(*c));

    // Without identifier: equal to itself only, so a list can find and remove it.
    auto bare1 = GBCPPrintService::serviceWithEmail("x@mail.example.com");
    // Has the same address as bare1, to show that the address plays no part in equality when the
    // identifier is missing.
    auto bare2 = GBCPPrintService::serviceWithEmail("x@mail.example.com");
    EXPECT_TRUE(bare1->isEqual(*bare1));
    EXPECT_FALSE(bare1->isEqual(*bare2));
    // The other service stands first on purpose: if equality went by address, the search would
    // stop at bare2 and the wrong entry would be erased.
    std::vector<std::shared_ptr<GBCPPrintService>> list { bare2, bare1 };
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& s) { return s->isEqual(*bare1); });
    // Must end the test on failure, because erasing the end iterator is undefined.
    ASSERT_NE(found, list.end());
    list.erase(found);
    EXPECT_EQ(list, (std::vector<std::shared_ptr<GBCPPrintService>> { bare2 }));
}

TEST(GBCPPrintService, ArchiveKeepsAllButTheStatus)
{
    auto service = resolvedService(true);
    // This flag is kept outside the attribute dictionary, so it must not show up in the comparison
    // below.
    service->setResolvingEmail(true);
    // Makes sure the service starts out available; otherwise finding the read one unavailable
    // would prove nothing about the archive.
    ASSERT_TRUE(service->isAvailable());
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(service);
    ASSERT_TRUE(data);
    auto read = platform::KeyedUnarchiver::unarchiveObjectOfClass<GBCPPrintService>(*data);
    // Two things can be missing here, the result of reading and the object inside it, so both are
    // tested before the double dereference.
    ASSERT_TRUE(read && *read);
    // attributes() returns a copy, so removing the status here leaves the service itself
    // unchanged.
    Value expected = service->attributes();
    expected.remove("status");
    EXPECT_EQ((*read)->attributes(), expected);
    EXPECT_FALSE((*read)->isAvailable());
    // The identifier travels in the archived attributes, so the read service still counts as the
    // same printer.
    EXPECT_TRUE((*read)->isEqual(*service));
}

TEST(GBCPPrintService, Papers)
{
    for (bool marginLess : { false, true }) {
        auto service = resolvedService(marginLess);
        auto papers = service->availablePapers();
        ASSERT_TRUE(papers);
        std::vector<std::string> names;
        for (const auto& paper : *papers)
            names.push_back(paper->name());
        // The generic table's order of names; each matched paper is followed
        // by its borderless variant when the printer prints without margins.
        std::vector<std::string> expected;
        // Walks the same table the expectation is about, so the test holds the order without
        // writing it down. With margins the list has the four matched names; when the printer also
        // prints "MarginLess" it has eight, for example "na-letter" followed by
        // "na-letter-borderless".
        for (const auto& [name, paper] : GBPaperDescriptionManager::defaultManager()->genericPapers()) {
            if (name == "iso-a4" || name == "na-legal" || name == "na-letter" || name == "photo-4x6-10x15") {
                expected.push_back(name);
                if (marginLess)
                    expected.push_back(name + "-borderless");
            }
        }
        EXPECT_EQ(names, expected) << marginLess;

        for (const auto& paper : *papers) {
            const Value types = paper->attributes()["supportedPaperTypes"];
            const Value sources = paper->attributes()["supportedPaperSources"];
            // The check drops "-borderless" from the name first, so "photo-4x6-10x15-borderless"
            // takes this branch as well.
            if (GBCPPrintService::isPhotoPaper(*paper)) {
                // Photo papers never offer plain paper.
                EXPECT_EQ(texts(types), (std::vector<std::string> { "photo-paper" })) << paper->name();
                // PhotoTray is the bin that lists 4x6, yet the main tray is expected among the
                // sources too.
                EXPECT_EQ(texts(sources), (std::vector<std::string> { "main-tray", "photo-tray" })) << paper->name();
            } else {
                EXPECT_EQ(texts(types), (std::vector<std::string> { "plain-paper" })) << paper->name();
                // These sizes come from Tray1 alone, so the photo tray must not be offered for
                // them.
                EXPECT_EQ(texts(sources), (std::vector<std::string> { "main-tray" })) << paper->name();
            }
        }
    }
    // Without processing elements there is nothing to offer yet.
    EXPECT_EQ(GBCPPrintService::serviceWithID("3")->availablePapers(), std::nullopt);
}

TEST(GBCPPrintService, ChangeableSettingsAndLegalDuplex)
{
    auto legal = std::make_shared<GBPrintInfo>();
    // The size is in points, 72 to the inch: 8.5 x 72 = 612 and 14 x 72 = 1008, with margins of a
    // quarter inch (18).
    legal->setPaperValidate(GBPaper::paperNamed("na-legal", { 612, 1008 }, { 18, 18, 18, 18 }), false);

    // Pairs a make and model with the duplex values expected for legal paper. Tray1 takes legal
    // paper and is "Duplex" in each case, so the model alone decides whether "on" survives.
    struct Case {
        const char* label;
        std::optional<std::string> makeAndModel;
        std::vector<std::string> legalDuplex;
    };
    // The third case fixes the rule for an unknown model: duplex is withheld from legal paper when
    // the model is known to be outside the laser line, not when there is no model to judge by.
    for (const Case& c : std::initializer_list<Case> {
             { "outside the laser line", "VQ Example Inkjet 500", { "off" } },
             { "laser line", "VQ Rowlite T77x", { "off", "on" } },
             { "no make and model", std::nullopt, { "off", "on" } },
         }) {
        // A new service for each case keeps anything remembered for the previous model out of the
        // next one; the name matcher, for instance, is made once per service.
        auto service = resolvedService(false, c.makeAndModel);
        auto constrains = service->printSettingsConstrainsForPrintInfo(*legal);
        ASSERT_TRUE(constrains) << c.label;
        EXPECT_EQ(texts(constrains->availableValuesForSetting("duplex-mode")), c.legalDuplex) << c.label;
        // "duplex-mode" stays in the list even where legal paper leaves it the single value "off":
        // the names depend on the printer, the values on the chosen paper.
        EXPECT_EQ(service->namesOfChangeableSettings(),
            (std::vector<std::string> { "media", "quality", "colorMode", "duplex-mode", "numberOfCopies", "paperSource" }))
            << c.label;
    }
    // No processing elements: copies and paper source only, no constraints.
    auto bare = GBCPPrintService::serviceWithID("4");
    EXPECT_EQ(bare->namesOfChangeableSettings(), (std::vector<std::string> { "numberOfCopies", "paperSource" }));
    EXPECT_FALSE(bare->printSettingsConstrainsForPrintInfo(*legal));
    // Bad input: processing elements of the wrong type.
    GBCPPrinterAttributesResolver resolver;
    // A text where a dictionary belongs must be treated like missing processing elements, giving
    // the same two settings and no papers.
    bare->printerAttributesResolverDidResolveAttributes(resolver, Value::dictionary({ { "processingElements", "none" } }));
    EXPECT_EQ(bare->namesOfChangeableSettings(), (std::vector<std::string> { "numberOfCopies", "paperSource" }));
    EXPECT_EQ(bare->availablePapers(), std::nullopt);
}

TEST(GBCPPrintService, NoJobWithoutAnEmailAddress)
{
    // An identifier is not enough: jobs go by the printer's e-mail address.
    auto service = GBCPPrintService::serviceWithID("P-0001");
    GBCPPrinterAttributesResolver resolver;
    Value attributes = resolvedAttributes(false);
    attributes.remove("email");
    service->printerAttributesResolverDidResolveAttributes(resolver, attributes);
    // Confirms that the identifier did arrive, so the refusals below can't be put down to a
    // service without any attributes.
    ASSERT_EQ(service->WendraerID(), "P-0001");
    auto info = std::make_shared<GBPrintInfo>();
    EXPECT_FALSE(service->submitJobWithPDFFile("/nonexistent.pdf", info));
    EXPECT_FALSE(service->submitJobWithCGImage(platform::Image::blank(4, 4), info));
    EXPECT_TRUE(service->jobs().empty());
    // The default job name is written into the caller's print info, so a refused job must leave
    // that info as it was.
    EXPECT_FALSE(info->jobName());
}

// ---- Against the simulator

struct Listener : MPServiceDelegate {
    // Counters rather than flags, so that a test can wait for the second or third answer of the
    // same listener. They need no lock as long as the listener is read on the thread that
    // resolves, since that is where it is told.
    int resolved { 0 }, failed { 0 };
    std::optional<platform::Error> error;
    void serviceDidResolveAttributes(MPService&) override { ++resolved; }
    void serviceDidNotResolve(MPService&, const std::optional<platform::Error>& failure) override
    {
        ++failed;
        error = failure;
    }
};

// Gives these tests a suite name of their own; the simulator m_service and the request counter
// requestsFor() are inherited.
class ServiceResolutionTest : public cloud_printers_testing::CloudPrintersTest { };

TEST_F(ServiceResolutionTest, StatusEveryTimeProcessingElementsOnce)
{
    m_service.addPrinter(cloud_printers_testing::officePrinter());
    auto service = GBCPPrintService::serviceWithLink("/devices/printers/1");
    auto listener = std::make_shared<Listener>();
    service->addDelegate(listener);
    service->resolve();
    // The flag has to be up as soon as resolve() returns, before the run loop has had a chance to
    // deliver anything; the second call relies on it.
    EXPECT_TRUE(service->isResolving());
    service->resolve(); // nothing while resolving
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->resolved == 1; }));
    EXPECT_FALSE(service->isResolving());
    EXPECT_TRUE(service->isAvailable());
    EXPECT_EQ(service->WendraerID(), "P-0001");
    EXPECT_EQ(service->makeAndModelName(), "VQ Example Inkjet 500");
    // The e-mail address is asked for only when the browser says so.
    EXPECT_EQ(requestsFor("devices/printers/1/emailaddress/"), 0u);
    EXPECT_EQ(service->email(), "office@mail.example.com"); // from the printer's own answer
    ASSERT_TRUE(service->availablePapers());
    EXPECT_FALSE(service->availablePapers()->empty());

    // The second round changes two things at once: the address is now asked for, and the printer
    // is offline, so a leftover status from the first round would show up as still available.
    service->setResolvingEmail(true);
    m_service.setPrinterConnected(1, false);
    service->resolve();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->resolved == 2; }));
    EXPECT_FALSE(service->isAvailable());
    EXPECT_EQ(requestsFor("devices/printers/1/emailaddress/"), 1u);
    // Two status requests for three calls of resolve(): the call made during the first resolution
    // must not have added one.
    EXPECT_EQ(requestsFor("devices/printers/1/status/"), 2u);
    EXPECT_EQ(requestsFor("devices/printers/1/supportedprocessingelements/"), 1u);
    // The printer's own resource is, like the processing elements, not fetched again on the second
    // round.
    EXPECT_EQ(requestsFor("devices/printers/1"), 1u);

    // A failed resolution removes the status and passes the error on.
    m_service.setPrinterConnected(1, true);
    // The printer is connected again by now, so being unavailable afterwards can only come from
    // the removed status, not from an offline one.
    m_service.failPrinterResource(1, "status", true);
    service->resolve();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->failed == 1; }));
    ASSERT_TRUE(listener->error);
    EXPECT_EQ(listener->error->domain(), kCloudPrintDomain);
    EXPECT_FALSE(service->attributes().contains("status"));
    // What was learned earlier outlives the failure; only the status is given up, so papers and
    // settings can still be shown.
    EXPECT_TRUE(service->attributes().contains("processingElements"));
    EXPECT_FALSE(service->isAvailable());
    // The flag must fall after a failure too, or later calls of resolve() would do nothing.
    EXPECT_FALSE(service->isResolving());
}

TEST_F(ServiceResolutionTest, FromAnAddressAndWithNothingToResolve)
{
    m_service.addPrinter(cloud_printers_testing::officePrinter());
    auto service = GBCPPrintService::serviceWithEmail("office@mail.example.com");
    auto listener = std::make_shared<Listener>();
    service->addDelegate(listener);
    service->resolve();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->resolved == 1; }));
    // The link was found from the address and stored in the service. It is kept in the form the
    // server uses, without the closing slash that serviceWithID() adds.
    EXPECT_EQ(service->link(), "/devices/printers/1");
    EXPECT_TRUE(service->isAvailable());

    // Neither link nor address: failure at once, without error.
    auto empty = std::make_shared<GBCPPrintService>();
    auto emptyListener = std::make_shared<Listener>();
    empty->addDelegate(emptyListener);
    empty->resolve();
    // Checked without spinning the run loop: the listener must have been told before resolve()
    // returned.
    EXPECT_EQ(emptyListener->failed, 1);
    EXPECT_FALSE(emptyListener->error);
    EXPECT_FALSE(empty->isResolving());
}

// The print screens read the service on the main thread while a browser
// resolves it on its own thread.
TEST_F(ServiceResolutionTest, ReadOnTheMainThreadWhileResolvedOnAnotherTwoThreads)
{
    m_service.addPrinter(cloud_printers_testing::officePrinter());
    auto service = GBCPPrintService::serviceWithLink("/devices/printers/1");
    // Both values are written by the worker and read by the main thread, hence atomic.
    std::atomic<int> rounds { 0 };
    std::atomic<bool> done { false };
    // The listener is made, told and removed on this thread, because the resolver belongs to the
    // thread of the first resolve() and needs that thread's run loop, which spinUntil() runs.
    auto worker = platform::Thread::detachNewThread([&] {
        auto listener = std::make_shared<Listener>();
        service->addDelegate(listener);
        for (int round = 1; round <= 3; ++round) {
            service->resolve();
            // Has a time limit, so a lost answer can't keep the worker here for good; it goes on
            // to set done, and the count of rounds is left to tell.
            platform::testing::spinUntil([&] { return listener->resolved == round; }, 30);
            rounds = listener->resolved;
        }
        service->removeDelegate(listener.get());
        // Must come last: the main thread leaves the test once it sees this, and the variables
        // captured by reference go with it.
        done = true;
    });
    // The results are thrown away; the loop exists to make reads of the attributes and the matcher
    // overlap with the writes of the resolution.
    while (!done) {
        (void)service->isAvailable();
        (void)service->attributes();
        (void)service->namesOfChangeableSettings();
        (void)service->nameMatcher();
        (void)service->WendraerID();
        (void)service->makeAndModelName();
        std::this_thread::yield();
    }
    EXPECT_EQ(rounds, 3);
    EXPECT_TRUE(service->isAvailable());
    // Three resolutions in a row still fetch the processing elements a single time.
    EXPECT_EQ(requestsFor("devices/printers/1/supportedprocessingelements/"), 1u);
}

// A photo and a PDF file printed from the print framework on a resolved
// cloud printer: each job is created with its ticket, uploaded and
// accepted, one after the other, with the submitted-job analytics events;
// the job history shows both jobs and follows their later states.
TEST_F(ServiceResolutionTest, PhotoAndPDFFilePrintThroughTheService)
{
    m_service.addPrinter(cloud_printers_testing::officePrinter());
    auto manager = GBCloudPrintServiceManager::managerWithServerURL(platform::URL::parse(m_service.rootURL()));
    ASSERT_TRUE(manager);
    // The shared manager and the job history are set through static functions and would outlast
    // the test, so Restore below takes both back.
    GBCloudPrintServiceManager::setSharedServiceManager(manager);
    auto history = MPCPPrintJobHistoryManager::managerWithServiceManager(manager);
    GBCPPrintJob::setHistoryManager(history);
    // Declared before restore and therefore destroyed after it, so the sink, which holds a
    // reference to this vector, is gone before the vector is.
    std::vector<TRUXPrintAnalyticsEvent> events;
    platform::UserDefaults::standardUserDefaults()->setBool(true, "MPGANEnable");
    TRUXPrintAnalytics::setSink([&](const TRUXPrintAnalyticsEvent& event) { events.push_back(event); });
    // Undoes the global settings in a destructor because a failing ASSERT returns from the middle
    // of the test.
    struct Restore {
        ~Restore()
        {
            TRUXPrintAnalytics::setSink(nullptr);
            platform::UserDefaults::standardUserDefaults()->removeObjectForKey("MPGANEnable");
            GBCPPrintJob::setHistoryManager(nullptr);
            GBCloudPrintServiceManager::setSharedServiceManager(nullptr);
        }
    } restore;

    auto service = GBCPPrintService::serviceWithLink("/devices/printers/1");
    auto listener = std::make_shared<Listener>();
    service->addDelegate(listener);
    service->resolve();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->resolved == 1; }));
    ASSERT_TRUE(service->isAvailable());

    platform::testing::TemporaryFolder folder;
    const std::string file = folder.file("two pages.pdf");
    // A fatal failure inside a helper only leaves that helper; the wrapper makes it end this test
    // as well.
    ASSERT_NO_FATAL_FAILURE(cloudprint_job_testing::writeSquaresPDF(file, 2));
    platform::ImageRenderer renderer({ 640, 480 }, 1, true);
    renderer.context().setFillColor(platform::Color(0, 0.5, 1, 1));
    renderer.context().fillRect({ 0, 0, 640, 480 });
    // Each job needs an info of its own: submitting writes a job name into it, and a shared one
    // would carry the photo's name over to the document.
    auto letterInfo = [] {
        auto info = std::make_shared<GBPrintInfo>();
        info->setPaperValidate(GBPaperDescriptionManager::defaultManager()->genericPaperNamed("na-letter"), false);
        return info;
    };
    auto photoInfo = letterInfo();
    // The page counts set here come back in the analytics events, as "1" with 1 and "2" with 2.
    photoInfo->setDocumentPageCount(1);
    auto pdfInfo = letterInfo();
    pdfInfo->setDocumentPageCount(2);

    auto printer = GBPrinter::initWithPrintService(service);
    auto photo = printer->printImage(renderer.image(), photoInfo);
    // Submitted without waiting for the photo, so the second job has to take its turn behind the
    // first.
    auto document = printer->printPDFDocument(file, pdfInfo);
    // Each result can be an error or hold no job, so both are ruled out before the jobs are used.
    ASSERT_TRUE(photo.ok() && *photo && document.ok() && *document);
    EXPECT_EQ(photoInfo->jobName(), "Photo");
    EXPECT_EQ(pdfInfo->jobName(), "Document");
    ASSERT_TRUE(std::dynamic_pointer_cast<GBCPPrintJob>(*photo));
    // Completed here means uploaded and accepted by the cloud service, not printed: the simulator
    // still reports both jobs as "Pending" below.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return (*photo)->isCompleted() && (*document)->isCompleted(); }, 60));
    EXPECT_TRUE((*photo)->isCompletedSuccessfully());
    EXPECT_TRUE((*document)->isCompletedSuccessfully());

    // Both arrived as PDF, in the order submitted, printed on the printer.
    const int pages[] = { 1, 2 };
    // The simulator numbers the jobs from 1 as they are created, so job 1 must be the one-page
    // photo and job 2 the two-page document; pages[id - 1] turns the number into an index.
    for (int id = 1; id <= 2; ++id) {
        SCOPED_TRACE(id);
        auto uploaded = m_service.uploadedData(id, 1);
        ASSERT_TRUE(uploaded);
        const std::string received = folder.file("received.pdf");
        {
            // The inner block closes the stream, so the bytes are written out before the page
            // count and the check open the file.
            std::ofstream out(received, std::ios::binary);
            out << *uploaded;
        }
        EXPECT_EQ(cloudprint_job_testing::pdfPages(received), pages[id - 1]);
        EXPECT_TRUE(cloudprint_job_testing::qpdfChecks(received));
        EXPECT_EQ(m_service.jobState(id), "Pending");
    }
    std::size_t created = 0;
    // Looks at the job creation requests alone. They must name the printer by its "ID" attribute
    // and the paper by the cloud name, so "na-letter" has been turned back into
    // "NaLetter_8.5x11in".
    for (const auto& request : m_service.requests())
        if (request.method == "POST" && request.path.ends_with("/jobs/printjobs/")) {
            ++created;
            EXPECT_NE(request.body.find("<ns1:DeviceId>P-0001</ns1:DeviceId>"), std::string::npos);
            EXPECT_NE(request.body.find("<ns1:MediaSizeName>NaLetter_8.5x11in</ns1:MediaSizeName>"), std::string::npos);
        }
    EXPECT_EQ(created, 2u);
    // Order matters in this comparison. The photo sends two events; the document sends three,
    // starting with its size in bytes, which is taken from the file on disk.
    const std::vector<TRUXPrintAnalyticsEvent> expected {
        { "Submitted print job", std::string("Wendra"), std::nullopt, 0 },
        { "Wendra print job with pages count", std::string("1"), std::nullopt, 1 },
        { "Submitted print job with document size", std::to_string(std::filesystem::file_size(file)), std::nullopt, 0 },
        { "Submitted print job", std::string("Wendra"), std::nullopt, 0 },
        { "Wendra print job with pages count", std::string("2"), std::nullopt, 2 },
    };
    EXPECT_EQ(events, expected);

    // The history shows both jobs, then their later states.
    history->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return history->jobs().size() == 2; }, 30));
    // The new states are scripted once both jobs are listed, so the history has to pick them up
    // through the refresh.
    m_service.scriptJobStates(1, { "Completed" });
    m_service.scriptJobStates(2, { "Completed" });
    history->refreshJobsInRange({ 0, 2 });
    auto stateOf = [](const std::shared_ptr<GBCloudPrintPrintJob>& job) {
        // A job whose status hasn't arrived gives an empty text, which keeps the wait below going
        // instead of dereferencing null.
        return job->status() ? job->status()->state.value_or("") : std::string();
    };
    ASSERT_TRUE(platform::testing::spinUntil(
        [&] { return stateOf(history->jobs()[0]) == "Completed" && stateOf(history->jobs()[1]) == "Completed"; }, 30));
    // Stops the history while its manager is still in place; Restore lets go of both when the test
    // ends.
    history->stop();
}

} // namespace cloud_print_service_test
