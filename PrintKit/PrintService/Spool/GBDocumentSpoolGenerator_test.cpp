// The generator registry's order and choice, and the base's passes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintKit/PrintService/Spool/GBDocumentSpoolGeneratorBase.h"
#include "PrintKit/PrintService/Spool/MPPDFDocumentSpoolGenerator.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintAnalytics.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/GraphicsContext.h"

namespace gb_document_spool_generator_test {

// Test generator classes with fixed priorities; each refuses documents
// whose URL names "refuse".
template <int Tag>
class RankedGenerator : public GBDocumentSpoolGeneratorBase {
    PLATFORM_CLASS(RankedGenerator, GBDocumentSpoolGeneratorBase)
public:
    // Each Tag makes a separate class with its own priority. Set it before registering, because a
    // class takes its place in the list when it is inserted.
    static inline std::uint64_t priority = 0;
    static std::uint64_t priorityForMIMEType(std::string_view) { return priority; }
    static std::shared_ptr<GBDocumentSpoolGenerator> make(const std::optional<platform::URL>& url, const std::string& type,
        const GBContentWebView& webView)
    {
        // A substring match: "/tmp/refuse-2.doc" turns away Tag 2, and so would "refuse-21", so
        // tags and file names have to be chosen together.
        if (url && url->path().find("refuse-" + std::to_string(Tag)) != std::string::npos)
            return nullptr;
        auto generator = std::make_shared<RankedGenerator>();
        if (!generator->initWithDocumentURL(url, type, webView))
            return nullptr;
        return generator;
    }
    static GBSpoolGeneratorClassDescriptor descriptor() { return { &staticClass(), &priorityForMIMEType, &make }; }
    using GBDocumentSpoolGeneratorBase::completeSpooling;
};

// Written out by hand because the class name depends on Tag. The object is a function-local
// static, one per Tag, so the pointer that descriptor() puts in the registry stays valid between
// tests.
template <int Tag>
const platform::ClassObject& RankedGenerator<Tag>::staticClass()
{
    static const platform::ClassObject cls("RankedGenerator" + std::to_string(Tag), &GBDocumentSpoolGeneratorBase::staticClass(), nullptr);
    return cls;
}

std::vector<std::string> classNamesFor(const std::string& type)
{
    std::vector<std::string> names;
    // Kept in a local because each call returns a new copy; find and end have to come from the
    // same map. An unregistered type yields an empty list.
    auto registry = GBDocumentSpoolGenerator::spoolGeneratorsRegistry();
    if (auto found = registry.find(type); found != registry.end())
        for (const auto& entry : found->second)
            names.push_back(entry.generatorClass->name());
    return names;
}

// Records what the delegate hears, one word per event, so that a test can compare the whole
// sequence at once. The last* fields hold the values of the latest completion.
struct Events : GBDocumentSpoolGeneratorDelegate {
    std::vector<std::string> log;
    std::optional<platform::Error> lastError;
    std::optional<std::string> lastPath;
    std::shared_ptr<GBPrintInfo> lastInfo;
    bool cancelOnStart { false };
    void spoolGenerationDidStart(GBDocumentSpoolGenerator& generator) override
    {
        log.push_back("start");
        // Cancels from inside the start event, while startSpoolGeneration is still on the stack.
        if (cancelOnStart)
            generator.cancelSpoolGeneration();
    }
    void spoolGenerator(GBDocumentSpoolGenerator&, const std::shared_ptr<platform::PDFFile>& document,
        const std::optional<std::string>& spoolPath, const std::shared_ptr<GBPrintInfo>& printInfo,
        const std::optional<platform::Error>& error) override
    {
        // Judged by the document alone; the error is kept apart in lastError.
        log.push_back(document ? "complete" : "failed");
        lastError = error;
        lastPath = spoolPath;
        lastInfo = printInfo;
    }
};

TEST(GBDocumentSpoolGenerator, ClassesAreOrderedByPriorityAndEqualPrioritiesKeepTheirOrder)
{
    // The registry is shared by the whole process, so a type of its own keeps these classes out of
    // the other tests' lists.
    const std::string type = "application/x-spool-order-test";
    RankedGenerator<1>::priority = 1;
    RankedGenerator<2>::priority = 0;
    RankedGenerator<3>::priority = 1;
    RankedGenerator<4>::priority = GBDocumentSpoolGenerator::kLowestPriority;
    RankedGenerator<5>::priority = 0;
    for (const auto& descriptor : { RankedGenerator<1>::descriptor(), RankedGenerator<2>::descriptor(), RankedGenerator<3>::descriptor(),
             RankedGenerator<4>::descriptor(), RankedGenerator<5>::descriptor() })
        GBDocumentSpoolGenerator::registerSpoolGenerator(descriptor, type);
    // Traced by tag: 1 gives [1]; 2, with priority 0, goes before it, [2, 1]; 3 finds nothing
    // strictly larger and is appended, [2, 1, 3]; 4, with the lowest priority, is appended too; 5,
    // with priority 0, goes before the first larger entry, which is 1, giving [2, 5, 1, 3, 4].
    EXPECT_EQ(classNamesFor(type), (std::vector<std::string> { "RankedGenerator2", "RankedGenerator5", "RankedGenerator1", "RankedGenerator3",
                                       "RankedGenerator4" }));

    // The first class that accepts is the answer.
    auto url = platform::URL::fileURLWithPath("/tmp/refuse-2.doc");
    // Class 2 is asked first and refuses by the file name, so class 5, next in line with the same
    // priority, answers.
    auto generator = GBDocumentSpoolGenerator::spoolGeneratorForDocumentURL(url, type, nullptr);
    ASSERT_TRUE(generator);
    EXPECT_EQ(generator->objectClass().name(), "RankedGenerator5");
    EXPECT_EQ(generator->MIMEType(), type);
    EXPECT_EQ(generator->suggestedFileName(), "refuse-2.doc");
}

TEST(GBDocumentSpoolGenerator, IncompleteRegistrationsChangeNothing)
{
    const std::string type = "application/x-spool-ignored-test";
    GBDocumentSpoolGenerator::registerSpoolGenerator({}, type);
    auto noHooks = RankedGenerator<6>::descriptor();
    // The class and the priority hook stay in place, so the missing factory hook is the one reason
    // for the refusal.
    noHooks.spoolGeneratorForDocumentURL = nullptr;
    GBDocumentSpoolGenerator::registerSpoolGenerator(noHooks, type);
    GBDocumentSpoolGenerator::registerSpoolGenerator(RankedGenerator<6>::descriptor(), "");
    auto registry = GBDocumentSpoolGenerator::spoolGeneratorsRegistry();
    // A count of zero shows that the refused calls did not even leave an empty list behind under
    // the type.
    EXPECT_EQ(registry.count(type), 0u);
    EXPECT_EQ(registry.count(""), 0u);
}

TEST(GBDocumentSpoolGenerator, TheFactoryFindsThePDFGeneratorByExtensionAndRefusesUnknownTypes)
{
    // Nothing is registered here: the PDF generator's own load-time registration has to be
    // present, and to be the sole one for this type.
    EXPECT_EQ(classNamesFor("application/pdf"), std::vector<std::string> { "MPPDFDocumentSpoolGenerator" });
    // The upper-case extension checks that the type lookup ignores case, since the registry key
    // itself is matched exactly.
    auto url = platform::URL::fileURLWithPath("/tmp/Report.PDF");
    auto generator = GBDocumentSpoolGenerator::spoolGeneratorForDocumentURL(url, std::nullopt, nullptr);
    ASSERT_TRUE(generator);
    EXPECT_TRUE(generator->isKindOfClass(MPPDFDocumentSpoolGenerator::staticClass()));
    EXPECT_EQ(generator->MIMEType(), "application/pdf");

    // A given type wins over the extension: the URL still ends in ".PDF", yet the unknown type is
    // not replaced.
    EXPECT_FALSE(GBDocumentSpoolGenerator::spoolGeneratorForDocumentURL(url, std::string("application/x-nobody-registered"), nullptr));
    // An empty type counts as given, unlike nullopt, so the extension is not consulted here
    // either.
    EXPECT_FALSE(GBDocumentSpoolGenerator::spoolGeneratorForDocumentURL(url, std::string(""), nullptr));
    EXPECT_FALSE(GBDocumentSpoolGenerator::spoolGeneratorForDocumentURL(platform::URL::fileURLWithPath("/tmp/no-extension"), std::nullopt, nullptr));
    // The PDF generator needs a URL.
    EXPECT_FALSE(GBDocumentSpoolGenerator::spoolGeneratorForDocumentURL(std::nullopt, std::string("application/pdf"), nullptr));
}

TEST(GBDocumentSpoolGeneratorBase, AGeneratorWithoutAPassOfItsOwnFailsWithTheBaseError)
{
    // Made directly, without the registry, because the pass itself is under test and not the
    // choice of class.
    auto generator = RankedGenerator<7>::make(platform::URL::fileURLWithPath("/tmp/a.txt"), "text/plain", nullptr);
    ASSERT_TRUE(generator);
    EXPECT_FALSE(generator->isColorSelectionSupported()); // plain text
    auto events = std::make_shared<Events>();
    generator->setDelegate(events);
    generator->startSpoolGeneration(std::make_shared<GBPrintInfo>());
    // No run loop has to turn, because the base's performSpoolingForPrintInfo fails within the
    // start call.
    EXPECT_EQ(events->log, (std::vector<std::string> { "start", "failed" }));
    ASSERT_TRUE(events->lastError);
    EXPECT_EQ(events->lastError->domain(), "NSPOSIXErrorDomain");
    EXPECT_EQ(events->lastError->code(), 0);
    EXPECT_EQ(events->lastError->userInfo()[platform::Error::kLocalizedDescriptionKey].stringValue(),
        platform::localized("cOperationCannotBePerformed"));
    EXPECT_FALSE(generator->isSpooling());
    // The cast is needed because the abstract generator has no accessor for the path.
    EXPECT_FALSE(std::static_pointer_cast<GBDocumentSpoolGeneratorBase>(generator)->currentSpoolDocumentPath());
}

TEST(GBDocumentSpoolGeneratorBase, ADelegateThatCancelsOnStartStopsThePass)
{
    auto generator = RankedGenerator<8>::make(platform::URL::fileURLWithPath("/tmp/a.html"), "text/html", nullptr);
    ASSERT_TRUE(generator);
    EXPECT_TRUE(generator->isColorSelectionSupported());
    auto events = std::make_shared<Events>();
    events->cancelOnStart = true;
    generator->setDelegate(events);
    generator->startSpoolGeneration(std::make_shared<GBPrintInfo>());
    // Neither "complete" nor "failed" may follow: the cancel lowers the flag, and
    // startSpoolGeneration then skips the work.
    EXPECT_EQ(events->log, std::vector<std::string> { "start" });
    EXPECT_FALSE(generator->isSpooling());
}

// A pass that ends with a document is told to analytics as rendered
// locally, only while analytics are on; a failed pass is not.
TEST(GBDocumentSpoolGeneratorBase, ARenderedDocumentIsToldToAnalytics)
{
    platform::testing::TemporaryFolder folder;
    const std::string path = folder.file("spool.pdf");
    {
        // A real one-page PDF is written, and its writer is closed and destroyed at the end of
        // this block, before the file is opened for reading.
        platform::PDFDocument pdf(path);
        pdf.beginPage({ 200, 100 }).fillRect({ 10, 10, 50, 20 });
        pdf.endPage();
        pdf.close();
        ASSERT_TRUE(pdf.ok());
    }
    // Cast back to the concrete class, whose using-declaration makes the protected
    // completeSpooling callable from the test.
    auto generator = std::static_pointer_cast<RankedGenerator<9>>(
        RankedGenerator<9>::make(platform::URL::fileURLWithPath("/tmp/a.doc"), "application/msword", nullptr));
    ASSERT_TRUE(generator);
    std::vector<TRUXPrintAnalyticsEvent> events;
    // The sink refers to the local vector, so it has to be removed before the vector goes out of
    // scope.
    TRUXPrintAnalytics::setSink([&](const TRUXPrintAnalyticsEvent& event) { events.push_back(event); });
    auto info = std::make_shared<GBPrintInfo>();
    const auto document = platform::PDFFile::open(path);
    ASSERT_TRUE(document);
    struct Case {
        bool analytics;
        bool withDocument;
        std::size_t events;
    };
    // Analytics off with a document gives 0 events, analytics on with a failed pass gives 0, and
    // both conditions met gives 1. The successful case stays last because its event is examined
    // after the loop.
    for (const Case c : { Case { false, true, 0 }, Case { true, false, 0 }, Case { true, true, 1 } }) {
        platform::UserDefaults::standardUserDefaults()->setBool(c.analytics, "MPGANEnable");
        events.clear();
        if (c.withDocument)
            generator->completeSpooling(document, path, info, std::nullopt);
        else
            generator->completeSpooling(nullptr, std::nullopt, info, GBDocumentSpoolGeneratorBase::spoolingErrorWithDescription(std::nullopt));
        EXPECT_EQ(events.size(), c.events);
    }
    TRUXPrintAnalytics::setSink(nullptr);
    // User defaults are shared with other tests, so the switch is removed and not merely set to
    // false.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("MPGANEnable");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (TRUXPrintAnalyticsEvent { "Document rendered", std::string("Local"), std::string("application/msword"), 0 }));
}

TEST(GBDocumentSpoolGeneratorBase, SpoolingErrorsCarryTheirDescriptionOnlyWhenGiven)
{
    auto bare = GBDocumentSpoolGeneratorBase::spoolingErrorWithDescription(std::nullopt);
    EXPECT_EQ(bare.domain(), "NSPOSIXErrorDomain");
    EXPECT_EQ(bare.code(), 0);
    // Without a description there is no user information at all, not a dictionary with an empty
    // text.
    EXPECT_TRUE(bare.userInfo().isNull());
    auto described = GBDocumentSpoolGeneratorBase::spoolingErrorWithDescription(std::string("no pages"));
    EXPECT_EQ(described.userInfo()[platform::Error::kLocalizedDescriptionKey].stringValue(), "no pages");
}

TEST(GBDocumentSpoolGeneratorBase, NoMIMETypeGivesNoGenerator)
{
    // The ".bin" extension does not help: a type is derived from the URL in the factory, while the
    // initialiser refuses an empty one.
    EXPECT_FALSE(RankedGenerator<9>::make(platform::URL::fileURLWithPath("/tmp/a.bin"), "", nullptr));
}

} // namespace gb_document_spool_generator_test
