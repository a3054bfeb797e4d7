// The print context: choosing the kit printer, what a device ID tells, the
// page and copy loop with its blank sides, the geometry relays, the name
// tables and the papers offered.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Documents/DocumentTestSettings.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintSettingsConstrains.h"
#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"

namespace trux_print_context_test {

// Only the keys a test passes reach the entry: std::nullopt leaves a name out, and capabilities go
// in only as a dictionary, though an empty one counts. A test can so tell a missing entry from an
// empty one. Where a call takes modelInfo(...).get(), the test's reference ends with that
// statement, so the context it returns has to work afterwards without the caller holding the model
// information.
std::shared_ptr<GBModelInfoImpl> modelInfo(std::optional<std::string> name, std::optional<std::string> family,
    platform::Value capabilities = {})
{
    platform::Value entry = platform::Value::dictionary();
    if (name)
        entry.set("MakeAndModelName", *name);
    if (family)
        entry.set("TRUXFamilyName", *family);
    if (capabilities.isDictionary())
        entry.set("DeviceCapabilities", capabilities);
    return std::make_shared<GBModelInfoImpl>(entry);
}

// Each call here passes no device ID, so make and model and the family name alone decide. The
// cases run from no information at all, over a name the kit knows and an unknown name with a known
// family, to two unknown names, which select nothing.
TEST(TRUXPrintContextSelection, ModelNameThenFamilyThenDeviceID)
{
    EXPECT_FALSE(TRUXPrintContext::printContextForModelInfo(nullptr, std::nullopt));
    EXPECT_FALSE(TRUXPrintContext::printContextForModelInfo(modelInfo(std::nullopt, "NBAlder").get(), std::nullopt))
        << "a family name alone, without make and model or device ID, selects nothing";

    auto byName = TRUXPrintContext::printContextForModelInfo(modelInfo("Photoline Alder A310", std::nullopt).get(), std::nullopt);
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->modelName(), "Photoline Alder A310");

    auto byFamily = TRUXPrintContext::printContextForModelInfo(modelInfo("Example Unknown 1", "NBAlder").get(), std::nullopt);
    ASSERT_TRUE(byFamily);
    // The context keeps the name it was asked for, although the printer was chosen through the
    // family; a caller showing modelName() shows the real model.
    EXPECT_EQ(byFamily->modelName(), "Example Unknown 1");
    // Equal resolution is the sign that the family led to a printer like the one the A310 name
    // selects.
    EXPECT_EQ(byFamily->outputDPI(), byName->outputDPI());

    EXPECT_FALSE(TRUXPrintContext::printContextForModelInfo(modelInfo("Example Unknown 1", "Example Family").get(), std::nullopt));
}

TEST(TRUXPrintContextCapabilities, TheStatusFieldsDuplexBitIsAHexDigit)
{
    // The fifth character of the status value carries the duplex unit in
    // its bit of value 8, as a hexadecimal digit like every status digit.
    struct Case {
        char digit;
        bool duplex;
    };
    // The digits sit on both sides of the tested bit: 7 is 0111 and lacks it, 8 is 1000 and c is
    // 1100, so both have it. Upper and lower case count alike, while g and Z are no hexadecimal
    // digits and must read as no duplex unit, not as some value taken from their character code.
    const Case cases[] = {
        { '0', false }, { '7', false }, { '8', true }, { '9', true },
        { 'A', true }, { 'c', true }, { 'F', true }, { 'g', false }, { 'Z', false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.digit));
        // Four digits come before the tested one and seven after it, which puts it at index 4 of a
        // status value of twelve characters.
        const std::string deviceID = std::string("MFG:VQ;MDL:Example;S:0380") + c.digit + "0C484a0;";
        const platform::Value capabilities = TRUXPrintContext::capabilitiesFromDeviceID(deviceID);
        EXPECT_EQ(capabilities["DuplexerInstalled"].boolValue(), c.duplex) << capabilities.description();
    }
    // Null is expected here, not a dictionary with the duplex unit set to false: the caller can
    // then tell that the ID said nothing.
    EXPECT_TRUE(TRUXPrintContext::capabilitiesFromDeviceID(std::string("MFG:VQ;S:0380A")).isNull())
        << "a status value of five characters is too short";
    EXPECT_TRUE(TRUXPrintContext::capabilitiesFromDeviceID(std::string()).isNull());
}

TEST(TRUXPrintContextCapabilities, ALaserDeviceIDWithoutStatusFieldTellsDuplexAndMonochromeByModel)
{
    const platform::Value colour = TRUXPrintContext::capabilitiesFromDeviceID(std::string("MFG:VQ;MDL:Rowlite Color 2600;CLS:PRINTER;"));
    // The key itself has to be missing. A false value would not be the same, since contains()
    // would find it.
    EXPECT_FALSE(colour.contains("Monochrome"));
    const platform::Value monoDuplex = TRUXPrintContext::capabilitiesFromDeviceID(std::string("MFG:VQ;MDL:Rowlite P2015d;CLS:PRINTER;"));
    EXPECT_TRUE(monoDuplex["DuplexerInstalled"].boolValue());
    EXPECT_TRUE(monoDuplex["Monochrome"].boolValue());
}

// Both sources speak about the duplex unit and disagree: the fifth status digit is 8, so its bit
// is set, while the model's capabilities say false. The second context has the same device ID but
// no capabilities, which proves that the ID alone would have given true and that the first result
// really comes from the model information.
TEST(TRUXPrintContextCapabilities, TheModelInformationWinsOverTheDeviceID)
{
    auto info = modelInfo("Photoline Alder A310", std::nullopt,
        platform::Value::dictionary({ { "DuplexerInstalled", false }, { "Monochrome", true } }));
    auto context = TRUXPrintContext::printContextForModelInfo(info.get(), std::string("MFG:VQ;MDL:x;S:03808;"));
    ASSERT_TRUE(context);
    EXPECT_FALSE(context->isDuplexerInstalled());
    EXPECT_TRUE(context->isMonochrome());
    auto plain = TRUXPrintContext::printContextForModelInfo(modelInfo("Photoline Alder A310", std::nullopt).get(),
        std::string("MFG:VQ;MDL:x;S:03808;"));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->isDuplexerInstalled());
}

// Records the sides the page loop asks for: page numbers from 1, 0 for a blank side.
class RecordingProcessor : public TRUXJobProcessing {
public:
    // The page count is handed over separately from the print info, so a test that also calls
    // setDocumentPageCount() must give both the same number.
    RecordingProcessor(std::shared_ptr<GBPrintInfo> info, std::size_t pages) : m_info(std::move(info)), m_pages(pages) { }
    const std::shared_ptr<GBPrintInfo>& printInfo() const override { return m_info; }
    std::size_t pageCount() const override { return m_pages; }
    bool beginWithContext(TRUXPrintContext*) override
    {
        // Counting the calls lets a test show that a refused job never got as far as the
        // processor.
        ++begins;
        return true;
    }
    // The index counts from 0, so failBeginAt = 1 refuses the second page. A refused page leaves
    // no entry in sides, because only processPage() and the blank side write there.
    bool beginPage(std::size_t index, TRUXPrintContext*) override { return !(failBeginAt && *failBeginAt == index); }
    bool processPage(std::size_t index, TRUXPrintContext*) override
    {
        // The shift by one keeps 0 free for blank sides; page index 0 is recorded as 1.
        sides.push_back(int(index) + 1);
        return true;
    }
    bool finishPage(std::size_t, TRUXPrintContext*) override { return true; }
    bool printEmptyPageForContext(TRUXPrintContext*) override
    {
        sides.push_back(0);
        return true;
    }
    bool finishWithContext(TRUXPrintContext*) override { return true; }
    void cancel() override { cancelled = true; }
    bool isCancelled() const override { return cancelled; }
    std::uint32_t printedPagesCount() const override { return 0; }

    std::vector<int> sides;
    int begins { 0 };
    std::optional<std::size_t> failBeginAt;
    // A test may set this before the job runs, to act as a processor that was cancelled already.
    bool cancelled { false };

private:
    std::shared_ptr<GBPrintInfo> m_info;
    std::size_t m_pages;
};

TEST(TRUXPrintContextPageLoop, BlankSidesKeepEveryCopyOnItsOwnSheets)
{
    // A laser family: two-sided capable.
    auto context = TRUXPrintContext::printContextForModelInfo(modelInfo("monolaser", std::nullopt).get(), std::nullopt);
    ASSERT_TRUE(context);
    // The kit answers 0 for success. Without a selected print mode the duplex cases below would
    // have no firm ground, so the test stops here on a failure.
    ASSERT_EQ(truxContextSelectPrintMode(context->truxPrintContext(), 0, 0, 0, 0), 0);
    // Order 1 prints from the first page on and order 2 from the last. Duplex 0 is one-sided, 1
    // binds on the short edge and 2 on the long edge; sides is the expected record, with 0 for a
    // blank side.
    struct Case {
        std::size_t pages;
        unsigned long copies;
        unsigned order;
        int32_t duplex;
        std::vector<int> sides;
    };
    // Three pages on both sides leave half a sheet over. In forward order a blank follows page 3,
    // so the second copy starts on a new sheet, but none follows the last copy. In reverse order
    // the blank leads each copy, the first too: 0 and 3 share a sheet, then 2 and 1. A single
    // page, an even count and one-sided printing need no blank.
    const Case cases[] = {
        { 3, 2, 1, 2, { 1, 2, 3, 0, 1, 2, 3 } },
        { 3, 2, 2, 2, { 0, 3, 2, 1, 0, 3, 2, 1 } },
        { 1, 1, 1, 1, { 1 } },
        { 1, 1, 2, 1, { 1 } },
        { 2, 1, 2, 2, { 2, 1 } },
        { 3, 2, 1, 0, { 1, 2, 3, 1, 2, 3 } },
        { 3, 1, 2, 0, { 3, 2, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages, " + std::to_string(c.copies) + " copies, order " + std::to_string(c.order)
            + ", duplex " + std::to_string(c.duplex));
        (void)truxContextSetDuplex(context->truxPrintContext(), c.duplex);
        // The setter's result is dropped, and the mode is read back instead: if the kit did not
        // take it, the expected sides would be compared against the wrong mode.
        ASSERT_EQ(truxContextGetDuplex(context->truxPrintContext()), c.duplex);
        auto info = std::make_shared<GBPrintInfo>();
        info->setDocumentPageCount(c.pages);
        info->setNumberOfCopies(c.copies);
        info->setPageOrder(c.order);
        RecordingProcessor processor(info, c.pages);
        // All cases share one context and call processJob() without beginJob(), so the page loop
        // must not carry anything over from the case before.
        EXPECT_TRUE(context->processJob(&processor));
        EXPECT_EQ(processor.sides, c.sides);
    }
    EXPECT_FALSE(context->processJob(nullptr));
}

// Both processors stop at the same page, and only the cancelled flag differs. That flag turns the
// result from false to true, so a cancel by the user is not reported as a failed job.
TEST(TRUXPrintContextPageLoop, APageThatDoesNotBeginFailsTheJobUnlessItWasCancelled)
{
    auto context = TRUXPrintContext::printContextForModelInfo(modelInfo("Photoline Alder A310", std::nullopt).get(), std::nullopt);
    ASSERT_TRUE(context);
    auto info = std::make_shared<GBPrintInfo>();
    info->setDocumentPageCount(3);
    info->setNumberOfCopies(2);
    info->setPageOrder(1);
    RecordingProcessor failing(info, 3);
    failing.failBeginAt = 1;
    EXPECT_FALSE(context->processJob(&failing));
    // Page 1 was printed, page 2 was refused, and page 3 and the whole second copy were skipped,
    // although the info asks for two copies.
    EXPECT_EQ(failing.sides, (std::vector<int> { 1 })) << "no further copy after a failure";

    RecordingProcessor cancelled(info, 3);
    cancelled.failBeginAt = 1;
    cancelled.cancelled = true;
    EXPECT_TRUE(context->processJob(&cancelled));
}

// A paper or print settings the kit refuses stop the job before its first
// page, with a reason that names what was refused; the kit keeping its
// previous paper would otherwise print a page of the wrong size.
TEST(TRUXPrintContextJobSteps, AJobWhosePaperOrSettingsTheKitRefusesDoesNotBegin)
{
    // An empty refusal means that the job must begin. Otherwise it holds the expected error code,
    // and named is the text the failure reason has to contain, so the user learns which paper or
    // quality was turned down.
    struct Case {
        const char* what;
        const char* model;
        const char* paper;
        platform::EdgeInsets margins; // inches
        const char* quality;
        std::optional<std::int64_t> refusal;
        const char* named;
    };
    // Each refused row breaks one thing only. Margins of 9 inches take 18 from a Letter sheet of
    // 8.5 by 11, which leaves no area to print on. Empty braces are all-zero margins, which keep
    // the kit's own, so the last two rows fail through the paper and the quality and not through
    // the margins.
    const Case cases[] = {
        { "Letter with sound margins", "Workline Pro 8000", "na-letter", { 0.125, 0.125, 0.125, 0.125 }, "draft", std::nullopt, "" },
        { "margins wider than the sheet", "Workline Pro 8000", "na-letter", { 9, 9, 9, 9 }, "draft", TRUXPrintContext::kErrorPaperRefused,
            "na-letter" },
        { "Letter on a printer that takes nothing wider than A6", "Photoline Alder A310", "na-letter", {}, "draft",
            TRUXPrintContext::kErrorPaperRefused, "na-letter" },
        { "a quality the kit does not know", "Workline Pro 8000", "na-letter", {}, "example-quality",
            TRUXPrintContext::kErrorSettingsRefused, "example-quality" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto context = TRUXPrintContext::printContextForModelInfo(modelInfo(c.model, std::nullopt).get(), std::nullopt);
        ASSERT_TRUE(context);
        // The margins have to be in place before beginJob(), since that is the call expected to
        // turn them down together with the paper.
        context->setPresetMargins(c.margins);
        auto info = std::make_shared<GBPrintInfo>();
        // The kit takes the paper's name; the size only has to differ from
        // the settings' default paper's, or the paper would not change.
        info->setPaper(GBPaper::paperNamed(c.paper, { 144, 72 }, {}));
        info->setQuality(c.quality);
        info->setMediaType("plain-paper");
        RecordingProcessor processor(info, 1);
        const bool begun = context->beginJob(&processor);
        EXPECT_EQ(begun, !c.refusal);
        // The processor may be told to begin only after paper and settings were accepted; on a
        // refusal its beginWithContext() must not run at all.
        EXPECT_EQ(processor.begins, c.refusal ? 0 : 1);
        const auto& failure = context->beginJobFailure();
        // Has to be an ASSERT: the lines below read *c.refusal whenever a failure is there, which
        // is valid only if both are set or both are empty. On a mismatch the message shows the
        // reason the context gave.
        ASSERT_EQ(failure.has_value(), c.refusal.has_value())
            << (failure ? failure->userInfo()[platform::Error::kLocalizedFailureReasonKey].stringValue() : std::string());
        if (!failure)
            continue;
        EXPECT_TRUE(failure->is(TRUXPrintContext::kErrorDomain, *c.refusal));
        EXPECT_FALSE(failure->localizedDescription().empty());
        const std::string* reason = failure->userInfo()[platform::Error::kLocalizedFailureReasonKey].asString();
        // asString() yields a null pointer when the entry is missing or no text, so this guards
        // the dereference in the next check.
        ASSERT_TRUE(reason);
        EXPECT_NE(reason->find(c.named), std::string::npos) << *reason;
    }
}

// Two geometry relays are checked: all-zero preset margins leave the page rectangle as it was, and
// the custom paper's margins come back in points, while the kit gives them in inches.
TEST(TRUXPrintContextGeometry, PresetMarginsAndTheCustomPapersMarginsInPoints)
{
    auto context = TRUXPrintContext::printContextForModelInfo(modelInfo("Photoline Alder A310", std::nullopt).get(), std::nullopt);
    ASSERT_TRUE(context);
    const platform::Rect before = context->pageRect();
    context->setPresetMargins({});
    EXPECT_EQ(context->pageRect(), before) << "all-zero margins keep the kit's own";

    float kit[4] = { 0, 0, 0, 0 };
    // The test asks the kit itself first and follows its answer, so it holds whether or not this
    // printer knows the custom size. Anything but 0 means that it has no such margins.
    if (truxContextGetPaperMargins(context->truxPrintContext(), TRUXPrintContext::kCustomPaperSize, kit) == 0) {
        const platform::EdgeInsets points = context->flexibleSizeMargins();
        // The kit's array runs left, right, top, bottom, unlike EdgeInsets with its top, left,
        // bottom, right; copying by position would mix them up. One inch is 72 points, so 0.125
        // inch becomes 9.
        EXPECT_DOUBLE_EQ(points.left, kit[0] * 72.0);
        EXPECT_DOUBLE_EQ(points.right, kit[1] * 72.0);
        EXPECT_DOUBLE_EQ(points.top, kit[2] * 72.0);
        EXPECT_DOUBLE_EQ(points.bottom, kit[3] * 72.0);
    } else {
        // Without an answer from the kit the relay must give zeros, not leftover or undefined
        // numbers.
        EXPECT_EQ(context->flexibleSizeMargins(), platform::EdgeInsets {});
    }
}

// Switching to a tray without margins of its own (all zero) brings back
// the family's own margins, not the last tray's.
TEST(TRUXPrintContextGeometry, AllZeroPresetMarginsBringBackTheKitsOwn)
{
    auto context = TRUXPrintContext::printContextForModelInfo(modelInfo("Workline Pro 8000", std::nullopt).get(), std::nullopt);
    ASSERT_TRUE(context);
    // The expected rectangles below are worked out for a sheet of 8.5 by 11 inches, so they hold
    // only if the kit accepted this paper.
    ASSERT_EQ(truxContextSetPaper(context->truxPrintContext(), 0, 0), 0) << "Letter";
    // Compared with a tolerance because the kit hands margins over as float, and the differences
    // need not come out exact.
    auto expectRect = [&](platform::Rect expected, const char* what) {
        const platform::Rect rect = context->pageRect();
        EXPECT_NEAR(rect.x(), expected.x(), 1e-4) << what;
        EXPECT_NEAR(rect.y(), expected.y(), 1e-4) << what;
        EXPECT_NEAR(rect.width(), expected.width(), 1e-4) << what;
        EXPECT_NEAR(rect.height(), expected.height(), 1e-4) << what;
    };
    // The family's Letter margins: 0.125 inch left, right and top; 0.5 inch
    // at the bottom, but 0.125 since Letter takes full bleed of kind 4 on a
    // printer without status field.
    const platform::Rect own { 0.125, 0.125, 8.25, 10.75 };
    // On the Letter sheet this gives 8.5 - 0.125 - 0.125 = 8.25 for the width and 11 - 0.125 -
    // 0.125 = 10.75 for the height.
    expectRect(own, "the family's own margins");
    context->setPresetMargins({ 0.25, 0.5, 0.75, 1.0 }); // top, left, bottom, right
    // Left 0.5 and top 0.25 give the origin; the width is 8.5 - 0.5 - 1.0 = 7 and the height 11 -
    // 0.25 - 0.75 = 10. Four different margins make a swapped pair show up.
    expectRect({ 0.5, 0.25, 7.0, 10.0 }, "the preset margins");
    context->setPresetMargins({});
    // Had the zeros been skipped as nothing to do, the rectangle of 7 by 10 inches would still be
    // in force here.
    expectRect(own, "all-zero margins after a tray with margins");
}

TEST(TRUXPrintContextNames, NamesAndTheKitsNumbers)
{
    struct PaperCase {
        const char* name;
        int32_t size;
        bool fullBleed;
    };
    // A borderless name shares the number of its plain paper and differs only in the flag: both
    // Letter forms are 0. A name must match in full, so "letter" without its prefix gives -1.
    const PaperCase papers[] = {
        { "na-letter-borderless", 0, true }, { "custom", 17, false }, { "letter", -1, false }, { "photo-5x7-13x18", 24, false },
        { "jis-b1", 51, false }, { "iso-a4-borderless", 1, true },
    };
    for (const PaperCase& c : papers) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected flag, so the check passes only if the function
        // writes the flag in every case, even for a name it does not know.
        bool fullBleed = !c.fullBleed;
        EXPECT_EQ(TRUXPrintContext::paperSizeValueForName(c.name, &fullBleed), c.size);
        EXPECT_EQ(fullBleed, c.fullBleed);
    }
    EXPECT_EQ(TRUXPrintContext::knownPaperSizeNames().size(), 52u);
    EXPECT_EQ(TRUXPrintContext::paperNameWithSize(33), "FitToPaper");
    // A number outside the table gives a fixed word instead of failing, so callers can print the
    // result as it is.
    EXPECT_EQ(TRUXPrintContext::paperNameWithSize(99), "unknown");

    EXPECT_EQ(TRUXPrintContext::qualityValueForName(std::string("fast-normal")), 6);
    // A missing quality gives the same -1 as an unknown name gives elsewhere, and so cannot be
    // taken for mode 0.
    EXPECT_EQ(TRUXPrintContext::qualityValueForName(std::nullopt), -1);
    EXPECT_EQ(TRUXPrintContext::mediaTypeValueForName(std::string("cd-dvd")), 7);
    EXPECT_EQ(TRUXPrintContext::mediaTypeValueForName(std::string("glossy")), -1);
    EXPECT_EQ(TRUXPrintContext::colorModeValueForName(std::string("grayscale")), 1);
    EXPECT_EQ(TRUXPrintContext::mediaSourceValueForName(std::string("main-tray")), 1);
    EXPECT_EQ(TRUXPrintContext::mediaSourceValueForName(std::string("photo-tray")), 6);
    EXPECT_EQ(TRUXPrintContext::mediaSourceValueForName(std::string("auto-tray-selection")), 7);
    EXPECT_EQ(TRUXPrintContext::duplexModeValueForName(std::string("short-edge-binding")), 1);
    EXPECT_EQ(TRUXPrintContext::duplexModeValueForName(std::string("long-edge-binding")), 2);
    // Duplex differs from the quality here: without a name it falls back to 0, one-sided, which is
    // a valid mode.
    EXPECT_EQ(TRUXPrintContext::duplexModeValueForName(std::nullopt), 0);
}

TEST(TRUXPrintContextPapers, OffersTheModelsPapersTheTableHoldsAndSetsTheKitBack)
{
    // Two names the table knows and one it does not. The model lists all three, but a paper
    // without a kit number cannot be selected, so the third has to drop out.
    auto sizes = platform::Value::dictionary({ { "na-letter", platform::Value::dictionary() }, { "iso-a4", platform::Value::dictionary() },
        { "example-unknown", platform::Value::dictionary() } });
    auto context = TRUXPrintContext::printContextForModelInfo(
        modelInfo("Workline Pro 8000", std::nullopt, platform::Value::dictionary({ { "SupportedPaperSizes", sizes } })).get(),
        std::nullopt);
    ASSERT_TRUE(context);
    // Read before the papers are listed, because the listing may move the kit's selection; the job
    // printed next must still find the paper and bleed chosen before.
    const int32_t paper = truxContextGetPaper(context->truxPrintContext());
    const int32_t bleed = truxContextGetFullBleed(context->truxPrintContext());
    const auto names = context->availablePaperSizes();
    EXPECT_NE(std::find(names.begin(), names.end(), "na-letter"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "iso-a4"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "example-unknown"), names.end());
    // A prefix is enough because one listed size may bring variants along, such as
    // na-letter-borderless beside na-letter.
    for (const auto& name : names)
        EXPECT_TRUE(name.starts_with("na-letter") || name.starts_with("iso-a4")) << name;
    const auto papers = context->buildAvailablePapers();
    // One paper for each name: none is lost or doubled between the two lists.
    EXPECT_EQ(papers.size(), names.size());
    EXPECT_EQ(truxContextGetPaper(context->truxPrintContext()), paper);
    EXPECT_EQ(truxContextGetFullBleed(context->truxPrintContext()), bleed);

    // The entry is there but holds nothing. That has to mean no papers, and must not be treated
    // like a model that lacks the entry.
    auto empty = TRUXPrintContext::printContextForModelInfo(
        modelInfo("Photoline Yew A410", std::nullopt,
            platform::Value::dictionary({ { "SupportedPaperSizes", platform::Value::dictionary() } }))
            .get(),
        std::nullopt);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->availablePaperSizes().empty()) << "an empty entry offers no papers";
}

TEST(TRUXPrintContextSettings, APrintInfoWithoutColourModePrintsInColour)
{
    auto context = TRUXPrintContext::printContextForModelInfo(modelInfo("Photoline Alder A310", std::nullopt).get(), std::nullopt);
    ASSERT_TRUE(context);
    auto info = document_test_settings::settingsWithPaper("Letter");
    info->setQuality("normal");
    info->setMediaType("plain-paper");
    // The settings helper may bring a colour mode along, so the key is taken out of a copy of the
    // dictionary and the attributes are then replaced as a whole.
    auto attributes = info->attributes();
    if (auto* entries = attributes.asDictionary(); entries && entries->contains("colorMode")) {
        platform::Value::Dictionary copy = *entries;
        copy.erase("colorMode");
        info->mutableAttributes() = platform::Value(std::move(copy));
    }
    // Guards the point of the test: with the key still there, the colour result below would prove
    // nothing about the default.
    ASSERT_FALSE(info->attributes().contains("colorMode"));
    EXPECT_TRUE(context->applyPrintSettingsFromPrintInfo(info.get()));
    EXPECT_EQ(context->colorModeName(), "color");
    EXPECT_EQ(context->qualityName(), "normal");

    info->setQuality("example-quality");
    // Runs on the context that has just taken "normal", so the next check can tell a kept print
    // mode from one that was reset or half changed.
    EXPECT_FALSE(context->applyPrintSettingsFromPrintInfo(info.get()));
    EXPECT_EQ(context->qualityName(), "normal") << "an unknown name leaves the print mode";
}

// Working out constraints may try settings on the live kit context, which the next job also uses.
// Settings, paper and full bleed are therefore noted first and compared after the call.
TEST(TRUXPrintContextSettings, ConstraintsLeaveTheKitAsTheyFoundIt)
{
    auto context = TRUXPrintContext::printContextForModelInfo(modelInfo("monolaser", std::nullopt).get(), std::nullopt);
    ASSERT_TRUE(context);
    auto kit = context->truxPrintContext();
    ASSERT_EQ(truxContextSelectPrintMode(kit, 0, 0, 0, 0), 0);
    (void)truxContextSetMediaSource(kit, 1);
    const auto settings = context->currentSettings();
    const int32_t paper = truxContextGetPaper(kit);
    const int32_t bleed = truxContextGetFullBleed(kit);
    auto info = std::make_shared<GBPrintInfo>();
    // A4 in points. The info asks for it without the kit being switched to it by the test, so a
    // paper left selected by the call would show in the comparison.
    info->setPaper(GBPaper::paperNamed("iso-a4", { 595, 842 }, {}));
    auto constrains = context->printSettingsConstrainsForPrintInfo(info.get());
    ASSERT_TRUE(constrains);
    EXPECT_FALSE(constrains->isEmpty());
    EXPECT_EQ(context->currentSettings(), settings);
    EXPECT_EQ(truxContextGetPaper(kit), paper);
    EXPECT_EQ(truxContextGetFullBleed(kit), bleed);
    // Without a print info there is nothing to constrain; the answer is a null result, not an
    // empty set of constraints.
    EXPECT_FALSE(context->printSettingsConstrainsForPrintInfo(nullptr));
}

} // namespace trux_print_context_test

namespace trux_print_context_test {

// The model has a duplex unit and offers plain and photo paper, so neither a missing unit nor a
// missing paper can explain a one-sided mode. What is left is the rule that only plain paper is
// printed on both sides.
TEST(TRUXPrintContextSettings, OnlyPlainPaperModesPrintOnBothSides)
{
    auto context = TRUXPrintContext::printContextForModelInfo(modelInfo("Inkdesk Oak 2510", std::nullopt,
                                                                  platform::Value::dictionary({ { "DuplexerInstalled", true },
                                                                      { "SupportedPaperTypes", platform::Value::array({ "plain-paper", "photo-paper" }) } }))
                                                                  .get(),
        std::nullopt);
    ASSERT_TRUE(context);
    ASSERT_TRUE(context->isDuplexerInstalled());
    auto info = std::make_shared<GBPrintInfo>();
    info->setPaper(GBPaper::paperNamed("na-letter", { 612, 792 }, {}));
    auto constrains = context->printModesConstrainsForPrintInfo(info.get());
    ASSERT_TRUE(constrains);
    ASSERT_FALSE(constrains->printModes().empty());
    // Collects over all modes whether some plain-paper mode is two-sided. Without it the test
    // would also pass if no mode at all offered duplex.
    bool plainTwoSided = false;
    for (const auto& mode : constrains->printModes()) {
        SCOPED_TRACE(mode.description());
        if (mode["media"].stringValue() != "plain-paper")
            EXPECT_FALSE(mode["duplex-mode"].boolValue());
        else
            plainTwoSided = plainTwoSided || mode["duplex-mode"].boolValue();
    }
    EXPECT_TRUE(plainTwoSided);
}

// Runs the same paper and printer with the capability off and on. The paper names three sources,
// photo tray included, so only the model's flag and the kit's own answer can remove that tray.
TEST(TRUXPrintContextSettings, FiveBySevenPaperLeavesThePhotoTrayUnlessTheModelTakesIt)
{
    for (bool takesIt : { false, true }) {
        SCOPED_TRACE(takesIt ? "5x7 photo tray" : "no 5x7 photo tray");
        auto context = TRUXPrintContext::printContextForModelInfo(
            modelInfo("Photoline Alder A310", std::nullopt, platform::Value::dictionary({ { "5x7PhotoTray", takesIt } })).get(),
            std::nullopt);
        ASSERT_TRUE(context);
        // Trying the photo tray further down switches the kit's source, so the present one is kept
        // to be put back.
        const int32_t source = truxContextGetMediaSource(context->truxPrintContext());
        auto info = std::make_shared<GBPrintInfo>();
        // 5 by 7 inches at 72 points each are 360 by 504.
        info->setPaper(GBPaper::paperNamed("photo-5x7-13x18", { 360, 504 }, {},
            platform::Value::dictionary({ { "supportedPaperSources", platform::Value::array({ "main-tray", "photo-tray", "auto-tray-selection" }) } })));
        TRUXPrintSettingsConstrains constrains;
        context->constrainPaperTrays(constrains, *info);
        const auto& trays = constrains.paperTrays();
        const bool photo = std::find(trays.begin(), trays.end(), "photo-tray") != trays.end();
        // Asks the kit directly whether it accepts source 6, the number of photo-tray. The tray is
        // expected only when model and kit both agree, so the test does not rest on what this
        // printer's family supports.
        const bool kitTakesPhotoTray = truxContextSetMediaSource(context->truxPrintContext(), 6) == 0;
        (void)truxContextSetMediaSource(context->truxPrintContext(), source);
        EXPECT_EQ(photo, takesIt && kitTakesPhotoTray) << ::testing::PrintToString(trays);
        EXPECT_EQ(truxContextGetMediaSource(context->truxPrintContext()), source) << "the media source is set back";
    }
}

} // namespace trux_print_context_test
