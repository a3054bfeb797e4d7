// The details screen of one alert: which buttons show for the offered
// actions and what index each carries, the cartridges of a group, the help
// button, and that every tap goes to the delegate.

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "supplies/notifications/MPNotificationDetailsViewController.h"
#include "tova/resources/MPTOVAAlertDetails.h"
#include "tova/resources/MPTOVAMarkerColor.h"

namespace notification_details_test {

platform::Value offered(std::initializer_list<std::pair<int, long>> entries)
{
    platform::Value list = platform::Value::array();
    for (const auto& [type, index] : entries)
        list.append(platform::Value::dictionary({ { "type", type }, { "index", static_cast<long long>(index) } }));
    return list;
}

std::shared_ptr<MPAlertInfo> alertWithTitles(std::vector<std::string> titles)
{
    auto alert = std::make_shared<MPAlertInfo>(std::string("cartridgeLow"), 65536);
    alert->setTitle(std::string("cCartridges"));
    platform::Value actions = platform::Value::array();
    for (const auto& title : titles)
        actions.append(platform::Value::dictionary({ { "title", title } }));
    alert->setActions(actions);
    return alert;
}

std::shared_ptr<MPAlertInfo> colouredAlert(std::optional<std::string> colour)
{
    auto alert = std::make_shared<MPAlertInfo>(std::string("cartridgeLow"), 65536);
    if (colour)
        alert->setDetails(platform::Value::dictionary({ { kMPTOVAAlertDetailsMarkerColor,
            platform::Value::array({ platform::Value(std::shared_ptr<platform::Object>(std::make_shared<MPTOVAMarkerColor>(std::string("Black")))),
                platform::Value(std::shared_ptr<platform::Object>(std::make_shared<MPTOVAMarkerColor>(*colour))) }) } }));
    return alert;
}

class Recorder : public IMPNotificationDetailsViewControllerDelegate {
public:
    void notificationDetailsControllerDidTapButtonAtIndex(MPNotificationDetailsViewController&, long index) override { taps.push_back(index); }
    void notificationDetailsControllerWantsToClose(MPNotificationDetailsViewController&) override { ++closes; }
    void notificationDetailsControllerMoreHelpItem(MPNotificationDetailsViewController&, const std::string& item) override { help.push_back(item); }
    std::vector<long> taps;
    int closes { 0 };
    std::vector<std::string> help;
};

TEST(MPNotificationDetailsViewController, OnlyAnAlertHasDetails)
{
    EXPECT_FALSE(MPNotificationDetailsViewController::initWithAlertInfo(MPDeviceStateInfo::stateInfoWithName("trayOpen", 0)));
    EXPECT_FALSE(MPNotificationDetailsViewController::initWithAlertInfo(nullptr));
    auto details = MPNotificationDetailsViewController::initWithAlertInfo(alertWithTitles({}));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->title(), "Notification");
}

TEST(MPNotificationDetailsViewController, TheOfferedActionsChooseTheButtons)
{
    platform::testing::TemporaryContainer container;
    struct Case {
        const char* name;
        platform::Value actions;
        long first, second, third;
    };
    const std::vector<std::string> titles { "cGoToVQTindle", "cOk", "cYes", "cCancelPrint" };
    const Case cases[] = {
        { "none offered", offered({}), -1, -1, -1 },
        { "a single cancelling answer", offered({ { 2, 3 } }), -1, -1, 3 },
        { "a 'no' is cancelling too", offered({ { 3, 3 } }), -1, -1, 3 },
        { "two confirming answers: the later", offered({ { 4, 1 }, { 5, 2 } }), -1, 2, -1 },
        { "all three groups", offered({ { 7, 0 }, { 4, 1 }, { 2, 3 } }), 0, 1, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto details = std::make_shared<MPNotificationDetailsViewController>(alertWithTitles(titles));
        details->setActions(c.actions);
        auto recorder = std::make_shared<Recorder>();
        details->setDelegate(recorder);
        (void)details->view();
        EXPECT_EQ(details->actionButtonIndex(), c.first);
        EXPECT_EQ(details->confirmationButtonIndex(), c.second);
        EXPECT_EQ(details->cancelButtonIndex(), c.third);
        const std::pair<std::shared_ptr<platform::Button>, long> buttons[]
            = { { details->firstButton(), c.first }, { details->secondButton(), c.second }, { details->thirdButton(), c.third } };
        std::vector<long> expectedTaps;
        for (const auto& [button, index] : buttons) {
            EXPECT_EQ(button->isHidden(), index < 0);
            if (index < 0)
                continue;
            EXPECT_EQ(button->currentTitle(), platform::localized(titles[std::size_t(index)]));
            button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
            expectedTaps.push_back(index);
        }
        EXPECT_EQ(recorder->taps, expectedTaps);
    }
}

TEST(MPNotificationDetailsViewController, AGroupShowsItsCartridgesOwnFirst)
{
    platform::testing::TemporaryContainer container;
    auto head = colouredAlert(std::string("Cyan"));
    head->setConsolidatedGroup(1);
    head->setConsolidated({ colouredAlert(std::string("Yellow")), colouredAlert(std::nullopt) });
    auto details = std::make_shared<MPNotificationDetailsViewController>(head);
    (void)details->view();
    const auto names = details->cartridgeImageNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], MPTOVAMarkerColor::imageNameForName("Cyan")) << "the last marker colour counts";
    EXPECT_EQ(names[1], MPTOVAMarkerColor::imageNameForName("Yellow"));
    EXPECT_FALSE(names[2]) << "no marker colour, no image";
    ASSERT_EQ(details->cartridgeViews().size(), 3u);
    EXPECT_TRUE(details->cartridgeViews()[0]->image());
    EXPECT_FALSE(details->cartridgeViews()[2]->image());
    EXPECT_EQ(details->cartridgesTitle()->text(), "Cartridges");
    EXPECT_FALSE(details->cartridgesTitle()->isHidden());

    // Not a group: no cartridges.
    auto single = std::make_shared<MPNotificationDetailsViewController>(colouredAlert(std::string("Cyan")));
    EXPECT_TRUE(single->cartridgeViews().empty());
    EXPECT_TRUE(single->cartridgesTitle()->isHidden());
}

TEST(MPNotificationDetailsViewController, TheHelpButtonShowsWhenTheAlertOffersHelpAndAsksByName)
{
    platform::testing::TemporaryContainer container;
    for (bool available : { false, true }) {
        auto alert = alertWithTitles({});
        alert->setOnlineHelpAvailable(available);
        auto details = std::make_shared<MPNotificationDetailsViewController>(alert);
        auto recorder = std::make_shared<Recorder>();
        details->setDelegate(recorder);
        EXPECT_EQ(details->moreHelpButton()->isHidden(), !available);
        EXPECT_EQ(details->moreHelpButton()->currentTitle(), "Get More Help");
        details->moreHelpButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        EXPECT_EQ(recorder->help, std::vector<std::string>({ "cartridgeLow" }));
        details->dismiss();
        EXPECT_EQ(recorder->closes, 1);
    }
}

} // namespace notification_details_test
