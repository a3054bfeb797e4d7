/*
 * Registers two makers, which look at an item's dynamic type and return an Evernote screen for a
 * match. The constant at the end calls install() during static initialisation, so loading the
 * library is enough. A flag turns later calls into no-ops, which keeps a maker from being
 * registered twice.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteNoteScreens.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernote.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteContentViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteTableViewController.h"

namespace MPEvernoteNoteScreens {

void install()
{
    // Initialised with a constant, so it is ready before the load-time call below runs, in
    // whatever order initialisers come.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    MPStoredDocumentViewController::registerViewerMaker([](const MPStorageItemRef& item) -> std::shared_ptr<MPStoredDocumentViewController> {
        if (std::dynamic_pointer_cast<MPEvernote>(item))
            return std::make_shared<MPEvernoteContentViewController>(item);
        // Null declines the item: a file of another storage gets no Evernote viewer.
        return nullptr;
    });
    MPCloudDocumentTableViewController::registerListMaker([](const MPStorageItemRef& root) -> std::shared_ptr<MPCloudDocumentTableViewController> {
        if (std::dynamic_pointer_cast<MPEvernoteCloudStorageFolder>(root))
            return std::make_shared<MPEvernoteTableViewController>(root);
        return nullptr;
    });
}

namespace {

// Registered when the library loads, as the other screens' classes are.
[[maybe_unused]] const bool kInstalledAtLoad = (install(), true);

} // namespace

} // namespace MPEvernoteNoteScreens
