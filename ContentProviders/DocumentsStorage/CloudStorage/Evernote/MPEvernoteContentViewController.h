#pragma once
// One Evernote note shown: the document viewer with the note's page (its
// HTML copy) and, while the note has attachments, the sliding list of
// them at the bottom (at most 300 points high); choosing one asks the
// viewer's delegate (the browser) to push a viewer for it, and sends the
// "Evernote note attachment opened" event while analytics is on. The
// viewer's maker picks this class for every note item
// (MPEvernoteNoteScreens.h). The note's page shows at its own file
// address, so the pictures written beside it show in it. Lives on the
// main thread.

#include <memory>

#include "ContentProviders/DocumentsStorage/Screens/MPStorageItemAttachmentListController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPStoredDocumentViewController.h"

class MPEvernote;

class MPEvernoteContentViewController : public MPStoredDocumentViewController {
    PLATFORM_CLASS(MPEvernoteContentViewController, MPStoredDocumentViewController)
public:
    static constexpr double kAttachmentListMaxHeight = 300;

    explicit MPEvernoteContentViewController(MPStorageItemRef item) : MPStoredDocumentViewController(std::move(item)) { }
    ~MPEvernoteContentViewController() override;

    [[nodiscard]] std::shared_ptr<MPEvernote> evernote() const;
    [[nodiscard]] const std::shared_ptr<MPStorageItemAttachmentListController>& attachmentListController() const { return m_attachmentListController; }
    void setAttachmentListController(std::shared_ptr<MPStorageItemAttachmentListController> controller) { m_attachmentListController = std::move(controller); }

    // The base's load, then the attachments list made anew when the note
    // has visible attachments.
    void loadDocument() override;
    void setupAttachmentsController();
    void resetAttachmentsController();
    void notifyDelegateAboutAttachmentSelection(const MPStorageItemRef& item);

protected:
    // A note's page is made here from its ENML (scripts, addresses and
    // other loads taken out) and refers to its pictures in the folder
    // beside it: shown at its own file address, so they load.
    [[nodiscard]] std::string baseURLForWebDocument(const std::string& path) const override;

private:
    std::shared_ptr<MPStorageItemAttachmentListController> m_attachmentListController;
};
