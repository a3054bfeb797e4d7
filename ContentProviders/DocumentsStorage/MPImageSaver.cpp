/*
 * Hands a picture to the photo library and passes the outcome to the delegate; the callback holds
 * both saver and library, keeping them alive meanwhile.
 */
#include "ContentProviders/DocumentsStorage/MPImageSaver.h"

#include "ContentProviders/DocumentsStorage/MPAssetsLibrary.h"

void MPImageSaver::saveToPhotoAlbumImageAtURL(const std::string& path)
{
    auto library = MPAssetsLibrary::assetsLibrary();
    auto self = shared_from_this();
    library->saveImageFromUrl(path, [self, library, path](bool, const std::optional<platform::Error>& error) {
        if (auto delegate = self->delegate())
            delegate->imageSaverDidFinishSavingImageAtURL(*self, path, error);
    });
}
