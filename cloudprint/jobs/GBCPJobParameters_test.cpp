// The ticket parameters made from print settings, for a cloud printer and
// for a render job; the expected cloud values are the name matching tables'.
#include <gtest/gtest.h>

#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "cloudprint/jobs/GBCPProcessingPrintJob.h"
#include "cloudprint/jobs/GBCPProcessingRenderJob.h"
#include "cloudprint/printers/GBCPPrintService.h"
#include "cloudprint/printers/GBCPPrinterAttributesResolver.h"

namespace cp_job_parameters_test {

using platform::Value;

// Makes one entry of the printer's "inputBin" list. `plex` decides whether a two-sided setting
// reaches the ticket: "AutoDuplex" lets it through, "None" does not.
Value bin(const char* name, std::initializer_list<Value> sizes, std::initializer_list<Value> types, const char* plex)
{
    return Value::dictionary({ { "name", Value(name) }, { "supportedMediaSize", Value::array(sizes) },
        { "supportedMediaType", Value::array(types) }, { "plex", Value(plex) } });
}

// A printer whose two bins share no size and no media type, so a ticket shows which bin's lists
// were used. It offers neither legal paper nor the grey that "grayscale" maps to, which the case
// of values not offered relies on.
GBCPJobPrinter cloudPrinter()
{
    GBCPJobPrinter printer;
    printer.printerID = "P-7";
    printer.email = "printer@example.com";
    printer.processingElements = Value::dictionary({
        { "inputBin", Value::array({ bin("Main", { Value("NaLetter_8.5x11in"), Value("IsoA4_210x297mm") }, { Value("Plain") }, "AutoDuplex"),
                          bin("PhotoTray", { Value("NaIndex_4x6_4x6in") }, { Value("GlossyBrochure"), Value("LightGlossy") }, "None") }) },
        { "quality", Value::array({ Value("Normal"), Value("FastDraft") }) },
        { "color", Value::array({ Value("Color"), Value("Grey_K") }) },
        { "marginType", Value::array({ Value("MarginLess"), Value("None") }) },
    });
    printer.nameMatcher = GBCPNameMatcher::defaultNameMatcher();
    return printer;
}

// The cases fill this by position and most fields are strings, so two values in the wrong order
// still compile. The order is paper, borderless, tray, media, duplex, quality, colour,
// orientation.
struct Settings {
    std::string paper;
    bool borderless;
    std::string tray, media, duplex, quality, color;
    unsigned orientation;
};

std::shared_ptr<GBPrintInfo> printInfo(const Settings& settings)
{
    auto info = std::make_shared<GBPrintInfo>();
    auto manager = GBPaperDescriptionManager::defaultManager();
    auto paper = manager->genericPaperNamed(settings.paper);
    // A name the manager does not know gives no paper, and there is then no borderless variant to
    // ask for.
    if (paper && settings.borderless)
        paper = GBPaperDescriptionManager::borderlessPaperForPaper(paper);
    info->setPaperValidate(paper, false);
    info->setPaperSource(settings.tray);
    info->setMediaType(settings.media);
    info->setDuplexMode(settings.duplex);
    info->setQuality(settings.quality);
    info->setColorMode(settings.color);
    // In the expected values below 0 comes out as "Portrait" and 1 as "Landscape".
    info->setIntegerForKey(settings.orientation, "orientation");
    return info;
}

TEST(GBCPJobParametersTest, PrintSettingsBecomeTheCloudPrintersValues)
{
    struct Case {
        const char* name;
        Settings settings;
        // False takes away both the processing elements and the identifier, so one case covers
        // matching without lists and the fall back to the e-mail address.
        bool withElements;
        Value::Dictionary expected;
    };
    // The photo case expects "LightGlossy" although the bin lists "GlossyBrochure" first: the
    // matcher's choice counts, not the first value offered. In the last case four settings drop
    // out: PhotoTray has no legal size and no duplex, "best" has no counterpart among the two
    // qualities, and "grayscale" would be "Grey_CMY" where only "Color" and "Grey_K" are offered.
    const Case cases[] = {
        { "letter, main tray, two-sided", { "na-letter", false, "main-tray", "plain-paper", "on", "draft", "black-and-white", 1 }, true,
            { { "printerID", Value("P-7") }, { "numberOfCopies", Value(2) }, { "name", Value("Q3 report") },
                { "inputbin", Value("Main") }, { "mediasize", Value("NaLetter_8.5x11in") }, { "mediatype", Value("Plain") },
                { "plex", Value("Duplex") }, { "orientation", Value("Landscape") }, { "quality", Value("FastDraft") },
                { "color", Value("Grey_K") }, { "margintype", Value("None") } } },
        // The bin takes no duplex: no "plex"; borderless allowed.
        { "photo borderless", { "photo-4x6-10x15", true, "photo-tray", "photo-paper", "on", "normal", "color", 0 }, true,
            { { "printerID", Value("P-7") }, { "numberOfCopies", Value(2) }, { "name", Value("Q3 report") },
                { "inputbin", Value("PhotoTray") }, { "mediasize", Value("NaIndex_4x6_4x6in") }, { "mediatype", Value("LightGlossy") },
                { "orientation", Value("Portrait") }, { "quality", Value("Normal") }, { "color", Value("Color") },
                { "margintype", Value("MarginLess") } } },
        // Nothing known of the printer: the tables' first values, no bin
        // chosen, so no "plex"; the e-mail address without an identifier.
        { "no processing elements", { "iso-a4", true, "main-tray", "plain-paper", "on", "normal", "grayscale", 0 }, false,
            { { "printeremail", Value("printer@example.com") }, { "numberOfCopies", Value(2) }, { "name", Value("Q3 report") },
                { "inputbin", Value("Tray1") }, { "mediasize", Value("IsoA4_210x297mm") }, { "mediatype", Value("Plain") },
                { "orientation", Value("Portrait") }, { "quality", Value("Normal") }, { "color", Value("Grey_CMY") },
                { "margintype", Value("None") } } },
        // Values the printer does not offer are left out.
        { "not offered", { "na-legal", false, "photo-tray", "photo-paper", "long-edge", "best", "grayscale", 0 }, true,
            { { "printerID", Value("P-7") }, { "numberOfCopies", Value(2) }, { "name", Value("Q3 report") },
                { "inputbin", Value("PhotoTray") }, { "mediatype", Value("LightGlossy") }, { "orientation", Value("Portrait") },
                { "margintype", Value("None") } } },
    };
    // Job name and copies are the same for all cases and are set here, which is why each expected
    // ticket has "Q3 report" and 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = printInfo(c.settings);
        info->setJobName(std::string("Q3 report"));
        info->setNumberOfCopies(2);
        GBCPJobPrinter printer = cloudPrinter();
        if (!c.withElements) {
            printer.processingElements = Value();
            printer.printerID.reset();
        }
        // Whole dictionaries are compared, so a key that should have been left out fails a case
        // just as a wrong value does.
        EXPECT_EQ(Value(GBCPProcessingPrintJob::printJobParametersForPrintInfo(*info, printer)), Value(c.expected));
    }
}

// A cloud print service's facts as the jobs read them: the ticket it gives
// is the one the same facts give by hand.
TEST(GBCPJobParametersTest, ThePrintServicesFacts)
{
    auto service = GBCPPrintService::serviceWithEmail(std::string("printer@example.com"));
    ASSERT_TRUE(service);
    const GBCPJobPrinter expected = cloudPrinter();
    GBCPPrinterAttributesResolver resolver;
    // The callback is called directly with attributes made by hand, so no printer has to be asked;
    // the local resolver only fills the argument. The processing elements are those of
    // cloudPrinter(), which lets the two tickets be compared below.
    service->printerAttributesResolverDidResolveAttributes(resolver, Value::dictionary({ { "ID", Value("P-7") },
        { "makeAndModel", Value("VQ Example Inkjet 500") }, { "processingElements", expected.processingElements } }));
    const GBCPJobPrinter printer = GBCPJobPrinter::forPrintService(*service);
    EXPECT_EQ(printer.printerID, "P-7");
    EXPECT_EQ(printer.email, "printer@example.com");
    EXPECT_EQ(printer.processingElements, expected.processingElements);
    // Compared with the service's own matcher and not with the default one, since the service
    // decides which it hands over.
    EXPECT_EQ(printer.nameMatcher, service->nameMatcher());
    auto info = printInfo({ "na-letter", false, "main-tray", "plain-paper", "on", "draft", "black-and-white", 1 });
    // The two printers need not hold the same matcher object; what must agree is the ticket made
    // from the same settings.
    EXPECT_EQ(Value(GBCPProcessingPrintJob::printJobParametersForPrintInfo(*info, printer)),
        Value(GBCPProcessingPrintJob::printJobParametersForPrintInfo(*info, expected)));

    // Before a resolution: the address only.
    const GBCPJobPrinter bare = GBCPJobPrinter::forPrintService(*GBCPPrintService::serviceWithEmail(std::string("a@example.com")));
    EXPECT_FALSE(bare.printerID);
    EXPECT_EQ(bare.email, "a@example.com");
    EXPECT_TRUE(bare.processingElements.isNull());
}

TEST(GBCPJobParametersTest, RenderSettingsUseTheDefaultMatcher)
{
    auto letter = printInfo({ "na-letter", false, "main-tray", "plain-paper", "off", "normal", "color", 1 });
    // Tray, media, quality and colour are set in `letter` as well, but just these two keys may
    // appear.
    EXPECT_EQ(Value(GBCPProcessingRenderJob::renderJobParametersForPrintInfo(*letter)),
        Value(Value::Dictionary { { "orientation", Value("Landscape") }, { "mediasize", Value("NaLetter_8.5x11in") } }));
    // A borderless paper, so the size goes through the borderless branch of matchedPaperName() and
    // must still come out as the plain cloud size.
    auto photo = printInfo({ "photo-l-35x5", true, "main-tray", "plain-paper", "off", "normal", "color", 0 });
    auto job = GBCPProcessingRenderJob::renderJobWithPrintInfo(*photo);
    auto document = job->documents()->documents().front();
    // Read back from the job's document, which shows that the parameters reached the processing
    // elements and were not merely accepted.
    EXPECT_EQ(document->processingElements()->mediaSize, "OmPhoto_89x127mm");
    EXPECT_EQ(document->processingElements()->orientation, "Portrait");
    // Neither the settings nor the render parameters carry a name here, so this is the render
    // job's own default.
    EXPECT_EQ(job->jobDescription()->jobName, "File");
}

} // namespace cp_job_parameters_test
