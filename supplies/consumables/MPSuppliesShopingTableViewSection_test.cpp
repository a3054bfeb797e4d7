// The privacy settings' supplies-shopping switch: on for a fresh
// installation, and whatever the user chose afterwards.

#include <algorithm>

#include <gtest/gtest.h>

#include "app/agreements/MPAgreementsViewController.h"
#include "app/agreements/MPPrivacySettingsTableViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "supplies/consumables/MPSuppliesShopingTableViewSection.h"

namespace supplies_shopping_section_test {

TEST(MPSuppliesShopingTableViewSection, OnForAFreshInstallationThenTheUsersChoice)
{
    platform::testing::TemporaryContainer container;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // The rest of the test needs a container without a stored choice; a leftover value would hide
    // whether the section stores its own default.
    ASSERT_TRUE(defaults->objectForKey(kMPPrinterInformationAllowKey).isNull());

    auto first = MPSuppliesShopingTableViewSection::create(false);
    // An assertion that stops the test, because the next check indexes the first cell.
    ASSERT_EQ(first->cells().size(), 1u);
    // Compares shared pointers, so the row must be the very cell that switchCell() keeps, not an
    // equal copy.
    EXPECT_EQ(first->cells()[0], first->switchCell());
    EXPECT_TRUE(first->switchCell()->switchControlState());
    EXPECT_TRUE(defaults->boolForKey(kMPPrinterInformationAllowKey)) << "the first section stores yes";
    EXPECT_EQ(first->switchCell()->labelText(), "Printer Information");
    EXPECT_EQ(first->header()->title(), "SUPPLIES SHOPPING");
    EXPECT_EQ(first->footer()->title(), "Send printer details");

    // Off comes first because on is already stored: each pass therefore has to change the value to
    // succeed.
    for (bool on : { false, true }) {
        SCOPED_TRACE(on ? "turned on" : "turned off");
        first->switchCell()->setSwitchControlState(on);
        // Setting the state and then calling onSwitch() plays the user's flip, which should reach
        // the defaults through the section's delegate method.
        first->switchCell()->onSwitch();
        EXPECT_EQ(defaults->boolForKey(kMPPrinterInformationAllowKey), on);
        // A refusal has to be stored as false and not as a missing value, or the next section's
        // constructor would turn it back on.
        EXPECT_FALSE(defaults->objectForKey(kMPPrinterInformationAllowKey).isNull());
        EXPECT_EQ(MPSuppliesShopingTableViewSection::create(true)->switchCell()->switchControlState(), on) << "a later section shows it";
    }
}

TEST(MPSuppliesShopingTableViewSection, ThePrivacySettingsShowIt)
{
    platform::testing::TemporaryContainer container;
    auto privacy = std::make_shared<MPPrivacySettingsTableViewController>();
    const auto& sections = privacy->sections();
    // Looks for the section by type at any position, so reordering the privacy settings does not
    // break the test.
    EXPECT_TRUE(std::any_of(sections.begin(), sections.end(),
        [](const auto& section) { return std::dynamic_pointer_cast<MPSuppliesShopingTableViewSection>(section) != nullptr; }));
}

} // namespace supplies_shopping_section_test
