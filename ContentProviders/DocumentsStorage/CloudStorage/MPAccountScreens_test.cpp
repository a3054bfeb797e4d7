// The account screens driven by taps and typing at phone and tablet size:
// the provider picker and its rows, a sign-in started from it, the provider
// details form and its logo cell, the settings' accounts entry with the
// accounts list, its edit mode and deletions; and reference pictures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/AccountScreensStage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/AccountsTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProviderLogoCell.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProviderPickerViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPProviderDetailsController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPSettingsAccountSection.h"
#include "app/analytics/MPGANEnvironment.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include <mutex>
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "ui/MPNavigationController.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/testing/UITestImages.h"
#include "ui/testing/UITestStage.h"

namespace account_screens_test {

using accounts_testing::AccountTestStorage;
using accounts_testing::Stage;
using accounts_testing::storage;
using platform::IndexPath;
using platform::localized;
using platform::UserInterfaceIdiom;

// Tests that loop over this array build a new Stage on each pass, so the whole scenario is
// repeated at both sizes.
constexpr UserInterfaceIdiom kIdioms[] = { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad };

// The result goes into the trace of a failed pass and into the names of the reference pictures, as
// in "accounts-picker-pad.png". Changing a word here means renaming those pictures too.
std::string idiomName(UserInterfaceIdiom idiom)
{
    return idiom == UserInterfaceIdiom::Pad ? "pad" : "phone";
}


// The registry is reached through static calls, so what a test registers would outlast the test
// object. The fixture therefore notes each identifier it registers and takes them out again in
// TearDown.
class AccountScreens : public ::testing::Test {
protected:
    // Besides the framework's own call after each test, two looping tests call this by hand at the
    // end of a pass. It leaves m_identifiers as it is, so those tests clear the list themselves
    // before the next pass.
    void TearDown() override
    {
        for (const auto& identifier : m_identifiers)
            MPAccountProvidersRegistry::unregisterAccountIdentifier(identifier);
        // One refresh after the loop, when all the identifiers are gone, rather than one for each.
        MPAccountProvidersRegistry::updateRegisteredAccounts();
    }
    // Registers the provider and hands the same object back. Tests rely on that: they change flags
    // such as supported, upload or configured after registration and expect the registry's next
    // answer to follow them.
    std::shared_ptr<AccountTestStorage> add(const std::string& identifier, std::shared_ptr<AccountTestStorage> provider)
    {
        MPAccountProvidersRegistry::registerAccountProvider(identifier, provider);
        m_identifiers.push_back(identifier);
        return provider;
    }
    // A named service with a logo and one server entry, neither signed in.
    void addServiceAndServer()
    {
        // The two entries differ in their names: the server's is empty, which is the "" in the
        // expected lists below. Calling this a second time replaces both members, so a looping
        // test must have unregistered the earlier pair first.
        service = add("test.service", storage("Drive", 1));
        service->logo = "test-service-logo";
        server = add("test.server", storage("", 2));
    }

    // Members are destroyed in reverse order of declaration, so the container, being first,
    // outlives the images, the providers and the identifier list.
    platform::testing::TemporaryContainer m_container;
    ui_testing::TestImages images;
    // Both are null until addServiceAndServer has run; a test that skips it must not touch them.
    std::shared_ptr<AccountTestStorage> service, server;
    std::vector<std::string> m_identifiers;
};

// Five providers are registered and only three may appear: the signed-in one and the unsupported
// one are expected in none of the lists, whatever type is asked for.
TEST_F(AccountScreens, ThePickerOffersTheProvidersThatCanStillBeConfigured)
{
    images.add("test-service-logo", 120, 32);
    addServiceAndServer();
    add("test.signed-in", storage("Signed in", 1, true));
    // The flag is turned off after add has registered the provider, so the expected lists hold
    // only if support is looked at when the list is requested.
    add("test.elsewhere", storage("Elsewhere", 1))->supported = false;
    auto reader = add("test.reader", storage("Reader", 1));
    reader->upload = false; // type 3
    // The numbers behave as bit sets, where a provider is offered if it shares a bit with the type
    // asked for. The reader's 3 shares 2 with 6 and 1 with 1, but nothing with 4, so it is missing
    // from the third row. The other two are offered for 4 and, in a later test, for 2, but not for
    // 1, as a 6 would be.
    const struct {
        unsigned type;
        std::vector<std::string> names;
    } cases[] = {
        { 7, { "Drive", "Reader", "" } },
        { 6, { "Drive", "Reader", "" } },
        { 4, { "Drive", "" } },
        { 1, { "Reader" } },
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const auto& provider : MPAccountProviderPickerViewController::configurableAccountProvidersOfType(c.type))
            names.push_back(provider->providerName());
        // The comparison covers the order as well. The server was registered before the reader,
        // yet its empty name is expected last, so neither registration order nor plain string
        // order would pass.
        EXPECT_EQ(names, c.names) << c.type;
    }
    EXPECT_TRUE(MPAccountProvidersRegistry::canPickAccountProvider());
    // The reader was the only provider offered for type 1, so marking it configured leaves nothing
    // to pick there. It stays configured for the rest of the test.
    reader->configured = true;
    EXPECT_FALSE(MPAccountProvidersRegistry::canPickAccountProviderOfType(1));

    for (auto idiom : kIdioms) {
        Stage stage(idiom);
        auto picker = std::make_shared<MPAccountProviderPickerViewController>(7);
        stage.show(picker);
        EXPECT_EQ(picker->title(), localized("cAddAccount"));
        auto table = picker->tableView();
        // Type 7 gave three names above, but the reader has been configured since, which leaves
        // the service in row 0 and the server in row 1.
        ASSERT_EQ(table->numberOfRowsInSection(0), 2);
        EXPECT_DOUBLE_EQ(table->rectForRow(IndexPath::forRow(0, 0)).height(), 60);
        // The named service: its logo alone, centred.
        auto logo = table->cellForRow(IndexPath::forRow(0, 0));
        // The cast checks the class of the cell. An assertion that stops the test is used because
        // the lines below dereference the same pointer.
        ASSERT_TRUE(std::dynamic_pointer_cast<MPAccountProviderLogoCell>(logo));
        EXPECT_FALSE(logo->imageView().isHidden());
        EXPECT_TRUE(logo->textLabel().isHidden());
        // The tolerance of 1 is needed because the logo's left edge is rounded down to a whole
        // number, which can move its centre left by a fraction of a point.
        EXPECT_NEAR(logo->imageView().frame().center().x, logo->contentView().bounds().center().x, 1);
        // The server entry: "Other" in blue, no picture.
        auto other = table->cellForRow(IndexPath::forRow(1, 0));
        EXPECT_EQ(other->textLabel().text(), localized("cOther"));
        // If the lookup gave back its key for want of a translation, both sides of the previous
        // comparison would be "cOther" and it would still pass. This line rules that out.
        EXPECT_NE(other->textLabel().text(), "cOther");
        EXPECT_FALSE(other->textLabel().isHidden());
        EXPECT_TRUE(other->imageView().isHidden());
        EXPECT_EQ(picker->footerView()->title(), localized("cSetupYourCloud"));
        // The casts give both branches of the conditional the same unsigned type for the
        // comparison. The pad is held to the two landscape directions, the phone to portrait.
        EXPECT_EQ(picker->supportedInterfaceOrientations(), idiom == UserInterfaceIdiom::Pad
                ? unsigned(platform::OrientationMaskLandscapeLeft | platform::OrientationMaskLandscapeRight)
                : unsigned(platform::OrientationMaskPortrait));
    }
}

// Two attempts are made on the same row: one is interrupted and must leave the picker usable, the
// next succeeds and must close it.
TEST_F(AccountScreens, ASignInStartedFromThePickerClosesItWhenItSucceeds)
{
    addServiceAndServer();
    Stage stage(UserInterfaceIdiom::Phone);
    // A plain screen lies under the picker so that closing it has something to return to, and the
    // test can recognise that screen by its address.
    auto root = std::make_shared<platform::ViewController>();
    stage.show(root);
    auto picker = std::make_shared<MPAccountProviderPickerViewController>(6);
    stage.navigation->pushViewController(picker, false);
    stage.settle();
    ASSERT_EQ(picker->tableView()->numberOfRowsInSection(0), 2);

    // A configured provider drops out of the open picker at the success notice.
    ASSERT_TRUE(stage.tapRow(*picker, 0));
    EXPECT_EQ(service->signIns, 1);
    // The picker passes itself as the issuer of the sign-in. The cast converts it to that base
    // first, so that pointers of one type are compared even if the base lies at another address
    // within the object.
    EXPECT_EQ(service->lastIssuer.get(), static_cast<MPModalOperationIssuer*>(picker.get()));
    EXPECT_EQ(picker->currentProvider(), service);
    // An incoming URL interrupts: the sign-in is cancelled, the picker stays.
    picker->interruptModalActivity();
    EXPECT_EQ(service->cancels, 1);
    EXPECT_FALSE(picker->currentProvider());
    EXPECT_EQ(stage.top(), picker.get());

    // Tapping the same row again shows that the interruption left the list and the picker ready
    // for another attempt.
    ASSERT_TRUE(stage.tapRow(*picker, 0));
    // The flag has to be set before the notice is posted, because the picker looks at its
    // providers again when the notice arrives. In the other order the service would still count as
    // open to configuration and its row would stay.
    service->configured = true;
    platform::NotificationCenter::defaultCenter().post("MPCloudStorageSuccessAuthorizationNotificationName", nullptr);
    // At this point only the list has changed, from two rows to one. Closing the picker is a
    // separate step that follows from the success callback below.
    EXPECT_EQ(picker->tableView()->numberOfRowsInSection(0), 1) << "the signed-in service left the list";
    service->onConfigurationSuccess();
    stage.settle();
    EXPECT_EQ(stage.top(), root.get()) << "the picker closed";

    // dismiss on a picker that is not on top does nothing.
    auto under = std::make_shared<MPAccountProviderPickerViewController>(7);
    // The earlier picker has been popped, so the stack starts again from root. With this picker
    // and the plain screen above it there are three controllers, the count that must survive
    // dismiss.
    stage.navigation->pushViewController(under, false);
    stage.navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    stage.settle();
    under->dismiss();
    stage.settle();
    EXPECT_EQ(stage.navigation->viewControllers().size(), 3u);
}

TEST_F(AccountScreens, TheRegistryOpensThePickerThroughTheIssuer)
{
    addServiceAndServer();
    // A minimal issuer: it names the controller to present from and the presentation style, and
    // both are expected to reach the picker that the registry creates.
    struct Issuer : MPModalOperationIssuer {
        std::shared_ptr<platform::ViewController> rootViewControllerForModalOperationInterface() override { return root; }
        std::optional<platform::ModalPresentationStyle> modalPresentationStyle() const override { return platform::ModalPresentationStyle::FormSheet; }
        std::shared_ptr<platform::ViewController> root;
    };
    Stage stage(UserInterfaceIdiom::Phone);
    auto issuer = std::make_shared<Issuer>();
    // The root must be set before the registry is called, since the issuer returns whatever this
    // member holds and it starts out null.
    issuer->root = std::make_shared<platform::ViewController>();
    stage.show(issuer->root);
    MPAccountProvidersRegistry::configureFavouriteProvidersOfType(2, issuer);
    stage.settle();
    // The presented controller may be recorded on the root or on the navigation controller that
    // contains it, so both are asked before the test gives up.
    auto presented = issuer->root->presentedViewControllerRef();
    if (!presented)
        presented = stage.navigation->presentedViewControllerRef(); // presented by the root's container
    auto navigation = std::dynamic_pointer_cast<MPNavigationController>(presented);
    ASSERT_TRUE(navigation);
    // The registry wraps the picker in a navigation controller of its own, and the picker is the
    // first entry of that stack.
    auto picker = std::dynamic_pointer_cast<MPAccountProviderPickerViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->providerType(), 2u);
    EXPECT_EQ(picker->accountsPresentationStyle(), platform::ModalPresentationStyle::FormSheet);
    // Both providers match type 2, and neither is configured, so both rows are there.
    EXPECT_EQ(picker->tableView()->numberOfRowsInSection(0), 2);
    // Takes the presented picker down before the stage goes out of scope.
    stage.navigation->dismissViewController(false);
}

// Two parts: first, which attributes become rows and in what order, without a stage; then one
// shown form per screen size, with focus, typing, locking and reset.
TEST_F(AccountScreens, TheDetailsFormHasARowPerAttributeAndKeepsEditsAtTheTop)
{
    using V = platform::Value;
    // Rows come in a fixed order, whatever the order in the dictionary: name, user name, password,
    // server address. User name and password are taken from the nested credentials, a key that is
    // present with an empty string still gets a row, and an unknown key gets none. In the third
    // case the password is listed before the user name and yet comes after it, and
    // "kSomethingElse" disappears.
    const struct {
        const char* name;
        V attributes;
        std::vector<std::string> rows;
    } cases[] = {
        { "no credentials", V::dictionary({ { kMPProviderAttributeServerURL, V("http://a.example.com") }, { kMPProviderAttributeName, V("Home") } }),
            { kMPProviderAttributeName, kMPProviderAttributeServerURL } },
        { "only a password", V::dictionary({ { kMPProviderAttributeCredentials, V::dictionary({ { kMPProviderAttributePassword, V("") } }) } }),
            { kMPProviderAttributePassword } },
        { "the configuration screen's four",
            V::dictionary({ { kMPProviderAttributeName, V("") }, { kMPProviderAttributeServerURL, V("") },
                { kMPProviderAttributeCredentials, V::dictionary({ { kMPProviderAttributePassword, V("") }, { kMPProviderAttributeUsername, V("") } }) },
                { "kSomethingElse", V("x") } }),
            { kMPProviderAttributeName, kMPProviderAttributeUsername, kMPProviderAttributePassword, kMPProviderAttributeServerURL } },
    };
    for (const auto& c : cases) {
        // The form's view is requested before its cells are read, and the returned view itself is
        // not used.
        auto form = std::make_shared<MPProviderDetailsController>(c.attributes);
        (void)form->view();
        std::vector<std::string> rows;
        for (const auto& cell : form->cells())
            rows.push_back(cell->reuseIdentifier());
        // Each cell's reuse identifier is the key of its attribute, so one comparison checks which
        // rows exist and in which order.
        EXPECT_EQ(rows, c.rows) << c.name;
    }

    for (auto idiom : kIdioms) {
        // Keeps every report as "key=value" in order of arrival, so that the latest edit can be
        // read from the end.
        struct Listener : MPProviderDetailsControllerDelegate {
            void providerDetailsControllerDidUpdateAttribute(const std::string& key, const std::string& value) override
            {
                heard.push_back(key + "=" + value);
            }
            std::vector<std::string> heard;
        };
        Stage stage(idiom);
        // The third case is picked by its index because it gives all four rows. Adding or moving
        // cases above it would change the form tested here.
        auto form = std::make_shared<MPProviderDetailsController>(cases[2].attributes);
        auto listener = std::make_shared<Listener>();
        form->setDelegate(listener);
        stage.show(form);
        ASSERT_EQ(form->cells().size(), 4u);
        // The indices used from here on follow the row order checked above: 0 name, 1 user name, 2
        // password, 3 server address.
        const auto& user = form->cells()[1];
        EXPECT_EQ(user->labelText(), localized("cUserName153"));
        EXPECT_EQ(user->placeholder(), localized("cExample@HostDotCom"));
        EXPECT_TRUE(form->cells()[2]->valueTextField()->isSecureTextEntry());
        EXPECT_EQ(form->cells()[3]->placeholder(), "http://dav.example.com/files");
        // The value fields start at one distance from the left.
        for (const auto& cell : form->cells())
            EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().width(), form->cells()[0]->titleLabel()->frame().width());

        // With all four fields empty the focus goes to the first row. Once a row has text, the
        // same call further down must leave the focus where it is.
        form->activateFirstResponder();
        EXPECT_TRUE(form->cells()[0]->valueTextField()->isFirstResponder()) << "no row had text";
        ASSERT_TRUE(stage.tap(*user->valueTextField()));
        stage.main.window->typeText("ann");
        // Only the last report is compared, so the test doesn't fix how many reports the three
        // typed letters cause.
        EXPECT_EQ(listener->heard.back(), std::string(kMPProviderAttributeUsername) + "=ann");
        // An edit is stored under its own key at the top level, even for a user name that came
        // from the nested credentials. Code that reads the credentials after an edit still gets
        // the initial value, here an empty string.
        EXPECT_EQ(form->attributes()[kMPProviderAttributeUsername].stringValue(), "ann");
        EXPECT_EQ(form->attributes()[kMPProviderAttributeCredentials][kMPProviderAttributeUsername].stringValue(), "")
            << "the credentials keep their initial values";
        // Some row has text: the focus stays where it is.
        form->activateFirstResponder();
        EXPECT_TRUE(user->valueTextField()->isFirstResponder());
        form->setEditingEnabled(false);
        EXPECT_FALSE(user->editingEnabled());
        // Reset drops the edited values but not what the rows show. This form had no user name at
        // the top level to begin with, so the key is null again while the field still reads "ann".
        form->reset();
        EXPECT_TRUE(form->attributes()[kMPProviderAttributeUsername].isNull());
        EXPECT_EQ(user->valueText(), "ann") << "the rows keep their text";
        // Takes the form down before the next pass builds its own stage.
        stage.main.root->dismissViewController(false);
    }
}

// Logo and text exclude each other. The cell is given both, then the logo is taken away, and the
// layout pass must swap which of the two is visible.
TEST_F(AccountScreens, ALogoCellShowsTheLogoOrElseTheText)
{
    images.add("test-service-logo", 120, 32);
    auto cell = platform::makeView<MPAccountProviderLogoCell>(platform::TableViewCellStyle::Default, "x");
    cell->setFrame({ 0, 0, 320, 60 });
    cell->textLabel().setText("Other");
    cell->imageView().setImage(platform::Image::named("test-service-logo"));
    cell->layoutIfNeeded();
    EXPECT_FALSE(cell->imageView().isHidden());
    EXPECT_TRUE(cell->textLabel().isHidden());
    // The left edge is half of the remaining width, rounded down. With a content view of 320 and a
    // logo of 120 that is (320 - 120) / 2 = 100.
    EXPECT_DOUBLE_EQ(cell->imageView().frame().origin.x, std::floor((cell->contentView().bounds().width() - 120) / 2));
    cell->imageView().setImage(nullptr);
    // Marks the cell as needing layout, so that the following layoutIfNeeded has a pass to run and
    // can react to the missing image.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    EXPECT_TRUE(cell->imageView().isHidden());
    EXPECT_FALSE(cell->textLabel().isHidden());
}

// The named services' logos tell apart in the picker: each its own tile
// colour and its own initial.
TEST(AccountProviderLogos, EachServiceHasATileOfItsOwn)
{
    const char* services[] = { "box", "dropbox", "evernote", "facebook", "google-drive" };
    std::vector<std::shared_ptr<platform::Image>> logos;
    for (const char* service : services) {
        auto logo = platform::Image::named(std::string("icon-service-") + service);
        // The check must stop the test, because the logos are dereferenced without a further look
        // below.
        ASSERT_TRUE(logo) << service;
        logos.push_back(logo);
    }
    // The tile's colour, left of the initial; the share of pixels that differ.
    const auto tile = [](const platform::Image& image) { return image.pixel(image.pixelWidth() / 8, image.pixelHeight() / 2); };
    // Counts the positions at which the two images differ and divides by the pixels of the first.
    // It walks the first image's size only, so the caller has to make sure that both are equally
    // large. For two images of 100 by 40, 2500 differing pixels give 2500 / 4000 = 0.625.
    const auto differing = [](const platform::Image& a, const platform::Image& b) {
        long count = 0;
        for (int y = 0; y < a.pixelHeight(); ++y)
            for (int x = 0; x < a.pixelWidth(); ++x)
                count += a.pixel(x, y) != b.pixel(x, y);
        return static_cast<double>(count) / (a.pixelWidth() * a.pixelHeight());
    };
    // The inner index starts one past the outer, so no logo meets itself and each pair is compared
    // once: ten pairs for five logos.
    for (std::size_t i = 0; i < logos.size(); ++i)
        for (std::size_t j = i + 1; j < logos.size(); ++j) {
            SCOPED_TRACE(std::string(services[i]) + " and " + services[j]);
            EXPECT_NE(tile(*logos[i]), tile(*logos[j])) << "tiles of one colour";
            // The sizes are asserted before the pixels are compared, since otherwise the second
            // image could be read outside its bounds.
            ASSERT_EQ(logos[i]->pixelWidth(), logos[j]->pixelWidth());
            ASSERT_EQ(logos[i]->pixelHeight(), logos[j]->pixelHeight());
            EXPECT_GT(differing(*logos[i], *logos[j]), 0.5) << "alike at a glance";
        }
}

// The settings' entry: the picker without accounts, the list with one; the
// list's edit mode, a deletion refused and one confirmed; deleting the last
// account hands over to the picker.
TEST_F(AccountScreens, TheAccountsEntryListEditAndDelete)
{
    for (auto idiom : kIdioms) {
        SCOPED_TRACE(idiomName(idiom));
        // Both providers are unconfigured, so each pass begins without an account. The clean-up at
        // the end of the pass is what makes this true again the second time.
        addServiceAndServer();
        auto section = std::make_shared<MPSettingsAccountSection>();
        EXPECT_EQ(section->accountCell()->textLabel().text(), localized("cAccounts"));
        auto first = section->contentViewControllerForRowAtIndex(0);
        EXPECT_TRUE(std::dynamic_pointer_cast<MPSettingsAccountProviderPickerViewController>(first)) << "no account: the picker";
        EXPECT_EQ(first->objectClass().name(), "MPSettingsAccountProviderPickerViewController");

        auto drive = add("test.drive", storage("Drive", 1, true));
        drive->user = "bob@example.com";
        auto nameless = add("test.home", storage("Home", 2, true));
        nameless->user = "ann";
        Stage stage(idiom);
        auto settings = std::make_shared<platform::ViewController>();
        stage.show(settings);
        // The same section object is asked again after two accounts were registered and now
        // answers with the list, so the choice is made at each request rather than once at
        // construction.
        auto content = section->contentViewControllerForRowAtIndex(0);
        auto list = std::dynamic_pointer_cast<MPFavouriteAccountsViewController>(content);
        ASSERT_TRUE(list) << "accounts: the list";
        EXPECT_EQ(list->objectClass().name(), idiom == UserInterfaceIdiom::Pad ? "MPiPadFavoriteAccountsViewController" : "MPiPhoneFavoriteAccountsViewController");
        stage.navigation->pushViewController(list, false);
        stage.settle();
        auto table = list->tableView();
        ASSERT_EQ(table->numberOfSections(), 2);
        ASSERT_EQ(table->numberOfRowsInSection(0), 2);
        // The account without a display name is in the second row. Its user name is shown as the
        // details while the title stays empty.
        auto row = std::dynamic_pointer_cast<MPDefaultStyleTableViewCell>(table->cellForRow(IndexPath::forRow(1, 0)));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->title(), "") << "no display name: an empty title";
        EXPECT_EQ(row->details(), "ann");
        EXPECT_EQ(std::dynamic_pointer_cast<MPDefaultStyleTableViewCell>(table->cellForRow(IndexPath::forRow(0, 1)))->title(),
            localized("cAddAccountEllipsis"));

        // In and out of edit mode: the left button becomes the themed back
        // button, which pops the list without asking the settings item.
        EXPECT_EQ(list->navigationItem().leftBarButtonItem(), list->backButton()) << "the list's own back button";
        // The first tap enters edit mode and the second leaves it. Only this round trip puts the
        // themed back button on the left, in place of the list's own.
        ASSERT_TRUE(stage.tapItem(list->editButton()));
        ASSERT_TRUE(stage.tapItem(list->editButton()));
        ASSERT_TRUE(list->navigationItem().leftBarButtonItem());
        EXPECT_EQ(list->navigationItem().leftBarButtonItem()->tag(), UIViewController_UIAdditions::kThemedBackItemTag);
        EXPECT_EQ(table->numberOfSections(), 2);
        // Edit mode: the add-account row and the back button go.
        ASSERT_TRUE(stage.tapItem(list->editButton()));
        EXPECT_TRUE(table->isEditing());
        EXPECT_EQ(table->numberOfSections(), 1);
        EXPECT_FALSE(list->navigationItem().leftBarButtonItem());
        EXPECT_EQ(list->editBarItemButton()->titleForState(platform::ControlStateNormal), localized("cDone"));

        // Carries out one deletion by taps: the minus sign, the row's Delete button, then the
        // question, answered by yes. A failed assertion in here returns only from the lambda and
        // the test goes on after the call.
        auto confirm = [&](int rowIndex, bool yes) {
            auto cell = table->cellForRow(IndexPath::forRow(rowIndex, 0));
            ASSERT_TRUE(cell);
            auto minus = Stage::button(cell, "\u2296");
            ASSERT_TRUE(minus);
            ASSERT_TRUE(stage.tap(*minus));
            auto remove = Stage::button(cell, "Delete");
            ASSERT_TRUE(remove);
            ASSERT_TRUE(stage.tap(*remove));
            // The question takes a different form on each device: an alert on the pad, a sheet on
            // the phone. Each belongs to its own subclass, hence the two casts.
            if (idiom == UserInterfaceIdiom::Pad) {
                auto ipad = std::dynamic_pointer_cast<MPiPadFavoriteAccountsViewController>(list);
                ASSERT_TRUE(ipad->deleteAlert());
                EXPECT_EQ(ipad->deleteAlert()->title(), localized("cDeleteAccount"));
                auto controller = ipad->deleteAlert()->controller();
                ASSERT_TRUE(controller);
                // In the alert, action 0 cancels and action 1 deletes.
                auto button = controller->buttonForAction(controller->actions().at(yes ? 1 : 0).get());
                ASSERT_TRUE(button);
                ASSERT_TRUE(stage.tap(*button));
            } else {
                auto iphone = std::dynamic_pointer_cast<MPiPhoneFavoriteAccountsViewController>(list);
                ASSERT_TRUE(iphone->deleteSheetController());
                auto content = iphone->deleteSheetController()->actionContentViewController();
                // The sheet keeps its cancel button apart from the others, so index 0 here is the
                // deleting one, unlike in the alert.
                auto button = yes ? content->buttons().at(0) : content->cancelButton();
                EXPECT_EQ(content->buttons().at(0)->titleForState(platform::ControlStateNormal), localized("cDeleteAccount"));
                ASSERT_TRUE(stage.tap(*button));
            }
            // Lets the dismissal and the changes to the table finish before the caller looks at
            // the results.
            stage.settle();
        };
        confirm(0, false);
        EXPECT_EQ(drive->signOuts, 0) << "cancelled: kept";
        // The remembered row must be cleared after a refusal as well as after a deletion.
        EXPECT_FALSE(list->editingIndexPath());
        EXPECT_EQ(table->numberOfRowsInSection(0), 2);
        confirm(0, true);
        EXPECT_EQ(drive->signOuts, 1);
        EXPECT_FALSE(list->editingIndexPath());
        // The next deletion uses row 0 again. That works only because the remaining account has
        // moved up, so the count is asserted first.
        ASSERT_EQ(table->numberOfRowsInSection(0), 1);
        EXPECT_TRUE(table->isEditing()) << "one account left";

        // The last one: the picker follows and edit mode ends.
        confirm(0, true);
        EXPECT_EQ(nameless->signOuts, 1);
        EXPECT_FALSE(table->isEditing());
        EXPECT_TRUE(dynamic_cast<MPSettingsAccountProviderPickerViewController*>(stage.top())) << "the picker was pushed";
        EXPECT_EQ(list->editBarItemButton()->titleForState(platform::ControlStateNormal), localized("cEdit"));
        EXPECT_FALSE(list->editButton()->isEnabled()) << "no account: nothing to edit";
        // Back from the picker with no account: the settings list.
        auto picker = std::dynamic_pointer_cast<MPSettingsAccountProviderPickerViewController>(stage.navigation->viewControllers().back());
        ASSERT_TRUE(picker && picker->backButton());
        ASSERT_TRUE(stage.tapItem(picker->backButton()));
        EXPECT_EQ(stage.top(), settings.get());
        stage.main.root->dismissViewController(false);
        stage.settle();
        // The registry must be empty before the next size starts, or the first request to the
        // section would give the list and not the picker. Clearing the identifiers afterwards
        // keeps the framework's own TearDown from unregistering the same names again.
        TearDown();
        m_identifiers.clear();
    }
}

// A sign-in from the settings' picker with no account brings the accounts
// list in under the picker and returns to it.
TEST_F(AccountScreens, ASignInFromTheSettingsPickerReturnsToTheList)
{
    addServiceAndServer();
    Stage stage(UserInterfaceIdiom::Phone);
    auto section = std::make_shared<MPSettingsAccountSection>();
    auto settings = std::make_shared<platform::ViewController>();
    stage.show(settings);
    // The pointer is kept for the whole test, because the picker leaves the stack after the
    // sign-in and is compared by address at the end.
    auto picker = std::dynamic_pointer_cast<MPSettingsAccountProviderPickerViewController>(section->contentViewControllerForRowAtIndex(0));
    ASSERT_TRUE(picker);
    stage.navigation->pushViewController(picker, false);
    stage.settle();
    ASSERT_TRUE(stage.tapRow(*picker, 0));
    EXPECT_FALSE(picker->tableView()->isUserInteractionEnabled()) << "blocked while signing in";
    service->signInSucceeds();
    stage.settle();
    // The stack has settings and the list, nothing more: the list was put in and the picker above
    // it is gone.
    ASSERT_EQ(stage.navigation->viewControllers().size(), 2u);
    auto list = std::dynamic_pointer_cast<MPFavouriteAccountsViewController>(stage.navigation->viewControllers().back());
    ASSERT_TRUE(list) << "the list under the picker, then popped to";
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
    // The table's taps may be allowed again only after the transition, so the test runs the loop
    // for a limited time until they are.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return picker->tableView()->isUserInteractionEnabled(); }, 5));
    // Its add-account row pushes the settings picker again.
    ASSERT_TRUE(stage.tapRow(*list, 0, 1));
    // The address is compared, so the list has to push the picker that was used before, not a new
    // one.
    EXPECT_EQ(stage.top(), picker.get());
}

// Reference pictures: the picker, the form, the accounts list in edit mode.
TEST_F(AccountScreens, ReferencePictures)
{
    images.add("test-service-logo", 120, 32);
    for (auto idiom : kIdioms) {
        const std::string name = idiomName(idiom);
        // Each pass registers its own pair and removes it at the end, so both sizes are drawn from
        // the same set of providers.
        addServiceAndServer();
        {
            Stage stage(idiom);
            stage.show(std::make_shared<MPSettingsAccountProviderPickerViewController>(7));
            auto image = stage.picture();
            ASSERT_TRUE(image);
            platform::testing::expectMatchesReference(*image, "accounts-picker-" + name + ".png");
            stage.main.root->dismissViewController(false);
        }
        {
            using V = platform::Value;
            Stage stage(idiom);
            auto form = std::make_shared<MPProviderDetailsController>(V::dictionary({ { kMPProviderAttributeName, V("Home") },
                { kMPProviderAttributeServerURL, V("http://dav.example.com/files") },
                { kMPProviderAttributeCredentials, V::dictionary({ { kMPProviderAttributeUsername, V("ann") }, { kMPProviderAttributePassword, V("secret") } }) } }));
            stage.show(form);
            auto image = stage.picture();
            ASSERT_TRUE(image);
            platform::testing::expectMatchesReference(*image, "accounts-form-" + name + ".png");
            stage.main.root->dismissViewController(false);
        }
        {
            // The signed-in accounts are added only for the last picture; the other two have
            // already been taken by then. With display names set, both rows have a title as well
            // as a user name.
            auto drive = add("test.drive", storage("Drive", 1, true));
            drive->displayName = "Drive";
            drive->user = "bob@example.com";
            auto home = add("test.home", storage("Home", 2, true));
            home->displayName = "Home server";
            home->user = "ann";
            Stage stage(idiom);
            auto list = MPFavouriteAccountsViewController::favoriteViewController();
            stage.show(list);
            // Edit mode is set directly instead of by a tap, and the stage then settles so that
            // the picture doesn't catch a half-finished change.
            list->applyEditingFlag(true);
            stage.settle();
            auto image = stage.picture();
            ASSERT_TRUE(image);
            platform::testing::expectMatchesReference(*image, "accounts-list-editing-" + name + ".png");
            stage.main.root->dismissViewController(false);
        }
        // The same clean-up by hand as in the other looping test, so that the next size starts
        // with none of these providers registered.
        TearDown();
        m_identifiers.clear();
    }
}

// One "Accounts" event per configured account when the list's section is
// made, only while the user allows analytics.
TEST_F(AccountScreens, TheAccountsSectionCountsTheAccountsOnceWhileAllowed)
{
    // The transport may be called from another thread while the test reads the hits, so both sides
    // take this lock.
    std::mutex mutex;
    std::vector<MPGANHit> hits;
    // The callback captures the mutex and the vector by reference. It has to be removed before
    // this function ends, which the last line does.
    MPGANClient::sharedInstance()->setTransport([&](const MPGANHit& hit) {
        std::lock_guard lock(mutex);
        hits.push_back(hit);
    });
    // Returns a snapshot of the account events as "action/user id/label or not". A hit with the
    // action "Drive" but without "&cd1" or "&el" would become "Drive/-/no label". Events of other
    // categories are skipped.
    auto events = [&] {
        std::lock_guard lock(mutex);
        std::vector<std::string> found;
        for (const auto& hit : hits)
            if (hit.count("&ec") && hit.at("&ec") == "Accounts")
                found.push_back(hit.at("&ea") + "/" + (hit.count("&cd1") ? hit.at("&cd1") : "-") + "/" + (hit.count("&el") ? "label" : "no label"));
        return found;
    };
    add("test.drive", storage("Drive", 1, true));
    add("test.home", storage("Home", 2, true));
    // Not signed in, so it must cause no event, which is why two are expected from three
    // registered providers.
    add("test.signed-out", storage("Signed out", 1));
    // The section made while tracking is off is thrown away at once. If it had sent anything, its
    // events would turn up in the final comparison as extra entries.
    MPGANEnvironment::environment().enableGATracking(false);
    (void)std::make_shared<MPFavoriteAccountsTableViewSection>();
    MPGANEnvironment::environment().enableGATracking(true);
    auto section = std::make_shared<MPFavoriteAccountsTableViewSection>();
    const std::string id = MPGANUniqueUserIdentifier();
    const std::vector<std::string> expected { "Drive/" + id + "/no label", "Home/" + id + "/no label" };
    // Waits for at least two events, not exactly two, so that a surplus ends the wait and is then
    // reported by the exact comparison below.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return events().size() >= 2; }, 10));
    // Refreshing an existing section must not count the accounts again.
    section->update();
    EXPECT_EQ(events(), expected) << "nothing while off, nothing on update";
    MPGANEnvironment::environment().enableGATracking(false);
    MPGANClient::sharedInstance()->setTransport(nullptr);
}

// A picker that exists but has no sign-in running reports no activity, so the manager still allows
// an interruption. The inner block ends the picker's life before the test does.
TEST(AccountScreensShell, ThePickerIsAModalActivityWhileItLives)
{
    auto manager = MPModalActivityTaskManager::defaultManager();
    ASSERT_TRUE(manager);
    {
        auto picker = std::make_shared<MPAccountProviderPickerViewController>(7);
        EXPECT_FALSE(picker->hasModalActivity());
        EXPECT_TRUE(manager->activeTasksCanBeInterrupted());
    }
}

} // namespace account_screens_test
