// The Google Drive storage against the Drive simulator on loopback HTTPS:
// identity and where it is offered (Chinese first language in China: not),
// the sign-in's outcomes (an account, none without an e-mail address, a
// closed screen), a kept authorisation without its account removed,
// sign-out; listings (every child of a folder past one page, documents as
// PDF, a revoked account's error), downloads (a stored file through the
// 303, a document through its export, an answer of 300 or more failing
// without a file, no download address failing so the queue goes on),
// refreshes (unchanged: nothing downloaded; changed: downloaded again),
// searches (root: the whole Drive; a folder: its children; quotes in the
// text) and uploads (to the top of the Drive; a document that will not
// open fails the upload instead of stalling it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleDocsCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleDocsCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleDocsCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/DateFormatting.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLSession.h"
#include "tests/support/cloud/google/DriveSimulator.h"

namespace google_docs_storage_test {

using platform::testing::spinUntil;
using testsupport::cloud::DriveSimulator;
using Lines = std::vector<std::string>;

// Both item and search outcomes land in one list in the order they arrive, so a test notes the
// size of lines, starts something and waits for the list to grow. The start callbacks add nothing;
// otherwise such a wait would end before the outcome is known.
struct Listener : MPStorageItemDelegate, MPLocalSearchContainerDelegate {
    void storageItemDidStartPreparingForPresentation(MPStorageItem&) override { }
    void storageItemDidFinishPreparingForPresentation(MPStorageItem& item) override { lines.push_back("done " + item.name()); }
    // Only failures add to errors, so its indexes do not match those of lines. After a failure
    // line the matching error is errors.back().
    void storageItemDidFailPreparingForPresentationWithError(MPStorageItem& item, const platform::Error& error) override
    {
        lines.push_back("failed " + item.name());
        errors.push_back(error);
    }
    void containerDidStartSearch(MPStorageItemsContainer&) override { }
    // The line has neither a name nor a count, so a test reads the hits from the folder's
    // storageItemsFound().
    void containerDidFinishSearch(MPStorageItemsContainer&) override { lines.push_back("found"); }
    Lines lines;
    std::vector<platform::Error> errors;
};

// Builds one answer for the simulator's queueAnswers(). Only status, body and content type are
// set; the other fields keep their defaults, so a redirect status made here names no address to go
// to.
testsupport::PrinterSimulator::ScriptedAnswer reply(int status, std::string body, std::string type)
{
    testsupport::PrinterSimulator::ScriptedAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.contentType = std::move(type);
    return answer;
}

// Reads in binary mode so that the bytes compare exactly. A file that does not open gives an empty
// string, which then fails the caller's comparison instead of throwing.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The set-up changes settings of the whole process (keychain, trusted certificates, network state,
// task manager), and TearDown has to undo them, or the next test in the same run would inherit
// them. A new global setting in SetUp needs its counterpart there.
class GoogleDocsStorage : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud_storage_testing::setNetwork(true);
        MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
        // The keychain has to be in place before the storage is made, because making a storage
        // already looks at the kept authorisations and may remove one.
        keychain = platform::Keychain::fileStore(m_container.path() + "/keychain");
        platform::cloud::CloudSecrets::setKeychain(keychain.get());
        // A fatal failure here skips the test's body, but TearDown still runs, so it has to cope
        // with a set-up that stopped half way. The certificate and the settings below are taken
        // from the running simulator.
        ASSERT_TRUE(simulator.start());
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(simulator.core().certificatePEM());
        // The keys are kept so that TearDown can clear these settings again.
        settingsKeys = testsupport::cloud::pointSettingsAt("Google", simulator.core());
        storage = std::make_shared<MPGoogleDocsCloudStorage>();
    }
    void TearDown() override
    {
        // The storage goes first, while the keychain, the certificate and the settings it works
        // with are still in place.
        storage.reset();
        testsupport::cloud::clearSettings(settingsKeys);
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
        // CloudSecrets was given a bare pointer. The keychain itself is destroyed with the
        // fixture, after TearDown, so the pointer has to be withdrawn here or it would dangle.
        platform::cloud::CloudSecrets::setKeychain(nullptr);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        MPModalActivityTaskManaging::setDefaultManager(nullptr);
    }

    // The sign-in's web part done by the simulator's form: the screen's
    // client trades the code, then the storage hears the outcome.
    void signIn()
    {
        auto controller = storage->loginController();
        auto client = controller->authentication();
        const std::string page = client->beginAuthorization();
        auto callback = simulator.core().approve(page);
        // A fatal assertion in a helper returns from the helper only; the calling test goes on
        // with its next line.
        ASSERT_TRUE(callback);
        // The trade's answer comes later through the run loop, and the callback writes to this
        // local by reference, so the function waits for it here. The optional tells no answer yet
        // from an answer that is an error.
        std::optional<platform::Result<platform::cloud::OAuth2Tokens>> outcome;
        client->finishAuthorization(*callback, [&](const platform::Result<platform::cloud::OAuth2Tokens>& tokens) { outcome.emplace(tokens); });
        ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }, 60));
        ASSERT_TRUE(*outcome) << outcome->error();
        client->setCurrentAccount((*outcome)->account);
        // An account and no error means success. SignInFailures makes the same call without an
        // account, and with the closed-window error, to get the other two outcomes.
        storage->loginViewControllerFinished(*controller, client, (*outcome)->account, std::nullopt);
        ASSERT_TRUE(storage->isConfigured());
    }
    // Asks the keychain through a newly obtained authorisation object, so the answer is what is
    // really stored and not what the storage under test still has in memory.
    static Lines keptAccounts()
    {
        return MPGoogleAuth2ViewController::authForGoogleFromKeychainForName(MPGoogleDocsCloudStorage::kKeychainItemName, "", "")->accounts();
    }
    // Tests list root() and later read root()->children() through a second call, so they rely on
    // rootItem() giving the same folder each time.
    std::shared_ptr<MPGoogleDocsCloudStorageFolder> root() { return std::dynamic_pointer_cast<MPGoogleDocsCloudStorageFolder>(storage->rootItem()); }
    // Lists the folder and waits for its answer.
    void list(const std::shared_ptr<MPCloudStorageItem>& folder)
    {
        // The count is taken before the download starts, so an answer that comes while
        // downloadItem() is still running is not missed. Success and failure both end the wait;
        // the caller checks lines.back() to tell them apart.
        const auto before = listener->lines.size();
        folder->setDelegate(listener);
        storage->downloadItem(folder);
        ASSERT_TRUE(spinUntil([&] { return listener->lines.size() > before; }, 60));
    }
    // Gives null when the folder has no child of that name or the child is not a file, so the
    // folder has to be listed first.
    std::shared_ptr<MPGoogleDocsCloudStorageFile> child(const std::shared_ptr<MPGoogleDocsCloudStorageFolder>& folder, const std::string& name)
    {
        return std::dynamic_pointer_cast<MPGoogleDocsCloudStorageFile>(folder->childWithName(name));
    }
    // Downloads the file and says how it ended ("done <name>" or "failed <name>").
    std::string download(const std::shared_ptr<MPCloudStorageItem>& file)
    {
        const auto before = listener->lines.size();
        file->setDelegate(listener);
        storage->downloadItem(file);
        // The fatal ASSERT macros work only in functions returning void, so this one uses EXPECT.
        // After a timeout it returns "nothing", which matches no expected outcome and also keeps
        // back() from giving the line of an earlier download.
        EXPECT_TRUE(spinUntil([&] { return listener->lines.size() > before; }, 60));
        return listener->lines.size() > before ? listener->lines.back() : std::string("nothing");
    }
    // Sorted, so that the tests do not depend on the order in which the service lists files. The
    // sort goes by character code, capitals before small letters, and expected lists have to be
    // written that way: "Reports" comes before "it's report.pdf".
    static std::vector<std::string> names(const MPStorageItems& items)
    {
        std::vector<std::string> list;
        for (const auto& item : items)
            list.push_back(item->name());
        std::sort(list.begin(), list.end());
        return list;
    }

    // Declared first and therefore destroyed last: the keychain's files are in this directory.
    platform::testing::TemporaryContainer m_container;
    std::unique_ptr<platform::Keychain> keychain;
    DriveSimulator simulator;
    std::vector<std::string> settingsKeys;
    std::shared_ptr<MPGoogleDocsCloudStorage> storage;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(GoogleDocsStorage, Identity)
{
    EXPECT_EQ(storage->identifier(), std::optional<std::string>("KELGoogleDocsCloudStorage"));
    EXPECT_EQ(storage->logoName(), std::optional<std::string>("icon-service-google-drive"));
    EXPECT_EQ(storage->smallLogoName(), std::optional<std::string>("icon-google-drive-normal"));
    EXPECT_EQ(storage->pressedSmallLogoName(), std::optional<std::string>("icon-google-drive-pressed"));
    EXPECT_EQ(storage->storageName(), "Google Drive");
    EXPECT_EQ(storage->storageReadableName(), std::optional<std::string>(platform::localized("cGoogleDrive")));
    EXPECT_EQ(storage->providerGroup(), 1u);
    EXPECT_EQ(storage->providerType(), 6u);
    // Drive itself accepts "root" as the name of the top folder, so the storage needs no request
    // to learn its real identifier. Uploads names the same parent.
    EXPECT_EQ(root()->identifier(), std::optional<std::string>("root"));
    // This address is also why the listings of the top folder are reported as "done /" and "failed
    // /".
    EXPECT_EQ(root()->URL().absoluteString(), "file:///");
    // Reachability is asked of the host in the settings, which SetUp pointed at the simulator.
    EXPECT_EQ(storage->hostReachabilityName(), simulator.core().options().address);

    struct Case {
        const char* language;
        const char* country;
        bool supported;
    };
    // Language and country have to match together: "zh" with CN is refused, while "zh" with HK and
    // "en" with CN are offered. The three spellings of Chinese check that a script or region
    // suffix on the language makes no difference. An unknown language and country count as
    // supported.
    const Case cases[] = {
        { "zh-Hans", "CN", false }, { "zh", "CN", false }, { "zh_CN", "CN", false }, { "zh-Hant", "TW", true },
        { "zh", "HK", true }, { "en", "CN", true }, { "en-GB", "GB", true }, { "", "", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPGoogleDocsCloudStorage::isSupportedFor(c.language, c.country), c.supported) << c.language << " " << c.country;

    // A bad request, a missing login and a refusal all count as lost access. A missing file (404)
    // or a server failure (500) must not, or the user would be told that the account is gone.
    for (int status : { 400, 401, 403 })
        EXPECT_TRUE(MPGoogleDocsCloudStorage::isRevokeAccessError(platform::cloud::httpStatusError("Google Drive", status, ""))) << status;
    for (int status : { 404, 500 })
        EXPECT_FALSE(MPGoogleDocsCloudStorage::isRevokeAccessError(platform::cloud::httpStatusError("Google Drive", status, ""))) << status;
    EXPECT_EQ(MPGoogleDocsCloudStorage::mimeTypeFromURL(*platform::URL::parse("file:///a/b.pdf")), "application/pdf");
    // An extension without a known type still gets a type, the general one for bytes, so an upload
    // has something to send.
    EXPECT_EQ(MPGoogleDocsCloudStorage::mimeTypeFromURL(*platform::URL::parse("file:///a/b.unknownext")), "binary/octet-stream");
}

TEST_F(GoogleDocsStorage, RegisteredAtStartUp)
{
    // The library queued its registration when it loaded.
    bool turned = false;
    // The main run loop takes blocks in the order they were queued. Once this one has run, the
    // registration queued before it has run too.
    platform::RunLoop::main()->perform([&] { turned = true; });
    ASSERT_TRUE(spinUntil([&] { return turned; }));
    const auto& classes = MPAccountProvidersRegistry::registeredAccountProvidersClasses();
    const auto found = classes.find(MPGoogleDocsCloudStorage::kClassIdentifier);
    ASSERT_NE(found, classes.end());
    // Compares addresses, so the registry has to hold this very class object and not an equal one.
    EXPECT_EQ(found->second, &MPGoogleDocsCloudStorage::staticClass());
}

TEST_F(GoogleDocsStorage, SignInAndOut)
{
    EXPECT_FALSE(storage->isConfigured());
    signIn();
    const std::string email = simulator.core().options().user;
    // The sign-in leaves two traces: the e-mail address in the user defaults and the authorisation
    // in the keychain. Sign-out has to remove both, as the checks further down show.
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey(MPGoogleDocsCloudStorage::kEmailAddressKey), std::optional<std::string>(email));
    EXPECT_EQ(storage->account()->accountIdentifier(), std::optional<std::string>(email));
    EXPECT_FALSE(storage->hasLoginController());
    EXPECT_EQ(keptAccounts(), (Lines { email }));

    // A new storage (the next launch) finds the account.
    auto again = std::make_shared<MPGoogleDocsCloudStorage>();
    // The new storage shares nothing in memory with the first one, so it can know the account only
    // from the defaults and the keychain.
    EXPECT_TRUE(again->isConfigured());

    // Kept for the comparison below: sign-out has to replace the service object, not go on with
    // the one that carried the old authorisation.
    auto before = storage->driveService();
    storage->invalidateConfiguration();
    EXPECT_FALSE(storage->isConfigured());
    EXPECT_NE(storage->driveService(), before);
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults()->stringForKey(MPGoogleDocsCloudStorage::kEmailAddressKey));
    EXPECT_TRUE(keptAccounts().empty());

    // Signing in again gives the new service the new authorisation.
    signIn();
    EXPECT_TRUE(storage->isConfigured());
}

TEST_F(GoogleDocsStorage, SignInFailures)
{
    // No e-mail address: the failure alert, still signed out.
    auto controller = storage->loginController();
    // Neither an account nor an error: the web part ended well but named no e-mail address, and
    // the storage has to treat that as a failed sign-in.
    storage->loginViewControllerFinished(*controller, controller->authentication(), std::nullopt, std::nullopt);
    EXPECT_FALSE(storage->isConfigured());
    // The message may come as either of the two alert types, so the test accepts both and reads
    // the title from the one that is there.
    ASSERT_TRUE(storage->alert() || storage->alertController());
    const auto title = storage->alert() ? storage->alert()->title() : storage->alertController()->title();
    EXPECT_EQ(title, platform::localized("cCouldNotLoginToGoogle"));
    EXPECT_FALSE(storage->hasLoginController());
    // No one taps the alert in a test, so its dismissal is reported by hand. Afterwards the
    // configuration must no longer count as started.
    storage->handleAlertWasDismissedWithTag(MPGoogleDocsCloudStorage::kLoginFailedAlertTag);
    EXPECT_FALSE(storage->configurationStarted());

    // The screen closed without a result: only the screen goes.
    controller = storage->loginController();
    storage->loginViewControllerFinished(*controller, controller->authentication(), std::nullopt,
        platform::Error(MPGoogleAuth2ViewController::kErrorDomain, MPGoogleAuth2ViewController::kWindowClosedError));
    EXPECT_FALSE(storage->hasLoginController());
    // The alert of the first case may still be held by the storage, so the check is that none is
    // visible, not that none exists.
    EXPECT_FALSE(storage->alert() && storage->alert()->isVisible());

    // A kept authorisation without the account's default (an interrupted
    // sign-out) is removed when the next storage is made.
    signIn();
    ASSERT_EQ(keptAccounts().size(), 1u);
    // Taking away only the default leaves the authorisation in the keychain, the state of a
    // sign-out that stopped between its two steps.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(MPGoogleDocsCloudStorage::kEmailAddressKey);
    // The clean-up happens while the storage is being made; nothing else is called on it before
    // the checks.
    auto fresh = std::make_shared<MPGoogleDocsCloudStorage>();
    EXPECT_TRUE(keptAccounts().empty());
    EXPECT_FALSE(fresh->isConfigured());
}

TEST_F(GoogleDocsStorage, ListingsAndDownloads)
{
    const std::string reports = simulator.addFolder("Reports");
    // The document has no extension here but is listed as "Plan.pdf", because it can only be
    // fetched as an export and PDF is the form chosen.
    simulator.addDocument("Plan");
    const std::string scan = simulator.addFile("scan.pdf", "application/pdf", "%PDF-1.4 scan");
    // Put at the top of the Drive but marked as trashed, so it must be missing from the names
    // expected below.
    DriveSimulator::Entry trashed;
    trashed.name = "old.pdf";
    trashed.mimeType = "application/pdf";
    trashed.trashed = true;
    simulator.add(trashed);
    // Drive gives at most 1000 files a page, so 1200 need at least two requests. A listing that
    // ignored the next-page token would end with fewer children.
    for (int i = 0; i < 1200; ++i)
        simulator.addFile("page-" + std::to_string(i) + ".txt", "text/plain", "x", reports);
    signIn();

    list(root());
    EXPECT_EQ(listener->lines.back(), "done /");
    // Neither the trashed file nor the contents of Reports may show up here: a listing goes one
    // level deep.
    EXPECT_EQ(names(root()->children()), (Lines { "Plan.pdf", "Reports", "scan.pdf" }));
    auto folder = std::dynamic_pointer_cast<MPGoogleDocsCloudStorageFolder>(root()->childWithName("Reports"));
    ASSERT_TRUE(folder);
    list(folder);
    EXPECT_EQ(folder->children().size(), 1200u);

    // A stored file through the 303, a document as PDF.
    EXPECT_EQ(download(child(root(), "scan.pdf")), "done scan.pdf");
    // The path is dereferenced on the next line, so its absence has to stop the test here.
    ASSERT_TRUE(child(root(), "scan.pdf")->downloadedFilePath());
    EXPECT_EQ(readFile(*child(root(), "scan.pdf")->downloadedFilePath()), "%PDF-1.4 scan");
    EXPECT_EQ(download(child(root(), "Plan.pdf")), "done Plan.pdf");
    EXPECT_EQ(readFile(*child(root(), "Plan.pdf")->downloadedFilePath()), DriveSimulator::exportedPDF("Plan"));

    // Failures: 300 or more from the content host, a 303 without an address.
    for (int status : { 302, 404, 500 }) {
        // A new file object for each status, since the listed one already has a downloaded path.
        // The listed file's Drive record is copied into it, so its request reaches the content
        // address scripted below, while its name stays again.pdf.
        auto file = std::make_shared<MPGoogleDocsCloudStorageFile>(storage, root()->URL().appendingPathComponent("again.pdf"), root());
        MPGoogleDocsCloudStorageFolder::fillPropertiesOfItem(*file, *child(root(), "scan.pdf")->driveFile(), std::string("application/pdf"));
        // The scripted answer stands in for the content only; the redirect before it is the
        // simulator's usual one. The HTML body must not end up as the downloaded file.
        simulator.server().queueAnswers("/content/" + scan, { reply(status, "<html>moved</html>", "text/html") });
        EXPECT_EQ(download(file), "failed again.pdf") << status;
        EXPECT_FALSE(file->downloadedFilePath()) << status;
    }
    // This time the answer is scripted for the file's own address: a 303 that names no place to
    // go, so the download ends before any content is asked for.
    simulator.server().queueAnswers("/drive/v3/files/" + scan, { reply(303, "", "text/html") });
    auto lost = std::make_shared<MPGoogleDocsCloudStorageFile>(storage, root()->URL().appendingPathComponent("lost.pdf"), root());
    MPGoogleDocsCloudStorageFolder::fillPropertiesOfItem(*lost, *child(root(), "scan.pdf")->driveFile(), std::string("application/pdf"));
    EXPECT_EQ(download(lost), "failed lost.pdf");
    // The queue went on.
    EXPECT_FALSE(storage->currentlyDownloadedItemInProgress());
    // The file that was fetched at the start loads again, so neither a scripted answer nor a
    // failed item has stayed in the way.
    EXPECT_EQ(download(child(root(), "scan.pdf")), "done scan.pdf");
}

TEST_F(GoogleDocsStorage, RevokedAndFailedListings)
{
    simulator.addFile("a.pdf", "application/pdf", "x");
    signIn();
    struct Case {
        int status;
        bool revoked;
    };
    // 401 is left out because it first makes the client refresh its token; the end of the test
    // covers it by revoking the tokens.
    for (const Case c : { Case { 403, true }, Case { 400, true }, Case { 500, false } }) {
        simulator.server().queueAnswers("/drive/v3/files", { reply(c.status, R"({"error":{"code":1}})", "application/json") });
        list(root());
        EXPECT_EQ(listener->lines.back(), "failed /") << c.status;
        // back() on an empty vector is undefined, so a missing error has to end the test here.
        ASSERT_FALSE(listener->errors.empty());
        // The revoked-access error keeps the failure's domain and code and
        // names the application and the storage.
        const auto& error = listener->errors.back();
        EXPECT_EQ(platform::cloud::httpStatusOfError(error), std::optional<int>(c.status));
        // The domain and code are those of the original failure in both cases, so only the
        // description tells a revoked account from any other error.
        const bool revoked = error.localizedDescription() == storage->noAccessError().localizedDescription();
        EXPECT_EQ(revoked, c.revoked) << c.status;
        EXPECT_TRUE(root()->children().empty());
    }
    // The token no longer counts: 401 after the one refresh.
    simulator.core().revokeAll();
    list(root());
    EXPECT_EQ(listener->lines.back(), "failed /");
    EXPECT_EQ(listener->errors.back().localizedDescription(), storage->noAccessError().localizedDescription());
}

TEST_F(GoogleDocsStorage, Refreshes)
{
    const std::string id = simulator.addFile("notes.pdf", "application/pdf", "%PDF-1.4 first");
    signIn();
    list(root());
    auto file = child(root(), "notes.pdf");
    ASSERT_TRUE(file);
    ASSERT_EQ(download(file), "done notes.pdf");
    const auto firstCopy = *file->downloadedFilePath();

    // Unchanged: finished, nothing downloaded.
    const auto fetchesBefore = simulator.core().requestCount("/content/" + id);
    const auto linesBefore = listener->lines.size();
    storage->updateMetadataForItem(file);
    // Two conditions, because an item leaves the schedule before its update ends: an empty
    // schedule alone could mean that the update is still running.
    ASSERT_TRUE(spinUntil([&] { return !storage->currentlyUpdatingItemInProgress() && storage->scheduledUpdatingItems().empty(); }, 60));
    // An unchanged file reports to its delegate as well; without that, whoever waits for the file
    // to be ready would wait for ever.
    ASSERT_TRUE(spinUntil([&] { return listener->lines.size() > linesBefore; }, 60));
    // The question whether the file changed goes to another address, so this count rises only when
    // the bytes are fetched.
    EXPECT_EQ(simulator.core().requestCount("/content/" + id), fetchesBefore);

    // Changed: downloaded again under the new name.
    simulator.setModifiedTime(id, "2026-12-16T12:00:00.000Z");
    // The new time is what makes the copy out of date; the new name shows that the rest of the
    // metadata is taken over too.
    simulator.rename(id, "notes v2.pdf");
    const auto linesThen = listener->lines.size();
    storage->updateMetadataForItem(file);
    // The request is counted when it reaches the simulator, the line is added when the download
    // has ended. Waiting for both shows that the new outcome belongs to a real fetch.
    ASSERT_TRUE(spinUntil([&] { return simulator.core().requestCount("/content/" + id) > fetchesBefore && listener->lines.size() > linesThen; }, 60));
    EXPECT_EQ(file->name(), "notes v2.pdf");
    // The fraction .000 sent by the service has to parse to the same moment as the time without
    // one.
    EXPECT_EQ(file->modificationDate(), platform::DateFormatting::parseISO8601("2026-12-16T12:00:00Z"));
}

TEST_F(GoogleDocsStorage, Searches)
{
    const std::string reports = simulator.addFolder("Reports");
    simulator.addFile("it's report.pdf", "application/pdf", "x");
    simulator.addFile("report 2.pdf", "application/pdf", "x", reports);
    // A second level below Reports tells the two kinds of search apart: report 3.pdf is found from
    // the root but not from Reports.
    const std::string deeper = simulator.addFolder("Deeper", reports);
    simulator.addFile("report 3.pdf", "application/pdf", "x", deeper);
    signIn();
    list(root());
    auto folder = std::dynamic_pointer_cast<MPGoogleDocsCloudStorageFolder>(root()->childWithName("Reports"));
    ASSERT_TRUE(folder);

    struct Case {
        const char* what;
        std::shared_ptr<MPGoogleDocsCloudStorageFolder> where;
        std::string text;
        Lines found;
    };
    // For "report" the root finds all four names, including the folder Reports, so letter case
    // does not count and folders are hits as well. Drive's query puts the text between single
    // quotes, so an unescaped quote in "it's" would end it early, and a lone backslash would alter
    // the character after it.
    const Case cases[] = {
        { "the root searches the whole Drive", root(), "report", { "Reports", "it's report.pdf", "report 2.pdf", "report 3.pdf" } },
        { "a folder searches its children", folder, "report", { "report 2.pdf" } },
        { "a quote is escaped", root(), "it's", { "it's report.pdf" } },
        { "a backslash is escaped", root(), "a\\b", {} },
    };
    for (const auto& c : cases) {
        c.where->setSearchDelegate(listener);
        const auto before = listener->lines.size();
        storage->searchChildrenOfFolder(c.where, c.text);
        // An empty result must report "found" as well, as the backslash case has no hits and would
        // otherwise run into the time limit.
        ASSERT_TRUE(spinUntil([&] { return listener->lines.size() > before; }, 60)) << c.what;
        EXPECT_EQ(names(c.where->storageItemsFound()), c.found) << c.what;
        EXPECT_FALSE(storage->currentlySearchedContainer()) << c.what;
    }
    // A search the service refuses gives nothing.
    simulator.server().queueAnswers("/drive/v3/files", { reply(500, "{}", "application/json") });
    const auto before = listener->lines.size();
    // The refusal still has to end in the "found" callback, or a screen waiting for results would
    // never stop waiting.
    storage->searchChildrenOfFolder(root(), "report");
    ASSERT_TRUE(spinUntil([&] { return listener->lines.size() > before; }, 60));
    EXPECT_TRUE(root()->storageItemsFound().empty());
}

TEST_F(GoogleDocsStorage, Uploads)
{
    const std::string documents = platform::Container::documentsDirectory();
    documents_storage_testing::writeFile(documents + "/Letter.pdf", "%PDF-1.4 letter");
    documents_storage_testing::writeFile(documents + "/Memo.txt", "memo");
    auto local = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    signIn();
    auto issuer = std::make_shared<cloud_storage_testing::RecordingIssuer>();
    storage->uploadDocumentItems({ local->childWithName("Letter.pdf"), local->childWithName("Memo.txt") }, issuer);
    // The simulator records an upload before the storage has heard the answer, so the count alone
    // would end the wait too early.
    ASSERT_TRUE(spinUntil([&] { return simulator.uploads().size() == 2 && !storage->currentlyUploadedItem(); }, 60));
    const auto uploads = simulator.uploads();
    // The uploads arrive in the order they were handed over, one after the other.
    EXPECT_EQ(uploads[0].name, "Letter.pdf");
    EXPECT_EQ(uploads[0].mimeType, "application/pdf");
    EXPECT_EQ(uploads[0].parent, "root");
    EXPECT_EQ(uploads[0].content, "%PDF-1.4 letter");
    EXPECT_EQ(uploads[1].name, "Memo.txt");
    EXPECT_EQ(uploads[1].mimeType, "text/plain");

    // A failed upload fails the batch with the alert and frees the queue:
    // the next batch goes (the client fails a document that will not open
    // the same way, at once).
    simulator.server().queueAnswers("/upload/drive/v3/files", { reply(500, "{}", "application/json") });
    // One 500 is scripted, so only Letter.pdf is refused. The count staying at 2 shows that
    // Memo.txt was dropped with its batch and not sent after the failure.
    storage->uploadDocumentItems({ local->childWithName("Letter.pdf"), local->childWithName("Memo.txt") }, issuer);
    ASSERT_TRUE(spinUntil([&] { return !storage->currentlyUploadedItem(); }, 60));
    EXPECT_EQ(simulator.uploads().size(), 2u);
    ASSERT_TRUE(storage->alert() || storage->alertController());
    EXPECT_TRUE(storage->documentItemsToUploadQueue().empty());
    // The alert is dismissed by hand before the next batch, as a user would have done.
    storage->handleAlertWasDismissedWithTag(MPCloudStorage::kUploadFailedAlertTag);
    storage->uploadDocumentItems({ local->childWithName("Memo.txt") }, issuer);
    // Two uploads from the first batch, none from the failed one and one now make three.
    ASSERT_TRUE(spinUntil([&] { return simulator.uploads().size() == 3 && !storage->currentlyUploadedItem(); }, 60));
}

} // namespace google_docs_storage_test
