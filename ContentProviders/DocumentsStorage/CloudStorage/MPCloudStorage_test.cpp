// The cloud storage base on a test storage: the upload queue and its
// status texts, requests while an upload runs, the sign-in an upload
// waits for, the provider type and the registry's order.

#include <gtest/gtest.h>

#include <filesystem>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace cloud_storage_test {

// A storage whose transfers the test finishes by hand.
class TestStorage final : public MPCloudStorage {
public:
    explicit TestStorage(std::string name = "Box", unsigned group = 1) : m_name(std::move(name)), m_group(group) { }
    std::string storageName() const override { return m_name; }
    MPStorageItemRef rootItem() override { return nullptr; }
    unsigned providerGroup() const override { return m_group; }
    bool supportsUpload() const override { return upload; }
    bool supportsDownload() const override { return download; }
    bool isConfigured() const override { return configured; }
    void onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>&) override { ++signIns; }
    void uploadFile(const MPStorageItemRef& item, const std::optional<platform::URL>&) override
    {
        transfers.push_back(item->name());
        statuses.push_back(uploadStatusMessage());
    }
    // The service finished the current transfer.
    void finishTransfer()
    {
        popCurrentlyUploadedItem();
        uploadNextItemIfNeeded();
    }
    void signInSucceeds()
    {
        configured = true;
        onConfigurationSuccess();
        if (currentlyUploadedItem())
            startDocumentUpload();
    }

    bool upload { true }, download { true }, configured { true };
    int signIns { 0 };
    std::vector<std::string> transfers, statuses;

private:
    std::string m_name;
    unsigned m_group;
};

struct RecordingIssuer : MPModalOperationIssuer {
    std::shared_ptr<platform::ViewController> rootViewControllerForModalOperationInterface() override { return nullptr; }
    void modalOperationWillStart() override { notices.push_back("start"); }
    void modalOperationDidFinish() override { notices.push_back("finish"); }
    std::vector<std::string> notices;
};

class CloudStorageUpload : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string documents = platform::Container::documentsDirectory();
        for (const char* name : { "a.pdf", "b.pdf", "c.pdf" })
            documents_storage_testing::writeFile(documents + "/" + name, "%PDF-1.4\n");
        folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    }
    MPStorageItems items(std::initializer_list<const char*> names)
    {
        MPStorageItems list;
        for (const char* name : names)
            list.push_back(folder->childWithName(name));
        return list;
    }
    static std::string text(const std::string& key, const std::string& a, const std::string& b = {}, const std::string& c = {})
    {
        std::string format = platform::localized(key);
        auto put = [&](const std::string& placeholder, const std::string& value) {
            if (auto at = format.find(placeholder); at != std::string::npos)
                format.replace(at, placeholder.size(), value);
        };
        put("%1$d", a), put("%2$d", b), put("%3$@", c), put("%@", a);
        return format;
    }

    platform::testing::TemporaryContainer m_container;
    std::shared_ptr<MPMainDocumentsStorageFolder> folder;
    std::shared_ptr<TestStorage> storage = std::make_shared<TestStorage>();
    std::shared_ptr<RecordingIssuer> issuer = std::make_shared<RecordingIssuer>();
};

TEST_F(CloudStorageUpload, ThreeItemsGoOneAfterAnother)
{
    storage->uploadDocumentItems(items({ "a.pdf", "b.pdf", "c.pdf" }), issuer);
    EXPECT_EQ(storage->uploadIssuer(), issuer);
    storage->finishTransfer();
    storage->finishTransfer();
    EXPECT_EQ(storage->transfers, (std::vector<std::string> { "a.pdf", "b.pdf", "c.pdf" }));
    EXPECT_EQ(storage->statuses, (std::vector<std::string> { text("cUploadingFile%1$dOf%2$dTo_Message", "1", "3", "Box"),
                                     text("cUploadingFile%1$dOf%2$dTo_Message", "2", "3", "Box"),
                                     text("cUploadingFile%1$dOf%2$dTo_Message", "3", "3", "Box") }));
    EXPECT_EQ(storage->statuses[0], "Uploading file 1 of 3 to Box…");
    storage->finishTransfer();
    EXPECT_EQ(storage->uploadStatusMessage(), text("cUploadTo%@Completed_Message", "Box"));
    EXPECT_TRUE(storage->documentItemsToUploadQueue().empty());
    EXPECT_EQ(storage->currentlyUploadedItemIndex(), 0);
    EXPECT_FALSE(storage->uploadIssuer());
}

TEST_F(CloudStorageUpload, OneItemAndMissingFiles)
{
    storage->uploadDocumentItems(items({ "a.pdf" }), issuer);
    EXPECT_EQ(storage->statuses, (std::vector<std::string> { text("cUploadingTo%@Ellipsis", "Box") }));
    storage->finishTransfer();
    // A document whose file has gone is skipped.
    auto batch = items({ "a.pdf", "b.pdf" });
    std::filesystem::remove(platform::Container::documentsDirectory() + "/a.pdf");
    storage->transfers.clear();
    storage->uploadDocumentItems(batch, issuer);
    EXPECT_EQ(storage->transfers, (std::vector<std::string> { "b.pdf" }));
}

TEST_F(CloudStorageUpload, ARequestWhileUploadingIsDroppedUnlessASignInLeftTheApplication)
{
    storage->uploadDocumentItems(items({ "a.pdf", "b.pdf" }), issuer);
    storage->uploadDocumentItems(items({ "c.pdf" }), issuer);
    EXPECT_EQ(storage->documentItemsToUploadQueue().size(), 2u) << "dropped";
    // Not configured and waiting for the move to the background: the
    // running batch gives way.
    storage->configured = false;
    storage->setWaitingForMoveToBackground(true);
    storage->uploadDocumentItems(items({ "c.pdf" }), issuer);
    ASSERT_EQ(storage->documentItemsToUploadQueue().size(), 1u);
    EXPECT_EQ(storage->documentItemsToUploadQueue()[0]->name(), "c.pdf");
    EXPECT_EQ(storage->signIns, 1) << "the new batch signs in first";
}

TEST_F(CloudStorageUpload, AnUploadWaitsForTheSignIn)
{
    storage->configured = false;
    storage->uploadDocumentItems(items({ "a.pdf" }), issuer);
    EXPECT_EQ(storage->signIns, 1);
    EXPECT_TRUE(storage->transfers.empty());
    EXPECT_EQ(issuer->notices, (std::vector<std::string> { "start" }));
    // A second sign-in request while one runs does nothing.
    storage->configureWithIssuer(issuer);
    EXPECT_EQ(storage->signIns, 1);
    storage->signInSucceeds();
    EXPECT_EQ(issuer->notices, (std::vector<std::string> { "start", "finish" }));
    EXPECT_EQ(storage->transfers, (std::vector<std::string> { "a.pdf" }));
    // Configured: no sign-in, no notice.
    storage->configureWithIssuer(issuer);
    EXPECT_EQ(issuer->notices.size(), 2u);
}

TEST_F(CloudStorageUpload, RefusedRequests)
{
    storage->uploadDocumentItems(items({ "a.pdf" }), nullptr);
    EXPECT_TRUE(storage->documentItemsToUploadQueue().empty()) << "no issuer";
    storage->upload = false;
    storage->uploadDocumentItems(items({ "a.pdf" }), issuer);
    EXPECT_TRUE(storage->transfers.empty()) << "the storage does not upload";
}

TEST(CloudStorage, ProviderTypeAndGroup)
{
    const struct {
        bool upload, download;
        unsigned type;
    } cases[] = { { true, true, 6 }, { true, false, 4 }, { false, true, 3 }, { false, false, 1 } };
    for (const auto& c : cases) {
        TestStorage storage;
        storage.upload = c.upload;
        storage.download = c.download;
        EXPECT_EQ(storage.providerType(), c.type) << c.upload << c.download;
    }
    EXPECT_EQ(TestStorage("Server", 2).providerGroup(), 2u);
    EXPECT_EQ(TestStorage("Box").providerName(), "Box");
    EXPECT_EQ(TestStorage("Box").storageReadableName(), "Box");
}

TEST(CloudStorage, TheRegistryListsByGroupThenName)
{
    MPAccountProvidersRegistry::registerAccountProvider("test.server", std::make_shared<TestStorage>("A server", 2));
    MPAccountProvidersRegistry::registerAccountProvider("test.drive", std::make_shared<TestStorage>("Drive", 1));
    MPAccountProvidersRegistry::registerAccountProvider("test.box", std::make_shared<TestStorage>("Box", 1));
    std::vector<std::string> names;
    for (const auto& provider : MPAccountProvidersRegistry::registeredAccountProviders())
        names.push_back(provider->providerName());
    EXPECT_EQ(names, (std::vector<std::string> { "Box", "Drive", "A server" }));
    EXPECT_EQ(MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier("test.box")->providerName(), "Box");
    for (const char* id : { "test.server", "test.drive", "test.box" })
        MPAccountProvidersRegistry::unregisterAccountProvider(id);
    EXPECT_TRUE(MPAccountProvidersRegistry::registeredAccountProviders().empty());
}

} // namespace cloud_storage_test
