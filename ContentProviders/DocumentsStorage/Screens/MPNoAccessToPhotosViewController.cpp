/*
 * Supplies the photo-library wording of the base no-access screen. The text overrides look their
 * string up on each call, so no text is stored here.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPNoAccessToPhotosViewController.h"

#include "platform/foundation/Bundle.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPNoAccessToPhotosViewController);

std::string MPNoAccessToPhotosViewController::mainMessage() const { return platform::localized("cNoAccessToPhotos"); }
std::string MPNoAccessToPhotosViewController::detailMessage() const { return platform::localized("cYouCanEnableAccess"); }
std::string MPNoAccessToPhotosViewController::tapPrivacyItemMessage() const { return platform::localized("cTapPhotos"); }
std::string MPNoAccessToPhotosViewController::screenTitle() const { return platform::localized("cAlbums"); }

void MPNoAccessToPhotosViewController::viewWillAppear(bool animated)
{
    MPNoAccessToPrivacyItemViewController::viewWillAppear(animated);
    // The base goes first, and the back button is then set up at each appearance rather than once
    // at load.
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}
