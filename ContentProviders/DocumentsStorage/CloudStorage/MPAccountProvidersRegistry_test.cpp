// The account providers registry with classes and instances: the first
// registration wins, instances are made lazily and go at the refresh after
// their class left, the display order, the start-up moment before queued
// registrations ran, the favourite accounts and the account records' logos.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/AccountsTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "ui/testing/UITestImages.h"

namespace account_registry_test {

using accounts_testing::AccountTestStorage;
using accounts_testing::OtherTestStorage;
using accounts_testing::storage;

// The registry is shared by the whole process, so the fixture notes each identifier a test uses
// and clears it afterwards. The exact lists and counts expected below hold only if nothing else is
// registered.
class AccountRegistry : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The classes go first; the refresh then drops the instances left without one. A refresh
        // alone would remove nothing.
        for (const auto& identifier : m_identifiers)
            MPAccountProvidersRegistry::unregisterAccountIdentifier(identifier);
        MPAccountProvidersRegistry::updateRegisteredAccounts();
    }
    // Returns the provider it was given even when the registry ignored it for a taken identifier,
    // so a test that cares looks the identifier up.
    template <class T>
    std::shared_ptr<T> add(const std::string& identifier, std::shared_ptr<T> provider)
    {
        MPAccountProvidersRegistry::registerAccountProvider(identifier, provider);
        // An identifier may be noted twice; erasing it a second time does nothing.
        m_identifiers.push_back(identifier);
        return provider;
    }
    void addClass(const platform::ClassObject& cls, const std::string& identifier)
    {
        MPAccountProvidersRegistry::registerAccountProviderClass(cls, identifier);
        m_identifiers.push_back(identifier);
    }
    // The names in display order. Asking for them refreshes the registry, so it also drops and
    // creates instances.
    static std::vector<std::string> names()
    {
        std::vector<std::string> list;
        for (const auto& provider : MPAccountProvidersRegistry::registeredAccountProviders())
            list.push_back(provider->providerName());
        return list;
    }

    std::vector<std::string> m_identifiers;
};

// A class of the object model that is no document storage.
class NotAStorage : public platform::Object {
    // Can be registered, since registration accepts a class object of whatever kind; the check
    // comes when an instance is wanted.
    PLATFORM_CLASS(NotAStorage, platform::Object)
};
PLATFORM_DEFINE_CLASS(NotAStorage);

TEST_F(AccountRegistry, TheFirstRegistrationOfAnIdentifierWins)
{
    addClass(AccountTestStorage::staticClass(), "test.one");
    // Ignored, as the identifier already has a class.
    addClass(OtherTestStorage::staticClass(), "test.one");
    auto provider = MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier("test.one");
    ASSERT_TRUE(provider);
    // Class objects are compared by address, one per class.
    EXPECT_EQ(&provider->objectClass(), &AccountTestStorage::staticClass());
    EXPECT_EQ(MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier("test.one"), provider) << "made once, then kept";

    // Instances too: a second instance under a taken identifier is ignored.
    auto first = add("test.two", storage("First", 1));
    add("test.two", storage("Second", 1));
    EXPECT_EQ(MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier("test.two"), first);
    // No class was registered by hand for this identifier: it came in with the first instance.
    EXPECT_EQ(MPAccountProvidersRegistry::registeredAccountProvidersClasses().at("test.two"), &AccountTestStorage::staticClass());
}

TEST_F(AccountRegistry, OnlyDocumentStoragesAreMadeFromTheirClasses)
{
    const struct {
        const char* identifier;
        const platform::ClassObject* cls;
        bool made;
    } cases[] = {
        { "test.storage", &AccountTestStorage::staticClass(), true },
        { "test.object", &NotAStorage::staticClass(), false },
        // Abstract: no instance can be made.
        { "test.abstract", &MPCloudStorage::staticClass(), false },
    };
    // Registering succeeds in each case; the difference shows only in the lookup.
    for (const auto& c : cases) {
        addClass(*c.cls, c.identifier);
        EXPECT_EQ(MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier(c.identifier) != nullptr, c.made) << c.identifier;
    }
    EXPECT_FALSE(MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier("test.unknown"));
    // The listing tries the two unsuitable classes again and still gets nothing from them, which
    // leaves test.storage.
    EXPECT_EQ(MPAccountProvidersRegistry::registeredAccountProviders().size(), 1u);
}

TEST_F(AccountRegistry, AnUnregisteredProviderAnswersUntilTheNextRefresh)
{
    auto kept = add("test.kept", storage("Kept", 1));
    auto gone = add("test.gone", storage("Gone", 1));
    // Takes away the class entry only; the instance stays in its table.
    MPAccountProvidersRegistry::unregisterAccountIdentifier("test.gone");
    EXPECT_EQ(MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier("test.gone"), gone) << "still answers";
    // The call to names() is the refresh, so the expectations before and after it differ on
    // purpose and must keep their order.
    EXPECT_EQ(names(), (std::vector<std::string> { "Kept" })) << "listing refreshes first";
    EXPECT_FALSE(MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier("test.gone")) << "gone after the refresh";
    EXPECT_EQ(MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier("test.kept"), kept);
    // The identifier can be taken again afterwards.
    auto again = add("test.gone", storage("Again", 1));
    // Works only because the refresh above removed the old instance; before that the identifier
    // would still have been taken.
    EXPECT_EQ(MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier("test.gone"), again);
}

TEST_F(AccountRegistry, RightAfterStartUpOnlyTheProvidersRegisteredAtOnceAreListed)
{
    // One adapter registers while loading, the others through a task
    // queued on the main queue (which has not run yet).
    addClass(AccountTestStorage::staticClass(), "test.at-once");
    // Noted by hand because the queued task registers directly and not through addClass(), and
    // TearDown() has to know the identifier.
    m_identifiers.push_back("test.queued");
    bool ran = false;
    platform::RunLoop::main()->perform([&] {
        MPAccountProvidersRegistry::registerAccountProviderClass(OtherTestStorage::staticClass(), "test.queued");
        ran = true;
    });
    // Has to come before the run loop is spun, while the task is still waiting.
    EXPECT_EQ(names(), (std::vector<std::string> { "Service" }));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return ran; }, 10));
    // The new class gets its instance at this listing, and "Other class" sorts before "Service"
    // within the same group.
    EXPECT_EQ(names(), (std::vector<std::string> { "Other class", "Service" }));
}

TEST_F(AccountRegistry, NamedServicesComeFirstThenNamesWithoutRegardToCase)
{
    // A server whose name sorts before every service still follows them;
    // names that differ only in case sort as equal; nameless ones go last.
    add("test.server-a", storage("aardvark server", 2));
    // An empty name is last in its own group only, so the nameless service below still comes
    // before the named servers.
    add("test.server-nameless", storage("", 2));
    add("test.server-z", storage("Zeta", 2));
    add("test.drive", storage("drive", 1));
    add("test.box-upper", storage("BOX", 1));
    add("test.cloud", storage("Cloud", 1));
    add("test.nameless", storage("", 1));
    // The first group sorts as box, cloud, drive and then the nameless one; the second as aardvark
    // server, zeta and then its nameless one.
    auto list = names();
    ASSERT_EQ(list.size(), 7u);
    // Compared from the second entry on; the first has its own check below.
    EXPECT_EQ(std::vector<std::string>(list.begin() + 1, list.end()),
        (std::vector<std::string> { "Cloud", "drive", "", "aardvark server", "Zeta", "" }));
    EXPECT_EQ(list[0], "BOX");
    // "box" and "BOX" are equal text: both before "Cloud", in either order.
    add("test.box-lower", storage("box", 1));
    list = names();
    ASSERT_EQ(list.size(), 8u);
    // The stable sort keeps identifier order for equal names, and "test.box-lower" comes before
    // "test.box-upper"; the test accepts both orders, since the display order promises neither.
    EXPECT_TRUE((list[0] == "BOX" && list[1] == "box") || (list[0] == "box" && list[1] == "BOX")) << list[0] << list[1];
    EXPECT_EQ(list[2], "Cloud");
}

TEST_F(AccountRegistry, FavouriteAccountsAreTheConfiguredSupportedOnesInOrder)
{
    // The last argument marks the storage as configured. add() hands the provider back, so its
    // fields can be set in the same statement.
    add("test.server", storage("Server", 2, true))->user = "alice";
    add("test.signed-out", storage("Signed out", 1, false));
    // Configured but unsupported, so it must be left out just as the signed-out one is.
    add("test.elsewhere", storage("Elsewhere", 1, true))->supported = false;
    auto drive = add("test.drive", storage("Drive", 1, true));
    drive->displayName = "My Drive";
    drive->user = "bob@example.com";
    std::vector<std::string> listed;
    // A missing name or identifier would show up as "-" in the comparison.
    for (const auto& account : MPAccount::favouriteAccounts())
        listed.push_back(account->name().value_or("-") + "/" + account->accountIdentifier().value_or("-"));
    // Drive was added last but belongs to the first group, so it precedes Server.
    EXPECT_EQ(listed, (std::vector<std::string> { "Drive/bob@example.com", "Server/alice" }));
    auto first = MPAccount::favouriteAccounts();
    auto second = MPAccount::favouriteAccounts();
    // The records differ while the provider behind them is the same one, as the last expectation
    // shows.
    EXPECT_NE(first[0], second[0]) << "new records on every call";
    EXPECT_EQ(first[0]->displayName(), "My Drive");
    EXPECT_EQ(first[0]->accountProvider(), drive);
}

// Needs no fixture, because the provider is not entered in the registry.
TEST(MutableAccount, TheRecordKeepsItsProviderAndReloadsALogoWhoseNameChanged)
{
    ui_testing::TestImages images;
    images.add("test-logo-small", 10, 10);
    images.add("test-logo-large", 20, 20);
    // The lambda's own reference to the provider ends with its return, so from then on it lives
    // only if the record holds it.
    auto record = [] {
        auto provider = storage("Drive", 1, true);
        provider->small = "test-logo-small";
        return provider->account();
    }();
    auto mutableRecord = std::dynamic_pointer_cast<MPMutableAccount>(record);
    ASSERT_TRUE(mutableRecord);
    ASSERT_TRUE(record->accountProvider()) << "the record keeps its provider alive";
    EXPECT_EQ(record->accountProvider()->providerName(), "Drive");
    EXPECT_EQ(record->name(), "Drive");
    // Only the small logo's name was set on the provider; the pressed one is still missing.
    EXPECT_FALSE(record->pressedSmallLogo()) << "no name, no image";
    auto logo = record->smallLogo();
    ASSERT_TRUE(logo);
    // The two test images differ in size, so the width tells which one was loaded.
    EXPECT_DOUBLE_EQ(logo->size().width, 10);
    mutableRecord->setSmallLogoName(std::string("test-logo-small"));
    // Compares pointers: the very same image object has to come back, not an equal one loaded
    // again.
    EXPECT_EQ(record->smallLogo(), logo) << "the same name keeps the cached image";
    // A different name has to replace the cached image, seen by the width going from 10 to 20.
    mutableRecord->setSmallLogoName(std::string("test-logo-large"));
    ASSERT_TRUE(record->smallLogo());
    EXPECT_DOUBLE_EQ(record->smallLogo()->size().width, 20);
    // The pressed logo has a name of its own, so it may use the small image while the normal logo
    // stays at the large one.
    mutableRecord->setPressedSmallLogoName(std::string("test-logo-small"));
    ASSERT_TRUE(record->pressedSmallLogo());
    EXPECT_DOUBLE_EQ(record->pressedSmallLogo()->size().width, 10);
}

} // namespace account_registry_test
