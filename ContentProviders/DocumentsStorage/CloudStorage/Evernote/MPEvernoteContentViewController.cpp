/*
 * Extends the base viewer's load with a list of the note's attachments. A load drops the previous
 * list, then builds a new one if the note's attachments container has visible children. A choice
 * in that list goes through the main queue to the delegate, and then an analytics event is sent.
 * The list's view sits inside this controller's view, so both the reset and the destructor take it
 * out.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteContentViewController.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernote.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URL.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPEvernoteContentViewController);

MPEvernoteContentViewController::~MPEvernoteContentViewController()
{
    // Asks isViewLoaded() first, so a list that was not shown is left alone instead of being asked
    // for its view.
    if (m_attachmentListController && m_attachmentListController->isViewLoaded())
        m_attachmentListController->view()->removeFromSuperview();
}

std::shared_ptr<MPEvernote> MPEvernoteContentViewController::evernote() const
{
    return std::dynamic_pointer_cast<MPEvernote>(documentItem());
}

void MPEvernoteContentViewController::loadDocument()
{
    MPStoredDocumentViewController::loadDocument();
    // The reset comes before the check for attachments, so a reload of a note that has lost them
    // leaves no old list behind.
    resetAttachmentsController();
    auto note = evernote();
    auto attachments = note ? note->attachmentsContainer() : nullptr;
    if (attachments && !attachments->visibleChildren().empty())
        setupAttachmentsController();
}

std::string MPEvernoteContentViewController::baseURLForWebDocument(const std::string& path) const
{
    // Only a note's own page: anything else the viewer is led to stays a stranger.
    if (!evernote() || path.empty())
        return MPStoredDocumentViewController::baseURLForWebDocument(path);
    return platform::URL::fileURLWithPath(path, false).absoluteString();
}

void MPEvernoteContentViewController::setupAttachmentsController()
{
    auto note = evernote();
    if (!note)
        return;
    // This controller owns the list and the list keeps the callback, so a strong pointer here
    // would form a cycle and neither would be freed. The queued block locks the same weak pointer,
    // and a choice made just before the viewer goes away is dropped.
    std::weak_ptr<MPEvernoteContentViewController> weak
        = std::static_pointer_cast<MPEvernoteContentViewController>(selfRef());
    m_attachmentListController = std::make_shared<MPStorageItemAttachmentListController>(kAttachmentListMaxHeight,
        note->attachmentsContainer(), [weak](const MPStorageItemRef& item) {
            // After the list has finished with the touch.
            platform::DispatchQueue::main()->async([weak, item] {
                if (auto self = weak.lock())
                    self->notifyDelegateAboutAttachmentSelection(item);
            });
        });
    m_attachmentListController->showInView(view());
}

void MPEvernoteContentViewController::resetAttachmentsController()
{
    if (m_attachmentListController && m_attachmentListController->isViewLoaded())
        m_attachmentListController->view()->removeFromSuperview();
    m_attachmentListController.reset();
}

void MPEvernoteContentViewController::notifyDelegateAboutAttachmentSelection(const MPStorageItemRef& item)
{
    // With no delegate nothing is pushed, but the event below is still sent.
    if (auto listener = delegate())
        listener->storedDocumentViewControllerWantsToPushContentPreviewForDocument(*this, item);
    MPDocumentsStorageAnalytics::sendEvent("Evernote note attachment opened", std::nullopt);
}
