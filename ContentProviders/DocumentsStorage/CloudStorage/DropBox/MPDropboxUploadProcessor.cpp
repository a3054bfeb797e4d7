/*
 * Uploads one document in a chain of callbacks: starting stores the source, folder and wanted name
 * and asks for the folder's listing, the listing fills the folder and settles a free name, and the
 * transfer starts under that name. The outcome then passes through the run loop to the delegate.
 * The stored members carry the state from one step to the next, and the cancelled flag is tested
 * at each step that would start a transfer or call the delegate.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxUploadProcessor.h"

#include <string_view>
#include <unordered_set>

#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxFreeName.h"
#include "platform/cloud/dropbox/DropboxSession.h"
#include "platform/foundation/RunLoop.h"

std::shared_ptr<MPDropboxUploadProcessor> MPDropboxUploadProcessor::create(const std::shared_ptr<platform::dropbox::DropboxSession>& session, const std::optional<std::string>& userId,
    const std::shared_ptr<MPDropboxUploadProcessorDelegate>& delegate)
{
    // The constructor is private, so make_shared cannot reach it.
    auto processor = std::shared_ptr<MPDropboxUploadProcessor>(new MPDropboxUploadProcessor());
    processor->m_delegate = delegate;
    processor->m_client = platform::dropbox::DropboxRESTClient::create(session, userId);
    // Done once a shared pointer owns the processor, as the client is handed that pointer and the
    // upload callbacks rely on shared_from_this.
    processor->m_client->setDelegate(processor);
    return processor;
}

std::string MPDropboxUploadProcessor::uniqueFileName(MPDropboxCloudStorageFolder& folder, const std::string& wanted)
{
    // The folder's children as the listing just made them: visible
    // documents only (a folder of that name does not clash).
    const auto& children = folder.mutableChildren();
    std::unordered_set<std::string> taken;
    taken.reserve(children.size());
    for (const auto& child : children) {
        // A Dropbox file's name is its entry's; other items are asked.
        // Only the names that can clash are kept.
        if (auto* file = dynamic_cast<const MPDropboxCloudStorageFile*>(child.get())) {
            // A view into the entry's own path, with no copy: "/Projects/plan.pdf" is cut to
            // "plan.pdf", and a path without a slash is kept whole. Only a name that may clash is
            // copied into the set.
            std::string_view name(file->metadata()->path);
            if (const auto slash = name.rfind('/'); slash != std::string_view::npos)
                name.remove_prefix(slash + 1);
            // Names beginning with a dot are passed over, which matches the visibility test made
            // for other items below.
            if (!name.empty() && name.front() != '.' && MPDropboxNameMayClash(wanted, name))
                taken.emplace(name);
            continue;
        }
        auto* item = dynamic_cast<MPCloudStorageItem*>(child.get());
        if (item && !dynamic_cast<MPDropboxCloudStorageFolder*>(item) && item->isVisible() && child->document())
            if (std::string name = child->name(); MPDropboxNameMayClash(wanted, name))
                taken.insert(std::move(name));
    }
    // With "report.pdf" wanted and already taken, the result is a name such as "report (1).pdf"; a
    // name nobody has is kept.
    return MPDropboxFreeName(wanted, taken);
}

void MPDropboxUploadProcessor::startUploadingFile(const std::shared_ptr<MPStoredDocumentItem>& source, const std::shared_ptr<MPDropboxCloudStorageFolder>& destinationFolder, const std::string& destinationName)
{
    m_thread.check();
    // Everything is stored before the request goes out, since the listing's callback works from
    // these members and not from arguments.
    m_sourceFile = source;
    m_destinationFolder = destinationFolder;
    m_destinationFileName = destinationName;
    m_client->loadMetadata(destinationFolder->dropboxPath());
}

void MPDropboxUploadProcessor::cancel()
{
    m_thread.check();
    // Nothing sets this back to false, so callbacks and run loop blocks that arrive later stay
    // silent.
    m_cancelled = true;
    // Without a folder no upload was started, so there is no request to stop.
    if (!m_destinationFolder)
        return;
    m_client->cancelMetadataLoad(m_destinationFolder->dropboxPath());
    if (m_uploadedFileName)
        m_client->cancelFileUpload(platform::dropbox::joinDropboxPath(m_destinationFolder->dropboxPath(), *m_uploadedFileName));
}

void MPDropboxUploadProcessor::restClientLoadedMetadata(platform::dropbox::DropboxRESTClient&, const platform::dropbox::DropboxMetadata& metadata)
{
    m_thread.check();
    if (m_cancelled || !m_destinationFolder)
        return;
    // The folder is filled first because the free name is looked for among its children.
    m_destinationFolder->fillContainerWithMetadata(metadata);
    const std::string name = uniqueFileName(*m_destinationFolder, m_destinationFileName);
    // Kept before the transfer starts, so that cancel can build the same path from folder and name
    // and stop the upload.
    m_uploadedFileName = name;
    const std::string sourcePath = m_sourceFile ? m_sourceFile->URL().path() : std::string();
    m_client->uploadFile(name, m_destinationFolder->dropboxPath(), std::nullopt, sourcePath);
}

void MPDropboxUploadProcessor::restClientLoadMetadataFailedWithError(platform::dropbox::DropboxRESTClient&, const platform::Error& error)
{
    m_thread.check();
    if (m_cancelled)
        return;
    if (auto delegate = m_delegate.lock())
        delegate->uploadProcessorDidFailToUploadFile(*this, m_sourceFile, error);
}

void MPDropboxUploadProcessor::restClientUploadedFile(platform::dropbox::DropboxRESTClient&, const std::string&, const std::string&, const platform::dropbox::DropboxMetadata&)
{
    m_thread.check();
    // After the library's callback has returned.
    platform::RunLoop::current()->perform([self = shared_from_this()] { self->notifyDidUpload(); });
}

void MPDropboxUploadProcessor::restClientUploadFileFailedWithError(platform::dropbox::DropboxRESTClient&, const platform::Error& error)
{
    m_thread.check();
    // The block keeps the processor alive until it runs and holds its own copy of the error, as
    // the reference need not outlast the callback.
    platform::RunLoop::current()->perform([self = shared_from_this(), error] { self->notifyDidFailWithError(error); });
}

void MPDropboxUploadProcessor::notifyDidUpload()
{
    // Tested again here because cancel may be called between the library's callback and this turn
    // of the run loop.
    if (m_cancelled || !m_destinationFolder || !m_uploadedFileName)
        return;
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    delegate->uploadProcessorDidUploadFile(*this, m_sourceFile, m_destinationFolder->URL().appendingPathComponent(*m_uploadedFileName));
}

void MPDropboxUploadProcessor::notifyDidFailWithError(const platform::Error& error)
{
    if (m_cancelled)
        return;
    if (auto delegate = m_delegate.lock())
        delegate->uploadProcessorDidFailToUploadFile(*this, m_sourceFile, error);
}
