// The Box storage with the real client against the Box simulator on
// loopback: signed in through the simulator's form, it browses, opens a
// file, refreshes it unchanged and changed, searches, shares three
// documents (one name taken, so the next free one), fails a download the
// service answers with an error page without making the file, and signs
// out when the service revokes the application.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/box/BoxServiceClient.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLSession.h"
#include "tests/support/cloud/box/BoxSimulator.h"

namespace box_storage_peer_test {

namespace box = platform::box;
using cloud_storage_testing::RecordingIssuer;
using testsupport::cloud::BoxSimulator;

// Reads the whole file as bytes; a file that can't be opened gives an empty string, so a
// comparison with expected content fails.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes one line for each outcome, such as "done a.pdf" or "failed a.pdf 503", so a test can wait
// for the count to grow and then read the last line.
struct Listener : MPStorageItemDelegate {
    void storageItemDidFinishPreparingForPresentation(MPStorageItem& item) override { lines.push_back("done " + item.name()); }
    void storageItemDidFailPreparingForPresentationWithError(MPStorageItem& item, const platform::Error& error) override
    {
        lines.push_back("failed " + item.name() + " " + std::to_string(error.code()));
    }
    std::vector<std::string> lines;
};

class BoxStoragePeer : public ::testing::Test {
protected:
    // The order matters: the simulator must run before its certificate and settings are used, and
    // the client is made the default before the storage is constructed.
    void SetUp() override
    {
        cloud_storage_testing::setNetwork(true);
        MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
        ASSERT_TRUE(simulator.start());
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(simulator.core().certificatePEM());
        keychain = platform::Keychain::fileStore(m_container.path() + "/keychain");
        platform::cloud::CloudSecrets::setKeychain(keychain.get());
        keys = simulator.pointSettings();
        platform::UserDefaults::standardUserDefaults()->setBool(true, MPBoxCloudStorage::kSkipLogoutOnInitKey);
        client = box::ServiceClient::create();
        box::ContentClient::setDefaultClient(client);
        storage = std::make_shared<MPBoxCloudStorage>();
        listener = std::make_shared<Listener>();
    }
    // The storage goes first, while its client is still the default one. The keychain was handed
    // over as a raw pointer, so it is unset here before the fixture's own pointer destroys the
    // store.
    void TearDown() override
    {
        storage.reset();
        box::ContentClient::setDefaultClient(nullptr);
        client.reset();
        testsupport::cloud::clearSettings(keys);
        platform::cloud::CloudSecrets::setKeychain(nullptr);
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
        MPModalActivityTaskManaging::setDefaultManager(nullptr);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        simulator.stop();
    }
    // The storage's sign-in, the form approved by the simulator: the
    // storage presents the client's screen, whose start address the
    // simulator's form approves; the redirect is handed to the client.
    void signIn()
    {
        const std::string page = client->oauth()->beginAuthorization();
        auto callback = simulator.core().approve(page);
        ASSERT_TRUE(callback);
        bool done = false;
        // The callback writes to a local variable by reference, so the wait below must see it run
        // before this function returns. Its result is ignored; isConfigured decides whether the
        // sign-in worked.
        client->oauth()->finishAuthorization(*callback, [&](const auto&) { done = true; });
        ASSERT_TRUE(platform::testing::spinUntil([&] { return done; }));
        ASSERT_TRUE(storage->isConfigured());
    }
    std::shared_ptr<MPBoxCloudStorageFolder> root() { return std::dynamic_pointer_cast<MPBoxCloudStorageFolder>(storage->rootItem()); }
    // Returns true when the item reports any outcome, a failure included, and false only if none
    // comes in time. Tests that care which one it was check the last line of the listener. The
    // count is taken before the start, so an answer given during the call itself is noticed too.
    bool prepared(const std::shared_ptr<MPCloudStorageItem>& item)
    {
        const auto before = listener->lines.size();
        item->setDelegate(listener);
        item->prepareForPresentation();
        return platform::testing::spinUntil([&] { return listener->lines.size() > before; });
    }
    // Each document's content carries its own name, for example "%PDF-1.4 shared.pdf" and a
    // newline, so a test can tell an uploaded copy from a file already on the service. The files
    // are written before the folder is created, which lets childWithName find them straight away.
    // The folder is kept in the fixture and so outlives this call.
    MPStorageItems localDocuments(std::initializer_list<const char*> names)
    {
        const std::string documents = platform::Container::documentsDirectory();
        for (const char* name : names)
            documents_storage_testing::writeFile(documents + "/" + name, std::string("%PDF-1.4 ") + name + "\n");
        localFolder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
        MPStorageItems items;
        for (const char* name : names)
            items.push_back(localFolder->childWithName(name));
        return items;
    }

    // Members are destroyed in reverse order, so the container, declared first, goes last, after
    // the keychain whose file lies inside it.
    platform::testing::TemporaryContainer m_container;
    BoxSimulator simulator;
    std::unique_ptr<platform::Keychain> keychain;
    std::vector<std::string> keys;
    std::shared_ptr<box::ServiceClient> client;
    std::shared_ptr<MPBoxCloudStorage> storage;
    std::shared_ptr<Listener> listener;
    std::shared_ptr<MPMainDocumentsStorageFolder> localFolder;
};

TEST_F(BoxStoragePeer, BrowseOpenRefreshSearchAndShare)
{
    const std::string docs = simulator.addFolder("0", "Docs");
    const std::string other = simulator.addFolder("0", "Other");
    const std::string a = simulator.addFile(docs, "a.pdf", "%PDF-1.4 first\n", "2026-12-01T10:00:00Z");
    // This name also contains the text searched for later, but lies in another folder than a.pdf.
    simulator.addFile(other, "plan a.pdf", "%PDF-1.4 plan\n");
    simulator.addFile("0", "shared.pdf", "%PDF-1.4 taken\n");
    signIn();

    // Browse: the root, then Docs.
    ASSERT_TRUE(prepared(root()));
    EXPECT_EQ(listener->lines.back(), "done /");
    auto folder = std::dynamic_pointer_cast<MPBoxCloudStorageFolder>(root()->childWithName("Docs"));
    ASSERT_TRUE(folder);
    ASSERT_TRUE(prepared(folder));
    auto file = std::dynamic_pointer_cast<MPBoxCloudStorageFile>(folder->childWithName("a.pdf"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->URL().path(), "/Docs/a.pdf");
    EXPECT_EQ(file->identifier(), a);

    // Open: downloaded below the storage's temporary folder.
    ASSERT_TRUE(prepared(file));
    EXPECT_EQ(listener->lines.back(), "done a.pdf");
    ASSERT_TRUE(file->downloadedFilePath());
    EXPECT_EQ(readFile(*file->downloadedFilePath()), "%PDF-1.4 first\n");

    // Refresh unchanged: one information request, no download.
    const auto contentRequests = [&] { return simulator.core().requestCount("/2.0/files/" + a + "/content"); };
    ASSERT_EQ(contentRequests(), 1u);
    file->reloadMetadata();
    // The simulator counts a request before the storage has dealt with the answer, so the wait
    // also needs the update to be over; otherwise the check below could pass before a wrong
    // download had begun.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return simulator.core().requestCount("/2.0/files/" + a) == 1 && !storage->currentlyUpdatingItem(); }));
    EXPECT_EQ(contentRequests(), 1u);
    // Changed: downloaded again.
    simulator.setModifiedAt(a, "2026-12-16T09:00:00Z");
    file->reloadMetadata();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return contentRequests() == 2 && !storage->currentlyDownloadedItem(); }));

    // Search in Docs finds what lies below Docs only, shown in Docs.
    struct Found : MPLocalSearchContainerDelegate {
        void containerDidFinishSearch(MPStorageItemsContainer&) override { ++finished; }
        int finished { 0 };
    };
    auto found = std::make_shared<Found>();
    root()->setSearchDelegate(found);
    // The search starts at the root, so it matches files from both folders. The results are made
    // below the searched folder: the file at /Docs/a.pdf shows as /a.pdf, and the one in Other as
    // /plan a.pdf.
    storage->searchChildrenOfFolder(root(), "a.pdf");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return found->finished == 1; }));
    std::vector<std::string> paths;
    for (const auto& item : root()->storageItemsFound())
        paths.push_back(item->URL().path());
    // Sorted so that the comparison doesn't depend on the order of the results.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string> { "/a.pdf", "/plan a.pdf" }));

    // Share three documents; "shared.pdf" is taken, so it becomes "shared(1).pdf".
    auto issuer = std::make_shared<RecordingIssuer>();
    storage->uploadDocumentItems(localDocuments({ "one.pdf", "shared.pdf", "three.pdf" }), issuer);
    // The uploads count as over when the storage has no current upload; the names checked below
    // then show that all three arrived.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !storage->currentlyUploadedItem(); }));
    EXPECT_FALSE(storage->alertController());
    for (const char* name : { "one.pdf", "shared(1).pdf", "three.pdf" }) {
        auto id = simulator.idOfChild("0", name);
        ASSERT_TRUE(id) << name;
    }
    // Both contents are compared, to show that the taken file was left as it was and that the
    // renamed one holds the local document.
    EXPECT_EQ(simulator.entry(*simulator.idOfChild("0", "shared.pdf"))->content, "%PDF-1.4 taken\n");
    EXPECT_EQ(simulator.entry(*simulator.idOfChild("0", "shared(1).pdf"))->content, "%PDF-1.4 shared.pdf\n");
}

TEST_F(BoxStoragePeer, AnErrorPageNeverBecomesTheFileAndRevocationSignsOut)
{
    const std::string id = simulator.addFile("0", "a.pdf", "%PDF-1.4\n");
    signIn();
    ASSERT_TRUE(prepared(root()));
    auto file = std::dynamic_pointer_cast<MPBoxCloudStorageFile>(root()->childWithName("a.pdf"));
    ASSERT_TRUE(file);
    testsupport::cloud::Reply refusal;
    refusal.status = 503;
    refusal.contentType = "text/html";
    refusal.body = "<html>try later</html>";
    // The answer is queued for the content address of this one file, so the sign-in and the
    // listing above are not affected. The status 503 comes back as the error code in the
    // listener's line.
    simulator.core().server().queueAnswers("/2.0/files/" + id + "/content", { refusal });
    ASSERT_TRUE(prepared(file));
    EXPECT_EQ(listener->lines.back(), "failed a.pdf 503");
    EXPECT_FALSE(file->isDownloaded());
    // Nothing was left in the temporary folder.
    std::size_t files = 0;
    // The folder may not exist, and the iterator would throw on a missing path. Only regular files
    // are counted, so empty folders left behind are allowed.
    if (std::filesystem::exists(storage->tempStorageRootPath()))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(storage->tempStorageRootPath()))
            files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 0u);

    // The user revokes the application: the next listing signs out.
    platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(std::string("Ann Example")), MPBoxCloudStorage::kUserNameKey);
    simulator.core().revokeAll();
    // True here only means that an outcome was reported; the next check makes sure it was a
    // failure. It compares just the start of the line, which leaves the error code open.
    ASSERT_TRUE(prepared(root()));
    EXPECT_TRUE(listener->lines.back().starts_with("failed /")) << listener->lines.back();
    EXPECT_FALSE(storage->isConfigured());
    EXPECT_FALSE(MPBoxCloudStorage::userName());
}

} // namespace box_storage_peer_test
