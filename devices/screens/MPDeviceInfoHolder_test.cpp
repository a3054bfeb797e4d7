// Device information rows over a basic information holder of the test's
// own: what the cells show, when the rows redraw and ask again, and which
// rows open a picker.

#include <gtest/gtest.h>

#include "core/network/MPIPAddress.h"
#include "devices/MPDeviceStateInfo.h"
#include "devices/MPPrintInterface.h"
#include "devices/screens/MPDeviceInfoHolder.h"
#include "platform/foundation/Device.h"
#include "platform/ui/TableView.h"
#include "ui/MPDynamicStyleTableViewCell.h"

namespace device_info_rows_test {

// A basic holder whose values the test sets and whose requests it counts.
class BasicInfo : public MPBasicDeviceInfo {
public:
    // Requests are only recorded, so no value ever arrives by itself: a test that wants an arrival
    // must call the row's `infoDidRetrieveAttribute`. A request without a name is recorded as an
    // empty string.
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override { asked.push_back(name.value_or("")); }
    platform::Value attributeWithName(const std::optional<std::string>& name) const override
    {
        // An attribute the test has not set answers an empty value.
        auto found = values.find(name.value_or(""));
        return found == values.end() ? platform::Value() : found->second;
    }
    // The name is ignored, so one flag answers for the language and the region alike.
    bool isAttributeSelective(const std::string& name) const override { return selective; }
    std::map<std::string, platform::Value> values;
    // Keeps the order and the repeats, because the tests compare the whole sequence of requests.
    std::vector<std::string> asked;
    bool selective { false };
};

// Rows hold their delegate weakly, so a test has to keep its own shared pointer to this object for
// the count to move.
struct Redraws : MPDeviceInfoHolderDelegate {
    void deviceInfoHolderDidUpdate(MPDeviceInfoHolder&) override { ++count; }
    int count { 0 };
};

// The device gets its address before the information holder is made, so rows start out with a
// reachable printer. The serial number is the one `OneFavorite` answers for.
std::shared_ptr<BasicInfo> infoFor(const std::string& model)
{
    auto device = MPDevice::initWithModelName(model, "Hall", "SN-HALL");
    device->setIPAddresses({ MPIPAddress::addressWithString("127.0.70.1", 9100) });
    auto info = std::make_shared<BasicInfo>();
    EXPECT_TRUE(info->initWithDevice(device));
    return info;
}

std::string detail(const platform::TableViewCellRef& cell)
{
    // A cell of another class gives a marker text instead of a null dereference, so a wrong cell
    // type shows up as a readable mismatch.
    auto dynamic = std::dynamic_pointer_cast<MPDynamicStyleTableViewCell>(cell);
    return dynamic ? dynamic->detailTextLabel()->text() : "<not a value cell>";
}

TEST(MPDeviceInfoHolder, AStatusRowShowsTheTopStatesTitleInAPlainCachedCell)
{
    auto info = infoFor("Example Laserline 5");
    // No arrival is reported in this test, so the text checked below can only come from the row
    // reading the holder's present value while it fills the cell.
    info->values["status"] = platform::Value(std::static_pointer_cast<platform::Object>(MPDeviceStateInfo::readyDeviceStateInfo()));
    auto row = std::make_shared<MPBasicDeviceInfoHolder>("cStatus", "status");
    row->updateWithBasicInfo(info);
    // Handing over the information holder is enough to make the row ask, once, for its own
    // attribute.
    EXPECT_EQ(info->asked, std::vector<std::string> { "status" });
    auto table = platform::makeView<platform::TableView>(platform::Rect { 0, 0, 320, 480 }, platform::TableViewStyle::Grouped);
    auto cell = row->cellForTableView(*table, platform::IndexPath::forRow(0, 0));
    EXPECT_EQ(detail(cell), "Ready") << "the English text of \"cReady\"";
    EXPECT_EQ(cell->selectionStyle(), platform::TableViewCellSelectionStyle::None);
    EXPECT_EQ(cell->accessoryType(), platform::TableViewCellAccessoryType::None);
    // The same path must give back the same cell object, while row 1 of the same section gets a
    // cell of its own.
    EXPECT_EQ(row->cellForTableView(*table, platform::IndexPath::forRow(0, 0)), cell);
    EXPECT_NE(row->cellForTableView(*table, platform::IndexPath::forRow(1, 0)), cell);
}

TEST(MPDeviceInfoHolder, RowsRedrawWhenThePrinterGoesAndAskAgainWhenItComesBack)
{
    auto info = infoFor("Example Laserline 5");
    auto redraws = std::make_shared<Redraws>();
    auto row = std::make_shared<MPBasicDeviceInfoHolder>("cModelName", "makeAndModel");
    row->setDelegate(redraws);
    row->updateWithBasicInfo(info);
    ASSERT_EQ(info->asked.size(), 1u);
    auto device = info->device();

    // Losing the last address makes the printer unavailable, and the posted change tells the row.
    // It redraws at once and asks for nothing, as nobody could answer: one redraw, still one
    // request.
    device->setIPAddresses({});
    device->postDeviceStateDidChange();
    EXPECT_EQ(redraws->count, 1);
    EXPECT_EQ(info->asked.size(), 1u);

    // With the address back the row asks again but does not redraw yet, since the new value has
    // still to arrive. Requests go from 1 to 2 and redraws stay at 1.
    device->setIPAddresses({ MPIPAddress::addressWithString("127.0.70.1", 9100) });
    device->postDeviceStateDidChange();
    EXPECT_EQ(info->asked.size(), 2u);
    EXPECT_EQ(info->asked.back(), "makeAndModel");
    EXPECT_EQ(redraws->count, 1);

    // Its own attribute redraws the basic row; another does not.
    row->infoDidRetrieveAttribute(*info, {}, std::string("makeAndModel"));
    // Of the two reports only the first names this row's attribute, which takes the count from 1
    // to 2 and not to 3.
    row->infoDidRetrieveAttribute(*info, {}, std::string("status"));
    EXPECT_EQ(redraws->count, 2);
}

TEST(MPDeviceInfoHolder, TheLanguageRowIsSelectiveExceptOnTheLaserLine)
{
    struct Case {
        const char* model;
        bool selective;
    };
    // The holder calls the attribute selective in both cases, so the different outcomes come from
    // the model name alone.
    const Case cases[] = { { "Example Laserline 5", true }, { "VQ Rowlite 7", false } };
    for (const auto& c : cases) {
        auto info = infoFor(c.model);
        info->selective = true;
        auto row = std::make_shared<MPSelectiveDeviceInfoHolder>("cLanguage", "language", "MPSupportedElementsViewController");
        row->updateWithBasicInfo(info);
        // The capability is requested for both models, after the row's own attribute: the request
        // does not depend on the row turning out to be selective.
        EXPECT_EQ(info->asked, (std::vector<std::string> { "language", "supportedLanguages" })) << c.model;
        EXPECT_EQ(row->isSelective(), c.selective) << c.model;
        auto table = platform::makeView<platform::TableView>(platform::Rect { 0, 0, 320, 480 }, platform::TableViewStyle::Grouped);
        auto cell = row->cellForTableView(*table, platform::IndexPath::forRow(0, 1));
        // The arrow has to agree with `isSelective`, so a row that opens no picker does not look
        // as if it did.
        EXPECT_EQ(cell->accessoryType(), c.selective ? platform::TableViewCellAccessoryType::DisclosureIndicator : platform::TableViewCellAccessoryType::None) << c.model;
    }
}

TEST(MPDeviceInfoHolder, TheRegionRowRedrawsForItsCapabilityOnly)
{
    auto info = infoFor("Example Laserline 5");
    auto redraws = std::make_shared<Redraws>();
    auto row = std::make_shared<MPSelectiveDeviceInfoHolder>("cCountryRegion", "region", "MPSupportedElementsViewController");
    row->setDelegate(redraws);
    row->updateWithBasicInfo(info);
    // Neither the other row's capability nor the row's own attribute counts here. A basic row, by
    // contrast, redraws for its own attribute.
    row->infoDidRetrieveAttribute(*info, {}, std::string("supportedLanguages"));
    row->infoDidRetrieveAttribute(*info, {}, std::string("region"));
    EXPECT_EQ(redraws->count, 0);
    // For "region" the capability is "countriesAndRegions", the one name of the three that redraws
    // this row.
    row->infoDidRetrieveAttribute(*info, {}, std::string("countriesAndRegions"));
    EXPECT_EQ(redraws->count, 1);
}

// One registered printer; the test registers it by giving an address.
class OneFavorite : public MPCloudPrintFavorites {
public:
    // Registration and address are one state here: the printer counts as registered exactly while
    // `email` holds a value.
    bool isPrinterRegisteredWithSerialNumber(const std::string& serial) const override { return email && serial == "SN-HALL"; }
    std::optional<std::string> registeredEmailForPrinterSerialNumber(const std::string& serial) const override
    {
        return serial == "SN-HALL" ? email : std::nullopt;
    }
    std::optional<std::string> email;
};

TEST(MPDeviceInfoHolder, TheEmailRowShowsOffUntilEmailPrintingIsActivated)
{
    auto favorites = std::make_shared<OneFavorite>();
    // The favorites are set on the class and not on one interface, so they would outlive this
    // test. The last line of the test takes them away again.
    MPPrintInterface::setCloudPrintFavorites(favorites);
    auto info = infoFor("Example Inkline 3");
    // The interface carries the serial number that `OneFavorite` recognises; with another one the
    // row would stay at "Off" even after the address is set.
    info->device()->addInterface(MPInterface::interfaceWithIdentifier(MPPrintInterface::kIdentifier, std::string("SN-HALL")));
    auto redraws = std::make_shared<Redraws>();
    auto row = std::make_shared<MPWendraDeviceInfoHolder>("cEmail", "email");
    row->setDelegate(redraws);
    row->updateWithBasicInfo(info);
    ASSERT_TRUE(row->WendraInfo());
    // The count is already 1 when `updateWithBasicInfo` returns, so a delegate must be set before
    // that call if it is to hear of the first answer.
    EXPECT_EQ(redraws->count, 1) << "the address is answered at once";
    auto table = platform::makeView<platform::TableView>(platform::Rect { 0, 0, 320, 480 }, platform::TableViewStyle::Grouped);
    auto cell = row->cellForTableView(*table, platform::IndexPath::forRow(0, 2));
    EXPECT_EQ(detail(cell), "Off") << "the English text of \"cOff\"";
    EXPECT_EQ(cell->accessoryType(), platform::TableViewCellAccessoryType::None);

    favorites->email = "hall@print.example.com";
    row->updateWithBasicInfo(info); // a new holder for the same device asks again
    // One redraw for each of the two updates.
    EXPECT_EQ(redraws->count, 2);
    // The path is the one used for "Off", so the cell kept for it must show the new address and
    // not its first text.
    EXPECT_EQ(detail(row->cellForTableView(*table, platform::IndexPath::forRow(0, 2))), "hall@print.example.com");
    MPPrintInterface::setCloudPrintFavorites(nullptr);
}

} // namespace device_info_rows_test
