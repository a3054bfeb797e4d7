// The WebDAV configuration form: address normalisation, field validation,
// duplicate checks against saved servers and account names, the log-in
// with its activity footer and the messages of failed log-ins, driven by
// taps and typing at phone and tablet size with a fake storage as delegate;
// and a reference picture of the form while it logs in.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/AccountScreensStage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/AccountsTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVStorageConfigurationController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Animator.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPNavigationController.h"
#include "ui/testing/UITestStage.h"

namespace webdav_configuration_test {

using accounts_testing::Stage;
using accounts_testing::storage;
using platform::localized;
using platform::UserInterfaceIdiom;
using Form = MPWebDAVStorageConfigurationController;

// The storage's side: saved servers given by the test, every call recorded.
struct FakeStorage : MPWebDAVStorageConfigurationControllerDelegate {
    // Read afresh at each duplicate check, so a test may swap the list between two forms.
    std::vector<SavedServer> webDAVStorageConfigurationControllerSavedServers(Form&) override { return saved; }
    void webDAVStorageConfigurationControllerDidLogin(Form& form, FinishAuthenticationCallback callback) override
    {
        logins.push_back(form.storageURL()->absoluteString() + " " + *form.storageName() + " " + form.credential()->username().value_or("-"));
        // Kept instead of called, so the log-in stays pending until the test calls finish and the
        // form can be looked at in between.
        finish = std::move(callback);
    }
    void webDAVStorageConfigurationControllerDidFailLoginWithError(Form&, const platform::Error& error) override
    {
        // Both duplicates and failed log-ins arrive here, so a count of 1 also shows that nothing
        // was reported twice.
        failures.push_back(error);
    }
    void webDAVStorageConfigurationControllerDidCancel(Form&) override { ++cancels; }

    std::vector<SavedServer> saved;
    std::vector<std::string> logins;
    std::vector<platform::Error> failures;
    // Holds the callback of the latest log-in only and is empty before the first one; calling it
    // then would throw.
    FinishAuthenticationCallback finish;
    int cancels { 0 };
};

// One fake serves all the forms of a test, so loops clear its records at the start of each round.
class WebDAVConfiguration : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The registry is reached through static functions and outlives the fixture; a provider
        // left in it would make its name a duplicate in later tests.
        for (const auto& identifier : m_identifiers)
            MPAccountProvidersRegistry::unregisterAccountIdentifier(identifier);
        MPAccountProvidersRegistry::updateRegisteredAccounts();
    }
    // Remembers the identifier for TearDown; a provider registered directly would not be removed
    // again.
    void addProvider(const std::string& identifier, const std::string& name, bool configured)
    {
        MPAccountProvidersRegistry::registerAccountProvider(identifier, storage(name, 2, configured));
        m_identifiers.push_back(identifier);
    }
    // A form with its view loaded whose fields hold the texts given.
    std::shared_ptr<Form> form(const std::string& name, const std::string& user, const std::string& password, const std::string& server)
    {
        // The delegate is set and the view loaded before the values go in. They go in through
        // onDidUpdateAttribute, not through the cells, so typing itself is exercised only by the
        // test that uses a stage.
        auto screen = std::make_shared<Form>(Form::Storage {});
        screen->setDelegate(fake);
        (void)screen->view();
        screen->onDidUpdateAttribute(kMPProviderAttributeName, name);
        screen->onDidUpdateAttribute(kMPProviderAttributeUsername, user);
        screen->onDidUpdateAttribute(kMPProviderAttributePassword, password);
        screen->onDidUpdateAttribute(kMPProviderAttributeServerURL, server);
        return screen;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    platform::testing::TemporaryContainer m_container;
    std::shared_ptr<FakeStorage> fake = std::make_shared<FakeStorage>();
    std::vector<std::string> m_identifiers;
};

TEST_F(WebDAVConfiguration, ServerAddressesAreNormalised)
{
    // A port is dropped only when it is the default of its own scheme: 443 goes from https and 80
    // from http, while https with 80 and http with 443 keep theirs. Runs of slashes in the path
    // shrink to one whatever their length, and an escape such as %20 comes through unchanged.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        { "http://dav.example.com", "http://dav.example.com/" },
        { "http://dav.example.com:8080/files", "http://dav.example.com:8080/files/" },
        { "https://dav.example.com:443/files/", "https://dav.example.com/files/" },
        { "http://dav.example.com:80/", "http://dav.example.com/" },
        { "https://dav.example.com:80/a", "https://dav.example.com:80/a/" },
        { "http://dav.example.com:443/a", "http://dav.example.com:443/a/" },
        { "http://dav.example.com//a///b////c", "http://dav.example.com/a/b/c/" },
        { "https://dav.example.com/My%20Files", "https://dav.example.com/My%20Files/" },
        { "ftp://dav.example.com/files", std::nullopt },
        { "dav.example.com/files", std::nullopt },
        { "HTTP://dav.example.com/files", std::nullopt },
        { "Https://dav.example.com/", std::nullopt },
        { "http:///files", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto url = Form::storageURLFromServerURLString(text);
        // Both sides are optionals, so a URL where none is expected fails just as a missing one
        // does.
        EXPECT_EQ(url ? std::optional(url->absoluteString()) : std::nullopt, expected);
    }
}

TEST_F(WebDAVConfiguration, FieldsDecideTheButtonAndTheValues)
{
    struct Case {
        std::string name, user, password, server;
        bool valid;
    };
    const Case cases[] = {
        { "Home", "ann", "secret", "http://dav.example.com", true },
        // Empty user name and password are accepted.
        { "Home", "", "", "https://dav.example.com/files", true },
        { "", "ann", "secret", "http://dav.example.com", false },
        { "Home", "ann", "secret", "ftp://dav.example.com", false },
        { "Home", "ann", "secret", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + "|" + c.server);
        // A new form for each case, so no value typed for an earlier one can make a later one
        // valid.
        auto screen = form(c.name, c.user, c.password, c.server);
        // One flag stands for the button and all the values, because they stand or fall together:
        // with an empty name even a good address gives no storageURL().
        EXPECT_EQ(screen->validateAttributes(), c.valid);
        EXPECT_EQ(screen->logInButton()->isEnabled(), c.valid);
        EXPECT_EQ(screen->storageURL().has_value(), c.valid);
        EXPECT_EQ(screen->storageName().has_value(), c.valid);
        // Ends the test here if a valid form gives no credential, before the lines below
        // dereference it.
        ASSERT_EQ(screen->credential().has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(screen->storageName(), c.name);
            // For the case with empty fields this asks for a user name that is present but empty;
            // none would not compare equal to "".
            EXPECT_EQ(screen->credential()->username(), c.user);
            EXPECT_EQ(screen->credential()->password(), c.password);
        }
    }
    // A new form shows four empty rows and is titled for a new account; a
    // configured storage's form shows its values.
    auto fresh = std::make_shared<Form>(Form::Storage {});
    (void)fresh->view();
    EXPECT_EQ(fresh->title(), localized("cNewAccount"));
    ASSERT_EQ(fresh->cells().size(), 4u);
    auto known = std::make_shared<Form>(Form::Storage { "Home", platform::URL::parse("https://dav.example.com/files/"), true, MPCloudStorageCredential("ann", "pw") });
    (void)known->view();
    EXPECT_EQ(known->title(), localized("cAccountInformation"));
    std::vector<std::string> texts;
    for (const auto& cell : known->cells())
        texts.push_back(cell->valueText());
    // The order of the rows is fixed here as name, user name, password, server; the typing test
    // relies on it when it takes cells()[3] for the address.
    EXPECT_EQ(texts, (std::vector<std::string> { "Home", "ann", "pw", "https://dav.example.com/files/" }));
    // Nothing was typed into this form, so the user name comes from the credential it was started
    // with.
    EXPECT_EQ(known->credential()->username(), "ann");
}

TEST_F(WebDAVConfiguration, DuplicatesOfServersAndNamesAreRefused)
{
    // Both providers stay registered through all the cases; they differ in being configured, which
    // decides the message for a taken name.
    addProvider("test.drive", "Drive", true);
    addProvider("test.spare", "Spare", false);
    struct Case {
        const char* what;
        std::vector<FakeStorage::SavedServer> saved;
        std::string name, user, server;
        std::optional<std::string> message;
    };
    // The parsed URL is dereferenced at once, so the text given must be a valid address.
    const auto saved = [](const std::string& url, std::optional<std::string> user) {
        return FakeStorage::SavedServer { *platform::URL::parse(url), std::move(user) };
    };
    const Case cases[] = {
        { "nothing alike", { saved("https://other.example.com/", "ann") }, "Home", "ann", "https://dav.example.com/", std::nullopt },
        { "same host, saved without user name", { saved("https://dav.example.com/a/", std::nullopt) }, "Home", "ann",
            "http://dav.example.com:8080/b", "cAnAccountWithThisServer_Message" },
        { "same host, same user name", { saved("https://dav.example.com/", "bob"), saved("https://dav.example.com/x/", "ann") }, "Home",
            "ann", "https://dav.example.com/", "cThisAccountNameIsTakenDot_Message" },
        { "same host typed in capitals", { saved("https://dav.example.com/", "ann") }, "Home", "ann", "https://DAV.Example.COM/",
            "cThisAccountNameIsTakenDot_Message" },
        { "user name in another case is another account", { saved("https://dav.example.com/", "Ann") }, "Home", "ann",
            "https://dav.example.com/", std::nullopt },
        { "name of a configured provider", {}, "Drive", "ann", "https://dav.example.com/", "cAnAccountWithThisName_Message" },
        { "name of a provider not configured", {}, "Spare", "ann", "https://dav.example.com/", "cThisAccountNameIsTakenDot_Message" },
        { "names compare exactly", {}, "drive", "ann", "https://dav.example.com/", std::nullopt },
        { "both passes: the name's message wins", { saved("https://dav.example.com/", std::nullopt) }, "Drive", "ann",
            "https://dav.example.com/", "cAnAccountWithThisName_Message" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to be in place before the validation below, which asks the delegate for the list.
        fake->saved = c.saved;
        fake->failures.clear();
        auto screen = form(c.name, c.user, "pw", c.server);
        // A case without a message is one that must pass.
        EXPECT_EQ(screen->validateAttributesBeforeLogin(), !c.message.has_value());
        if (!c.message) {
            EXPECT_TRUE(fake->failures.empty());
            continue;
        }
        // Exactly one failure, also in the last case, where the server and the name are both
        // taken: the form reports the name's message and not the server's as well.
        ASSERT_EQ(fake->failures.size(), 1u);
        // Domain and code are written out instead of taken from the header's constants, so
        // changing a constant fails here.
        EXPECT_EQ(fake->failures[0].domain(), "WebDAV");
        EXPECT_EQ(fake->failures[0].code(), -111);
        EXPECT_EQ(fake->failures[0].localizedDescription(), localized(*c.message));
    }
}

TEST_F(WebDAVConfiguration, LogInRunsWithTheFooterAndFailuresBecomeMessages)
{
    // The error the storage ends the log-in with, and the key of the message expected from it; no
    // message means that the delegate hears of no failure.
    struct Case {
        std::optional<platform::Error> error;
        std::optional<std::string> message;
    };
    // Only errors of MPWebDAVErrorDomain become messages. Code 401 has one of its own, and the
    // other codes tried, -1 and 500, share the general one. An error of another domain ends the
    // log-in as quietly as success does.
    const Case cases[] = {
        { std::nullopt, std::nullopt },
        { platform::Error("NSURLErrorDomain", -1012), std::nullopt },
        { platform::Error("MPWebDAVErrorDomain", 401, platform::Value::dictionary({ { "extra", platform::Value("kept") } })),
            "cTheUserNameOrPasswordYou_Message" },
        { platform::Error("MPWebDAVErrorDomain", -1), "cCheckTheServerUrlAndYour_Message" },
        { platform::Error("MPWebDAVErrorDomain", 500), "cCheckTheServerUrlAndYour_Message" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error ? c.error->code() : 0);
        fake->logins.clear();
        fake->failures.clear();
        auto screen = form("Home", "ann", "pw", "https://dav.example.com:443//files");
        screen->logIn();
        // Stops the test if no log-in came, since finish would then be empty or left over from the
        // round before.
        ASSERT_EQ(fake->logins, (std::vector<std::string> { "https://dav.example.com/files/ Home ann" }));
        // Until the callback runs, the fields and the button are locked, so no second log-in can
        // be started from the form.
        EXPECT_FALSE(screen->isEditingEnabled());
        EXPECT_FALSE(screen->logInButton()->isEnabled());
        EXPECT_EQ(screen->tableView()->tableFooterView(), screen->activityProgressView());
        EXPECT_TRUE(screen->activityIndicatorView()->isViewAnimating());
        // A second show adds nothing.
        screen->showActivityIndicator(true);
        // The footer may leave with an animation, so the run loop is spun for up to 5 seconds. The
        // result of the wait is ignored; the expectations after it decide.
        fake->finish(c.error);
        (void)platform::testing::spinUntil([] { return !platform::Animator::shared().isAnimating(); }, 5);
        EXPECT_TRUE(screen->isEditingEnabled());
        EXPECT_TRUE(screen->logInButton()->isEnabled());
        EXPECT_EQ(screen->tableView()->tableFooterView(), nullptr);
        EXPECT_FALSE(screen->activityIndicatorView()->isViewAnimating());
        // The form has been unlocked by now in every case; only the report to the delegate
        // differs.
        if (!c.message) {
            EXPECT_TRUE(fake->failures.empty());
            continue;
        }
        ASSERT_EQ(fake->failures.size(), 1u);
        // Domain and code stay those of the storage's error; only the description is replaced by
        // the message.
        EXPECT_EQ(fake->failures[0].domain(), c.error->domain());
        EXPECT_EQ(fake->failures[0].code(), c.error->code());
        EXPECT_EQ(fake->failures[0].localizedDescription(), localized(*c.message));
        // The dictionary of the original error must survive the new description, so entries put
        // there by the storage still reach the delegate.
        if (c.error->code() == 401)
            EXPECT_EQ(fake->failures[0].userInfo()["extra"].stringValue(), "kept");
    }
    // A duplicate stops the log-in before anything starts.
    addProvider("test.drive", "Drive", true);
    // The last round of the loop left its log-in in the list, which would hide the result below.
    fake->logins.clear();
    auto screen = form("Drive", "ann", "pw", "https://dav.example.com/");
    screen->logIn();
    EXPECT_TRUE(fake->logins.empty());
    // The duplicate check comes before the form is locked and the footer shown, so there is
    // nothing to undo after a refusal.
    EXPECT_TRUE(screen->isEditingEnabled());
    EXPECT_EQ(screen->tableView()->tableFooterView(), nullptr);
}


TEST_F(WebDAVConfiguration, TheUserFillsTheFormAndLogsInByTapsAndTyping)
{
    // The fake is shared by both rounds, hence the resets; the stage and the form are new in each.
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        SCOPED_TRACE(idiom == UserInterfaceIdiom::Pad ? "pad" : "phone");
        fake->logins.clear();
        fake->cancels = 0;
        Stage stage(idiom);
        auto screen = std::make_shared<Form>(Form::Storage {});
        screen->setDelegate(fake);
        stage.show(screen);
        EXPECT_FALSE(screen->logInButton()->isEnabled());
        // Typing row by row, Return moving to the next row.
        screen->activateFirstResponder();
        // The three Returns lead from name to user name, password and server; the address is left
        // without one, so the server row is still being edited when the button is checked.
        stage.main.window->typeText("Home");
        stage.main.window->pressReturn();
        stage.main.window->typeText("ann");
        stage.main.window->pressReturn();
        stage.main.window->typeText("pw");
        stage.main.window->pressReturn();
        stage.main.window->typeText("dav.example.com:8080//files");
        // No scheme: Done stays off and a tap on it starts nothing.
        EXPECT_FALSE(screen->logInButton()->isEnabled());
        // The tap itself has to land, otherwise the empty list of log-ins would prove nothing.
        ASSERT_TRUE(stage.tapItem(screen->logInButton()));
        EXPECT_TRUE(fake->logins.empty());
        // The scheme typed in front of the address brings Done to life.
        ASSERT_TRUE(stage.tap(*screen->cells()[3]));
        // Text goes in at the caret, so it is moved to the start first; the scheme would otherwise
        // not be sure to stand before the host.
        stage.main.window->pressArrow(platform::Responder::CaretMove::Start);
        stage.main.window->typeText("http://");
        // The cell keeps the doubled slash as typed; only the URL handed to the storage is
        // normalised. Port 8080 stays there because it is not the default of http.
        EXPECT_EQ(screen->cells()[3]->valueText(), "http://dav.example.com:8080//files");
        EXPECT_TRUE(screen->logInButton()->isEnabled());
        ASSERT_TRUE(stage.tapItem(screen->logInButton()));
        ASSERT_EQ(fake->logins, (std::vector<std::string> { "http://dav.example.com:8080/files/ Home ann" }));
        EXPECT_NE(screen->tableView()->tableFooterView(), nullptr);
        fake->failures.clear();
        fake->finish(platform::Error("MPWebDAVErrorDomain", 401));
        // The footer is checked only after the screen has settled, as its removal may be animated.
        stage.settle();
        EXPECT_EQ(screen->tableView()->tableFooterView(), nullptr);
        ASSERT_EQ(fake->failures.size(), 1u);
        EXPECT_EQ(fake->failures[0].localizedDescription(), localized("cTheUserNameOrPasswordYou_Message"));
        // Return on the last row of a valid form tries again.
        ASSERT_TRUE(stage.tap(*screen->cells()[3]));
        stage.main.window->pressReturn();
        // Two, because the list was last cleared at the start of the round. The second log-in has
        // also replaced the stored callback, so the next line ends that one.
        EXPECT_EQ(fake->logins.size(), 2u);
        fake->finish(std::nullopt);
        stage.settle();
        ASSERT_TRUE(stage.tapItem(screen->closeButton()));
        // The fake only counts the cancel and closes nothing, so the test dismisses the form
        // itself before the next round.
        EXPECT_EQ(fake->cancels, 1);
        stage.main.root->dismissViewController(false);
    }
}

TEST_F(WebDAVConfiguration, ReferencePicturesOfTheFormLoggingIn)
{
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        const std::string name = idiom == UserInterfaceIdiom::Pad ? "pad" : "phone";
        Stage stage(idiom);
        // A configured storage fills the fields from the start, so the form can log in without any
        // typing.
        auto screen = std::make_shared<Form>(
            Form::Storage { "Home server", platform::URL::parse("https://dav.example.com/files/"), true, MPCloudStorageCredential("ann", "secret") });
        screen->setDelegate(fake);
        stage.show(screen);
        // The callback is never called in this test, so the footer and the locked fields are still
        // there when the picture is taken.
        screen->logIn();
        // Lets the appearance of the form and its footer finish, so the picture does not depend on
        // how far an animation has got.
        stage.settle();
        auto image = stage.picture();
        ASSERT_TRUE(image);
        // Each size has a picture of its own, such as webdav-configuration-logging-in-pad.png.
        platform::testing::expectMatchesReference(*image, "webdav-configuration-logging-in-" + name + ".png");
        stage.main.root->dismissViewController(false);
    }
}

} // namespace webdav_configuration_test
