/*
 * Hooks into the base list at two points, filling a note's cell and leaving the screen, and calls
 * the base class in both.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteTableViewController.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernote.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorageFolder.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPEvernoteTableViewController);

void MPEvernoteTableViewController::updateCell(MPDocumentStorageViewItemCell& cell, const MPStorageItemRef& item)
{
    MPCloudDocumentTableViewController::updateCell(cell, item);
    // Items that are not notes fail the cast and keep the cell as the base class left it.
    if (auto note = std::dynamic_pointer_cast<MPEvernote>(item)) {
        auto attachments = note->attachmentsContainer();
        // A note without a container sets 0, which also clears a count left on a reused cell.
        cell.setNumberOfAttachments(attachments ? attachments->visibleChildren().size() : 0);
    }
}

void MPEvernoteTableViewController::viewDidDisappear(bool animated)
{
    // The list is popped itself, or as the content of the folder's screen.
    const bool popped = isMovingFromParentViewController()
        || (parentViewController() && parentViewController()->isMovingFromParentViewController());
    // The root item need not be a folder, hence the cast.
    if (popped)
        if (auto folder = std::dynamic_pointer_cast<MPCloudStorageFolder>(rootItem()))
            folder->removeChildren();
    MPCloudDocumentTableViewController::viewDidDisappear(animated);
}
