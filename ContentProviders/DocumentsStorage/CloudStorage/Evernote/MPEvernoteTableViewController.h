#pragma once
// The notes of an Evernote notebook (or the account's notebooks): the
// cloud documents list whose note cells show the note's number of
// attachments, and which empties its folder when the user leaves it with
// the back button, so the notes are listed afresh next time (a screen
// pushed over it keeps them). The list's maker picks this class for
// every Evernote folder (MPEvernoteNoteScreens.h). Lives on the main
// thread.

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudDocumentTableViewController.h"

class MPEvernoteTableViewController : public MPCloudDocumentTableViewController {
    PLATFORM_CLASS(MPEvernoteTableViewController, MPCloudDocumentTableViewController)
public:
    using MPCloudDocumentTableViewController::MPCloudDocumentTableViewController;

    void updateCell(MPDocumentStorageViewItemCell& cell, const MPStorageItemRef& item) override;
    void viewDidDisappear(bool animated) override;
};
