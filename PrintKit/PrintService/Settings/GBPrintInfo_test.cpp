// Print settings: defaults per preset category, named settings, pages,
// geometry, copying, comparing and archiving.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Settings/GBLocaleRegion.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsTestHelpers.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsTestPrinter.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace gb_print_info_test {

using print_settings_testing::LocaleGuard;

// Fetches a generic paper and reports a missing one by name. gtest's ASSERT macros need a void
// function, so a failure here is recorded and the null pointer is still returned.
std::shared_ptr<GBPaper> generic(const char* name)
{
    auto paper = print_settings_testing::genericPaper(name);
    EXPECT_TRUE(paper) << name;
    return paper;
}

// Archives a print info and decodes it again, so that tests can compare the result with the
// original. On failure it records the error and returns null, so callers must check the pointer
// before using it.
std::shared_ptr<GBPrintInfo> roundTrip(const std::shared_ptr<GBPrintInfo>& info)
{
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(info);
    EXPECT_TRUE(data);
    // The expectation above does not stop the function, and an empty result must not be
    // dereferenced below.
    if (!data)
        return nullptr;
    auto decoded = platform::KeyedUnarchiver::unarchiveObjectOfClass<GBPrintInfo>(*data);
    // The error exists only when decoding failed, hence the condition before reading it.
    EXPECT_TRUE(decoded) << (decoded ? "" : decoded.error().localizedDescription());
    return decoded ? *decoded : nullptr;
}

TEST(GBPrintInfo, InitDefaults)
{
    GBPrintInfo info;
    const auto& a = info.attributes();
    EXPECT_EQ(a["content-mode"], platform::Value(0));
    EXPECT_EQ(a["documentPageCount"], platform::Value(1));
    EXPECT_EQ(a["pageOrder"], platform::Value(0));
    EXPECT_EQ(a["colorMode"], platform::Value("color"));
    EXPECT_EQ(a["duplex-mode"], platform::Value("off"));
    EXPECT_EQ(a["paperSource"], platform::Value("auto-tray-selection"));
    EXPECT_EQ(a["selectedTray"], platform::Value("main-tray"));
    EXPECT_TRUE(info.transform().isIdentity());
    EXPECT_FALSE(a.contains("orientation"));
    // Seven keys are compared above and the transform is read through its getter. The exact count
    // makes the test fail when a default is added without being listed here.
    EXPECT_EQ(a.count(), 8u);

    // The dictionary is laid over the defaults: the given colour mode replaces "color", while the
    // duplex mode that was not given stays "off".
    auto fromDictionary = GBPrintInfo::initWithDictionary(platform::Value::dictionary({ { "colorMode", "grayscale" } }));
    EXPECT_EQ(fromDictionary->colorMode(), "grayscale");
    EXPECT_EQ(fromDictionary->duplexMode(), "off");
}

TEST(GBPrintInfo, PhotoDefaultsWithoutPrinter)
{
    struct Case {
        const char* locale;
        const char* paper;
    };
    for (const Case& c : { Case { "en_US.UTF-8", "photo-4x6-10x15-borderless" }, Case { "ja_JP.UTF-8", "photo-l-35x5-borderless" } }) {
        SCOPED_TRACE(c.locale);
        // The guard lives for one pass of the loop and must come before the print info, whose
        // default paper is chosen from the locale when it is created.
        LocaleGuard locale(c.locale);
        auto info = GBPrintInfo::defaultPhotoProfilzAdadeInfo();
        EXPECT_EQ(info->originatedPresetCategory(), "Photo");
        EXPECT_EQ(info->originatedPresetName(), "Photo-Normal");
        EXPECT_EQ(info->mediaType(), "photo-paper");
        EXPECT_EQ(info->quality(), "normal");
        ASSERT_TRUE(info->paper());
        EXPECT_EQ(info->paper()->name(), c.paper);
        // A plain GBPrintInfo has no orientation key. The photo preset does store one, with the
        // value 0, so presence and value are checked separately.
        EXPECT_TRUE(info->attributes().contains("orientation"));
        EXPECT_EQ(info->printOrientation(), 0u);
        // "photo-tray" is not among the trays offered without a printer.
        EXPECT_EQ(info->paperSource(), "auto-tray-selection");
        // Both counts hold for either locale; what changes with the locale is the paper chosen
        // from the list.
        EXPECT_EQ(info->suggestedPaperNames().size(), 9u);
        EXPECT_EQ(info->attributes()["originated-preset-supported-paper-options"].count(), 31u);
    }
}

TEST(GBPrintInfo, EverydayDefaultsFollowTheMeasurementSystem)
{
    struct Case {
        const char* locale;
        const char* paper;
    };
    for (const Case& c : { Case { "de_DE.UTF-8", "iso-a4" }, Case { "en_US.UTF-8", "na-letter" } }) {
        SCOPED_TRACE(c.locale);
        LocaleGuard locale(c.locale);
        auto info = GBPrintInfo::defaultEverydayProfilzAdadeInfo();
        ASSERT_TRUE(info->paper());
        EXPECT_EQ(info->paper()->name(), c.paper);
        EXPECT_EQ(info->originatedPresetName(), "Plain-Normal");
        EXPECT_EQ(info->mediaType(), "plain-paper");
    }
    // A category without a preset still gives a usable object, but with no paper and no preset
    // name.
    auto none = GBPrintInfo::defaultPrintInfoForPresetCategory("general");
    EXPECT_FALSE(none->paper());
    EXPECT_FALSE(none->attributes().contains("originated-preset-name"));
}

TEST(GBPrintInfo, CopiesAndPages)
{
    GBPrintInfo info;
    // A stored zero and a stored string both read as one copy. The string "3" is not converted to
    // a number, so the getter returns at least 1 whatever was stored here.
    for (const platform::Value& stored : { platform::Value(0), platform::Value("3") }) {
        info.setValueForPrintSetting(stored, "numberOfCopies");
        EXPECT_EQ(info.numberOfCopies(), 1u) << stored;
    }
    info.setNumberOfCopies(4);
    EXPECT_EQ(info.numberOfCopies(), 4u);

    info.setDocumentPageCount(5);
    // With no range stored, the range spans the document from index 0, and its enum value is 0.
    EXPECT_EQ(info.pageRange(), (GBRange { 0, 5 }));
    EXPECT_EQ(info.pageRangeEnum(), 0u);
    // A range is a zero-based start and a length, not a first and last page. {2, 1} therefore
    // selects index 2 alone, which gives enum value 1.
    info.setPageRange({ 2, 1 });
    EXPECT_EQ(info.pageRangeEnum(), 1u);
    EXPECT_TRUE(info.isPageSelectedForIndex(2));
    EXPECT_FALSE(info.isPageSelectedForIndex(3));
    // Covers the indexes 1, 2 and 3 of five pages: more than one page but not the whole document,
    // so enum value 2.
    info.setPageRange({ 1, 3 });
    EXPECT_EQ(info.pageRangeEnum(), 2u);
    EXPECT_EQ(info.selectedPageCount(), 3u);

    // This range is partial while the count is still 5. Lowering the count to 3 makes it span the
    // whole document, and the stored range is then dropped.
    info.setPageRange({ 0, 3 });
    info.setDocumentPageCount(3);
    EXPECT_FALSE(info.attributes().contains("pageRange"));
    // Starts at index 1 and ends with the third page, so it fits the document without covering it
    // and must survive the same call.
    info.setPageRange({ 1, 2 });
    info.setDocumentPageCount(3);
    EXPECT_EQ(info.pageRange(), (GBRange { 1, 2 }));
}

TEST(GBPrintInfo, NamedSettings)
{
    GBPrintInfo info;
    // Setting 0 where no orientation is stored adds no key; setting 1 does.
    info.setPrintOrientation(0);
    EXPECT_FALSE(info.attributes().contains("orientation"));
    info.setPrintOrientation(1);
    EXPECT_EQ(info.printOrientation(), 1u);

    info.setJobName(std::string("Holiday"));
    EXPECT_EQ(info.jobName(), "Holiday");
    // Passing no name removes the key instead of storing an empty value.
    info.setJobName(std::nullopt);
    EXPECT_FALSE(info.attributes().contains("job-name"));

    // These numbers are exact in binary, so the transform can be compared for equality after being
    // stored and read back.
    platform::AffineTransform transform { 0.5, 0, 0, 0.5, 12.25, -3 };
    info.setTransform(transform);
    EXPECT_EQ(info.transform(), transform);
    // A stored value that cannot be read as a transform yields the identity, so callers always get
    // one they can apply.
    info.setValueForPrintSetting("not a transform", "transform");
    EXPECT_TRUE(info.transform().isIdentity());

    info.setValueForKey("best", "quality");
    EXPECT_EQ(info.valueForKey("quality"), platform::Value("best"));
    info.setBoolForKey(true, "example-flag");
    EXPECT_TRUE(info.boolForKey("example-flag"));
    // An absent key reads as 0, which cannot be told apart from a stored 0.
    EXPECT_EQ(info.integerForKey("absent"), 0u);

    // Settings bound to one document are removed, not put back to their defaults: the page count
    // and content mode that a new object starts with are gone too. Settings such as quality stay
    // for the next document.
    info.resetDocumentSpecificSettings();
    for (const char* key : { "job-name", "documentPageCount", "pageRange", "transform", "content-mode", "orientationMode" })
        EXPECT_FALSE(info.attributes().contains(key)) << key;
    EXPECT_TRUE(info.attributes().contains("quality"));
}

TEST(GBPrintInfo, Geometry)
{
    GBPrintInfo info;
    info.setPaperValidate(generic("na-letter"), false);
    // Upright, letter is 612 by 792 points with a printable area of 576 by 747 at (18, 9).
    // Orientation 1 swaps the two coordinates of the origin as well as width and height.
    EXPECT_EQ(info.pageRectForPrintOrientation(1), (platform::Rect { 9, 18, 747, 576 }));
    EXPECT_EQ(info.pageRectForPrintOrientation(0), (platform::Rect { 18, 9, 576, 747 }));
    EXPECT_EQ(info.paperSizeForPrintOrientation(1), (platform::Size { 792, 612 }));
    info.setPrintOrientation(1);
    // Has the size of the page rectangle for the current orientation, but with its origin moved to
    // zero.
    EXPECT_EQ(info.imageablePageRect(), (platform::Rect { 0, 0, 747, 576 }));

    // A document may exceed the paper by 3 mm, which is 3 / 25.4 * 72 = 8.504 points. 620.6 is 8.6
    // over and counts as too large; 620.5 is 8.5 over and does not.
    EXPECT_TRUE(GBPrintInfo::isDocumentDimensionExceedsPaperDimension(620.6, 612));
    EXPECT_FALSE(GBPrintInfo::isDocumentDimensionExceedsPaperDimension(620.5, 612));

    EXPECT_FALSE(info.isDevicePaperSizeLoaded());
    // The largest finite float as height stands for a roll without a fixed length.
    info.setDevicePaperSize({ 612, 3.4028235e38 });
    EXPECT_TRUE(info.isDevicePaperSizeLoaded());
    EXPECT_TRUE(info.isUnlimitedDevicePaperHeight());
}

TEST(GBPrintInfo, OrientationForPDFPages)
{
    GBPrintInfo info;
    info.setPaperValidate(generic("na-letter"), false);
    // With mode 0 the orientation follows the shape of the page relative to the paper. A wide page
    // on letter gives 1; an upright page or no page size gives 0.
    EXPECT_EQ(info.printOrientationForPDFPage(platform::Size { 792, 612 }), 1u);
    EXPECT_EQ(info.printOrientationForPDFPage(platform::Size { 612, 792 }), 0u);
    EXPECT_EQ(info.printOrientationForPDFPage(std::nullopt), 0u);
    // Mode 1 switches the choice by shape off, so the same wide page now gives 0. The mode must go
    // back to 0 before the roll cases below.
    info.setPrintOrientationMode(1);
    EXPECT_EQ(info.printOrientationForPDFPage(platform::Size { 792, 612 }), 0u);
    info.setPrintOrientationMode(0);

    // Flexible papers on a loaded 612-point roll.
    info.setDevicePaperSize({ 612, 3.4028235e38 });
    info.setPaperValidate(generic("Auto"), false);
    // 620 is 8 points wider than the roll, inside the tolerance of 8.504, so the page is not
    // turned. The page of 700 points below is 88 over and is turned.
    EXPECT_EQ(info.printOrientationForPDFPage(platform::Size { 620, 400 }), 0u) << "within 3 mm of the roll";
    EXPECT_EQ(info.printOrientationForPDFPage(platform::Size { 700, 400 }), 1u);
    info.setPaperValidate(generic("FitToPaper"), false);
    // The page that stayed upright on "Auto" is turned here: on this paper the 3 mm tolerance does
    // not keep it at 0.
    EXPECT_EQ(info.printOrientationForPDFPage(platform::Size { 620, 400 }), 1u);
}

TEST(GBPrintInfo, LoadedPaperInfo)
{
    auto info = GBPrintInfo::defaultPhotoProfilzAdadeInfo();
    // A roll 1684 wide is loaded. The width becomes the device paper size with an unlimited
    // height, and the suggestions shrink to the one paper that adapts to the roll.
    info->applyPaperSourceInfo({ 3, true, 1684, { 100, 100 } });
    EXPECT_EQ(info->trayType(), 3u);
    EXPECT_EQ(info->devicePaperSize(), (platform::Size { 1684, 3.4028235e38f }));
    EXPECT_EQ(info->suggestedPaperNames(), (std::vector<std::string> { "FitToPaper" }));
    // Here the width itself is the float maximum, which is no usable size. The device paper size
    // goes back to zero and the suggestions become a list of fixed length again.
    info->applyPaperSourceInfo({ 1, false, 3.4028235e38f, { 100, 100 } });
    EXPECT_EQ(info->devicePaperSize(), platform::Size {});
    EXPECT_EQ(info->suggestedPaperNames().size(), 12u);
}

TEST(GBPrintInfo, EqualityIgnoresThePrinterAndCopiesAreEqual)
{
    auto a = GBPrintInfo::defaultEverydayProfilzAdadeInfo();
    auto b = GBPrintInfo::defaultEverydayProfilzAdadeInfo();
    EXPECT_TRUE(a->isEqualToObject(*b));
    // Equal objects must have equal hashes, or lookups in hashed containers would miss them.
    EXPECT_EQ(a->hashValue(), b->hashValue());
    auto copy = a->copyPrintInfo();
    EXPECT_TRUE(copy->isEqualToObject(*a));
    EXPECT_EQ(copy->hashValue(), a->hashValue());
    b->setQuality("best");
    EXPECT_FALSE(a->isEqualToObject(*b));
    // A fresh copy differs in its paper alone, which shows that the paper takes part in the
    // comparison.
    auto c = a->copyPrintInfo();
    c->setPaperValidate(generic("na-legal"), false);
    EXPECT_FALSE(a->isEqualToObject(*c));
}

TEST(GBPrintInfo, EqualWhatEverTheirPrinters)
{
    auto a = GBPrintInfo::defaultEverydayProfilzAdadeInfo();
    auto b = a->copyPrintInfo();
    auto printer = std::make_shared<print_settings_testing::TestPrinter>();
    // setPrinter takes over the printer's name, so the printer has none here and adds no name to
    // the copy.
    printer->printerName = std::nullopt;
    // Offering the paper already in use keeps setPrinter from replacing it, which would make the
    // two objects differ for another reason.
    printer->paperList = { a->paper() };
    b->setPrinter(printer);
    // Without this check the equality below could pass simply because no printer had been stored.
    EXPECT_TRUE(b->printer());
    EXPECT_TRUE(a->isEqualToObject(*b));
    EXPECT_EQ(a->hashValue(), b->hashValue());
}

TEST(GBPrintInfo, LastUsedSettingsKeys)
{
    auto photo = GBPrintInfo::defaultPhotoProfilzAdadeInfo();
    EXPECT_EQ(photo->lastUsedSettingsKeyForSerialNumber(std::string("SN0001")), "SN0001-saved-settings-for-Photo-preset");
    GBPrintInfo plain;
    // An object that came from no preset uses "general" in the key, so its settings stay apart
    // from those of the photo preset.
    EXPECT_EQ(plain.lastUsedSettingsKeyForSerialNumber(std::string("SN0001")), "SN0001-saved-settings-for-general-preset");
    // Printers without a serial number must not share one record.
    EXPECT_FALSE(photo->lastUsedSettingsKeyForSerialNumber(std::nullopt));
    // An empty serial number counts as a missing one and gives no key.
    EXPECT_FALSE(photo->lastUsedSettingsKeyForSerialNumber(std::string()));
}

TEST(GBPrintInfo, ArchiveRoundTrip)
{
    LocaleGuard locale("en_US.UTF-8");
    auto info = GBPrintInfo::defaultPhotoProfilzAdadeInfo();
    // The photo preset starts with quality "normal" and no job name. Changing both shows that
    // decoding brings back the archived values and not just the preset's.
    info->setQuality("best");
    info->setJobName(std::string("Album"));
    auto decoded = roundTrip(info);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqualToObject(*info)) << decoded->description() << "\n" << info->description();
    // The paper option and the composition are objects, so they are checked by name in addition to
    // the overall equality.
    ASSERT_TRUE(decoded->paperOption());
    EXPECT_EQ(decoded->paperOption()->name(), "photo-4x6-10x15");
    EXPECT_EQ(decoded->contentComposition()->name(), "full-page-composition");
    EXPECT_EQ(decoded->quality(), "best");
}

TEST(GBPrintInfo, DecodingResetsOrientationAndPageOrder)
{
    auto info = GBPrintInfo::defaultEverydayProfilzAdadeInfo();
    // Orientation, orientation mode and page order all get non-zero values, so that a reset shows.
    // Of the three, only the mode comes back as it was archived.
    info->setPrintOrientation(1);
    info->setPrintOrientationMode(1);
    info->setPageOrder(2);
    // The everyday preset uses "plain-paper", so this value would be lost if the preset were
    // applied over the archived settings.
    info->setMediaType("photo-paper");
    auto decoded = roundTrip(info);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->printOrientation(), 0u);
    EXPECT_EQ(decoded->printOrientationMode(), 1u);
    EXPECT_EQ(decoded->pageOrder(), 0u);
    // The archived media survives re-applying the preset.
    EXPECT_EQ(decoded->mediaType(), "photo-paper");
}

} // namespace gb_print_info_test
