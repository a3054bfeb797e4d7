#pragma once
// Test equipment of the cloud storage tests: a storage whose service calls
// the test answers by hand, an issuer that records what it hears, and a
// network that is there or not.

#include <memory>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFile.h"
#include "platform/net/NetworkFacts.h"

namespace cloud_storage_testing {

// The machine on a network with a default route (a host name is reachable),
// or on none.
inline void setNetwork(bool up)
{
    platform::NetworkConnectivity facts;
    if (up) {
        platform::InterfaceAddress entry;
        entry.interfaceName = "eth0";
        entry.isUp = true;
        facts.interfaces.push_back(entry);
        facts.hasDefaultRoute = true;
    }
    platform::NetworkFacts::setConnectivityOverrideForTesting(facts);
}

// A file with a date, as an adapter's items have.
class DatedFile : public MPCloudStorageFile {
public:
    DatedFile(const std::shared_ptr<MPCloudStorage>& storage, platform::URL url, const std::shared_ptr<MPCloudStorageItem>& parent, double date = 0)
        : MPCloudStorageFile(storage, std::move(url), parent), m_date(date) { }
    std::optional<platform::Date> modificationDate() const override { return platform::Date(m_date); }

private:
    double m_date;
};

// A storage whose transfers the test finishes by hand. Every call of the
// base into the adapter is recorded as a line ("upload a.pdf", "list docs").
class TestStorage : public MPCloudStorage {
public:
    explicit TestStorage(std::string name = "Box", unsigned group = 1) : m_name(std::move(name)), m_group(group) { }
    std::string storageName() const override { return m_name; }
    MPStorageItemRef rootItem() override
    {
        if (!root)
            root = std::make_shared<MPCloudStorageFolder>(std::dynamic_pointer_cast<MPCloudStorage>(shared_from_this()), *platform::URL::parse(rootURL), nullptr);
        return root;
    }
    unsigned providerGroup() const override { return m_group; }
    bool supportsUpload() const override { return upload; }
    bool supportsDownload() const override { return download; }
    bool isConfigured() const override { return configured; }
    bool supportsLoginViaNativeApp() const override { return nativeApp; }
    std::string GANLabelName() const override { return "WebDAV"; }
    void onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>&) override
    {
        ++signIns;
        calls.push_back("sign in");
    }
    void uploadFile(const MPStorageItemRef& item, const std::optional<platform::URL>&) override
    {
        transfers.push_back(item->name());
        statuses.push_back(uploadStatusMessage());
        calls.push_back("upload " + item->name());
    }
    void downloadMetadataForItem(const std::shared_ptr<MPCloudStorageFolder>& folder) override { calls.push_back("list " + folder->name()); }
    void downloadFile(const std::shared_ptr<MPCloudStorageFile>& file, const std::string& path) override
    {
        calls.push_back("download " + file->name());
        paths.push_back(path);
    }
    void updateMetadataForFile(const std::shared_ptr<MPCloudStorageItem>& file) override { calls.push_back("check " + file->name()); }
    void onSearchChildrenOfFolder(const std::shared_ptr<MPStorageItemsContainer>& folder, const std::string& text) override
    {
        calls.push_back("search " + folder->name() + " " + text);
    }
    void handleAlertWasDismissedWithTag(int tag) override
    {
        dismissedTags.push_back(tag);
        MPCloudStorage::handleAlertWasDismissedWithTag(tag);
    }

    // The service finished the current upload.
    void finishTransfer()
    {
        popCurrentlyUploadedItem();
        uploadNextItemIfNeeded();
    }
    // The service delivered the current download (writing the file) or listing.
    void finishDownload()
    {
        auto item = currentlyDownloadedItem();
        if (auto file = std::dynamic_pointer_cast<MPCloudStorageFile>(item); file && !paths.empty()) {
            file->setDownloadedFilePath(paths.back());
            FILE* out = std::fopen(paths.back().c_str(), "w");
            if (out) {
                std::fputs("%PDF-1.4\n", out);
                std::fclose(out);
            }
        }
        item->cloudStorageDidFinishLoadingOfContents(*this);
        popCurrentlyDownloadedItem();
        downloadNextItemIfNeeded();
    }
    void finishUpdate()
    {
        auto item = currentlyUpdatingItem();
        item->cloudStorageDidFinishUpdatingItem(*this, *item);
        popCurrentlyUpdatingItem();
        updateMetadataForNextItemIfNeeded();
    }
    // The adapter's part of a successful sign-in.
    void signInSucceeds()
    {
        configured = true;
        onConfigurationSuccess();
        postSuccessAuthNotification();
        if (currentlyUploadedItem())
            startDocumentUpload();
        setConfigureIssuer(nullptr);
    }
    using MPCloudStorage::presentLoginController;
    using MPCloudStorage::setupAlertWithTitle;

    bool upload { true }, download { true }, configured { true }, nativeApp { false };
    int signIns { 0 };
    std::string rootURL { "https://files.example.com/dav/" };
    std::shared_ptr<MPCloudStorageFolder> root;
    std::vector<std::string> transfers, statuses, calls, paths;
    std::vector<int> dismissedTags;

private:
    std::string m_name;
    unsigned m_group;
};

struct RecordingIssuer : MPModalOperationIssuer {
    std::shared_ptr<platform::ViewController> rootViewControllerForModalOperationInterface() override { return root; }
    void modalOperationWillStart() override { notices.push_back("start"); }
    void modalOperationDidFinish() override { notices.push_back("finish"); }
    void modalOperationDidCancel() override { notices.push_back("cancel"); }
    void modalOperationDidPause() override { notices.push_back("pause"); }
    void modalOperationWillContinue() override { notices.push_back("continue"); }
    // Closes the storage's screen itself (without the slide when asked).
    bool dismissContentViewController(bool animated, std::function<void()> completion) override
    {
        notices.push_back(animated ? "dismiss animated" : "dismiss");
        if (root && root->presentedViewController())
            root->dismissViewController(false, std::move(completion));
        else if (completion)
            completion();
        return true;
    }
    std::shared_ptr<platform::ViewController> root;
    std::vector<std::string> notices;
};

} // namespace cloud_storage_testing
