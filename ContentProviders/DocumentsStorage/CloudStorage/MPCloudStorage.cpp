#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"

#include <algorithm>

#include "core/system/NSBundle+GBInfoDictionaryExtension.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"

using NSString_MPExtension::stringWithPositionalArguments;

unsigned MPCloudStorage::providerType() const
{
    return (supportsUpload() ? kProviderTypeUpload : kProviderTypeNone) | (supportsDownload() ? kProviderTypeDownload : 0);
}

void MPCloudStorage::configureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer)
{
    if (m_waitingForMoveToBackground) {
        // A sign-in that left for another application is abandoned.
        m_waitingForMoveToBackground = false;
        m_configurationStarted = false;
        m_configureIssuer.reset();
    }
    if (isConfigured() || m_configurationStarted || !isReachable())
        return;
    m_configureIssuer = issuer;
    m_configurationStarted = true;
    if (issuer)
        issuer->modalOperationWillStart();
    onConfigureWithIssuer(issuer);
}

void MPCloudStorage::onConfigurationSuccess()
{
    m_configurationStarted = false;
    if (m_configureIssuer)
        m_configureIssuer->modalOperationDidFinish();
}

void MPCloudStorage::onConfigurationCancel()
{
    m_configurationStarted = false;
    if (auto issuer = std::move(m_configureIssuer))
        issuer->modalOperationDidCancel();
    m_configureIssuer.reset();
}

bool MPCloudStorage::canUploadItem(const MPStorageItemRef& item) const
{
    return item && std::dynamic_pointer_cast<MPLocalStorageItem>(item->document()) != nullptr;
}

bool MPCloudStorage::canUploadItems(const MPStorageItems& items) const
{
    if (!supportsUpload() || !isSupported())
        return false;
    return std::all_of(items.begin(), items.end(), [this](const MPStorageItemRef& item) { return canUploadItem(item); });
}

MPStorageItemRef MPCloudStorage::currentlyUploadedItem() const
{
    if (m_uploadIndex >= 0 && m_uploadIndex < static_cast<int>(m_uploadQueue.size()))
        return m_uploadQueue[static_cast<std::size_t>(m_uploadIndex)];
    return nullptr;
}

void MPCloudStorage::uploadDocumentItems(const MPStorageItems& items, const std::shared_ptr<MPModalOperationIssuer>& issuer)
{
    if (!canUploadItems(items))
        return;
    if (currentlyUploadedItem()) {
        if (!m_waitingForMoveToBackground || isConfigured())
            return;
        // The sign-in that left for another application never came back.
        cancelDocumentItemsUploading();
    }
    if (!issuer)
        return;
    m_uploadIndex = 0;
    m_uploadQueue.insert(m_uploadQueue.begin(), items.begin(), items.end());
    m_uploadIssuer = issuer;
    if (!isReachable())
        uploadFileFailedWithError(std::nullopt);
    else if (isConfigured())
        startDocumentUpload();
    else
        configureForUploadingWithIssuer(issuer);
}

void MPCloudStorage::startDocumentUpload()
{
    if (m_uploadInProgress)
        return;
    uploadNextItemIfNeeded();
}

void MPCloudStorage::uploadNextItemIfNeeded()
{
    if (m_uploadInProgress)
        return;
    const auto item = currentlyUploadedItem();
    if (!item) {
        m_statusMessage = stringWithPositionalArguments(platform::localized("cUploadTo%@Completed_Message"), { storageName() });
        m_uploadIndex = 0;
        m_uploadQueue.clear();
        finishUploadDelayed();
        return;
    }
    const auto position = std::find(m_uploadQueue.begin(), m_uploadQueue.end(), item);
    if (position == m_uploadQueue.end() || m_uploadQueue.size() == 1)
        m_statusMessage = stringWithPositionalArguments(platform::localized("cUploadingTo%@Ellipsis"), { storageName() });
    else
        m_statusMessage = stringWithPositionalArguments(platform::localized("cUploadingFile%1$dOf%2$dTo_Message"),
            { std::to_string(position - m_uploadQueue.begin() + 1), std::to_string(m_uploadQueue.size()), storageName() });
    m_uploadInProgress = true;
    auto document = item->document();
    if (document && platform::FileManager::fileExists(document->URL().path())) {
        auto root = rootItem();
        uploadFile(item, root ? std::optional<platform::URL>(root->URL()) : std::nullopt);
        return;
    }
    // A document whose file has gone is skipped without a word.
    popCurrentlyUploadedItem();
    uploadNextItemIfNeeded();
}

void MPCloudStorage::popCurrentlyUploadedItem()
{
    ++m_uploadIndex;
    m_uploadInProgress = false;
}

void MPCloudStorage::finishUploadDelayed() { m_uploadIssuer.reset(); }

void MPCloudStorage::abortUpload() { m_uploadIssuer.reset(); }

void MPCloudStorage::cancelDocumentItemsUploading()
{
    if (!currentlyUploadedItem())
        return;
    popCurrentlyUploadedItem();
    m_uploadQueue.clear();
    m_uploadIndex = 0;
    abortUpload();
}

void MPCloudStorage::uploadFileFailedWithError(const std::optional<platform::Error>& error)
{
    cancelDocumentItemsUploading();
    setupAlertWithTitle(stringWithPositionalArguments(platform::localized("cCannotUploadTo%@"), { storageName() }),
        error ? error->localizedDescription() : std::string {}, kUploadFailedAlertTag);
    abortUpload();
}

void MPCloudStorage::setupAlertWithTitle(const std::string& title, const std::string& message, int tag)
{
    if (m_lastAlert)
        return;
    m_lastAlert = Alert { title, message, tag };
}

platform::Error MPCloudStorage::noAccessError() const
{
    const std::string bundleName = NSBundle_GBInfoDictionaryExtension::gb_bundleNameString(*platform::Bundle::mainBundle()).value_or("");
    const std::string message = stringWithPositionalArguments(platform::localized("c%1$@HasNoAccessToYour%2$@_Message"), { bundleName, storageName() });
    return platform::Error("MPCloudStorageErrorDomain", -1,
        platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, platform::Value(message) } }));
}
