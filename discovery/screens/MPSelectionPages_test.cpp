// The selection pages on their own: the search problem view following
// Wi-Fi, the checklist's ticks, hint links and modal activity, the hint
// pages' sizes, the unsupported page's name and button, the one-printer
// page's icon, the set-up list's sections and its status lights.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "discovery/screens/MPConnectChecklists.h"
#include "discovery/screens/MPDeviceSearchProblemController.h"
#include "discovery/screens/MPOnzAdadeerFoundViewController.h"
#include "discovery/screens/MPSearchForPrinterView.h"
#include "discovery/screens/MPSelectionScreensInstallation.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "discovery/screens/MPSelectionTestSupport.h"
#include "discovery/screens/MPSetupDeviczAdadeersListTableViewController.h"
#include "discovery/screens/MPUnsupportedPrinterViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/TableView.h"

namespace selection_pages_test {

using selection_testing::IdiomScope;
using selection_testing::SelectionEnvironment;

TEST(DeviceSearchProblem, TextsFollowWiFi)
{
    SelectionEnvironment environment { "search-problem" };
    auto controller = MPDeviceSearchProblemController::create();
    auto page = controller->searchViewController();
    // The page is filled by hand once. The Wi-Fi changes below are not followed by another
    // update(), so the controller has to notice them itself.
    controller->update();
    EXPECT_EQ(page->progressTitle(), selection_screens::localized("cSearchingForPrinterEllipsis"));
    EXPECT_EQ(page->message(), selection_screens::localized("cMakeSureThzAdadeerIs_Message74"));
    EXPECT_EQ(page->detailMessage(), selection_screens::localized("cForMoreInformationSeeA_Message"));
    EXPECT_EQ(page->detailMessageLink(), std::string(kMPPrinterSearchInformationURL));
    EXPECT_TRUE(page->showsActivity());

    environment.setWiFi(false);
    EXPECT_EQ(page->progressTitle(), selection_screens::localized("cUnableToSearchForPrinters"));
    EXPECT_EQ(page->message(), selection_screens::localizedWithModel("cTurnOnWiFiOnYour%@_Message"));
    EXPECT_NE(page->message().value_or("").find(platform::Device::currentDevice()->localizedModel()), std::string::npos)
        << "the device's own model in the placeholder";
    // The detail message must be absent, not empty: the search view hides its detail label and
    // set-up link only when there is no text at all.
    EXPECT_FALSE(page->detailMessage());
    EXPECT_FALSE(page->showsActivity());

    // Switching back must restore what switching off removed, the detail message and the activity
    // included.
    environment.setWiFi(true);
    EXPECT_EQ(page->progressTitle(), selection_screens::localized("cSearchingForPrinterEllipsis"));
    EXPECT_EQ(page->detailMessage(), selection_screens::localized("cForMoreInformationSeeA_Message"));
    EXPECT_TRUE(page->showsActivity());
}

// A registry that records what joins it.
class Registry : public MPModalActivityTaskManaging {
public:
    // Stores plain pointers and owns nothing, so a task has to take itself out before it is
    // destroyed.
    void addModalActivityTask(MPModalActivityTask* task) override { tasks.push_back(task); }
    // Drops every entry for the task; a task that is not listed changes nothing.
    void removeModalActivityTask(MPModalActivityTask* task) override { tasks.erase(std::remove(tasks.begin(), tasks.end(), task), tasks.end()); }
    bool activeTasksCanBeInterrupted() const override { return true; }
    void interruptActiveTasks() override
    {
        for (auto* task : tasks)
            task->interruptModalActivity();
    }
    std::vector<MPModalActivityTask*> tasks;
};

// Puts a recording registry in place of the default one and restores the previous one at the end.
// Declare it before the screens of a test, so that they find it when they load and are gone before
// it is.
class RegistryScope {
public:
    RegistryScope() : m_previous(MPModalActivityTaskManaging::defaultManager()) { MPModalActivityTaskManaging::setDefaultManager(registry); }
    ~RegistryScope() { MPModalActivityTaskManaging::setDefaultManager(m_previous); }
    // Initialised before m_previous, and both before the constructor's body, so the old default is
    // read before it is replaced.
    std::shared_ptr<Registry> registry = std::make_shared<Registry>();

private:
    std::shared_ptr<MPModalActivityTaskManaging> m_previous;
};

class TryAgain : public MPConnectViewControllerDelegate {
public:
    // Counts the calls, so a test can tell one request from none or from several.
    void connectViewControllerShouldConnectAgain(MPConnectViewController&) override { ++requests; }
    int requests { 0 };
};

TEST(ConnectChecklist, TryAgainNeedsEveryItemTicked)
{
    IdiomScope idiom(false);
    auto screen = std::make_shared<MPiPhoneConnectViaNetworkViewController>();
    auto delegate = std::make_shared<TryAgain>();
    screen->setDelegate(delegate);
    auto window = selection_testing::makeWindow(false);
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    EXPECT_FALSE(screen->tryAgainButton->isEnabled());
    struct Step {
        int tick; // 1 to 3
        bool enabled;
    };
    // Each tap toggles its item. Items 1 and 2 alone are not enough, and 3 completes the set; the
    // second tap on 2 unticks it and disables the button, and the next one ticks it again. Item 1
    // then goes through the same, so the table ends with all three ticked.
    const Step steps[] = { { 1, false }, { 2, false }, { 3, true }, { 2, false }, { 2, true }, { 1, false }, { 1, true } };
    const std::shared_ptr<platform::Button> ticks[] = { screen->checklistButton1, screen->checklistButton2, screen->checklistButton3 };
    for (const auto& step : steps) {
        // Steps count items from 1, the array from 0.
        selection_testing::tapView(*window, *ticks[step.tick - 1]);
        EXPECT_EQ(screen->tryAgainButton->isEnabled(), step.enabled) << "after ticking item " << step.tick;
    }
    // The last step left the button enabled, so this tap must reach the delegate exactly once.
    selection_testing::tapView(*window, *screen->tryAgainButton);
    EXPECT_EQ(delegate->requests, 1);
    EXPECT_EQ(screen->checklistLabel3->text(), selection_screens::localized("cMyiPhoneIsOnTheSameWiFi"));
    EXPECT_EQ(screen->title(), selection_screens::localized("cNoPrintersFound382"));
}

TEST(ConnectChecklist, PhoneHintIsModalActivityThatAnIncomingURLCloses)
{
    IdiomScope idiom(false);
    RegistryScope scope;
    auto screen = std::make_shared<MPiPhoneConnectViaWirelessDirectViewController>();
    auto window = selection_testing::makeWindow(false);
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    // Fatal, because the rest of the test works through this one registered task.
    ASSERT_EQ(scope.registry->tasks.size(), 1u) << "a phone screen joins the registry when it loads";
    EXPECT_FALSE(screen->hasModalActivity());
    scope.registry->interruptActiveTasks(); // nothing presented: nothing happens
    selection_testing::tapView(*window, *screen->secondItemLinkLabel);
    ASSERT_TRUE(screen->presentedViewController()) << "the second item's link opens its hint";
    // The hint is the first page of a navigation controller, and it is the very object the
    // screen's accessor returns, not a copy.
    EXPECT_EQ(screen->hintNavigationController->viewControllers().front(), screen->howToDoWirelessDirectController());
    EXPECT_TRUE(screen->hasModalActivity());
    // The same call that did nothing a moment ago now closes the hint, since one is presented.
    scope.registry->interruptActiveTasks();
    EXPECT_FALSE(screen->presentedViewController());
    // The same hint again: the same page inside a new navigation controller.
    auto firstNavigation = screen->hintNavigationController;
    selection_testing::tapView(*window, *screen->secondItemLinkLabel);
    EXPECT_NE(screen->hintNavigationController, firstNavigation);
    EXPECT_EQ(screen->hintNavigationController->viewControllers().front(), screen->howToDoWirelessDirectController());
    // The other way to close: the hint page itself asks to go. The screen must then also let go of
    // the navigation controller.
    screen->hintViewControllerWantsToDismiss(*screen->howToDoWirelessDirectController());
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_FALSE(screen->hintNavigationController);
    // The window holds the screen as its root, so both references are dropped before the registry
    // is checked. The scope is still alive here, so the leaving screen reaches the recording
    // registry.
    window.reset();
    screen.reset();
    EXPECT_TRUE(scope.registry->tasks.empty()) << "the screen leaves the registry when it goes";
}

TEST(ConnectChecklist, TabletPopoversOneAtATime)
{
    IdiomScope idiom(true);
    RegistryScope scope;
    auto screen = std::make_shared<MPiPadConnectViaNetworkViewController>();
    auto window = selection_testing::makeWindow(true);
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    // The tablet counterpart of the phone test, where the same registry holds one task at this
    // point.
    EXPECT_TRUE(scope.registry->tasks.empty()) << "a tablet screen stays out of the registry";
    selection_testing::tapView(*window, *screen->secondItemLinkLabel);
    ASSERT_TRUE(screen->howToConnectPopover());
    EXPECT_TRUE(screen->howToConnectPopover()->isVisible());
    // The open popover takes taps outside it; the link reports its tap as the label does.
    screen->linkLabel(*screen->thirdItemLinkLabel, *selection_screens::tapOnlyLinkURL());
    ASSERT_TRUE(screen->howToConnectToTheSameNetworkPopover());
    EXPECT_TRUE(screen->howToConnectToTheSameNetworkPopover()->isVisible());
    // The first popover still exists here and is just no longer visible; it is released when the
    // screen disappears, as checked below.
    EXPECT_FALSE(screen->howToConnectPopover()->isVisible()) << "the other item's popover closes";
    // Plays an unanimated disappearance by hand, without taking the screen out of its window.
    // Afterwards both accessors must return nothing, a stricter demand than closed popovers.
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    EXPECT_FALSE(screen->howToConnectPopover());
    EXPECT_FALSE(screen->howToConnectToTheSameNetworkPopover());
}

TEST(ConnectHintPages, TabletPagesTakeTheirWidthAndFitTheirHeight)
{
    IdiomScope idiom(true);
    struct Case {
        std::shared_ptr<MPConnectHintPage> page;
        double width;
    };
    // The widths are fixed per page, while the heights are worked out from the contents in the
    // loop.
    const Case cases[] = {
        { std::make_shared<MPConnectPrinterToNetworkViewController>(), 370 },
        { std::make_shared<MPConnectiPadToNetworkViewController>(), 340 },
        { std::make_shared<MPEnableWirelessDirectViewController>(), 515 },
        { std::make_shared<MPConnectToWirelessDirectPrinterViewController>(), 340 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Called for its effect: it loads the page, so that the parts and the preferred size exist
        // before they are read.
        c.page->view();
        // Takes the lowest edge over all parts instead of trusting their order. If the lowest part
        // starts at 100 and is 40 high, bottom is 140 and the page must be 140 plus one label
        // margin high.
        double bottom = 0;
        for (const auto& part : c.page->parts())
            bottom = std::max(bottom, part->frame().origin.y + part->frame().size.height);
        EXPECT_EQ(c.page->preferredContentSize().width, c.width);
        EXPECT_DOUBLE_EQ(c.page->preferredContentSize().height, bottom + MPBaseHintViewController::labelMargin());
    }
}

TEST(ConnectHintPages, BoldMarkersBecomeWords)
{
    // The second marker appears twice in the text on purpose, to show how a repeated marker is
    // treated.
    auto text = connect_hints::replaceBoldMarkers("A <<bold_blinking>> light, <<bold_not>> off, <<bold_not>> ever",
        { { "<<bold_blinking>>", "cBlinking" }, { "<<bold_not>>", "cNot" } });
    const std::string blinking = selection_screens::localized("cBlinking");
    const std::string no = selection_screens::localized("cNot");
    EXPECT_EQ(text.text, "A " + blinking + " light, " + no + " off, " + no + " ever");
    // Three words are replaced but two ranges come back: a repeated marker is replaced everywhere,
    // and its first place alone is reported as bold.
    ASSERT_EQ(text.boldRanges.size(), 2u);
    // A range is a start and a length in the finished text, not in the text with markers. "A "
    // takes two characters, so the first word starts at 2.
    EXPECT_EQ(text.boldRanges[0], std::make_pair(std::size_t(2), blinking.size()));
    // The 8 is the length of " light, ". If the first word were 8 characters long, the second
    // would start at 2 + 8 + 8 = 18.
    EXPECT_EQ(text.boldRanges[1], std::make_pair(std::size_t(2) + blinking.size() + 8, no.size()));
    // A marker that does not occur leaves the text as it is and yields no range.
    auto without = connect_hints::replaceBoldMarkers("plain", { { "<<bold_same>>", "cSame" } });
    EXPECT_EQ(without.text, "plain");
    EXPECT_TRUE(without.boldRanges.empty());
}

TEST(UnsupportedPrinterPage, NamesThePrinterAndFollowsAnInstallation)
{
    SelectionEnvironment environment { "unsupported-page" };
    IdiomScope idiom(false);
    bool installed = false;
    // The answer reads the local flag by reference, so flipping the flag later changes what the
    // page is told without a new hook.
    MPUnsupportedPrinterViewController::setURLAvailability([&](const std::string& url) { return installed && url == kMPWendraAppURL; });
    auto byName = MPiPhoneUnsupportedPrinterViewController::create();
    // The name is given before the view loads, so loading has to put it in the label. The second
    // page below covers the opposite order.
    byName->setDeviceName(std::string("Lobby printer"));
    byName->view();
    EXPECT_EQ(byName->modelNameLabel->text(), "Lobby printer");
    EXPECT_EQ(byName->downloadButton->titleForState(platform::ControlStateNormal), selection_screens::localized("cInstallVQWendraApp"));
    installed = true;
    // Changing the flag does not touch the button by itself; the return to the foreground makes
    // the page ask again and change its title.
    platform::NotificationCenter::defaultCenter().post(platform::kApplicationWillEnterForegroundNotification,
        platform::Application::sharedApplication().get());
    EXPECT_EQ(byName->downloadButton->titleForState(platform::ControlStateNormal), selection_screens::localized("cOpenVQWendraApp"));

    auto nameless = MPiPhoneUnsupportedPrinterViewController::create();
    nameless->view();
    // With neither a name nor a device the label is empty, not a placeholder.
    EXPECT_EQ(nameless->modelNameLabel->text(), "");
    auto device = environment.discover("SN-U", "Odd printer", "127.0.0.40", "Unknown Printer");
    // The view is already loaded here, so setting the device has to refresh the label at once.
    nameless->setDevice(device);
    EXPECT_EQ(nameless->modelNameLabel->text(), "Odd printer") << "the device's name, not its model";
    // The hook is static and refers to a local of this test, so it is cleared before that local
    // goes away.
    MPUnsupportedPrinterViewController::setURLAvailability({});
}

TEST(OnePrinterPage, ShowsOnlyItsOwnDevicesIcon)
{
    SelectionEnvironment environment { "one-printer-page" };
    IdiomScope idiom(false);
    auto icon = platform::ImageRenderer({ 4, 4 }).image();
    std::shared_ptr<MPDevice> iconFor;
    // Hands out the icon for whichever device iconFor names at the time of the call. It starts as
    // null, so at first neither printer has an icon.
    MPOnzAdadeerFoundViewController::setIconSource([&](const std::shared_ptr<MPDevice>& device) {
        return device == iconFor ? icon : nullptr;
    });
    auto page = std::make_shared<MPiPhoneOnzAdadeerFoundViewController>();
    page->view();
    EXPECT_EQ(page->printerModelLabel->text(), "") << "without a device the labels stay as made";
    auto shown = environment.discover("SN-A", "Printer A", "127.0.0.21");
    auto other = environment.discover("SN-B", "Printer B", "127.0.0.22");
    page->setCurrentDevice(shown);
    // The page has its device but the source has no icon for it yet, so the image stays empty.
    EXPECT_FALSE(page->imageView->image());
    // The source now has an icon for the printer that is not shown. The page has to compare the
    // announced device with its own rather than take any icon that arrives.
    iconFor = other;
    page->deviceIconManagerDidObtainIconForDevice(other);
    EXPECT_FALSE(page->imageView->image()) << "an icon for another device changes nothing";
    iconFor = shown;
    page->deviceIconManagerDidObtainIconForDevice(shown);
    // Compares the image objects themselves, so an equal-looking copy would not pass.
    EXPECT_EQ(page->imageView->image(), icon);
    (void)selection_screens_installation::install();
}

TEST(SetupPrintersList, SectionsComeAndGoWithTheirRows)
{
    SelectionEnvironment environment { "setup-list" };
    IdiomScope idiom(false);
    // Both unsupported printers are known before the list is made, so it has to pick them up while
    // loading, without being told of them.
    environment.discover("SN-U1", "Odd one", "127.0.0.40", "Unknown Printer");
    environment.discover("SN-U2", "Odd two", "127.0.0.41", "Unknown Printer");
    auto list = MPSetupDeviczAdadeersListTableViewController::create();
    auto window = selection_testing::makeWindow(false);
    window->setRootViewController(list);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    using Section = MPSetupDeviczAdadeersListTableViewController::Section;
    // A section without rows is left out altogether, so with no available printer the unsupported
    // section is the first one.
    EXPECT_EQ(list->sections(), std::vector<Section>({ Section::Unsupported }));
    auto header = list->viewForHeader(*list->tableView(), 0);
    ASSERT_TRUE(header);

    auto first = environment.discover("SN-A", "Printer A", "127.0.0.21");
    // The list is told directly through its manager callback, as the test does for each later find
    // and removal.
    list->devicesManagerDidFindDevice(*environment.manager(), first);
    EXPECT_EQ(list->sections(), std::vector<Section>({ Section::Holders, Section::Unsupported })) << "the available section comes above";
    // The new section takes index 0 and pushes the unsupported printers to index 1, so code that
    // addresses rows must look the section up and not assume a fixed number.
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(1), 2);

    // Being found is not enough: this printer is known to the manager but not available, so the
    // list leaves it out.
    auto offline = environment.remember("SN-OFF", "Sleeping printer");
    list->devicesManagerDidFindDevice(*environment.manager(), offline);
    EXPECT_EQ(list->holders().size(), 1u) << "an unavailable printer is not listed";
    // No callback is made by hand here; the list has to follow the change of current printer
    // itself.
    environment.manager()->setCurrentDevice(offline);
    EXPECT_EQ(list->holders().size(), 2u) << "the current printer is always listed";

    // The current printer has to be removed too, since it alone would keep the section in place.
    list->devicesManagerDidRemoveDevice(*environment.manager(), first);
    list->devicesManagerDidRemoveDevice(*environment.manager(), offline);
    EXPECT_EQ(list->sections(), std::vector<Section>({ Section::Unsupported })) << "the last available printer takes its section along";
}

// Status images told apart by their widths in pixels.
class StatusImages {
public:
    // Remembers the resources path before changing it, because the setting is shared by the whole
    // process.
    StatusImages()
        : m_previous(platform::Image::resourcesPath())
    {
        int width = 1;
        // The order matters: the widths run from 1 to 4 in this order, and nameOf() uses the width
        // as an index into the same order.
        for (const char* name : { "Status_Green", "Status_Yellow", "Status_Red", "Status_Gray" }) {
            auto png = platform::Image::blank(width++, 1)->pngData();
            std::ofstream(m_folder.file(std::string(name) + ".png"), std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        platform::Image::setResourcesPathForTesting(m_folder.path());
    }
    // Runs before the members are destroyed, so the old path is back before the temporary folder
    // goes.
    ~StatusImages() { platform::Image::setResourcesPathForTesting(m_previous); }
    static const char* nameOf(const std::shared_ptr<platform::Image>& image)
    {
        static const char* const names[] = { "none", "Status_Green", "Status_Yellow", "Status_Red", "Status_Gray" };
        // No image counts as width 0 and reads as "none"; a width of 2 reads as Status_Yellow, and
        // anything above 4 as "other".
        const int width = image ? image->pixelWidth() : 0;
        return width >= 0 && width <= 4 ? names[width] : "other";
    }

private:
    platform::testing::TemporaryFolder m_folder;
    std::string m_previous;
};

TEST(SetupPrintersList, StatusLightFollowsThePrintersTopAlert)
{
    SelectionEnvironment environment { "setup-list-lights" };
    IdiomScope idiom(false);
    // Has to be in place before the list is created, so that the cells load these pictures.
    StatusImages images;
    environment.discover("SN-A", "Printer A", "127.0.0.21");
    auto list = MPSetupDeviczAdadeersListTableViewController::create();
    auto window = selection_testing::makeWindow(false);
    window->setRootViewController(list);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    ASSERT_EQ(list->holders().size(), 1u);
    const auto& holder = list->holders()[0];
    ASSERT_TRUE(holder->deviceStatus());
    const platform::IndexPath row { 0, 0 };
    // Fetches the cell afresh on each call, so a reload between two checks cannot leave it looking
    // at an old cell. A missing cell gives a readable text instead of a crash.
    auto light = [&] {
        auto cell = list->tableView()->cellForRow(row);
        return std::string(cell ? StatusImages::nameOf(cell->imageView().image()) : "no cell");
    };
    EXPECT_EQ(light(), "Status_Green") << "no alerts yet";

    struct Case {
        std::int32_t severity;
        const char* image;
    };
    // The colours do not follow the order of the numbers: 1 is red, 2 and 3 are yellow, and 4 is
    // green like a printer without alerts.
    const Case cases[] = { { 2, "Status_Yellow" }, { 3, "Status_Yellow" }, { 1, "Status_Red" }, { 4, "Status_Green" } };
    for (const auto& c : cases) {
        auto alert = std::make_shared<MPAlertInfo>(std::string("alert"), 1);
        alert->setSeverity(c.severity);
        // Replaces the whole list, so each case has exactly one alert and that one is the top
        // alert.
        holder->deviceStatus()->setAlerts({ alert });
        // Storing the alerts is one step and announcing them another; the light is checked after
        // the announcement.
        holder->deviceStatus()->postDidRetrieveAttributeWithName(std::string(kMPDeviceStatusInfoAlertsKey));
        EXPECT_EQ(light(), c.image) << "severity " << c.severity;
    }

    // With the alerts gone, the red light at the end can come only from the lost availability.
    holder->deviceStatus()->setAlerts({});
    holder->device()->postDeviceStateDidChange(); // the holder's first look: available
    // Without an address the printer no longer counts as available; the post that follows tells
    // the holder to look again.
    holder->device()->setIPAddresses({});
    holder->device()->postDeviceStateDidChange();
    EXPECT_EQ(light(), "Status_Red") << "a printer no longer available";
}

// A search page shown in a 320 x 440 container: content 400 points high.
std::shared_ptr<MPSearchForPrinterController> showSearchPage(platform::View& container, int alignment)
{
    auto page = std::make_shared<MPSearchForPrinterController>(0);
    page->setProgressTitle(std::string("Searching"));
    page->setMessage(std::string("Make sure the printer is on and joined to your network."));
    page->setContentAlignment(alignment);
    // The text comes before its link here, so the label is filled once as plain text and again
    // when the link arrives.
    page->setDetailMessage(std::string("For more, see <link>this page</link>."));
    page->setDetailMessageLink(std::string("https://www.example.com/help"));
    page->showInView(container);
    // The spinner has to be animating, or the layout would leave it out of the block that the test
    // measures.
    page->setShowsActivity(true);
    page->view()->layoutIfNeeded();
    // Runs the layout directly, whether or not anything is pending. The positions have to survive
    // a repeated pass.
    page->progressView()->layoutSubviews();
    return page;
}

TEST(SearchForPrinterPage, CentresTheBlockDetailAndSetUpLinkTogether)
{
    SelectionEnvironment environment { "search-page" };
    // 0 is the centred case; 1 keeps the block at the top inset.
    for (int alignment : { 0, 1 }) {
        SCOPED_TRACE(alignment);
        auto container = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 440 });
        auto page = showSearchPage(*container, alignment);
        auto view = page->progressView();
        const auto spinner = view->activityIndicator()->frame();
        const auto title = view->titleLabel().frame();
        const auto message = view->messageLabel().frame();
        const auto detail = view->detailMessageLabel()->frame();
        const auto link = view->setUpNewDeviceLinkLabel()->frame();
        ASSERT_GT(detail.size.height, 0);
        // The 40 is an inset of 20 at the top and 20 at the bottom.
        const double contentHeight = 440 - 40;
        // The spinner is the top of the block and the message its end, with the title in between,
        // so this one span covers all three and their gaps.
        const double block = message.maxY() - spinner.y();
        // With a block of 100 and a detail message of 30, the centred top is 20 + (400 - 140) / 2
        // = 150. The set-up link below is not part of the sum.
        const double top = alignment == 0 ? 20 + std::round((contentHeight - (block + 10 + detail.size.height)) / 2) : 20;
        EXPECT_DOUBLE_EQ(spinner.y(), top);
        // Title and spinner have to move by the same shift, or the gap between them would change.
        EXPECT_DOUBLE_EQ(title.y(), spinner.maxY() + 10) << "the block keeps its shape";
        EXPECT_DOUBLE_EQ(detail.y(), message.maxY() + 10);
        EXPECT_DOUBLE_EQ(link.y(), detail.maxY() + 10);
        // 160 is the middle of the 320 wide container; the tolerance allows for half a point of
        // rounding.
        EXPECT_NEAR(detail.midX(), 160, 0.5);
        EXPECT_NEAR(link.midX(), 160, 0.5);
        // The tags are taken out of the shown text, and the words between them stay and carry the
        // link.
        EXPECT_EQ(view->detailMessageLabel()->text(), "For more, see this page.");
        ASSERT_EQ(view->detailMessageLabel()->links().size(), 1u);
        EXPECT_EQ(view->detailMessageLabel()->links()[0]->url.absoluteString(), "https://www.example.com/help");
        EXPECT_EQ(view->setUpNewDeviceLinkLabel()->text(), selection_screens::localized("cSetupAndAddNewPrinter"));
        ASSERT_EQ(view->setUpNewDeviceLinkLabel()->links().size(), 1u);
        EXPECT_EQ(view->setUpNewDeviceLinkLabel()->links()[0]->url.absoluteString(), "wexmoor://setupNewDevice/");
    }
}

TEST(SearchForPrinterPage, ALinkWithoutDetailTextIsOnlyStored)
{
    SelectionEnvironment environment { "search-page-link" };
    auto page = std::make_shared<MPSearchForPrinterController>(0);
    // This first access also loads the view. The setter stores the link and stops there because no
    // text is set, so the label has neither text nor links below.
    page->setDetailMessageLink(std::string("https://www.example.com/help"));
    EXPECT_EQ(page->detailMessageLink(), std::string("https://www.example.com/help"));
    EXPECT_TRUE(page->detailMessageLabel()->links().empty());
    EXPECT_EQ(page->detailMessageLabel()->text(), "");
}

} // namespace selection_pages_test
