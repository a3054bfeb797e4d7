// The wireless set-up's message, network list and pass-phrase screens on
// their own, in a window: the message page's buttons, HTML and links; the
// network list's merge of a new list (deleted, moved, inserted and
// repeated networks), its empty view and its refresh; the list screen's
// not-listed and help overlays with their analytics; the pass-phrase
// screen's proposal of the former network, its character and length rules
// judged on the stored form, and the stored hexadecimal key.

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <set>

#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "discovery/screens/MPSelectionTestSupport.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "setup/wireless/screens/MPWSOWConnectPrinterToNetworkViewController.h"
#include "setup/wireless/screens/MPWSOWConnectingViewController.h"
#include "setup/wireless/screens/MPWSOWLightHTML.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "setup/wireless/testing/AnalyticsHits.h"
#include "tova/resources/MPStringValue.h"
#include "tova/resources/MPTOVACapability.h"

namespace wsow_screens_test {

using wsow_testing::Hits;

using Networks = std::vector<std::shared_ptr<MPNetworkInfo>>;

// Expected texts go through the same kind of key lookup as the screens' own, so the checks compare
// resolved texts and don't depend on the wording or the language of any string.
std::string L(const char* key)
{
    return selection_screens::localized(key);
}

// A network as the wizard lists it: the SSID as hexadecimal text, the
// pass phrase empty under the printer's capability (WPA: 63 bytes).
std::shared_ptr<MPNetworkInfo> network(const std::string& name, MPEncryptionType encryption = MPEncryptionTypeWPA2,
    std::uint32_t signal = 5, std::uint32_t keyBytes = 63)
{
    // Each call makes a new record. Two calls with one name give two pointers with equal SSID
    // values, and the merge and "same network" tests rely on this to tell matching by value from
    // matching by identity.
    auto info = std::make_shared<MPNetworkInfo>();
    std::string hex;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Read as unsigned char: a byte of 0x80 or more, such as the C3 in the broken names below,
    // would be negative in a signed char and index outside the digit table. High nibble first, so
    // "Home" becomes 486F6D65.
    for (unsigned char c : name) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    info->setSSID(MPStringValue::initWithValue(hex, std::make_shared<MPTOVAStringCapability>(MPCapabilityTypeHexBinary, MPCapabilityAccessReadWrite, 32)));
    info->setHumanReadableSSID(name);
    info->setEncryptionType(encryption);
    info->setSignalStrength(signal);
    // The pass phrase is present but empty, so tests can call passPhrase()->value() before
    // anything has been stored. keyBytes counts bytes, while the stored text has two digits for
    // each of them.
    info->setPassPhrase(MPStringValue::initWithValue(std::string(),
        std::make_shared<MPTOVAStringCapability>(MPCapabilityTypeHexBinary, MPCapabilityAccessReadWrite, keyBytes)));
    return info;
}

// Flattens a list to its readable names in order, so that a whole list can be compared in one
// expectation. A record without a readable name shows as "?" and still takes its place, which
// keeps the length right.
std::vector<std::string> names(const Networks& networks)
{
    std::vector<std::string> out;
    for (const auto& n : networks)
        out.push_back(n->humanReadableSSID().value_or("?"));
    return out;
}

// --- Message page

class MessageOwner : public IMPMOOBEContentViewControllerDelegate, public IMPMessageAndButtonsViewControllerDelegate {
public:
    // The flag decides whether this delegate claims to have the optional link operation. The
    // operation itself is implemented either way, so a page that failed to ask first would leave
    // an "open" entry in taps.
    explicit MessageOwner(bool opensURLs) : m_opensURLs(opensURLs) { }
    void ZIZURContentViewControllerDidFinish(platform::ViewController&) override { }
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool) override { }
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    void messageAndButtonsViewControllerLeftButtonTouched(MPMessageAndButtonsViewController&) override { taps.push_back("left"); }
    void messageAndButtonsViewControllerRightButtonTouched(MPMessageAndButtonsViewController&) override { taps.push_back("right"); }
    bool implementsMessageAndButtonsViewControllerWantsToOpenURL() const override { return m_opensURLs; }
    void messageAndButtonsViewControllerWantsToOpenURL(MPMessageAndButtonsViewController&, const platform::URL& url) override
    {
        taps.push_back("open " + url.absoluteString());
    }
    // One log for buttons and links together, so that comparing it checks the order and the number
    // of calls as well as their kind.
    std::vector<std::string> taps;

private:
    bool m_opensURLs;
};

// Runs each case through a page of its own: lay out, check the right button and the margin, touch
// the visible buttons, follow the links found in the message, then compare everything the owner
// heard with one expected sequence.
TEST(MessageAndButtons, ButtonsLinksAndWidths)
{
    struct Case {
        const char* what;
        std::optional<std::string> right;
        std::string left;
        std::string message;
        bool opensURLs;
        bool rightShown;
        // The margin expected from buttonsMargin() after layout: 20 where the titles fit, 6 where
        // "Leave the set-up at once" needs a wider button.
        double margin;
        // What the owner should hear from links, after the button entries. In the web address case
        // the full stop that ends the sentence is not part of the address: "help." in the text
        // gives "/help" in the log.
        std::vector<std::string> linkTapped;
    };
    const std::vector<Case> cases {
        { "one button", std::nullopt, "Close", "Plain text.", true, false, 20, {} },
        { "two buttons", std::string("Retry"), "Exit Setup", "Plain text.", true, true, 20, {} },
        { "a web address is a link", std::nullopt, "Close", "See https://example.com/help. Then retry.", true, false, 20,
            { "open https://example.com/help" } },
        { "a delegate without the link operation hears nothing", std::nullopt, "Close", "See www.example.com now", false, false, 20, {} },
        { "a title too wide widens the button", std::string("Retry"),
            "Leave the set-up at once", "Text", true, true, 6, {} },
    };
    // One window serves all the cases; each case replaces its root view controller.
    auto window = selection_testing::makeWindow(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto owner = std::make_shared<MessageOwner>(c.opensURLs);
        auto page = MPMessageAndButtonsViewController::create("Title", c.message, c.left, c.right, false, false);
        page->setDelegate(owner);
        window->setRootViewController(page);
        // Frames and the margin are read straight afterwards, so layout has to be forced here and
        // not left to a later pass.
        window->layoutIfNeeded();
        EXPECT_EQ(page->rightButton->isHidden(), !c.rightShown);
        EXPECT_EQ(page->buttonsMargin(), c.margin);
        // Only the narrow-margin case checks the width against the title. Half a point of slack
        // allows for rounding of the laid-out frame.
        if (c.margin == 6)
            EXPECT_GE(page->leftButton->frame().width() + 0.5, wsow_screens::buttonWidthForTitle(*page->leftButton));
        page->leftButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        if (c.rightShown)
            page->rightButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        std::vector<std::string> expected { "left" };
        if (c.rightShown)
            expected.push_back("right");
        // Follows every link the label found, not just the expected one, so a stretch of text
        // wrongly taken for a link would add an "open" entry and fail the comparison below.
        for (const auto& link : page->messageLabel->links())
            page->linkLabel(*page->messageLabel, link->url);
        expected.insert(expected.end(), c.linkTapped.begin(), c.linkTapped.end());
        EXPECT_EQ(owner->taps, expected);
        // The preferred height has to reach beyond the buttons' bottom edge, or a container sized
        // by it would cut them off.
        EXPECT_GT(page->preferredContentSize().height, page->leftButton->frame().maxY());
    }
}

// Checks the conversion at the edges of the bold run as well as its text: tags vanish, an entity
// becomes its character and a line break tag becomes a newline.
TEST(MessageAndButtons, LightHTMLBoldsOnlyTheMarkedWord)
{
    const platform::Font regular = platform::Font::systemFont(16);
    const platform::Font bold = platform::Font::boldSystemFont(16);
    auto text = wsow_screens::attributedStringFromLightHTML("Tap <b>Settings</b> &amp; then Wi-Fi.<br>Come back.", regular, bold);
    EXPECT_EQ(text.string(), "Tap Settings & then Wi-Fi.\nCome back.");
    // "Tap " puts the word at index 4, so its eight letters run from 4 to 11. Index at + 7 is the
    // final "s", still bold, and at + 8 is the space after it, regular again.
    const auto at = text.string().find("Settings");
    EXPECT_EQ(text.attributesAt(at).font, bold);
    EXPECT_EQ(text.attributesAt(at + 7).font, bold);
    EXPECT_EQ(text.attributesAt(0).font, regular);
    EXPECT_EQ(text.attributesAt(at + 8).font, regular);
    EXPECT_TRUE(wsow_screens::attributedStringFromLightHTML("", regular, bold).empty());
    // A tag left open must not swallow the text that follows it.
    EXPECT_EQ(wsow_screens::attributedStringFromLightHTML("<b>unclosed", regular, bold).string(), "unclosed");
}

// --- Network list

class ListOwner : public IMPNetworkListTableViewControllerDelegate {
public:
    // Keeps the record itself, not a copy, so a test can check that the list hands over the very
    // object it was given.
    void networkListTableViewControllerDidSelectNetwork(MPNetworkListTableViewController&, const std::shared_ptr<MPNetworkInfo>& n) override
    {
        selected = n;
    }
    void networkListTableViewControllerWantsRefresh(MPNetworkListTableViewController&) override { ++refreshes; }
    std::shared_ptr<MPNetworkInfo> selected;
    int refreshes { 0 };
};

// Applies two lists in turn to a fresh controller and then compares three things that must agree:
// the controller's networks, the table's row count and the text in the visible cells.
TEST(NetworkListTable, MergesANewListRowByRow)
{
    struct Case {
        const char* what;
        // The list applied first. Where it is empty, the second list is the first to hold any
        // network.
        std::vector<std::string> first;
        std::vector<std::string> second;
        // The names expected after the second update. In the repeated case A starts at row 0, the
        // new list B, A, B, A, C keeps the first occurrence of each name, and A ends at row 1
        // between B and C.
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases {
        { "first list taken as it is", {}, { "B", "A", "C" }, { "B", "A", "C" } },
        { "a vanished network's row goes", { "A", "B", "C" }, { "A", "C" }, { "A", "C" } },
        { "a new network is inserted at its index", { "A", "C" }, { "A", "B", "C" }, { "A", "B", "C" } },
        { "moves follow the new order", { "A", "B", "C" }, { "C", "A", "B" }, { "C", "A", "B" } },
        { "everything replaced", { "A", "B" }, { "X", "Y", "Z" }, { "X", "Y", "Z" } },
        { "repeated SSIDs (several access points) show once", { "A" }, { "B", "A", "B", "A", "C" }, { "B", "A", "C" } },
        { "a first list with repeats shows each once", {}, { "A", "A", "A" }, { "A" } },
        { "emptied", { "A", "B" }, {}, {} },
    };
    auto window = selection_testing::makeWindow(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = std::make_shared<MPNetworkListTableViewController>();
        window->setRootViewController(list);
        // Loads and lays out the table before the first update, so that the second list is merged
        // into a table already on screen.
        window->layoutIfNeeded();
        Networks first;
        for (const auto& name : c.first)
            first.push_back(network(name));
        list->updateWithNetworks(first);
        // New records again, even for names in both lists; a network that stays can't be
        // recognised by its pointer.
        Networks second;
        for (const auto& name : c.second)
            second.push_back(network(name));
        list->updateWithNetworks(second);
        EXPECT_EQ(names(list->networks()), c.shown);
        auto table = list->tableView();
        // Fatal on purpose: the loop below looks up the expected name by row, and a table with too
        // many rows would run past the end of the expected list.
        ASSERT_EQ(table->numberOfRowsInSection(0), int(c.shown.size())) << "the table agrees with the networks";
        window->layoutIfNeeded();
        // Only cells on screen exist to be checked. Each is looked up by its own index path, as
        // the order of visibleCells() is not relied on.
        for (const auto& cell : table->visibleCells()) {
            auto path = table->indexPathForCell(cell.get());
            ASSERT_TRUE(path);
            EXPECT_EQ(cell->textLabel().text(), c.shown.at(std::size_t(path->row)));
        }
        // The section title is there exactly when at least one row is shown.
        EXPECT_EQ(list->titleForHeader(*table, 0).has_value(), !c.shown.empty());
    }
}

// Follows one list controller through its states: empty, filled, filled again with newer records,
// refreshing, emptied, and filled once more for a selection. The order matters, since each step
// starts from what the last one left.
TEST(NetworkListTable, KeepsTheShownRecordEmptyViewRefreshAndCells)
{
    auto window = selection_testing::makeWindow(false);
    auto owner = std::make_shared<ListOwner>();
    auto list = std::make_shared<MPNetworkListTableViewController>();
    list->setDelegate(owner);
    window->setRootViewController(list);
    window->layoutIfNeeded();
    auto table = list->tableView();

    // Empty: the no-networks message fills the list, no section title.
    list->updateWithNetworks({});
    EXPECT_FALSE(list->titleForHeader(*table, 0));
    // The empty message is placed as the section's header view and given the list's whole height,
    // so it needs no row and the row count stays at zero.
    EXPECT_EQ(list->viewForHeader(*table, 0), list->noNetworksController()->view());
    EXPECT_EQ(list->heightForHeader(*table, 0), list->view()->bounds().height());
    EXPECT_EQ(list->noNetworksController()->messageLabel->text(), L("cWSOWNoNetworksMessage"));

    // A network that stays at its index keeps the record first shown.
    auto weak = network("Home", MPEncryptionTypeWPA2, 1);
    auto open = network("Cafe", MPEncryptionTypeNone, 5);
    list->updateWithNetworks({ weak, open });
    // Same names in the same order but new records, so nothing moves and no row is inserted or
    // deleted.
    list->updateWithNetworks({ network("Home", MPEncryptionTypeWPA2, 5), network("Cafe", MPEncryptionTypeNone, 5) });
    EXPECT_EQ(list->networks().front(), weak);
    EXPECT_EQ(list->titleForHeader(*table, 0), L("cWSOWAvailableNetworks"));

    // Cells: the readable name, the signal icon and the bubble.
    window->layoutIfNeeded();
    // Fetched only after layout, because the table has a cell to return only for a row it has laid
    // out.
    auto home = std::dynamic_pointer_cast<MPNetworkListTableViewCell>(table->cellForRow(platform::IndexPath::forRow(0, 0)));
    auto cafe = std::dynamic_pointer_cast<MPNetworkListTableViewCell>(table->cellForRow(platform::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(home && cafe);
    EXPECT_TRUE(home->networkProtected());
    EXPECT_FALSE(cafe->networkProtected());
    // Still the icon for strength 1, though the latest list reported 5: the cell draws from the
    // record that was kept.
    EXPECT_EQ(home->signalStrengthIcon(), platform::Image::named("Wi-Fi-Signal-1"));

    // Pull to refresh: the spinner runs until the next list, whatever it holds.
    list->notifyWantsRefresh();
    EXPECT_EQ(owner->refreshes, 1);
    EXPECT_TRUE(list->isLoading());
    // An empty answer has to end the loading state too, or a search that found nothing would leave
    // the spinner running.
    list->updateWithNetworks({});
    EXPECT_FALSE(list->isLoading());

    // The refresh above left the list empty, so a row has to be put back before row 0 can be
    // selected.
    list->updateWithNetworks({ open });
    list->didSelectRow(*table, platform::IndexPath::forRow(0, 0));
    EXPECT_EQ(owner->selected, open);
}

// --- Network list screen

class ScreenOwner : public IMPMOOBEContentViewControllerDelegate, public IMPWSOWNetworkListViewControllerDelegate {
public:
    void ZIZURContentViewControllerDidFinish(platform::ViewController&) override { calls.push_back("finish"); }
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool animated) override
    {
        // Records the animated flag as well, since the screen's exit is expected to ask for a
        // dismissal without animation.
        calls.push_back(animated ? "dismiss animated" : "dismiss");
    }
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    void networkListViewControllerDidSelectNetwork(MPWSOWNetworkListViewController&, const std::shared_ptr<MPNetworkInfo>& n) override
    {
        calls.push_back("select " + n->humanReadableSSID().value_or(""));
    }
    void networkListViewControllerWantsRefresh(MPWSOWNetworkListViewController&) override { calls.push_back("refresh"); }
    // Calls of both delegate interfaces in one log, in the order they arrive.
    std::vector<std::string> calls;
};

// Walks the screen through its overlays: not listed with exit, not listed with retry, then help.
// The owner's calls are checked at each step, the analytics once at the end.
TEST(NetworkListScreen, NotListedAndHelpOverlays)
{
    // Set up before the screen is shown, because the first hit expected below is the screen's own
    // view.
    Hits hits;
    auto window = selection_testing::makeWindow(false);
    auto owner = std::make_shared<ScreenOwner>();
    auto screen = std::make_shared<MPWSOWNetworkListViewController>();
    screen->setDelegate(owner);
    window->setRootViewController(std::make_shared<platform::NavigationController>(screen));
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    EXPECT_EQ(screen->titleLabel->text(), L("cWSOWConnectToNetwork"));
    EXPECT_EQ(screen->networkNotListedButton->titleLabel().text(), L("cNetworkNotListed"));

    // Not listed, then Exit Setup: the owner hears the user leave.
    screen->networkNotListedButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    // The local pointer keeps the message alive after the screen drops it, so its delegate can
    // still be inspected once the overlay has gone.
    auto message = screen->networkNotListedMessageController();
    ASSERT_TRUE(message && screen->overlayController());
    EXPECT_EQ(message->titleText(), L("cNetworkNotListed"));
    EXPECT_EQ(message->messageText(), L("cWSOWMakeSureYourWiFi"));
    EXPECT_EQ(message->rightButtonTitle(), L("cRetry"));
    message->leftButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    // The whole log is compared, so the exit must produce one call and nothing besides it.
    EXPECT_EQ(owner->calls, std::vector<std::string> { "dismiss" });
    EXPECT_FALSE(screen->overlayController());
    EXPECT_FALSE(message->delegate()) << "the dismissed message is let go";

    // Not listed, then Retry: progress until the next list, and a refresh.
    screen->networkNotListedButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    screen->networkNotListedMessageController()->rightButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(owner->calls.back(), "refresh");
    ASSERT_TRUE(screen->progressController());
    EXPECT_EQ(screen->progressController()->message(), L("cRetrievingEllipsis"));
    // The arrival of a list is what ends the progress overlay; the refresh request alone leaves it
    // up.
    screen->updateWithNetworks({ network("Home") });
    EXPECT_FALSE(screen->progressController());

    // Help: one Close button that only closes.
    screen->onTooltipButton();
    ASSERT_TRUE(screen->messageController());
    EXPECT_EQ(screen->messageController()->titleText(), L("cSelectWiFiNetwork"));
    EXPECT_FALSE(screen->messageController()->rightButtonTitle());
    screen->messageController()->leftButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_FALSE(screen->overlayController());
    // Still the two calls from before, "dismiss" and "refresh": neither the new list nor opening
    // and closing the help adds one.
    EXPECT_EQ(owner->calls.size(), 2u);

    // A set, so order and repeats don't count. The not-listed page was opened twice, yet its view
    // stands here once.
    const std::set<std::string> expected { "view /zizur/connect/select-network", "view /zizur/network-not-listed",
        "view /zizur/connect/select-wifi-info", "event Zizur-message-screens/Exit-Setup/Network-not-listed-screen",
        "event Zizur-message-screens/Retry/Network-not-listed-screen" };
    EXPECT_EQ(hits.waitFor(expected), expected);
}

// --- Pass-phrase screen

class StageDouble : public IMPMOOBEContentViewControllerDelegate, public IMPWSOWConnectPrinterToNetworkViewControllerDelegate {
public:
    // Stands in for the set-up stage that owns the pass-phrase screen. "finish" means the network
    // was handed over, "refresh" and "dismiss" come from the network list and are passed on by the
    // screen.
    void ZIZURContentViewControllerDidFinish(platform::ViewController&) override { calls.push_back("finish"); }
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool) override { calls.push_back("dismiss"); }
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    void connectPrinterToNetworkControllerWantsToRefreshNetworkList(MPWSOWConnectPrinterToNetworkViewController&) override
    {
        calls.push_back("refresh");
    }
    std::vector<std::string> calls;
};

// A pass-phrase screen in a window with its stage, ready for a first list. It holds all three
// objects, so they live as long as the test's variable does.
struct PassPhraseScreen {
    explicit PassPhraseScreen(std::optional<std::string> preferred)
    {
        // The delegate and the preferred SSID go in before the window shows the screen, so both
        // are in place when its view loads and when the first list arrives.
        screen->setDelegate(stage);
        screen->setPreferredNetworkSSID(std::move(preferred));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    // Sends the text through the window to the focused field, as a keyboard would, so the field's
    // character filter takes part. Setting the text directly would pass it by.
    void type(const std::string& text)
    {
        (void)screen->networkPasswordTextField->becomeFirstResponder();
        window->typeText(text);
    }
    void clear()
    {
        // The change handler is called by hand after the text is set from code, so that the
        // buttons' states follow the now empty field.
        screen->networkPasswordTextField->setText("");
        screen->onTextDidChange();
    }
    // These initialisers run before the constructor's body, which is why it can use all three at
    // once.
    std::shared_ptr<platform::Window> window = selection_testing::makeWindow(false);
    std::shared_ptr<StageDouble> stage = std::make_shared<StageDouble>();
    std::shared_ptr<MPWSOWConnectPrinterToNetworkViewController> screen = std::make_shared<MPWSOWConnectPrinterToNetworkViewController>();
};

// Covers the choice made when a list arrives: a former network found in it is taken as the current
// one, and in every other case the network list is presented for the user to pick from.
TEST(ConnectPrinterToNetwork, ProposesTheFormerNetworkOrPresentsTheList)
{
    struct Case {
        const char* what;
        std::optional<std::string> preferred;
        std::vector<std::string> offered;
        bool listPresented;
    };
    const std::vector<Case> cases {
        { "the former network is seen", std::string("HomeNet"), { "Zeta", "HomeNet", "alpha" }, false },
        { "the former network is not seen", std::string("Elsewhere"), { "Zeta", "HomeNet" }, true },
        { "no former network", std::nullopt, { "HomeNet" }, true },
        { "an empty list", std::string("HomeNet"), {}, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PassPhraseScreen s { c.preferred };
        // Before any list has arrived the screen shows activity and GO is off, as there is no
        // network yet to join.
        EXPECT_TRUE(s.screen->showsActivity());
        EXPECT_FALSE(s.screen->goButton->isEnabled());
        Networks offered;
        for (const auto& name : c.offered)
            offered.push_back(network(name));
        s.screen->updateWithNetworks(offered);
        EXPECT_FALSE(s.screen->showsActivity());
        EXPECT_EQ(s.screen->networkListIsPresenting(), c.listPresented);
        EXPECT_EQ(bool(s.screen->presentedViewController()), c.listPresented);
        if (!c.listPresented) {
            // Fatal, so that a proposal that was not made stops the test here and the checks on
            // its name and field don't run.
            ASSERT_TRUE(s.screen->currentNetworkInfo());
            EXPECT_EQ(s.screen->networkNameLabel->text(), *c.preferred);
            EXPECT_FALSE(s.screen->networkPasswordTextField->isHidden());
        }
        // Sorted by SSID value, the hexadecimal text of the name's bytes,
        // compared case-insensitively: byte order, so "alpha" (61…) last.
        if (c.offered.size() == 3)
            EXPECT_EQ(names(s.screen->networks()), (std::vector<std::string> { "HomeNet", "Zeta", "alpha" }));
        // The list controller must offer the same networks in the same sorted order, whether or
        // not it is being presented.
        EXPECT_EQ(names(s.screen->networkListController()->tableViewController()->networks()), names(s.screen->networks()));
    }
}

// Judges the length in bytes after encoding, not in characters. Each case is typed into the same
// screen, GO is pressed, and the stage and the stored key show whether it was accepted.
TEST(ConnectPrinterToNetwork, PassPhraseRulesOnTheStoredForm)
{
    // Capability of 63 bytes (126 hexadecimal digits).
    struct Case {
        const char* what;
        std::string typed;
        bool go;
    };
    const std::string e_acute = "\xC3\xA9"; // one character, two bytes
    const std::vector<Case> cases {
        { "empty", "", false },
        { "63 characters", std::string(63, 'k'), true },
        { "64 characters", std::string(64, 'k'), false },
        { "62 plain and one of code point 233: 64 bytes", std::string(62, 'k') + e_acute, false },
        { "61 plain and one of code point 233: 63 bytes", std::string(61, 'k') + e_acute, true },
    };
    PassPhraseScreen s { std::string("HomeNet") };
    s.screen->updateWithNetworks({ network("HomeNet") });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s.clear();
        s.type(c.typed);
        // Over-long text stays in the field as typed; the length limit shows in GO, not in what
        // may be entered.
        EXPECT_EQ(s.screen->networkPasswordTextField->text(), c.typed);
        EXPECT_EQ(s.screen->goButton->isEnabled(), c.go);
        EXPECT_EQ(s.screen->hidePasswordButton->isEnabled(), !c.typed.empty());
        // Taken as a copy just before GO. An accepted case may leave its key in the record, so
        // "nothing stored" has to mean unchanged, not empty.
        const auto before = s.screen->currentNetworkInfo()->passPhrase()->value();
        // Calls the handler directly, even where the button is disabled, so the handler itself has
        // to refuse a bad key.
        s.screen->onGoButton();
        EXPECT_EQ(s.stage->calls.empty(), !c.go) << "a refused key is never handed over";
        if (!c.go)
            EXPECT_EQ(s.screen->currentNetworkInfo()->passPhrase()->value(), before) << "nothing stored";
        // Every case starts with an empty log, or an earlier "finish" would count against the next
        // refused key.
        s.stage->calls.clear();
    }

    // Characters above code point 255 cannot be typed or pasted; deleting always can.
    s.clear();
    s.type("ab");
    s.type("\xF0\x9F\x98\x80"); // an emoji
    s.type("\xE2\x82\xAC");     // the euro sign, 8364
    s.type(e_acute);
    // The emoji and the euro sign are dropped whole, while the accented letter, code point 233, is
    // within the limit of 255 and stays.
    EXPECT_EQ(s.screen->networkPasswordTextField->text(), "ab" + e_acute);
    // An empty replacement is a deletion. This only asks whether it would be allowed and removes
    // nothing, so the "a" is still there when GO is pressed below.
    EXPECT_TRUE(s.screen->shouldChangeCharacters(*s.screen->networkPasswordTextField, 0, 1, ""));
    EXPECT_FALSE(MPWSOWConnectPrinterToNetworkViewController::passPhraseCharactersAllowed("\xC3")) << "a cut sequence";

    // GO stores two upper-case digits per UTF-8 byte: "ab" + U+00E9.
    s.screen->onGoButton();
    EXPECT_EQ(s.stage->calls, std::vector<std::string> { "finish" });
    // Traced: "a" is 61, "b" is 62, and the accented letter gives its two UTF-8 bytes C3 and A9.
    EXPECT_EQ(s.screen->currentNetworkInfo()->passPhrase()->value(), std::string("6162C3A9"));
}

// Changes networks by way of the list and checks what survives: typed text stays with the same
// network and is dropped for another. Then come the list's own requests, showing the pass phrase,
// and the help.
TEST(ConnectPrinterToNetwork, ChoosingNetworksAndOpenNetworks)
{
    PassPhraseScreen s { std::string("HomeNet") };
    auto home = network("HomeNet");
    auto cafe = network("Cafe", MPEncryptionTypeNone);
    s.screen->updateWithNetworks({ home, cafe });
    s.type("secret-phrase");
    auto list = s.screen->networkListController();

    // The same network again keeps the typed text.
    s.screen->onChangeNetworkButton();
    EXPECT_TRUE(s.screen->networkListIsPresenting());
    // A new record with the same SSID. The screen has to recognise it by value and keep the record
    // it already holds, or the typed text would be lost.
    s.screen->networkListViewControllerDidSelectNetwork(*list, network("HomeNet"));
    EXPECT_EQ(s.screen->currentNetworkInfo(), home);
    EXPECT_EQ(s.screen->networkPasswordTextField->text(), "secret-phrase");

    // An open network: no field, GO on, handed over without a pass phrase.
    s.screen->onChangeNetworkButton();
    s.screen->networkListViewControllerDidSelectNetwork(*list, cafe);
    EXPECT_EQ(s.screen->currentNetworkInfo(), cafe);
    EXPECT_EQ(s.screen->networkPasswordTextField->text(), "");
    // A network without encryption needs no key, so the field is hidden and GO is on although the
    // text is empty.
    EXPECT_TRUE(s.screen->networkPasswordTextField->isHidden());
    EXPECT_TRUE(s.screen->goButton->isEnabled());
    // The list goes away over several turns of the run loop; the test waits for that so the list
    // can be presented again further down.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !s.screen->networkListIsPresenting(); }, 30));
    s.screen->onGoButton();
    EXPECT_EQ(s.stage->calls, std::vector<std::string> { "finish" });
    EXPECT_EQ(s.screen->currentNetworkInfo()->passPhrase()->value(), std::string());

    // Refresh and exit from the list reach the stage.
    s.screen->networkListViewControllerWantsRefresh(*list);
    s.screen->onChangeNetworkButton();
    s.screen->ZIZURContentViewControllerWantsDismiss(*list, false);
    // The exit reaches the stage only after the run loop has had time to turn, hence the wait for
    // a third call. The full comparison after it checks the order.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return s.stage->calls.size() == 3; }, 30));
    EXPECT_EQ(s.stage->calls, (std::vector<std::string> { "finish", "refresh", "dismiss" }));

    // Show and hide the pass phrase.
    PassPhraseScreen t { std::string("HomeNet") };
    t.screen->updateWithNetworks({ network("HomeNet") });
    t.type("pw");
    EXPECT_TRUE(t.screen->networkPasswordTextField->isSecureTextEntry());
    t.screen->onHidePasswordButton();
    EXPECT_FALSE(t.screen->networkPasswordTextField->isSecureTextEntry());
    // Once the text is readable, the same button offers to hide it again.
    EXPECT_EQ(t.screen->hidePasswordButton->titleLabel().text(), L("cHidePassword"));
    EXPECT_EQ(t.screen->networkPasswordTextField->text(), "pw");

    // Help overlay.
    t.screen->onHelpButton();
    ASSERT_TRUE(t.screen->messageController());
    EXPECT_EQ(t.screen->messageController()->messageText(), L("cWSOWThisIsThePassword"));
    t.screen->messageController()->leftButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_FALSE(t.screen->overlayController());
}

// Checks that focusing the field shortens the scroll view to end at the keyboard, that the content
// scrolls only when the button would otherwise be covered, and that both are undone when the
// keyboard goes.
TEST(ConnectPrinterToNetwork, TheKeyboardKeepsTheShowPasswordButtonInSight)
{
    struct Case {
        const char* name;
        double windowHeight;
        bool scrolls; // the content no longer fits above the keyboard
    };
    const Case cases[] {
        { "short window: the content scrolls", 400, true },
        { "phone window: the content fits", 568, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PassPhraseScreen s { std::string("HomeNet") };
        // The frame is changed after the screen was first laid out, so layout is forced here and
        // once more after the list arrives and the field appears.
        s.window->setFrame({ { 0, 0 }, { 320, c.windowHeight } });
        s.window->layoutIfNeeded();
        s.screen->updateWithNetworks({ network("HomeNet") });
        s.window->layoutIfNeeded();
        auto& scroll = *s.screen->scrollView;
        auto& button = *s.screen->hidePasswordButton;
        // Taking focus is what brings the keyboard up; without it there is no keyboard frame to
        // measure against.
        ASSERT_TRUE(s.screen->networkPasswordTextField->becomeFirstResponder());
        const platform::Rect keyboard = s.window->keyboardFrame();
        // Converts from the button's own superview to the screen's view, so the scroll offset is
        // included. It is a function because the value changes while the scroll animates and has
        // to be measured afresh at each poll.
        const auto buttonBottom = [&] { return s.screen->view()->convertRectFrom(button.frame(), button.superview()).maxY(); };
        if (c.scrolls) {
            // Just above the keyboard once the animated scroll ends.
            EXPECT_TRUE(platform::testing::spinUntil([&] { return std::abs(buttonBottom() - keyboard.minY()) < 0.5; }, 10))
                << "the button's bottom " << buttonBottom() << ", the keyboard's top " << keyboard.minY();
        } else {
            // Checked without waiting: with room for everything, the content must not have moved
            // at all.
            EXPECT_EQ(scroll.contentOffset().y, 0);
            EXPECT_LE(buttonBottom(), keyboard.minY());
        }
        EXPECT_DOUBLE_EQ(scroll.frame().height(), s.screen->view()->bounds().height() - keyboard.height()) << "the scroll view ends at the keyboard";

        // The keyboard gone: back to the top, the whole height again.
        ASSERT_TRUE(s.screen->networkPasswordTextField->resignFirstResponder());
        EXPECT_TRUE(platform::testing::spinUntil([&] { return scroll.contentOffset().y == 0; }, 10));
        EXPECT_DOUBLE_EQ(scroll.frame().height(), s.screen->view()->bounds().height());
    }
}

// Looks at the rectangle the field reserves for its text: at least 8 points in from the left, and
// not past the field's right edge.
TEST(ConnectPrinterToNetwork, ThePassPhraseStartsInsideTheFieldsBorder)
{
    PassPhraseScreen s { std::string("HomeNet") };
    s.screen->updateWithNetworks({ network("HomeNet") });
    s.window->layoutIfNeeded();
    auto& field = *s.screen->networkPasswordTextField;
    const auto text = field.textRectForBounds(field.bounds());
    EXPECT_GE(text.minX(), 8) << "the first character clears the rounded border";
    EXPECT_LE(text.maxX(), field.bounds().width());
}

// Feeds both screens names that can't be trusted to be valid text. Networks are told apart by SSID
// value, so broken or missing names must still give a row count that agrees with the records.
TEST(NetworkListTable, OddNamesKeepTheTableConsistent)
{
    // Names as a printer may send them: broken UTF-8, a NUL inside, longer
    // than 32 bytes, empty, and a record without an SSID value.
    auto noSSID = std::make_shared<MPNetworkInfo>();
    noSSID->setHumanReadableSSID("Hidden");
    // The length 10 is needed because a plain literal would end at the NUL and give just "nul".
    // The first and last records share the same broken name and form the one repeat among the six.
    const Networks odd { network("caf\xC3"), network(std::string("nul\0inside", 10)), network(std::string(40, 'x')), network(""),
        noSSID, network("caf\xC3") };
    auto window = selection_testing::makeWindow(false);
    auto list = std::make_shared<MPNetworkListTableViewController>();
    window->setRootViewController(list);
    window->layoutIfNeeded();
    list->updateWithNetworks(odd);
    // Five also means that the record with an empty SSID value and the one with no value at all
    // are kept apart.
    EXPECT_EQ(list->networks().size(), 5u) << "the repeated broken name shows once";
    window->layoutIfNeeded();
    // One update with every kind of change: three rows go, "Hidden" moves ahead of the long name,
    // and "New" is inserted at the end. An inconsistent batch of row changes would show here.
    list->updateWithNetworks({ odd[4], odd[2], network("New") });
    window->layoutIfNeeded();
    EXPECT_EQ(names(list->networks()), (std::vector<std::string> { "Hidden", std::string(40, 'x'), "New" }));
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 3);

    // The pass-phrase screen offers them too, and proposes none by a broken name.
    PassPhraseScreen screen { std::string("Elsewhere") };
    screen.screen->updateWithNetworks(odd);
    // This screen keeps all six records, the repeat included; dropping repeats is done by the
    // list's table.
    EXPECT_EQ(screen.screen->networks().size(), odd.size());
    EXPECT_TRUE(screen.screen->networkListIsPresenting());
}

// --- Connecting slide show

TEST(ConnectingSlideShow, StepsTheirViewsAndTheSlides)
{
    // Made first, since the step set before the view loads is already tracked.
    Hits hits;
    auto window = selection_testing::makeWindow(false);
    auto screen = std::make_shared<MPWSOWConnectingViewController>();
    screen->setCurrentStep(1); // before the view loads: tracked at once, shown on load
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    EXPECT_EQ(screen->titleLabel->text(), L("cConnectingEllipsis"));
    EXPECT_EQ(screen->currentStepLabel->text(), L("cWSOWConnectingStepSecondMessage"));
    struct Case {
        unsigned step;
        const char* text;
    };
    // Steps 0 to 2 each have a message. From 3 on the label must be emptied, not left with the
    // last step's text; 7 shows that this holds well past the end.
    for (const auto& c : { Case { 0, "cWSOWConnectingStepOneMessage" }, Case { 2, "cWSOWConnectingStepThirdMessage" }, Case { 3, nullptr },
             Case { 7, nullptr } }) {
        screen->setCurrentStep(c.step);
        EXPECT_EQ(screen->currentStepLabel->text(), c.text ? L(c.text) : std::string()) << c.step;
    }
    // Views are numbered from 1, so step 1, set before loading, is the one reported as
    // "connecting-step-2".
    const std::set<std::string> expected { "view /zizur/connect/connecting-step-1", "view /zizur/connect/connecting-step-2",
        "view /zizur/connect/connecting-step-3" };
    EXPECT_EQ(hits.waitFor(expected), expected) << "no view for steps 3 and above";

    // Picture n with caption n, in the table's order.
    const auto& pages = screen->slideShowViewController()->pages();
    // Fatal on a wrong count, so the loop below runs over exactly the four captions expected.
    ASSERT_EQ(pages.size(), 4u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        ASSERT_TRUE(pages[i].pageLabel);
        // Pages count from 0 and the caption keys from 1, so page 0 must carry "cWSOWSlideShow-1".
        EXPECT_EQ(pages[i].pageLabel->text(), L(("cWSOWSlideShow-" + std::to_string(i + 1)).c_str()));
    }
    // The indicator is still running after steps beyond the last message; they clear the text but
    // don't end the wait.
    EXPECT_TRUE(screen->activityIndicator->isAnimating());
}

} // namespace wsow_screens_test
