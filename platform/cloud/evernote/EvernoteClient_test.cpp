// The Evernote client against the Evernote simulator (HTTPS on loopback,
// every signature checked there on its own reading of RFC 5849): the note
// store's operations, its failures in the library's codes, cancelling the
// oldest request, a wrong consumer secret refused, and the settings'
// editions and addresses.

#include <gtest/gtest.h>

#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/evernote/EvernoteErrors.h"
#include "platform/cloud/evernote/EvernoteNoteStore.h"
#include "platform/cloud/evernote/EvernoteOAuth.h"
#include "platform/cloud/evernote/EvernoteSession.h"
#include "platform/cloud/evernote/EvernoteSettings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "tests/support/cloud/evernote/EvernoteSimulator.h"

namespace evernote_client_test {

namespace evernote = platform::cloud::evernote;
using platform::testing::spinUntil;
using testsupport::EvernoteSimulator;

// One operation's outcome.
template <class T>
struct Outcome {
    // Both stay empty until one of the operation's blocks has run, and which one is set tells
    // success from failure.
    std::optional<T> value;
    std::optional<platform::Error> error;
    bool done() const { return value || error; }
    // The blocks write through the address of this object, so an Outcome has to outlive its
    // request. The tests keep it on the stack and spin until done() before they read it.
    std::function<void(T)> success() { return [this](T v) { value = std::move(v); }; }
    evernote::Failure failure() { return [this](const platform::Error& e) { error = e; }; }
};

// Gives each test a running simulator with one notebook, one note and one PDF resource, and a
// store signed with an access the simulator granted. SetUp puts the keychain, the certificate and
// the settings in place before the first request, and TearDown takes them back.
class EvernoteClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The secrets go to a file in this test's temporary folder, so nothing is read from or
        // left in the user's keychain.
        m_keychain = platform::Keychain::fileStore(m_folder.file("keychain"));
        platform::cloud::CloudSecrets::setKeychain(m_keychain.get());
        ASSERT_TRUE(sim.start());
        // The simulator serves HTTPS with a certificate of its own, so its PEM has to be trusted
        // before the first request or the connection fails.
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(sim.certificatePEM());
        sim.installSettings();
        sim.addNotebook({ "nb-1", "Travel" });
        // The time is in milliseconds since 1970, and the resource's bytes are the plain text that
        // the download tests compare with.
        sim.addNote({ "n-1", "nb-1", "Train times", "<en-note>Leaves at 9</en-note>", 1'700'000'000'000, { { "r-1", "application/pdf", "a.pdf", "%PDF-1.4 a" } } });
        // The token alone is not enough: the consumer key and secret join it below, because OAuth
        // 1.0 signs with both secrets.
        auto access = sim.grantAccess();
        credentials = { EvernoteSimulator::kConsumerKey, EvernoteSimulator::kConsumerSecret, access.token, access.secret };
        store = storeWith(credentials, access.noteStoreURL);
    }
    void TearDown() override
    {
        // The store goes first, while the simulator still runs. The keychain pointer is cleared
        // here because CloudSecrets was given a raw pointer and m_keychain dies with the fixture.
        store.reset();
        evernote::Session::resetSharedSessionForTesting();
        platform::cloud::CloudSecrets::setKeychain(nullptr);
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
        sim.stop();
    }
    // The address is dereferenced without a check, so callers must pass one that parses.
    static std::shared_ptr<evernote::NoteStore> storeWith(const evernote::OAuthCredentials& credentials, const std::string& url)
    {
        auto transport = std::make_shared<evernote::Transport>(*platform::URL::parse(url), std::make_shared<evernote::OAuth1Authorizer>(credentials));
        return std::make_shared<evernote::NoteStore>(transport);
    }

    platform::testing::TemporaryContainer m_container;
    platform::testing::TemporaryFolder m_folder;
    // Declared after the folder, so it is destroyed before the folder that holds its file.
    std::unique_ptr<platform::Keychain> m_keychain;
    EvernoteSimulator sim;
    evernote::OAuthCredentials credentials;
    std::shared_ptr<evernote::NoteStore> store;
};

TEST_F(EvernoteClientTest, TheNoteStoresOperationsReadTheServicesAnswers)
{
    Outcome<std::vector<evernote::Notebook>> notebooks;
    store->listNotebooks(notebooks.success(), notebooks.failure());
    ASSERT_TRUE(spinUntil([&] { return notebooks.done(); }));
    // The message reads error only when value is empty, and done() has just shown that one of the
    // two is set.
    ASSERT_TRUE(notebooks.value) << notebooks.error->localizedDescription();
    ASSERT_EQ(notebooks.value->size(), 1u);
    EXPECT_EQ((*notebooks.value)[0].name, "Travel");

    Outcome<evernote::NoteList> list;
    store->findNotes(evernote::NoteFilter { std::string("nb-1"), std::nullopt }, 0, 32767, list.success(), list.failure());
    ASSERT_TRUE(spinUntil([&] { return list.done(); }));
    ASSERT_TRUE(list.value);
    EXPECT_EQ(list.value->totalNotes, 1);
    ASSERT_EQ(list.value->notes.size(), 1u);
    // The list carries no note text; content comes only from getNote, which is asked for it below.
    EXPECT_FALSE(list.value->notes[0].content);
    // The service's 1'700'000'000'000 milliseconds become 1'700'000'000.0 seconds.
    EXPECT_EQ(list.value->notes[0].modificationDate(), platform::Date(1'700'000'000.0));

    Outcome<evernote::Note> note;
    // Content and resource bytes are asked for, recognition and alternate data are not.
    store->getNote("n-1", true, true, false, false, note.success(), note.failure());
    ASSERT_TRUE(spinUntil([&] { return note.done(); }));
    ASSERT_TRUE(note.value);
    EXPECT_EQ(note.value->content, "<en-note>Leaves at 9</en-note>");
    ASSERT_EQ(note.value->resources.size(), 1u);
    EXPECT_EQ(note.value->resources[0].data.body, platform::dataFromString("%PDF-1.4 a"));

    Outcome<platform::Data> bytes;
    store->getResourceData("r-1", bytes.success(), bytes.failure());
    ASSERT_TRUE(spinUntil([&] { return bytes.done(); }));
    // Compares the optional itself, so a failed download, which leaves it empty, fails the test as
    // well.
    EXPECT_EQ(bytes.value, platform::dataFromString("%PDF-1.4 a"));
}

TEST_F(EvernoteClientTest, FailuresComeInTheLibrarysCodesAndAFailedDownloadIsNeverItsBytes)
{
    struct Case {
        const char* name;
        const char* operation;
        EvernoteSimulator::Fault fault;
        int code;
    };
    // The service's own code wins over the HTTP status: 404 with code 2 ends as 2, and 401 with 9
    // as 9. Without a service code, 302 and 500 end as kUnknownError. A 200 whose text does not
    // decode, whether through its shape, a number where a string belongs or 600 nested arrays,
    // ends as kInvalidAnswerError.
    const Case cases[] = {
        { "service error", "getResourceData", { 404, 2, "", false }, 2 },
        { "lost access", "getResourceData", { 401, 9, "", false }, 9 },
        { "a redirect is no answer", "getResourceData", { 302, std::nullopt, "moved", false }, evernote::kUnknownError },
        { "a bare 500", "getResourceData", { 500, std::nullopt, "<html>oops</html>", false }, evernote::kUnknownError },
        { "no JSON", "listNotebooks", { 200, std::nullopt, "{\"not\": \"an array\"}", false }, evernote::kInvalidAnswerError },
        { "a wrong type", "listNotebooks", { 200, std::nullopt, "[{\"guid\": 7, \"name\": \"x\"}]", false }, evernote::kInvalidAnswerError },
        { "deep nesting", "listNotebooks", { 200, std::nullopt, std::string(600, '[') + std::string(600, ']'), false }, evernote::kInvalidAnswerError },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Queued before the request is sent, so that this case's request is the one that meets it.
        sim.queueFault(c.operation, c.fault);
        std::optional<platform::Error> error;
        bool succeeded = false;
        // The two operations take different paths: getResourceData hands the raw body on, while
        // listNotebooks decodes JSON, which is where kInvalidAnswerError comes from.
        if (std::string(c.operation) == "getResourceData")
            store->getResourceData("r-1", [&](platform::Data) { succeeded = true; }, [&](const platform::Error& e) { error = e; });
        else
            store->listNotebooks([&](std::vector<evernote::Notebook>) { succeeded = true; }, [&](const platform::Error& e) { error = e; });
        ASSERT_TRUE(spinUntil([&] { return succeeded || error; }));
        // A raw download has no format to check, so an error page such as "<html>oops</html>"
        // would pass for the file if the status were ignored.
        EXPECT_FALSE(succeeded);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), evernote::kClientErrorDomain);
        EXPECT_EQ(error->code(), c.code);
    }
}

TEST_F(EvernoteClientTest, CancellingTheFirstOperationEndsTheOldestRequestOnly)
{
    // The last member holds the answer back, so the request is still running when it is cancelled.
    sim.queueFault("getNote", { 500, std::nullopt, "", true });
    Outcome<evernote::Note> first;
    store->getNote("n-1", true, false, false, false, first.success(), first.failure());
    // Waits until the simulator has seen getNote, which makes it the oldest request before the
    // second one starts.
    ASSERT_TRUE(spinUntil([&] { return sim.log().size() == 1; }));
    Outcome<std::vector<evernote::Notebook>> second;
    store->listNotebooks(second.success(), second.failure());
    store->cancelFirstOperation();
    // The stall is still in force here, so the first request can only have ended through the
    // cancellation.
    ASSERT_TRUE(spinUntil([&] { return first.done() && second.done(); }));
    ASSERT_TRUE(first.error);
    EXPECT_TRUE(evernote::isClientError(first.error, evernote::kCancelledError));
    EXPECT_TRUE(second.value);
    // Lets the held answer go before TearDown stops the simulator.
    sim.releaseStalls();
}

TEST_F(EvernoteClientTest, ARequestSignedWithAnotherSecretIsRefused)
{
    // Only the consumer secret differs. The key and the token stay valid, so the refusal can come
    // from nothing but the signature.
    auto forged = credentials;
    forged.consumerSecret = "0000000000000000";
    auto other = storeWith(forged, sim.grantAccess().noteStoreURL);
    Outcome<std::vector<evernote::Notebook>> notebooks;
    other->listNotebooks(notebooks.success(), notebooks.failure());
    ASSERT_TRUE(spinUntil([&] { return notebooks.done(); }));
    ASSERT_TRUE(notebooks.error);
    EXPECT_EQ(notebooks.error->code(), evernote::kAuthenticationExpiredError);
}

TEST_F(EvernoteClientTest, TheLocaleNamesTheEditionAndTheEditionItsAddresses)
{
    struct Case {
        const char* identifier;
        const char* country;
        bool china;
    };
    // The language must be Chinese, so "en_CN" is not enough. A traditional script rules the
    // edition out even in CN, and the country must be CN, so "zh_Hans_SG" is out too. The same
    // "zh" goes either way by country alone, and letter case does not matter.
    const Case cases[] = {
        { "zh_Hans_CN", "CN", true }, { "ZH_HANS", "CN", true }, { "zh_CN", "CN", true }, { "zh", "CN", true },
        { "zh", "", false }, { "zh_Hant_TW", "TW", false }, { "zh_Hant_CN", "CN", false }, { "en_CN", "CN", false },
        { "zh_TW", "TW", false }, { "en_US", "US", false }, { "zh_Hans_SG", "SG", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(evernote::isChinaEdition(c.identifier, c.country), c.china) << c.identifier << " " << c.country;

    auto defaults = platform::UserDefaults::standardUserDefaults();
    // Only the China edition reads this host; the main edition asked for below still has the
    // simulator's address.
    defaults->setObject(platform::Value(std::string("notes-cn.example.com")), "MPEvernoteChinaHost");
    auto china = evernote::serviceEndpoints(true);
    ASSERT_TRUE(china);
    EXPECT_EQ(china->tokenURL.host(), "notes-cn.example.com");
    EXPECT_EQ(china->host, "notes-cn.example.com");
    auto main = evernote::serviceEndpoints(false);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->tokenURL.absoluteString(), sim.baseURL() + "/oauth");
    // Tokens never go in the clear to another host.
    defaults->setObject(platform::Value(std::string("http://notes.example.com/oauth")), "MPEvernoteTokenURL");
    // A plain http address yields no endpoints at all, rather than falling back to a default one.
    EXPECT_FALSE(evernote::serviceEndpoints(false));
}

TEST_F(EvernoteClientTest, TheAccessAnswerIsKeptWholeAndNeedsItsThreeParts)
{
    // The secret holds "&" and "=", which would split the form if left bare. formText() writes it
    // as "S%261%3D", and fromForm() must give the same four fields back.
    evernote::AccessCredentials access { "A-1", "S&1=", "https://notes.example.com/shard/s1/notestore", "41" };
    EXPECT_EQ(evernote::AccessCredentials::fromForm(access.formText()), access);
    EXPECT_FALSE(evernote::AccessCredentials::fromForm("oauth_token=A&oauth_token_secret=S"));
    // An empty token counts as a missing one, though its name is present.
    EXPECT_FALSE(evernote::AccessCredentials::fromForm("oauth_token=&oauth_token_secret=S&edam_noteStoreUrl=https%3A%2F%2Fx"));
}

} // namespace evernote_client_test
