// The printer's e-mail printing screen: the address row that comes and
// goes with the registered address, and the contact it makes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "devices/testing/RegisteredEmailFavorites.h"
#include "cloudprint/screens/CloudPrintScreensTestSupport.h"
#include "cloudprint/screens/MPWendraDetailsViewController.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "tests/support/ChildProcess.h"
#include "platform/ui/NavigationController.h"

using namespace cloudprint_screens_testing;

namespace wendra_details_test {

using Favorites = devices_testing::RegisteredEmailFavorites;

// A current printer with a print interface and registered favourites.
class Printer {
public:
    // The favourites are installed before the device is made and made current, so a lookup in
    // between already finds them. The interface carries the device's own serial, "SN-MAIL", which
    // is also the key the tests use in the emails map.
    explicit Printer(std::optional<std::string> name = std::string("Hall"))
    {
        MPPrintInterface::setCloudPrintFavorites(favorites);
        device = MPDevice::initWithModelName("Example Inkline 3", std::move(name), "SN-MAIL");
        device->addInterface(MPInterface::interfaceWithIdentifier(MPPrintInterface::kIdentifier, std::string("SN-MAIL")));
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
    }
    // Both settings are process-wide, so they are taken back here; otherwise the next test would
    // start with this printer still current.
    ~Printer()
    {
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        MPPrintInterface::setCloudPrintFavorites(nullptr);
    }
    // A copy would clear the shared settings when it was destroyed, while the first object still
    // relied on them.
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Initialised before the constructor body runs, so it is never null when it is installed.
    // Tests change its emails map afterwards to add or remove an address.
    std::shared_ptr<Favorites> favorites = std::make_shared<Favorites>();
    std::shared_ptr<MPDevice> device;
};

// Puts the screen through loading and a first appearance. The member order matters: navigation is
// built from screen, so screen has to be declared first.
struct Shown {
    std::shared_ptr<MPWendraDetailsViewController> screen = std::make_shared<MPWendraDetailsViewController>();
    std::shared_ptr<platform::NavigationController> navigation = std::make_shared<platform::NavigationController>(screen);

    Shown()
    {
        (void)navigation->view();
        (void)screen->view();
        screen->viewWillAppear(false);
    }
    // Counts what the table shows, which can be compared with the screen's own sections() list.
    [[nodiscard]] int sections() const { return screen->tableView()->numberOfSections(); }
};

} // namespace wendra_details_test

using namespace wendra_details_test;

TEST(WendraDetailsScreen, TheAddressRowFollowsTheRegisteredAddress)
{
    // Locals are destroyed in reverse order, so the screen goes before the printer and the printer
    // before the stage. Keep this order in new tests.
    Stage stage;
    Printer printer;
    printer.favorites->emails["SN-MAIL"] = "hall@print.example.com";
    Shown shown;
    EXPECT_EQ(shown.screen->title(), platform::localized("cVQWendra"));
    EXPECT_FALSE(shown.screen->tableView()->isScrollEnabled());
    ASSERT_EQ(shown.sections(), 1);
    ASSERT_EQ(shown.screen->tableView()->numberOfRowsInSection(0), 1);
    // The cell is held across the removal below. The last check reads the new address from this
    // same object, so the section has to reuse its cell rather than make another.
    auto cell = shown.screen->WendraMailSection()->emailCell();
    EXPECT_EQ(cell->textLabel().text(), platform::localized("cEmail"));
    EXPECT_EQ(cell->detailTextLabel()->text(), "hall@print.example.com");
    EXPECT_EQ(cell->accessoryType(), platform::TableViewCellAccessoryType::DisclosureIndicator);

    // The address goes: at the next appearance the row and its section go.
    printer.favorites->emails.clear();
    shown.screen->viewWillAppear(false);
    EXPECT_EQ(shown.sections(), 0);
    EXPECT_TRUE(shown.screen->sections().empty());
    EXPECT_TRUE(shown.screen->WendraMailSection()->cells().empty());

    // It comes back: the section is inserted again, at the top.
    printer.favorites->emails["SN-MAIL"] = "hall2@print.example.com";
    // Here the section is updated directly, without a new appearance, so the table has to learn of
    // the row from the section itself.
    shown.screen->WendraMailSection()->update();
    ASSERT_EQ(shown.sections(), 1);
    EXPECT_EQ(shown.screen->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(cell->detailTextLabel()->text(), "hall2@print.example.com");
}

TEST(WendraDetailsScreen, APrinterWithoutAnAddressShowsNoRowBeforeItAppears)
{
    Stage stage;
    Printer printer;
    // The Shown helper is not used because its constructor already runs the first appearance, and
    // the state before that is what is checked here.
    auto screen = std::make_shared<MPWendraDetailsViewController>();
    // Made with its row (the address is answered at once, before the row
    // is set), which the first appearance takes away.
    EXPECT_EQ(screen->WendraMailSection()->cells().size(), 1u);
    EXPECT_EQ(screen->WendraMailSection()->emailCell()->accessoryType(), platform::TableViewCellAccessoryType::None);
    auto navigation = std::make_shared<platform::NavigationController>(screen);
    (void)screen->view();
    screen->viewWillAppear(false);
    EXPECT_EQ(screen->tableView()->numberOfSections(), 0);
    // Nothing to put in the address book.
    screen->addToAddressBookEmail(std::nullopt);
    // The one controller is the screen itself, so a missing address must push nothing.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST(WendraDetailsScreen, TheRowMakesAContactNamedAfterThePrinter)
{
    struct Case {
        const char* name;
        // An empty string stands for a printer without a name; with it no person is made and
        // nothing is pushed.
        std::optional<std::string> printerName;
        platform::UserInterfaceIdiom idiom;
        bool shown;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "phone", std::string("Hall"), platform::UserInterfaceIdiom::Phone, true },
             { "no name", std::string(""), platform::UserInterfaceIdiom::Phone, false },
             { "tablet", std::string("Hall"), platform::UserInterfaceIdiom::Pad, false },
         }) {
        Stage stage(c.idiom);
        Printer printer(c.printerName);
        printer.favorites->emails["SN-MAIL"] = "hall@print.example.com";
        Shown shown;
        ASSERT_EQ(shown.sections(), 1) << c.name;
        shown.screen->didSelectRow(*shown.screen->tableView(), platform::IndexPath::forRow(0, 0));
        auto contact = shown.screen->unknownPersonViewController();
        // On a phone the contact is pushed with a back button; a tablet
        // presents it through the main toolbar controller (none here) with
        // a close button at the right.
        EXPECT_EQ(shown.navigation->viewControllers().size(), c.shown ? 2u : 1u) << c.name;
        // Decided by the name and not by c.shown: on the tablet the person is filled in although
        // the navigation stack stays at one controller.
        if (c.printerName && !c.printerName->empty()) {
            ASSERT_TRUE(contact->displayedPerson()) << c.name;
            EXPECT_EQ(contact->displayedPerson()->firstName, "Hall");
            ASSERT_EQ(contact->displayedPerson()->emails.size(), 1u);
            EXPECT_EQ(contact->displayedPerson()->emails[0].first, platform::kPersonOtherLabel);
            EXPECT_EQ(contact->displayedPerson()->emails[0].second, "hall@print.example.com");
            EXPECT_EQ(contact->title(), platform::localized("cPrinter"));
        } else {
            EXPECT_FALSE(contact->displayedPerson()) << c.name;
        }
        EXPECT_EQ(contact->navigationItem().rightBarButtonItem() != nullptr, c.idiom == platform::UserInterfaceIdiom::Pad) << c.name;
    }
}

TEST(WendraDetailsScreen, AnotherCurrentPrinterIsFollowed)
{
    Stage stage;
    Printer printer;
    printer.favorites->emails["SN-MAIL"] = "hall@print.example.com";
    Shown shown;
    EXPECT_EQ(shown.screen->device(), printer.device);
    // This printer has no entry in the favourites under "SN-LAB", so the section count can fall
    // from 1 to 0 once the screen appears again.
    auto other = MPDevice::initWithModelName("Example Inkline 3", std::string("Lab"), "SN-LAB");
    MPDevicesManager::defaultManager()->setCurrentDevice(other);
    EXPECT_EQ(shown.screen->device(), other);
    // The mail section keeps the last printer's address until it is updated.
    EXPECT_EQ(shown.sections(), 1);
    shown.screen->viewWillAppear(false);
    EXPECT_EQ(shown.sections(), 0);
}

// The contact leaves as a vCard file that an independent reader (vobject)
// reads back with the printer's name and address.
TEST(WendraDetailsScreen, TheContactIsAVCardAnotherReaderReads)
{
    Stage stage;
    // The comma is deliberate: vCard text escapes commas, so the name only comes back whole if
    // writer and reader agree on the escaping.
    Printer printer(std::string("Hall, floor 2"));
    printer.favorites->emails["SN-MAIL"] = "hall@print.example.com";
    Shown shown;
    ASSERT_EQ(shown.sections(), 1);
    shown.screen->didSelectRow(*shown.screen->tableView(), platform::IndexPath::forRow(0, 0));
    auto contact = shown.screen->unknownPersonViewController();
    ASSERT_TRUE(contact->displayedPerson());
    (void)contact->view();
    contact->createNewContact();
    auto files = platform::FileManager::contentsOfDirectory(platform::UnknownPersonViewController::contactsDirectory());
    ASSERT_TRUE(files.ok());
    // Exactly one file is required before its name is used to build the path; an empty listing
    // would make the index below invalid.
    ASSERT_EQ(files.value().size(), 1u);
    const std::string card = platform::UnknownPersonViewController::contactsDirectory() + "/" + files.value()[0];
    // Without the variable the script is looked for relative to the working directory, so the test
    // then has to be run from the source root.
    const char* source = std::getenv("STEWARD_SOURCE_DIR");
    const std::string script = std::string(source ? source : ".") + "/cloudprint/screens/testing/read_vcard.py";
    const std::string log = stage.container.path() + "/vobject.log";
    // The script's output goes to the log, which doubles as the failure message. The text is
    // compared whole, so any extra line printed by the script fails the test.
    ASSERT_EQ(testsupport::runCommand({ "/usr/bin/python3", script, card }, log), 0) << testsupport::readFile(log);
    EXPECT_EQ(testsupport::readFile(log), "VERSION:4.0\nFN:Hall, floor 2\nEMAIL:hall@print.example.com\n");
}
