/*
 * Checks how user actions map between number, name and title, and how alert details are read from
 * XML and written back. The details test uses one sample with repeated, unknown and missing
 * elements, then compares the written text as a whole, so a change in order or prefix makes it
 * fail.
 */
#include <gtest/gtest.h>

#include "tova/resources/MPTOVAAlertDetails.h"
#include "tova/resources/MPTOVAMarkerColor.h"
#include "tova/resources/MPTOVAUserAction.h"
#include "tova/testing/TOVAResourceCoding.h"

using tovatest::decodeResource;

// Each row is checked in both directions: the number must give the name and title, and the name
// read from XML must give the number. A null title stands for an action that has none.
TEST(MPTOVAUserAction, TypesNamesAndTitles)
{
    const struct {
        int type;
        const char* name;
        const char* title;
    } cases[] = {
        { 1, "acknowledgeConsumableState", "cDismiss" },
        { 2, "pressCancel", "cCancelPrint" },
        { 3, "pressNo", "cNo" },
        { 4, "pressOK", "cOk" },
        { 5, "pressYes", "cYes" },
        { 6, "powerCycle", nullptr },
    };
    for (const auto& c : cases) {
        auto made = MPTOVAUserAction::initWithType(c.type);
        ASSERT_TRUE(made) << c.type;
        EXPECT_EQ(made->name(), c.name);
        EXPECT_EQ(made->title(), c.title ? std::optional<std::string>(c.title) : std::nullopt);
        auto read = decodeResource<MPTOVAUserAction>(std::string("<ad:AlertDetailsUserAction xmlns:ad=\"a\">") + c.name
            + "</ad:AlertDetailsUserAction>");
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->type(), c.type);
        // The two actions are separate objects, so this compares their contents and not their
        // addresses.
        EXPECT_TRUE(*read == *made);
    }
    // 0 and 7 are the nearest numbers outside the range 1 to 6 in the table.
    EXPECT_FALSE(MPTOVAUserAction::initWithType(0));
    EXPECT_FALSE(MPTOVAUserAction::initWithType(7));
    // The text differs from "pressOK" only in case, which shows that names are matched exactly.
    EXPECT_FALSE(decodeResource<MPTOVAUserAction>("<UserAction>pressok</UserAction>")) << "unknown names give no action";
    // Type 6 has no title, and its localised title is then an empty string and not nothing.
    EXPECT_EQ(MPTOVAUserAction::initWithType(6)->localizedTitle(), "");
}

TEST(MPTOVAAlertDetails, ReadsListsAndTextsAndWritesThemInThePrintersOrder)
{
    auto details = decodeResource<MPTOVAAlertDetails>(R"(<ad:AlertDetails xmlns:ad="a">
        <ad:AlertDetailsUserAction>pressOK</ad:AlertDetailsUserAction>
        <ad:AlertDetailsUserAction>acknowledgeConsumableState</ad:AlertDetailsUserAction>
        <ad:AlertDetailsUserAction>shrug</ad:AlertDetailsUserAction>
        <ad:AlertDetailsJamLocation>rear</ad:AlertDetailsJamLocation>
        <ad:AlertDetailsMarkerColor>Cyan</ad:AlertDetailsMarkerColor>
        <ad:AlertDetailsMarkerColor>Black</ad:AlertDetailsMarkerColor>
        <ad:AlertDetailsConsumableTypeEnum>ink</ad:AlertDetailsConsumableTypeEnum>
        <ad:AlertDetailsUnknownThing>x</ad:AlertDetailsUnknownThing>
        </ad:AlertDetails>)");
    ASSERT_TRUE(details);
    const auto& read = details->details();
    ASSERT_TRUE(read.isDictionary());
    // Three action elements go in, but "shrug" is no known name and is left out of the list.
    ASSERT_EQ(read[kMPTOVAAlertDetailsUserAction].count(), 2u);
    // Index 1 holds type 1 and follows pressOK, type 4, so the order is that of the document and
    // not of the numbers.
    EXPECT_EQ(read[kMPTOVAAlertDetailsUserAction].at(1).as<MPTOVAUserAction>()->type(), 1);
    ASSERT_EQ(read[kMPTOVAAlertDetailsMarkerColor].count(), 2u);
    EXPECT_EQ(read[kMPTOVAAlertDetailsMarkerColor].at(1).as<MPTOVAMarkerColor>()->name(), "Black");
    // A key of the list kind gives an array even for a single element, while the jam location
    // below is a plain string.
    EXPECT_EQ(read["AlertDetailsConsumableTypeEnum"], platform::Value::array({ "ink" }));
    EXPECT_EQ(read["AlertDetailsJamLocation"], platform::Value("rear"));
    EXPECT_FALSE(read.contains("AlertDetailsUnknownThing"));
    EXPECT_FALSE(read.contains("AlertDetailsMarkerLocation"));

    MPXMLCoder coder;
    auto body = coder.serializeRootObject(*details, "ad:AlertDetails", { { "xmlns:ad", "a" } });
    ASSERT_TRUE(body);
    // The actions come first in the input but last here, after colours, consumable type and jam
    // location. Within one key the order of reading is kept, so Cyan stays before Black.
    EXPECT_EQ(platform::stringFromData(*body),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ad:AlertDetails xmlns:ad=\"a\">"
        "<ad:AlertDetailsMarkerColor>Cyan</ad:AlertDetailsMarkerColor><ad:AlertDetailsMarkerColor>Black</ad:AlertDetailsMarkerColor>"
        "<ad:AlertDetailsConsumableTypeEnum>ink</ad:AlertDetailsConsumableTypeEnum>"
        "<ad:AlertDetailsJamLocation>rear</ad:AlertDetailsJamLocation>"
        "<ad:AlertDetailsUserAction>pressOK</ad:AlertDetailsUserAction>"
        "<ad:AlertDetailsUserAction>acknowledgeConsumableState</ad:AlertDetailsUserAction></ad:AlertDetails>");

    // An element without children is read successfully and leaves the details null.
    EXPECT_TRUE(decodeResource<MPTOVAAlertDetails>("<AlertDetails/>")->details().isNull());
}
