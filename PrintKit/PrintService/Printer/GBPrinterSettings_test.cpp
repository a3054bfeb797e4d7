// The printer's capabilities, constraints and last-used print settings.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "PrintKit/PrintService/Settings/GBPrintPreset.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsConstrains.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace gb_printer_settings_test {

using printservice_testing::ManualPrintService;

// A service that has the tray-margin operation and whose papers depend on
// the tray type it was last told.
class TrayAwareService : public ManualPrintService {
public:
    // Answering true is what lets the printer forward a tray type to this service.
    bool implementsRefreshPresetMarginWithTrayType() const override { return true; }
    void refreshPresetMarginWithTrayType(unsigned trayType) override
    {
        // The tray type is stored before the papers are reset, so that a list built after the
        // reset already counts it.
        trayTypes.push_back(trayType);
        resetAvailablePapers();
    }
    std::vector<unsigned> trayTypes;

protected:
    // Makes the list's length show how often a tray type was told: one entry before the first
    // call, two after it. The entries are null because the test looks only at the size.
    std::optional<PaperList> buildAvailablePapers() override
    {
        PaperList papers;
        for (std::size_t i = 0; i <= trayTypes.size(); ++i)
            papers.push_back(nullptr);
        return papers;
    }
};

// A service without the operation that would fail the test if sent it.
class TrayUnawareService : public ManualPrintService {
public:
    // Only counts calls. The class does not override implementsRefreshPresetMarginWithTrayType, so
    // a printer that asks first leaves the count at 0.
    void refreshPresetMarginWithTrayType(unsigned) override { ++refreshes; }
    int refreshes { 0 };
};

// Makes a service of the given class with a chosen name and serial number; std::nullopt stands for
// a service without a serial number.
template <class Service>
std::shared_ptr<Service> serviceOf(const std::string& name, std::optional<std::string> serial)
{
    return MPServiceBase::initWithRawService<Service>(std::make_shared<printservice_testing::NamedRawService>(name, std::move(serial)));
}

class PrinterSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
    }

    // Googletest builds a new fixture for each test, so each test gets a container of its own.
    // Tests that expect no saved record depend on this.
    platform::testing::TemporaryContainer m_container;
};

// The printer must ask the service whether it has the operation before sending it, and must show
// the new papers afterwards.
TEST_F(PrinterSettings, TheTrayMarginRefreshReachesOnlyAServiceThatHasIt)
{
    auto unaware = serviceOf<TrayUnawareService>("Office", "SN-1");
    auto printer = GBPrinter::initWithPrintService(unaware);
    printer->refreshPaperListWithTrayType(3);
    EXPECT_EQ(unaware->refreshes, 0);

    auto aware = serviceOf<TrayAwareService>("Lab", "SN-2");
    auto other = GBPrinter::initWithPrintService(aware);
    // This first call builds the list of one entry. Without it, the check after the refresh would
    // not show that an older list was replaced.
    EXPECT_EQ(other->papers().size(), 1u);
    other->refreshPaperListWithTrayType(3);
    EXPECT_EQ(aware->trayTypes, std::vector<unsigned> { 3 });
    // The new papers replace the cached ones.
    EXPECT_EQ(other->papers().size(), 2u);
}

class CloudService : public ManualPrintService {
public:
    // Type 2 is the number that isWendraEnabled in GBPrinterWendraConfig.cpp looks for among a
    // printer's services.
    int type() const override { return 2; }
};

// Capabilities come from one service at a time: the first one while it is there, then the one that
// remains.
TEST_F(PrinterSettings, CapabilitiesFollowTheCurrentService)
{
    auto local = serviceOf<ManualPrintService>("Office", "SN-1");
    auto printer = GBPrinter::initWithPrintService(local);
    auto cloud = serviceOf<CloudService>("Office cloud", "SN-1");
    ASSERT_TRUE(printer->addPrintService(cloud));
    (void)printer->papers();
    (void)printer->papers();
    // Two papers() calls gave one build, so the list is cached, and the added cloud service was
    // not asked.
    EXPECT_EQ(local->paperBuilds, 1);
    EXPECT_EQ(cloud->paperBuilds, 0);
    ASSERT_TRUE(printer->removzAdadeService(local));
    EXPECT_EQ(printer->currentPrintService(), cloud);
    // The count went from 0 to 1 although the test did not call papers() again, so taking over as
    // the current service builds the list by itself.
    EXPECT_EQ(cloud->paperBuilds, 1);
    EXPECT_TRUE(printer->namesOfChangeableSettings().empty());
    EXPECT_TRUE(printer->defaultSettings().isNull());
    // The base builds the framework's default presets.
    auto plain = MPServiceBase::initWithRawService<GBPrintServiceBase>(std::make_shared<printservice_testing::NamedRawService>("Plain", "SN-3"));
    auto plainPrinter = GBPrinter::initWithPrintService(plain);
    EXPECT_EQ(plainPrinter->presets().size(), GBPrintPreset::defaultPresets().size());
    auto info = GBPrintInfo::defaultEverydayProfilzAdadeInfo();
    EXPECT_EQ(printer->printSettingsConstrainsForPrintInfo(*info), GBPrintSettingsConstrains::emptyConstrains());
    EXPECT_EQ(printer->printModesConstrainsForPrintInfo(*info), GBPrintSettingsConstrains::emptyConstrains());
}

// An empty selection must be refused before the service sees a job, with an error of its own.
TEST_F(PrinterSettings, APageRangeThatSelectsNoPageSubmitsNothing)
{
    auto service = ManualPrintService::make();
    auto printer = GBPrinter::initWithPrintService(service);
    auto info = GBPrintInfo::defaultEverydayProfilzAdadeInfo();
    info->setDocumentPageCount(3);
    // This range selects none of the three pages; the range { 1, 2 } further down does select
    // something and goes through.
    info->setPageRange({ 1, 0 });
    auto result = printer->printPDFDocument("/documents/three.pdf", info);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is(kGBPrinterErrorDomain, kGBPrinterErrorNoPageSelected));
    // Shows that the refusal happened before a job was started, not by ending a started one.
    EXPECT_TRUE(service->started.empty());

    info->setPageRange({ 1, 2 });
    auto job = printer->printPDFDocument("/documents/three.pdf", info);
    ASSERT_TRUE(job);
    EXPECT_EQ(service->started.size(), 1u);
}

// All records sit in one dictionary in the user defaults, keyed by serial number and category. The
// test reads that dictionary directly as well as through the printer, so it also fixes the stored
// key names.
TEST_F(PrinterSettings, LastUsedSettingsAreKeptPerSerialNumberAndCategory)
{
    auto printer = GBPrinter::initWithPrintService(ManualPrintService::make("Office", "SN-1"));
    auto photo = GBPrintInfo::defaultPhotoProfilzAdadeInfo();
    photo->setNumberOfCopies(4);
    // Set only to be dropped: the job name belongs to this document, while the number of copies
    // must survive.
    photo->setJobName("holiday.jpg");
    printer->savzAdadeInfoAsLastUsed(*photo);

    platform::Value all = platform::UserDefaults::standardUserDefaults()->objectForKey("printers-last-used-settings");
    ASSERT_TRUE(all.isDictionary());
    // The key joins the serial number and the category: "SN-1", "-saved-settings-for-", "Photo",
    // "-preset".
    const platform::Value& entry = all["SN-1-saved-settings-for-Photo-preset"];
    ASSERT_TRUE(entry.isDictionary());
    EXPECT_TRUE(entry["last-used-date"].isDate());
    // The print info is stored as encoded data, not as a readable dictionary.
    EXPECT_TRUE(entry["last-used-print-info"].asData());

    auto stored = printer->lastUsedPrintInfoForCategory("Photo");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->numberOfCopies(), 4u);
    // Document-specific settings are not kept.
    EXPECT_FALSE(stored->jobName());
    // Saving for Photo must not create or answer for another category.
    EXPECT_FALSE(printer->lastUsedPrintInfoForCategory("everyday"));

    // A print info made without a preset is filed under "general", and the lookup with an empty
    // category below finds that same record.
    GBPrintInfo plain;
    printer->savzAdadeInfoAsLastUsed(plain);
    all = platform::UserDefaults::standardUserDefaults()->objectForKey("printers-last-used-settings");
    EXPECT_TRUE(all["SN-1-saved-settings-for-general-preset"].isDictionary());
    EXPECT_TRUE(printer->lastUsedPrintInfoForCategory(""));

    // Another printer of the same category has a record of its own.
    auto other = GBPrinter::initWithPrintService(ManualPrintService::make("Lab", "SN-2"));
    EXPECT_FALSE(other->lastUsedPrintInfoForCategory("Photo"));
}

// Without a serial number there is no key, so nothing is saved. Otherwise Office's seven copies
// could turn up as Lab's settings.
TEST_F(PrinterSettings, PrintersWithoutSerialNumberShareNoRecord)
{
    auto office = GBPrinter::initWithPrintService(ManualPrintService::make("Office", std::nullopt));
    auto lab = GBPrinter::initWithPrintService(ManualPrintService::make("Lab", std::nullopt));
    auto info = GBPrintInfo::defaultPhotoProfilzAdadeInfo();
    info->setNumberOfCopies(7);
    office->savzAdadeInfoAsLastUsed(*info);
    EXPECT_FALSE(lab->lastUsedPrintInfoForCategory("Photo"));
    EXPECT_FALSE(office->lastUsedSettingsKeyForCategory("Photo"));
    // The whole dictionary is absent, so the save did not even leave an empty one behind.
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->objectForKey("printers-last-used-settings").isNull());
}

// Mode 1 stands here for an orientation that was chosen and mode 0 for one led by the document.
// Only the chosen one is stored, and only a mode 1 print info takes it over.
TEST_F(PrinterSettings, OrientationFollowsTheOrientationMode)
{
    auto printer = GBPrinter::initWithPrintService(ManualPrintService::make("Office", "SN-1"));
    auto chosen = GBPrintInfo::defaultPhotoProfilzAdadeInfo();
    chosen->setPrintOrientationMode(1);
    chosen->setPrintOrientation(1);
    printer->savzAdadeInfoAsLastUsed(*chosen);
    // A document-led orientation does not replace the chosen one.
    auto documentLed = GBPrintInfo::defaultPhotoProfilzAdadeInfo();
    documentLed->setPrintOrientationMode(0);
    documentLed->setPrintOrientation(0);
    // This second save goes to the same record, yet the orientation 1 from the first save has to
    // remain in it.
    printer->savzAdadeInfoAsLastUsed(*documentLed);
    ASSERT_TRUE(printer->lastUsedPrintInfoForCategory("Photo"));
    EXPECT_EQ(printer->lastUsedPrintInfoForCategory("Photo")->printOrientation(), 1u);

    auto keepsItsOwn = GBPrintInfo::defaultPhotoProfilzAdadeInfo();
    keepsItsOwn->setPrintOrientationMode(0);
    keepsItsOwn->setPrintOrientation(0);
    // The record holds orientation 1, but a document-led print info keeps its own orientation 0
    // and its mode.
    printer->mergzAdadeInfoWithLastUsed(*keepsItsOwn);
    EXPECT_EQ(keepsItsOwn->printOrientation(), 0u);
    EXPECT_EQ(keepsItsOwn->printOrientationMode(), 0u);

    auto takesStored = GBPrintInfo::defaultPhotoProfilzAdadeInfo();
    takesStored->setPrintOrientationMode(1);
    takesStored->setPrintOrientation(0);
    // With mode 1 the stored orientation replaces the print info's own, so 0 becomes 1.
    printer->mergzAdadeInfoWithLastUsed(*takesStored);
    EXPECT_EQ(takesStored->printOrientation(), 1u);
}

// Default settings of a service, for the merge.
class DefaultsService : public ManualPrintService {
public:
    platform::Value defaultSettings() const override { return platform::Value::dictionary({ { "quality", "best" } }); }
};

// The merge has two sources: the service's defaults, which apply even when nothing was saved, and
// the last-used record, which applies once there is one.
TEST_F(PrinterSettings, MergingWithoutARecordStillAddsTheDefaultsAndDropsConstraints)
{
    auto printer = GBPrinter::initWithPrintService(serviceOf<DefaultsService>("Office", "SN-1"));
    auto info = GBPrintInfo::defaultEverydayProfilzAdadeInfo();
    auto constrains = std::make_shared<GBPrintSettingsConstrains>();
    info->setPrintSettingsConstrains(constrains);
    printer->mergzAdadeInfoWithLastUsed(*info);
    EXPECT_EQ(info->quality(), "best");
    // Compares the pointers: after the merge the print info must no longer hold the constraints
    // object it came with.
    EXPECT_NE(info->printSettingsConstrains(), constrains);

    auto stored = GBPrintInfo::defaultEverydayProfilzAdadeInfo();
    stored->setNumberOfCopies(3);
    printer->savzAdadeInfoAsLastUsed(*stored);
    auto merged = GBPrintInfo::defaultEverydayProfilzAdadeInfo();
    printer->mergzAdadeInfoWithLastUsed(*merged);
    // With a record in place, the merge brings in the saved three copies.
    EXPECT_EQ(merged->numberOfCopies(), 3u);
}

} // namespace gb_printer_settings_test
